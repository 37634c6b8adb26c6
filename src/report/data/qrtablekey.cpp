#include "report/data/qrtablekey.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "report/data/kvqrdata.h"
#include "util/kvexception.h"
#include "util/kvinputmask.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kReportModule = 3;

// The tables that hold a report's rows besides qrInfo, in the order they
// are renumbered and deleted.
const char* const kReportTables[] = {"qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4",
                                     "qrInfo5", "qrInfo6", "qrInfo7"};

// Rolls the caller's guard back and refuses in the words of the catalogue
// (a plain box, as the catalogue has always shown them).
[[noreturn]] void Refuse(CKvTransaction& trans, const QString& message) {
  trans.Rollback();
  throw CKvRefusal(message, KV_REFUSAL_PLAIN);
}

// The condition "sSubNo is `subNo` or one of its descendants" with its two
// parameters.
const QString kSubtreeCondition = QStringLiteral("(sSubNo=? Or sSubNo Like ?)");

}  // namespace

// ---- The key ----------------------------------------------------------------------

void CKvqrTableKey::Empty() {
  nNo = 0;
  sSubNo.clear();
  sNa.clear();
  srptNo.clear();
}

bool CKvqrTableKey::IsEqual(const CKvqrTableKey& other) const {
  return nNo == other.nNo && sSubNo == other.sSubNo && sNa == other.sNa && srptNo == other.srptNo;
}

int CKvqrTableKey::ListKeys(const QString& condition, CKvqrTableKeyArray& keys, CKvDatabase* pDb,
                            const QVariantList& params) {
  KV_Dbset rs(1, 0, 3, pDb);
  rs.m_sLongNames[0] = QStringLiteral("nNo");
  rs.m_sTextNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
  rs.Open(QStringLiteral("Select nNo,RTrim(sSubNo),RTrim(sNa),RTrim(srptNo) From qrInfo7 ") + condition, params);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    // A number beyond an int (a file written elsewhere, a typed statement)
    // is no table of this program: taken as an int it would name another
    // report, which opening or deleting the entry would then act on.
    if (!QrIsTableNoInRange(rs.m_lValues[0])) continue;
    keys.append(CKvqrTableKey(int(rs.m_lValues[0]), rs.m_sValues[0], rs.m_sValues[1], rs.m_sValues[2]));
  }
  return static_cast<int>(keys.size());
}

bool CKvqrTableKey::Load(int no, const QString& subNo, CKvDatabase* pDb) {
  CKvqrTableKeyArray found;
  ListKeys(QStringLiteral("Where nNo=? And sSubNo=?"), found, pDb, {no, subNo});
  if (found.isEmpty()) return false;
  *this = found.first();
  // The row's number as asked (the engine compares texts ignoring case and
  // trailing blanks; a sub-table number has neither).
  nNo = no;
  sSubNo = subNo;
  return true;
}

bool CKvqrTableKey::HasSubValues(int no, CKvDatabase* pDb) {
  return QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo6 Where nNo=?"), {no}) > 0;
}

int CKvqrTableKey::FindInArray(int no, const QString& subNo, const CKvqrTableKeyArray& keys) {
  for (int i = 0; i < keys.size(); ++i) {
    if (keys[i].nNo == no && keys[i].sSubNo == subNo) {
      *this = keys[i];
      return i;
    }
  }
  return -1;
}

void CKvqrTableKey::SplitTablePath(const QString& text, int* pNo, QString* pSubNo) {
  if (text.isEmpty()) {
    *pNo = -1;
    pSubNo->clear();
    return;
  }
  const qsizetype slash = text.indexOf(QLatin1Char('\\'));
  *pNo = TextToInt(slash < 0 ? text : text.left(slash), 0);
  *pSubNo = slash < 0 ? QString() : text.mid(slash + 1);
}

bool CKvqrTableKey::Modify(const CKvqrTableKey& old, CKvDatabase* pDb) const {
  if (IsEqual(old)) return true;

  if (sSubNo.isEmpty()) {
    // A master table: its report and its variables take the new number.
    if (!old.sSubNo.isEmpty()) return false;
    CKvTransaction trans(pDb);
    pDb->Execute(QStringLiteral("Update qrInfo Set nNo=?,sNa=? Where nNo=?"), {nNo, sNa, old.nNo});
    if (QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo Where nNo=?"), {nNo}) != 1)
      Refuse(trans, QStringLiteral("该报表已存在！"));
    pDb->Execute(QStringLiteral("Update qrInfo7 Set sNa=?,srptNo=? Where nNo=? And sSubNo=''"),
                 {sNa, srptNo, old.nNo});
    if (nNo != old.nNo) {
      for (const char* table : kReportTables)
        pDb->Execute(QStringLiteral("Update %1 Set nNo=? Where nNo=?").arg(QLatin1String(table)), {nNo, old.nNo});
      pDb->Execute(QStringLiteral("Update KVVAR Set nNo=? Where nSoft=? And nNo=?"), {nNo, kReportModule, old.nNo});
    }
    trans.Commit();
    return true;
  }

  // A sub table, within its own report: it and its descendants take the
  // new number as the start of theirs.
  if (nNo != old.nNo || old.sSubNo.isEmpty()) return false;
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("Update qrInfo7 Set sSubNo=?,sNa=?,srptNo=? Where nNo=? And sSubNo=?"),
               {sSubNo, sNa, srptNo, nNo, old.sSubNo});
  if (QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo=?"), {nNo, sSubNo}) != 1)
    Refuse(trans, QStringLiteral("该子表已存在！"));
  if (sSubNo == old.sSubNo) {
    trans.Commit();
    return true;
  }
  // The longest number that moves: a descendant's, else the table's own.
  // The renamed row itself is no descendant even when its new number
  // begins with the old one.
  const QString pattern = QrDescendantPattern(old.sSubNo);
  long longest = QueryLong(
      pDb, QStringLiteral("Select Max(Len(RTrim(sSubNo))) From qrInfo7 Where nNo=? And sSubNo Like ? And sSubNo<>?"),
      {nNo, pattern, sSubNo});
  if (longest <= 0) longest = old.sSubNo.size();
  if (sSubNo.size() - old.sSubNo.size() + longest > kQrSubNoMaxLength)
    Refuse(trans, QStringLiteral("修改成目标表号后表号超长！"));
  // New start, then the rest of the old number behind the old start.
  const int rest = static_cast<int>(old.sSubNo.size()) + 1;
  pDb->Execute(QStringLiteral("Update qrInfo6 Set sSubNo=? & Mid(sSubNo,?) Where nNo=? And ") + kSubtreeCondition,
               {sSubNo, rest, nNo, old.sSubNo, pattern});
  pDb->Execute(QStringLiteral("Update qrInfo7 Set sSubNo=? & Mid(sSubNo,?) Where nNo=? And sSubNo Like ? And sSubNo<>?"),
               {sSubNo, rest, nNo, pattern, sSubNo});
  trans.Commit();
  return true;
}

void CKvqrTableKey::Delete(int no, const QString& subNo, CKvDatabase* pDb) {
  CKvTransaction trans(pDb);
  if (!subNo.isEmpty()) {
    const QVariantList params{no, subNo, QrDescendantPattern(subNo)};
    pDb->Execute(QStringLiteral("Delete From qrInfo6 Where nNo=? And ") + kSubtreeCondition, params);
    pDb->Execute(QStringLiteral("Delete From qrInfo7 Where nNo=? And ") + kSubtreeCondition, params);
  } else {
    pDb->Execute(QStringLiteral("Delete From qrInfo Where nNo=?"), QVariantList{no});
    for (const char* table : kReportTables)
      pDb->Execute(QStringLiteral("Delete From %1 Where nNo=?").arg(QLatin1String(table)), QVariantList{no});
    pDb->Execute(QStringLiteral("Delete From KVVAR Where nSoft=? And nNo=?"), {kReportModule, no});
  }
  trans.Commit();
}

bool CKvqrTableKey::CopyReport(int srcNo, const QString&, int* pNewNo, QString*, CKvDatabase* pDst,
                               CKvDatabase* pSrc) {
  CKvqrData report;
  if (!report.LoadFromDb(srcNo, QString(), false, pSrc)) return false;
  CKvqrTableKeyArray subs;
  ListKeys(QStringLiteral("Where nNo=? And sSubNo<>''"), subs, pSrc, {srcNo});

  CKvTransaction trans(pDst);
  // The copy never overwrites a report of the destination, whether the
  // number is taken in the catalogue or only in the report tables.
  int newNo = srcNo;
  CKvqrTableKey existing;
  if (existing.Load(srcNo, QString(), pDst) ||
      QueryLong(pDst, QStringLiteral("Select Count(*) From qrInfo Where nNo=?"), {srcNo}) > 0) {
    const qint64 next =
        std::max(QrNextTableNo(pDst, QStringLiteral("qrInfo")), QrNextTableNo(pDst, QStringLiteral("qrInfo7")));
    // Past the greatest number there is none left: never a taken one.
    if (next > std::numeric_limits<int>::max()) throw CKvRefusal(QStringLiteral("报表号已用到最大，不能再复制报表！"));
    newNo = static_cast<int>(next);
    const QString prefix = QStringLiteral("复件_");
    if (!report.m_sNa.startsWith(prefix)) report.m_sNa = prefix + report.m_sNa;
  }
  report.SaveAllToDb(newNo, QString(), false, pDst);
  for (const CKvqrTableKey& sub : subs) {
    report.ReadSubValues(srcNo, sub.sSubNo, true, pSrc);
    report.WriteSubValues(newNo, sub.sSubNo, true, pDst);
  }
  trans.Commit();
  *pNewNo = newNo;
  return true;
}

bool CKvqrTableKey::CopySubStructure(int srcNo, const QString& srcSubNo, int* pTargetNo, QString* pTargetSubNo,
                                     CKvDatabase* pDst, CKvDatabase* pSrc) {
  CKvqrTableKeyArray sources;
  if (srcSubNo.isEmpty())
    ListKeys(QStringLiteral("Where nNo=? And sSubNo<>''"), sources, pSrc, {srcNo});
  else
    ListKeys(QStringLiteral("Where nNo=? And sSubNo Like ?"), sources, pSrc, {srcNo, QrDescendantPattern(srcSubNo)});

  const int targetNo = *pTargetNo;
  const QString& target = *pTargetSubNo;
  CKvTransaction trans(pDst);
  for (const CKvqrTableKey& src : sources) {
    // The part of the source number below the source item, with the
    // backslash that joined it when the item was a sub table.
    const QString below = srcSubNo.isEmpty() ? src.sSubNo : src.sSubNo.mid(srcSubNo.size());
    QString subNo;
    if (target.isEmpty())
      subNo = srcSubNo.isEmpty() ? below : below.mid(1);
    else
      subNo = srcSubNo.isEmpty() ? target + QLatin1Char('\\') + below : target + below;
    if (subNo.size() > kQrSubNoMaxLength) continue;

    CKvqrTableKey existing;
    if (existing.Load(targetNo, subNo, pDst)) {
      CKvqrTableKey renamed(targetNo, subNo, src.sNa, src.srptNo);
      renamed.Modify(existing, pDst);
    } else {
      pDst->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)"),
                    {targetNo, subNo, src.sNa, src.srptNo});
    }
  }
  trans.Commit();
  return true;
}

// ---- Sub-table numbers ----------------------------------------------------------

bool QrIsValidSubNo(const QString& subNo) {
  if (subNo.isEmpty()) return false;
  for (QChar c : subNo)
    if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('\\')) return false;
  return IsValidClassNo(subNo, -1, QLatin1Char('\\'));
}

QString QrParentSubNo(const QString& subNo) {
  const qsizetype at = subNo.lastIndexOf(QLatin1Char('\\'));
  return at < 0 ? QString() : subNo.left(at);
}

QString QrDescendantPattern(const QString& subNo) {
  // The dialect's Like has no escape character: a pattern character stands
  // for itself inside brackets. A backslash needs nothing.
  QString pattern;
  for (QChar c : subNo) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
      pattern += QLatin1Char('[') + c + QLatin1Char(']');
    else
      pattern += c;
  }
  return pattern + QStringLiteral("\\*");
}

CKvqrTableKeyArray QrListChildren(int no, const QString& parentSubNo, CKvDatabase* pDb) {
  CKvqrTableKeyArray all;
  if (parentSubNo.isEmpty())
    CKvqrTableKey::ListKeys(QStringLiteral("Where nNo=? And sSubNo<>''"), all, pDb, QVariantList{no});
  else
    CKvqrTableKey::ListKeys(QStringLiteral("Where nNo=? And sSubNo Like ?"), all, pDb,
                            {no, QrDescendantPattern(parentSubNo)});
  const int depth = parentSubNo.isEmpty() ? 0 : static_cast<int>(parentSubNo.count(QLatin1Char('\\'))) + 1;
  CKvqrTableKeyArray children;
  for (const CKvqrTableKey& k : all)
    if (k.sSubNo.count(QLatin1Char('\\')) == depth) children.append(k);
  return children;
}

int QrNextChildNo(int no, const QString& parentSubNo, CKvDatabase* pDb) {
  int greatest = 0;
  for (const CKvqrTableKey& k : QrListChildren(no, parentSubNo, pDb)) {
    const QString last = k.sSubNo.mid(k.sSubNo.lastIndexOf(QLatin1Char('\\')) + 1);
    greatest = std::max(greatest, TextToInt(last, 0));
  }
  return greatest + 1;
}

bool QrIsTableNoInRange(qint64 no) { return no == kvnum::SaturatedInt(no); }

qint64 QrNextTableNo(CKvDatabase* pDb, const QString& table) {
  // Rows numbered beyond an int are not counted: the number after one of
  // them would wrap onto a small one that another report may have.
  return QueryLong(pDb, QStringLiteral("Select 1+iif(Count(*)>0,max(nNo),0) From %1 Where nNo>=? And nNo<=?").arg(table),
                   {qint64(std::numeric_limits<int>::min()), qint64(std::numeric_limits<int>::max())});
}
