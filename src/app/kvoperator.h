#pragma once
// Operators of a yearly data file (table OPR) and the stored form of their
// passwords. The log-in, the data-file deletion and the operator dialogs all
// verify and store passwords through this one class.
#include <QList>
#include <QString>

class CKvDatabase;

class CKvOperatorRec {
 public:
  QString m_strOpno;
  QString m_strName;
  QString m_strPassword;  // as stored in OPR.PSD

  // Reads the row whose trimmed OPNO equals strOpno; false when there is none.
  static bool Load(const QString& strOpno, CKvOperatorRec* pOut, CKvDatabase* pDb);
  // Appends every operator ordered by number, "101" only when bWithAdmin;
  // returns the count appended.
  static int LoadAll(QList<CKvOperatorRec>* pOut, CKvDatabase* pDb, bool bWithAdmin);

  // True when the typed text matches the stored value: the current form
  // (PBKDF2-HMAC-SHA256 with its salt and iterations), the older form (one
  // salted SHA-256 round), or a legacy form (the text itself, or 0x08
  // followed by it). A damaged hash (the prefix of a hash without its form,
  // or more iterations than kKvPasswordMaxIterations) matches nothing and
  // is not computed; *pDamaged then gets the words to show (else ""),
  // naming the secret as the asking window does: `noun` ("口令" for an
  // operator, "密码" for a report).
  static bool CheckPassword(const QString& stored, const QString& typed, QString* pDamaged = nullptr,
                            const QString& noun = QStringLiteral("口令"));
  // The current form of a password (an empty password is hashed as well),
  // at the work factor in effect (util/kvpasswordwork.h).
  static QString MakeStoredPassword(const QString& typed);
  // Either hashed form, well formed.
  static bool IsHashForm(const QString& stored);
  // A clear value of an older program (neither a hash nor a damaged one):
  // what the conversion to the hash form takes.
  static bool IsLegacyForm(const QString& stored);
  // The current form at no fewer iterations than the work factor in effect.
  static bool IsCurrentForm(const QString& stored);
  // After a successful check of `typed` against `stored`: an older form is
  // replaced by the current one. False (nothing changed, nothing thrown)
  // when the file cannot be written.
  static bool UpgradeStoredPassword(CKvDatabase* pDb, const QString& strOpno, const QString& stored,
                                    const QString& typed);
  // Gives every legacy-form OPR.PSD value its hash form, widening the column
  // first where it is too narrow; one transaction.
  static void ConvertLegacyPasswords(CKvDatabase* pDb);
};

using CKvOperatorArray = QList<CKvOperatorRec>;

// ---- Operator administration ----------------------------------------------------
// The work of the operator dialogs, apart from their windows. Every change is
// one transaction; its log entry (operation 10, or 3 for a password) is
// written once the change is committed.

// Index of the operator with that number in the array; 0 when there is none.
int FindOperatorIndex(const QString& strOpno, const CKvOperatorArray* pArray);

class CKvOperatorAdmin {
 public:
  // Number of PWR rows of the operator with the code.
  static long HasPermission(const QString& strOpno, const QString& strPwr, CKvDatabase* pDb);
  // The largest operator number plus 1, three digits.
  static QString ProposeNextCode(CKvDatabase* pDb);
  // The checks of the operator edit dialog: "" when the data may be stored,
  // else the message, and *pField the field to correct (0 code, 1 name).
  static QString CheckOperator(CKvDatabase* pDb, const QString& strCode, const QString& strName, bool bNew,
                               const QString& strOrigCode, int* pField);
  // A new operator with an empty password.
  static void AddOperator(CKvDatabase* pDb, const QString& strCode, const QString& strName);
  // Renumbers (PWR rows, every module's references, the OPR row) and
  // renames; false when neither code nor name changed (nothing written).
  static bool ModifyOperator(CKvDatabase* pDb, const QString& strOldCode, const QString& strNewCode,
                             const QString& strName);
  enum DeleteResult { deleted = 0, refusedAdmin = 1, referenced = 2 };
  // Deletes the operator and his PWR rows; "101" and an operator that the
  // modules' data refer to stay.
  static DeleteResult DeleteOperator(CKvDatabase* pDb, const QString& strCode, const QString& strName);
  // Grants or withdraws one permission code; false (nothing changed) for "101".
  static bool SetPermission(CKvDatabase* pDb, const QString& strOpno, const QString& strCode,
                            const QString& strName, bool bGrant);
  // Stores the new password (an empty one removes it); returns the value stored.
  static QString SetPassword(CKvDatabase* pDb, const QString& strOpno, const QString& strTyped);
  // Gives OPR.PSD room for the stored form (an older file's narrower column
  // is rebuilt wider). Call inside the caller's transaction.
  static void WidenPasswordColumn(CKvDatabase* pDb);
};
