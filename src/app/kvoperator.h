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

  // True when the typed text matches the stored value: the salted hash form,
  // or a legacy form (the text itself, or 0x08 followed by it).
  static bool CheckPassword(const QString& stored, const QString& typed);
  // The form written for a new password (an empty password stores "").
  static QString MakeStoredPassword(const QString& typed);
  static bool IsHashForm(const QString& stored);
  // Gives every legacy-form OPR.PSD value its hash form, widening the column
  // first where it is too narrow; one transaction.
  static void ConvertLegacyPasswords(CKvDatabase* pDb);
};

using CKvOperatorArray = QList<CKvOperatorRec>;
