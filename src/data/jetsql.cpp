#include "data/jetsql.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

#include "data/jetsql_p.h"
#include "data/kvdatabase.h"
#include "sqlite3.h"

namespace kvjet {

namespace detail {

// ---------------------------------------------------------------------------
// Tokens

bool IsWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }

// A name as the engine reads it: [name] as Jet wrote it, `name` when it
// holds a "]" or "`" (brackets have no escape).
QString QuoteName(const QString& name) {
  if (!name.contains(u']') && !name.contains(u'`')) return u'[' + name + u']';
  QString q = name;
  q.replace(u'`', QStringLiteral("``"));
  return u'`' + q + u'`';
}

std::vector<Token> Tokenize(const QString& sql) {
  std::vector<Token> out;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  auto fail = [](const char* what) {
    throw CKvDbException(SQLITE_ERROR, QStringLiteral("语法错误: %1").arg(QLatin1String(what)));
  };
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      qsizetype j = i;
      while (j < n && sql[j].isSpace()) ++j;
      out.push_back({Kind::Space, sql.mid(i, j - i)});
      i = j;
    } else if (c == u'\'') {
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n) fail("unterminated text literal");
        if (sql[j] == u'\'') {
          if (j + 1 < n && sql[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.push_back({Kind::String, sql.mid(i, j + 1 - i)});
      i = j + 1;
    } else if (c == u'"') {
      // Jet reads a double-quoted text as a text literal.
      QString content;
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n) fail("unterminated text literal");
        if (sql[j] == u'"') {
          if (j + 1 < n && sql[j + 1] == u'"') {
            content += u'"';
            j += 2;
            continue;
          }
          break;
        }
        content += sql[j++];
      }
      out.push_back({Kind::String, SqlQuote(content)});
      i = j + 1;
    } else if (c == u'#') {
      // A #...# date literal outside text literals.
      const qsizetype j = sql.indexOf(u'#', i + 1);
      if (j < 0) fail("unterminated date literal");
      out.push_back({Kind::String, SqlQuote(sql.mid(i + 1, j - i - 1))});
      i = j + 1;
    } else if (c == u'[') {
      const qsizetype j = sql.indexOf(u']', i + 1);
      if (j < 0) fail("unterminated name");
      out.push_back({Kind::Quoted, sql.mid(i, j + 1 - i)});
      i = j + 1;
    } else if (c == u'`') {
      // `name`, a doubled "`" standing for itself: the one quoting of names
      // that both Jet and the engine read, whatever the name holds.
      QString name;
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n) fail("unterminated name");
        if (sql[j] == u'`') {
          if (j + 1 < n && sql[j + 1] == u'`') {
            name += u'`';
            j += 2;
            continue;
          }
          break;
        }
        name += sql[j++];
      }
      out.push_back({Kind::Quoted, QuoteName(name)});
      i = j + 1;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
      qsizetype j = i;
      while (j < n && sql[j].isDigit()) ++j;
      if (j < n && sql[j] == u'.') {
        ++j;
        while (j < n && sql[j].isDigit()) ++j;
      }
      if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
        if (k < n && sql[k].isDigit()) {
          while (k < n && sql[k].isDigit()) ++k;
          j = k;
        }
      }
      out.push_back({Kind::Number, sql.mid(i, j - i)});
      i = j;
    } else if (IsWordStart(c)) {
      qsizetype j = i;
      while (j < n && IsWordChar(sql[j])) ++j;
      out.push_back({Kind::Word, sql.mid(i, j - i)});
      i = j;
    } else if (c == u'?') {
      out.push_back({Kind::Param, QStringLiteral("?")});
      ++i;
    } else {
      static const char* twoChar[] = {"<=", ">=", "<>", "!=", "||", "=="};
      QString op(c);
      if (i + 1 < n) {
        const QString two = sql.mid(i, 2);
        for (const char* t : twoChar)
          if (two == QLatin1String(t)) op = two;
      }
      // "10--1" is a double negation, never the start of a comment ("--",
      // "/*") that would silently drop the rest of the statement.
      if (!out.empty() && out.back().kind == Kind::Op && (op == u"-" || op == u"*")) {
        const QString& prev = out.back().text;
        if (prev == u"-" || prev == u"/" || prev == u"\\") out.push_back({Kind::Space, QStringLiteral(" ")});
      }
      out.push_back({Kind::Op, op});
      i += op.size();
    }
  }
  return out;
}

bool WordIs(const Token& t, const char* word) {
  return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Index of the next non-space token at or after `i`; tokens.size() when none.
size_t NextSolid(const std::vector<Token>& tokens, size_t i) {
  while (i < tokens.size() && tokens[i].kind == Kind::Space) ++i;
  return i;
}

// ---------------------------------------------------------------------------
// Data definition

struct TypeMap {
  const char* jet;
  int type;
};

const TypeMap kTypeNames[] = {
    {"LONG", dbLong},         {"INTEGER", dbLong},        {"INT", dbLong},
    {"INTEGER4", dbLong},     {"SHORT", dbInteger},       {"SMALLINT", dbInteger},
    {"INTEGER2", dbInteger},  {"BYTE", dbByte},           {"TINYINT", dbByte},
    {"INTEGER1", dbByte},     {"BIT", dbBoolean},         {"YESNO", dbBoolean},
    {"LOGICAL", dbBoolean},   {"LOGICAL1", dbBoolean},    {"BOOLEAN", dbBoolean},
    {"DOUBLE", dbDouble},     {"FLOAT", dbDouble},        {"FLOAT8", dbDouble},
    {"NUMBER", dbDouble},     {"NUMERIC", dbDouble},      {"IEEEDOUBLE", dbDouble},
    {"SINGLE", dbSingle},     {"REAL", dbSingle},         {"FLOAT4", dbSingle},
    {"IEEESINGLE", dbSingle}, {"CURRENCY", dbCurrency},   {"MONEY", dbCurrency},
    {"DATETIME", dbDate},     {"DATE", dbDate},           {"TIME", dbDate},
    {"TIMESTAMP", dbDate},    {"TEXT", dbText},           {"CHAR", dbText},
    {"VARCHAR", dbText},      {"CHARACTER", dbText},      {"STRING", dbText},
    {"ALPHANUMERIC", dbText}, {"NCHAR", dbText},          {"NVARCHAR", dbText},
    {"MEMO", dbMemo},         {"LONGTEXT", dbMemo},       {"LONGCHAR", dbMemo},
    {"NOTE", dbMemo},         {"NTEXT", dbMemo},          {"BINARY", dbLongBinary},
    {"VARBINARY", dbLongBinary}, {"LONGBINARY", dbLongBinary}, {"OLEOBJECT", dbLongBinary},
    {"GENERAL", dbLongBinary}, {"IMAGE", dbLongBinary},   {"COUNTER", -1},
    {"AUTOINCREMENT", -1},    {"IDENTITY", -1},
};

// -1: counter; 0: not a Jet type name.
int JetTypeOfName(const QString& name) {
  for (const TypeMap& m : kTypeNames)
    if (name.compare(QLatin1String(m.jet), Qt::CaseInsensitive) == 0) return m.type;
  return 0;
}

// Rewrites one column definition: name, Jet type, the rest kept.
QString ColumnDefinition(const std::vector<Token>& tokens, size_t begin, size_t end) {
  size_t nameAt = NextSolid(tokens, begin);
  if (nameAt >= end) return QString();
  QString out;
  for (size_t i = begin; i < end; ++i) out += tokens[i].text;
  const Token& name = tokens[nameAt];
  static const char* constraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
  for (const char* w : constraintWords)
    if (WordIs(name, w)) return out;
  const size_t typeAt = NextSolid(tokens, nameAt + 1);
  if (typeAt >= end || tokens[typeAt].kind != Kind::Word) return out;
  const int jetType = JetTypeOfName(tokens[typeAt].text);
  if (jetType == 0) return out;
  size_t after = typeAt + 1;
  int size = 0;
  const size_t paren = NextSolid(tokens, after);
  if (paren < end && tokens[paren].text == u"(") {
    const size_t num = NextSolid(tokens, paren + 1);
    const size_t close = NextSolid(tokens, num + 1);
    if (num < end && tokens[num].kind == Kind::Number && close < end && tokens[close].text == u")") {
      size = tokens[num].text.toInt();
      after = close + 1;
    }
  }
  QString rest;
  for (size_t i = after; i < end; ++i) rest += tokens[i].text;

  QString def;
  for (size_t i = begin; i <= nameAt; ++i) def += tokens[i].text;
  def += u' ';
  if (jetType == -1) {
    // The engine's own auto-numbered key; a definition that makes the
    // counter the key itself must not say so twice.
    bool key = false;
    for (size_t i = after; i < end; ++i) key = key || WordIs(tokens[i], "PRIMARY");
    def += key ? QStringLiteral("INTEGER") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
  } else {
    if (jetType == dbText && size <= 0) size = 255;
    def += DeclaredTypeFor(jetType, size);
    if (jetType == dbText || jetType == dbMemo) def += u' ' + QLatin1String(FileDialect().textCollation);
    if (jetType == dbText)
      def += QStringLiteral(" CHECK (jet_gbklen(%1) <= %2)").arg(name.text).arg(size);
  }
  def += rest;
  return def;
}

QString UnquoteName(const Token& t) {
  if (t.kind == Kind::Quoted && t.text.startsWith(u'`'))
    return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
  if (t.kind == Kind::Quoted) return t.text.mid(1, t.text.size() - 2);
  return t.text;
}

QString TranslateCreateTable(const std::vector<Token>& tokens) {
  // CREATE TABLE name ( defs )
  size_t open = 0;
  while (open < tokens.size() && tokens[open].text != u"(") ++open;
  if (open >= tokens.size()) return QString();
  QString out;
  for (size_t i = 0; i <= open; ++i) out += tokens[i].text;
  int depth = 0;
  size_t start = open + 1;
  size_t i = open + 1;
  for (; i < tokens.size(); ++i) {
    const QString& t = tokens[i].text;
    if (tokens[i].kind != Kind::Op) continue;
    if (t == u"(") {
      ++depth;
    } else if (t == u")") {
      if (depth == 0) break;
      --depth;
    } else if (t == u"," && depth == 0) {
      out += ColumnDefinition(tokens, start, i) + u',';
      start = i + 1;
    }
  }
  out += ColumnDefinition(tokens, start, i);
  for (; i < tokens.size(); ++i) out += tokens[i].text;
  return out;
}

QString TranslateAlterTable(const std::vector<Token>& tokens) {
  // ALTER TABLE name ADD [COLUMN] def
  size_t k = NextSolid(tokens, 0);          // ALTER
  k = NextSolid(tokens, k + 1);             // TABLE
  const size_t nameAt = NextSolid(tokens, k + 1);
  const size_t verb = NextSolid(tokens, nameAt + 1);
  if (verb >= tokens.size() || !WordIs(tokens[verb], "ADD")) return QString();
  size_t defAt = verb + 1;
  const size_t maybeColumn = NextSolid(tokens, defAt);
  QString out;
  for (size_t i = 0; i <= verb; ++i) out += tokens[i].text;
  out += QStringLiteral(" COLUMN");
  if (maybeColumn < tokens.size() && WordIs(tokens[maybeColumn], "COLUMN")) defAt = maybeColumn + 1;
  size_t end = tokens.size();
  while (end > defAt && (tokens[end - 1].kind == Kind::Space || tokens[end - 1].text == u";")) --end;
  out += ColumnDefinition(tokens, defAt, end);
  return out;
}

QString TranslateCreateIndex(const std::vector<Token>& tokens) {
  // CREATE [UNIQUE] INDEX name ON table (cols) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
  std::vector<size_t> solid;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind != Kind::Space) solid.push_back(i);
  size_t p = 1;
  bool unique = false;
  if (p < solid.size() && WordIs(tokens[solid[p]], "UNIQUE")) unique = true, ++p;
  if (p >= solid.size() || !WordIs(tokens[solid[p]], "INDEX")) return QString();
  ++p;
  if (p + 2 >= solid.size() || !WordIs(tokens[solid[p + 1]], "ON")) return QString();
  const QString index = UnquoteName(tokens[solid[p]]);
  const QString table = UnquoteName(tokens[solid[p + 2]]);
  const size_t colsAt = solid[p + 2] + 1;
  QString cols;
  size_t i = colsAt;
  int depth = 0;
  for (; i < tokens.size(); ++i) {
    cols += tokens[i].text;
    if (tokens[i].text == u"(") ++depth;
    if (tokens[i].text == u")" && --depth == 0) {
      ++i;
      break;
    }
  }
  for (; i < tokens.size(); ++i)
    if (WordIs(tokens[i], "PRIMARY")) unique = true;
  return QStringLiteral("CREATE %1INDEX %2 ON %3%4")
      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), StoredIndexName(table, index), QuoteName(table), cols);
}

QString TranslateDropIndex(const std::vector<Token>& tokens) {
  // DROP INDEX name ON table
  std::vector<size_t> solid;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind != Kind::Space && tokens[i].text != u";") solid.push_back(i);
  if (solid.size() != 5 || !WordIs(tokens[solid[3]], "ON")) return QString();
  return QStringLiteral("DROP INDEX %1")
      .arg(StoredIndexName(UnquoteName(tokens[solid[4]]), UnquoteName(tokens[solid[2]])));
}

// ---------------------------------------------------------------------------
// Expressions

const QHash<QString, QString>& FunctionNames() {
  static const QHash<QString, QString> names = {
      {"mid", "jet_mid"},     {"left", "jet_left"},   {"right", "jet_right"},
      {"len", "jet_len"},     {"val", "jet_val"},     {"iif", "jet_iif"},
      {"instr", "jet_instr"}, {"ucase", "upper"},     {"lcase", "lower"},
      {"str", "jet_str"},     {"cstr", "jet_cstr"},   {"clng", "jet_clng"},
      {"cint", "jet_clng"},   {"cdbl", "jet_cdbl"},   {"int", "jet_int"},
      {"fix", "jet_fix"},     {"nz", "jet_nz"},       {"space", "jet_space"},
      {"sgn", "jet_sgn"},     {"isnull", "jet_isnull"}, {"now", "jet_now"},
      {"date", "jet_date"},
  };
  return names;
}

const QSet<QString>& Keywords() {
  static const QSet<QString> words = {
      "select", "distinct", "distinctrow", "top",   "percent", "from",   "where",  "and",
      "or",     "not",      "xor",         "eqv",   "imp",     "on",     "as",     "by",
      "order",  "group",    "having",      "like",  "between", "in",     "is",     "asc",
      "desc",   "union",    "all",         "join",  "inner",   "left",   "right",  "outer",
      "full",   "cross",    "set",         "values", "into",   "insert", "update", "delete",
      "exists", "escape",   "case",        "when",  "then",    "else",   "end",    "limit",
      "offset", "glob",     "collate",     "create", "drop",   "table",  "index",  "alter",
  };
  return words;
}

bool IsKeyword(const Token& t) {
  return t.kind == Kind::Word && Keywords().contains(t.text.toLower());
}

// Select [Distinct] Top n: n becomes a Limit at the end of the level (the
// statement or the sub-query) whose first Select says it.
QString TakeTop(std::vector<Node>& seq) {
  auto solid = [&](size_t k) {
    while (k < seq.size() && !seq[k].group && seq[k].tok.kind == Kind::Space) ++k;
    return k;
  };
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i].group || !WordIs(seq[i].tok, "SELECT")) continue;
    size_t k = solid(i + 1);
    if (k < seq.size() && !seq[k].group && (WordIs(seq[k].tok, "DISTINCT") || WordIs(seq[k].tok, "ALL")))
      k = solid(k + 1);
    if (k >= seq.size() || seq[k].group || !WordIs(seq[k].tok, "TOP")) return QString();
    const size_t num = solid(k + 1);
    if (num >= seq.size() || seq[num].group || seq[num].tok.kind != Kind::Number) return QString();
    const QString n = seq[num].tok.text;
    seq[k].tok = {Kind::Space, QString()};
    seq[num].tok = {Kind::Space, QString()};
    return n;
  }
  return QString();
}

void TakeTops(std::vector<Node>& seq) {
  for (Node& n : seq) {
    if (!n.group) continue;
    n.limit = TakeTop(n.kids);
    TakeTops(n.kids);
  }
}

bool IsSpace(const Node& n) { return !n.group && n.tok.kind == Kind::Space; }
bool NodeWord(const Node& n, const char* w) { return !n.group && WordIs(n.tok, w); }
bool NodeOp(const Node& n, const char* op) { return !n.group && n.tok.kind == Kind::Op && n.tok.text == QLatin1String(op); }

bool IsSubquery(const Node& n) {
  if (!n.group) return false;
  const size_t first = SolidAt(n.kids, 0);
  return first < n.kids.size() && NodeWord(n.kids[first], "SELECT");
}

size_t SolidAt(const std::vector<Node>& seq, size_t i) {
  while (i < seq.size() && IsSpace(seq[i])) ++i;
  return i;
}

Node BlankNode() { return Node{{Kind::Space, QStringLiteral(" ")}, false, false, {}, {}}; }
Node WordNode(const QString& text) { return Node{{Kind::Word, text}, false, false, {}, {}}; }
Node OpNode(const QString& text) { return Node{{Kind::Op, text}, false, false, {}, {}}; }
Node GroupNode(std::vector<Node> kids) { return Node{{Kind::Op, QStringLiteral("(")}, true, true, std::move(kids), {}}; }

std::vector<Node> BuildTree(const std::vector<Token>& tokens) {
  std::vector<Node> root;
  std::vector<std::vector<Node>*> stack{&root};
  std::vector<Node*> groups;
  for (const Token& t : tokens) {
    if (t.kind == Kind::Op && t.text == u"(") {
      stack.back()->push_back(Node{t, true, false, {}, {}});
      Node* g = &stack.back()->back();
      groups.push_back(g);
      stack.push_back(&g->kids);
    } else if (t.kind == Kind::Op && t.text == u")" && stack.size() > 1) {
      groups.back()->closed = true;
      groups.pop_back();
      stack.pop_back();
    } else {
      stack.back()->push_back(Node{t, false, false, {}, {}});
    }
  }
  return root;
}

QString EmitSeq(const std::vector<Node>& seq);

QString EmitNode(const Node& n) {
  if (!n.group) return n.tok.text;
  QString inner = EmitSeq(n.kids);
  if (!n.limit.isEmpty()) inner += QStringLiteral(" LIMIT ") + n.limit;
  return u'(' + inner + (n.closed ? QStringLiteral(")") : QString());
}

bool IsBoundary(const std::vector<Node>& seq, size_t i) {
  const Node& n = seq[i];
  if (n.group) return false;
  const Token& t = n.tok;
  if (t.kind == Kind::Op) {
    static const QSet<QString> ops = {",", ";", "=", "<", ">", "<=", ">=", "<>", "!=", "==", "||"};
    return ops.contains(t.text);
  }
  if (IsKeyword(t)) {
    // A keyword used as a function name (Left(...)) is not a boundary.
    size_t j = i + 1;
    while (j < seq.size() && !seq[j].group && seq[j].tok.kind == Kind::Space) ++j;
    if (j < seq.size() && seq[j].group) {
      const QString w = t.text.toLower();
      return !(w == u"left" || w == u"right");
    }
    return true;
  }
  return false;
}

std::vector<std::vector<SegmentTerm>> SplitSegmentTerms(const std::vector<SegmentUnit>& units) {
  // Which operators are binary: those that follow an operand.
  std::vector<std::vector<SegmentTerm>> concatParts(1);
  bool lastWasOperand = false;
  QString current;
  QChar pendingOp;
  auto flushTerm = [&](QChar nextOp) {
    concatParts.back().push_back({pendingOp, current.trimmed()});
    current.clear();
    pendingOp = nextOp;
  };
  for (const SegmentUnit& u : units) {
    if (u.isOperator && lastWasOperand && (u.op == u'&' || u.op == u'+' || u.op == u'-')) {
      if (u.op == u'&') {
        flushTerm(QChar());
        concatParts.emplace_back();
      } else {
        flushTerm(u.op);
      }
      lastWasOperand = false;
      continue;
    }
    current += u.text;
    if (u.isOperator) lastWasOperand = false;
    else if (u.isOperand || !u.text.trimmed().isEmpty()) lastWasOperand = true;
  }
  flushTerm(QChar());
  return concatParts;
}

QString AdditiveTerms(const std::vector<SegmentTerm>& terms) {
  QString acc = terms[0].text;
  for (size_t k = 1; k < terms.size(); ++k) {
    if (terms[k].op == u'+') acc = QStringLiteral("jet_add(%1,%2)").arg(acc, terms[k].text);
    else acc = acc + QStringLiteral(" - ") + terms[k].text;
  }
  return acc;
}

QString WithSegmentBlanks(const std::vector<Node>& seq, size_t begin, size_t end, const QString& out) {
  QString lead, trail;
  for (size_t i = begin; i < end && !seq[i].group && seq[i].tok.kind == Kind::Space; ++i) lead += seq[i].tok.text;
  if (end > begin && !seq[end - 1].group && seq[end - 1].tok.kind == Kind::Space) trail = QStringLiteral(" ");
  return lead + out + trail;
}

// A segment holds no boundary; it is rewritten for "&" and "+".
QString EmitSegment(const std::vector<Node>& seq, size_t begin, size_t end) {
  std::vector<SegmentUnit> units;
  bool hasSplit = false;
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (!n.group && n.tok.kind == Kind::Space) {
      if (!units.empty()) units.back().text += n.tok.text;
      else units.push_back({n.tok.text, QChar(), false});
      continue;
    }
    if (!n.group && n.tok.kind == Kind::Op) {
      const QString& o = n.tok.text;
      if (o == u"&" || o == u"+" || o == u"-" || o == u"*" || o == u"/" || o == u"\\" || o == u"^" ||
          o == u"%") {
        // Jet's "/" divides exactly, also two whole numbers; its backslash divides them whole.
        const QString text = o == u"/" ? QStringLiteral("*1.0/") : o == u"\\" ? QStringLiteral("/") : o;
        units.push_back({text, o.size() == 1 ? o[0] : QChar(), true});
        if (o == u"&" || o == u"+") hasSplit = true;
        continue;
      }
    }
    units.push_back({EmitNode(n), QChar(), false});
  }
  if (!hasSplit) {
    QString out;
    for (const SegmentUnit& u : units) out += u.text;
    return out;
  }
  const std::vector<std::vector<SegmentTerm>> concatParts = SplitSegmentTerms(units);
  QString out;
  if (concatParts.size() == 1) {
    out = AdditiveTerms(concatParts[0]);
  } else {
    QStringList args;
    for (const auto& p : concatParts) args << AdditiveTerms(p);
    out = QStringLiteral("(jet_concat(") + args.join(u',') + QStringLiteral(") COLLATE NOCASE)");
  }
  // Keep the blanks around the segment so neighbouring keywords stay apart.
  return WithSegmentBlanks(seq, begin, end, out);
}

// Whether the select item seq[begin, end) already has a name: a plain column,
// "*", or an alias after As.
bool SelectItemNamed(const std::vector<Node>& seq, size_t begin, size_t end) {
  std::vector<const Node*> solid;
  for (size_t i = begin; i < end; ++i)
    if (seq[i].group || seq[i].tok.kind != Kind::Space) solid.push_back(&seq[i]);
  if (solid.empty()) return true;
  if (solid.size() >= 2 && !solid[solid.size() - 2]->group && WordIs(solid[solid.size() - 2]->tok, "AS"))
    return true;
  // name, [name], a.b, a.*, *
  for (size_t k = 0; k < solid.size(); ++k) {
    const Node* n = solid[k];
    if (n->group) return false;
    const bool even = k % 2 == 0;
    if (even) {
      if (n->tok.kind == Kind::Word && !IsKeyword(n->tok) && !WordIs(n->tok, "NULL")) continue;
      if (n->tok.kind == Kind::Quoted) continue;
      if (n->tok.kind == Kind::Op && n->tok.text == u"*") continue;
      return false;
    }
    if (!(n->tok.kind == Kind::Op && n->tok.text == u".")) return false;
  }
  return solid.size() % 2 == 1;
}

QString EmitSeq(const std::vector<Node>& seq) {
  // Aliases for unnamed computed select items: position in seq -> alias.
  QHash<size_t, QString> aliasAfter;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i].group || !WordIs(seq[i].tok, "SELECT")) continue;
    size_t j = i + 1;
    auto skipSpace = [&](size_t k) {
      while (k < seq.size() && !seq[k].group && seq[k].tok.kind == Kind::Space) ++k;
      return k;
    };
    j = skipSpace(j);
    if (j < seq.size() && !seq[j].group &&
        (WordIs(seq[j].tok, "DISTINCT") || WordIs(seq[j].tok, "DISTINCTROW") || WordIs(seq[j].tok, "ALL")))
      j = skipSpace(j + 1);
    size_t itemStart = j;
    int position = 0;
    for (; j <= seq.size(); ++j) {
      const bool atEnd = j == seq.size();
      const bool stop = atEnd || (!seq[j].group && (WordIs(seq[j].tok, "FROM") || WordIs(seq[j].tok, "INTO") ||
                                                   WordIs(seq[j].tok, "UNION") || seq[j].tok.text == u";"));
      const bool comma = !atEnd && !seq[j].group && seq[j].tok.text == u",";
      if (stop || comma) {
        size_t itemEnd = j;
        while (itemEnd > itemStart && !seq[itemEnd - 1].group && seq[itemEnd - 1].tok.kind == Kind::Space)
          --itemEnd;
        if (itemEnd > itemStart && !SelectItemNamed(seq, itemStart, itemEnd))
          aliasAfter.insert(itemEnd - 1, QStringLiteral(" AS Expr%1").arg(1000 + position));
        ++position;
        itemStart = j + 1;
        if (stop) break;
      }
    }
    i = j;
  }

  QString out;
  size_t segStart = 0;
  auto flush = [&](size_t end) {
    if (end <= segStart) return;
    // Split the segment at items that carry an alias, so the alias lands after them.
    size_t s = segStart;
    for (size_t k = segStart; k < end; ++k) {
      auto it = aliasAfter.constFind(k);
      if (it != aliasAfter.constEnd()) {
        out += EmitSegment(seq, s, k + 1) + it.value();
        s = k + 1;
      }
    }
    out += EmitSegment(seq, s, end);
  };
  for (size_t i = 0; i < seq.size(); ++i) {
    if (IsBoundary(seq, i)) {
      flush(i);
      out += seq[i].tok.text;
      auto it = aliasAfter.constFind(i);
      if (it != aliasAfter.constEnd()) out += it.value();
      segStart = i + 1;
    }
  }
  flush(seq.size());
  return out;
}

// The engine's "||" binds tighter than any other operator, and a collation
// named on one of its operands is the collation of the joined text: each
// operand after a "||" that is a name, a value, a call or a parenthesised
// expression takes "COLLATE NOCASE". Any other operand (a Case, a sign)
// is left as it is.
void CollateJoinedTexts(std::vector<Node>& seq) {
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!NodeOp(seq[i], "||")) continue;
    const size_t first = SolidAt(seq, i + 1);
    if (first >= seq.size()) return;
    size_t last = first;  // the operand's last node
    const Node& n = seq[first];
    if (n.group) {
      if (!n.closed) continue;
    } else if (n.tok.kind == Kind::Word) {
      if (IsKeyword(n.tok) && !WordIs(n.tok, "NULL")) continue;
      // a.b.c, or a call f(...)
      while (last + 2 < seq.size() && NodeOp(seq[last + 1], ".") && !seq[last + 2].group &&
             (seq[last + 2].tok.kind == Kind::Word || seq[last + 2].tok.kind == Kind::Quoted))
        last += 2;
      const size_t call = SolidAt(seq, last + 1);
      if (call < seq.size() && seq[call].group) {
        if (!seq[call].closed) continue;
        last = call;
      }
    } else if (n.tok.kind != Kind::Quoted && n.tok.kind != Kind::String && n.tok.kind != Kind::Number &&
               n.tok.kind != Kind::Param) {
      continue;
    }
    const std::vector<Node> collate = {BlankNode(), WordNode(QStringLiteral("COLLATE")), BlankNode(),
                                       WordNode(QStringLiteral("NOCASE"))};
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(last) + 1, collate.begin(), collate.end());
    i = last + collate.size();
  }
}

// Jet compared every text ignoring case, also the texts functions make; the
// engine compares a function's result by its bytes unless the result names a
// collation. Calls of the functions that make texts become
// "(f(...) COLLATE NOCASE)" (after RewriteWords has named them). Min and Max
// pick their row by the column's collation but give a value without it: an
// Order By or a Having over them would compare bytes. So do IIf and Nz, which
// give one of their texts, and the engine's own coalesce, ifnull, substr and
// "||" that typed statements may use. The collation leaves a number as it is.
void CollateTextResults(std::vector<Node>& seq) {
  static const QSet<QString> textFunctions = {"jet_mid", "jet_left", "jet_right", "upper",    "lower",
                                              "jet_str", "jet_cstr", "jet_space", "trim",     "ltrim",
                                              "rtrim",   "min",      "max",       "jet_iif",  "jet_nz",
                                              "coalesce", "ifnull",  "substr"};
  for (Node& n : seq)
    if (n.group) CollateTextResults(n.kids);
  CollateJoinedTexts(seq);
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i].group || seq[i].tok.kind != Kind::Word || !textFunctions.contains(seq[i].tok.text.toLower())) continue;
    if (i > 0 && !seq[i - 1].group && seq[i - 1].tok.text == u".") continue;
    size_t g = i + 1;
    while (g < seq.size() && !seq[g].group && seq[g].tok.kind == Kind::Space) ++g;
    if (g >= seq.size() || !seq[g].group || !seq[g].closed) continue;
    Node wrap{{Kind::Op, QStringLiteral("(")}, true, true, {}, {}};
    wrap.kids.push_back(seq[i]);
    wrap.kids.push_back(seq[g]);
    wrap.kids.push_back(Node{{Kind::Space, QStringLiteral(" ")}, false, false, {}, {}});
    wrap.kids.push_back(Node{{Kind::Word, QStringLiteral("COLLATE")}, false, false, {}, {}});
    wrap.kids.push_back(Node{{Kind::Space, QStringLiteral(" ")}, false, false, {}, {}});
    wrap.kids.push_back(Node{{Kind::Word, QStringLiteral("NOCASE")}, false, false, {}, {}});
    seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(i) + 1, seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
    seq[i] = std::move(wrap);
  }
}

// ---- A group's spelling ----------------------------------------------------

namespace {

// A name as both engines' forms of it compare: unquoted, case folded.
QString NameKey(const Token& t) {
  QString s = t.text;
  if (s.size() >= 2 && ((s.front() == u'[' && s.back() == u']') || (s.front() == u'`' && s.back() == u'`') ||
                        (s.front() == u'"' && s.back() == u'"')))
    s = s.mid(1, s.size() - 2);
  return s.toLower();
}

// seq[begin, end) as a text that two spellings of one expression share
// (blanks, quotes of names and the case of words aside); empty when it holds
// a parameter, which stands for a value of its own wherever it is written.
// It starts with a mark, so that an empty expression has a key too.
QString ExpressionKey(const std::vector<Node>& seq, size_t begin, size_t end) {
  QString out = QStringLiteral("\x02");
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (n.group) {
      const QString inner = ExpressionKey(n.kids, 0, n.kids.size());
      if (inner.isEmpty()) return QString();
      out += u'(' + inner + u')';
      continue;
    }
    if (n.tok.kind == Kind::Space) continue;
    if (n.tok.kind == Kind::Param) return QString();
    out += (n.tok.kind == Kind::Word || n.tok.kind == Kind::Quoted) ? NameKey(n.tok) : n.tok.text;
    out += QChar(1);
  }
  return out;
}

bool IsAggregateCall(const Node& n) {
  static const QSet<QString> names = {"count", "sum",  "avg",   "min",    "max", "jet_sum", "jet_avg",
                                      "first", "last", "stdev", "stdevp", "var", "varp"};
  return !n.group && n.tok.kind == Kind::Word && names.contains(n.tok.text.toLower());
}

bool NameToken(const Node& n) {
  return !n.group && ((n.tok.kind == Kind::Word && !IsKeyword(n.tok) && !WordIs(n.tok, "NULL")) ||
                      n.tok.kind == Kind::Quoted);
}

// The end of the name a.b.c that starts at seq[i] (a name token).
size_t NameEnd(const std::vector<Node>& seq, size_t i, QStringList* parts) {
  parts->clear();
  parts->append(NameKey(seq[i].tok));
  size_t end = i + 1;
  for (;;) {
    const size_t dot = SolidAt(seq, end);
    if (dot >= seq.size() || !NodeOp(seq[dot], ".")) break;
    const size_t next = SolidAt(seq, dot + 1);
    if (next >= seq.size() || !NameToken(seq[next])) break;
    parts->append(NameKey(seq[next].tok));
    end = next + 1;
  }
  return end;
}

struct GroupKeys {
  QSet<QString> exact;          // every key's ExpressionKey
  QSet<QString> plainNames;     // keys that are a name alone
  QSet<QString> qualifiedLast;  // the last part of keys that are a.b
};

bool IsRowIdName(const QString& name) { return name == u"rowid" || name == u"kv_rowid"; }

// Whether the name `parts` stands for a key: the same name, or one side
// names the table and the other does not (the unqualified name then
// can only be that table's column, or the statement would not run).
bool NameIsKey(const GroupKeys& keys, const QStringList& parts, const QString& nameKey) {
  if (IsRowIdName(parts.back())) return false;
  if (keys.exact.contains(nameKey)) return true;
  if (parts.size() == 1) return keys.qualifiedLast.contains(parts[0]);
  return keys.plainNames.contains(parts.back());
}

// Whether seq[begin, end) is an expression a key can be of: no compare,
// logical word or sub-query at its own level (their results are no text).
bool PlainExpression(const std::vector<Node>& seq, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    if (IsSubquery(seq[i])) return false;
    if (IsBoundary(seq, i)) return false;
  }
  return true;
}

std::vector<Node> SpellWithin(const std::vector<Node>& seq, size_t begin, size_t end, const GroupKeys& keys,
                              SpellGroupKey spell);

// A group's inner expression: spelled whole when it is a key.
std::vector<Node> SpellGroupKids(const std::vector<Node>& kids, const GroupKeys& keys, SpellGroupKey spell) {
  const QString k = ExpressionKey(kids, 0, kids.size());
  if (!k.isEmpty() && keys.exact.contains(k) && PlainExpression(kids, 0, kids.size())) return spell(kids);
  return SpellWithin(kids, 0, kids.size(), keys, spell);
}

// seq[begin, end) with every operand that is a key (a name, a call, a
// parenthesised expression) spelled; aggregates and sub-queries as they are.
std::vector<Node> SpellWithin(const std::vector<Node>& seq, size_t begin, size_t end, const GroupKeys& keys,
                              SpellGroupKey spell) {
  std::vector<Node> out;
  size_t i = begin;
  while (i < end) {
    const Node& n = seq[i];
    if (IsSpace(n)) {
      out.push_back(n);
      ++i;
      continue;
    }
    if (n.group) {
      if (IsSubquery(n)) {
        out.push_back(n);
      } else {
        Node g = n;
        g.kids = SpellGroupKids(n.kids, keys, spell);
        out.push_back(std::move(g));
      }
      ++i;
      continue;
    }
    const bool member = !out.empty() && NodeOp(out.back(), ".");
    const size_t g = SolidAt(seq, i + 1);
    if (!member && n.tok.kind == Kind::Word && g < end && seq[g].group && !IsSubquery(seq[g])) {
      // A call.
      if (IsAggregateCall(n)) {
        out.insert(out.end(), seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
      } else if (keys.exact.contains(ExpressionKey(seq, i, g + 1))) {
        const std::vector<Node> call(seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
        const std::vector<Node> spelled = spell(call);
        out.insert(out.end(), spelled.begin(), spelled.end());
      } else {
        out.insert(out.end(), seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g));
        Node args = seq[g];
        args.kids = SpellWithin(seq[g].kids, 0, seq[g].kids.size(), keys, spell);
        out.push_back(std::move(args));
      }
      i = g + 1;
      continue;
    }
    if (!member && NameToken(n)) {
      QStringList parts;
      const size_t nameEnd = std::min(NameEnd(seq, i, &parts), end);
      const std::vector<Node> name(seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(nameEnd));
      if (NameIsKey(keys, parts, ExpressionKey(seq, i, nameEnd))) {
        const std::vector<Node> spelled = spell(name);
        out.insert(out.end(), spelled.begin(), spelled.end());
      } else {
        out.insert(out.end(), name.begin(), name.end());
      }
      i = nameEnd;
      continue;
    }
    out.push_back(n);
    ++i;
  }
  return out;
}

// The level's select items between `from` and `to`, split at commas:
// [begin, end) of each, blanks trimmed.
std::vector<std::pair<size_t, size_t>> ItemRanges(const std::vector<Node>& seq, size_t from, size_t to) {
  std::vector<std::pair<size_t, size_t>> items;
  size_t start = from;
  for (size_t j = from; j <= to; ++j) {
    if (j < to && !NodeOp(seq[j], ",")) continue;
    size_t b = SolidAt(seq, start);
    size_t e = j;
    while (e > b && IsSpace(seq[e - 1])) --e;
    if (b > e) b = e;
    items.emplace_back(b, e);
    start = j + 1;
  }
  return items;
}

// Where an item's expression ends: before "As name".
size_t ExpressionEnd(const std::vector<Node>& seq, size_t begin, size_t end) {
  std::vector<size_t> solid;
  for (size_t i = begin; i < end; ++i)
    if (!IsSpace(seq[i])) solid.push_back(i);
  if (solid.size() >= 3 && NodeWord(seq[solid[solid.size() - 2]], "AS")) {
    size_t e = solid[solid.size() - 2];
    while (e > begin && IsSpace(seq[e - 1])) --e;
    return e;
  }
  return end;
}

bool HoldsAggregateOrParam(const std::vector<Node>& seq, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (n.group) {
      if (!IsSubquery(n) && HoldsAggregateOrParam(n.kids, 0, n.kids.size())) return true;
      continue;
    }
    if (n.tok.kind == Kind::Param) return true;
    if (n.tok.kind == Kind::Op && n.tok.text == u"*") return true;  // "*" or a product: left alone
    const size_t g = SolidAt(seq, i + 1);
    if (IsAggregateCall(n) && g < end && seq[g].group) return true;
  }
  return false;
}

// Whether an item is a constant, which neither groups nor needs a spelling.
bool ConstantItem(const std::vector<Node>& seq, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (n.group) {
      if (!ConstantItem(n.kids, 0, n.kids.size())) return false;
      continue;
    }
    if (n.tok.kind == Kind::Word && !WordIs(n.tok, "NULL")) return false;
    if (n.tok.kind == Kind::Quoted || n.tok.kind == Kind::Param) return false;
  }
  return true;
}

// A Union (without All) keeps one of the rows that compare equal, and which
// spelling it keeps would be each engine's own: a level that is such a
// compound becomes the Group By of its columns over the same selects joined
// by Union All. The first select names the columns; one without a name
// gets the name the engines would give it (Expr1000 ...). A compound whose
// columns cannot all be named apart ("*", two of one name) stays as it is.
void GroupUnion(std::vector<Node>& seq, QString (*quote)(const QString& name)) {
  const size_t first = SolidAt(seq, 0);
  if (first >= seq.size() || !NodeWord(seq[first], "SELECT")) return;
  std::vector<size_t> unions;
  size_t fromAt = seq.size(), orderAt = seq.size(), end = seq.size();
  for (size_t i = first + 1; i < seq.size(); ++i) {
    if (NodeOp(seq[i], ";")) {
      end = i;
      break;
    }
    if (NodeWord(seq[i], "FROM") && unions.empty() && fromAt == seq.size()) fromAt = i;
    if (NodeWord(seq[i], "UNION")) {
      const size_t k = SolidAt(seq, i + 1);
      if (k < seq.size() && NodeWord(seq[k], "ALL")) return;
      if (orderAt < seq.size()) return;
      unions.push_back(i);
    }
    if (NodeWord(seq[i], "ORDER") && !unions.empty() && orderAt == seq.size()) orderAt = i;
  }
  if (unions.empty() || fromAt >= unions.front()) return;
  if (orderAt > end) orderAt = end;
  size_t itemsFrom = SolidAt(seq, first + 1);
  if (itemsFrom < fromAt && (NodeWord(seq[itemsFrom], "DISTINCT") || NodeWord(seq[itemsFrom], "ALL")))
    itemsFrom = SolidAt(seq, itemsFrom + 1);
  const std::vector<std::pair<size_t, size_t>> items = ItemRanges(seq, itemsFrom, fromAt);

  // The columns' names, and where an unnamed item gets one.
  std::vector<Node> names;
  std::vector<std::pair<size_t, Node>> aliases;  // after seq[pos - 1]
  QSet<QString> seen;
  for (size_t k = 0; k < items.size(); ++k) {
    const auto [b, e] = items[k];
    if (b >= e) return;
    const size_t x = ExpressionEnd(seq, b, e);
    QStringList parts;
    Node name;
    if (x < e) {
      name = seq[e - 1];
    } else if (NameToken(seq[b]) && NameEnd(seq, b, &parts) == e) {
      name = seq[e - 1];
    } else {
      for (size_t i = b; i < e; ++i)
        if (NodeOp(seq[i], "*") && (i + 1 == e || i == b)) return;
      name = Node{{Kind::Quoted, quote(QStringLiteral("Expr%1").arg(1000 + k))}, false, false, {}, {}};
      aliases.emplace_back(e, name);
    }
    if (name.group || seen.contains(NameKey(name.tok))) return;
    seen.insert(NameKey(name.tok));
    names.push_back(name);
  }

  std::vector<Node> inner(seq.begin() + static_cast<std::ptrdiff_t>(first), seq.begin() + static_cast<std::ptrdiff_t>(orderAt));
  // Back to front, so that earlier positions hold.
  for (auto u = unions.rbegin(); u != unions.rend(); ++u) {
    const size_t at = *u - first + 1;
    inner.insert(inner.begin() + static_cast<std::ptrdiff_t>(at), {BlankNode(), WordNode(QStringLiteral("ALL"))});
  }
  for (auto a = aliases.rbegin(); a != aliases.rend(); ++a) {
    const size_t at = a->first - first;
    inner.insert(inner.begin() + static_cast<std::ptrdiff_t>(at), {BlankNode(), WordNode(QStringLiteral("AS")), BlankNode(), a->second});
  }
  std::vector<Node> columns;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0) columns.push_back(OpNode(QStringLiteral(",")));
    columns.push_back(BlankNode());
    columns.push_back(names[k]);
  }
  std::vector<Node> outer = {WordNode(QStringLiteral("SELECT"))};
  outer.insert(outer.end(), columns.begin(), columns.end());
  outer.insert(outer.end(), {BlankNode(), WordNode(QStringLiteral("FROM")), BlankNode(), GroupNode(std::move(inner)),
                             BlankNode(), WordNode(QStringLiteral("AS")), BlankNode(),
                             Node{{Kind::Quoted, quote(QStringLiteral("kv_union"))}, false, false, {}, {}}, BlankNode(),
                             WordNode(QStringLiteral("GROUP")),
                             BlankNode(), WordNode(QStringLiteral("BY"))});
  outer.insert(outer.end(), columns.begin(), columns.end());
  outer.push_back(BlankNode());
  outer.insert(outer.end(), seq.begin() + static_cast<std::ptrdiff_t>(orderAt), seq.end());
  seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(first), seq.end());
  seq.insert(seq.end(), outer.begin(), outer.end());
}

void SpellLevel(std::vector<Node>& seq, SpellGroupKey spell) {
  for (size_t s = 0; s < seq.size(); ++s) {
    if (!NodeWord(seq[s], "SELECT")) continue;
    size_t itemsFrom = SolidAt(seq, s + 1);
    size_t distinctAt = seq.size();
    if (itemsFrom < seq.size() && (NodeWord(seq[itemsFrom], "DISTINCT") || NodeWord(seq[itemsFrom], "ALL"))) {
      if (NodeWord(seq[itemsFrom], "DISTINCT")) distinctAt = itemsFrom;
      itemsFrom = SolidAt(seq, itemsFrom + 1);
    }
    size_t itemsTo = itemsFrom;
    while (itemsTo < seq.size() && !NodeWord(seq[itemsTo], "FROM") && !NodeWord(seq[itemsTo], "INTO") &&
           !NodeWord(seq[itemsTo], "UNION") && !NodeOp(seq[itemsTo], ";") && !NodeWord(seq[itemsTo], "SELECT"))
      ++itemsTo;
    if (itemsTo >= seq.size() || !NodeWord(seq[itemsTo], "FROM")) {
      s = itemsTo;
      continue;
    }
    // The clauses of this select: its Group By, and where it ends.
    size_t groupAt = seq.size(), byEnd = seq.size(), clauseEnd = seq.size();
    for (size_t j = itemsTo + 1; j < seq.size(); ++j) {
      const Node& n = seq[j];
      if (NodeWord(n, "UNION") || NodeWord(n, "SELECT") || NodeOp(n, ";")) {
        if (groupAt < seq.size() && byEnd == seq.size()) byEnd = j;
        if (clauseEnd == seq.size()) clauseEnd = j;
        break;
      }
      if (NodeWord(n, "HAVING") || NodeWord(n, "ORDER") || NodeWord(n, "LIMIT")) {
        if (groupAt < seq.size() && byEnd == seq.size()) byEnd = j;
        if (clauseEnd == seq.size()) clauseEnd = j;
      }
      if (NodeWord(n, "GROUP") && groupAt == seq.size()) {
        const size_t by = SolidAt(seq, j + 1);
        if (by < seq.size() && NodeWord(seq[by], "BY")) groupAt = j;
      }
    }
    std::vector<std::pair<size_t, size_t>> items = ItemRanges(seq, itemsFrom, itemsTo);

    // Distinct rows are the groups of their items.
    std::vector<std::pair<size_t, size_t>> keyRanges;
    std::vector<Node> keyNodes;
    if (groupAt < seq.size()) {
      const size_t by = SolidAt(seq, groupAt + 1);
      keyRanges = ItemRanges(seq, by + 1, byEnd);
    } else if (distinctAt < seq.size()) {
      bool plain = !HoldsAggregateOrParam(seq, itemsFrom, itemsTo);
      for (const auto& [b, e] : items) plain = plain && b < e;
      if (!plain) {
        s = itemsTo;
        continue;
      }
      for (const auto& [b, e] : items) {
        const size_t x = ExpressionEnd(seq, b, e);
        if (ConstantItem(seq, b, x)) continue;
        keyNodes.push_back(OpNode(QStringLiteral(",")));
        keyNodes.push_back(BlankNode());
        keyNodes.insert(keyNodes.end(), seq.begin() + static_cast<std::ptrdiff_t>(b), seq.begin() + static_cast<std::ptrdiff_t>(x));
      }
      if (keyNodes.empty()) {
        s = itemsTo;
        continue;
      }
      keyNodes.erase(keyNodes.begin(), keyNodes.begin() + 2);
      keyRanges = ItemRanges(keyNodes, 0, keyNodes.size());
    } else {
      s = itemsTo;
      continue;
    }
    const std::vector<Node>& keySeq = keyNodes.empty() ? seq : keyNodes;
    GroupKeys keys;
    for (const auto& [b, e] : keyRanges) {
      const QString k = ExpressionKey(keySeq, b, e);
      if (k.isEmpty()) continue;
      keys.exact.insert(k);
      if (NameToken(keySeq[b])) {
        QStringList parts;
        if (NameEnd(keySeq, b, &parts) == e) {
          if (parts.size() == 1) keys.plainNames.insert(parts[0]);
          else keys.qualifiedLast.insert(parts.back());
        }
      }
    }
    if (keys.exact.isEmpty()) {
      s = itemsTo;
      continue;
    }

    // The items again, each spelled; a plain name keeps its column's name.
    std::vector<Node> spelled;
    for (size_t k = 0; k < items.size(); ++k) {
      const auto [b, e] = items[k];
      if (k > 0) spelled.push_back(OpNode(QStringLiteral(",")));
      spelled.push_back(BlankNode());
      const size_t x = ExpressionEnd(seq, b, e);
      const QString whole = ExpressionKey(seq, b, x);
      std::vector<Node> expr;
      bool named = false;
      if (!whole.isEmpty() && keys.exact.contains(whole) && PlainExpression(seq, b, x)) {
        QStringList parts;
        const bool name = NameToken(seq[b]) && NameEnd(seq, b, &parts) == x;
        if (name && IsRowIdName(parts.back())) {
          expr.assign(seq.begin() + static_cast<std::ptrdiff_t>(b), seq.begin() + static_cast<std::ptrdiff_t>(x));
        } else {
          expr = spell(std::vector<Node>(seq.begin() + static_cast<std::ptrdiff_t>(b), seq.begin() + static_cast<std::ptrdiff_t>(x)));
          named = name;
        }
      } else {
        expr = SpellWithin(seq, b, x, keys, spell);
        QStringList parts;
        named = NameToken(seq[b]) && NameEnd(seq, b, &parts) == x && NameIsKey(keys, parts, whole);
      }
      spelled.insert(spelled.end(), expr.begin(), expr.end());
      if (x < e) {
        spelled.insert(spelled.end(), seq.begin() + static_cast<std::ptrdiff_t>(x), seq.begin() + static_cast<std::ptrdiff_t>(e));
      } else if (named) {
        // The column keeps the name it had: the last part of the name.
        spelled.push_back(BlankNode());
        spelled.push_back(WordNode(QStringLiteral("AS")));
        spelled.push_back(BlankNode());
        spelled.push_back(seq[x - 1]);
      }
    }
    spelled.push_back(BlankNode());
    if (!keyNodes.empty()) {
      // Group By the items, where the select's Where ends.
      std::vector<Node> group = {BlankNode(), WordNode(QStringLiteral("GROUP")), BlankNode(),
                                 WordNode(QStringLiteral("BY")), BlankNode()};
      group.insert(group.end(), keyNodes.begin(), keyNodes.end());
      group.push_back(BlankNode());
      seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(clauseEnd), group.begin(), group.end());
      seq[distinctAt].tok = {Kind::Space, QString()};
    }
    const size_t removed = itemsTo - itemsFrom;
    seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(itemsFrom), seq.begin() + static_cast<std::ptrdiff_t>(itemsTo));
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(itemsFrom), spelled.begin(), spelled.end());
    s = itemsTo - removed + spelled.size();
  }
}

}  // namespace

void SpellGroupKeys(std::vector<Node>& seq, SpellGroupKey spell, QString (*quote)(const QString& name)) {
  GroupUnion(seq, quote);
  for (Node& n : seq)
    if (n.group) SpellGroupKeys(n.kids, spell, quote);
  SpellLevel(seq, spell);
}

namespace {

// The smallest of a group's spellings by their bytes: min(x) compares in the
// collation of what it reads.
std::vector<Node> FileSpelling(std::vector<Node> expr) {
  return {WordNode(QStringLiteral("min")),
          GroupNode({GroupNode(std::move(expr)), BlankNode(), WordNode(QStringLiteral("COLLATE")), BlankNode(),
                     WordNode(QStringLiteral("BINARY"))})};
}

}  // namespace

// Token-level rewrites that need no structure: function names, Mod,
// True/False, DistinctRow.
void RewriteWords(std::vector<Token>& tokens) {
  const auto& names = FileDialect().functions();
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (t.kind != Kind::Word) continue;
    const size_t next = NextSolid(tokens, i + 1);
    const bool call = next < tokens.size() && tokens[next].text == u"(";
    const bool member = i > 0 && tokens[i - 1].text == u".";
    if (member) continue;
    const QString lower = t.text.toLower();
    if (call) {
      auto it = names.constFind(lower);
      if (it != names.constEnd()) {
        t.text = it.value();
        continue;
      }
    }
    if (lower == u"mod") t = {Kind::Op, QStringLiteral("%")};
    else if (lower == u"true") t = {Kind::Number, QStringLiteral("1")};
    else if (lower == u"false") t = {Kind::Number, QStringLiteral("0")};
    else if (lower == u"distinctrow") t.text = QStringLiteral("DISTINCT");
    if (WordIs(t, "DISTINCT")) {
      // Jet reads "Distinct distinct x" as one Distinct.
      const size_t k = NextSolid(tokens, i + 1);
      if (k < tokens.size() && (WordIs(tokens[k], "DISTINCT") || WordIs(tokens[k], "DISTINCTROW")))
        tokens[k] = {Kind::Space, QString()};
    }
  }
}

}  // namespace detail

using namespace detail;

const QStringList& RefusedStatements() {
  static const QStringList words = {"PRAGMA", "ATTACH",   "DETACH",    "BEGIN",   "COMMIT",
                                    "END",    "ROLLBACK", "SAVEPOINT", "RELEASE", "EXPLAIN"};
  return words;
}

const JetDialectTable& FileDialect() {
  static const JetDialectTable table = {DeclaredTypeFor, JetTypeFromDeclared, QuoteName, "COLLATE NOCASE",
                                        FunctionNames,   RefusedStatements};
  return table;
}

QString StoredIndexName(const QString& table, const QString& index) {
  return QuoteName(QStringLiteral("jetidx_%1_%2").arg(table, index).toLower());
}

QString DeclaredTypeFor(int jetType, int size) {
  switch (jetType) {
    case dbLong: return QStringLiteral("JetLong_INT");
    case dbInteger: return QStringLiteral("JetShort_INT");
    case dbByte: return QStringLiteral("JetByte_INT");
    case dbBoolean: return QStringLiteral("JetBit_INT");
    case dbDouble: return QStringLiteral("JetDouble_REAL");
    case dbSingle: return QStringLiteral("JetSingle_REAL");
    case dbCurrency: return QStringLiteral("JetCurrency_REAL");
    case dbDate: return QStringLiteral("JetDateTime");
    case dbText: return QStringLiteral("JetText(%1)").arg(size > 0 ? size : 255);
    case dbMemo: return QStringLiteral("JetMemo_TEXT");
    case dbLongBinary: return QStringLiteral("JetBinary_BLOB");
    default: return QStringLiteral("JetMemo_TEXT");
  }
}

int JetTypeFromDeclared(const QString& declared, int* size, bool* autoIncrement) {
  if (size) *size = 0;
  if (autoIncrement) *autoIncrement = false;
  const QString d = declared.trimmed().toUpper();
  struct Known {
    const char* prefix;
    int type;
  } known[] = {{"JETLONG_INT", dbLong},       {"JETSHORT_INT", dbInteger},   {"JETBYTE_INT", dbByte},
               {"JETBIT_INT", dbBoolean},     {"JETDOUBLE_REAL", dbDouble},  {"JETSINGLE_REAL", dbSingle},
               {"JETCURRENCY_REAL", dbCurrency}, {"JETDATETIME", dbDate},    {"JETMEMO_TEXT", dbMemo},
               {"JETBINARY_BLOB", dbLongBinary}};
  for (const Known& k : known)
    if (d == QLatin1String(k.prefix)) return k.type;
  if (d.startsWith(QLatin1String("JETTEXT"))) {
    const qsizetype open = d.indexOf(u'(');
    if (size && open >= 0) *size = d.mid(open + 1, d.indexOf(u')') - open - 1).toInt();
    return dbText;
  }
  // Plain SQLite declarations (tables not made through the dialect).
  if (d == u"INTEGER") {
    if (autoIncrement) *autoIncrement = true;
    return dbLong;
  }
  if (d.contains(QLatin1String("INT"))) return dbLong;
  if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB"))) {
    const qsizetype open = d.indexOf(u'(');
    if (size && open >= 0) *size = d.mid(open + 1, d.indexOf(u')') - open - 1).toInt();
    return (size && *size > 0) ? dbText : dbMemo;
  }
  if (d.contains(QLatin1String("BLOB")) || d.isEmpty()) return dbLongBinary;
  if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
    return dbDouble;
  return dbDouble;
}

QString Translate(const QString& jetSql) {
  std::vector<Token> tokens = Tokenize(jetSql);
  const size_t first = NextSolid(tokens, 0);
  // A statement begins with its keyword: the engine would skip a leading
  // ";" or comment and run what follows unseen by the checks below.
  if (first < tokens.size() && tokens[first].kind != Kind::Word)
    throw CKvDbException(SQLITE_AUTH, QStringLiteral("不支持的 SQL 语句: %1").arg(tokens[first].text));
  if (first < tokens.size() && tokens[first].kind == Kind::Word) {
    // Statements the engine knows but Jet never had: they would re-key the
    // file, reach other files or end the program's transactions behind its
    // back (typed SQL reaches this layer too).
    if (FileDialect().refused().contains(tokens[first].text, Qt::CaseInsensitive))
      throw CKvDbException(SQLITE_AUTH, QStringLiteral("不支持的 SQL 语句: %1").arg(tokens[first].text));
    const size_t second = NextSolid(tokens, first + 1);
    const Token* t2 = second < tokens.size() ? &tokens[second] : nullptr;
    QString ddl;
    if (WordIs(tokens[first], "CREATE") && t2) {
      if (WordIs(*t2, "TABLE")) ddl = TranslateCreateTable(tokens);
      else if (WordIs(*t2, "INDEX") || WordIs(*t2, "UNIQUE")) ddl = TranslateCreateIndex(tokens);
    } else if (WordIs(tokens[first], "ALTER") && t2 && WordIs(*t2, "TABLE")) {
      ddl = TranslateAlterTable(tokens);
    } else if (WordIs(tokens[first], "DROP") && t2 && WordIs(*t2, "INDEX")) {
      ddl = TranslateDropIndex(tokens);
    }
    if (!ddl.isEmpty()) return ddl;
    if (WordIs(tokens[first], "CREATE") || WordIs(tokens[first], "ALTER") || WordIs(tokens[first], "DROP")) {
      QString out;
      for (const Token& t : tokens) out += t.text;
      return out;
    }
  }
  RewriteWords(tokens);
  std::vector<Node> tree = BuildTree(tokens);
  const QString limit = TakeTop(tree);
  TakeTops(tree);
  SpellGroupKeys(tree, FileSpelling, QuoteName);
  CollateTextResults(tree);
  QString out = EmitSeq(tree);
  if (!limit.isEmpty()) {
    qsizetype end = out.size();
    while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == u';')) --end;
    out = out.left(end) + QStringLiteral(" LIMIT ") + limit;
  }
  return out;
}

}  // namespace kvjet
