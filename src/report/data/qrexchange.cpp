#include "report/data/qrexchange.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

#include "app/kvapp.h"
#include "app/kvmdbbak.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrpassword.h"
#include "report/data/qrschema.h"
#include "util/kvinputmask.h"
#include "util/textfuncs.h"

namespace {

const QString kUnitCaption = QStringLiteral("上报表单位名称");

// The plan question lists at most this many tables, then the count.
constexpr int kMaxPlanLines = 30;

// A missing level of a deeper sub table, made empty: no source of its own.
bool IsMissingLevel(const CKvqrTableKey& source) { return source.nNo == 0 && source.sSubNo.isEmpty(); }

// Target i of a plan as the load's texts name it: "source → target".
QString PlanLine(const KvqrLoadPlan& plan, int i) {
  const CKvqrTableKey s = plan.sources.value(i);
  const CKvqrTableKey t = plan.targets.value(i);
  const QString from = IsMissingLevel(s) ? QStringLiteral("（空子表）") : QrExchangeSourcePath(s.nNo, s.sSubNo);
  return from + QStringLiteral(" → ") + QrExchangeSourcePath(t.nNo, t.sSubNo);
}

// Why a table is left out, in the words of the load.
const QString kIncomplete = QStringLiteral("报表数据不完整");
const QString kNoMaster = QStringLiteral("母表不存在或不能打开");
const QString kMissing = QStringLiteral("报表不存在");
const QString kMasterLeftOut = QStringLiteral("母表未载入");
const QString kRepeated = QStringLiteral("上报表号重复");
const QString kOutside = QStringLiteral("报表数据超出行列范围");
// Why a row of the list cannot be loaded at all.
const QString kNoRptNo = QStringLiteral("未指定上报表号");
const QString kBadRptNo = QStringLiteral("上报表号中有非法字符");
const QString kBadSource = QStringLiteral("原表号不合法");
const QString kMasterToSub = QStringLiteral("母表不能载入为子表");
const QString kSubToMaster = QStringLiteral("子表不能载入为母表");
const QString kSubNoTooLong = QStringLiteral("子表号超过%1位").arg(kQrSubNoMaxLength);
const QString kNoMasterStored = QStringLiteral("母表不存在");

// A refusal's words as a reason in the list of tables left out.
QString ReasonOf(const CKvRefusal& refusal) {
  QString why = refusal.Message().trimmed();
  while (why.endsWith(u'。') || why.endsWith(u'！')) why.chop(1);
  return why.isEmpty() ? kIncomplete : why;
}

// Whether the masters of a data file open (a sub table opens only with its
// master), each asked once.
class CMasterOpens {
 public:
  explicit CMasterOpens(CKvDatabase* pDb) : m_pDb(pDb) {}
  bool operator()(int no) {
    auto it = m_opens.find(no);
    if (it != m_opens.end()) return *it;
    bool ok = false;
    try {
      CKvqrData master;
      ok = master.LoadFromDb(no, QString(), false, m_pDb);
    } catch (const CKvRefusal&) {
      ok = false;  // a damaged master: the open refuses it
    }
    m_opens.insert(no, ok);
    return ok;
  }
  void Set(int no, bool opens) { m_opens.insert(no, opens); }

 private:
  CKvDatabase* m_pDb;
  QHash<int, bool> m_opens;
};

// Whether the exchange file holds master `no` (its catalogue row or its
// header row, whole or not).
bool MasterInFile(int no, CKvDatabase* pTemp) {
  CKvqrTableKey key;
  return key.Load(no, QString(), pTemp) ||
         QueryLong(pTemp, QStringLiteral("Select Count(*) From qrInfo Where nNo=?"), {no}) > 0;
}

// The masters of an exchange file as a load finds them: whether each opens
// whole (its fault, "" when it does) and its rows and columns; each asked
// once.
class CSourceMasters {
 public:
  struct Master {
    QString fault;
    int rows = 0;
    int cols = 0;
  };
  explicit CSourceMasters(CKvDatabase* pTemp) : m_pTemp(pTemp) {}
  const Master& operator()(int no) {
    auto it = m_masters.find(no);
    if (it != m_masters.end()) return *it;
    Master m;
    try {
      CKvqrData report;
      if (!report.LoadFromDb(no, QString(), false, m_pTemp))
        m.fault = kIncomplete;
      else if (!CKvqrData::StoredTextsWithin(no, report.m_nRowNum, report.m_nColNum, m_pTemp))
        m.fault = kOutside;  // its header's counts would cut it
      m.rows = report.m_nRowNum;
      m.cols = report.m_nColNum;
    } catch (const CKvRefusal& refusal) {
      m.fault = ReasonOf(refusal);
    }
    return *m_masters.insert(no, m);
  }

 private:
  CKvDatabase* m_pTemp;
  QHash<int, Master> m_masters;
};

// A row of the list as the question and the result name it.
QString RowLine(const KvqrExchangeRow& row) {
  const QString path = row.sRptNo.isEmpty() ? row.sSource : row.sSource + QStringLiteral(" → ") + row.sRptNo;
  return path + u' ' + row.sName;
}

// The table number a valid master row of the list sends its master to, -1
// for any other row.
int MasterTargetOf(const KvqrExchangeRow& row) {
  if (row.sRptNo.isEmpty() || !QrIsValidReportNo(row.sRptNo)) return -1;
  int target = 0, no = 0;
  QString targetSub, subNo;
  CKvqrTableKey::SplitTablePath(row.sRptNo, &target, &targetSub);
  CKvqrTableKey::SplitTablePath(row.sSource, &no, &subNo);
  return no >= 0 && subNo.isEmpty() && targetSub.isEmpty() ? target : -1;
}

// A table left out as the texts name it: its line and why.
struct KvqrNamed {
  QString line;
  QString why;
};

// The tables left out under `head`: at most kMaxPlanLines lines
// ("\t<line>（<why>）"), then the count.
QString NamedList(const QString& head, const QList<KvqrNamed>& named) {
  QString text = head;
  for (qsizetype k = 0; k < named.size() && k < kMaxPlanLines; ++k)
    text += QStringLiteral("\t%1（%2）\n").arg(named[k].line, named[k].why);
  if (named.size() > kMaxPlanLines) text += QStringLiteral("\t……共%1张\n").arg(named.size());
  return text;
}

// The rows of a plan that the load cannot take, named.
QList<KvqrNamed> RefusedNamed(const KvqrLoadPlan& plan) {
  QList<KvqrNamed> named;
  for (const KvqrRefusedRow& r : plan.refused) named.append({RowLine(r.row), r.sWhy});
  return named;
}

// One row of an export copied into pTemp: empty, or why it cannot be.
QString CopyExportRow(const KvqrExchangeRow& row, CKvDatabase* pYearDb, CKvDatabase* pTemp, CMasterOpens& opens) {
  int no = 0;
  QString subNo;
  CKvqrTableKey::SplitTablePath(row.sSource, &no, &subNo);
  CKvqrTableKey key;
  if (no < 0 || !key.Load(no, subNo, pYearDb)) return kMissing;
  CKvqrData report;
  if (!subNo.isEmpty()) {
    CKvqrTableKey master;
    if (!master.Load(no, QString(), pYearDb) || !opens(no) || !report.LoadFromDb(no, subNo, true, pYearDb))
      return kNoMaster;
    report.m_sTableNa = master.sNa;
    report.m_srptNo = row.sRptNo;
    report.WriteSubValues(no, subNo, true, pTemp);
  } else {
    if (!report.LoadFromDb(no, QString(), false, pYearDb)) return kIncomplete;
    report.m_srptNo = row.sRptNo;
    report.SaveAllToDb(no, QString(), false, pTemp);
  }
  // The reporting number typed in the list is kept in the sender's
  // catalogue, for a table that went into the file.
  if (key.srptNo != row.sRptNo) {
    CKvqrTableKey changed = key;
    changed.srptNo = row.sRptNo;
    changed.Modify(key, pYearDb);
  }
  return QString();
}

}  // namespace

bool QrIsValidReportNo(const QString& text) {
  if (text.isEmpty()) return true;
  if (!IsValidClassNo(text, -1, u'\\')) return false;
  // The first level is the report's number: report 0 is none of the
  // program's (it marks a level a load makes), nor is a number past an int.
  bool ok = false;
  const qlonglong no = text.section(u'\\', 0, 0).toLongLong(&ok);
  return ok && no >= 1 && no <= std::numeric_limits<int>::max();
}

QString QrExchangeSourcePath(int no, const QString& subNo) {
  return subNo.isEmpty() ? QString::number(no) : QString::number(no) + u'\\' + subNo;
}

QString QrExchangeRowRefusal(const KvqrExchangeRow& row, const KvqrExchangeRows& rows, CKvDatabase* pYearDb) {
  if (row.sRptNo.isEmpty()) return kNoRptNo;
  if (!QrIsValidReportNo(row.sRptNo)) return kBadRptNo;
  int target = 0, no = 0;
  QString targetSub, subNo;
  CKvqrTableKey::SplitTablePath(row.sRptNo, &target, &targetSub);
  CKvqrTableKey::SplitTablePath(row.sSource, &no, &subNo);
  if (no < 0) return kBadSource;
  if (subNo.isEmpty() && !targetSub.isEmpty()) return kMasterToSub;
  if (!subNo.isEmpty() && targetSub.isEmpty()) return kSubToMaster;
  if (targetSub.isEmpty()) return QString();
  if (targetSub.size() > kQrSubNoMaxLength) return kSubNoTooLong;
  // A sub table goes under a stored master or one a row of this list sends.
  CKvqrTableKey master;
  if (pYearDb && pYearDb->IsOpen() && master.Load(target, QString(), pYearDb)) return QString();
  for (const KvqrExchangeRow& other : rows)
    if (MasterTargetOf(other) == target) return QString();
  return kNoMasterStored;
}

bool QrCheckExchangeRow(const QString& source, const QString& rptNo, CKvDatabase* pYearDb,
                        const KvqrExchangeRows& rows) {
  return QrExchangeRowRefusal({rptNo, source, QString()}, rows, pYearDb).isEmpty();
}

bool QrMakeExportRow(int no, const QString& subNo, CKvDatabase* pYearDb, KvqrExchangeRow* pRow) {
  CKvqrTableKey key;
  if (!key.Load(no, subNo, pYearDb)) return false;
  QString name = key.sNa;
  if (!subNo.isEmpty()) {
    CKvqrTableKey master;
    if (!master.Load(no, QString(), pYearDb)) return false;
    name = master.sNa;
  }
  *pRow = {key.srptNo, QrExchangeSourcePath(no, subNo), name};
  return true;
}

KvqrLoadPlan QrBuildLoadPlan(const KvqrExchangeRows& rows, const QString& unitName, CKvDatabase* pYearDb) {
  KvqrLoadPlan plan;
  CKvqrTableKeyArray existing;
  CKvqrTableKey::ListKeys(QString(), existing, pYearDb);
  CKvqrTableKey found;
  for (const KvqrExchangeRow& row : rows) {
    // A master goes only to a master, a sub table only to a sub table of a
    // master that is stored already or arrives in this load; a row that
    // cannot be loaded is named with why.
    if (const QString why = QrExchangeRowRefusal(row, rows, pYearDb); !why.isEmpty()) {
      plan.refused.append({row, why});
      continue;
    }
    int target = 0, no = 0;
    QString targetSub, subNo;
    CKvqrTableKey::SplitTablePath(row.sRptNo, &target, &targetSub);
    CKvqrTableKey::SplitTablePath(row.sSource, &no, &subNo);
    QString name = row.sName;
    if (!targetSub.isEmpty())
      name = found.FindInArray(target, targetSub, existing) < 0 ? unitName : found.sNa;
    plan.sources.append(CKvqrTableKey(no, subNo));
    plan.targets.append(CKvqrTableKey(target, targetSub, name, QString()));
  }
  // The levels above a deep sub table that are missing are made empty,
  // named "?"; targets appended here are visited too.
  for (int i = 0; i < plan.targets.size(); ++i) {
    const int no = plan.targets[i].nNo;
    QString level = plan.targets[i].sSubNo;
    while (level.contains(u'\\')) {
      level = GetTextBeforeLast(level, u'\\');
      CKvqrTableKey stored, planned;
      const bool isStored = stored.FindInArray(no, level, existing) >= 0;
      const int at = planned.FindInArray(no, level, plan.targets);
      if (!isStored && at < 0) {
        plan.targets.append(CKvqrTableKey(no, level, QStringLiteral("?"), QString()));
        plan.sources.append(CKvqrTableKey(0, QString()));
      } else if (isStored && at >= 0) {
        plan.targets[at] = stored;
      }
    }
  }
  // What the tree shows: the stored masters and levels above the targets,
  // then the targets.
  for (const CKvqrTableKey& key : existing) {
    CKvqrTableKey same;
    if (same.FindInArray(key.nNo, key.sSubNo, plan.targets) >= 0) continue;
    const QString prefix = key.sSubNo + u'\\';
    for (const CKvqrTableKey& t : plan.targets) {
      if (t.nNo == key.nNo && (key.sSubNo.isEmpty() || t.sSubNo.startsWith(prefix))) {
        plan.existing.append(key);
        break;
      }
    }
  }
  // Each target once, though two rows may name it.
  for (int i = 0; i < plan.targets.size(); ++i)
    if (QrPlanRepeats(plan, i) < 0) plan.existing.append(plan.targets[i]);
  return plan;
}

int QrCopyReportsToTemp(const KvqrExchangeRows& rows, const QString& unitName, CKvDatabase* pYearDb,
                        CKvDatabase* pTemp, QList<KvqrSkip>* pSkipped) {
  int copied = 0;
  QList<KvqrSkip> skipped;
  CMasterOpens opens(pYearDb);
  CKvTransaction yearTrans(pYearDb);
  CKvTransaction tempTrans(pTemp);
  for (int r = 0; r < rows.size(); ++r) {
    // Each row goes whole into the file with its reporting number into the
    // catalogue, or leaves both as they were.
    try {
      CKvTransaction yearRow(pYearDb);
      CKvTransaction tempRow(pTemp);
      const QString why = CopyExportRow(rows[r], pYearDb, pTemp, opens);
      if (!why.isEmpty()) {
        skipped.append({r, why});
        continue;
      }
      tempRow.Commit();
      yearRow.Commit();
      ++copied;
    } catch (const CKvRefusal& refusal) {
      skipped.append({r, ReasonOf(refusal)});
    }
  }
  CSysCsRecord().Write(kQrExchangeCs, kQrExchangeUnitRow, kUnitCaption, unitName, pTemp);
  tempTrans.Commit();
  yearTrans.Commit();
  if (pSkipped) *pSkipped = std::move(skipped);
  return copied;
}

QString QrExportResultMessage(const KvqrExchangeRows& rows, const QList<KvqrSkip>& skipped, const QString& file) {
  if (skipped.isEmpty()) return QStringLiteral("已成功地将报表卸出到文件：\n\t%1！").arg(file);
  QList<KvqrNamed> named;
  for (const KvqrSkip& skip : skipped) named.append({RowLine(rows.value(skip.nIndex)), skip.sWhy});
  QString text = NamedList(QStringLiteral("下列报表未能卸出（原表号 → 上报表号）：\n"), named);
  if (skipped.size() < rows.size())
    text += QStringLiteral("其余报表已卸出到文件：\n\t%1！").arg(file);
  else
    text += QStringLiteral("没有可卸出的报表！");
  return text;
}

KvqrLoadDecision QrDecideLoad(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb) {
  const int n = int(qMin(plan.targets.size(), plan.sources.size()));
  KvqrLoadDecision decision;
  QStringList& why = decision.leftOut;
  why = QStringList(n);
  CSourceMasters file(pTemp);
  CMasterOpens opens(pYearDb);
  // Where each master of the load lands: the first row to a table (a later
  // one is a repeat and stays out), with its source and whether it is
  // written, and the rows and columns it gives that table.
  struct Landing {
    int source = 0;
    bool written = false;
    int rows = 0;
    int cols = 0;
  };
  QHash<int, Landing> landing;
  QSet<int> sentMasters;  // the masters of the file some row of the load sends
  for (int i = 0; i < n; ++i) {
    if (QrPlanRepeats(plan, i) >= 0) why[i] = kRepeated;
    const CKvqrTableKey& target = plan.targets[i];
    if (!target.sSubNo.isEmpty()) continue;
    const int source = plan.sources[i].nNo;
    sentMasters.insert(source);
    if (!why[i].isEmpty()) continue;
    // A report arrives whole or not at all.
    const CSourceMasters::Master& m = file(source);
    why[i] = m.fault;
    landing.insert(target.nNo, {source, m.fault.isEmpty(), m.rows, m.cols});
  }
  for (int i = 0; i < n; ++i) {
    const CKvqrTableKey& source = plan.sources[i];
    const CKvqrTableKey& target = plan.targets[i];
    if (!why[i].isEmpty() || target.sSubNo.isEmpty()) continue;
    // A missing level made empty has no values, so no master of its own.
    const bool level = IsMissingLevel(source);
    const auto lands = landing.constFind(target.nNo);
    if (lands != landing.constEnd()) {
      if (!lands->written || (!level && lands->source != source.nNo)) why[i] = kMasterLeftOut;
      continue;
    }
    // The receiver's master stays: it must be there and open.
    CKvqrData master;
    if (!opens(target.nNo) || !master.ReadHeaderFromDb(target.nNo, pYearDb)) {
      why[i] = kNoMaster;
      continue;
    }
    if (level) continue;
    // Its own master goes elsewhere in this load, or is left out.
    if (sentMasters.contains(source.nNo)) {
      why[i] = kMasterLeftOut;
      continue;
    }
    // Its own master in the file, not in this load: its values stand where
    // the receiver's master has that master's rows and columns. When the
    // file holds only its values, under the receiver's master if none falls
    // outside it.
    if (MasterInFile(source.nNo, pTemp)) {
      const CSourceMasters::Master& own = file(source.nNo);
      if (!own.fault.isEmpty() || own.rows != master.m_nRowNum || own.cols != master.m_nColNum)
        why[i] = kMasterLeftOut;
    } else if (!CKvqrData::SubValuesFit(source.nNo, source.sSubNo, master.m_nRowNum, master.m_nColNum, pTemp)) {
      why[i] = kMasterLeftOut;
    }
  }
  // A master the load gives other rows or columns: the receiver's sub tables
  // of it that the load does not write keep what lies within the new ones.
  QList<int> changed = landing.keys();
  std::sort(changed.begin(), changed.end());
  for (int no : changed) {
    const Landing& l = landing[no];
    if (!l.written) continue;
    CKvqrData stored;
    try {
      if (!stored.ReadHeaderFromDb(no, pYearDb)) continue;
    } catch (const CKvRefusal&) {
      continue;  // a damaged master: nothing of it can be shown
    }
    if (stored.m_nRowNum == l.rows && stored.m_nColNum == l.cols) continue;
    QSet<QString> written;
    for (int i = 0; i < n; ++i)
      if (plan.targets[i].nNo == no && !plan.targets[i].sSubNo.isEmpty() && why[i].isEmpty())
        written.insert(plan.targets[i].sSubNo);
    CKvCursor st =
        pYearDb->PrepareQuery(QStringLiteral("Select Distinct sSubNo From qrInfo6 Where nNo=? Order By sSubNo"), {no});
    QStringList subs;
    while (st.Next()) subs << st.Text(0);
    for (const QString& sub : subs) {
      if (written.contains(sub)) continue;
      const int lost = CKvqrData::CountSubValuesOutside(no, sub, l.rows, l.cols, pYearDb);
      if (lost == 0) continue;
      CKvqrTableKey key;
      const QString name = key.Load(no, sub, pYearDb) ? key.sNa : QString();
      decision.cuts.append({no, sub, name, l.rows, l.cols, lost});
    }
  }
  return decision;
}

int QrLoadReports(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb, QList<KvqrSkip>* pSkipped,
                  const KvqrLoadDecision* pDecision) {
  const KvqrLoadDecision decision = pDecision ? *pDecision : QrDecideLoad(plan, pTemp, pYearDb);
  int written = 0;
  QList<KvqrSkip> skipped;
  CMasterOpens opens(pYearDb);
  // The targets whose master row a writer refused after all keep what the
  // receiver had: their sub tables of this load stay out too, and their
  // cuts are not made.
  QSet<int> mastersLeftOut;
  CKvTransaction trans(pYearDb);
  const int n = int(qMin(plan.targets.size(), plan.sources.size()));
  // The masters first, so that a sub table meets its master as this load
  // leaves it, wherever its row stands in the list.
  for (const bool masters : {true, false}) {
    for (int i = 0; i < n; ++i) {
      const CKvqrTableKey& source = plan.sources[i];
      const CKvqrTableKey& target = plan.targets[i];
      if (target.sSubNo.isEmpty() != masters) continue;
      if (const QString why = decision.leftOut.value(i); !why.isEmpty()) {
        skipped.append({i, why});
        continue;
      }
      if (!masters && mastersLeftOut.contains(target.nNo)) {
        skipped.append({i, kMasterLeftOut});
        continue;
      }
      // A report a writer refuses is left out with the refusal's words; its
      // writes go back with their own savepoint, the others' stay in the
      // load's transaction.
      try {
        CKvqrData report;
        if (masters) {
          if (!report.LoadFromDb(source.nNo, QString(), false, pTemp)) {
            skipped.append({i, kIncomplete});
            mastersLeftOut.insert(target.nNo);
            continue;
          }
          report.m_sNa = target.sNa;
          report.m_sTableNa = target.sNa;
          report.m_srptNo.clear();
          report.SaveAllToDb(target.nNo, QString(), false, pYearDb);
          opens.Set(target.nNo, true);
        } else {
          if (!opens(target.nNo) || !report.LoadFromDb(target.nNo, QString(), true, pYearDb)) {
            skipped.append({i, kNoMaster});
            continue;
          }
          if (IsMissingLevel(source)) {
            report.m_arCell.fill(QString(), qsizetype(report.m_nRowNum) * report.m_nColNum);
          } else {
            report.ReadSubValues(source.nNo, source.sSubNo, true, pTemp);
          }
          report.m_sTableNa = target.sNa;
          report.m_srptNo.clear();
          report.WriteSubValues(target.nNo, target.sSubNo, true, pYearDb);
        }
        ++written;
      } catch (const CKvRefusal& refusal) {
        skipped.append({i, ReasonOf(refusal)});
        if (masters) mastersLeftOut.insert(target.nNo);
      }
    }
  }
  // The receiver's other sub tables take the new rows and columns of their
  // master, as the question said.
  for (const KvqrCut& cut : decision.cuts)
    if (!mastersLeftOut.contains(cut.nNo))
      CKvqrData::DropSubValuesOutside(cut.nNo, cut.sSubNo, cut.nRows, cut.nCols, pYearDb);
  trans.Commit();
  // Named in the order the question listed them.
  std::stable_sort(skipped.begin(), skipped.end(),
                   [](const KvqrSkip& a, const KvqrSkip& b) { return a.nIndex < b.nIndex; });
  if (pSkipped) *pSkipped = std::move(skipped);
  return written;
}

QString QrLoadResultMessage(const KvqrLoadPlan& plan, const QList<KvqrSkip>& skipped) {
  if (skipped.isEmpty() && plan.refused.isEmpty()) return QStringLiteral("数据载入完毕！");
  QList<KvqrNamed> named;
  for (const KvqrSkip& skip : skipped)
    named.append({PlanLine(plan, skip.nIndex) + u' ' + plan.targets.value(skip.nIndex).sNa, skip.sWhy});
  QString text = NamedList(QStringLiteral("下列报表未能载入（原表号 → 上报表号）：\n"), named + RefusedNamed(plan));
  const qsizetype planned = qMin(plan.targets.size(), plan.sources.size());
  if (skipped.size() < planned) text += QStringLiteral("其余报表已载入。");
  return text;
}

QString QrNothingToLoadMessage(const KvqrLoadPlan& plan) {
  QString text = QStringLiteral("没有可载入的报表！");
  if (plan.refused.isEmpty()) return text;
  return text + NamedList(QStringLiteral("\n下列报表不能载入（原表号 → 上报表号）：\n"), RefusedNamed(plan));
}

int QrPlanRepeats(const KvqrLoadPlan& plan, int i) {
  if (i < 0 || i >= plan.targets.size()) return -1;
  CKvqrTableKey first;
  const int at = first.FindInArray(plan.targets[i].nNo, plan.targets[i].sSubNo, plan.targets);
  return at < i ? at : -1;
}

bool QrPlanOverwrites(const KvqrLoadPlan& plan, int i, CKvDatabase* pYearDb) {
  if (i < 0 || i >= plan.targets.size()) return false;
  CKvqrTableKey stored;
  return stored.Load(plan.targets[i].nNo, plan.targets[i].sSubNo, pYearDb);
}

QString QrLoadPlanQuestion(const KvqrLoadPlan& plan, const KvqrLoadDecision& decision, CKvDatabase* pYearDb) {
  QString text = QStringLiteral("将载入下列报表（原表号 → 上报表号）：\n");
  int overwritten = 0;
  const int n = int(qMin(plan.targets.size(), plan.sources.size()));
  // A row the load will leave out is not loaded, and the question says so.
  for (int i = 0; i < n; ++i) {
    const QString why = decision.leftOut.value(i);
    const bool over = why.isEmpty() && QrPlanOverwrites(plan, i, pYearDb);
    if (over) ++overwritten;
    if (i >= kMaxPlanLines) continue;
    const QString note = !why.isEmpty() ? QStringLiteral("（%1，不载入）").arg(why)
                         : over         ? QStringLiteral("（覆盖已有报表）")
                                        : QString();
    text += QStringLiteral("\t%1 %2%3\n").arg(PlanLine(plan, i), plan.targets[i].sNa, note);
  }
  for (qsizetype k = 0; k < plan.refused.size() && n + k < kMaxPlanLines; ++k)
    text += QStringLiteral("\t%1（%2，不载入）\n").arg(RowLine(plan.refused[k].row), plan.refused[k].sWhy);
  if (n + plan.refused.size() > kMaxPlanLines) text += QStringLiteral("\t……共%1张\n").arg(n + plan.refused.size());
  if (overwritten > 0) text += QStringLiteral("其中%1张已有报表将被覆盖，").arg(overwritten);
  // What a master of other rows and columns takes from the sub tables the
  // load leaves as they are.
  if (!decision.cuts.isEmpty()) {
    text += QStringLiteral("母表的行列数将改变，下列子表中新母表行列以外的数值将被删除：\n");
    for (qsizetype k = 0; k < decision.cuts.size() && k < kMaxPlanLines; ++k) {
      const KvqrCut& cut = decision.cuts[k];
      text += QStringLiteral("\t%1 %2（%3行%4栏以外的%5个数值）\n")
                  .arg(QrExchangeSourcePath(cut.nNo, cut.sSubNo), cut.sName)
                  .arg(cut.nRows)
                  .arg(cut.nCols)
                  .arg(cut.nValues);
    }
    if (decision.cuts.size() > kMaxPlanLines) text += QStringLiteral("\t……共%1张\n").arg(decision.cuts.size());
  }
  text += QStringLiteral("载入吗？");
  return text;
}

QList<KvqrProtectedReport> QrProtectedTargets(const KvqrLoadPlan& plan, CKvDatabase* pYearDb) {
  QList<KvqrProtectedReport> out;
  QList<int> seen;
  for (const CKvqrTableKey& t : plan.targets) {
    if (seen.contains(t.nNo)) continue;
    seen.append(t.nNo);
    CKvqrData header;
    if (!header.ReadHeaderFromDb(t.nNo, pYearDb)) continue;
    const QString stored = QrOpeningPassword(header.m_sWritePsd, header.m_sReadPsd, false);
    if (!stored.isEmpty()) out.append({t.nNo, header.m_sNa, stored});
  }
  return out;
}

// ---- The scratch data file -------------------------------------------------------------

CKvqrExchangeTemp::CKvqrExchangeTemp(const QString& ext) : m_strExt(ext) {}

CKvqrExchangeTemp::~CKvqrExchangeTemp() { Delete(nullptr); }

bool CKvqrExchangeTemp::Create(QString* pError) {
  Delete(nullptr);
  m_pDir = std::make_unique<QTemporaryDir>();
  m_strPath = m_pDir->isValid() ? m_pDir->path() + QStringLiteral("/QrDataMDB.") + m_strExt
                                : QDir::tempPath() + QStringLiteral("/QrDataMDB.") + m_strExt;
  CKvApp* app = GetKvApp();
  bool ok = m_pDir->isValid() && app && CreateDataFile(&m_db, m_strPath);
  if (ok) {
    try {
      CKvTransaction trans(&m_db);
      app->CreateSystemTables(&m_db);
      trans.Commit();
      ok = ReopenDataFile(&m_db);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (!ok) {
    if (pError) *pError = QStringLiteral("建立临时数据库“%1”失败！").arg(m_strPath);
    m_db.Close();
    m_pDir.reset();
    return false;
  }
  return true;
}

bool CKvqrExchangeTemp::Delete(QString* pError) {
  if (m_db.IsOpen()) m_db.Close();
  if (!m_pDir) return true;
  const QString dir = m_pDir->path();
  const bool removed = m_pDir->remove();
  m_pDir.reset();
  if (!removed && QDir(dir).exists()) {
    if (pError) *pError = QStringLiteral("删除临时数据库“%1”失败！").arg(m_strPath);
    return false;
  }
  return true;
}

bool CKvqrExchangeTemp::WriteExchangeFile(const QString& file, const std::function<void(const QString&)>& error) {
  CKvMDBBak bak(&m_db);
  if (error) bak.m_error = error;
  return bak.Backup(file);
}

bool CKvqrExchangeTemp::CheckExchangeFile(const QString& file, const std::function<void(const QString&)>& error) {
  CKvMDBBak check(nullptr);
  if (error) check.m_error = error;
  return check.Restore(file, CKvMDBBak::modeCheckOther);
}

bool CKvqrExchangeTemp::ReadExchangeFile(const QString& file, const std::function<void(const QString&)>& error) {
  // The archive builds the new content beside the scratch file and puts it
  // in place only when every table came in.
  CKvMDBBak bak(&m_db);
  if (error) bak.m_error = error;
  // The scratch file is ours alone: whatever identification the sender's
  // file had replaces it without a question.
  bak.m_askReplace = [](const QString&) { return true; };
  // A row of a report that cannot be stored (a damaged byte) leaves that
  // report out whole, never with a question.
  QSet<qint64> damaged;
  bool allDamaged = false;
  bak.m_leaveOut = [&](const CKvMDBBak::ArchiveRow& row) {
    // An exchange file holds the variables of its reports alone (module 3):
    // a variable whose module cannot be read is one of them too.
    const QVariant module = row.Value(QStringLiteral("nSoft"));
    const bool variable = row.table.compare(QLatin1String("KVVAR"), Qt::CaseInsensitive) == 0 &&
                          (!module.isValid() || module == QVariant(qint64(3)));
    if (!variable && !QrIsReportTable(row.table)) return false;
    const QVariant no = row.Value(QStringLiteral("nNo"));
    if (no.isValid())
      damaged.insert(no.toLongLong());
    else
      allDamaged = true;
    return true;
  };
  if (!bak.Restore(file, CKvMDBBak::modeRestoreOther)) return false;
  if (damaged.isEmpty() && !allDamaged) return true;
  // Such a report stays listed, without its header row: a load leaves it
  // out with its sub tables and names it. A scratch file that cannot be so
  // marked does not come in, as a file that cannot be read does not.
  try {
    CKvTransaction trans(&m_db);
    if (allDamaged) m_db.Execute(QStringLiteral("Delete From qrInfo"));
    for (qint64 no : std::as_const(damaged)) {
      m_db.Execute(QStringLiteral("Delete From qrInfo Where nNo=?"), QVariantList{no});
      if (QueryLong(&m_db, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo=''"), {no}) == 0)
        m_db.Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,'','?','')"),
                     QVariantList{no});
    }
    trans.Commit();
  } catch (const CKvException&) {
    return false;
  }
  return true;
}

QString CKvqrExchangeTemp::UnitName() {
  if (!m_db.IsOpen()) return QString();
  return CSysCsRecord(&m_db).GetValue(kQrExchangeCs, kQrExchangeUnitRow);
}
