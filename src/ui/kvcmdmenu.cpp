/*
 * Builds a popup menu from a table of entries, waits for the user's choice and returns its id,
 * leaving the caller to run the command.
 */
#include "ui/kvcmdmenu.h"

#include <QMenu>

int KvTrackCommandMenu(QWidget* parent, const QPoint& globalPos, std::span<const KvCommandEntry> entries,
                       const std::function<bool(int)>& enabled) {
  QMenu menu(parent);
  for (const KvCommandEntry& e : entries) {
    if (!e.text) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(QString::fromUtf8(e.text));
    a->setData(e.id);
    // With an empty `enabled` function every command is enabled.
    a->setEnabled(!enabled || enabled(e.id));
  }
  QAction* chosen = menu.exec(globalPos);
  return chosen ? chosen->data().toInt() : 0;
}
