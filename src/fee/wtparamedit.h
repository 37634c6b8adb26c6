#pragma once
// What the parameter list (952) and the parameter edit dialog (953) do,
// apart from their windows: the rows of the list, the check and storing of
// an edited value, and re-coding the stored codes of units or customers when
// their code length changes.
#include <QList>
#include <QString>
#include <QStringList>

#include "fee/wtparams.h"

class CKvDatabase;

inline constexpr char16_t kWtMsgParamNegative[] = u"参数值不能负数！";
inline constexpr char16_t kWtMsgCodeLengthTooSmall[] = u"客户码长值过小！";

// One row of the parameter list.
struct WtParamRow {
  int kind;   // WtParamKind
  int index;  // within the kind
  QString name;
  QString value;  // as the list shows it (and as the edit dialog starts)
};
// The integers, then the doubles, then the texts.
QList<WtParamRow> WtParamRows(const CWtParams& params);

// The Yes/No question before a parameter changes; true on Yes.
bool WtConfirmParamChange();

// The two statements that re-code the codes of units (SFDW.KNO, PDS.SFDW) or
// customers (KH.KNO, PDS.KNO) from length nOld to nNew: shortening drops the
// first nOld - nNew characters, lengthening puts nNew - nOld zeros in front.
QStringList WtRecodeStatements(bool bCustomers, int nOld, int nNew);
// Digits of the value of the largest stored code of units or customers (1
// for an empty table): a code length below it would lose digits.
int WtLongestCodeDigits(CKvDatabase* pDb, bool bCustomers);

class CWtParamEditor {
 public:
  // pParams: the values in effect; they are reset and reloaded from pDb
  // before every check and follow a stored value.
  CWtParamEditor(CKvDatabase* pDb, CWtParams* pParams) : m_pDb(pDb), m_pParams(pParams) {}

  // The edit dialog's OK with the typed text: true closes the dialog
  // (stored, unchanged, or the question for a plain integer answered No),
  // false keeps it open (out of range, negative, refused or declined
  // re-coding, No for a double or a text, an engine failure). Messages go
  // through the message box; nothing is thrown.
  bool CheckAndApply(int kind, int index, const QString& text);

  // Changes a code length with the re-coding of the stored codes: refused
  // with "客户码长值过小！" below the longest stored code, then asked; the
  // statements and the parameter's row go in one transaction. False when
  // refused, declined or failed (nothing changed then).
  bool RecodeUnits(int nOld, int nNew) { return Recode(false, nOld, nNew); }
  bool RecodeCustomers(int nOld, int nNew) { return Recode(true, nOld, nNew); }

  // Shows the wait picture while re-coding (off for tests and tools).
  bool m_bShowWait = false;

 private:
  bool Recode(bool bCustomers, int nOld, int nNew);
  // Replaces the parameter's row; false (shown) on an engine failure.
  bool Store(int kind, int index, const QString& value);
  void Reload();

  CKvDatabase* m_pDb;
  CWtParams* m_pParams;
};
