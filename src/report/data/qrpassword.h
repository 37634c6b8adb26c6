#pragma once
// The two passwords of a report: the modify-rights password guards changing
// it, the read-only password looking at it. A report keeps them in the
// operators' salted hash form (CKvqrData::MakeReportPassword, checked with
// CKvqrData::CheckReportPassword), never as typed; an empty value means no
// password. Typed passwords are digits and Latin letters, at
// most 20, compared case-sensitively.
//
// CKvqrPasswordDlg asks for one password; CKvqrSetPasswordDlg sets both,
// with CKvqrConfirmPasswordDlg to have new ones typed twice. Since the
// stored form cannot be shown, an edit of a password that is set starts
// with a marker (shown as dots) that stands for "unchanged"; the first
// change the user makes to it replaces the marker.
#include <QString>

#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QLabel;

constexpr int IDD_QR_PASSWORD = 835;
constexpr int IDD_QR_SET_PASSWORD = 836;
constexpr int IDD_QR_CONFIRM_PASSWORD = 837;
constexpr int IDC_QR_PSW_LABEL = 1013;
constexpr int IDC_QR_PSW_WRITE = 1045;
constexpr int IDC_QR_PSW_READ = 1054;
constexpr int IDC_QR_PSW_SET = 1055;
constexpr int IDC_QR_PSW_CONFIRM_READ = 1057;

// The input mask of a typed password and its length.
extern const char* const kQrPasswordMask;
constexpr int kQrPasswordMaxLength = 20;

// The password to ask before opening a report: for editing the
// modify-rights password, or the read-only one when only that is set (so a
// read-only password always guards the report); read-only, the read-only
// password. "" when nothing is to be asked.
QString QrOpeningPassword(const QString& storedWrite, const QString& storedRead, bool bReadOnly);
// Asks for the password stored as `stored` of the report or file `name`
// until it is typed right; true at once when `stored` is empty, false when
// the user cancels.
bool QrAskPassword(const QString& name, const QString& stored, QWidget* parent);

// Before a stored report (number `no` of pDb) is opened, renumbered,
// renamed or deleted: asks the password QrOpeningPassword names, under the
// report's name; true when nothing is to be asked, the report is not
// stored, or the password was typed right; false when cancelled.
bool QrAskReportPassword(int no, bool bReadOnly, CKvDatabase* pDb, QWidget* parent);

// ---- The rules of the setting dialog, apart from its window -----------------------

class CKvqrPasswordSetting {
 public:
  CKvqrPasswordSetting(const QString& storedRead, const QString& storedWrite)
      : m_sOldRead(storedRead), m_sOldWrite(storedWrite) {}

  // The marker an edit starts with while its password is set and unchanged.
  static QString UnchangedMarker();
  // What a user's change to an edit leaves: the marker gives way to what
  // was typed.
  static QString AfterEdit(const QString& text);
  // The text an edit starts with.
  QString InitialText(bool bWrite) const;

  enum Outcome {
    kUnchanged,       // nothing changed: closes as cancelled
    kRemoveAll,       // both cleared: closes with OK, no confirmation
    kNothingTyped,    // "没有输入的密码。"
    kAskCopyWarning,  // a read-only password without a modify-rights one
    kConfirm,         // the new passwords go to the confirmation
  };
  Outcome Evaluate(const QString& writeText, const QString& readText) const;
  // The passwords the confirmation asks again ("" = not asked).
  QString ToConfirm(bool bWrite, const QString& text) const;
  // The stored pair after a confirmed OK; an empty modify-rights password
  // takes the read-only one.
  void Finish(const QString& writeText, const QString& readText, QString* pStoredRead,
              QString* pStoredWrite) const;
  bool IsChanged(bool bWrite, const QString& text) const;

 private:
  bool IsEmpty(const QString& text) const { return text.isEmpty(); }
  QString StoredFor(bool bWrite, const QString& text) const;

  QString m_sOldRead;
  QString m_sOldWrite;
};

// ---- Dialogs -------------------------------------------------------------------

// "“name”有密码保护": ends with OK only when the typed text is the password.
class CKvqrPasswordDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrPasswordDlg(const QString& name, const QString& storedPassword, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  QString m_sPrompt;
  QString m_sPassword;  // the stored form
  QString m_sInput;

 private:
  QLabel* m_pLabel;
  CKvEdit* m_pEdit;
};

// "密码设置": after OK m_sReadPsd and m_sWritePsd hold the new stored pair.
class CKvqrSetPasswordDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrSetPasswordDlg(const QString& fileLabel, const QString& storedRead, const QString& storedWrite,
                      QWidget* parent = nullptr);
  ~CKvqrSetPasswordDlg() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Button 1055: the rules of CKvqrPasswordSetting with their messages.
  void OnSet();
  // The confirmation; a test replaces it.
  virtual int RunConfirmation(const QString& readToConfirm, const QString& writeToConfirm);

  QString m_sFileLabel;
  QString m_sOldReadPsd;
  QString m_sOldWritePsd;
  QString m_sReadPsd;
  QString m_sWritePsd;
  int m_nFocusEdit = 1;

 private:
  CKvqrPasswordSetting m_setting;
  QMetaObject::Connection m_focusConnection;
  QString m_sWriteText;
  QString m_sReadText;
  CKvEdit* m_pWrite;
  CKvEdit* m_pRead;
};

// "确认密码": each password given is typed again; a password not given has
// its edit disabled.
class CKvqrConfirmPasswordDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrConfirmPasswordDlg(const QString& readPsd, const QString& writePsd, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  QString m_sReadPsd;
  QString m_sWritePsd;
  QString m_sReadInput;
  QString m_sWriteInput;

 private:
  CKvEdit* m_pWrite;
  CKvEdit* m_pRead;
};

// After the setting dialog's OK: the report takes the new pair when either
// differs from its own; true then (the report counts as modified).
bool QrTakeNewPasswords(const QString& newRead, const QString& newWrite, QString* pStoredRead,
                        QString* pStoredWrite);
// The report's password command: the setting dialog on the report's stored
// pair, then QrTakeNewPasswords.
bool QrEditReportPasswords(const QString& fileLabel, QString* pStoredRead, QString* pStoredWrite,
                           QWidget* parent);
