#pragma once
// Inside the data layer only: the engine interface behind CKvDatabase. A
// connection is one engine's hold on one data file (or, on a server, one
// year); CKvDatabase, CKvCursor and CKvBulkInsert speak to it through the
// interfaces below and never through an engine's own calls. Nothing outside
// src/data includes this header; tests of the data layer itself may.
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"

namespace kvdata_detail {

// The rows of one reading statement on one engine. The readers keep the
// program's reading rules (see CKvCursor).
class CursorImpl {
 public:
  virtual ~CursorImpl() = default;
  virtual bool Next() = 0;
  virtual int ColumnCount() const = 0;
  virtual QString ColumnName(int col) const = 0;
  virtual KvValueType Type(int col) const = 0;
  virtual long Long(int col) const = 0;
  virtual qint64 Int64(int col) const = 0;
  virtual double Double(int col) const = 0;
  virtual QString Text(int col) const = 0;
  virtual QString RawText(int col) const = 0;
  virtual QByteArrayView Utf8(int col) const = 0;
  virtual void Rebind(const QVariantList& params) = 0;
};

// One prepared insert, bound and run row by row, or (an engine that sends
// many rows at once) kept and sent with others.
class BulkImpl {
 public:
  virtual ~BulkImpl() = default;
  virtual void BindLong(int i, qint64 v) = 0;
  virtual void BindDouble(int i, double v) = 0;
  virtual void BindText(int i, const QString& v) = 0;
  virtual void BindUtf8(int i, const char* p, qsizetype n) = 0;
  virtual void BindNull(int i) = 0;
  virtual void Bind(const QVariantList& values) = 0;
  // Inserts the bound row, number nRow of the sequence: true when it went
  // in or is kept to go later; false, with the engine's words in *error,
  // when the engine refuses it now (a constraint); throws on any other
  // failure. A kept row the engine refuses later goes to `refusedLater`,
  // or throws when that is empty (see CKvBulkInsert).
  virtual bool Insert(qint64 nRow, QString* error) = 0;
  // Sends the rows kept.
  virtual void Flush() {}
  KvRefusedRowHandler refusedLater;
};

// What a bound value is, read the one way both engines bind it.
enum class BoundKind { Null, Bool, Whole, Real, Bytes, Text };
inline BoundKind BoundKindOf(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return BoundKind::Null;
  switch (v.typeId()) {
    case QMetaType::Bool: return BoundKind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short: return BoundKind::Whole;
    case QMetaType::Double:
    case QMetaType::Float: return BoundKind::Real;
    case QMetaType::QByteArray: return BoundKind::Bytes;
    default: return BoundKind::Text;
  }
}

// A column of a table copy: long, double and text columns only.
enum class CopyKind { Long, Double, Text };
struct CopyColumn {
  QString name;
  CopyKind kind;
  bool key;
};

// A key value as the engines compare it (texts ignore ASCII case and
// trailing blanks), appended to `out` in a form only equal keys share.
void AppendKeyBytes(CopyKind kind, qint64 i, double d, const char* t, qsizetype bytes, std::string* out);

// One engine's hold on one data file or server year, shared by every
// CKvDatabase open on it in this process.
struct Connection {
  QString path;       // canonical path or locator, the registry key
  QByteArray key;     // the key it was opened with; compared, never shown
  bool exclusive = false;
  bool readOnly = false;
  int depth = 0;      // transaction nesting
  // What each open transaction level has changed (for the change notices).
  std::vector<QSet<QString>> changed;
  KvStatementWatch watch;

  virtual ~Connection();

  virtual void Rekey(const QByteArray& newKey) = 0;
  // CKvDatabase::Compact, outside a transaction.
  virtual void Compact() = 0;
  // CKvDatabase::TakeAlone / LeaveAlone: this connection's hold on the file
  // or year made exclusive (false when another holder keeps one) and shared
  // again.
  virtual bool TakeAlone() = 0;
  virtual void LeaveAlone() = 0;
  // A reading statement with its values bound; throws when it fails to
  // prepare or would change the data.
  virtual std::unique_ptr<CursorImpl> Query(const QString& jetSql, const QVariantList& params) = 0;
  // One statement without results; the rows it changed. Without
  // dbFailOnError a row the engine refuses is skipped quietly (0 rows).
  // `writes` gets the tables it wrote when it changed any row.
  virtual int Execute(const QString& jetSql, const QVariantList& params, int options, QSet<QString>* writes) = 0;
  // CKvDatabase::ExecuteThenQuery: `affected` gets the rows of each write
  // that ran and `tables` the tables they wrote. By default one statement
  // after the other.
  virtual std::unique_ptr<CursorImpl> ExecuteThenQuery(const std::vector<CKvDatabase::Write>& writes,
                                                       const QString& query, const QVariantList& params,
                                                       std::vector<int>* affected, QSet<QString>* tables);
  // CKvDatabase::ExecuteThenCommitIf done at once by the engine: whether it
  // was kept, `tables` the tables written when it was; no value when the
  // engine has no such way (the default), and then the database does it
  // with a transaction of its own.
  virtual std::optional<bool> ExecuteThenCommitIf(const std::vector<CKvDatabase::Write>&, const QString&,
                                                  const QVariantList&, QSet<QString>*) {
    return std::nullopt;
  }
  // CKvDatabase::PrepareQueries. By default one statement after the other.
  virtual std::vector<std::unique_ptr<CursorImpl>> Queries(const std::vector<CKvDatabase::Read>& reads);
  // A prepared insert; `writes` gets the tables it writes.
  virtual std::unique_ptr<BulkImpl> Bulk(const QString& jetSql, QSet<QString>* writes) = 0;

  // The outermost transaction takes the write lock at once; the levels
  // inside it are savepoints numbered from 1.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void RollbackAll() = 0;
  virtual void Savepoint(int level) = 0;
  virtual void Release(int level) = 0;
  virtual void RollbackTo(int level) = 0;
  // Whether the engine has rolled the open transaction back on its own (a
  // full disk, a trigger's abort, a lost connection) while levels are open.
  virtual bool TransactionLost() const = 0;

  virtual QStringList TableNames() = 0;
  virtual std::vector<CKvFieldInfo> Fields(const QString& table) = 0;
  virtual bool HasObject(KvSchemaObject kind, const QString& name, const QString& table) = 0;
  virtual bool HasObjects(const QList<KvSchemaName>& objects) {
    for (const KvSchemaName& o : objects)
      if (!HasObject(o.kind, o.name, o.table)) return false;
    return true;
  }
  virtual QStringList IndexSignatures() = 0;
  virtual void SetWatch(KvStatementWatch watch) = 0;

  // Copies in one statement of the engine. LinkSource makes `src` readable
  // on this connection and returns the name its tables are read under
  // (empty: the engine cannot; copies then go row by row); UnlinkSource
  // ends one such use.
  virtual QString LinkSource(Connection* src) { return QString(); }
  virtual void UnlinkSource() {}
  // The rows of `table` read under `schema` into the same table here, in
  // one statement; a key already here (or earlier in the copy) is skipped.
  // Throws on failure. Only after LinkSource gave `schema`.
  virtual void EngineCopy(const QString& table, const QString& schema, const std::vector<CopyColumn>& cols,
                          bool sameDefinition, const KvCopyProgress& progress) {}
};

struct Access {
  static Connection* Conn(const CKvDatabase* db) { return db->m_conn.get(); }
};

// Records that `tables` of the connection's file changed: said at once
// outside a transaction, else at the outermost commit.
void RecordChanges(Connection* c, const QSet<QString>& tables);

// A lock on a data file (shared or exclusive, never waiting) held by the
// descriptor returned: -1 when the file cannot be opened, -2 when another
// holder keeps a lock that conflicts.
int TakeFileLock(const QString& path, bool exclusive);

// Throws the misuse of a database that is not open.
[[noreturn]] void ThrowNotOpen();

// How long a statement waits for another holder of the year to finish
// writing (the file's locks, a server year's lock) before it fails as busy:
// the same on every engine.
constexpr int kBusyWaitMs = 4000;

// Throws the failure of a statement that waited kBusyWaitMs in vain, in the
// same words on every engine.
[[noreturn]] void ThrowBusyWriting(const QString& path);

}  // namespace kvdata_detail
