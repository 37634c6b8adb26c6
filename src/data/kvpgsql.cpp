// The server engine: a year on the office's PostgreSQL server, one schema of
// its database, spoken to in the Jet dialect through kvjet::Translate's
// server table, over libpq.
//
// Writes take turns: every write transaction first takes the year's lock
// (an advisory lock per year, held to its end) and waits for it at most
// kBusyWaitMs, then fails as busy, as a file kept busy does. Reads never
// wait. A holder of the year keeps a shared session lock on it, so that
// exclusive work (a restore, a compaction, the year's end, deleting the
// year) is refused while anybody has it open, and an open waits for none.
#include "data/kvpgsql_p.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <poll.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "data/jetsql.h"
#include "libpq-fe.h"
#include "util/kvclock.h"
#include "util/kvnumtext.h"

namespace kvdata_detail {

namespace {

// A statement waits kBusyWaitMs for the year's lock (or any lock) before it
// fails as busy. The connection attempt's own bound, which libpq counts in
// whole seconds of the clock (it may wait up to the full count): a server
// that does not answer gives its message well within 5 seconds.
constexpr int kConnectTimeoutSeconds = 3;

// A link that goes silent (a cable pulled, a switch off, the other end's
// power gone) says nothing to either end, so both ends watch for it
// themselves. A connection idle kKeepAliveIdleSeconds is probed every
// kKeepAliveIntervalSeconds, kKeepAliveCount probes unanswered give it up,
// and whatever was sent stays unanswered at most kUserTimeoutMs (which also
// bounds the probing): a command on a silent link is the dropped
// connection's message within about half a minute, and the server gives
// up the session of a PC that vanished (rolling its transaction back and
// freeing the year's lock for the other PCs) as soon. An office's network
// answers in milliseconds and either kernel answers the probes, so a
// statement that merely runs long on the server is not cut off; a PC that
// sleeps loses its open transaction, as a pulled cable does, and its next
// command connects again.
constexpr int kKeepAliveIdleSeconds = 10;
constexpr int kKeepAliveIntervalSeconds = 5;
constexpr int kKeepAliveCount = 3;
constexpr int kUserTimeoutMs = 20000;

// The two numbers of the year's advisory locks: the first says which lock,
// the second which year (a hash of the schema name, the same on every PC).
constexpr int kWriteLockClass = 0x4B560001;
constexpr int kHolderLockClass = 0x4B560002;

qint32 YearKey(const QString& schema) {
  // FNV-1a over the UTF-8 name: a number every PC computes alike.
  quint32 h = 2166136261u;
  for (char c : schema.toUtf8()) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<qint32>(h);
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// ---- Passwords --------------------------------------------------------------

struct Passwords {
  QMutex lock;
  KvServerPasswordQuestion question;
  QHash<QString, QString> known;  // server and user -> password, this run only
};

Passwords& ThePasswords() {
  static auto* p = new Passwords;
  return *p;
}

// ---- Errors -------------------------------------------------------------------

// The program's code for a server's failure, by its SQLSTATE class.
int CodeOf(const char* state) {
  if (!state) return kvdbIoErr;
  const QByteArray s(state);
  if (s.startsWith("23")) return kvdbConstraint;
  if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014") return kvdbBusy;
  if (s.startsWith("08") || s.startsWith("57P")) return kvdbIoErr;
  if (s == "25P02") return kvdbAbort;
  if (s == "42501") return kvdbAuth;
  if (s == "53100") return kvdbFull;
  if (s == "22001") return kvdbTooBig;
  return kvdbError;
}

QString MessageOf(const PGresult* r, PGconn* conn) {
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  QString msg = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
  if (msg.isEmpty()) msg = QStringLiteral("服务器没有回答");
  return msg;
}

// The first word of a text and, for a write, the table it writes (for the
// change notices): "INSERT INTO t", "UPDATE t", "DELETE FROM t".
QString WrittenTable(const QString& jetSql) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(?:insert\s+into|update|delete\s+from|delete\s+\S+\s+from)\s+(\[[^\]]+\]|`(?:[^`]|``)+`|[^\s(,;]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(jetSql);
  if (!m.hasMatch()) return QString();
  QString t = m.captured(1);
  if (t.startsWith(u'[')) t = t.mid(1, t.size() - 2);
  else if (t.startsWith(u'`')) t = t.mid(1, t.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
  return t;
}

// ---- Values -----------------------------------------------------------------------

// The type of a result column by the way the server sends it.
enum class Wire { Bool, Int2, Int4, Int8, Float4, Float8, Numeric, Text, Bytes };

quint16 Be16(const char* p) { return qFromBigEndian<quint16>(p); }
quint32 Be32(const char* p) { return qFromBigEndian<quint32>(p); }
quint64 Be64(const char* p) { return qFromBigEndian<quint64>(p); }

// A numeric in the server's binary form: a whole number (when it has no
// fraction and fits) or a real.
bool DecodeNumeric(const char* p, int len, qint64* pInt, double* pReal) {
  if (len < 8) {
    *pReal = 0;
    return false;
  }
  const int ndigits = static_cast<qint16>(Be16(p));
  const int weight = static_cast<qint16>(Be16(p + 2));
  const quint16 sign = Be16(p + 4);
  const int dscale = Be16(p + 6);
  if (sign == 0xC000 || len < 8 + 2 * ndigits) {  // NaN
    *pReal = std::numeric_limits<double>::quiet_NaN();
    return false;
  }
  const bool negative = sign == 0x4000;
  bool whole = dscale == 0;
  // Exact whole numbers first: digits are base 10000, the first at weight.
  if (whole) {
    qint64 v = 0;
    bool fits = true;
    for (int k = 0; k <= weight && fits; ++k) {
      const qint64 digit = k < ndigits ? static_cast<qint16>(Be16(p + 8 + 2 * k)) : 0;
      fits = !__builtin_mul_overflow(v, qint64(10000), &v) && !__builtin_add_overflow(v, digit, &v);
    }
    for (int k = std::max(weight + 1, 0); k < ndigits && fits; ++k)
      if (Be16(p + 8 + 2 * k) != 0) fits = false;
    if (fits) {
      *pInt = negative ? -v : v;
      *pReal = static_cast<double>(*pInt);
      return true;
    }
    whole = false;
  }
  // Otherwise through the decimal text, read exactly rounded whatever the
  // process's locale (strtod would stop at the point under a decimal comma).
  QByteArray text = negative ? "-" : "";
  if (weight < 0) text += "0";
  for (int k = 0; k <= weight; ++k) {
    const int digit = k < ndigits ? static_cast<qint16>(Be16(p + 8 + 2 * k)) : 0;
    char buf[8];
    std::snprintf(buf, sizeof buf, k == 0 ? "%d" : "%04d", digit);
    text += buf;
  }
  text += '.';
  for (int k = std::max(weight + 1, 0) - std::min(weight + 1, 0); k < ndigits + std::max(0, -(weight + 1)); ++k) {
    const int index = k + std::min(weight + 1, 0);
    const int digit = index >= 0 && index < ndigits ? static_cast<qint16>(Be16(p + 8 + 2 * index)) : 0;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", digit);
    text += buf;
  }
  *pReal = kvnum::FromText(QString::fromLatin1(text));
  return false;
}

// The leading number of a text, as the file engine reads a text column
// asked for a number: decimal digits with a point and an exponent, in no
// locale's form; a hexadecimal number, "inf" or "nan" (which strtod reads)
// is 0 there.
double LeadingReal(const char* p, int len) { return kvnum::Scan(QString::fromUtf8(p, len)); }
qint64 LeadingInt(const char* p, int len) {
  const QByteArray s(p, len);
  return std::strtoll(s.constData(), nullptr, 10);
}

long SaturatedLong(double v) {
  v = std::trunc(v);
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
  if (v >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
  return static_cast<long>(v);
}

struct PgConnection;

class PgCursor : public CursorImpl {
 public:
  // `onePlan`: the statement ran on its one plan (CKvDatabase::Read), and
  // runs on it again when rebound.
  PgCursor(PgConnection* c, QString jetSql, Result result, bool onePlan = false);
  bool Next() override {
    if (m_row + 1 >= PQntuples(m_result.get())) {
      m_row = PQntuples(m_result.get());
      return false;
    }
    ++m_row;
    return true;
  }
  int ColumnCount() const override { return static_cast<int>(m_columns.size()); }
  QString ColumnName(int col) const override { return m_names.value(col); }
  KvValueType Type(int col) const override {
    if (Null(col)) return KvValueType::Null;
    switch (m_wire[col]) {
      case Wire::Float4:
      case Wire::Float8: return KvValueType::Real;
      case Wire::Numeric: {
        qint64 i;
        double d;
        return DecodeNumeric(Raw(col), Len(col), &i, &d) ? KvValueType::Integer : KvValueType::Real;
      }
      case Wire::Text: return KvValueType::Text;
      case Wire::Bytes: return KvValueType::Blob;
      default: return KvValueType::Integer;
    }
  }
  long Long(int col) const override {
    if (Null(col)) return 0;
    switch (m_wire[col]) {
      case Wire::Float4:
      case Wire::Float8:
      case Wire::Numeric: return SaturatedLong(Double(col));
      case Wire::Text:
      case Wire::Bytes: return static_cast<long>(LeadingInt(Raw(col), Len(col)));
      default: return static_cast<long>(Int64(col));
    }
  }
  qint64 Int64(int col) const override {
    if (Null(col)) return 0;
    const char* p = Raw(col);
    switch (m_wire[col]) {
      case Wire::Bool: return *p ? 1 : 0;
      case Wire::Int2: return static_cast<qint16>(Be16(p));
      case Wire::Int4: return static_cast<qint32>(Be32(p));
      case Wire::Int8: return static_cast<qint64>(Be64(p));
      case Wire::Float4:
      case Wire::Float8: {
        const double d = Double(col);
        if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
      }
      case Wire::Numeric: {
        qint64 i = 0;
        double d = 0;
        if (DecodeNumeric(p, Len(col), &i, &d)) return i;
        if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
      }
      default: return LeadingInt(p, Len(col));
    }
  }
  double Double(int col) const override {
    if (Null(col)) return 0.0;
    const char* p = Raw(col);
    switch (m_wire[col]) {
      case Wire::Float4: {
        const quint32 bits = Be32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      case Wire::Float8: {
        const quint64 bits = Be64(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
      }
      case Wire::Numeric: {
        qint64 i = 0;
        double d = 0;
        DecodeNumeric(p, Len(col), &i, &d);
        return d;
      }
      case Wire::Text:
      case Wire::Bytes: return LeadingReal(p, Len(col));
      default: return static_cast<double>(Int64(col));
    }
  }
  QString Text(int col) const override { return TextOf(col, true); }
  QString RawText(int col) const override { return TextOf(col, false); }
  QByteArrayView Utf8(int col) const override {
    if (Null(col)) return QByteArrayView("", 0);
    if (m_wire[col] == Wire::Text || m_wire[col] == Wire::Bytes) return QByteArrayView(Raw(col), Len(col));
    m_scratch[col] = TextOf(col, false).toUtf8();
    return QByteArrayView(m_scratch[col]);
  }
  void Rebind(const QVariantList& params) override;

 private:
  bool Null(int col) const { return m_row < 0 || PQgetisnull(m_result.get(), m_row, m_columns[col]); }
  const char* Raw(int col) const { return PQgetvalue(m_result.get(), m_row, m_columns[col]); }
  int Len(int col) const { return PQgetlength(m_result.get(), m_row, m_columns[col]); }
  QString TextOf(int col, bool trimmed) const {
    switch (Type(col)) {
      case KvValueType::Null: return QString();
      case KvValueType::Integer: return QString::number(Int64(col));
      case KvValueType::Real: return kvjet::NumberText(Double(col));
      default: {
        const char* p = Raw(col);
        const int n = Len(col);
        return QString::fromUtf8(p, trimmed ? KvRTrimmedLength(p, n) : n);
      }
    }
  }
  void Describe();

  PgConnection* m_c;
  QString m_jet;
  Result m_result;
  bool m_onePlan;
  int m_row = -1;
  std::vector<int> m_columns;
  std::vector<Wire> m_wire;
  QStringList m_names;
  mutable std::vector<QByteArray> m_scratch;
};

// The text the server reads for the value of a "?"; false for NULL.
bool ParamText(const QVariant& v, QByteArray* text) {
  switch (BoundKindOf(v)) {
    case BoundKind::Null: return false;
    case BoundKind::Bool: *text = v.toBool() ? "1" : "0"; break;
    case BoundKind::Whole: *text = QByteArray::number(v.toLongLong()); break;
    // The shortest text that reads back as the same double.
    case BoundKind::Real: *text = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest); break;
    // The layer's own bytes (the rows of a bulk insert), as they are.
    case BoundKind::Bytes: *text = v.toByteArray(); break;
    case BoundKind::Text: *text = v.toString().toUtf8(); break;
  }
  return true;
}

// The values of "?"s as the server reads them: texts, each NULL as a null
// pointer; the server gives each its type from where it stands.
struct Params {
  std::vector<QByteArray> values;
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  std::vector<int> formats;
  explicit Params(const QVariantList& list) {
    const auto n = static_cast<size_t>(list.size());
    values.resize(n);
    pointers.reserve(n);
    lengths.reserve(n);
    formats.reserve(n);
    for (qsizetype i = 0; i < list.size(); ++i) {
      const bool given = ParamText(list[i], &values[static_cast<size_t>(i)]);
      pointers.push_back(given ? values[static_cast<size_t>(i)].constData() : nullptr);
      lengths.push_back(static_cast<int>(values[static_cast<size_t>(i)].size()));
      formats.push_back(0);
    }
  }
};

// A row's values as one JSON array of texts (NULL as null), each the text
// a "?" sends: the server reads a text value up to its first zero byte, and
// so does the array.
void AppendJsonRow(const QVariantList& values, QByteArray* out) {
  static const char hex[] = "0123456789abcdef";
  out->append('[');
  QByteArray text;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) out->append(',');
    if (!ParamText(values[i], &text)) {
      out->append("null");
      continue;
    }
    out->append('"');
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == 0) break;
      if (c == '"' || c == '\\') {
        out->append('\\');
        out->append(ch);
      } else if (c < 0x20) {
        const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out->append(esc, sizeof esc);
      } else {
        out->append(ch);
      }
    }
    out->append('"');
  }
  out->append(']');
}

// A Jet text in the server's form: a single statement is prepared once
// under `name`, several (a table's definition, a trigger) run one after
// another as they are.
struct PreparedJet {
  QByteArray name;
  QList<QByteArray> texts;  // when not prepared
  int params = 0;           // the "?"s the caller binds
  int clock = 0;            // the $n the program's clock fills, or 0
  bool readsOnly = false;
  QString written;          // the table a guarded write writes (WrittenTable)
  // Of a merged writing (PgConnection::Merged): each statement's "?"s and
  // the $n of its clock among them (or 0), in order.
  QList<QPair<int, int>> parts;
};

struct PgConnection : Connection {
  PGconn* pg = nullptr;
  CKvServerLocator locator;
  QString schema;          // the year's schema
  QString sessionSchema;   // the year the session's settings and search path are set for; empty: none yet
  QByteArray schemaOid;    // the server's number of that year's schema when the statements were prepared
  int schemaVersion = 1;   // the installation of the year's functions (kvjet::ServerSchemaVersion)
  qint32 yearKey = 0;
  mutable QByteArray lockSql;  // LockSql's text, made for lockSqlKey
  mutable qint32 lockSqlKey = 0;
  bool lost = false;       // the connection went while levels were open
  // A write transaction begun here whose BEGIN and year's lock have not
  // been sent yet: they go with its first statement, in its round trip.
  bool beginPending = false;
  bool alone = false;      // holds the year's holder lock exclusively too
  // Statements by Jet text, prepared in this session.
  using Prepared = PreparedJet;
  QHash<QString, Prepared> prepared;
  int nextStatement = 0;
  // The rows of a bulk insert kept to go at once (PgBulk), at the
  // innermost open level: sent by FlushPending before any other statement
  // and by the commit, dropped by a rollback.
  struct Pending {
    BulkImpl* owner = nullptr;     // who hears of refused rows; null: nobody
    QString jetSql;                // the insert of one row
    QByteArray body;               // each row's JSON array and a comma
    std::vector<qsizetype> starts; // where each row begins in body
    std::vector<QVariantList> values;  // each row as bound, for refusals
    std::vector<qint64> numbers;   // each row's number in its sequence
    bool Empty() const { return starts.empty(); }
  } pending;
  // The server's names of the types of "?"s, by type number; a "?" the
  // server left untyped reads as a text.
  QHash<unsigned, QByteArray> typeNames{{705, "text"}};
  // Result column types by the server's type number.
  QHash<unsigned, Wire> wires;

  // The last holder's close: the session goes to rest (PutToRest),
  // holding no lock of the year.
  ~PgConnection() override;

  void Rekey(const QByteArray&) override {
    throw CKvDbException(kvdbMisuse, QStringLiteral("服务器上的年度数据没有文件口令"));
  }
  void Compact() override;
  bool TakeAlone() override;
  void LeaveAlone() override;
  std::unique_ptr<CursorImpl> Query(const QString& jetSql, const QVariantList& params) override;
  int Execute(const QString& jetSql, const QVariantList& params, int options, QSet<QString>* writes) override;
  std::unique_ptr<BulkImpl> Bulk(const QString& jetSql, QSet<QString>* writes) override;
  void Begin() override;
  void Commit() override;
  void RollbackAll() override;
  void Savepoint(int level) override {
    FlushPending();
    Own(QStringLiteral("SAVEPOINT kv_sp%1").arg(level).toLatin1());
  }
  void Release(int level) override {
    FlushPending();
    Own(QStringLiteral("RELEASE SAVEPOINT kv_sp%1").arg(level).toLatin1());
  }
  void RollbackTo(int level) override {
    pending = Pending();
    if (lost) return;
    Own(QStringLiteral("ROLLBACK TO SAVEPOINT kv_sp%1; RELEASE SAVEPOINT kv_sp%1").arg(level).toLatin1());
  }
  bool TransactionLost() const override { return lost && depth > 0; }
  QStringList TableNames() override;
  std::vector<CKvFieldInfo> Fields(const QString& table) override;
  bool HasObject(KvSchemaObject kind, const QString& name, const QString& table) override {
    return HasObjects({{kind, name, table}});
  }
  bool HasObjects(const QList<KvSchemaName>& objects) override;
  QStringList IndexSignatures() override;
  void SetWatch(KvStatementWatch w) override { watch = std::move(w); }
  QString LinkSource(Connection* src) override;
  void EngineCopy(const QString& table, const QString& schema, const std::vector<CopyColumn>& cols,
                  bool sameDefinition, const KvCopyProgress& progress) override;

  // The layer's own statements (simple protocol, several at once); throws.
  Result Own(const QByteArray& sql);
  // Own statements with values.
  Result OwnWith(const QByteArray& sql, const QList<QByteArray>& values);
  // OwnWith for a statement of the connection's own that is asked again and
  // again (a list's look at the catalogue on each opening): prepared once,
  // kept and dropped with the Jet statements, so that the server plans it
  // once rather than on every call.
  Result OwnPrepared(const QByteArray& sql, const QList<QByteArray>& values);
  // A result that failed: throws its error (a dropped connection's when
  // the connection went).
  [[noreturn]] void Fail(PGresult* r);
  // Whether the connection went with the failed result `r`.
  bool Went(const PGresult* r) const;
  // The connection went: throws the message of a dropped connection, marks
  // the open transaction lost and gives the connection up.
  [[noreturn]] void Dropped(PGresult* r);
  // Connects again after a lost connection, when no level is open.
  void EnsureConnected();
  const Prepared& PrepareJet(const QString& jetSql);
  // Prepares `sql` under `name`; throws. Inside a transaction a statement
  // the server cannot prepare (a missing table or column) would give the
  // whole transaction up, where the file's engine fails the statement
  // alone: there it gets a savepoint of its own, sent with it in the one
  // round trip the prepare takes anyway.
  void Prepare(const QByteArray& name, const QByteArray& sql);
  // As Prepare, with the types `types` declares for the "?"s.
  void PrepareTyped(const QByteArray& name, const QByteArray& sql, const std::vector<Oid>& types);
  // The types to declare for a write's "?"s (empty: none): text for a
  // value the server would read through a Text(n) column's width type.
  std::vector<Oid> WriteValueTypes(const QByteArray& sql);
  // Learns the names of the types `oids` (typeNames) that it has not met.
  void LearnTypeNames(const QByteArrayList& oids);
  Result Run(const Prepared& p, const QVariantList& params, int resultFormat);
  // Run on the statement's one plan (Job::onePlan), in one round trip.
  Result RunOnePlan(const Prepared& p, const QVariantList& params, int resultFormat);
  // Runs the statement as the file's engine would inside a transaction: a
  // statement that fails undoes itself alone and the transaction goes on.
  // The server would give the whole transaction up, so the statement gets
  // a savepoint of its own, sent with it in one round trip. Outside a
  // transaction it runs as it is. The result is the statement's own.
  Result Statement(const Prepared& p, const QVariantList& params, int resultFormat);
  // One statement of a round trip, and its result once it ran.
  struct Job {
    Prepared p;
    QByteArray prepare;  // when set: prepares p under its name from this text instead of running it
    std::vector<Oid> prepareTypes;  // the types it declares for its "?"s (0: the server's choice)
    QVariantList params;
    int resultFormat = 0;
    // Runs on the statement's generic plan, made at its first run and kept
    // (the server would otherwise plan it anew for its values at its first
    // five runs on the connection).
    bool onePlan = false;
    Result result;
  };
  // Runs the statements in order in one round trip, each as Statement runs
  // it, with the transaction's BEGIN and lock first when they have not gone
  // yet. Returns the index of the statement that failed (undone alone, its
  // result the failure; those after it did not run), or -1.
  // With `commit`, outside any transaction: the statements are a
  // transaction of their own, its BEGIN and lock first and its COMMIT last,
  // whose result `commit` gets; when a statement fails the whole of it is
  // rolled back.
  int Pipeline(std::vector<Job>& jobs, Result* commit = nullptr);
  // The statement of a write that fails when it changes no row (as a
  // division by zero), or of a read that fails unless its first value is
  // true: the forms ExecuteThenCommitIf sends, prepared once. Null when the
  // statement has no such form.
  const Prepared* Guarded(const QString& jetSql, bool check);
  // The writes and the check of ExecuteThenCommitIf as one statement, which
  // fails in the same way (a write that changed no row, a check that said
  // no) and changes the same rows; null when they cannot be one (no part
  // may name a table another part writes, nor a derived table).
  const Prepared* Merged(const std::vector<CKvDatabase::Write>& writes, const QString& check);
  std::unique_ptr<CursorImpl> ExecuteThenQuery(const std::vector<CKvDatabase::Write>& writes, const QString& query,
                                               const QVariantList& params, std::vector<int>* affected,
                                               QSet<QString>* tables) override;
  std::vector<std::unique_ptr<CursorImpl>> Queries(const std::vector<CKvDatabase::Read>& reads) override;
  std::optional<bool> ExecuteThenCommitIf(const std::vector<CKvDatabase::Write>& writes, const QString& check,
                                          const QVariantList& params, QSet<QString>* tables) override;
  Wire WireOf(unsigned oid);
  // A statement about to run: the watch hears it, and may refuse it first
  // as the file refuses an unauthorised statement while preparing it (a
  // statement prepared once and run again is not asked again; a rollback
  // never).
  void Told(const QString& sql, bool mayRefuse = true) {
    if (mayRefuse && watch.refuse && watch.refuse()) throw CKvDbException(kvdbAuth, QStringLiteral("not authorized"));
    if (watch.ran) watch.ran(sql);
  }
  // The insert of many rows at once for the insert of one row `jetSql`
  // (its bound value the rows' JSON array); null when it has no such form.
  const Prepared* ManyRowsForm(const QString& jetSql);
  // Keeps a row of `bulk` to go with others.
  void Keep(BulkImpl* bulk, const QString& jetSql, const QVariantList& values, qint64 number);
  // Sends the rows kept: refused rows go to their bulk's handler, or throw.
  void FlushPending();
  bool SendRows(const Pending& rows, size_t from, size_t to, bool refused);
  bool SendRow(const Pending& rows, size_t i);
  // Runs `work` inside a transaction that holds the year's lock when none
  // is open.
  template <typename F>
  auto InWrite(F&& work);
  // The statement that takes the year's lock for the transaction.
  QByteArray LockSql() const;
  // Sends the BEGIN and the year's lock of a transaction begun here, when
  // they have not gone yet; throws as a transaction that could not begin.
  void EnsureBegun();
  // The BEGIN or the lock failed (`r`): the server's transaction is rolled
  // back and the levels the caller opened hold nothing; throws the year as
  // busy when the lock's wait ran out, else the failure.
  [[noreturn]] void BeginFailed(PGresult* r);
  // Ends a transaction of InWrite that failed.
  void AbandonWrite();
};

// ---- Connecting ----------------------------------------------------------------

std::atomic<int>& ConnectionsMade() {
  static std::atomic<int> made{0};
  return made;
}

PGconn* Connect(const CKvServerLocator& loc, const QString& password) {
  QList<QByteArray> keys, values;
  auto put = [&](const char* k, const QString& v) {
    keys << k;
    values << v.toUtf8();
  };
  if (!loc.host.isEmpty()) put("host", loc.host);
  if (loc.port > 0) put("port", QString::number(loc.port));
  if (!loc.user.isEmpty()) put("user", loc.user);
  put("dbname", loc.database);
  // The server's side of the same watch, set for this session alone. The
  // locator's own options (or libpq's PGOPTIONS without them) come after
  // it: what they set wins.
  QString serverOptions = QStringLiteral("-c tcp_keepalives_idle=%1 -c tcp_keepalives_interval=%2 "
                                         "-c tcp_keepalives_count=%3 -c tcp_user_timeout=%4")
                              .arg(kKeepAliveIdleSeconds)
                              .arg(kKeepAliveIntervalSeconds)
                              .arg(kKeepAliveCount)
                              .arg(kUserTimeoutMs);
  QString givenOptions = qEnvironmentVariable("PGOPTIONS");
  QSet<QString> given;
  for (const auto& [k, v] : loc.params) {
    given.insert(k);
    if (k == u"options") {
      givenOptions = v;
      continue;
    }
    keys << k.toUtf8();
    values << v.toUtf8();
  }
  if (!givenOptions.trimmed().isEmpty()) serverOptions += u' ' + givenOptions;
  put("options", serverOptions);
  auto putUnlessGiven = [&](const char* k, int v) {
    if (!given.contains(QLatin1String(k))) put(k, QString::number(v));
  };
  // Never a hang: a server that does not answer is a message within seconds,
  // a link that went silent within about half a minute (a unix socket has
  // no link to watch: libpq ignores these there).
  putUnlessGiven("connect_timeout", kConnectTimeoutSeconds);
  putUnlessGiven("keepalives", 1);
  putUnlessGiven("keepalives_idle", kKeepAliveIdleSeconds);
  putUnlessGiven("keepalives_interval", kKeepAliveIntervalSeconds);
  putUnlessGiven("keepalives_count", kKeepAliveCount);
  putUnlessGiven("tcp_user_timeout", kUserTimeoutMs);
  const bool ssl = given.contains(QStringLiteral("sslmode"));
  // TLS wherever the server offers it.
  if (!ssl) put("sslmode", QStringLiteral("prefer"));
  put("application_name", QStringLiteral("qcfee"));
  put("client_encoding", QStringLiteral("UTF8"));
  if (!password.isNull()) put("password", password);
  // The server's notices (a cascade, an object already there) are no one's
  // business here.
  std::vector<const char*> k, v;
  for (int i = 0; i < keys.size(); ++i) k.push_back(keys[i].constData()), v.push_back(values[i].constData());
  k.push_back(nullptr);
  v.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(k.data(), v.data(), 0);
  ConnectionsMade().fetch_add(1);
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return conn;
}

QString PasswordKey(const CKvServerLocator& loc) {
  CKvServerLocator server = loc.WithName(QString());
  return server.ToString();
}

// Connects to the server of `loc`, asking for the password once per run
// when libpq's own sources have none.
PGconn* ConnectAsking(const CKvServerLocator& loc) {
  Passwords& pw = ThePasswords();
  const QString key = PasswordKey(loc);
  QString known;
  {
    QMutexLocker l(&pw.lock);
    known = pw.known.value(key);
  }
  PGconn* conn = Connect(loc, known.isEmpty() ? QString() : known);
  if (PQstatus(conn) == CONNECTION_OK) return conn;
  if (PQconnectionNeedsPassword(conn)) {
    KvServerPasswordQuestion question;
    {
      QMutexLocker l(&pw.lock);
      question = pw.question;
      pw.known.remove(key);  // a known one that failed is wrong now
    }
    QString answer;
    if (question && question(key, &answer)) {
      PQfinish(conn);
      conn = Connect(loc, answer);
      if (PQstatus(conn) == CONNECTION_OK) {
        QMutexLocker l(&pw.lock);
        pw.known.insert(key, answer);
        return conn;
      }
    }
  }
  const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  PQfinish(conn);
  throw CKvDbException(kvdbCantOpen, QStringLiteral("无法连接服务器“%1”：%2").arg(key, why));
}

// ---- Sessions at rest -------------------------------------------------------------
// A log-in opens one year several times in a row (the dialog's check of the
// operator, then the program's own open) and looks at the years beside it
// (its log); each connect costs round trips of its own (TLS where the
// server offers it, the session's setup). So a session whose last holder
// closed rests for the next open on the same server in this process. It
// holds no lock of any year while it rests (its close gave them back): a
// closed year is free at once for exclusive work elsewhere. A few sessions
// rest, each for a while; one that heard anything meanwhile (the server
// closed it, went down or started again) is given up.
constexpr size_t kMostAtRest = 4;
constexpr std::chrono::seconds kRestFor{300};

struct Session {
  PGconn* pg = nullptr;
  QString server;         // PasswordKey of its locator: where it may serve again
  QString schema;         // as PgConnection::sessionSchema
  QByteArray schemaOid;   // as PgConnection::schemaOid
  QHash<QString, PreparedJet> prepared;
  int nextStatement = 0;
  QHash<unsigned, Wire> wires;
  std::chrono::steady_clock::time_point since;
};

struct RestingSessions {
  QMutex lock;
  std::vector<Session> list;
  bool closed = false;  // the process is ending: nothing rests any more
};

RestingSessions& Rest() {
  // Never destroyed (a database held in a static object closes late); the
  // resting sessions end with the other statics.
  static auto* rest = new RestingSessions;
  static struct Closer {
    ~Closer() {
      QMutexLocker l(&rest->lock);
      for (Session& s : rest->list) PQfinish(s.pg);
      rest->list.clear();
      rest->closed = true;
    }
  } closer;
  return *rest;
}

// Whether a resting session is still as it was left: connected, outside a
// transaction, and nothing arrived (a server that ends a session says so
// or closes the socket).
bool HeardNothing(PGconn* pg) {
  if (PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE) return false;
  pollfd p{PQsocket(pg), POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

// A resting session of `server`, the one set up for the year `schema`
// first; pg null when none rests.
Session TakeResting(const QString& server, const QString& schema) {
  RestingSessions& rest = Rest();
  std::vector<PGconn*> stale;
  Session found;
  {
    QMutexLocker l(&rest.lock);
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < rest.list.size();) {
      if (now - rest.list[i].since > kRestFor || !HeardNothing(rest.list[i].pg)) {
        stale.push_back(rest.list[i].pg);
        rest.list.erase(rest.list.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    int best = -1;
    for (size_t i = 0; i < rest.list.size(); ++i) {
      if (rest.list[i].server != server) continue;
      if (best < 0 || rest.list[i].schema == schema) best = static_cast<int>(i);
    }
    if (best >= 0) {
      found = std::move(rest.list[static_cast<size_t>(best)]);
      rest.list.erase(rest.list.begin() + best);
    }
  }
  for (PGconn* pg : stale) PQfinish(pg);
  return found;
}

// Gives every lock of the session back and puts it to rest; a session that
// cannot rest (broken, in a transaction, the oldest past the limit) is
// finished.
void PutToRest(Session s) {
  if (!s.pg) return;
  PGconn* finish = s.pg;
  if (PQstatus(s.pg) == CONNECTION_OK && PQtransactionStatus(s.pg) == PQTRANS_IDLE) {
    Result r(PQexec(s.pg, "SELECT pg_advisory_unlock_all()"));
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
      RestingSessions& rest = Rest();
      QMutexLocker l(&rest.lock);
      if (!rest.closed) {
        s.since = std::chrono::steady_clock::now();
        rest.list.push_back(std::move(s));
        finish = nullptr;
        if (rest.list.size() > kMostAtRest) {
          finish = rest.list.front().pg;
          rest.list.erase(rest.list.begin());
        }
      }
    }
  }
  if (finish) PQfinish(finish);
}

// Whether the failed result `r` of a session says the session went (as
// PgConnection::Went).
bool SessionWent(PGconn* pg, const PGresult* r) {
  if (PQstatus(pg) != CONNECTION_OK || !r) return true;
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (!state) return PQresultStatus(r) == PGRES_FATAL_ERROR;
  return std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0;
}

QByteArray QuoteIdent(const QString& name) {
  QString q = name;
  q.replace(u'"', QStringLiteral("\"\""));
  return ('"' + q + '"').toUtf8();
}

// Sets up the session for the year, in one round trip: its settings and the
// year's search path (unless it is set up for this year already), and the
// holder's lock, taken when the year exists.
int SetUpSession(PgConnection* c, bool exclusive) {
  QByteArray sql;
  if (c->sessionSchema != c->schema || c->schema.isEmpty()) {
    // Statements prepared for another year would read that year's tables.
    if (!c->prepared.isEmpty()) sql += "DEALLOCATE ALL; ";
    c->prepared.clear();
    c->sessionSchema.clear();
    c->schemaOid.clear();
    sql += "SET extra_float_digits = 0; SET lock_timeout = " + QByteArray::number(kBusyWaitMs) +
           "; SET search_path TO " + kvjet::ServerSearchPath(c->schema).toUtf8() + "; ";
  }
  const QByteArray name = c->schema.toUtf8();
  char* literal = PQescapeLiteral(c->pg, name.constData(), static_cast<size_t>(name.size()));
  if (!literal) c->Fail(nullptr);
  sql += "SELECT n.oid, " + QByteArray(exclusive ? "pg_try_advisory_lock(" : "pg_try_advisory_lock_shared(") +
         QByteArray::number(kHolderLockClass) + "," + QByteArray::number(c->yearKey) +
         "), coalesce(obj_description(n.oid, 'pg_namespace'), '') FROM pg_namespace n WHERE n.nspname = " +
         QByteArray(literal);
  PQfreemem(literal);
  Result r(PQexec(c->pg, sql.constData()));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) c->Fail(r.release());
  c->sessionSchema = c->schema;
  if (PQntuples(r.get()) < 1)
    throw CKvDbException(kvdbCantOpen, QStringLiteral("服务器上没有年度数据“%1”").arg(c->schema));
  const QByteArray oid = PQgetvalue(r.get(), 0, 0);
  if (!c->schemaOid.isEmpty() && c->schemaOid != oid && !c->prepared.isEmpty()) {
    // The year was made anew under its name (a restore) since the
    // statements were prepared: they go.
    c->prepared.clear();
    Result gone(PQexec(c->pg, "DEALLOCATE ALL"));
    if (PQresultStatus(gone.get()) != PGRES_COMMAND_OK) c->Fail(gone.release());
  }
  c->schemaOid = oid;
  if (std::strcmp(PQgetvalue(r.get(), 0, 1), "t") != 0)
    throw CKvDbException(kvdbBusy, exclusive ? QStringLiteral("年度数据“%1”正在使用").arg(c->path)
                                             : QStringLiteral("年度数据“%1”正在进行独占操作，请稍候再试").arg(c->path));
  return kvjet::ServerSchemaVersion(QString::fromUtf8(PQgetvalue(r.get(), 0, 2)));
}

// The installation's version of the year's schema (kvjet::ServerSchemaVersion
// of its comment); 0 when there is no such schema.
int SchemaVersion(PGconn* pg, const QString& schema) {
  const QByteArray name = schema.toUtf8();
  const char* values[1] = {name.constData()};
  Result r(PQexecParams(pg, "SELECT coalesce(obj_description(oid, 'pg_namespace'), '') FROM pg_namespace WHERE nspname = $1",
                        1, nullptr, values, nullptr, nullptr, 0));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return 0;
  return kvjet::ServerSchemaVersion(QString::fromUtf8(PQgetvalue(r.get(), 0, 0)));
}

bool SchemaExists(PGconn* pg, const QString& schema) { return SchemaVersion(pg, schema) > 0; }

// Brings a year of an older installation up to date: its functions replaced
// by the current ones and what the current program adds (the row numbers'
// indexes) added, in one transaction. Only while nobody else holds the year
// (the sessions of another program plan with the functions that change)
// and nobody writes it; a year that cannot be brought up to date now
// (another holder, a role without the rights to its objects) opens as it
// is and works with the functions it has. Whether it was brought up to date.
bool UpgradeSchema(PgConnection* c) {
  auto run = [c](const QByteArray& sql) {
    Result r(PQexec(c->pg, sql.constData()));
    const ExecStatusType st = PQresultStatus(r.get());
    return (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) ? std::move(r) : Result();
  };
  const QByteArray key = QByteArray::number(c->yearKey);
  Result locks = run("BEGIN; SET LOCAL lock_timeout = " + QByteArray::number(kBusyWaitMs) +
                     "; SELECT pg_try_advisory_xact_lock(" + QByteArray::number(kHolderLockClass) + "," + key +
                     ") AND pg_try_advisory_xact_lock(" + QByteArray::number(kWriteLockClass) + "," + key + ")");
  bool done = locks && std::strcmp(PQgetvalue(locks.get(), 0, 0), "t") == 0;
  for (const QString& sql : kvjet::ServerSchemaSql(c->schema)) {
    if (!done) break;
    done = static_cast<bool>(run(sql.toUtf8()));
  }
  done = done && run("COMMIT");
  if (!done && PQstatus(c->pg) == CONNECTION_OK) Result back(PQexec(c->pg, "ROLLBACK"));
  return done;
}

}  // namespace

// ---- The connection's work -----------------------------------------------------------

bool PgConnection::Went(const PGresult* r) const {
  if (PQstatus(pg) != CONNECTION_OK || !r) return true;
  // libpq may still call a connection good that the server closed: its own
  // failure carries no SQLSTATE, the server's words of its going end the
  // session.
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (!state) return PQresultStatus(r) == PGRES_FATAL_ERROR;
  return std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0;
}

void PgConnection::Fail(PGresult* raw) {
  if (Went(raw)) Dropped(raw);
  Result r(raw);
  const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
  throw CKvDbException(CodeOf(state), MessageOf(r.get(), pg));
}

void PgConnection::Dropped(PGresult* raw) {
  Result r(raw);
  const QString msg = MessageOf(r.get(), pg);
  // Whatever was not committed is gone with the connection. The connection
  // itself is given up (the next command outside a transaction makes a new
  // one): a round trip cut off on the way may leave it where nobody knows.
  if (depth > 0) lost = true;
  beginPending = false;
  prepared.clear();
  pending = Pending();
  sessionSchema.clear();
  PQfinish(pg);
  pg = nullptr;
  throw CKvDbException(kvdbIoErr, QStringLiteral("与服务器的连接已断开，未提交的操作已撤销：%1").arg(msg));
}

void PgConnection::EnsureConnected() {
  if (PQstatus(pg) == CONNECTION_OK) return;
  if (depth > 0) {
    lost = true;
    throw CKvDbException(kvdbIoErr, QStringLiteral("与服务器的连接已断开，未提交的操作已撤销"));
  }
  PGconn* fresh = ConnectAsking(locator);
  PQfinish(pg);
  pg = fresh;
  prepared.clear();
  sessionSchema.clear();
  lost = false;
  // A session that does not hold the year as this connection held it
  // (exclusive work runs there now, the year is gone, or a PC came while
  // exclusive work here was cut off) is given up again: the next command
  // tries anew, and none works in the year without that hold.
  auto giveUp = [this] {
    PQfinish(pg);
    pg = nullptr;
    prepared.clear();
    sessionSchema.clear();
  };
  const bool wasAlone = alone;
  bool held = false;
  try {
    SetUpSession(this, exclusive);
    held = !wasAlone || TakeAlone();
  } catch (...) {
    giveUp();
    alone = wasAlone;
    throw;
  }
  if (!held) {
    giveUp();
    alone = wasAlone;
    throw CKvDbException(kvdbBusy, QStringLiteral("年度数据“%1”正在使用").arg(path));
  }
}

Result PgConnection::Own(const QByteArray& sql) {
  EnsureConnected();
  EnsureBegun();
  Told(QString::fromUtf8(sql));
  Result r(PQexec(pg, sql.constData()));
  const ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.release());
  return r;
}

Result PgConnection::OwnWith(const QByteArray& sql, const QList<QByteArray>& values) {
  EnsureConnected();
  EnsureBegun();
  Told(QString::fromUtf8(sql));
  std::vector<const char*> v;
  for (const QByteArray& b : values) v.push_back(b.constData());
  Result r(PQexecParams(pg, sql.constData(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
  const ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.release());
  return r;
}

namespace {

// The key a statement of the layer's own is kept under beside the Jet
// statements it prepares: one no Jet statement has.
QString OwnStatementKey(const QByteArray& sql) { return QChar(0) + QString::fromUtf8(sql); }

}  // namespace

Result PgConnection::OwnPrepared(const QByteArray& sql, const QList<QByteArray>& values) {
  EnsureConnected();
  const QString key = OwnStatementKey(sql);
  auto it = prepared.constFind(key);
  if (it == prepared.constEnd()) {
    Prepared p;
    p.params = static_cast<int>(values.size());
    p.readsOnly = true;
    p.name = "kv" + QByteArray::number(++nextStatement);
    Prepare(p.name, sql);
    it = prepared.insert(key, p);
  }
  Told(QString::fromUtf8(sql));
  QVariantList params;
  for (const QByteArray& b : values) params << QString::fromUtf8(b);
  // Its values name catalogue rows by equality: the plan made once fits
  // every call, where the server would plan it anew at each.
  Result r = RunOnePlan(it.value(), params, 0);
  const ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(r.release());
  return r;
}

const PgConnection::Prepared& PgConnection::PrepareJet(const QString& jetSql) {
  EnsureConnected();
  auto it = prepared.constFind(jetSql);
  if (it != prepared.constEnd()) return it.value();
  kvjet::RecordStatement(jetSql);
  const kvjet::ServerStatement st = kvjet::TranslateForServer(jetSql, schemaVersion);
  Prepared p;
  p.params = st.parameters;
  p.clock = st.clockParameter;
  p.readsOnly = st.readOnly;
  if (st.sql.size() != 1) {
    for (const QString& text : st.sql) p.texts << text.toUtf8();
    return prepared.insert(jetSql, p).value();
  }
  if (prepared.size() > 400) {
    Own("DEALLOCATE ALL");
    prepared.clear();
  }
  p.name = "kv" + QByteArray::number(++nextStatement);
  Prepare(p.name, st.sql.first().toUtf8());
  return prepared.insert(jetSql, p).value();
}

void PgConnection::Prepare(const QByteArray& name, const QByteArray& sql) {
  PrepareTyped(name, sql, WriteValueTypes(sql));
}

void PgConnection::PrepareTyped(const QByteArray& name, const QByteArray& sql, const std::vector<Oid>& types) {
  // A transaction whose BEGIN has not gone yet is not open on the server:
  // the prepare goes before it, as it is.
  if (depth > 0 && !beginPending) {
    std::vector<Job> jobs(1);
    jobs[0].p.name = name;
    jobs[0].prepare = sql;
    jobs[0].prepareTypes = types;
    if (Pipeline(jobs) >= 0) Fail(jobs[0].result.release());
    return;
  }
  Result r(PQprepare(pg, name.constData(), sql.constData(), static_cast<int>(types.size()),
                     types.empty() ? nullptr : types.data()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(r.release());
}

namespace {

// Whether the server's statement `sql` inserts or updates rows: on its own
// or as the writes a guard wraps (PgConnection::Guarded, Merged).
bool WritesRows(const QByteArray& sql) {
  if (sql.startsWith("WITH kv_write")) return true;
  const QByteArray head = sql.left(7);
  return head.compare("INSERT ", Qt::CaseInsensitive) == 0 || head.compare("UPDATE ", Qt::CaseInsensitive) == 0;
}

// How often "$n" stands in `sql` (not as the start of "$n0").
int Occurrences(const QByteArray& sql, int n) {
  const QByteArray mark = '$' + QByteArray::number(n);
  int count = 0;
  for (qsizetype at = sql.indexOf(mark); at >= 0; at = sql.indexOf(mark, at + mark.size()))
    if (at + mark.size() >= sql.size() || !std::isdigit(static_cast<unsigned char>(sql[at + mark.size()]))) ++count;
  return count;
}

constexpr Oid kTextOid = 25;

}  // namespace

std::vector<Oid> PgConnection::WriteValueTypes(const QByteArray& sql) {
  // A "?" that stands alone as a value written to a column (inserted, or
  // set by an update) takes its column's type, which for a Text(n) column is
  // the year's width type of n: the server then reads each such value
  // through that type's input, which sets up its width check anew for every
  // value of every run (most of what a posting's insert costs it). Declared
  // a text, the value is checked once, by the same type, as the row takes
  // it; its errors and words are the same. Only a value written takes such
  // a type (a value compared with the column takes the case-blind text); a
  // "?" that also stands elsewhere in the statement keeps the type the
  // server gives it, so that what it is compared with compares as before.
  if (!WritesRows(sql) || !sql.contains('$')) return {};
  // Asked of the statement unnamed, which the next unnamed one replaces.
  PrepareTyped(QByteArray(), sql, {});
  Result described(PQdescribePrepared(pg, ""));
  if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) Fail(described.release());
  const int n = PQnparams(described.get());
  QByteArrayList oids;
  for (int i = 0; i < n; ++i) oids << QByteArray::number(PQparamtype(described.get(), i));
  LearnTypeNames(oids);
  std::vector<Oid> types(static_cast<size_t>(n), 0);
  bool any = false;
  for (int i = 0; i < n; ++i) {
    const QByteArray type = typeNames.value(PQparamtype(described.get(), i));
    if (type.startsWith("jet_text_") && Occurrences(sql, i + 1) == 1) {
      types[static_cast<size_t>(i)] = kTextOid;
      any = true;
    }
  }
  if (!any) types.clear();
  return types;
}

void PgConnection::LearnTypeNames(const QByteArrayList& oids) {
  QByteArrayList unknown;
  for (const QByteArray& oid : oids)
    if (!typeNames.contains(oid.toUInt()) && !unknown.contains(oid)) unknown << oid;
  if (unknown.isEmpty()) return;
  // Asked with all of the year's own types (its Text(n) columns') and the
  // case-blind text, which the statements that follow will meet. A read of
  // the catalog, as the describing before it: it runs where the session
  // stands, with no BEGIN of its own.
  const QByteArray list = '{' + unknown.join(',') + '}';
  const char* values[2] = {list.constData(), schemaOid.constData()};
  Result names(PQexecParams(pg,
                            "SELECT o, format_type(o, NULL) FROM unnest($1::oid[]) o UNION ALL SELECT oid, "
                            "format_type(oid, NULL) FROM pg_type WHERE oid = 'citext'::regtype OR (typtype = 'd' AND "
                            "typnamespace = $2::oid)",
                            2, nullptr, values, nullptr, nullptr, 0));
  if (PQresultStatus(names.get()) != PGRES_TUPLES_OK) Fail(names.release());
  for (int k = 0; k < PQntuples(names.get()); ++k)
    typeNames.insert(QByteArray(PQgetvalue(names.get(), k, 0)).toUInt(), PQgetvalue(names.get(), k, 1));
}

Result PgConnection::Run(const Prepared& p, const QVariantList& params, int resultFormat) {
  EnsureBegun();
  if (params.size() != p.params)
    throw CKvDbException(kvdbRange,
                         QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个").arg(p.params).arg(params.size()));
  if (p.name.isEmpty()) {
    // Several statements of one definition, none with values.
    if (p.params > 0) throw CKvDbException(kvdbMisuse, QStringLiteral("定义语句不能带参数"));
    Result last;
    for (const QByteArray& text : p.texts) {
      last.reset(PQexec(pg, text.constData()));
      const ExecStatusType st = PQresultStatus(last.get());
      if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return last;
    }
    return last;
  }
  QVariantList all = params;
  // Now() and Date() read the program's clock, never the server's.
  if (p.clock > 0) all << KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  const Params values(all);
  return Result(PQexecPrepared(pg, p.name.constData(), static_cast<int>(all.size()), values.pointers.data(),
                               values.lengths.data(), values.formats.data(), resultFormat));
}

Result PgConnection::RunOnePlan(const Prepared& p, const QVariantList& params, int resultFormat) {
  std::vector<Job> job(1);
  job[0].p = p;
  job[0].params = params;
  job[0].resultFormat = resultFormat;
  job[0].onePlan = true;
  Pipeline(job);
  return std::move(job[0].result);
}

namespace {

bool Succeeded(const PGresult* r) {
  const ExecStatusType st = PQresultStatus(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

}  // namespace

Result PgConnection::Statement(const Prepared& p, const QVariantList& params, int resultFormat) {
  if (depth == 0 && !beginPending) return Run(p, params, resultFormat);
  std::vector<Job> jobs(1);
  jobs[0].p = p;
  jobs[0].params = params;
  jobs[0].resultFormat = resultFormat;
  Pipeline(jobs);
  return std::move(jobs[0].result);
}

int PgConnection::Pipeline(std::vector<Job>& jobs, Result* commit) {
  for (const Job& job : jobs)
    if (job.prepare.isEmpty() && job.params.size() != job.p.params)
      throw CKvDbException(kvdbRange, QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个").arg(job.p.params).arg(job.params.size()));
  const bool begins = beginPending || commit;
  // Inside a level each statement has a savepoint of its own; a statement
  // of its own (InWrite) is undone with its transaction.
  const bool savepoint = depth > 0;
  std::vector<std::unique_ptr<Params>> values;
  for (const Job& job : jobs) {
    QVariantList all = job.params;
    if (job.p.clock > 0) all << KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    values.push_back(std::make_unique<Params>(all));
  }
  if (!PQenterPipelineMode(pg)) Fail(nullptr);
  auto send = [&](const char* sql) { return PQsendQueryParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0); };
  // The commands in order: the transaction's BEGIN and lock when they have
  // not gone yet, then for each statement its savepoint, its own commands
  // and the release. Each statement's commands are [first, last] and end at
  // `end` (its release included).
  bool sent = true;
  int commands = 0;
  // The layer's own commands (BEGIN, the year's lock, the savepoints) are
  // prepared once per session, in the first round trip that sends them:
  // parsed and planned anew at every posting they cost the server more
  // than they take to run. A command prepared is kept with the session's
  // statements (and goes when they go) once its preparation came back.
  struct Preparing {
    int command;
    QString key;
    QByteArray name;
  };
  std::vector<Preparing> preparing;
  auto sendOwn = [&](const QByteArray& sql) {
    const QString key = OwnStatementKey(sql);
    QByteArray name;
    if (auto it = prepared.constFind(key); it != prepared.constEnd()) name = it->name;
    for (const Preparing& p : preparing)
      if (p.key == key) name = p.name;
    if (name.isEmpty()) {
      name = "kv" + QByteArray::number(++nextStatement);
      if (!PQsendPrepare(pg, name.constData(), sql.constData(), 0, nullptr)) return false;
      preparing.push_back({commands++, key, name});
    }
    return PQsendQueryPrepared(pg, name.constData(), 0, nullptr, nullptr, nullptr, 0) != 0;
  };
  if (begins) {
    sent = sendOwn("BEGIN"), ++commands;
    sent = sent && sendOwn(LockSql()), ++commands;
  }
  const int beginCommands = commands;
  struct Span {
    int start, first, last, end;
  };
  std::vector<Span> spans;
  for (size_t j = 0; j < jobs.size(); ++j) {
    const Job& job = jobs[j];
    Span span{commands, 0, 0, 0};
    if (savepoint) sent = sent && sendOwn("SAVEPOINT kv_stmt"), ++commands;
    // The setting is the statement's alone: a failure undoes it with the
    // statement (its savepoint, or the round trip's own transaction).
    if (job.onePlan) sent = sent && sendOwn("SET plan_cache_mode = force_generic_plan"), ++commands;
    span.first = commands;
    if (!job.prepare.isEmpty()) {
      sent = sent && PQsendPrepare(pg, job.p.name.constData(), job.prepare.constData(),
                                   static_cast<int>(job.prepareTypes.size()),
                                   job.prepareTypes.empty() ? nullptr : job.prepareTypes.data());
      ++commands;
    } else if (job.p.name.isEmpty()) {
      for (const QByteArray& text : job.p.texts) sent = sent && send(text.constData()), ++commands;
    } else {
      const Params& v = *values[j];
      sent = sent && PQsendQueryPrepared(pg, job.p.name.constData(), static_cast<int>(v.pointers.size()),
                                         v.pointers.data(), v.lengths.data(), v.formats.data(), job.resultFormat);
      ++commands;
    }
    span.last = commands - 1;
    if (job.onePlan) sent = sent && sendOwn("RESET plan_cache_mode"), ++commands;
    if (savepoint) sent = sent && sendOwn("RELEASE SAVEPOINT kv_stmt"), ++commands;
    span.end = commands - 1;
    spans.push_back(span);
  }
  const int commitCommand = commands;
  if (commit) sent = sent && sendOwn("COMMIT"), ++commands;
  sent = sent && PQpipelineSync(pg);
  // Each command's results end in a null; the sync's own result ends the
  // round trip. After a failure the commands left come back aborted.
  std::vector<Result> results(static_cast<size_t>(commands));
  int k = 0, extraNulls = 0;
  bool synced = false;
  while (sent) {
    PGresult* r = PQgetResult(pg);
    if (!r) {
      if (PQstatus(pg) != CONNECTION_OK) break;
      if (k >= commands && ++extraNulls > 1) break;
      ++k;
      continue;
    }
    if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      synced = true;
      break;
    }
    if (k < commands) results[static_cast<size_t>(k)].reset(r);
    else PQclear(r);
  }
  const bool left = PQexitPipelineMode(pg) != 0;
  for (const Preparing& p : preparing) {
    const Result& r = results[static_cast<size_t>(p.command)];
    if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
      Prepared own;
      own.name = p.name;
      prepared.insert(p.key, own);
    }
  }
  Result failed;
  int failedAt = -1;
  for (int i = 0; i < commands && failedAt < 0; ++i) {
    const Result& r = results[static_cast<size_t>(i)];
    if (r && !Succeeded(r.get()) && PQresultStatus(r.get()) != PGRES_PIPELINE_ABORTED) {
      failed = std::move(results[static_cast<size_t>(i)]);
      failedAt = i;
    }
  }
  // A round trip that did not come back whole (a send that failed, a
  // server that went on the way, even while libpq still calls the
  // connection good) is a dropped connection.
  if (!sent || !synced || !left || PQstatus(pg) != CONNECTION_OK || (failed && Went(failed.get())))
    Dropped(failed.release());
  if (begins) {
    // Nothing of the statements ran when the transaction could not begin.
    if (failedAt >= 0 && failedAt < beginCommands) BeginFailed(failed.release());
    beginPending = false;
  }
  if (commit) {
    // A transaction of its own that failed on the way is open and failed
    // on the server: it goes whole.
    if (failedAt >= 0) Result back(PQexec(pg, "ROLLBACK"));
    *commit = failedAt == commitCommand ? std::move(failed) : std::move(results[static_cast<size_t>(commitCommand)]);
  }
  for (size_t j = 0; j < jobs.size(); ++j) {
    const Span& span = spans[j];
    if (failedAt >= span.start && failedAt <= span.end) {
      // Only the statement is undone; the transaction goes on.
      if (savepoint) Own("ROLLBACK TO SAVEPOINT kv_stmt; RELEASE SAVEPOINT kv_stmt");
      jobs[j].result = std::move(failed);
      return static_cast<int>(j);
    }
    for (int i = span.first; i <= span.last; ++i)
      if (results[static_cast<size_t>(i)]) jobs[j].result = std::move(results[static_cast<size_t>(i)]);
  }
  return -1;
}

std::unique_ptr<CursorImpl> PgConnection::ExecuteThenQuery(const std::vector<CKvDatabase::Write>& writes,
                                                            const QString& query, const QVariantList& params,
                                                            std::vector<int>* affected, QSet<QString>* tables) {
  // Outside a transaction each write is a transaction of its own.
  if (depth == 0) return Connection::ExecuteThenQuery(writes, query, params, affected, tables);
  // Every statement of the round trip stays prepared until it has run.
  if (prepared.size() + static_cast<qsizetype>(writes.size()) >= 400) {
    Own("DEALLOCATE ALL");
    prepared.clear();
  }
  std::vector<Job> jobs(writes.size() + 1);
  for (size_t i = 0; i < writes.size(); ++i) {
    jobs[i].p = PrepareJet(writes[i].sql);
    jobs[i].params = writes[i].params;
    Told(writes[i].sql);
  }
  jobs.back().p = PrepareJet(query);
  if (!jobs.back().p.readsOnly) throw CKvDbException(kvdbMisuse, QStringLiteral("查询语句不能修改数据"));
  jobs.back().params = params;
  jobs.back().resultFormat = 1;
  Told(query);
  const int failed = Pipeline(jobs);
  const size_t ran = failed < 0 ? writes.size() : static_cast<size_t>(failed);
  for (size_t i = 0; i < ran; ++i) {
    const int changed = std::atoi(PQcmdTuples(jobs[i].result.get()));
    affected->push_back(changed);
    const QString table = changed > 0 ? WrittenTable(writes[i].sql) : QString();
    if (!table.isEmpty()) tables->insert(table);
  }
  Result& rows = jobs[ran].result;
  if (failed >= 0 || PQresultStatus(rows.get()) != PGRES_TUPLES_OK) Fail(rows.release());
  return std::make_unique<PgCursor>(this, query, std::move(rows));
}

const PgConnection::Prepared* PgConnection::Guarded(const QString& jetSql, bool check) {
  const QString key = QChar(check ? 2 : 1) + jetSql;
  auto it = prepared.constFind(key);
  if (it != prepared.constEnd()) return &it.value();
  kvjet::RecordStatement(jetSql);
  const kvjet::ServerStatement st = kvjet::TranslateForServer(jetSql, schemaVersion);
  if (st.sql.size() != 1 || st.readOnly != check) return nullptr;
  // A division by zero is the one failure a plain expression can be made
  // to raise where the server decides, so the COMMIT after it never runs.
  // A write asks only whether it changed a row: EXISTS stops at the first,
  // and the server sets it up for less than a count.
  const QByteArray text = st.sql.first().toUtf8();
  const QByteArray sql = check ? "SELECT 1/coalesce(((SELECT * FROM (" + text + ") kv_check LIMIT 1))::int,0)"
                               : "WITH kv_write AS (" + text + " RETURNING 1) SELECT 1/(EXISTS (SELECT FROM kv_write))::int";
  Prepared p;
  p.params = st.parameters;
  p.clock = st.clockParameter;
  p.readsOnly = check;
  if (!check) p.written = WrittenTable(jetSql);
  p.name = "kv" + QByteArray::number(++nextStatement);
  Prepare(p.name, sql);
  return &prepared.insert(key, p).value();
}

namespace {

// `sql` (the server's form of one statement) with each "$n" outside its
// quotes made "$(n + by)"; empty when it holds a quote form this does not
// follow (dollar quotes, escape strings).
QString ShiftParameters(const QString& sql, int by) {
  if (sql.contains(QStringLiteral("$$")) || sql.contains(QStringLiteral("E'")) || sql.contains(QStringLiteral("e'")))
    return QString();
  QString out;
  out.reserve(sql.size() + 16);
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      // To the closing quote; a doubled one stays inside.
      qsizetype j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      if (j >= sql.size()) return QString();
      out += QStringView(sql).mid(i, j - i + 1);
      i = j;
      continue;
    }
    if (c == u'$' && i + 1 < sql.size() && sql[i + 1].isDigit()) {
      qsizetype j = i + 1;
      while (j < sql.size() && sql[j].isDigit()) ++j;
      out += u'$' + QString::number(QStringView(sql).mid(i + 1, j - i - 1).toInt() + by);
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

const PgConnection::Prepared* PgConnection::Merged(const std::vector<CKvDatabase::Write>& writes,
                                                   const QString& check) {
  QString key = QChar(3) + check;
  for (const CKvDatabase::Write& w : writes) key += QChar(0) + w.sql;
  auto it = prepared.constFind(key);
  if (it != prepared.constEnd()) return it->name.isEmpty() ? nullptr : &it.value();
  // One statement runs its parts on one view of the data: none sees what
  // another writes, and the triggers of a write run after all of them. So
  // the parts become one only when no part names a table another writes,
  // nor a derived table (which triggers keep); else each goes on its own.
  Prepared merged;  // without a name: they cannot be one
  QStringList texts, tables;
  bool can = !writes.empty();
  for (size_t i = 0; can && i <= writes.size(); ++i) {
    const bool isCheck = i == writes.size();
    const QString& jet = isCheck ? check : writes[i].sql;
    const kvjet::ServerStatement st = kvjet::TranslateForServer(jet, schemaVersion);
    can = st.sql.size() == 1 && st.readOnly == isCheck;
    if (!can) break;
    if (!isCheck) {
      const QString table = WrittenTable(jet);
      can = !table.isEmpty();
      tables << QString::fromUtf8(QuoteIdent(table.toLower()));
    }
    const int count = st.parameters + (st.clockParameter > 0 ? 1 : 0);
    const QString text = ShiftParameters(st.sql.first(), merged.params);
    can = can && !text.isEmpty() && !text.contains(QStringLiteral("\"kv__"), Qt::CaseInsensitive);
    texts << text;
    merged.parts.append({st.parameters, st.clockParameter});
    merged.params += count;
  }
  for (qsizetype i = 0; can && i < tables.size(); ++i)
    for (qsizetype j = 0; can && j < texts.size(); ++j)
      if (j != i && texts[j].contains(tables[i])) can = false;
  if (can) {
    QString sql = QStringLiteral("WITH ");
    QStringList wrote;
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
      sql += QStringLiteral("kv_write%1 AS (%2 RETURNING 1), ").arg(i).arg(texts[i]);
      wrote << QStringLiteral("(EXISTS (SELECT FROM kv_write%1))::int").arg(i);
    }
    sql.chop(2);
    sql += QStringLiteral(" SELECT 1/(%1 * coalesce(((SELECT * FROM (%2) kv_check LIMIT 1))::int,0))")
               .arg(wrote.join(QStringLiteral(" * ")), texts.last());
    merged.name = "kv" + QByteArray::number(++nextStatement);
    Prepare(merged.name, sql.toUtf8());
  } else {
    merged = Prepared();
  }
  auto done = prepared.insert(key, merged);
  return done->name.isEmpty() ? nullptr : &done.value();
}

std::optional<bool> PgConnection::ExecuteThenCommitIf(const std::vector<CKvDatabase::Write>& writes,
                                                      const QString& check, const QVariantList& params,
                                                      QSet<QString>* tables) {
  // A read-only year refuses the writes in the long way's words.
  if (readOnly || depth > 0) return std::nullopt;
  FlushPending();
  EnsureConnected();
  // Every statement of the round trip stays prepared until it has run.
  if (prepared.size() + static_cast<qsizetype>(writes.size()) >= 399) {
    Own("DEALLOCATE ALL");
    prepared.clear();
  }
  std::vector<Job> jobs;
  QStringList written;
  if (const Prepared* one = Merged(writes, check)) {
    // The values of all parts in order, each part's clock among its own.
    jobs.resize(1);
    jobs[0].p = *one;
    jobs[0].p.clock = 0;
    QString now;
    for (qsizetype i = 0; i < one->parts.size(); ++i) {
      const QVariantList& values = i < qsizetype(writes.size()) ? writes[size_t(i)].params : params;
      if (values.size() != one->parts[i].first)
        throw CKvDbException(kvdbRange, QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个")
                                            .arg(one->parts[i].first)
                                            .arg(values.size()));
      jobs[0].params += values;
      if (one->parts[i].second > 0) {
        if (now.isEmpty()) now = KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        jobs[0].params << now;
      }
    }
    for (const CKvDatabase::Write& w : writes) written << WrittenTable(w.sql);
  } else {
    jobs.resize(writes.size() + 1);
    for (size_t i = 0; i <= writes.size(); ++i) {
      const bool isCheck = i == writes.size();
      const Prepared* p = Guarded(isCheck ? check : writes[i].sql, isCheck);
      if (!p) return std::nullopt;
      jobs[i].p = *p;
      jobs[i].params = isCheck ? params : writes[i].params;
      if (!isCheck) written << p->written;
    }
  }
  Told(QString::fromUtf8("BEGIN; " + LockSql()));
  for (const CKvDatabase::Write& w : writes) Told(w.sql);
  Told(check);
  Told(QStringLiteral("COMMIT"));
  Result commit;
  const int failed = Pipeline(jobs, &commit);
  if (failed >= 0) {
    Result& r = jobs[static_cast<size_t>(failed)].result;
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    // A write that changed no row, or a check that said no.
    if (state && std::strcmp(state, "22012") == 0) return false;
    Fail(r.release());
  }
  if (!commit || !Succeeded(commit.get())) Fail(commit.release());
  if (std::strcmp(PQcmdStatus(commit.get()), "ROLLBACK") == 0)
    throw CKvDbException(kvdbAbort, QStringLiteral("事务中有语句失败，已回滚"));
  for (const QString& table : written)
    if (!table.isEmpty()) tables->insert(table);
  return true;
}

std::vector<std::unique_ptr<CursorImpl>> PgConnection::Queries(const std::vector<CKvDatabase::Read>& reads) {
  FlushPending();
  // Every statement of the round trip stays prepared until it has run.
  if (prepared.size() + static_cast<qsizetype>(reads.size()) >= 400) {
    Own("DEALLOCATE ALL");
    prepared.clear();
  }
  std::vector<Job> jobs(reads.size());
  for (size_t i = 0; i < reads.size(); ++i) {
    jobs[i].p = PrepareJet(reads[i].sql);
    if (!jobs[i].p.readsOnly) throw CKvDbException(kvdbMisuse, QStringLiteral("查询语句不能修改数据"));
    jobs[i].params = reads[i].params;
    jobs[i].resultFormat = 1;
    jobs[i].onePlan = reads[i].onePlan;
    Told(reads[i].sql);
  }
  const int failed = jobs.empty() ? -1 : Pipeline(jobs);
  if (failed >= 0) Fail(jobs[static_cast<size_t>(failed)].result.release());
  std::vector<std::unique_ptr<CursorImpl>> cursors;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Result& rows = jobs[i].result;
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) Fail(rows.release());
    cursors.push_back(std::make_unique<PgCursor>(this, reads[i].sql, std::move(rows), reads[i].onePlan));
  }
  return cursors;
}

Wire PgConnection::WireOf(unsigned oid) {
  switch (oid) {
    case 16: return Wire::Bool;
    case 21: return Wire::Int2;
    case 23: return Wire::Int4;
    case 20: return Wire::Int8;
    case 700: return Wire::Float4;
    case 701: return Wire::Float8;
    case 1700: return Wire::Numeric;
    case 17: return Wire::Bytes;
    case 25:
    case 1043:
    case 1042:
    case 19:
    case 705: return Wire::Text;
    default: break;
  }
  auto it = wires.constFind(oid);
  if (it != wires.constEnd()) return it.value();
  // A type of the schema's own (a domain, citext): sent as its send
  // function sends it.
  Result r = OwnWith("SELECT typsend::text FROM pg_type WHERE oid = $1", {QByteArray::number(oid)});
  const QByteArray send = PQntuples(r.get()) > 0 ? QByteArray(PQgetvalue(r.get(), 0, 0)) : QByteArray();
  Wire w = Wire::Text;
  if (send == "int2send") w = Wire::Int2;
  else if (send == "int4send") w = Wire::Int4;
  else if (send == "int8send") w = Wire::Int8;
  else if (send == "float4send") w = Wire::Float4;
  else if (send == "float8send") w = Wire::Float8;
  else if (send == "numeric_send") w = Wire::Numeric;
  else if (send == "boolsend") w = Wire::Bool;
  else if (send == "byteasend") w = Wire::Bytes;
  wires.insert(oid, w);
  return w;
}

template <typename F>
auto PgConnection::InWrite(F&& work) {
  if (depth > 0) return work();
  // A statement of its own: the year's lock, the statement, the commit. Its
  // failure leaves nothing behind.
  Begin();
  try {
    auto result = work();
    // A row the server refused (skipped as the file skips it) left the
    // transaction failed: nothing of it is kept.
    if (PQtransactionStatus(pg) == PQTRANS_INERROR) Own("ROLLBACK");
    else Commit();
    return result;
  } catch (...) {
    AbandonWrite();
    throw;
  }
}

void PgConnection::AbandonWrite() {
  if (beginPending) {
    beginPending = false;
    return;
  }
  if (PQstatus(pg) == CONNECTION_OK) Result r(PQexec(pg, "ROLLBACK"));
}

QByteArray PgConnection::LockSql() const {
  // Made once per year: a posting names it twice.
  if (lockSqlKey != yearKey || lockSql.isEmpty()) {
    lockSql = "SELECT pg_advisory_xact_lock(" + QByteArray::number(kWriteLockClass) + "," + QByteArray::number(yearKey) + ")";
    lockSqlKey = yearKey;
  }
  return lockSql;
}

// A write transaction takes the year's lock before anything else it does.
// Both go to the server with the transaction's first statement (one round
// trip instead of two); past the lock's wait that statement fails as busy,
// nothing of the transaction is kept and its levels refuse any further
// statement until they are rolled back. Every way a statement reaches the
// server (Statement, Run, Own, OwnWith) sends them first.
void PgConnection::Begin() {
  if (readOnly) {
    Own("BEGIN");
    return;
  }
  EnsureConnected();
  Told(QString::fromUtf8("BEGIN; " + LockSql()));
  beginPending = true;
}

void PgConnection::EnsureBegun() {
  if (!beginPending) return;
  beginPending = false;
  Result r(PQexec(pg, ("BEGIN; " + LockSql()).constData()));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) BeginFailed(r.release());
}

void PgConnection::BeginFailed(PGresult* raw) {
  Result r(raw);
  beginPending = false;
  if (Went(r.get())) Dropped(r.release());
  Result back(PQexec(pg, "ROLLBACK"));
  if (depth > 0) lost = true;
  const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
  if (state && std::strcmp(state, "55P03") == 0)
    ThrowBusyWriting(path);
  Fail(r.release());
}

void PgConnection::Commit() {
  if (lost) throw CKvDbException(kvdbAbort, QStringLiteral("事务已被数据库引擎回滚，请先回滚事务"));
  // Rows kept for a bulk insert are the transaction's work even when nothing
  // else of it has gone yet: they go first (and its BEGIN with them).
  FlushPending();
  if (beginPending) {
    // Nothing was sent: there is nothing to commit.
    beginPending = false;
    Told(QStringLiteral("COMMIT"));
    return;
  }
  Result r = Own("COMMIT");
  // A transaction that failed inside ends in a rollback, never a commit.
  if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
    throw CKvDbException(kvdbAbort, QStringLiteral("事务中有语句失败，已回滚"));
}

void PgConnection::RollbackAll() {
  pending = Pending();
  if (lost) {
    lost = false;
    return;
  }
  if (beginPending) {
    beginPending = false;
    Told(QStringLiteral("ROLLBACK"), false);
    return;
  }
  if (PQstatus(pg) != CONNECTION_OK) return;
  Told(QStringLiteral("ROLLBACK"), false);
  Result r(PQexec(pg, "ROLLBACK"));
  // A connection that went meanwhile is given up here, so that the next
  // command makes a new one instead of failing on it.
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && Went(r.get())) {
    prepared.clear();
    sessionSchema.clear();
    PQfinish(pg);
    pg = nullptr;
  }
}

std::unique_ptr<CursorImpl> PgConnection::Query(const QString& jetSql, const QVariantList& params) {
  FlushPending();
  const Prepared& p = PrepareJet(jetSql);
  if (!p.readsOnly) throw CKvDbException(kvdbMisuse, QStringLiteral("查询语句不能修改数据"));
  Told(jetSql);
  Result r = Statement(p, params, 1);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) Fail(r.release());
  return std::make_unique<PgCursor>(this, jetSql, std::move(r));
}

int PgConnection::Execute(const QString& jetSql, const QVariantList& params, int options, QSet<QString>* writes) {
  FlushPending();
  const Prepared p = PrepareJet(jetSql);
  Told(jetSql);
  const int changed = InWrite([&]() -> int {
    Result r = Statement(p, params, 0);
    if (!Succeeded(r.get())) {
      // Without fail-on-error a row the server refuses is skipped, as the
      // file's engine skips it; the statement has undone itself.
      const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
      if (!(options & dbFailOnError) && PQstatus(pg) == CONNECTION_OK && CodeOf(state) == kvdbConstraint) return 0;
      Fail(r.release());
    }
    return std::atoi(PQcmdTuples(r.get()));
  });
  if (changed <= 0) return 0;
  const QString table = WrittenTable(jetSql);
  if (!table.isEmpty()) writes->insert(table);
  return changed;
}

// ---- Bulk inserts ------------------------------------------------------------------

// Inside a transaction the rows of an insert with a column list are kept
// and sent many at once (PgConnection::Keep); anything else runs row by
// row, each row a statement of its own.
class PgBulk : public BulkImpl {
 public:
  PgBulk(PgConnection* c, QString jetSql) : m_c(c), m_sql(std::move(jetSql)) {
    m_count = m_c->PrepareJet(m_sql).params;
    if (m_c->watch.refuse && m_c->watch.refuse()) throw CKvDbException(kvdbAuth, QStringLiteral("not authorized"));
    m_values.resize(m_count);
  }
  ~PgBulk() override {
    // Rows still kept go later without a handler: a refusal among them
    // throws then.
    if (m_c->pending.owner == this) m_c->pending.owner = nullptr;
  }
  void BindLong(int i, qint64 v) override { Put(i, v); }
  void BindDouble(int i, double v) override { Put(i, v); }
  void BindText(int i, const QString& v) override { Put(i, v); }
  void BindUtf8(int i, const char* p, qsizetype n) override { Put(i, QString::fromUtf8(p ? p : "", n)); }
  void BindNull(int i) override { Put(i, QVariant()); }
  void Bind(const QVariantList& values) override {
    if (values.size() != m_count)
      throw CKvDbException(kvdbRange,
                           QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个").arg(m_count).arg(values.size()));
    m_values = values;
  }
  bool Insert(qint64 nRow, QString* error) override {
    if (m_c->depth > 0 && !m_c->lost && m_c->ManyRowsForm(m_sql)) {
      m_c->Keep(this, m_sql, m_values, nRow);
      return true;
    }
    m_c->FlushPending();
    const PgConnection::Prepared p = m_c->PrepareJet(m_sql);
    m_c->Told(m_sql, false);
    return m_c->InWrite([&]() -> bool {
      // A row the server refuses is skipped and the transaction goes on.
      Result r = m_c->Statement(p, m_values, 0);
      if (!Succeeded(r.get())) {
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        if (PQstatus(m_c->pg) == CONNECTION_OK && CodeOf(state) == kvdbConstraint) {
          *error = MessageOf(r.get(), m_c->pg);
          return false;
        }
        m_c->Fail(r.release());
      }
      return true;
    });
  }
  void Flush() override { m_c->FlushPending(); }

 private:
  void Put(int i, const QVariant& v) {
    if (i >= 0 && i < m_values.size()) m_values[i] = v;
  }
  PgConnection* m_c;
  QString m_sql;
  int m_count = 0;
  QVariantList m_values;
};

// ---- Many rows at once ---------------------------------------------------------------

namespace {

// What one flush sends at most: the JSON text of its rows.
constexpr qsizetype kMaxPendingBytes = 32 * 1024 * 1024;

}  // namespace

const PgConnection::Prepared* PgConnection::ManyRowsForm(const QString& jetSql) {
  const QString key = QChar(1) + jetSql;
  auto it = prepared.constFind(key);
  if (it != prepared.constEnd()) return it->name.isEmpty() ? nullptr : &it.value();
  const Prepared row = PrepareJet(jetSql);
  Prepared many;  // without a name: none
  const kvjet::ServerStatement st = kvjet::TranslateForServer(jetSql, schemaVersion);
  if (!row.name.isEmpty() && st.sql.size() == 1) {
    // The types the server gave the row's "?"s where they stand.
    Result described(PQdescribePrepared(pg, row.name.constData()));
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) Fail(described.release());
    QByteArrayList oids;
    for (int i = 0; i < PQnparams(described.get()); ++i) oids << QByteArray::number(PQparamtype(described.get(), i));
    LearnTypeNames(oids);
    QList<QByteArray> types;
    for (int i = 0; i < PQnparams(described.get()); ++i) types << typeNames.value(PQparamtype(described.get(), i));
    const QByteArray sql = kvjet::ServerManyRowsSql(st.sql.first(), types);
    if (!sql.isEmpty()) {
      if (prepared.size() > 400) {
        Own("DEALLOCATE ALL");
        prepared.clear();
      }
      many.name = "kv" + QByteArray::number(++nextStatement);
      many.params = 1;
      PrepareTyped(many.name, sql, {});  // its one value is typed in its text
    }
  }
  auto done = prepared.insert(key, many);
  return done->name.isEmpty() ? nullptr : &done.value();
}

void PgConnection::Keep(BulkImpl* bulk, const QString& jetSql, const QVariantList& values, qint64 number) {
  // Rows of another statement, or of one whose handler is not this one's,
  // go first.
  if (!pending.Empty() && (pending.jetSql != jetSql || (pending.owner != bulk && (pending.owner || bulk->refusedLater))))
    FlushPending();
  if (pending.Empty()) pending.jetSql = jetSql;
  pending.owner = bulk;
  pending.starts.push_back(pending.body.size());
  if (PrepareJet(jetSql).clock > 0) {
    QVariantList all = values;
    all << KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    AppendJsonRow(all, &pending.body);
  } else {
    AppendJsonRow(values, &pending.body);
  }
  pending.body.append(',');
  pending.values.push_back(values);
  pending.numbers.push_back(number);
  if (pending.body.size() >= kMaxPendingBytes) FlushPending();
}

void PgConnection::FlushPending() {
  if (pending.Empty()) return;
  // Whatever happens, the rows are no longer kept.
  const Pending rows = std::exchange(pending, Pending());
  SendRows(rows, 0, rows.starts.size(), false);
}

// All the rows in one statement; when the server refuses a row among them,
// each half in turn, down to the refused rows, which go alone as the
// statement of one row does and are reported in its words. A half is known
// to hold a refused row when the other half of a refused whole went in: it
// is split at once. True when every row went in.
bool PgConnection::SendRows(const Pending& rows, size_t from, size_t to, bool refused) {
  if (to - from == 1) return SendRow(rows, from);
  const Prepared* many = ManyRowsForm(rows.jetSql);
  if (!many) {
    bool all = true;
    for (size_t i = from; i < to; ++i) all = SendRow(rows, i) && all;
    return all;
  }
  if (!refused) {
    const Prepared form = *many;
    const qsizetype begin = rows.starts[from];
    const qsizetype end = to < rows.starts.size() ? rows.starts[to] : rows.body.size();
    QByteArray json;
    json.reserve(end - begin + 2);
    json.append('[');
    json.append(rows.body.constData() + begin, end - begin - 1);  // without the last comma
    json.append(']');
    Told(rows.jetSql, false);
    Result r = Statement(form, {QVariant(json)}, 0);
    if (Succeeded(r.get())) return true;
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (PQstatus(pg) != CONNECTION_OK || CodeOf(state) != kvdbConstraint) Fail(r.release());
  }
  const size_t middle = from + (to - from) / 2;
  const bool first = SendRows(rows, from, middle, false);
  SendRows(rows, middle, to, first);
  return false;
}

bool PgConnection::SendRow(const Pending& rows, size_t i) {
  const Prepared p = PrepareJet(rows.jetSql);
  Told(rows.jetSql, false);
  Result r = Statement(p, rows.values[i], 0);
  if (Succeeded(r.get())) return true;
  const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
  if (PQstatus(pg) != CONNECTION_OK || CodeOf(state) != kvdbConstraint) Fail(r.release());
  CKvRefusedRow refused{rows.numbers[i], rows.values[i], MessageOf(r.get(), pg)};
  // Nobody asked: the write fails here, and the rows after it stay unsent.
  if (!rows.owner || !rows.owner->refusedLater) throw CKvDbException(kvdbConstraint, refused.error);
  rows.owner->refusedLater(refused);
  return false;
}

std::unique_ptr<BulkImpl> PgConnection::Bulk(const QString& jetSql, QSet<QString>* writes) {
  auto bulk = std::make_unique<PgBulk>(this, jetSql);
  const QString table = WrittenTable(jetSql);
  if (!table.isEmpty()) writes->insert(table);
  return bulk;
}

// ---- The cursor ------------------------------------------------------------------------

PgCursor::PgCursor(PgConnection* c, QString jetSql, Result result, bool onePlan)
    : m_c(c), m_jet(std::move(jetSql)), m_result(std::move(result)), m_onePlan(onePlan) {
  Describe();
}

void PgCursor::Describe() {
  const int n = PQnfields(m_result.get());
  m_columns.clear();
  m_wire.clear();
  m_names.clear();
  for (int i = 0; i < n; ++i) {
    const QString name = QString::fromUtf8(PQfname(m_result.get(), i));
    // The hidden row number the server's tables carry stays out of "*".
    if (name == QLatin1String(kvjet::kServerRowIdColumn) && !m_jet.contains(name, Qt::CaseInsensitive)) continue;
    m_columns.push_back(i);
  }
  // Columns are read by the cursor's own numbering: keep only the shown.
  m_wire.resize(m_columns.size());
  for (size_t k = 0; k < m_columns.size(); ++k) {
    m_wire[k] = m_c->WireOf(PQftype(m_result.get(), m_columns[k]));
    m_names << QString::fromUtf8(PQfname(m_result.get(), m_columns[k]));
  }
  m_scratch.assign(m_columns.size(), QByteArray());
  m_row = -1;
}

void PgCursor::Rebind(const QVariantList& params) {
  m_c->FlushPending();
  const PgConnection::Prepared p = m_c->PrepareJet(m_jet);
  m_c->Told(m_jet, false);
  // As the first run: inside a transaction a failing run undoes itself alone.
  Result r = m_onePlan ? m_c->RunOnePlan(p, params, 1) : m_c->Statement(p, params, 1);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) m_c->Fail(r.release());
  m_result = std::move(r);
  m_row = -1;
}

// ---- Work alone ------------------------------------------------------------------------

// A session's own locks never conflict with each other: the exclusive
// holder lock is granted to this connection, which holds the shared one,
// exactly when no other session (another program, another PC) holds it.
bool PgConnection::TakeAlone() {
  if (exclusive) return true;
  Result r = Own("SELECT pg_try_advisory_lock(" + QByteArray::number(kHolderLockClass) + "," +
                 QByteArray::number(yearKey) + ")");
  alone = std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
  return alone;
}

void PgConnection::LeaveAlone() {
  if (!alone) return;
  alone = false;
  try {
    Own("SELECT pg_advisory_unlock(" + QByteArray::number(kHolderLockClass) + "," + QByteArray::number(yearKey) + ")");
  } catch (const CKvDbException&) {
    // A connection that went took its locks with it.
  }
}

// ---- Compaction ------------------------------------------------------------------------

void PgConnection::Compact() {
  FlushPending();
  // VACUUM runs only outside a transaction block, one table at a time.
  if (depth > 0) throw CKvDbException(kvdbMisuse, QStringLiteral("事务中不能整理数据"));
  Result r = Own(
      "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = 'r' "
      "ORDER BY c.oid");
  for (int i = 0; i < PQntuples(r.get()); ++i)
    Own("VACUUM (ANALYZE) " + QByteArray(PQgetvalue(r.get(), i, 0)));
}

// ---- The schema ---------------------------------------------------------------------

QStringList PgConnection::TableNames() {
  Result r = Own(kvjet::ServerTableNamesSql().toUtf8());
  QStringList names;
  for (int i = 0; i < PQntuples(r.get()); ++i) names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
  return names;
}

std::vector<CKvFieldInfo> PgConnection::Fields(const QString& table) {
  Result r = OwnWith(kvjet::ServerFieldsSql().toUtf8(), {kvjet::ServerName(table).toUtf8()});
  std::vector<CKvFieldInfo> fields;
  for (int i = 0; i < PQntuples(r.get()); ++i)
    fields.push_back(kvjet::ServerFieldFromCatalog(QString::fromUtf8(PQgetvalue(r.get(), i, 0)),
                                                   QString::fromUtf8(PQgetvalue(r.get(), i, 1)),
                                                   QString::fromUtf8(PQgetvalue(r.get(), i, 2))));
  if (fields.empty()) throw CKvDbException(kvdbError, QStringLiteral("表“%1”不存在").arg(table));
  return fields;
}

// The year's catalogue as the file keeps it: tables, the Jet indexes and
// the triggers, by the names the server stores (ServerName: the names as
// created, ASCII letters lower-cased), straight from the server's own
// catalogue, all of them in one statement: one text for any list of
// objects (the kinds and names bound as one JSON array of pairs), prepared
// once.
bool PgConnection::HasObjects(const QList<KvSchemaName>& objects) {
  if (objects.isEmpty()) return true;
  QByteArray wanted = "[";
  for (const KvSchemaName& o : objects) {
    const QString stored = kvjet::ServerName(
        o.kind == KvSchemaObject::Index ? QStringLiteral("jetidx_%1_%2").arg(o.table, o.name) : o.name);
    const QString kind = o.kind == KvSchemaObject::Table ? "r" : o.kind == KvSchemaObject::Index ? "i" : "t";
    if (wanted.size() > 1) wanted += ',';
    AppendJsonRow({kind, stored}, &wanted);
  }
  wanted += ']';
  Result r = OwnPrepared(
      "SELECT count(*) FROM jsonb_array_elements($2::jsonb) w WHERE EXISTS (SELECT 1 FROM pg_class c "
      "WHERE c.relnamespace = to_regnamespace(quote_ident($1)) AND c.relname = w->>1 AND c.relkind::text = w->>0) "
      "OR (w->>0 = 't' AND EXISTS (SELECT 1 FROM pg_trigger g JOIN pg_class t ON t.oid = g.tgrelid "
      "WHERE t.relnamespace = to_regnamespace(quote_ident($1)) AND g.tgname = w->>1 AND NOT g.tgisinternal))",
      {schema.toUtf8(), wanted});
  return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong() == objects.size();
}

QStringList PgConnection::IndexSignatures() {
  Result r = Own("SELECT tbl_name, name, sql FROM sqlite_master WHERE type = 'index'");
  QStringList out;
  // The columns' names as their table was created, by the server's folded
  // names.
  QHash<QString, QHash<QString, QString>> created;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const QString table = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    if (!created.contains(table)) {
      QHash<QString, QString>& names = created[table];
      for (const CKvFieldInfo& f : Fields(table)) names.insert(kvjet::ServerName(f.name), f.name);
    }
    QString columns = QString::fromUtf8(PQgetvalue(r.get(), i, 2));
    columns = columns.mid(columns.lastIndexOf(u'(') + 1);
    columns.chop(columns.size() - columns.lastIndexOf(u')'));
    // The columns as the definition named them: the server's own words for
    // the order of empty values and its quotes are no part of them.
    columns.remove(QStringLiteral(" NULLS FIRST")).remove(QStringLiteral(" NULLS LAST")).remove(u'"');
    QStringList parts = columns.split(QStringLiteral(", "));
    for (QString& part : parts) {
      const qsizetype blank = part.indexOf(u' ');
      const QString name = blank < 0 ? part : part.left(blank);
      part = created[table].value(name, name) + (blank < 0 ? QString() : part.mid(blank));
    }
    out << table.toUpper() + u':' + QString::fromUtf8(PQgetvalue(r.get(), i, 1)) + u'(' + parts.join(u',') + u')';
  }
  out.sort();
  return out;
}

// ---- Copies between years of one server ------------------------------------------------

QString PgConnection::LinkSource(Connection* src) {
  auto* s = dynamic_cast<PgConnection*>(src);
  if (!s) return QString();
  // Two years of one database: one statement reads the other schema.
  const CKvServerLocator a = locator.WithName(QString()), b = s->locator.WithName(QString());
  if (a.ToString() != b.ToString()) return QString();
  return s->schema;
}

void PgConnection::EngineCopy(const QString& table, const QString& from, const std::vector<CopyColumn>& cols,
                              bool sameDefinition, const KvCopyProgress& progress) {
  auto name = [](const CopyColumn& col) { return QString::fromUtf8(QuoteIdent(kvjet::ServerName(col.name))); };
  // A key as the file compares keys: texts without their trailing blanks
  // and ignoring ASCII case, an empty value as an empty text or 0.
  auto keyOf = [&](const CopyColumn& col, const QString& alias) {
    const QString n = alias + u'.' + name(col);
    return col.kind == CopyKind::Text ? QStringLiteral("(coalesce(rtrim(%1,' '),'')::citext COLLATE \"C\")").arg(n)
                                      : QStringLiteral("coalesce(%1,0)").arg(n);
  };
  QStringList names, values, sourceKeys, keysMatch, keyNames;
  for (const CopyColumn& col : cols) {
    const QString n = name(col);
    names << n;
    // Texts go across right-trimmed, as the program reads them.
    values << (col.kind == CopyKind::Text ? QStringLiteral("rtrim(s.%1,' ')").arg(n) : QStringLiteral("s.") + n);
    if (!col.key) continue;
    sourceKeys << keyOf(col, QStringLiteral("s"));
    keysMatch << keyOf(col, QStringLiteral("d")) + QStringLiteral(" = ") + keyOf(col, QStringLiteral("s"));
    keyNames << n;
  }
  const QString target =
      QString::fromUtf8(QuoteIdent(schema)) + u'.' + QString::fromUtf8(QuoteIdent(kvjet::ServerName(table)));
  const QString source =
      QString::fromUtf8(QuoteIdent(from)) + u'.' + QString::fromUtf8(QuoteIdent(kvjet::ServerName(table)));
  QString sql = QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM %4 s ORDER BY s.kv_rowid")
                    .arg(target, names.join(u','), values.join(u','), source);
  // A key already there (or earlier in the copy) is skipped: the first row
  // of each key goes, and the rows go in the source's order, as the file
  // copies them.
  if (!sourceKeys.isEmpty()) {
    sql = QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM (SELECT DISTINCT ON (%5) * FROM %4 s ORDER BY %5, s.kv_rowid) s "
                         "WHERE NOT EXISTS (SELECT 1 FROM %1 d WHERE %6) ORDER BY s.kv_rowid")
              .arg(target, names.join(u','), values.join(u','), source, sourceKeys.join(u','),
                   keysMatch.join(QStringLiteral(" AND ")));
  }
  Q_UNUSED(sameDefinition);
  FlushPending();
  Result r = Own(sql.toUtf8());
  const int copied = std::atoi(PQcmdTuples(r.get()));
  if (copied > 0) RecordChanges(this, {table});
  if (!progress) return;
  if (keyNames.isEmpty()) {
    // Without keys the progress has nothing to show but the count.
    for (int i = 0; i < copied; ++i) progress(QString());
    return;
  }
  // With keys it hears the key of every source row, copied or skipped, in
  // the source's order, as the file tells it.
  const QByteArray read = QStringLiteral("SELECT %1 FROM %2 s ORDER BY s.kv_rowid").arg(keyNames.join(u','), source).toUtf8();
  Told(QString::fromUtf8(read));
  Result keys(PQexecParams(pg, read.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1));
  if (PQresultStatus(keys.get()) != PGRES_TUPLES_OK) Fail(keys.release());
  PgCursor rows(this, QString(), std::move(keys));
  while (rows.Next()) {
    QString keyText;
    for (int i = 0; i < rows.ColumnCount(); ++i) keyText += rows.Text(i) + QStringLiteral("  ");
    progress(keyText);
  }
}

// ---- Opening, making and listing years --------------------------------------------------

namespace {

// A connection for the year `loc` names: a resting session of its server
// when `reuse` finds one (*pReused then says so), else a new one.
std::shared_ptr<PgConnection> ConnectYear(const CKvServerLocator& loc, bool reuse, bool* pReused = nullptr) {
  auto conn = std::make_shared<PgConnection>();
  conn->locator = loc;
  conn->schema = loc.name;
  conn->yearKey = YearKey(loc.name);
  conn->path = loc.ToString();
  Session s = reuse ? TakeResting(PasswordKey(loc), loc.name) : Session();
  if (pReused) *pReused = s.pg != nullptr;
  if (s.pg) {
    conn->pg = s.pg;
    conn->sessionSchema = s.schema;
    conn->schemaOid = s.schemaOid;
    conn->prepared = std::move(s.prepared);
    conn->nextStatement = s.nextStatement;
    conn->wires = std::move(s.wires);
  } else {
    conn->pg = ConnectAsking(loc);
  }
  return conn;
}

// A connection to the server alone (listing, dropping, testing years): a
// resting session of the server, or a new one, which rests afterwards.
struct ServerOnly {
  PGconn* pg = nullptr;
  explicit ServerOnly(const CKvServerLocator& loc) : m_loc(loc) {
    m_session = TakeResting(PasswordKey(loc), loc.name);
    m_reused = m_session.pg != nullptr;
    if (!m_session.pg) {
      m_session.server = PasswordKey(loc);
      m_session.pg = ConnectAsking(loc);
    }
    pg = m_session.pg;
  }
  ~ServerOnly() { PutToRest(std::move(m_session)); }
  ServerOnly(const ServerOnly&) = delete;
  ServerOnly& operator=(const ServerOnly&) = delete;
  Result Exec(const char* sql, const QList<QByteArray>& values = {}) {
    std::vector<const char*> v;
    for (const QByteArray& b : values) v.push_back(b.constData());
    Result r(PQexecParams(pg, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
    ExecStatusType st = PQresultStatus(r.get());
    // A resting session that went meanwhile unnoticed is given up for a new
    // one before anything was done on it.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && m_reused && !m_used && SessionWent(pg, r.get())) {
      PQfinish(m_session.pg);
      m_session = Session();
      m_session.server = PasswordKey(m_loc);
      m_reused = false;
      m_session.pg = pg = ConnectAsking(m_loc);
      r.reset(PQexecParams(pg, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
      st = PQresultStatus(r.get());
    }
    m_used = true;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
      throw CKvDbException(CodeOf(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)), MessageOf(r.get(), pg));
    return r;
  }
  // Takes the year's holder lock exclusively while this object lives;
  // false when anybody holds the year.
  bool TakeExclusive(const QString& name) {
    Result r = Exec("SELECT pg_try_advisory_lock($1::int, $2::int)",
                    {QByteArray::number(kHolderLockClass), QByteArray::number(YearKey(name))});
    return std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
  }

 private:
  CKvServerLocator m_loc;
  Session m_session;
  bool m_reused = false;
  bool m_used = false;
};

}  // namespace

PgConnection::~PgConnection() {
  if (!pg) return;
  Session s;
  s.pg = pg;
  pg = nullptr;
  s.server = PasswordKey(locator);
  s.schema = sessionSchema;
  s.schemaOid = schemaOid;
  s.prepared = std::move(prepared);
  s.nextStatement = nextStatement;
  s.wires = std::move(wires);
  PutToRest(std::move(s));
}

std::shared_ptr<Connection> OpenServerYear(const CKvServerLocator& loc, bool exclusive) {
  bool reused = false;
  auto conn = ConnectYear(loc, true, &reused);
  conn->exclusive = exclusive;
  int version = 0;
  try {
    version = SetUpSession(conn.get(), exclusive);
  } catch (const CKvDbException& e) {
    // A resting session that went meanwhile unnoticed: a new one.
    if (!reused || e.Code() != kvdbIoErr) throw;
    conn = ConnectYear(loc, false);
    conn->exclusive = exclusive;
    version = SetUpSession(conn.get(), exclusive);
  }
  conn->schemaVersion = version;
  if (version < kvjet::kServerSchemaVersion) {
    if (UpgradeSchema(conn.get())) conn->schemaVersion = kvjet::kServerSchemaVersion;
    // Statements prepared here before read through the functions replaced.
    if (!conn->prepared.isEmpty()) {
      conn->prepared.clear();
      Result gone(PQexec(conn->pg, "DEALLOCATE ALL"));
      if (PQresultStatus(gone.get()) != PGRES_COMMAND_OK) conn->Fail(gone.release());
    }
  }
  return conn;
}

std::shared_ptr<Connection> CreateServerYear(const CKvServerLocator& loc) {
  auto conn = ConnectYear(loc, false);
  if (SchemaExists(conn->pg, loc.name))
    throw CKvDbException(kvdbCantOpen, QStringLiteral("服务器上已有年度数据“%1”").arg(loc.name));
  // The database's own needs (the case-blind text type) once, then the
  // year's schema with the functions its statements call, whole or not at
  // all.
  for (const QString& sql : kvjet::ServerDatabaseSql()) conn->Own(sql.toUtf8());
  conn->Own("BEGIN");
  try {
    conn->Own("CREATE SCHEMA " + QuoteIdent(loc.name));
    for (const QString& sql : kvjet::ServerSchemaSql(loc.name)) conn->Own(sql.toUtf8());
    conn->Own("COMMIT");
  } catch (...) {
    if (PQstatus(conn->pg) == CONNECTION_OK) Result r(PQexec(conn->pg, "ROLLBACK"));
    throw;
  }
  conn->schemaVersion = SetUpSession(conn.get(), false);
  return conn;
}

QStringList ListServerYears(const CKvServerLocator& loc) {
  ServerOnly server(loc);
  // A year is a schema that holds the file's catalogue view.
  Result r = server.Exec(
      "SELECT n.nspname FROM pg_namespace n WHERE EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = n.oid "
      "AND c.relname = 'sqlite_master' AND c.relkind = 'v')");
  QStringList names;
  for (int i = 0; i < PQntuples(r.get()); ++i) names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
  names.sort();
  return names;
}

bool ServerYearExists(const CKvServerLocator& loc) {
  ServerOnly server(loc);
  return PQntuples(server.Exec("SELECT 1 FROM pg_namespace WHERE nspname = $1", {loc.name.toUtf8()}).get()) > 0;
}

bool IsServerYearInUse(const CKvServerLocator& loc) {
  try {
    ServerOnly server(loc);
    return !server.TakeExclusive(loc.name);
  } catch (const CKvDbException&) {
    return false;
  }
}

bool DropServerYear(const CKvServerLocator& loc) {
  try {
    ServerOnly server(loc);
    if (!server.TakeExclusive(loc.name)) return false;
    server.Exec(("DROP SCHEMA " + QuoteIdent(loc.name) + " CASCADE").constData());
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

bool RenameServerYear(const CKvServerLocator& source, const CKvServerLocator& target) {
  try {
    if (source.WithName(QString()).ToString() != target.WithName(QString()).ToString()) return false;
    ServerOnly server(target);
    if (!server.TakeExclusive(source.name) || !server.TakeExclusive(target.name)) return false;
    // The server refuses a name that is taken: nothing is ever replaced.
    server.Exec(("ALTER SCHEMA " + QuoteIdent(source.name) + " RENAME TO " + QuoteIdent(target.name)).constData());
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

qint64 ServerYearSize(const CKvServerLocator& loc) {
  ServerOnly server(loc);
  Result r = server.Exec(
      "SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c JOIN pg_namespace n "
      "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind IN ('r', 'm')",
      {loc.name.toUtf8()});
  return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool ReplaceServerYear(const CKvServerLocator& source, const CKvServerLocator& target) {
  try {
    if (source.WithName(QString()).ToString() != target.WithName(QString()).ToString()) return false;
    ServerOnly server(target);
    if (!server.TakeExclusive(target.name) || !server.TakeExclusive(source.name)) return false;
    // The old year goes and the new one takes its name in one transaction:
    // a PC that opens the year finds one or the other, whole.
    server.Exec("BEGIN");
    try {
      server.Exec(("DROP SCHEMA IF EXISTS " + QuoteIdent(target.name) + " CASCADE").constData());
      server.Exec(("ALTER SCHEMA " + QuoteIdent(source.name) + " RENAME TO " + QuoteIdent(target.name)).constData());
      server.Exec("COMMIT");
    } catch (...) {
      Result r(PQexec(server.pg, "ROLLBACK"));
      throw;
    }
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

}  // namespace kvdata_detail

void KvSetServerPasswordQuestion(KvServerPasswordQuestion question) {
  auto& pw = kvdata_detail::ThePasswords();
  QMutexLocker l(&pw.lock);
  pw.question = std::move(question);
}

int KvServerConnectionsMade() { return kvdata_detail::ConnectionsMade().load(); }
