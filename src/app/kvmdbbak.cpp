#include "app/kvmdbbak.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>


#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvformrows.h"
#include "app/kvopendatadlg.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "util/kvarchive.h"
#include "util/kvdates.h"
#include "util/kvgbk.h"
#include "util/kvlocation.h"
#include "util/kvnumtext.h"
#include "util/textfuncs.h"

namespace {

// More columns than the engine allows in one table marks a damaged block.
constexpr qint32 kMaxColumns = 2000;

bool IsAscii(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

using ArchiveWriter = CKvArchiveWriter;
using ArchiveReader = CKvArchiveReader;

enum class Group { Long, Double, Text };

struct Column {
  QString name;
  Group group;
};

CKvApp* App() { return GetKvApp(); }

// A scratch data file (or year) goes whole.
void RemoveScratch(const QString& location) {
  if (KvIsServerLocation(location)) {
    DeleteDataFile(location);
  } else {
    QFile::remove(location);
    QFile::remove(location + QStringLiteral("-journal"));
  }
}

// Why the log-in would refuse the rebuilt yearly file of the year nYear;
// empty when it takes it. A file a newer program wrote is refused in the
// log-in's own words: what that program stored beyond this one's tables
// would be dropped without a word.
QString LoginRefusal(CKvDatabase* pDb, int nYear) {
  CKvAccountSet::CEnvironment env;
  switch (CKvAccountSet::CheckLoginData(pDb, nYear, &env)) {
    case 0: {
      CKvApp* app = App();
      return app ? KvNewerVersionRefusal(KvReadVersionStamp(pDb), app->GetDataVersion(), app->GetDataRevision())
                 : QString();
    }
    case CKvAccountSet::errYearMismatch:
      return QStringLiteral("备份件中的账务年度为%1，与当前年度%2不相符，不能恢复！").arg(env.nYear).arg(nYear);
    case CKvAccountSet::errNoOperators: return QStringLiteral("备份件中无操作员，不能恢复！");
    default: return QStringLiteral("备份件中无环境信息，不能恢复！");
  }
}

}  // namespace

QVariant CKvMDBBak::ArchiveRow::Value(const QString& name) const {
  for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return values[i];
  return QVariant();
}

QString CKvMDBBak::ExpectedSignature() {
  static const char kSig[] = {2, 3, 6, 4, 8, 27, 21, 16, 7};
  return QString::fromLatin1(kSig, sizeof kSig);
}

CKvMDBBak::CKvMDBBak(CKvDatabase* pDb) : m_pDb(pDb) {
  m_strSignature = ExpectedSignature();
  if (pDb && pDb->IsOpen()) {
    // The data's own name ("2026.wtd"), the same wherever the year lives:
    // a year moved from a file onto a server and back gives the same archive.
    m_strPath = KvLocationFileName(pDb->GetName());
    m_strCurrentId = QueryText(pDb, QStringLiteral("Select iif(Count(*)>0,max(AN),'') From SysTab"));
  }
  m_strArchiveId = m_strCurrentId;
  if (CKvApp* app = App()) {
    m_nProduct = app->GetProductNumber();
    if (CKvAccountSet* set = app->GetAccountSet(); set && set->IsOpen()) {
      m_nYear = set->GetYear();
      m_strUnitName = set->GetUnitName();
      m_strPerson = QStringLiteral("%1(%2)").arg(set->GetOperatorName(), set->GetOperatorNo());
    }
  }
  m_strTime = FormatNow(QStringLiteral("%Y年%m月%d日%H时%M分"));
  m_ask = [](const QString& text) {
    return KvMessageBox(text, QString(), KVMB_YESNO | KVMB_ICONQUESTION) == KVID_YES;
  };
  m_askReplace = [](const QString& text) {
    return KvMessageBox(text, QString(), KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2) == KVID_YES;
  };
  m_error = [](const QString& text) { KvMessageBox(text, QString(), KVMB_ICONERROR); };
}

bool CKvMDBBak::GetTableList(QStringList& names) {
  names = m_pDb->TableNames();
  for (const char* fixed : {"KvReportSQL", "SysCsTab", "SysTab"}) {
    const QString constant = QString::fromLatin1(fixed);
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (names[i].compare(constant, Qt::CaseInsensitive) == 0) {
        names.removeAt(i);
        names.prepend(constant);
        break;
      }
    }
  }
  return true;
}

// ---- Backup -----------------------------------------------------------------

namespace {

// One table block; false (with its message shown) when the table cannot be
// archived.
bool WriteTable(CKvDatabase* pDb, const QString& table, ArchiveWriter& out, QIODevice* dev,
                const std::function<void(const QString&)>& error) {
  if (!TableExists(pDb, table)) return false;
  const std::vector<CKvFieldInfo> fields = pDb->GetFields(table);
  if (fields.empty()) {
    error(table + QStringLiteral("表中无表栏，备份失败！"));
    return false;
  }
  std::vector<Column> cols;
  for (int pass = 0; pass < 3; ++pass) {
    for (const CKvFieldInfo& f : fields) {
      Group g;
      if (f.type == dbInteger || f.type == dbLong) g = Group::Long;
      else if (f.type == dbDouble) g = Group::Double;
      else if (f.type == dbText) g = Group::Text;
      else {
        error(table + QStringLiteral("表中有无效的栏，备份失败！"));
        return false;
      }
      if (static_cast<int>(g) == pass) cols.push_back({f.name, g});
    }
  }
  int counts[3] = {0, 0, 0};
  QStringList names, quoted;
  for (const Column& c : cols) {
    ++counts[static_cast<int>(c.group)];
    names << c.name;
    quoted << SqlQuoteName(c.name);
  }

  CKvCursor read;
  try {
    // Rows in the order they were stored (a server numbers them as a file
    // does), so that both engines write the same bytes.
    read = pDb->PrepareQuery(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted.join(u','), SqlQuoteName(table)));
  } catch (const CKvDbException&) {
    error(table + QStringLiteral("表中的记录行无法打开，备份失败！"));
    return false;
  }
  out.String(table + u'(' + names.join(u',') + u')');
  out.Int32(static_cast<qint32>(fields.size()));
  for (int n : counts) out.Int32(n);
  // The row count goes before the rows; it is patched with the number of
  // rows actually read, so that the block always agrees with itself.
  out.Flush();
  const qint64 countPos = dev->pos();
  out.Int32(0);

  qint32 rows = 0;
  const int n = static_cast<int>(cols.size());
  for (;;) {
    try {
      if (!read.Next()) break;
    } catch (const CKvDbException&) {
      error(table + QStringLiteral("表中的记录行无法打开，备份失败！"));
      return false;
    }
    for (int i = 0; i < n; ++i) {
      switch (cols[i].group) {
        case Group::Long: out.Int32(kvnum::SaturatedInt(read.Int64(i))); break;
        case Group::Double: out.Double(read.Double(i)); break;
        case Group::Text: {
          const QByteArrayView v = read.Utf8(i);
          const char* t = v.data();
          const int len = static_cast<int>(KvRTrimmedLength(t, v.size()));
          if (IsAscii(t, len)) out.Bytes(t, len);
          else out.String(QString::fromUtf8(t, len));
          break;
        }
      }
    }
    ++rows;
  }
  out.Flush();
  const qint64 end = dev->pos();
  char b[4];
  qToLittleEndian(rows, b);
  if (!dev->seek(countPos) || dev->write(b, 4) != 4 || !dev->seek(end))
    throw CKvException(QStringLiteral("保存文档失败。"));
  return true;
}

}  // namespace

bool CKvMDBBak::Backup(const QString& strFile) {
  // Written beside the target and renamed over it only when complete: a
  // failed backup never destroys an earlier archive of the same name.
  QSaveFile file(strFile);
  if (!file.open(QIODevice::WriteOnly)) {
    m_error(QStringLiteral("无效的文件名。"));
    return false;
  }
  CKvWaitCursor wait;
  try {
    QStringList tables;
    GetTableList(tables);
    ArchiveWriter out(&file);
    out.String(m_strSignature + u'/' + m_strCurrentId);
    out.String(m_strPath);
    out.Int32(m_nProduct);
    out.Int32(m_nYear);
    out.String(m_strUnitName);
    out.String(m_strPerson);
    out.String(m_strTime);
    out.Int32(static_cast<qint32>(tables.size()));
    for (const QString& table : tables) {
      if (!WriteTable(m_pDb, table, out, &file, m_error)) {
        file.cancelWriting();
        return false;
      }
    }
    out.Flush();
    if (!file.commit()) {
      m_error(QStringLiteral("保存文档失败。"));
      return false;
    }
    return true;
  } catch (const CKvException& e) {
    file.cancelWriting();
    m_error(e.Message().isEmpty() ? QStringLiteral("保存文档失败。") : e.Message());
  }
  return false;
}

// ---- Restore ----------------------------------------------------------------

namespace {

struct RestoreContext {
  CKvDatabase* db;  // null: the block is only read through
  std::function<bool(const QString&)> ask;
  std::function<bool(const CKvMDBBak::ArchiveRow&)> leaveOut;
  // The forms to leave out whole (nFlag, nForm), each with the first reason.
  QMap<QPair<int, int>, QString> leftOutForms;
  // Why every form of the archive is left out: rows of a form table that do
  // not tell their form. Empty while none came.
  QString allFormsReason;
};

void LeaveOutForm(RestoreContext& ctx, int flag, int form, const QString& reason) {
  const QPair<int, int> key{flag, form};
  if (!ctx.leftOutForms.contains(key)) ctx.leftOutForms.insert(key, reason);
}

// A row the new file cannot take: its form is left out whole (every form,
// when the row does not tell which), or the caller takes it. False when
// nobody does: the row is asked about.
bool LeaveOutOwnerOf(RestoreContext& ctx, const CKvMDBBak::ArchiveRow& row) {
  if (KvIsFormTable(row.table)) {
    const QVariant flag = row.Value(QStringLiteral("nFlag")), form = row.Value(QStringLiteral("nForm"));
    if (flag.isValid() && form.isValid())
      LeaveOutForm(ctx, kvnum::SaturatedInt(flag.toLongLong()), kvnum::SaturatedInt(form.toLongLong()),
                   KvFormRowsDamagedText(row.table));
    else if (ctx.allFormsReason.isEmpty())
      ctx.allFormsReason = KvFormRowsDamagedText(row.table);
    return true;
  }
  return ctx.leaveOut && ctx.leaveOut(row);
}

// Inserts the rows of one block into `ctx.db`. Only names the schema has are
// used; values are bound.
bool ReadTable(ArchiveReader& in, RestoreContext& ctx) {
  const QString head = in.String();
  in.Int32();  // field count, not used
  const qint64 nLongs = in.Count(kMaxColumns), nDoubles = in.Count(kMaxColumns), nTexts = in.Count(kMaxColumns);
  const qint64 nRows = in.Count(std::numeric_limits<qint32>::max());
  const qint64 nCols = nLongs + nDoubles + nTexts;
  if (nCols > kMaxColumns || (nCols == 0 && nRows > 0) || nRows * (4 * nLongs + 8 * nDoubles + nTexts) > in.Left())
    in.Fail();

  // "NAME(c1,c2,...)"
  const qsizetype open = head.indexOf(u'(');
  const bool shaped = open > 0 && head.endsWith(u')');
  const QString table = shaped ? head.left(open).trimmed() : QString();
  QStringList names = shaped ? head.mid(open + 1, head.size() - open - 2).split(u',') : QStringList();
  for (QString& name : names) name = name.trimmed();

  std::vector<Column> cols;
  QStringList quoted, marks;
  bool known = ctx.db && shaped && names.size() == nCols && TableExists(ctx.db, table);
  if (known) {
    const std::vector<CKvFieldInfo> fields = ctx.db->GetFields(table);
    for (qsizetype i = 0; i < names.size() && known; ++i) {
      const QString& want = names[i];
      auto it = std::find_if(fields.begin(), fields.end(), [&](const CKvFieldInfo& f) {
        return f.name.compare(want, Qt::CaseInsensitive) == 0;
      });
      if (it == fields.end() || quoted.contains(SqlQuoteName(it->name))) {
        known = false;
        break;
      }
      const Group g = i < nLongs ? Group::Long : i < nLongs + nDoubles ? Group::Double : Group::Text;
      cols.push_back({it->name, g});
      quoted << SqlQuoteName(it->name);
      marks << QStringLiteral("?");
    }
  }
  // A row the new file refuses: its owner is left out, or the user is asked
  // by its number in the block. The rows may go many at once, so that the
  // engine tells of a refused row after later ones were read: each insert
  // keeps the number of its row in the block, and a No stops the rest.
  std::vector<qint64> blockRowOf;  // by the insert's number, from 1
  bool stopped = false;
  const auto refused = [&](const CKvRefusedRow& r) {
    if (stopped) return;
    if (LeaveOutOwnerOf(ctx, CKvMDBBak::ArchiveRow{table, names, r.values})) return;
    const qint64 number = r.nRow >= 1 && r.nRow <= qint64(blockRowOf.size()) ? blockRowOf[r.nRow - 1] : r.nRow;
    const QString question = QStringLiteral("备份件中“%1”表的第%2行数据无法恢复。\n\t继续吗？").arg(table).arg(number);
    if (!ctx.ask(question)) stopped = true;
  };
  std::unique_ptr<CKvBulkInsert> insert;
  if (known) {
    try {
      insert = std::make_unique<CKvBulkInsert>(
          ctx.db, QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(SqlQuoteName(table), quoted.join(u','), marks.join(u',')),
          refused);
    } catch (const CKvDbException&) {
      known = false;
    }
  }
  // A column descriptor past the bytes a stored one holds leaves its form
  // out before the engine is asked: the bound is the form's, whatever the
  // engine takes.
  qsizetype descriptorAt = -1;
  if (known && table.compare(QLatin1String("KvFormFormula"), Qt::CaseInsensitive) == 0) {
    for (qsizetype i = nLongs + nDoubles; i < names.size(); ++i)
      if (names[i].compare(QLatin1String("sFormula"), Qt::CaseInsensitive) == 0) descriptorAt = i - nLongs - nDoubles;
  }
  // A block the new file has no place for: its rows cannot be stored. Its
  // rows of a form or of what the caller takes go with their owners; for
  // the others one question; Yes passes over them.
  bool skipTable = false;
  std::vector<qint32> longs(nLongs);
  std::vector<double> doubles(nDoubles);
  std::vector<QByteArray> texts(nTexts);
  const auto rowOf = [&] {
    CKvMDBBak::ArchiveRow row{table, names, {}};
    for (qint32 v : longs) row.values << qint64(v);
    for (double v : doubles) row.values << v;
    for (const QByteArray& t : texts) row.values << kvgbk::Decode(t);
    return row;
  };
  for (qint64 r = 0; r < nRows; ++r) {
    for (auto& v : longs) v = in.Int32();
    for (auto& v : doubles) v = in.Double();
    for (auto& t : texts) t = RemoveTrailingLeadByte(in.Bytes());
    if (!ctx.db) continue;
    if (!known) {
      if (LeaveOutOwnerOf(ctx, rowOf()) || skipTable) continue;
      const QString question = QStringLiteral("备份件中的“%1”表无法恢复。\n\t继续吗？").arg(shaped ? table : head);
      if (!ctx.ask(question)) return false;
      skipTable = true;
      continue;
    }
    if (descriptorAt >= 0 && texts[descriptorAt].size() > kKvDescriptorBytes) {
      const CKvMDBBak::ArchiveRow row = rowOf();
      const QVariant flag = row.Value(QStringLiteral("nFlag")), form = row.Value(QStringLiteral("nForm"));
      if (flag.isValid() && form.isValid()) {
        LeaveOutForm(ctx, kvnum::SaturatedInt(flag.toLongLong()), kvnum::SaturatedInt(form.toLongLong()),
                     KvDescriptorTooLongText(kvgbk::Decode(texts[descriptorAt])));
        continue;
      }
    }
    int p = 0;
    for (qint32 v : longs) insert->BindLong(p++, v);
    for (double v : doubles) insert->BindDouble(p++, v);
    for (const QByteArray& t : texts) {
      if (IsAscii(t.constData(), static_cast<int>(t.size()))) insert->BindUtf8(p++, t.constData(), t.size());
      else insert->BindText(p++, kvgbk::Decode(t));
    }
    blockRowOf.push_back(r + 1);
    insert->Insert();
    if (stopped) return false;
  }
  if (insert) insert->Flush();
  return !stopped;
}

}  // namespace

bool CKvMDBBak::Restore(const QString& strFile, int nMode) {
  m_leftOutForms.clear();
  QFile file(strFile);
  if (!file.open(QIODevice::ReadOnly)) {
    m_error(QStringLiteral("打开文档失败。"));
    return false;
  }
  // An empty file is no archive in any mode (it would otherwise be listed as
  // usable and "restored" without changing anything).
  if (file.size() == 0) return false;

  if (nMode == modeIsArchive) {
    const QByteArray head = file.read(15);
    if (head.size() < 9) return false;
    const qsizetype zero = head.indexOf('\0');
    const QByteArray text = zero >= 0 ? head.left(zero) : head;
    return text.contains(ExpectedSignature().toLatin1());
  }

  CKvWaitCursor wait;
  QString tmpPath;
  const QString dbPath = m_pDb ? m_pDb->GetName() : QString();
  try {
    ArchiveReader in(&file);
    const QString first = in.String();
    const QStringList parts = first.split(u'/');
    m_strSignature = parts.value(0);
    m_strArchiveId = parts.size() >= 2 ? parts[1] : QString();
    if (m_strSignature != ExpectedSignature()) return false;

    m_strPath = in.String();
    const qint32 product = in.Int32();
    const int wantProduct = App() ? App()->GetProductNumber() : m_nProduct;
    const int wantYear = m_nYear;
    m_nProduct = product;
    // Both read before either is compared, so that a refused archive tells
    // its program and its year.
    m_nYear = in.Int32();
    const bool anyOrigin = nMode == modeRestoreOther || nMode == modeCheckOther;
    if (!anyOrigin && product != wantProduct) return false;
    if (!anyOrigin && m_nYear != wantYear) {
      // No year an archive can have: a damaged one.
      if (m_nYear < 1900 || m_nYear > 9999) in.Fail();
      return false;
    }
    m_strUnitName = in.String();
    m_strPerson = in.String();
    m_strTime = in.String();
    if (nMode == modeHeader) return true;

    if (nMode == modeCheck || nMode == modeCheckOther) {
      const qint32 nBlocks = in.Count(static_cast<qint32>(qMin<qint64>(in.Left() / 25, 1000000)));
      RestoreContext ctx{nullptr, m_ask, nullptr, {}, {}};
      for (qint32 t = 0; t < nBlocks; ++t) ReadTable(in, ctx);
      return true;
    }
    if (!m_pDb) return false;

    if (m_strArchiveId != m_strCurrentId &&
        !m_askReplace(QStringLiteral("当前数据文件的标识码为：“%1”，\n备份件的标识码为：“%2”，\n"
                                     "两者不一致！\n用备份件替换当前数据文件吗？")
                          .arg(m_strCurrentId, m_strArchiveId))) {
      m_bDeclined = true;
      return false;
    }

    // Every block takes at least its seven header fields.
    const qint32 nTables = in.Count(static_cast<qint32>(qMin<qint64>(in.Left() / 25, 1000000)));
    if ((nMode == modeRestoreYear || nMode == modeRestoreScratch) && nTables != m_pDb->TableNames().size() &&
        !m_ask(QStringLiteral("备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？")))
      return false;

    const QString& path = dbPath;
    if (!App()) throw CKvException(QStringLiteral("创建当前年度数据文件失败！"));
    // The new file is built beside the current one; the current one is
    // replaced only when everything came in.
    // (On a server: a year of its own beside it, named so that no listing of
    // years shows it.)
    tmpPath = KvLocationJoin(KvLocationFolder(path),
                             QStringLiteral("%1.restore-%2")
                                 .arg(KvLocationFileName(path))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    {
      CKvDatabase fresh;
      if (!CreateDataFile(&fresh, tmpPath)) {
        RemoveScratch(tmpPath);
        m_error(QStringLiteral("创建当前年度数据文件失败！"));
        return false;
      }
      CKvTransaction trans(&fresh);
      App()->CreateSystemTables(&fresh);
      // A yearly file keeps the version stamp its archive carries (none when
      // it carries none), never the fresh schema's: the log-in then sees
      // which program wrote the data, refuses a newer one and asks before
      // it upgrades an older one, as for the file itself.
      if (nMode == modeRestoreYear) CSysCsRecord(&fresh).Delete(9133, 1);
      RestoreContext ctx{&fresh, m_ask, m_leaveOut, {}, {}};
      bool whole = true;
      for (qint32 t = 0; t < nTables && whole; ++t) whole = ReadTable(in, ctx);
      if (whole && !ctx.allFormsReason.isEmpty())
        for (const auto& [flag, form] : KvStoredFormKeys(&fresh)) LeaveOutForm(ctx, flag, form, ctx.allFormsReason);
      // A form arrives whole or not at all: the rows of one that lost a
      // row go, wherever in the archive they came.
      for (auto it = ctx.leftOutForms.cbegin(); whole && it != ctx.leftOutForms.cend(); ++it) {
        const auto [flag, form] = it.key();
        LeftOutForm out{flag, form, KvStoredFormTitle(&fresh, flag, form), it.value()};
        KvDeleteFormRows(&fresh, flag, form);
        // The form the current file has under the key stays as it was.
        if (m_pDb && m_pDb->IsOpen()) {
          if (out.title.isEmpty()) out.title = KvStoredFormTitle(m_pDb, flag, form);
          out.bKeptCurrent = KvCopyFormRows(m_pDb, &fresh, flag, form);
        }
        m_leftOutForms.append(out);
      }
      // A yearly file is replaced only by one the log-in takes.
      const QString refusal = whole && nMode == modeRestoreYear ? LoginRefusal(&fresh, m_nYear) : QString();
      if (!whole || !refusal.isEmpty()) {
        trans.Rollback();
        fresh.Close();
        RemoveScratch(tmpPath);
        if (!refusal.isEmpty()) m_error(refusal);
        return false;
      }
      trans.Commit();
    }
    m_pDb->Close();
    if (!ReplaceDataFile(tmpPath, path)) {
      RemoveScratch(tmpPath);
      OpenDataFile(m_pDb, path);
      m_error(QStringLiteral("删除当前数据文件失败！"));
      return false;
    }
    m_bReplaced = true;
    if (!OpenDataFile(m_pDb, path)) {
      m_error(QStringLiteral("打开文档失败。"));
      return false;
    }
    return true;
  } catch (const CKvException& e) {
    m_error(e.Message().isEmpty() ? QStringLiteral("打开文档失败。") : e.Message());
  }
  if (!tmpPath.isEmpty()) RemoveScratch(tmpPath);
  if (m_pDb && !m_pDb->IsOpen() && !dbPath.isEmpty()) OpenDataFile(m_pDb, dbPath);
  return false;
}
