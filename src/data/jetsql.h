#pragma once
// The Jet SQL dialect over the two engines: the embedded file (SQLite) and
// the office server (PostgreSQL).
//
// The program's statements are written in Jet SQL. One translator turns a
// statement into either engine's SQL, reading a table per engine for types,
// quoting, collation, functions and refusals (jetsql_p.h). For the file,
// Translate() touches only what the engines read apart:
//  - Jet type names in CREATE TABLE / ALTER TABLE ADD become declared types
//    that give the right affinity and still name the Jet type (so table
//    definitions report Jet types back); text columns compare ignoring case
//    and refuse a value longer than their width in GBK bytes;
//  - index names live in their table's namespace (an index may be named like
//    its table): CREATE INDEX x ON t / DROP INDEX x ON t;
//  - "+" between texts concatenates (jet_add), "&" concatenates (jet_concat);
//  - Jet functions (Mid, Left, Right, Len, Val, IIf, Instr, ...) map to
//    registered functions; Like takes Jet patterns (registered "like");
//  - double-quoted and #...# literals become text literals, Mod becomes %,
//    "/" divides whole numbers exactly, True/False become 1/0, DistinctRow
//    becomes Distinct, Top n becomes a Limit n of its own query or sub-query;
//  - an unnamed computed column gets the Jet name "Expr" + (1000 + position);
//  - texts made by functions (Trim, Mid, Left, UCase, ...) and by "&" compare
//    ignoring case, as Jet compared every text;
//  - `name` (a "`" doubled inside) quotes any name, "]" included: the one
//    quoting of names both Jet and the engine read.
// Nothing inside a string literal is ever rewritten.
//
// The server's form (TranslateForServer) keeps the same results:
//  - names: every table, column, index and trigger name is lower-cased
//    (ASCII letters only, as the file compares names) and quoted, so that
//    KNO, kno and [Kno] reach one column; the name as created is kept in the
//    object's comment, which the catalog reads give back;
//  - types: texts are citext in the "C" collation (equal ignoring ASCII case,
//    as the file's NOCASE), a Text(n) column's a type of the year's own over
//    it, jet_text_n, that checks the file's width in GBK bytes; whole
//    numbers bigint, reals double precision;
//  - every table has a first, hidden column kv_rowid (an identity under a
//    unique index): the file's rowid, and the order of a plain single-table
//    select;
//  - ordering and the range compares (<, >, Between, Min, Max) go by the
//    GBK bytes with ASCII letters upper-cased, as the file's collation;
//  - the functions (jet_*) are SQL functions installed in each year's
//    schema (ServerSchemaSql); "?" becomes $1..$n; Now() and Date() read one
//    more parameter that the engine fills from the program's clock;
//  - Like is the operator ~~~ over Jet's patterns; "/", "\" and Mod by 0
//    give Null; IS between values is equality or both Null; groups and
//    distinct rows come ordered by their values; an insert without a column
//    list leaves the rowid to the server;
//  - an index gets a twin over its texts' sort keys (<index>__ord) for the
//    order and the ranges; a trigger becomes a plpgsql function and a row
//    trigger, which DROP TRIGGER drops with the function.
// The engine on the server binds numbers with their types (bigint, double
// precision) and texts untyped (the statement gives them their type: a text
// compared with a text column is citext), reads booleans as 1 and 0, reads
// reals exactly (extra_float_digits of 1 or more: no text the functions make
// depends on it) and keeps the session's search path (ServerSearchPath) and
// standard_conforming_strings (on).
#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

struct sqlite3;
struct CKvFieldInfo;

namespace kvjet {

enum class JetDialect { File, Server };

// Throws CKvDbException for an unterminated literal or identifier, for a
// text that does not begin with a keyword (a leading ";" or comment), and for
// the engine's own statements that Jet never had (PRAGMA, ATTACH, DETACH,
// EXPLAIN and transaction control: transactions go through CKvDatabase).
// Each connection's authorizer refuses the same actions again when they come
// from a caller, whatever the text looks like.
QString Translate(const QString& jetSql);
// The statement in `dialect`'s SQL: for the file as above; for the server
// its statements (TranslateForServer) joined by ";\n".
QString Translate(const QString& jetSql, JetDialect dialect);

// ---- The server ---------------------------------------------------------------

// One Jet statement in the server's SQL.
struct ServerStatement {
  // Run in order, in one transaction: one statement, or several for a table
  // definition (the table and the comments that keep its names) and a
  // trigger (its function and the trigger itself).
  QStringList sql;
  // The Jet text's "?", numbered $1..$n in order.
  int parameters = 0;
  // The $n the program's clock fills (Now, Date), as "yyyy-MM-dd hh:mm:ss"
  // text; 0 when the statement reads no clock. Always parameters + 1.
  int clockParameter = 0;
  // A query that changes nothing (PrepareQuery may run it).
  bool readOnly = false;
};

// Throws CKvDbException for what Translate refuses, and on the server also
// for any statement that is not a query, an insert, update or delete, or a
// table, index or trigger definition; for a second statement; for names of
// another schema or of the server's own catalog; and for functions the
// dialect does not know.
ServerStatement TranslateForServer(const QString& jetSql);
// The same for a year whose functions are of an older installation
// (ServerSchemaVersion): a form that only calls what that year has.
ServerStatement TranslateForServer(const QString& jetSql, int schemaVersion);

// The hidden first column of every table the server dialect makes. A
// reader leaves a result column of this name out (Select * reads it), and
// the catalog reads (ServerFieldsSql) leave it out.
inline constexpr char kServerRowIdColumn[] = "kv_rowid";

// A table, column or index name as the server stores it (ASCII letters
// lower-cased), unquoted.
QString ServerName(const QString& name);

// What a database needs once before any year (the citext extension, which
// a database owner may install) and what each year's schema needs before
// its first statement: the functions, operators and aggregates the
// translated SQL calls, and the catalog view sqlite_master the program
// reads. Run in order in one transaction, with the search path set to
// ServerSearchPath(schema).
QStringList ServerDatabaseSql();
QStringList ServerSchemaSql(const QString& schema);
// The installation's version, which ServerSchemaSql writes last into the
// schema's comment ("qcfee 10"). An older year (a smaller version, or a
// comment without one: the first) is brought up to date by running
// ServerSchemaSql over it again: every part of it replaces or keeps what is
// there.
inline constexpr int kServerSchemaVersion = 10;
// The version a schema's comment names.
int ServerSchemaVersion(const QString& comment);
QString ServerSchemaVersionText();
// The search path of a session on `schema`: the year first, then the
// extension's schema.
QString ServerSearchPath(const QString& schema);
// The bytes of the text `value` (a server expression) in GBK, GB18030 for
// characters outside it, Null for Null: the width rule of Text(n) columns
// (jet_gbklen, which gives 0 for Null and skips the conversion of an ASCII
// text; jet_fits, which a Text(n) column's check calls, compares it with
// the width).
QString ServerGbkBytesSql(const QString& value);

// Catalog reads on a session whose search path starts with the year:
// the year's tables as created, in the order created, without the derived
// kv__ tables (no parameters; one text column) ...
QString ServerTableNamesSql();
// ... and the fields of table $1 (ServerName of the table) in definition
// order without the hidden rowid: name, comment, server type.
QString ServerFieldsSql();
CKvFieldInfo ServerFieldFromCatalog(const QString& name, const QString& comment, const QString& serverType);

// The server's form `sql` of a one-row insert ("INSERT INTO t(columns)
// VALUES (...)") or delete by a condition ("DELETE FROM t WHERE ...") made
// the same work for many rows, which come as one JSON array of arrays bound
// as $1, each "$k" read from its row as the type `types[k-1]` the server
// gave it; empty for any other form.
QByteArray ServerManyRowsSql(const QString& sql, const QList<QByteArray>& types);

// Registers the functions and the collation the translated SQL relies on.
void RegisterFunctions(sqlite3* db);

// Declared SQLite type <-> Jet type (KvJetType) and width.
QString DeclaredTypeFor(int jetType, int size);
int JetTypeFromDeclared(const QString& declared, int* size, bool* autoIncrement);

// A number as the engine writes it in a text: whole numbers without a
// point, others with up to 15 significant digits (C locale).
QString NumberText(double v);

// Index name as stored in SQLite for Jet index `index` of table `table`.
QString StoredIndexName(const QString& table, const QString& index);

// Appends `jetSql` to the file QCFEE_RECORD_SQL names, once per distinct
// text and process; does nothing when the variable is not set (jetrecord.cpp).
void RecordStatement(const QString& jetSql);

}  // namespace kvjet
