#pragma once
// Helpers of the tests of lists on the list control: the context menu as it
// would show, and the find dialog answered.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QList>
#include <QMenu>
#include <QString>

#include <memory>

#include "framework/kvcommands.h"
#include "ui/kvlistctrl.h"
#include "ui/uitestutil.h"

namespace uitest {

// The command ids of the list's context menu as it would show now, in
// order (0: a separator); `enabled` gets the ids of the entries enabled.
inline QList<int> ListMenuIds(CKvListCtrl* list, QList<int>* enabled = nullptr) {
  std::unique_ptr<QMenu> menu(list->CreateContextMenu());
  QList<int> ids;
  for (QAction* a : menu->actions()) {
    ids << KvActionId(a);
    if (enabled && KvActionId(a) && a->isEnabled()) *enabled << KvActionId(a);
  }
  return ids;
}

// Answers the list's find dialog with `text` once it shows.
inline void AnswerListFind(const QString& text) {
  WhenModal([text](QWidget* w) {
    auto* find = qobject_cast<CKvListFindDlg*>(w);
    if (!find) {
      if (w) w->close();
      return;
    }
    find->GetCombo()->setEditText(text);
    find->OnOK();
  });
}

}  // namespace uitest
