/*
 * Asks for a report's password before it is opened, and lets the user set, change or remove its
 * two passwords. For opening, the stored pair is narrowed to one stored password, and an empty one
 * lets the caller go on without a dialog. For setting, the dialog hands its two texts to
 * CKvqrPasswordSetting, which sorts them into an outcome; a second dialog has changed passwords
 * typed again before the new stored pair is worked out. The caller's own strings are replaced
 * last, after the setting dialog has ended with IDOK and when the pair differs.
 */
#include "report/data/qrpassword.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "report/data/kvqrdata.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"

const char* const kQrPasswordMask = "STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

const QString kTitle = QStringLiteral("晴川宇软件");

// The marker's character: outside the password mask, so never typed as part
// of a password (an edit that gets it by other means drops it again).
constexpr char16_t kMarkerChar = u'\u25CF';

void ShowError(const QString& text, QWidget* parent) {
  KvMessageBox(text, kTitle, KVMB_OK | KVMB_ICONERROR, parent);
}

// Selecting the whole text lets the next key replace the rejected entry. The cast is there because
// a plain QWidget has no selection to set.
void FocusEdit(QWidget* edit) {
  edit->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
}

// A password edit: masked, at most 20 characters, shown as dots. With
// `bMarker` it also holds the unchanged marker, which its first change
// replaces.
CKvEdit* MakePasswordEdit(QWidget* parent, int id, bool bMarker) {
  auto* edit = new CKvEdit(parent);
  KvSetCtrlId(edit, id);
  edit->setEchoMode(QLineEdit::Password);
  QString mask = QString::fromLatin1(kQrPasswordMask);
  if (bMarker) {
    mask += QChar(kMarkerChar);
    // textEdited reports user edits but not setText. So the marker that DoDataExchange puts in
    // stays, and the setText inside this handler does not call it again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
      const QString rest = CKvqrPasswordSetting::AfterEdit(text);
      // Text without a marker character is left alone, so ordinary typing keeps its cursor
      // position.
      if (rest != text) edit->setText(rest);
    });
  }
  edit->SetInputMask(mask, kQrPasswordMaxLength);
  return edit;
}

}  // namespace

QString QrOpeningPassword(const QString& storedWrite, const QString& storedRead, bool bReadOnly) {
  // With only a read-only password R stored, R is asked in both modes. With only a modify-rights
  // password W stored, editing asks W and read-only opening asks nothing.
  if (bReadOnly) return storedRead;
  return storedWrite.isEmpty() ? storedRead : storedWrite;
}

bool QrAskPassword(const QString& name, const QString& stored, QWidget* parent) {
  if (stored.isEmpty()) return true;
  CKvqrPasswordDlg dlg(name, stored, parent);
  return dlg.DoModal() == IDOK;
}

bool QrAskReportPassword(int no, bool bReadOnly, CKvDatabase* pDb, QWidget* parent) {
  CKvqrData header;
  if (!header.ReadHeaderFromDb(no, pDb)) return true;
  return QrAskPassword(header.m_sNa, QrOpeningPassword(header.m_sWritePsd, header.m_sReadPsd, bReadOnly), parent);
}

// ---- The rules of the setting dialog ---------------------------------------------

QString CKvqrPasswordSetting::UnchangedMarker() { return QString(8, QChar(kMarkerChar)); }

// Removes every marker character, not just the one touched. Typing "a" after the eight dots leaves
// "a", and one Backspace leaves an empty edit rather than seven dots.
QString CKvqrPasswordSetting::AfterEdit(const QString& text) {
  QString rest = text;
  rest.remove(QChar(kMarkerChar));
  return rest;
}

// The marker has eight characters whatever the password's length, so the dots tell nothing about
// how long the real one is.
QString CKvqrPasswordSetting::InitialText(bool bWrite) const {
  return (bWrite ? m_sOldWrite : m_sOldRead).isEmpty() ? QString() : UnchangedMarker();
}

// Without a stored password any text is a change. With one, the marker is recognised first, so it
// is never passed to the password check as if it had been typed.
bool CKvqrPasswordSetting::IsChanged(bool bWrite, const QString& text) const {
  const QString& old = bWrite ? m_sOldWrite : m_sOldRead;
  if (old.isEmpty()) return !text.isEmpty();
  // The same password typed again is no change either.
  return text != UnchangedMarker() && !CKvqrData::CheckReportPassword(old, text);
}

// The order of the tests matters. Unchanged comes first, so two empty edits on a report without
// passwords end there. The marker is not empty and counts as a password being present: a cleared
// modify-rights edit beside an untouched read-only marker gives kAskCopyWarning, not kRemoveAll.
CKvqrPasswordSetting::Outcome CKvqrPasswordSetting::Evaluate(const QString& writeText,
                                                             const QString& readText) const {
  if (!IsChanged(true, writeText) && !IsChanged(false, readText)) return kUnchanged;
  const bool wasSet = !m_sOldWrite.isEmpty() || !m_sOldRead.isEmpty();
  if (wasSet && IsEmpty(writeText) && IsEmpty(readText)) return kRemoveAll;
  if (IsEmpty(writeText) && IsEmpty(readText)) return kNothingTyped;
  if (!IsEmpty(readText) && IsEmpty(writeText)) return kAskCopyWarning;
  return kConfirm;
}

// Only a password that really changes is asked again. The marker, or the old password typed once
// more, gives "", which disables the matching edit in the confirmation.
QString CKvqrPasswordSetting::ToConfirm(bool bWrite, const QString& text) const {
  return IsChanged(bWrite, text) ? text : QString();
}

// An unchanged password keeps its old stored string instead of being hashed anew. The form is
// salted, so a new hash of the same password could differ and make QrTakeNewPasswords report a
// change.
QString CKvqrPasswordSetting::StoredFor(bool bWrite, const QString& text) const {
  if (!IsChanged(bWrite, text)) return bWrite ? m_sOldWrite : m_sOldRead;
  return CKvqrData::MakeReportPassword(text);
}

// The read-only result has to be set first, because an empty modify-rights text copies it. The
// stored form is copied, not the text: readText may be just the marker, from which no password
// could be hashed. Example: the read-only marker and an empty modify-rights text put the old
// read-only hash in both places.
void CKvqrPasswordSetting::Finish(const QString& writeText, const QString& readText, QString* pStoredRead,
                                  QString* pStoredWrite) const {
  *pStoredRead = StoredFor(false, readText);
  *pStoredWrite = IsEmpty(writeText) ? *pStoredRead : StoredFor(true, writeText);
}

bool QrTakeNewPasswords(const QString& newRead, const QString& newWrite, QString* pStoredRead,
                        QString* pStoredWrite) {
  // Compares stored forms, never typed text. Both strings are inputs as well as outputs, so they
  // must hold the report's current pair on entry.
  if (newRead == *pStoredRead && newWrite == *pStoredWrite) return false;
  *pStoredRead = newRead;
  *pStoredWrite = newWrite;
  return true;
}

bool QrEditReportPasswords(const QString& fileLabel, QString* pStoredRead, QString* pStoredWrite,
                           QWidget* parent) {
  CKvqrSetPasswordDlg dlg(fileLabel, *pStoredRead, *pStoredWrite, parent);
  // On cancel the caller's pair stays untouched, since the dialog worked on copies.
  if (dlg.DoModal() != IDOK) return false;
  return QrTakeNewPasswords(dlg.m_sReadPsd, dlg.m_sWritePsd, pStoredRead, pStoredWrite);
}

// ---- The prompt ----------------------------------------------------------------

CKvqrPasswordDlg::CKvqrPasswordDlg(const QString& name, const QString& storedPassword, QWidget* parent)
    : CKvDlg(IDD_QR_PASSWORD, parent),
      m_sPrompt(QStringLiteral("“") + name + QStringLiteral("”有密码保护")),
      m_sPassword(storedPassword) {
  setWindowTitle(QStringLiteral("密码"));
  m_pLabel = new QLabel(QStringLiteral("密码(&P):"), this);
  KvSetCtrlId(m_pLabel, IDC_QR_PSW_LABEL);
  m_pEdit = MakePasswordEdit(this, IDC_QR_PSW_WRITE, false);
  m_pLabel->setBuddy(m_pEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pLabel);
  layout->addWidget(m_pEdit);
  layout->addLayout(buttons);
}

bool CKvqrPasswordDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Replaces the caption the constructor gave the label, so the user sees which report or file is
  // meant.
  m_pLabel->setText(m_sPrompt);
  m_pEdit->setFocus();
  return true;
}

void CKvqrPasswordDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_sInput = m_pEdit->text();
  else
    m_pEdit->setText(m_sInput);
}

// Works on m_sInput, so the edit's text must have been taken over by DoDataExchange first.
// Returning false goes with a message and the focus back in the edit, for another try.
bool CKvqrPasswordDlg::CheckAndApply() {
  QString message;
  QString damaged;
  // An empty input gets its own message and is not checked against the stored form. When the check
  // fills `damaged`, that text is shown instead of the wrong-password message.
  if (m_sInput.isEmpty())
    message = QStringLiteral("请输入密码以进行验证。密码应区分大小写字母。");
  else if (!CKvqrData::CheckReportPassword(m_sPassword, m_sInput, &damaged))
    message = damaged.isEmpty() ? QStringLiteral("输入的密码不正确。密码应区分大小写字母。") : damaged;
  if (message.isEmpty()) return true;
  ShowError(message, this);
  FocusEdit(m_pEdit);
  return false;
}

// ---- The setting dialog ------------------------------------------------------------

CKvqrSetPasswordDlg::CKvqrSetPasswordDlg(const QString& fileLabel, const QString& storedRead,
                                         const QString& storedWrite, QWidget* parent)
    : CKvDlg(IDD_QR_SET_PASSWORD, parent),
      m_sFileLabel(fileLabel),
      m_sOldReadPsd(storedRead),
      m_sOldWritePsd(storedWrite),
      m_sReadPsd(storedRead),
      m_sWritePsd(storedWrite),
      m_setting(storedRead, storedWrite) {
  setWindowTitle(QStringLiteral("密码设置"));
  auto* note = new QLabel(QStringLiteral("设置密码可以确保文件的所有权"), this);
  auto* fileCaption = new QLabel(QStringLiteral("文件:"), this);
  auto* file = new QLabel(fileLabel, this);
  KvSetCtrlId(file, IDC_QR_PSW_LABEL);
  // Both edits accept the marker, since either password may already be set when the dialog opens.
  m_pWrite = MakePasswordEdit(this, IDC_QR_PSW_WRITE, true);
  m_pRead = MakePasswordEdit(this, IDC_QR_PSW_READ, true);
  auto* writeLabel = new QLabel(QStringLiteral("&M.修改权限密码:"), this);
  writeLabel->setBuddy(m_pWrite);
  auto* readLabel = new QLabel(QStringLiteral("&R.只读权限密码:"), this);
  readLabel->setBuddy(m_pRead);
  // The button has its own id instead of IDOK, so OnSet alone decides whether the dialog ends and
  // with which result.
  QPushButton* set = CreateButton(IDC_QR_PSW_SET, QStringLiteral("确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("取消"));
  MapCommand(IDC_QR_PSW_SET, [this] { OnSet(); });

  auto* grid = new QGridLayout;
  grid->addWidget(fileCaption, 0, 0);
  grid->addWidget(file, 0, 1);
  grid->addWidget(writeLabel, 1, 0);
  grid->addWidget(m_pWrite, 1, 1);
  grid->addWidget(readLabel, 2, 0);
  grid->addWidget(m_pRead, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(set);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // Enter moves from field to field and on to 1055, which it then presses;
  // with no OK button it never closes the dialog by itself.
  m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus on anything else, such as a button, leaves the number as it was, so it names the edit
    // that had the focus last.
    if (now == m_pWrite)
      m_nFocusEdit = 1;
    else if (now == m_pRead)
      m_nFocusEdit = 2;
  });
}

// Cut before QWidget's destructor clears the focus (the lambda reads the
// edits, which are gone by then).
CKvqrSetPasswordDlg::~CKvqrSetPasswordDlg() { disconnect(m_focusConnection); }

bool CKvqrSetPasswordDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // The member texts must be set before UpdateData(false), which carries them into the edits
  // through DoDataExchange.
  m_sWriteText = m_setting.InitialText(true);
  m_sReadText = m_setting.InitialText(false);
  UpdateData(false);
  m_nFocusEdit = 1;
  m_pWrite->setFocus();
  return true;
}

void CKvqrSetPasswordDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    // These texts may still be the marker, so they have to go through m_setting before they are
    // used as passwords.
    m_sWriteText = m_pWrite->text();
    m_sReadText = m_pRead->text();
  } else {
    m_pWrite->setText(m_sWriteText);
    m_pRead->setText(m_sReadText);
  }
}

int CKvqrSetPasswordDlg::RunConfirmation(const QString& readToConfirm, const QString& writeToConfirm) {
  CKvqrConfirmPasswordDlg confirm(readToConfirm, writeToConfirm, this);
  return confirm.DoModal();
}

// Takes the edits' texts over first, then acts on their outcome. Paths that return without
// EndDialog leave the dialog open with the texts as typed, and m_sReadPsd and m_sWritePsd still
// hold the old stored pair.
void CKvqrSetPasswordDlg::OnSet() {
  UpdateData(true);
  switch (m_setting.Evaluate(m_sWriteText, m_sReadText)) {
    case CKvqrPasswordSetting::kUnchanged:
      // Ending as cancelled makes QrEditReportPasswords return false, so the report does not count
      // as modified.
      EndDialog(IDCANCEL);
      return;
    case CKvqrPasswordSetting::kRemoveAll:
      // At least one password was stored in this case, so the emptied pair differs from the
      // report's and is taken over as a change.
      m_sReadPsd.clear();
      m_sWritePsd.clear();
      EndDialog(IDOK);
      return;
    case CKvqrPasswordSetting::kNothingTyped:
      ShowError(QStringLiteral("没有输入的密码。"), this);
      FocusEdit(m_pWrite);
      return;
    case CKvqrPasswordSetting::kAskCopyWarning:
      // Any answer but yes goes back to the modify-rights edit. Yes leaves the switch and still
      // needs the confirmation; the copying itself is done in Finish.
      if (KvMessageBox(QStringLiteral("    设置了只读权限密码必须同时设置修改权密码。\r\r") +
                           QStringLiteral("若您坚持不设置修改权限密码，则本系统自动为您设\r\r") +
                           QStringLiteral("置修改权限密码与只读权限密码一样样。\r\r\r您愿意这样做吗？"),
                       QStringLiteral("黄牌警告："), KVMB_YESNO | KVMB_ICONWARNING | KVMB_DEFBUTTON2,
                       this) != KVID_YES) {
        FocusEdit(m_pWrite);
        return;
      }
      break;
    case CKvqrPasswordSetting::kConfirm:
      break;
  }
  // Read-only comes first in this call, as in the confirmation's constructor; swapping the two
  // strings would compile unnoticed.
  if (RunConfirmation(m_setting.ToConfirm(false, m_sReadText), m_setting.ToConfirm(true, m_sWriteText)) != IDOK)
    return;
  // The new pair is only in memory at this point, so the notice tells the user to save the report
  // with its other settings included.
  KvMessageBox(QStringLiteral("请牢记密码。存盘时，系统将提示“其他设置”已改变，\r\r") +
                   QStringLiteral("您应确保其他设置被选中并存盘，否则设置无效。"),
               kTitle, KVMB_OK | KVMB_ICONINFORMATION, this);
  // Runs only after the confirmation ended with IDOK, so a cancelled one cannot leave half of a
  // new pair behind.
  m_setting.Finish(m_sWriteText, m_sReadText, &m_sReadPsd, &m_sWritePsd);
  // The edits show the final pair: an empty modify-rights edit takes the
  // read-only one.
  if (m_sWriteText.isEmpty()) m_sWriteText = m_sReadText;
  UpdateData(false);
  EndDialog(IDOK);
}

// ---- The confirmation ----------------------------------------------------------

CKvqrConfirmPasswordDlg::CKvqrConfirmPasswordDlg(const QString& readPsd, const QString& writePsd, QWidget* parent)
    : CKvDlg(IDD_QR_CONFIRM_PASSWORD, parent), m_sReadPsd(readPsd), m_sWritePsd(writePsd) {
  setWindowTitle(QStringLiteral("确认密码"));
  // No marker here: these edits start empty, and an unchanged password is represented by a
  // disabled edit.
  m_pWrite = MakePasswordEdit(this, IDC_QR_PSW_WRITE, false);
  m_pRead = MakePasswordEdit(this, IDC_QR_PSW_CONFIRM_READ, false);
  auto* writeLabel = new QLabel(QStringLiteral("&M.确认修改权限密码:"), this);
  writeLabel->setBuddy(m_pWrite);
  auto* readLabel = new QLabel(QStringLiteral("&R.确认只读权限密码:"), this);
  readLabel->setBuddy(m_pRead);
  auto* warning = new QLabel(QStringLiteral("    警告：设置了密码之后，必须保存文件一次，以便使所设置的密码有效。"
                                            "并且要牢牢记住密码，一旦忘记了密码，将永远无法打开这个文件。"),
                             this);
  warning->setWordWrap(true);
  auto* grid = new QGridLayout;
  grid->addWidget(writeLabel, 0, 0);
  grid->addWidget(m_pWrite, 0, 1);
  grid->addWidget(readLabel, 1, 0);
  grid->addWidget(m_pRead, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(warning);
  layout->addLayout(buttons);
}

bool CKvqrConfirmPasswordDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // A disabled edit stays empty and so equals its empty expected password, which lets
  // CheckAndApply compare both without a special case.
  m_pRead->setEnabled(!m_sReadPsd.isEmpty());
  m_pWrite->setEnabled(!m_sWritePsd.isEmpty());
  // The focus goes to the modify-rights edit when it is in use, as a disabled edit cannot take it.
  if (m_pWrite->isEnabled())
    m_pWrite->setFocus();
  else
    m_pRead->setFocus();
  return true;
}

void CKvqrConfirmPasswordDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_sWriteInput = m_pWrite->text();
    m_sReadInput = m_pRead->text();
  } else {
    m_pWrite->setText(m_sWriteInput);
    m_pRead->setText(m_sReadInput);
  }
}

// Compares plain texts exactly, including case, because nothing is hashed until the confirmation
// has passed. With "Ab1" expected for modify rights and nothing for read-only, typing "ab1" sets
// writeDiffers alone.
bool CKvqrConfirmPasswordDlg::CheckAndApply() {
  const bool writeDiffers = m_sWriteInput != m_sWritePsd;
  const bool readDiffers = m_sReadInput != m_sReadPsd;
  // Tested before the single cases, so two mismatches give one common message instead of only the
  // modify-rights one.
  if (writeDiffers && readDiffers) {
    ShowError(QStringLiteral("确认的密码与先前输入的不一致。"), this);
    FocusEdit(m_pWrite);
    return false;
  }
  if (writeDiffers) {
    ShowError(QStringLiteral("确认的修改密码与先前输入的不一致。"), this);
    FocusEdit(m_pWrite);
    return false;
  }
  if (readDiffers) {
    ShowError(QStringLiteral("确认的只读密码与先前输入的不一致。"), this);
    FocusEdit(m_pRead);
    return false;
  }
  return true;
}
