#pragma once
// Inside the data layer only: the pieces the translators of the two engines
// share (jetsql.cpp for the file, jetsql_server.cpp for the server) and the
// table that says where the engines differ.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace kvjet {

// ---- Where the engines differ ------------------------------------------------
// One table per engine. The translators read their engine's table for what
// is data; what needs code of its own (the server's ordering, its rowid, its
// parameters) lives in the engine's translator.
struct JetDialectTable {
  // Types: the declared type of a column of a Jet type (KvJetType) and width,
  // and a declared type read back from the engine's catalog.
  QString (*declaredType)(int jetType, int size);
  int (*jetTypeFromDeclared)(const QString& declared, int* size, bool* autoIncrement);
  // Quoting: a table, column or index name as the engine reads it.
  QString (*quoteName)(const QString& name);
  // Collation: what a text column's definition adds so that its texts
  // compare ignoring ASCII case.
  const char* textCollation;
  // Functions: the Jet name (lower case) -> the engine's function.
  const QHash<QString, QString>& (*functions)();
  // Refusals: the first words of statements the engine knows but Jet never
  // had (the same on both engines).
  const QStringList& (*refused)();
};

const JetDialectTable& FileDialect();
const JetDialectTable& ServerDialect();

// The statements refused on both engines: they would re-key a file, reach
// other files or schemas, or end the program's transactions behind its back.
const QStringList& RefusedStatements();

namespace detail {

// ---- Tokens --------------------------------------------------------------------

enum class Kind { Space, Word, Quoted, String, Number, Param, Op };

struct Token {
  Kind kind;
  QString text;
};

// The Jet text as tokens. Double-quoted and #...# literals become text
// literals, `name` becomes [name] (or `name` when it holds "]"); a "-" or
// "*" right after "-", "/" or "\" is kept apart, so that no comment starts.
// Throws CKvDbException for an unterminated literal or name.
std::vector<Token> Tokenize(const QString& sql);

bool WordIs(const Token& t, const char* word);
// Index of the next non-space token at or after `i`; tokens.size() when none.
size_t NextSolid(const std::vector<Token>& tokens, size_t i);
// The name a Quoted token or a word stands for.
QString UnquoteName(const Token& t);

// -1: counter; 0: not a Jet type name; else the KvJetType.
int JetTypeOfName(const QString& name);

const QSet<QString>& Keywords();
bool IsKeyword(const Token& t);

// ---- The statement as a tree of parenthesised groups ---------------------------

struct Node {
  Token tok;
  bool group = false;
  bool closed = false;
  std::vector<Node> kids;
  QString limit;  // a group's "Top n" as a Limit at its end
};

// Nodes read and made.
bool IsSpace(const Node& n);
bool NodeWord(const Node& n, const char* w);
bool NodeOp(const Node& n, const char* op);
// Whether a group is a sub-query: "(Select ...)".
bool IsSubquery(const Node& n);
// Index of the next node at or after `i` that is no blank; seq.size() when none.
size_t SolidAt(const std::vector<Node>& seq, size_t i);
Node BlankNode();
Node WordNode(const QString& text);
Node OpNode(const QString& text);
Node GroupNode(std::vector<Node> kids);

std::vector<Node> BuildTree(const std::vector<Token>& tokens);
// Select [Distinct] Top n: takes n out of the level's first Select and
// returns it (empty when none).
QString TakeTop(std::vector<Node>& seq);
// The same in every group, into the group's limit.
void TakeTops(std::vector<Node>& seq);
// Whether the select item seq[begin, end) already has a name: a plain
// column, "*", or an alias after As.
bool SelectItemNamed(const std::vector<Node>& seq, size_t begin, size_t end);

// Texts that differ in ASCII case alone fall in one group (and are one
// Distinct row); which spelling the group shows would be that of whichever
// row each engine read last. Every select item, or operand of one, that is
// a key of its select's Group By is given through `spell`, which makes it
// the smallest of the group's spellings by their bytes; a Distinct select
// (no aggregate, "*" or parameter in its items) becomes the Group By of
// its items first, and a Union the Group By of its columns over the Union
// All of its selects. A plain name keeps its column's name. `quote` writes
// a name the pass makes as the engine reads it.
using SpellGroupKey = std::vector<Node> (*)(std::vector<Node> expr);
void SpellGroupKeys(std::vector<Node>& seq, SpellGroupKey spell, QString (*quote)(const QString& name));

// ---- Segments: what lies between two boundaries of a level ----------------------
// A segment's operands and the operators between them, as emitted text.
struct SegmentUnit {
  QString text;
  QChar op;  // '+', '-', '&' when this unit is such an operator, else null
  bool isOperator = false;
  bool isOperand = false;  // an operand whose text the operator before it holds already
};
// One term of a sum, with the operator before it (null for the first).
struct SegmentTerm {
  QChar op;
  QString text;
};
// The units split at the binary "&" (the outer list) and, inside, at the
// binary "+" and "-" (an operator is binary when it follows an operand).
std::vector<std::vector<SegmentTerm>> SplitSegmentTerms(const std::vector<SegmentUnit>& units);
// The terms as jet_add(...) for "+" and "-" as it is.
QString AdditiveTerms(const std::vector<SegmentTerm>& terms);
// `out` with the blanks that led and trailed seq[begin, end), so that
// neighbouring words stay apart.
QString WithSegmentBlanks(const std::vector<Node>& seq, size_t begin, size_t end, const QString& out);

}  // namespace detail

}  // namespace kvjet
