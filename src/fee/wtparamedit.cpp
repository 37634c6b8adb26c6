/*
 * Lists the fee parameters and changes one at a time. CheckAndApply reloads the stored values,
 * compares and checks the typed text, asks for confirmation, writes, and only then updates the set
 * in memory, so a failed write leaves memory as it was loaded. The two code lengths take another
 * path: existing codes have to be rewritten with them, which Recode does in one transaction.
 * Database errors are shown to the user here and come back as false.
 */
#include "fee/wtparamedit.h"

#include <cmath>
#include <memory>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvwaitsplash.h"
#include "util/kvnumtext.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

void ShowRefusal(const QString& text) { KvMessageBox(text, QString(), KVMB_OK | KVMB_ICONERROR); }

}  // namespace

// The index starts again at 0 for each kind, so a row is identified by kind and index together.
// value(i) gives an empty name where the name list is shorter than the values.
QList<WtParamRow> WtParamRows(const CWtParams& params) {
  QList<WtParamRow> rows;
  const QStringList intNames = CWtParams::IntNames();
  const QStringList doubleNames = CWtParams::DoubleNames();
  for (int i = 0; i < params.m_arIntParam.size(); ++i)
    rows.append({WT_PARAM_INT, i, intNames.value(i), CWtParams::ListIntText(params.m_arIntParam[i])});
  for (int i = 0; i < params.m_arDoubleParam.size(); ++i)
    rows.append({WT_PARAM_DOUBLE, i, doubleNames.value(i),
                 CWtParams::ListDoubleText(params.m_arDoubleParam[i])});
  for (int i = 0; i < params.m_arTextParam.size(); ++i)
    rows.append({WT_PARAM_TEXT, i, QString(), params.m_arTextParam[i]});
  return rows;
}

bool WtConfirmParamChange() {
  const QString text = QStringLiteral(
      "    系统参数值不要随意改动，确需改动时，\n"
      "应停止其他所有人的操作，否则，将会导致系\n"
      "统混乱、修改失败或修改不完整！继续吗？");
  return KvMessageBox(text, QString(), KVMB_YESNO | KVMB_ICONQUESTION) == KVID_YES;
}

// Shortening drops leading characters and lengthening adds zeros in front. From 6 to 4, from is 3
// and "001234" becomes "1234"; from 4 to 6 it becomes "001234" again. Equal lengths give no
// statements. Nothing here checks that the dropped characters are zeros; Recode does that
// beforehand.
QStringList WtRecodeStatements(bool bCustomers, int nOld, int nNew) {
  const QString master = bCustomers ? QStringLiteral("KH") : QStringLiteral("SFDW");
  const QString ref = bCustomers ? QStringLiteral("KNO") : QStringLiteral("SFDW");
  QStringList sql;
  if (nNew < nOld) {
    const int from = nOld - nNew + 1;
    sql << QStringLiteral("Update %1 Set KNO=Mid(KNO,%2)").arg(master).arg(from)
        << QStringLiteral("Update PDS Set %1=Mid(%1,%2)").arg(ref).arg(from);
  } else if (nNew > nOld) {
    const QString zeros(nNew - nOld, u'0');
    sql << QStringLiteral("Update %1 Set KNO='%2'+KNO").arg(master, zeros)
        << QStringLiteral("Update PDS Set %1='%2'+%1").arg(ref, zeros);
  }
  return sql;
}

int WtLongestCodeDigits(CKvDatabase* pDb, bool bCustomers) {
  // Max compares text, which agrees with numeric order as long as the codes have equal width. A
  // largest code of "000345" gives 345, so three digits are needed. The iif yields 0 for an empty
  // table.
  const long max = QueryLong(pDb, QStringLiteral("Select iif(Count(*)>0,Val(Max(KNO)),0) From %1")
                                      .arg(bCustomers ? QStringLiteral("KH") : QStringLiteral("SFDW")));
  return static_cast<int>(kvnum::ToText(static_cast<qint64>(max)).size());
}

void CWtParamEditor::Reload() {
  // Defaults come first, so a value that Load does not set is not left over from an earlier read.
  m_pParams->SetDefaults();
  m_pParams->Load(m_pDb);
}

// The set in memory is not touched; callers change it after a true result.
bool CWtParamEditor::Store(int kind, int index, const QString& value) {
  return KvRunGuarded(QString(), [&] {
    CSysCsRecord(m_pDb).Write(WT_PARAM_GROUP, CWtParams::StoredNumber(kind, index),
                              CWtParams::Name(kind, index), value, m_pDb);
  });
}

bool CWtParamEditor::CheckAndApply(int kind, int index, const QString& text) {
  // The comparison below needs the values now stored, which may have changed since the list was
  // filled.
  if (!KvRunGuarded(QString(), [&] { Reload(); })) return false;

  if (kind == WT_PARAM_TEXT) {
    if (index < 0 || index >= m_pParams->m_arTextParam.size()) return false;
    if (text == m_pParams->m_arTextParam[index]) return true;
    if (!WtConfirmParamChange()) return false;
    if (!Store(kind, index, text)) return false;
    m_pParams->m_arTextParam[index] = text;
    return true;
  }

  if (kind == WT_PARAM_DOUBLE) {
    if (index < 0 || index >= m_pParams->m_arDoubleParam.size()) return false;
    const double value = kvnum::Scan(text);
    // Doubles are compared with a tolerance, so retyping the shown value does not count as a
    // change and raises no question.
    if (std::fabs(value - m_pParams->m_arDoubleParam[index]) < 0.000001) return true;
    if (value < 0) {
      ShowRefusal(Msg(kWtMsgParamNegative));
      return false;
    }
    if (!WtConfirmParamChange()) return false;
    if (!Store(kind, index, CWtParams::StoredDoubleText(value))) return false;
    m_pParams->m_arDoubleParam[index] = value;
    return true;
  }

  if (index < 0 || index >= m_pParams->m_arIntParam.size()) return false;
  // The number stays 64 bits wide until the range check is done. Narrowed first, 4294967297 would
  // turn into 1 and could pass.
  const qint64 typed = kvnum::ScanInt(text);
  const int old = m_pParams->m_arIntParam[index];
  if (typed == old) return true;
  const int min = CWtParams::IntMin(index);
  const int max = CWtParams::IntMax(index);
  if (typed < min || typed > max) {
    ShowRefusal(QStringLiteral("%1\n\n\t其值范围应在：%2～%3之间！")
                    .arg(CWtParams::Name(kind, index))
                    .arg(min)
                    .arg(max));
    return false;
  }
  const int value = static_cast<int>(typed);
  // The code lengths leave before the plain Store below, which would change the length but not the
  // codes already saved.
  if (index == WT_UNIT_CODE_LEN) return RecodeUnits(old, value);
  if (index == WT_CUSTOMER_CODE_LEN) return RecodeCustomers(old, value);
  if (!WtConfirmParamChange()) return true;  // declined: closes without storing
  if (!Store(kind, index, CWtParams::StoredIntText(value))) return false;
  m_pParams->m_arIntParam[index] = value;
  return true;
}

bool CWtParamEditor::Recode(bool bCustomers, int nOld, int nNew) {
  // Only shortening can lose digits. If the largest code is 345, length 3 is accepted and length 2
  // refused.
  if (nNew < nOld) {
    int digits = 0;
    if (!KvRunGuarded(QString(), [&] { digits = WtLongestCodeDigits(m_pDb, bCustomers); })) return false;
    if (nNew < digits) {
      ShowRefusal(Msg(kWtMsgCodeLengthTooSmall));
      return false;
    }
  }
  if (!WtConfirmParamChange()) return false;

  const int index = bCustomers ? WT_CUSTOMER_CODE_LEN : WT_UNIT_CODE_LEN;
  // The wait picture is created after the question has been answered, and the unique_ptr removes
  // it on every way out.
  std::unique_ptr<CKvWaitSplash> wait;
  if (m_bShowWait) wait = std::make_unique<CKvWaitSplash>();
  // The codes of the master table, of its payments and the length that
  // reads them change together: a half-done re-coding would part customers
  // or units from their payments.
  try {
    CKvTransaction trans(m_pDb);
    for (const QString& sql : WtRecodeStatements(bCustomers, nOld, nNew))
      m_pDb->Execute(sql, dbFailOnError);
    // Write is called directly because Store catches exceptions itself: a failure would then not
    // reach the catch below, and Commit would still run.
    CSysCsRecord(m_pDb).Write(WT_PARAM_GROUP, CWtParams::StoredNumber(WT_PARAM_INT, index),
                              CWtParams::Name(WT_PARAM_INT, index), CWtParams::StoredIntText(nNew),
                              m_pDb);
    trans.Commit();
  } catch (...) {
    wait.reset();  // the message must not sit behind the wait picture
    KvShowException(QString(), std::current_exception());
    return false;
  }
  // Memory follows only after the commit, so it never holds a length that the saved codes do not
  // have.
  m_pParams->m_arIntParam[index] = nNew;
  return true;
}
