#include "report/data/qrexchange.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include "app/kvapp.h"
#include "app/kvmdbbak.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrpassword.h"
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

// The list of tables left out under `head`: at most kMaxPlanLines lines
// ("\t<line>（<why>）"), then the count.
QString SkippedList(const QString& head, const QList<KvqrSkip>& skipped, const std::function<QString(int)>& lineOf) {
  QString text = head;
  for (int k = 0; k < skipped.size() && k < kMaxPlanLines; ++k)
    text += QStringLiteral("\t%1（%2）\n").arg(lineOf(skipped[k].nIndex), skipped[k].sWhy);
  if (skipped.size() > kMaxPlanLines) text += QStringLiteral("\t……共%1张\n").arg(skipped.size());
  return text;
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

bool QrIsValidReportNo(const QString& text) { return IsValidClassNo(text, -1, u'\\'); }

QString QrExchangeSourcePath(int no, const QString& subNo) {
  return subNo.isEmpty() ? QString::number(no) : QString::number(no) + u'\\' + subNo;
}

bool QrCheckExchangeRow(const QString& source, const QString& rptNo, CKvDatabase* pYearDb) {
  if (rptNo.isEmpty()) return false;
  int no = 0, target = 0;
  QString subNo, targetSub;
  CKvqrTableKey::SplitTablePath(source, &no, &subNo);
  CKvqrTableKey::SplitTablePath(rptNo, &target, &targetSub);
  if (subNo.isEmpty() != targetSub.isEmpty()) return false;
  if (targetSub.isEmpty()) return true;
  CKvqrTableKey master;
  return pYearDb && pYearDb->IsOpen() && master.Load(target, QString(), pYearDb);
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
    if (!QrIsValidReportNo(row.sRptNo)) continue;
    int target = 0, no = 0;
    QString targetSub, subNo;
    CKvqrTableKey::SplitTablePath(row.sRptNo, &target, &targetSub);
    CKvqrTableKey::SplitTablePath(row.sSource, &no, &subNo);
    // A master goes only to a master, a sub table only to a sub table of a
    // master that is stored already.
    if (target < 0 || no < 0 || targetSub.isEmpty() != subNo.isEmpty()) continue;
    if (!targetSub.isEmpty() && found.FindInArray(target, QString(), existing) < 0) continue;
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
  QString text = SkippedList(QStringLiteral("下列报表未能卸出（原表号 → 上报表号）：\n"), skipped, [&](int i) {
    const KvqrExchangeRow row = rows.value(i);
    const QString path = row.sRptNo.isEmpty() ? row.sSource : row.sSource + QStringLiteral(" → ") + row.sRptNo;
    return path + u' ' + row.sName;
  });
  if (skipped.size() < rows.size())
    text += QStringLiteral("其余报表已卸出到文件：\n\t%1！").arg(file);
  else
    text += QStringLiteral("没有可卸出的报表！");
  return text;
}

int QrLoadReports(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb, QList<KvqrSkip>* pSkipped) {
  int written = 0;
  QList<KvqrSkip> skipped;
  CMasterOpens opens(pYearDb);
  const QStringList leftOut = QrPlanLeftOut(plan, pTemp, pYearDb);
  // The targets whose master row was left out keep what the receiver had:
  // their sub tables of this load stay out too.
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
      if (!leftOut.value(i).isEmpty()) {
        skipped.append({i, leftOut.value(i)});
        continue;
      }
      if (!masters && mastersLeftOut.contains(target.nNo)) {
        skipped.append({i, kMasterLeftOut});
        continue;
      }
      // A report the open (or a writer's check) refuses is left out with the
      // refusal's words; its writes go back with their own savepoint, the
      // others' stay in the load's transaction.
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
  trans.Commit();
  // Named in the order the question listed them.
  std::stable_sort(skipped.begin(), skipped.end(),
                   [](const KvqrSkip& a, const KvqrSkip& b) { return a.nIndex < b.nIndex; });
  if (pSkipped) *pSkipped = std::move(skipped);
  return written;
}

QStringList QrPlanLeftOut(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb) {
  const int n = int(qMin(plan.targets.size(), plan.sources.size()));
  QStringList why(n);
  // The source master each table takes in this load: the first row to it
  // (a later one is a repeat and stays out).
  QHash<int, int> masterOf;
  CMasterOpens opens(pYearDb);
  for (int i = 0; i < n; ++i) {
    if (QrPlanRepeats(plan, i) >= 0)
      why[i] = kRepeated;
    else if (plan.targets[i].sSubNo.isEmpty())
      masterOf.insert(plan.targets[i].nNo, plan.sources[i].nNo);
  }
  for (int i = 0; i < n; ++i) {
    const CKvqrTableKey& source = plan.sources[i];
    const CKvqrTableKey& target = plan.targets[i];
    // A missing level made empty has no values, so no master of its own.
    if (!why[i].isEmpty() || target.sSubNo.isEmpty() || IsMissingLevel(source)) continue;
    const auto took = masterOf.constFind(target.nNo);
    if (took != masterOf.constEnd()) {
      if (*took != source.nNo) why[i] = kMasterLeftOut;
      continue;
    }
    // The receiver's master stays: it must be there and open.
    CKvqrData master;
    if (!opens(target.nNo) || !master.ReadHeaderFromDb(target.nNo, pYearDb)) {
      why[i] = kNoMaster;
      continue;
    }
    // Its own master is in the file but does not land on this table (sent
    // elsewhere, left out, or not loaded at all): its layout is not the
    // receiver's. When the file has only its values, they go under the
    // receiver's master if none falls outside it.
    if (MasterInFile(source.nNo, pTemp) ||
        !CKvqrData::SubValuesFit(source.nNo, source.sSubNo, master.m_nRowNum, master.m_nColNum, pTemp))
      why[i] = kMasterLeftOut;
  }
  return why;
}

QString QrLoadResultMessage(const KvqrLoadPlan& plan, const QList<KvqrSkip>& skipped) {
  if (skipped.isEmpty()) return QStringLiteral("数据载入完毕！");
  QString text = SkippedList(QStringLiteral("下列报表未能载入（原表号 → 上报表号）：\n"), skipped,
                             [&](int i) { return PlanLine(plan, i) + u' ' + plan.targets.value(i).sNa; });
  const qsizetype planned = qMin(plan.targets.size(), plan.sources.size());
  if (skipped.size() < planned) text += QStringLiteral("其余报表已载入。");
  return text;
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

QString QrLoadPlanQuestion(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb) {
  QString text = QStringLiteral("将载入下列报表（原表号 → 上报表号）：\n");
  int overwritten = 0;
  const int n = int(qMin(plan.targets.size(), plan.sources.size()));
  // A row the load will leave out is not loaded, and the question says so.
  const QStringList leftOut = QrPlanLeftOut(plan, pTemp, pYearDb);
  for (int i = 0; i < n; ++i) {
    const QString why = leftOut.value(i);
    const bool over = why.isEmpty() && QrPlanOverwrites(plan, i, pYearDb);
    if (over) ++overwritten;
    if (i >= kMaxPlanLines) continue;
    const QString note = !why.isEmpty() ? QStringLiteral("（%1，不载入）").arg(why)
                         : over         ? QStringLiteral("（覆盖已有报表）")
                                        : QString();
    text += QStringLiteral("\t%1 %2%3\n").arg(PlanLine(plan, i), plan.targets[i].sNa, note);
  }
  if (n > kMaxPlanLines) text += QStringLiteral("\t……共%1张\n").arg(n);
  if (overwritten > 0) text += QStringLiteral("其中%1张已有报表将被覆盖，").arg(overwritten);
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
  return bak.Restore(file, CKvMDBBak::modeRestoreOther);
}

QString CKvqrExchangeTemp::UnitName() {
  if (!m_db.IsOpen()) return QString();
  return CSysCsRecord(&m_db).GetValue(kQrExchangeCs, kQrExchangeUnitRow);
}
