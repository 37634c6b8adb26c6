#include "app/kvmdbbak.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "util/kvdates.h"
#include "util/kvgbk.h"
#include "util/textfuncs.h"

namespace {

constexpr int kBufferSize = 64 * 1024;
// More columns than the engine allows in one table marks a damaged block.
constexpr qint64 kMaxColumns = 2000;

struct ArchiveError {
  QString text;
};

using Stmt = KvStatement;

Stmt Prepare(CKvDatabase* pDb, const QString& sql) {
  sqlite3_stmt* s = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(pDb->Handle(), utf8.constData(), -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  return Stmt(s);
}

bool IsAscii(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

// ---- Writing ----------------------------------------------------------------

class ArchiveWriter {
 public:
  explicit ArchiveWriter(QIODevice* dev) : m_dev(dev) { m_buf.reserve(kBufferSize); }

  void Int32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    Put(b, 4);
  }
  void Double(double v) {
    quint64 u;
    std::memcpy(&u, &v, sizeof u);
    char b[8];
    qToLittleEndian(u, b);
    Put(b, 8);
  }
  // The three length forms: one byte below 255; 0xFF and 16 bits below
  // 0xFFFE; otherwise 0xFF, 0xFFFF and 32 bits.
  void Bytes(const char* p, qint64 n) {
    if (n < 255) {
      const char c = static_cast<char>(n);
      Put(&c, 1);
    } else if (n < 0xFFFE) {
      char b[3] = {char(0xFF)};
      qToLittleEndian(static_cast<quint16>(n), b + 1);
      Put(b, 3);
    } else {
      char b[7] = {char(0xFF), char(0xFF), char(0xFF)};
      qToLittleEndian(static_cast<qint32>(n), b + 3);
      Put(b, 7);
    }
    Put(p, n);
  }
  void String(const QString& text) {
    const QByteArray gbk = kvgbk::Encode(text);
    Bytes(gbk.constData(), gbk.size());
  }
  void Flush() {
    if (m_buf.isEmpty()) return;
    if (m_dev->write(m_buf) != m_buf.size()) throw ArchiveError{QStringLiteral("保存文档失败。")};
    m_buf.clear();
  }

 private:
  void Put(const char* p, qint64 n) {
    m_buf.append(p, n);
    if (m_buf.size() >= kBufferSize) Flush();
  }
  QIODevice* m_dev;
  QByteArray m_buf;
};

// ---- Reading ----------------------------------------------------------------

// Reads from a file whose size bounds every length and count: a damaged or
// crafted archive ends in an error, never in a huge allocation or a long loop.
class ArchiveReader {
 public:
  explicit ArchiveReader(QIODevice* dev) : m_dev(dev), m_left(dev->size() - dev->pos()) {}

  qint64 Left() const { return m_left + (m_buf.size() - m_pos); }

  void Read(char* dst, qint64 n) {
    if (n > Left()) throw ArchiveError{QStringLiteral("打开文档失败。")};
    while (n > 0) {
      if (m_pos == m_buf.size()) Fill();
      const qint64 take = qMin<qint64>(n, m_buf.size() - m_pos);
      std::memcpy(dst, m_buf.constData() + m_pos, take);
      m_pos += take;
      dst += take;
      n -= take;
    }
  }
  qint32 Int32() {
    char b[4];
    Read(b, 4);
    return qFromLittleEndian<qint32>(b);
  }
  double Double() {
    char b[8];
    Read(b, 8);
    const quint64 u = qFromLittleEndian<quint64>(b);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  QByteArray Bytes() {
    unsigned char c;
    Read(reinterpret_cast<char*>(&c), 1);
    qint64 n = c;
    if (c == 0xFF) {
      char b[2];
      Read(b, 2);
      n = qFromLittleEndian<quint16>(b);
      if (n == 0xFFFF) {
        n = Int32();
        if (n < 0) throw ArchiveError{QStringLiteral("打开文档失败。")};
      }
    }
    if (n > Left()) throw ArchiveError{QStringLiteral("打开文档失败。")};
    QByteArray bytes(n, Qt::Uninitialized);
    Read(bytes.data(), n);
    return bytes;
  }
  QString String() { return kvgbk::Decode(RemoveTrailingLeadByte(Bytes())); }

 private:
  void Fill() {
    m_buf.resize(qMin<qint64>(kBufferSize, m_left));
    const qint64 got = m_dev->read(m_buf.data(), m_buf.size());
    if (got != m_buf.size()) throw ArchiveError{QStringLiteral("打开文档失败。")};
    m_left -= got;
    m_pos = 0;
  }
  QIODevice* m_dev;
  qint64 m_left;
  QByteArray m_buf;
  qint64 m_pos = 0;
};

enum class Group { Long, Double, Text };

struct Column {
  QString name;
  Group group;
};

// The text of the statement the old program would have run for one row,
// shown when a row cannot be stored.
QString StatementText(const QString& head, const std::vector<Column>& cols,
                      const std::vector<qint32>& longs, const std::vector<double>& doubles,
                      const QStringList& texts) {
  QStringList values;
  for (qint32 v : longs) values << QString::number(v);
  for (double v : doubles) values << QString::number(v, 'f', 6);
  for (const QString& t : texts) values << SqlQuote(t);
  Q_UNUSED(cols);
  return QStringLiteral("Insert Into ") + head + QStringLiteral("Values(") + values.join(u',') +
         u')';
}

CKvApp* App() { return GetKvApp(); }

}  // namespace

QString CKvMDBBak::ExpectedSignature() {
  static const char kSig[] = {2, 3, 6, 4, 8, 27, 21, 16, 7};
  return QString::fromLatin1(kSig, sizeof kSig);
}

CKvMDBBak::CKvMDBBak(CKvDatabase* pDb) : m_pDb(pDb) {
  m_strSignature = ExpectedSignature();
  if (pDb && pDb->IsOpen()) {
    m_strPath = pDb->GetName();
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

  Stmt read = Prepare(pDb, QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(u','), SqlQuoteName(table)));
  if (!read) {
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
  int rc;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) {
      switch (cols[i].group) {
        case Group::Long: out.Int32(sqlite3_column_int(read.get(), i)); break;
        case Group::Double: out.Double(sqlite3_column_double(read.get(), i)); break;
        case Group::Text: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), i));
          int len = sqlite3_column_bytes(read.get(), i);
          while (len > 0 && t[len - 1] == ' ') --len;
          if (!t || IsAscii(t, len)) out.Bytes(t ? t : "", len);
          else out.String(QString::fromUtf8(t, len));
          break;
        }
      }
    }
    ++rows;
  }
  if (rc != SQLITE_DONE) {
    error(table + QStringLiteral("表中的记录行无法打开，备份失败！"));
    return false;
  }
  out.Flush();
  const qint64 end = dev->pos();
  char b[4];
  qToLittleEndian(rows, b);
  if (!dev->seek(countPos) || dev->write(b, 4) != 4 || !dev->seek(end))
    throw ArchiveError{QStringLiteral("保存文档失败。")};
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
  } catch (const ArchiveError& e) {
    file.cancelWriting();
    m_error(e.text);
  } catch (const CKvDbException& e) {
    file.cancelWriting();
    m_error(e.Message().isEmpty() ? QStringLiteral("保存文档失败。") : e.Message());
  }
  return false;
}

// ---- Restore ----------------------------------------------------------------

namespace {

struct RestoreContext {
  CKvDatabase* db;
  std::function<bool(const QString&)> ask;
};

// Inserts the rows of one block into `ctx.db`. Only names the schema has are
// used; values are bound.
bool ReadTable(ArchiveReader& in, RestoreContext& ctx) {
  const QString head = in.String();
  in.Int32();  // field count, not used
  const qint64 nLongs = in.Int32(), nDoubles = in.Int32(), nTexts = in.Int32();
  const qint64 nRows = in.Int32();
  const qint64 nCols = nLongs + nDoubles + nTexts;
  if (nLongs < 0 || nDoubles < 0 || nTexts < 0 || nRows < 0 || nCols > kMaxColumns ||
      (nCols == 0 && nRows > 0) || nRows * (4 * nLongs + 8 * nDoubles + nTexts) > in.Left())
    throw ArchiveError{QStringLiteral("打开文档失败。")};

  // "NAME(c1,c2,...)"
  const qsizetype open = head.indexOf(u'(');
  const bool shaped = open > 0 && head.endsWith(u')');
  const QString table = shaped ? head.left(open).trimmed() : QString();
  const QStringList names =
      shaped ? head.mid(open + 1, head.size() - open - 2).split(u',') : QStringList();

  std::vector<Column> cols;
  QStringList quoted, marks;
  bool known = shaped && names.size() == nCols && TableExists(ctx.db, table);
  if (known) {
    const std::vector<CKvFieldInfo> fields = ctx.db->GetFields(table);
    for (qsizetype i = 0; i < names.size() && known; ++i) {
      const QString want = names[i].trimmed();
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
  Stmt insert;
  if (known) {
    insert = Prepare(ctx.db, QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                 .arg(SqlQuoteName(table), quoted.join(u','), marks.join(u',')));
    known = insert != nullptr;
  }
  // A block the new file has no place for: its rows cannot be stored. The
  // question shows the first row's statement; Yes passes over the block.
  bool skipTable = false;
  std::vector<qint32> longs(nLongs);
  std::vector<double> doubles(nDoubles);
  std::vector<QByteArray> texts(nTexts);
  for (qint64 r = 0; r < nRows; ++r) {
    for (auto& v : longs) v = in.Int32();
    for (auto& v : doubles) v = in.Double();
    for (auto& t : texts) t = RemoveTrailingLeadByte(in.Bytes());
    if (skipTable) continue;
    if (!known) {
      QStringList textValues;
      for (const QByteArray& t : texts) textValues << kvgbk::Decode(t);
      const QString text = StatementText(head, cols, longs, doubles, textValues);
      if (!ctx.ask(QStringLiteral("执行下列语句出错：\n%1\n\t继续吗？").arg(text))) return false;
      skipTable = true;
      continue;
    }
    sqlite3_stmt* s = insert.get();
    sqlite3_reset(s);
    int p = 1;
    for (qint32 v : longs) sqlite3_bind_int(s, p++, v);
    for (double v : doubles) sqlite3_bind_double(s, p++, v);
    for (const QByteArray& t : texts) {
      if (IsAscii(t.constData(), static_cast<int>(t.size()))) {
        sqlite3_bind_text(s, p++, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
      } else {
        const QByteArray utf8 = kvgbk::Decode(t).toUtf8();
        sqlite3_bind_text(s, p++, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      }
    }
    if (sqlite3_step(s) != SQLITE_DONE) {
      sqlite3_reset(s);
      QStringList textValues;
      for (const QByteArray& t : texts) textValues << kvgbk::Decode(t);
      const QString text = StatementText(head, cols, longs, doubles, textValues);
      if (!ctx.ask(QStringLiteral("执行下列语句出错：\n%1\n\t继续吗？").arg(text))) return false;
    }
  }
  if (insert) sqlite3_reset(insert.get());
  return true;
}

}  // namespace

bool CKvMDBBak::Restore(const QString& strFile, int nMode) {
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
  const QString dbPath = m_pDb->GetName();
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
    if (nMode != modeRestoreOther && product != wantProduct) return false;
    m_nYear = in.Int32();
    if (nMode != modeRestoreOther && m_nYear != wantYear) return false;
    m_strUnitName = in.String();
    m_strPerson = in.String();
    m_strTime = in.String();
    if (nMode == modeHeader) return true;

    if (m_strArchiveId != m_strCurrentId &&
        !m_askReplace(QStringLiteral("当前数据文件的标识码为：“%1”，\n备份件的标识码为：“%2”，\n"
                                     "两者不一致！\n用备份件替换当前数据文件吗？")
                          .arg(m_strCurrentId, m_strArchiveId))) {
      m_bDeclined = true;
      return false;
    }

    const qint32 nTables = in.Int32();
    if (nTables < 0) throw ArchiveError{QStringLiteral("打开文档失败。")};
    if (nMode == modeRestoreYear && nTables != m_pDb->TableNames().size() &&
        !m_ask(QStringLiteral("备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？")))
      return false;

    const QString& path = dbPath;
    if (!App()) throw ArchiveError{QStringLiteral("创建当前年度数据文件失败！")};
    // The new file is built beside the current one; the current one is
    // replaced only when everything came in.
    tmpPath = QStringLiteral("%1.restore-%2").arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    {
      CKvDatabase fresh;
      if (!CreateDataFile(&fresh, tmpPath)) {
        QFile::remove(tmpPath);
        m_error(QStringLiteral("创建当前年度数据文件失败！"));
        return false;
      }
      CKvTransaction trans(&fresh);
      App()->CreateSystemTables(&fresh);
      RestoreContext ctx{&fresh, m_ask};
      for (qint32 t = 0; t < nTables; ++t) {
        if (!ReadTable(in, ctx)) {
          trans.Rollback();
          fresh.Close();
          QFile::remove(tmpPath);
          return false;
        }
      }
      trans.Commit();
    }
    m_pDb->Close();
    if (!ReplaceDataFile(tmpPath, path)) {
      QFile::remove(tmpPath);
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
  } catch (const ArchiveError& e) {
    m_error(e.text);
  } catch (const CKvDbException& e) {
    m_error(e.Message().isEmpty() ? QStringLiteral("打开文档失败。") : e.Message());
  }
  if (!tmpPath.isEmpty()) QFile::remove(tmpPath);
  if (!m_pDb->IsOpen() && !dbPath.isEmpty()) OpenDataFile(m_pDb, dbPath);
  return false;
}
