#pragma once
// The Jet SQL dialect over SQLite.
//
// The program's statements are written in Jet SQL. Translate() turns one
// statement into SQLite SQL, touching only what the engines read apart:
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
#include <QString>

struct sqlite3;

namespace kvjet {

// Throws CKvDbException for an unterminated literal or identifier, for a
// text that does not begin with a keyword (a leading ";" or comment), and for
// the engine's own statements that Jet never had (PRAGMA, ATTACH, DETACH,
// EXPLAIN and transaction control: transactions go through CKvDatabase).
// Each connection's authorizer refuses the same actions again when they come
// from a caller, whatever the text looks like.
QString Translate(const QString& jetSql);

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

}  // namespace kvjet
