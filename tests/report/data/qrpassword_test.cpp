// The report passwords: stored form, prompt, setting rules and dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTest>

#include <functional>

#include "qrfixture.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrpassword.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"

namespace {

// Stands in an edit for a stored password, which exists only in hash form and cannot be shown.
// Finding it there again means that password was left as it was.
const QString kMarker = CKvqrPasswordSetting::UnchangedMarker();

// Gives null if the control is missing or is not a CKvEdit; the tests use the result without
// checking, so the id has to exist in that dialog.
CKvEdit* Edit(QWidget* dlg, int id) { return qobject_cast<CKvEdit*>(KvFindCtrl(dlg, id)); }

// The setting dialog with the confirmation answered by the test.
class TestSetDlg : public CKvqrSetPasswordDlg {
 public:
  using CKvqrSetPasswordDlg::CKvqrSetPasswordDlg;
  // Confirms by default; a test replaces it to cancel.
  std::function<int(const QString& read, const QString& write)> confirm = [](const QString&, const QString&) {
    return int(IDOK);
  };
  // One entry "read|write" for each confirmation asked; a side that needs no confirming is empty.
  QStringList asked;

  // Takes the place of the modal confirmation dialog, which would otherwise wait for a user. The
  // request is recorded before it is answered, so a cancelled one is listed as well.
  int RunConfirmation(const QString& read, const QString& write) override {
    asked << read + "|" + write;
    return confirm(read, write);
  }
  // Types into the two edits the way a user does, then presses 1055.
  int Set(const QString* write, const QString* read) {
    // A null pointer leaves the edit as it is, while a pointer to an empty text clears it. The two
    // differ: an untouched marker keeps the password, a cleared edit removes it.
    if (write) Type(IDC_QR_PSW_WRITE, *write);
    if (read) Type(IDC_QR_PSW_READ, *read);
    // -1 is neither accepted nor cancelled, so finding it afterwards means OnSet left the dialog
    // open.
    setResult(-1);
    OnSet();
    return result();
  }
  // Sends real key events, so the dialog's handling of edits runs as it does for a user. Selecting
  // everything first lets the first key replace a marker. An empty text has no keys to send, hence
  // the Delete key.
  void Type(int id, const QString& text) {
    CKvEdit* e = Edit(this, id);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
      QTest::keyClick(e, Qt::Key_Delete);
    else
      QTest::keyClicks(e, text);
  }
};

}  // namespace

TEST(QrPassword, StoredInHashFormAndComparedCaseSensitively) {
  const QString stored = CKvqrData::MakeReportPassword("Abc1");
  EXPECT_NE(stored, "Abc1");
  EXPECT_TRUE(CKvqrData::CheckReportPassword(stored, "Abc1"));
  EXPECT_FALSE(CKvqrData::CheckReportPassword(stored, "abc1"));
  EXPECT_FALSE(CKvqrData::CheckReportPassword(stored, ""));
  // An empty password keeps an empty stored form, which is how "no password" is told from a
  // protected report.
  EXPECT_EQ(CKvqrData::MakeReportPassword(""), "");
}

TEST(QrPassword, OpeningAsksTheRightPassword) {
  const QString w = CKvqrData::MakeReportPassword("w"), r = CKvqrData::MakeReportPassword("r");
  EXPECT_EQ(QrOpeningPassword(w, r, false), w);
  EXPECT_EQ(QrOpeningPassword(w, r, true), r);
  // A modify password alone does not guard read-only opening, so nothing is asked.
  EXPECT_EQ(QrOpeningPassword(w, "", true), "");
  // A read-only password alone still guards opening for editing.
  EXPECT_EQ(QrOpeningPassword("", r, false), r);
  EXPECT_EQ(QrOpeningPassword("", "", false), "");
}

TEST(QrPassword, PromptRefusesOtherCaseAndEmptyInput) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 请输入密码以进行验证。密码应区分大小写字母。
  boxes.Queue(KVID_OK);  // 输入的密码不正确。密码应区分大小写字母。
  CKvqrPasswordDlg dlg("资产负债表", CKvqrData::MakeReportPassword("Key9"));
  dlg.OnInitDialog();
  EXPECT_EQ(qobject_cast<QLabel*>(KvFindCtrl(&dlg, IDC_QR_PSW_LABEL))->text(), "“资产负债表”有密码保护");
  CKvEdit* edit = Edit(&dlg, IDC_QR_PSW_WRITE);
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {{"", "请输入密码以进行验证。密码应区分大小写字母。"},
               {"key9", "输入的密码不正确。密码应区分大小写字母。"},
               {"Key9", nullptr}};
  // One dialog serves all three cases, so the accepted last try also shows that two refusals leave
  // it usable.
  for (const auto& c : cases) {
    boxes.Clear();
    dlg.setResult(-1);
    edit->setText(c.typed);
    dlg.OnOK();
    if (c.message) {
      // Stops the test if no message came, since the next line reads the first recorded call.
      ASSERT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
      EXPECT_EQ(boxes.Calls()[0].caption, "晴川宇软件");
      EXPECT_EQ(dlg.result(), -1);
    } else {
      EXPECT_TRUE(boxes.Texts().isEmpty());
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
  }
}

TEST(QrPassword, SettingRules) {
  const QString w = CKvqrData::MakeReportPassword("w1"), r = CKvqrData::MakeReportPassword("r1");
  using S = CKvqrPasswordSetting;
  // The table lists the write side first. Clearing both edits removes passwords only where some
  // were stored; with none stored it changes nothing. A read-only password left without a modify
  // password leads to the copy warning, whether it was typed now or kept by its marker.
  const struct {
    QString oldWrite, oldRead, writeText, readText;
    S::Outcome outcome;
  } cases[] = {
      {"", "", "", "", S::kUnchanged},
      {w, r, kMarker, kMarker, S::kUnchanged},
      {w, "", "w1", "", S::kUnchanged},  // the same password typed again
      {w, r, "", "", S::kRemoveAll},
      {"", "", "", "r2", S::kAskCopyWarning},
      {w, r, "", kMarker, S::kAskCopyWarning},
      {"", "", "w2", "", S::kConfirm},
      {w, r, kMarker, "r2", S::kConfirm},
  };
  for (const auto& c : cases) {
    // The constructor takes the read-only password first, the reverse of the table and of
    // Evaluate; both are strings, so the compiler would not notice a swap.
    S s(c.oldRead, c.oldWrite);
    EXPECT_EQ(s.Evaluate(c.writeText, c.readText), c.outcome) << c.writeText.toStdString() << "/"
                                                              << c.readText.toStdString();
  }
  S s(r, w);
  EXPECT_EQ(s.InitialText(true), kMarker);
  // A password kept by its marker was not typed, so there is nothing to confirm for it.
  EXPECT_EQ(s.ToConfirm(true, kMarker), "");
  EXPECT_EQ(s.ToConfirm(false, "r2"), "r2");
  QString newRead, newWrite;
  // The marker carries the old stored form over unchanged, while the typed "r2" is newly hashed.
  s.Finish(kMarker, "r2", &newRead, &newWrite);
  EXPECT_EQ(newWrite, w);
  EXPECT_TRUE(CKvqrData::CheckReportPassword(newRead, "r2"));
  // With the modify side empty, the read-only password is stored for both sides in the same form.
  s.Finish("", "r2", &newRead, &newWrite);
  EXPECT_EQ(newWrite, newRead);
  // Typing after the marker keeps only the new character, and a marker cut short becomes empty, so
  // no remains of it can pass for a password.
  EXPECT_EQ(S::AfterEdit(kMarker + "a"), "a");
  EXPECT_EQ(S::AfterEdit(kMarker.left(7)), "");
}

TEST(QrPassword, OnlyAReadOnlyPasswordBecomesBothAfterTheWarning) {
  kvtest::MessageBoxRecorder boxes;
  TestSetDlg dlg("/data/t.QJR", "", "");
  dlg.OnInitDialog();
  const QString r = "ReadMe";
  boxes.Queue(KVID_NO);
  // Answering no to the warning stops before the confirmation, and the dialog stays open with its
  // text.
  EXPECT_EQ(dlg.Set(nullptr, &r), -1);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].caption, "黄牌警告：");
  EXPECT_TRUE(boxes.Calls()[0].text.endsWith("您愿意这样做吗？"));
  // The second button is the default, so pressing Enter by habit answers no.
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_YESNO | KVMB_ICONWARNING | KVMB_DEFBUTTON2));
  EXPECT_TRUE(dlg.asked.isEmpty());

  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 请牢记密码。
  // Nothing is typed this time: the edit still holds "ReadMe" from the refused try.
  EXPECT_EQ(dlg.Set(nullptr, nullptr), QDialog::Accepted);
  EXPECT_EQ(dlg.asked, QStringList{"ReadMe|"});
  EXPECT_TRUE(boxes.Texts().last().startsWith("请牢记密码。"));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(dlg.m_sReadPsd, "ReadMe"));
  EXPECT_EQ(dlg.m_sWritePsd, dlg.m_sReadPsd);

  QString read, write;
  // The first call hands the new pair over and returns true; the same pair a second time returns
  // false.
  EXPECT_TRUE(QrTakeNewPasswords(dlg.m_sReadPsd, dlg.m_sWritePsd, &read, &write));
  EXPECT_FALSE(QrTakeNewPasswords(dlg.m_sReadPsd, dlg.m_sWritePsd, &read, &write));
}

TEST(QrPassword, SettingDialogCases) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 请牢记密码。存盘时，系统将提示“其他设置”已改变，
  const QString w = CKvqrData::MakeReportPassword("W1"), r = CKvqrData::MakeReportPassword("R1");
  {
    // Unchanged: a cancel, nothing asked.
    TestSetDlg dlg("", r, w);
    dlg.OnInitDialog();
    EXPECT_EQ(Edit(&dlg, IDC_QR_PSW_WRITE)->text(), kMarker);
    // Both edits still show their markers, so pressing the button ends like a cancel and not like
    // an accepted change.
    EXPECT_EQ(dlg.Set(nullptr, nullptr), IDCANCEL);
    EXPECT_TRUE(boxes.Calls().isEmpty());
  }
  {
    // Only the read-only password changes: the modify-rights one is not asked again.
    TestSetDlg dlg("", r, w);
    dlg.OnInitDialog();
    const QString r2 = "R2";
    EXPECT_EQ(dlg.Set(nullptr, &r2), QDialog::Accepted);
    EXPECT_EQ(dlg.asked, QStringList{"R2|"});
    EXPECT_EQ(dlg.m_sWritePsd, w);
    EXPECT_TRUE(CKvqrData::CheckReportPassword(dlg.m_sReadPsd, "R2"));
  }
  {
    // Both cleared: closes at once, no confirmation.
    boxes.Clear();
    TestSetDlg dlg("", r, w);
    dlg.OnInitDialog();
    // Type sees this null string as empty and presses Delete, which clears the marker.
    const QString none;
    EXPECT_EQ(dlg.Set(&none, &none), QDialog::Accepted);
    EXPECT_TRUE(dlg.asked.isEmpty());
    EXPECT_TRUE(boxes.Calls().isEmpty());
    EXPECT_EQ(dlg.m_sReadPsd, "");
    EXPECT_EQ(dlg.m_sWritePsd, "");
  }
  {
    // The confirmation cancelled: the dialog stays.
    TestSetDlg dlg("", "", "");
    dlg.OnInitDialog();
    dlg.confirm = [](const QString&, const QString&) { return int(IDCANCEL); };
    const QString w2 = "W2";
    EXPECT_EQ(dlg.Set(&w2, nullptr), -1);
    EXPECT_EQ(dlg.asked, QStringList{"|W2"});
  }
  {
    // A marker edited by a keystroke gives way to what was typed.
    TestSetDlg dlg("", r, w);
    dlg.OnInitDialog();
    CKvEdit* e = Edit(&dlg, IDC_QR_PSW_WRITE);
    e->setFocus();
    // Puts the caret at the end without selecting, so that x is appended to the marker instead of
    // replacing it.
    e->end(false);
    QTest::keyClick(e, Qt::Key_X);
    EXPECT_EQ(e->text(), "x");
    QTest::keyClick(e, Qt::Key_Backspace);
    // Deleting the typed character leaves an empty edit; the marker does not come back, so the
    // edit now stands for a removed password.
    EXPECT_EQ(e->text(), "");
  }
}

TEST(QrPassword, ConfirmationMessages) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 确认的密码与先前输入的不一致。
  boxes.Queue(KVID_OK);  // 确认的修改密码与先前输入的不一致。
  boxes.Queue(KVID_OK);  // 确认的只读密码与先前输入的不一致。
  // Two wrong inputs give one common message and put the focus on the modify edit; a single wrong
  // one is named and gets the focus itself.
  const struct {
    const char* read;
    const char* write;
    const char* readInput;
    const char* writeInput;
    const char* message;
    int focus;
  } cases[] = {
      {"r", "w", "x", "x", "确认的密码与先前输入的不一致。", IDC_QR_PSW_WRITE},
      {"r", "w", "r", "x", "确认的修改密码与先前输入的不一致。", IDC_QR_PSW_WRITE},
      {"r", "w", "x", "w", "确认的只读密码与先前输入的不一致。", IDC_QR_PSW_CONFIRM_READ},
      {"r", "w", "r", "w", nullptr, 0},
      {"r", "", "r", "", nullptr, 0},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    CKvqrConfirmPasswordDlg dlg(c.read, c.write);
    dlg.show();
    dlg.OnInitDialog();
    // Without a modify password to confirm, its edit is disabled.
    EXPECT_EQ(Edit(&dlg, IDC_QR_PSW_WRITE)->isEnabled(), *c.write != 0);
    Edit(&dlg, IDC_QR_PSW_WRITE)->setText(c.writeInput);
    Edit(&dlg, IDC_QR_PSW_CONFIRM_READ)->setText(c.readInput);
    dlg.setResult(-1);
    dlg.OnOK();
    if (c.message) {
      EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
      EXPECT_EQ(dlg.focusWidget(), KvFindCtrl(&dlg, c.focus));
      EXPECT_EQ(dlg.result(), -1);
    } else {
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
  }
}

TEST(QrPassword, StoredReportsAskTheirPasswordUnderTheirName) {
  kvtest::MessageBoxRecorder boxes;
  CKvDatabase db;
  qrtest::CreateReportFile(&db, kvtest::YearLocation(kvtest::NewTempDir("qr"), "2026.wtd"));
  CKvqrData report = qrtest::MakeTable(1, 1);
  report.m_sNa = "现金流量表";
  report.m_sReadPsd = CKvqrData::MakeReportPassword("Rd");
  report.SaveAllToDb(4, "", false, &db);
  EXPECT_TRUE(QrAskReportPassword(5, false, &db, nullptr));  // not stored: nothing to ask

  // Only a read-only password: asked for editing too.
  for (bool readOnly : {false, true}) {
    QStringList prompts;
    // Queued before the call below, which does not return while the prompt is open; the timer
    // fires inside the prompt's event loop and answers it.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CKvqrPasswordDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      prompts << dlg->m_sPrompt;
      Edit(dlg, IDC_QR_PSW_WRITE)->setText("Rd");
      dlg->OnOK();
    });
    EXPECT_TRUE(QrAskReportPassword(4, readOnly, &db, nullptr));
    EXPECT_EQ(prompts, QStringList{"“现金流量表”有密码保护"});
  }
  // Closing the prompt without a password counts as a refusal.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(QrAskReportPassword(4, false, &db, nullptr));
}

namespace {

// A child of the dialog that, when QWidget's destructor of the dialog
// deletes it (and clears the focus), tells whether the dialog still
// listened to the application's focus changes.
class FocusProbe : public QWidget {
 public:
  FocusProbe(QWidget* dlg, bool* stillConnected) : QWidget(dlg), m_dlg(dlg), m_stillConnected(stillConnected) {}
  // Runs while QWidget's destructor deletes the children, after the dialog's own destructor has
  // finished. The disconnect returns true only if it found a connection to cut, which would mean
  // the dialog was still listening.
  ~FocusProbe() override {
    *m_stillConnected = QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), m_dlg, nullptr);
  }

 private:
  QWidget* m_dlg;
  // Points to the test's variable, which must outlive the dialog.
  bool* m_stillConnected;
};

}  // namespace

// The setting dialog's focus handler is cut in its own destructor.
TEST(QrPassword, AClosedSettingDialogNoLongerListensToFocusChanges) {
  // Starts as true, so the test also fails if the probe is never destroyed.
  bool stillConnected = true;
  {
    CKvqrSetPasswordDlg dlg("", "", "");
    // Owned by the dialog as its child, so leaving the block deletes it and no delete is needed.
    new FocusProbe(&dlg, &stillConnected);
  }
  EXPECT_FALSE(stillConnected);
}
