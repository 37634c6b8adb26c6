#pragma once
// Answers the dialogs of 报表加密 (command 43324) in window tests: the
// setting dialog and its confirmation, typed as a user types.
#include <QAbstractButton>
#include <QDialog>
#include <QString>
#include <QTest>

#include "framework/kvcmdtarget.h"
#include "report/data/qrpassword.h"
#include "res/kvresid.h"
#include "ui/uitestutil.h"

namespace qrtest {

// Sets the modify password `write` and the read-only password `read` (none
// when empty) and confirms them; any dialog left open is cancelled.
inline void AnswerPasswordDialogs(const QString& write, const QString& read) {
  uitest::WhenModal([write, read](QWidget* w) {
    auto* dlg = qobject_cast<CKvqrSetPasswordDlg*>(w);
    ASSERT_TRUE(dlg);
    auto click = [](QWidget* d, int id) {
      auto* button = qobject_cast<QAbstractButton*>(KvFindCtrl(d, id));
      ASSERT_TRUE(button) << id;
      button->click();
    };
    QTest::keyClicks(KvFindCtrl(dlg, IDC_QR_PSW_WRITE), write);
    QTest::keyClicks(KvFindCtrl(dlg, IDC_QR_PSW_READ), read);
    uitest::WhenModal([write, read, click](QWidget* c) {
      if (auto* confirm = qobject_cast<CKvqrConfirmPasswordDlg*>(c)) {
        QTest::keyClicks(KvFindCtrl(confirm, IDC_QR_PSW_WRITE), write);
        if (!read.isEmpty()) QTest::keyClicks(KvFindCtrl(confirm, IDC_QR_PSW_CONFIRM_READ), read);
        click(confirm, IDOK);
      }
      if (c && c->isVisible()) qobject_cast<QDialog*>(c)->reject();
    });
    click(dlg, IDC_QR_PSW_SET);
    if (dlg->isVisible()) dlg->reject();
  });
}

}  // namespace qrtest
