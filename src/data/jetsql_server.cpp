// The Jet SQL dialect over the office server (PostgreSQL): the server's
// table of types, quoting, collation, functions and refusals, and the
// translation of one statement. jetserverfunctions.cpp holds the SQL
// functions the translated statements call.
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <vector>

#include "data/jetsql.h"
#include "data/jetsql_p.h"
#include "data/kvdatabase.h"

namespace kvjet {

using namespace detail;

namespace {

[[noreturn]] void Refuse(const QString& what) {
  throw CKvDbException(kvdbAuth, QStringLiteral("不支持的 SQL 语句: %1").arg(what));
}

// Whether a token is an operator of arithmetic (Mod included).
bool IsArithmetic(const Token* t) {
  if (!t) return false;
  if (t->kind == Kind::Op)
    return t->text == u"+" || t->text == u"-" || t->text == u"*" || t->text == u"/" || t->text == u"\\";
  return WordIs(*t, "MOD");
}

// Whether a token is an operator that makes an expression of its neighbours
// (arithmetic, joining texts, a name's qualifier).
bool JoinsAnExpression(const Token* t) {
  return IsArithmetic(t) || (t && t->kind == Kind::Op && (t->text == u"&" || t->text == u"||" || t->text == u"."));
}

bool IsComparison(const Token* t) {
  static const QSet<QString> ops = {"=", "==", "<>", "!=", "<", ">", "<=", ">="};
  return t && t->kind == Kind::Op && ops.contains(t->text);
}

// ---- The server's table --------------------------------------------------------

QString LowerAscii(const QString& name) {
  QString out = name;
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return out;
}

QString QuoteServerName(const QString& name) {
  QString n = LowerAscii(name);
  n.replace(u'"', QStringLiteral("\"\""));
  return u'"' + n + u'"';
}

QString ServerTextType(int width) { return QStringLiteral("jet_text_%1").arg(width); }

QString ServerDeclaredType(int jetType, int) {
  switch (jetType) {
    case dbLong:
    case dbInteger:
    case dbByte:
    case dbBoolean: return QStringLiteral("bigint");
    case dbDouble:
    case dbSingle:
    case dbCurrency: return QStringLiteral("double precision");
    case dbLongBinary: return QStringLiteral("bytea");
    default: return QStringLiteral("citext");  // texts, memos and dates (the file keeps the text it was given)
  }
}

int ServerJetTypeFromDeclared(const QString& declared, int* size, bool* autoIncrement) {
  if (size) *size = 0;
  if (autoIncrement) *autoIncrement = false;
  const QString d = declared.trimmed().toLower();
  if (d == u"bigint" || d == u"integer" || d == u"smallint") return dbLong;
  if (d == u"double precision" || d == u"real" || d.startsWith(QLatin1String("numeric"))) return dbDouble;
  if (d == u"bytea") return dbLongBinary;
  if (d == u"boolean") return dbBoolean;
  static const QRegularExpression textType(QStringLiteral("^(?:.*\\.)?jet_text_(\\d{1,3})$"));
  const QRegularExpressionMatch m = textType.match(d);
  if (m.hasMatch()) {
    if (size) *size = m.captured(1).toInt();
    return dbText;
  }
  if (d.startsWith(QLatin1String("character varying(")) || d.startsWith(QLatin1String("character("))) {
    if (size) *size = d.mid(d.indexOf(u'(') + 1, d.indexOf(u')') - d.indexOf(u'(') - 1).toInt();
    return dbText;
  }
  return dbMemo;
}

const QHash<QString, QString>& ServerFunctionNames() {
  // Jet's name -> the server's. Min, Max, Now and Date take forms of their
  // own (see RewriteCalls); a name not here is refused.
  static const QHash<QString, QString> names = {
      {"mid", "jet_mid"},       {"left", "jet_left"},     {"right", "jet_right"},   {"len", "jet_len"},
      {"length", "jet_len"},    {"val", "jet_val"},       {"iif", "jet_iif"},       {"instr", "jet_instr"},
      {"ucase", "jet_ucase"},   {"upper", "jet_ucase"},   {"lcase", "jet_lcase"},   {"lower", "jet_lcase"},
      {"str", "jet_str"},       {"cstr", "jet_cstr"},     {"clng", "jet_clng"},     {"cint", "jet_clng"},
      {"cdbl", "jet_cdbl"},     {"int", "jet_int"},       {"fix", "jet_fix"},       {"nz", "jet_nz"},
      {"space", "jet_space"},   {"sgn", "jet_sgn"},       {"isnull", "jet_isnull"}, {"trim", "jet_trim"},
      {"ltrim", "jet_ltrim"},   {"rtrim", "jet_rtrim"},   {"coalesce", "jet_coalesce"}, {"ifnull", "jet_coalesce"},
      {"abs", "abs"},           {"count", "count"},       {"sum", "jet_sum"},       {"avg", "jet_avg"},
      {"min", "min"},           {"max", "max"},           {"now", "now"},           {"date", "date"},
      {"substr", "jet_substr"},
  };
  return names;
}

// The arguments a function reads as texts (by position, for its count of
// arguments): numbers given there become texts as the file writes them.
QList<int> TextArguments(const QString& jetName, int count) {
  static const QSet<QString> firstIsText = {"mid",  "left",  "right", "len",   "length", "ucase", "upper",
                                            "lcase", "lower", "trim",  "ltrim", "rtrim", "substr"};
  if (firstIsText.contains(jetName)) return {0};
  if (jetName == u"instr") return count == 2 ? QList<int>{0, 1} : QList<int>{1, 2};
  return {};
}

// Words the server reads as the statement's own (left unquoted). Any other
// word that is not a function's name is a name and is quoted.
const QSet<QString>& ServerKeywords() {
  static const QSet<QString> words = [] {
    QSet<QString> w = Keywords();
    for (const char* extra :
         {"null", "if", "primary", "key", "default", "constraint", "unique", "column", "add", "references",
          "check", "nulls", "first", "last", "using", "natural", "trigger", "after", "before", "each", "row",
          "for", "of", "begin", "instead", "any", "some", "indexed", "distinctrow"})
      w.insert(QString::fromLatin1(extra));
    w.remove(QStringLiteral("glob"));
    w.remove(QStringLiteral("collate"));
    return w;
  }();
  return words;
}

// Operators the server is given: anything else (a "$" that would start a
// parameter or a quoted text, "::", "~", "@", "^", "#") never reaches it.
bool AllowedOperator(const QString& op) {
  static const QSet<QString> ops = {",", ";", "(", ")", ".", "=",  "<",  ">", "<=", ">=", "<>",
                                    "!=", "==", "||", "+", "-", "*", "/", "\\", "%", "&", "?"};
  return ops.contains(op);
}

// The statements the server runs; anything else is refused (the server
// knows many more: roles, settings, copies to files, other schemas).
const QSet<QString>& AllowedFirstWords() {
  static const QSet<QString> words = {"select", "insert", "update", "delete", "create", "drop", "alter"};
  return words;
}

// ---- One statement ------------------------------------------------------------

// A level's nodes split at its top-level commas.
std::vector<std::vector<Node>> SplitAtCommas(const std::vector<Node>& seq) {
  std::vector<std::vector<Node>> parts(1);
  for (const Node& n : seq) {
    if (NodeOp(n, ",")) parts.emplace_back();
    else parts.back().push_back(n);
  }
  return parts;
}

std::vector<Node> JoinWithCommas(const std::vector<std::vector<Node>>& parts) {
  std::vector<Node> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(OpNode(QStringLiteral(",")));
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  return out;
}

// f(kids): a call node pair as one group.
std::vector<Node> Call(const QString& name, std::vector<Node> args) {
  return {WordNode(name), GroupNode(std::move(args))};
}

void RefuseOtherSchemas(const std::vector<Token>& tokens);

// The installation of a year's functions that brought jet_ord2.
constexpr int kJoinedOrderSince = 5;
// ... and jet_spellkey and jet_spelling.
constexpr int kGroupSpellingSince = 7;

// The smallest of a group's spellings by their bytes (jet_spellkey makes a
// text one of the "C" collation for min, jet_spelling one of the year's).
std::vector<Node> ServerSpelling(std::vector<Node> expr) {
  return Call(QStringLiteral("jet_spelling"), Call(QStringLiteral("min"), Call(QStringLiteral("jet_spellkey"), std::move(expr))));
}

class ServerTranslator {
 public:
  explicit ServerTranslator(bool trigger = false, int schemaVersion = kServerSchemaVersion)
      : m_bTrigger(trigger), m_nSchemaVersion(schemaVersion) {}

  ServerStatement Translate(const QString& jetSql);

 private:
  // Tokens
  std::vector<Token> Prepare(const QString& jetSql);
  void RewriteTokens(std::vector<Token>& tokens);
  // Data definition
  ServerStatement CreateTable(const std::vector<Token>& tokens);
  ServerStatement AlterTable(const std::vector<Token>& tokens);
  ServerStatement CreateIndex(const std::vector<Token>& tokens);
  ServerStatement DropIndex(const std::vector<Token>& tokens);
  ServerStatement DropTable(const std::vector<Token>& tokens);
  ServerStatement CreateTrigger(const std::vector<Token>& tokens);
  ServerStatement DropTrigger(const std::vector<Token>& tokens);
  QString ColumnDefinition(const std::vector<Token>& tokens, size_t begin, size_t end, const QString& table,
                           QStringList* comments);
  // The statement that makes the text types of m_textWidths (none without any).
  QStringList TextTypesFirst() const;
  QString PlainTokens(const std::vector<Token>& tokens, size_t begin, size_t end, const QString& table);
  // Expressions
  void RewriteCalls(std::vector<Node>& seq);
  QString EmitLevel(const std::vector<Node>& seq, bool ordered);
  QString EmitNode(const Node& n);
  QString EmitSegment(const std::vector<Node>& seq, size_t begin, size_t end);

  bool m_bTrigger;
  // The installation of the year's functions the statement is for.
  int m_nSchemaVersion;
  // The widths of the Text(n) columns a definition names, whose types the
  // statement makes first where the year lacks them.
  QList<int> m_textWidths;
  int m_nParams = 0;
  bool m_bClock = false;
};

// ---- Tokens ---------------------------------------------------------------------

std::vector<Token> ServerTranslator::Prepare(const QString& jetSql) {
  std::vector<Token> tokens = Tokenize(jetSql);
  const size_t first = NextSolid(tokens, 0);
  if (first >= tokens.size()) throw CKvDbException(kvdbMisuse, QStringLiteral("空的 SQL 语句"));
  if (tokens[first].kind != Kind::Word) Refuse(tokens[first].text);
  if (RefusedStatements().contains(tokens[first].text, Qt::CaseInsensitive) ||
      !AllowedFirstWords().contains(tokens[first].text.toLower()))
    Refuse(tokens[first].text);
  // One statement per execution: anything after a ";" but blanks and
  // semicolons refuses the whole text. A trigger's body holds its own
  // statements up to its END.
  size_t bodyEnd = 0;
  const size_t second = NextSolid(tokens, first + 1);
  if (WordIs(tokens[first], "CREATE") && second < tokens.size() && WordIs(tokens[second], "TRIGGER")) {
    for (size_t i = 0; i < tokens.size(); ++i)
      if (WordIs(tokens[i], "END")) bodyEnd = i;
  }
  for (size_t i = bodyEnd; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::Op || tokens[i].text != u";") continue;
    for (size_t k = i + 1; k < tokens.size(); ++k)
      if (tokens[k].kind != Kind::Space && tokens[k].text != u";")
        throw CKvDbException(kvdbMisuse, QStringLiteral("一次只能执行一条 SQL 语句"));
    tokens.resize(i);
    break;
  }
  for (Token& t : tokens) {
    if (t.kind == Kind::Op && !AllowedOperator(t.text)) Refuse(t.text);
    // The server's blanks are ASCII: any other blank would join two words.
    if (t.kind == Kind::Space) t.text = QStringLiteral(" ");
  }
  return tokens;
}

// Whether the number tokens[at] stands alone on one side of a comparison
// whose other side is a column alone: "col op N", "N op col", a bound of
// "col [Not] Between N And M" or an item of "col [Not] In (N, M)".
namespace {
bool ComparedWithAColumn(const std::vector<Token>& tokens, size_t at) {
  const QSet<QString>& keywords = ServerKeywords();
  const size_t none = tokens.size();
  auto prev = [&](size_t i) -> size_t {
    while (i-- > 0)
      if (tokens[i].kind != Kind::Space) return i;
    return none;
  };
  auto next = [&](size_t i) { return i < none ? NextSolid(tokens, i + 1) : none; };
  auto tokenAt = [&](size_t i) -> const Token* { return i < none ? &tokens[i] : nullptr; };
  auto isName = [&](size_t i) {
    if (i >= none) return false;
    const Token& t = tokens[i];
    return t.kind == Kind::Quoted || (t.kind == Kind::Word && !keywords.contains(t.text.toLower()));
  };
  // A column alone ending at `last` (its qualifiers before it), nothing
  // that joins an expression before it.
  auto columnEndingAt = [&](size_t last) {
    if (!isName(last)) return false;
    size_t first = last;
    while (prev(first) < none && tokens[prev(first)].text == u"." && isName(prev(prev(first))))
      first = prev(prev(first));
    return !JoinsAnExpression(tokenAt(prev(first)));
  };
  // A column alone starting at `first`, nothing after it that joins an
  // expression or calls it.
  auto columnStartingAt = [&](size_t first) {
    if (!isName(first)) return false;
    size_t last = first;
    while (next(last) < none && tokens[next(last)].text == u"." && isName(next(next(last)))) last = next(next(last));
    const Token* after = tokenAt(next(last));
    return !JoinsAnExpression(after) && !(after && after->kind == Kind::Op && after->text == u"(");
  };
  // The column before "[Not] Between" or "[Not] In".
  auto beforeBetween = [&](size_t between) {
    size_t col = prev(between);
    if (col < none && WordIs(tokens[col], "NOT")) col = prev(col);
    return columnEndingAt(col);
  };
  const size_t before = prev(at), after = next(at);
  if (IsComparison(tokenAt(before)) && columnEndingAt(prev(before))) return true;
  if (IsComparison(tokenAt(after)) && columnStartingAt(next(after))) return true;
  if (before < none && WordIs(tokens[before], "BETWEEN"))
    return after < none && WordIs(tokens[after], "AND") && beforeBetween(before);
  if (before < none && WordIs(tokens[before], "AND")) {
    const size_t low = prev(before), between = prev(low);
    return between < none && WordIs(tokens[between], "BETWEEN") && beforeBetween(between);
  }
  // An item of "col [Not] In (…)" whose items are values alone.
  const Token* afterTok = tokenAt(after);
  if (!afterTok || afterTok->kind != Kind::Op || (afterTok->text != u"," && afterTok->text != u")")) return false;
  size_t k = before;
  while (k < none && tokens[k].text == u"," && prev(k) < none &&
         (tokens[prev(k)].kind == Kind::Number || tokens[prev(k)].kind == Kind::String ||
          tokens[prev(k)].kind == Kind::Param))
    k = prev(prev(k));
  if (k >= none || tokens[k].text != u"(") return false;
  const size_t in = prev(k);
  return in < none && WordIs(tokens[in], "IN") && beforeBetween(in);
}
}  // namespace

// Token-level rewrites: names quoted, parameters numbered, Jet's operators
// and words in the server's forms.
void ServerTranslator::RewriteTokens(std::vector<Token>& tokens) {
  RefuseOtherSchemas(tokens);
  const QSet<QString>& keywords = ServerKeywords();
  auto prevSolid = [&](size_t i) -> const Token* {
    while (i-- > 0)
      if (tokens[i].kind != Kind::Space) return &tokens[i];
    return nullptr;
  };
  // "On" names a table in a definition (an index's, a trigger's); in a
  // query it starts a join's condition, whose calls are calls.
  const size_t head = NextSolid(tokens, 0);
  const bool definition = head < tokens.size() && (WordIs(tokens[head], "CREATE") || WordIs(tokens[head], "DROP") ||
                                                   WordIs(tokens[head], "ALTER"));
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    const size_t next = NextSolid(tokens, i + 1);
    const Token* after = next < tokens.size() ? &tokens[next] : nullptr;
    const Token* before = prevSolid(i);
    const bool member = before && before->kind == Kind::Op && before->text == u".";
    switch (t.kind) {
      case Kind::Param:
        if (m_bTrigger) Refuse(QStringLiteral("?"));
        t.text = QStringLiteral("$%1").arg(++m_nParams);
        break;
      case Kind::Number: {
        // Jet reads a literal with a point or an exponent as a Double (the
        // server would make it an exact numeric); a whole number beyond 64
        // bits too.
        bool whole = false;
        const qlonglong value = t.text.toLongLong(&whole);
        if (!whole) {
          t.text += QStringLiteral("::float8");
        } else if (value <= std::numeric_limits<qint32>::max() && (IsArithmetic(before) || IsArithmetic(after))) {
          // The server types a whole literal that fits 32 bits as such, and
          // arithmetic of two of them overflows there; the file computes in
          // 64 bits, as a column's numbers are on both.
          t.text += QStringLiteral("::int8");
        } else if (!JoinsAnExpression(before) && !JoinsAnExpression(after) && ComparedWithAColumn(tokens, i)) {
          // The file compares a column with a bare number in the column's
          // own kind: a text column with the number's text ("KNO=12" finds
          // code "12", "T0>=202601" compares months as texts), a number
          // column with the number. Untyped, the server's literal takes the
          // type of what it is compared with, and so compares the same.
          t = {Kind::String, QStringLiteral("'%1'").arg(value)};
        }
        break;
      }
      case Kind::Quoted: {
        const QString name = UnquoteName(t);
        // A quoted name before "(" would call a function of that name.
        const bool tableBefore = before && (WordIs(*before, "INTO") || WordIs(*before, "TABLE"));
        if (after && after->kind == Kind::Op && after->text == u"(" && !tableBefore) Refuse(name + u'(');
        t.text = name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 && !member
                     ? QuoteServerName(QLatin1String(kServerRowIdColumn))
                     : QuoteServerName(name);
        break;
      }
      case Kind::Op:
        if (t.text == u"==") t.text = QStringLiteral("=");
        break;
      case Kind::Word: {
        const QString lower = t.text.toLower();
        const bool call = after && after->kind == Kind::Op && after->text == u"(";
        const bool tableBefore =
            before && (WordIs(*before, "INTO") || WordIs(*before, "TABLE") || (definition && WordIs(*before, "ON")));
        if (member) {
          t.text = lower == u"rowid" ? QuoteServerName(QLatin1String(kServerRowIdColumn)) : QuoteServerName(t.text);
        } else if (m_bTrigger && (lower == u"new" || lower == u"old") && after && after->text == u".") {
          t.text = t.text.toUpper();
        } else if (lower == u"mod") {
          t = {Kind::Op, QStringLiteral("%")};
        } else if (call && !tableBefore && !keywords.contains(lower)) {
          if (!ServerFunctionNames().contains(lower))
            throw CKvDbException(kvdbError, QStringLiteral("不支持的函数: %1").arg(t.text));
          t.text = lower;  // the call's own form comes with the tree (RewriteCalls)
        } else if (call && (lower == u"left" || lower == u"right") && !tableBefore) {
          t.text = lower;
        } else if (lower == u"true") {
          t = {Kind::Number, QStringLiteral("1")};
        } else if (lower == u"false") {
          t = {Kind::Number, QStringLiteral("0")};
        } else if (lower == u"distinctrow" || lower == u"distinct") {
          t.text = QStringLiteral("DISTINCT");
          // Jet reads "Distinct distinct x" as one Distinct.
          if (after && (WordIs(*after, "DISTINCT") || WordIs(*after, "DISTINCTROW"))) tokens[next] = {Kind::Space, QString()};
        } else if (lower == u"like") {
          t = {Kind::Op, QStringLiteral("~~~")};
        } else if (lower == u"not" && after && WordIs(*after, "LIKE")) {
          t = {Kind::Op, QStringLiteral("!~~~")};
          tokens[next] = {Kind::Space, QString()};
        } else if (lower == u"not" && after && WordIs(*after, "INDEXED")) {
          // The file's planner hint; the server plans for itself.
          t = {Kind::Space, QString()};
          tokens[next] = {Kind::Space, QString()};
        } else if (lower == u"indexed" && after && WordIs(*after, "BY")) {
          const size_t name = NextSolid(tokens, next + 1);
          t = {Kind::Space, QString()};
          tokens[next] = {Kind::Space, QString()};
          if (name < tokens.size()) tokens[name] = {Kind::Space, QString()};
        } else if (lower == u"is") {
          // The file's IS compares any two values, Null equal to Null.
          size_t k = next;
          const bool negated = k < tokens.size() && WordIs(tokens[k], "NOT");
          if (negated) k = NextSolid(tokens, k + 1);
          if (k < tokens.size() && !WordIs(tokens[k], "NULL")) {
            t.text = negated ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT DISTINCT FROM");
            if (negated) tokens[next] = {Kind::Space, QString()};
          }
        } else if (lower == u"rowid") {
          t.text = QuoteServerName(QLatin1String(kServerRowIdColumn));
        } else if (!keywords.contains(lower)) {
          t.text = QuoteServerName(t.text);
        }
        break;
      }
      default:
        break;
    }
  }
}

// Names reach the year's own tables only: a table named with its schema
// (another year, the server's catalog), a name of three parts, a function
// named with its schema, or a table of the server's catalog (pg_...,
// information_schema, which the search path finds too) is refused.
void RefuseOtherSchemas(const std::vector<Token>& tokens) {
  int depth = 0;
  std::vector<int> fromDepths;  // levels whose FROM list is being read
  size_t prev = tokens.size(), prev2 = tokens.size();
  auto isName = [&](size_t k) { return k < tokens.size() && (tokens[k].kind == Kind::Word || tokens[k].kind == Kind::Quoted); };
  auto isDot = [&](size_t k) { return k < tokens.size() && tokens[k].kind == Kind::Op && tokens[k].text == u"."; };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Kind::Space) continue;
    const size_t next = NextSolid(tokens, i + 1);
    if (t.kind == Kind::Op && t.text == u"(") ++depth;
    if (t.kind == Kind::Op && t.text == u")") {
      while (!fromDepths.empty() && fromDepths.back() >= depth) fromDepths.pop_back();
      --depth;
    }
    if (t.kind == Kind::Word) {
      static const QSet<QString> ends = {"where", "group", "order", "having", "union", "on", "set", "values",
                                         "limit", "select", "using"};
      const QString lower = t.text.toLower();
      if (lower == u"from") fromDepths.push_back(depth);
      else if (ends.contains(lower) && !fromDepths.empty() && fromDepths.back() == depth) fromDepths.pop_back();
    }
    if (isName(i)) {
      const bool member = isDot(prev);
      // a.b.c: three parts; x.f(...): a function of a schema.
      if (member && isName(prev2) && isDot(next)) Refuse(UnquoteName(t) + u'.');
      if (member && next < tokens.size() && tokens[next].text == u"(") Refuse(UnquoteName(t));
      const bool tableAt =
          prev < tokens.size() &&
          (WordIs(tokens[prev], "FROM") || WordIs(tokens[prev], "JOIN") || WordIs(tokens[prev], "INTO") ||
           WordIs(tokens[prev], "UPDATE") || WordIs(tokens[prev], "TABLE") ||
           (tokens[prev].text == u"," && !fromDepths.empty() && fromDepths.back() == depth));
      if (tableAt) {
        const QString name = LowerAscii(UnquoteName(t));
        if (isDot(next)) Refuse(UnquoteName(t) + u'.');
        if (name.startsWith(QLatin1String("pg_")) || name == u"information_schema") Refuse(UnquoteName(t));
      }
    }
    prev2 = prev;
    prev = i;
  }
}

// ---- Expressions ------------------------------------------------------------------

// A sub-query of From needs a name on the server; Jet gives it one of its
// own when the statement names none (no statement can use that name).
void NameDerivedTables(std::vector<Node>& seq, int* made) {
  for (Node& n : seq)
    if (n.group) NameDerivedTables(n.kids, made);
  bool inFrom = false;
  for (size_t i = 0; i < seq.size(); ++i) {
    const Node& n = seq[i];
    if (!n.group) {
      if (NodeWord(n, "FROM")) inFrom = true;
      else if (NodeWord(n, "WHERE") || NodeWord(n, "GROUP") || NodeWord(n, "HAVING") || NodeWord(n, "ORDER") ||
               NodeWord(n, "UNION") || NodeWord(n, "SELECT") || NodeWord(n, "LIMIT") || NodeWord(n, "SET") ||
               NodeWord(n, "VALUES") || NodeOp(n, ";"))
        inFrom = false;
      continue;
    }
    if (!inFrom || !IsSubquery(n)) continue;
    size_t p = i;
    while (p > 0 && IsSpace(seq[p - 1])) --p;
    if (p == 0 || !(NodeWord(seq[p - 1], "FROM") || NodeWord(seq[p - 1], "JOIN") || NodeOp(seq[p - 1], ","))) continue;
    const size_t next = SolidAt(seq, i + 1);
    if (next < seq.size() && !seq[next].group &&
        (NodeWord(seq[next], "AS") || seq[next].tok.kind == Kind::Quoted ||
         (seq[next].tok.kind == Kind::Word && !ServerKeywords().contains(seq[next].tok.text.toLower()))))
      continue;
    const std::vector<Node> alias = {BlankNode(), WordNode(QStringLiteral("AS")), BlankNode(),
                                     Node{{Kind::Quoted, QuoteServerName(QStringLiteral("kv_from%1").arg(++*made))}, false, false, {}, {}}};
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i) + 1, alias.begin(), alias.end());
  }
}

bool IsAggregateName(const Node& n) {
  if (n.group || n.tok.kind != Kind::Word) return false;
  static const QSet<QString> names = {"count", "jet_sum", "jet_avg", "min", "max"};
  return names.contains(n.tok.text);
}

// Function calls in their server forms: text arguments made texts as the
// file writes them, Min and Max over the GBK order, the clock.
void ServerTranslator::RewriteCalls(std::vector<Node>& seq) {
  for (Node& n : seq)
    if (n.group) RewriteCalls(n.kids);
  const auto& names = ServerFunctionNames();
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i].group || seq[i].tok.kind != Kind::Word) continue;
    const QString name = seq[i].tok.text;
    if (!names.contains(name)) continue;
    const size_t g = SolidAt(seq, i + 1);
    if (g >= seq.size() || !seq[g].group) continue;
    std::vector<std::vector<Node>> args = SplitAtCommas(seq[g].kids);
    const bool empty = args.size() == 1 && SolidAt(args[0], 0) >= args[0].size();
    const int count = empty ? 0 : static_cast<int>(args.size());
    if (name == u"now" || name == u"date") {
      if (count != 0) throw CKvDbException(kvdbError, QStringLiteral("函数 %1 的参数个数不对").arg(name));
      if (m_bTrigger) Refuse(name);
      m_bClock = true;
      // The parameter's number is known only at the end: a mark for now.
      // The clock's parameter follows the statement's own ("?" are all
      // numbered by now).
      std::vector<Node> clock = {WordNode(QStringLiteral("$%1::citext").arg(m_nParams + 1))};
      std::vector<Node> repl = name == u"now" ? std::vector<Node>{GroupNode(clock)}
                                              : Call(QStringLiteral("jet_date"), clock);
      seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
      seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i), repl.begin(), repl.end());
      i += repl.size() - 1;
      continue;
    }
    if ((name == u"min" || name == u"max") && count == 1) {
      // Over the GBK order: the greatest of the keys that carry their text
      // (jet_maxkey), then the text again (jet_keyof); numbers as they are.
      std::vector<Node> inner = Call(QStringLiteral("jet_maxkey"), args[0]);
      std::vector<Node> agg = {WordNode(name), GroupNode(inner)};
      std::vector<Node> repl = Call(QStringLiteral("jet_keyof"), agg);
      seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
      seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i), repl.begin(), repl.end());
      i += repl.size() - 1;
      continue;
    }
    if (name == u"min" || name == u"max") throw CKvDbException(kvdbError, QStringLiteral("不支持的函数: %1").arg(name));
    if ((name == u"coalesce" || name == u"ifnull") && count > 2) {
      // Pairs from the right: the file's types may differ from one to the next.
      std::vector<Node> acc = args.back();
      for (int k = count - 2; k >= 0; --k) acc = Call(QStringLiteral("jet_coalesce"), JoinWithCommas({args[k], acc}));
      seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(i), seq.begin() + static_cast<std::ptrdiff_t>(g) + 1);
      seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i), acc.begin(), acc.end());
      i += acc.size() - 1;
      continue;
    }
    for (int k : TextArguments(name, count))
      if (k < count) args[k] = Call(QStringLiteral("jet_text"), args[k]);
    // The one token an argument holds, if it holds one alone.
    auto single = [](const std::vector<Node>& arg) -> const Node* {
      const size_t at = SolidAt(arg, 0);
      return at < arg.size() && SolidAt(arg, at + 1) >= arg.size() && !arg[at].group ? &arg[at] : nullptr;
    };
    auto literal = [&](const std::vector<Node>& arg, bool orNumber) {
      const Node* n = single(arg);
      return n && (n->tok.kind == Kind::String || WordIs(n->tok, "NULL") || (orNumber && n->tok.kind == Kind::Number));
    };
    if ((name == u"iif" && count == 3) || (name == u"nz" && count == 2)) {
      // A text literal beside a value of another kind ("IIf(Sum(MY)>0,
      // Sum(MY),'')", "Nz(Sum(MY),'')"): the file gives each row the value
      // it picks, the server one type for the column, so the value is given
      // as its text.
      const size_t first = name == u"iif" ? 1 : 0;
      for (size_t k = first; k < first + 2; ++k) {
        const Node* other = single(args[k == first ? first + 1 : first]);
        if (other && other->tok.kind == Kind::String && !literal(args[k], false))
          args[k] = Call(QStringLiteral("jet_text"), args[k]);
      }
      // A whole number beside a value that is no literal ("Nz(BZ,0)",
      // "IIf(c,0,KNO)") is written untyped and takes that value's type: a
      // text gets the number's text, as the program reads the file's number.
      for (size_t k = first; k < first + 2; ++k) {
        const Node* number = single(args[k]);
        bool whole = false;
        const qlonglong value = number && number->tok.kind == Kind::Number ? number->tok.text.toLongLong(&whole) : 0;
        if (!whole || literal(args[k == first ? first + 1 : first], true)) continue;
        args[k] = {Node{{Kind::String, QStringLiteral("'%1'").arg(value)}, false, false, {}, {}}};
      }
    }
    seq[g].kids = JoinWithCommas(args);
    seq[i].tok.text = names.value(name);
  }
}

// End of the operand that starts at or after seq[begin]: signs, then a
// name (a.b), literal, parameter, call or group.
size_t OperandEnd(const std::vector<Node>& seq, size_t begin, size_t end) {
  size_t i = SolidAt(seq, begin);
  while (i < end && (NodeOp(seq[i], "-") || NodeOp(seq[i], "+"))) i = SolidAt(seq, i + 1);
  if (i >= end) return end;
  if (seq[i].group) return i + 1;
  size_t k = i + 1;
  for (;;) {
    const size_t dot = SolidAt(seq, k);
    if (dot < end && NodeOp(seq[dot], ".")) {
      k = SolidAt(seq, dot + 1) + 1;
      continue;
    }
    if (dot < end && seq[dot].group && seq[i].tok.kind == Kind::Word) return dot + 1;  // a call
    return k;
  }
}

QString ServerTranslator::EmitNode(const Node& n) {
  if (!n.group) return n.tok.text;
  QString inner = EmitLevel(n.kids, !n.limit.isEmpty());
  if (!n.limit.isEmpty()) inner += QStringLiteral(" LIMIT ") + n.limit;
  return u'(' + inner + (n.closed ? QStringLiteral(")") : QString());
}

// A segment holds no boundary: "&" and "+" become jet_concat and jet_add,
// "/" divides exactly and "\" whole, a division or Mod by 0 gives Null.
QString ServerTranslator::EmitSegment(const std::vector<Node>& seq, size_t begin, size_t end) {
  std::vector<SegmentUnit> units;
  bool hasSplit = false;
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (IsSpace(n)) {
      if (!units.empty()) units.back().text += n.tok.text;
      else units.push_back({n.tok.text, QChar(), false});
      continue;
    }
    if (!n.group && n.tok.kind == Kind::Op) {
      const QString& o = n.tok.text;
      if (o == u"/" || o == u"\\" || o == u"%") {
        // The file gives Null for a division by 0; the server would fail.
        const size_t stop = OperandEnd(seq, i + 1, end);
        const QString rhs = EmitSegment(seq, i + 1, stop).trimmed();
        // A divisor that is no literal may be a text, which the file reads
        // by its number (the year's "/" and "%" of a text do too): its zero
        // is written untyped so that it takes the divisor's own type. A
        // literal or a value bound to the statement keeps a number's zero,
        // which types it as a number.
        const size_t first = SolidAt(seq, i + 1);
        const bool lone = first < stop && SolidAt(seq, first + 1) >= stop && !seq[first].group &&
                          (seq[first].tok.kind == Kind::Number || seq[first].tok.kind == Kind::String ||
                           seq[first].tok.kind == Kind::Param);
        const QString text = (o == u"/" ? QStringLiteral("*1.0::float8/") : o == u"\\" ? QStringLiteral("/") : o) +
                             QStringLiteral("NULLIF(") + rhs + (lone ? QStringLiteral(",0)") : QStringLiteral(",'0')"));
        units.push_back({text, QChar(), true});
        units.push_back({QString(), QChar(), false, true});  // the operand, already in the text
        i = stop - 1;
        continue;
      }
      if (o == u"&" || o == u"+" || o == u"-" || o == u"*") {
        units.push_back({o, o[0], true});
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
  // "&": every operand as a text, Null joining as "" (jet_concat).
  const std::vector<std::vector<SegmentTerm>> concatParts = SplitSegmentTerms(units);
  QString out = concatParts.size() == 1 ? AdditiveTerms(concatParts[0])
                                        : QStringLiteral("jet_text(%1)").arg(AdditiveTerms(concatParts[0]));
  for (size_t k = 1; k < concatParts.size(); ++k)
    out = QStringLiteral("jet_concat(%1,jet_text(%2))").arg(out, AdditiveTerms(concatParts[k]));
  return WithSegmentBlanks(seq, begin, end, out);
}

bool IsServerBoundary(const std::vector<Node>& seq, size_t i) {
  const Node& n = seq[i];
  if (n.group) return false;
  const Token& t = n.tok;
  if (t.kind == Kind::Op) {
    static const QSet<QString> ops = {",", "=", "<", ">", "<=", ">=", "<>", "!=", "||", "~~~", "!~~~"};
    return ops.contains(t.text);
  }
  // The statement's own words split it, as on the file (names are quoted
  // by now; Null is a value; a function's name is no boundary).
  if (t.kind == Kind::Word && !t.text.startsWith(u'"')) {
    const QString lower = t.text.toLower();
    if (t.text.contains(u' ')) return true;  // IS [NOT] DISTINCT FROM
    if (!Keywords().contains(lower) && lower != u"if" && lower != u"nulls") return false;
    const size_t j = SolidAt(seq, i + 1);
    return !(j < seq.size() && seq[j].group && (lower == u"left" || lower == u"right"));
  }
  return false;
}

struct Piece {
  bool boundary = false;
  QString text;      // emitted
  QString word;      // a boundary's word or operator, lower case
  size_t begin = 0;  // nodes of the level
  size_t end = 0;
  QString alias;     // " AS name" after a select item's last piece
};

// pieces[l] took in pieces (l, r]: they say nothing more; the alias of the
// last one is now l's.
void Swallow(std::vector<Piece>& pieces, size_t l, size_t r) {
  if (!pieces[r].alias.isEmpty()) pieces[l].alias = pieces[r].alias;
  for (size_t m = l + 1; m <= r; ++m) pieces[m] = {false, QString(), QString(), pieces[m].begin, pieces[m].end, QString()};
}

// The name a select item gives its column (for an Order By over a sorted
// compound): its alias, or the last part of a plain name.
QString ItemName(const QString& itemText) {
  static const QRegularExpression alias(QStringLiteral("\\s+AS\\s+(\"(?:[^\"]|\"\")*\")\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = alias.match(itemText);
  if (m.hasMatch()) return m.captured(1);
  static const QRegularExpression plain(QStringLiteral("^\\s*(?:\"(?:[^\"]|\"\")*\"\\s*\\.\\s*)?(\"(?:[^\"]|\"\")*\")\\s*$"));
  const QRegularExpressionMatch p = plain.match(itemText);
  return p.hasMatch() ? p.captured(1) : QString();
}


// Whether seq[begin, end) calls an aggregate outside its sub-queries.
bool HasAggregate(const std::vector<Node>& seq, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const Node& n = seq[i];
    if (n.group) {
      if (IsSubquery(n)) continue;
      if (HasAggregate(n.kids, 0, n.kids.size())) return true;
      continue;
    }
    if (IsAggregateName(n)) {
      const size_t g = SolidAt(seq, i + 1);
      if (g < end && seq[g].group) return true;
    }
  }
  return false;
}

QString Trimmed(const QString& s) { return s.trimmed(); }

QString ServerTranslator::EmitLevel(const std::vector<Node>& seq, bool ordered) {
  // Names for unnamed computed select items (Jet's "Expr1000" ...), and the
  // file's rowid read under its own name.
  QHash<size_t, QString> aliasAfter;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!NodeWord(seq[i], "SELECT")) continue;
    size_t j = SolidAt(seq, i + 1);
    if (j < seq.size() && (NodeWord(seq[j], "DISTINCT") || NodeWord(seq[j], "ALL"))) j = SolidAt(seq, j + 1);
    size_t itemStart = j;
    int position = 0;
    for (; j <= seq.size(); ++j) {
      const bool atEnd = j == seq.size();
      const bool stop = atEnd || NodeWord(seq[j], "FROM") || NodeWord(seq[j], "INTO") || NodeWord(seq[j], "UNION") ||
                        NodeWord(seq[j], "WHERE") || NodeWord(seq[j], "GROUP") || NodeWord(seq[j], "HAVING") ||
                        NodeWord(seq[j], "ORDER") || NodeWord(seq[j], "LIMIT");
      const bool comma = !atEnd && NodeOp(seq[j], ",");
      if (stop || comma) {
        size_t itemEnd = j;
        while (itemEnd > itemStart && IsSpace(seq[itemEnd - 1])) --itemEnd;
        const size_t only = SolidAt(seq, itemStart);
        const QString rowid = QuoteServerName(QLatin1String(kServerRowIdColumn));
        if (itemEnd > itemStart && !seq[itemEnd - 1].group && seq[itemEnd - 1].tok.text == rowid &&
            (only == itemEnd - 1 || (only + 2 == itemEnd - 1 && NodeOp(seq[only + 1], "."))))
          aliasAfter.insert(itemEnd - 1, QStringLiteral(" AS \"rowid\""));
        else if (itemEnd > itemStart && !SelectItemNamed(seq, itemStart, itemEnd))
          aliasAfter.insert(itemEnd - 1, QStringLiteral(" AS \"expr%1\"").arg(1000 + position));
        ++position;
        itemStart = j + 1;
        if (stop) break;
      }
    }
    i = j;
  }

  // The level as pieces: the statement's own words and comparisons
  // (boundaries) and the expressions between them (segments).
  std::vector<Piece> pieces;
  size_t segStart = 0;
  auto flush = [&](size_t end) {
    size_t s = segStart;
    for (size_t k = segStart; k < end; ++k) {
      auto it = aliasAfter.constFind(k);
      if (it == aliasAfter.constEnd()) continue;
      pieces.push_back({false, EmitSegment(seq, s, k + 1), QString(), s, k + 1, it.value()});
      s = k + 1;
    }
    if (end > s) pieces.push_back({false, EmitSegment(seq, s, end), QString(), s, end, QString()});
  };
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!IsServerBoundary(seq, i)) continue;
    flush(i);
    auto it = aliasAfter.constFind(i);
    pieces.push_back({true, seq[i].tok.text, seq[i].tok.text.toLower(), i, i + 1,
                      it != aliasAfter.constEnd() ? it.value() : QString()});
    segStart = i + 1;
  }
  flush(seq.size());
  // Blank segments between two boundaries say nothing.
  auto solid = [&](size_t k) { return !pieces[k].boundary && !Trimmed(pieces[k].text).isEmpty(); };
  auto prevSolid = [&](size_t k) -> long {
    for (long m = static_cast<long>(k) - 1; m >= 0; --m)
      if (pieces[m].boundary || solid(m)) return m;
    return -1;
  };
  auto nextSolid = [&](size_t k) -> size_t {
    for (size_t m = k + 1; m < pieces.size(); ++m)
      if (pieces[m].boundary || solid(m)) return m;
    return pieces.size();
  };

  // "||" joins texts (numbers written as the file engine's "||" writes
  // them); Null
  // makes Null. It binds closer than any other operator.
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (!pieces[k].boundary || pieces[k].word != u"||") continue;
    const long l = prevSolid(k);
    const size_t r = nextSolid(k);
    if (l < 0 || pieces[l].boundary || r >= pieces.size() || pieces[r].boundary) continue;
    pieces[l].text = QStringLiteral(" jet_cat(jet_cattext(%1),jet_cattext(%2)) ").arg(Trimmed(pieces[l].text), Trimmed(pieces[r].text));
    Swallow(pieces, l, r);
    k = static_cast<size_t>(l);
  }
  // The file's IS between two values: equal, or both Null. Said with "="
  // so that an index serves it (the planner drops the Null half when the
  // value is known).
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (!pieces[k].boundary || pieces[k].word != u"is not distinct from") continue;
    const long l = prevSolid(k);
    const size_t r = nextSolid(k);
    if (l < 0 || pieces[l].boundary || r >= pieces.size() || pieces[r].boundary) continue;
    const QString a = Trimmed(pieces[l].text), b = Trimmed(pieces[r].text);
    pieces[l].text = QStringLiteral(" (%1 = %2 OR (%1 IS NULL AND %2 IS NULL)) ").arg(a, b);
    Swallow(pieces, l, r);
  }
  // Compares of order between texts go by the file's order (GBK bytes,
  // ASCII case folded), of numbers as they are: jet_lt and its kin.
  static const QHash<QString, QString> comparers = {
      {"<", "jet_lt"}, {">", "jet_gt"}, {"<=", "jet_le"}, {">=", "jet_ge"}};
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (!pieces[k].boundary) continue;
    auto cmp = comparers.constFind(pieces[k].word);
    if (cmp != comparers.constEnd()) {
      const long l = prevSolid(k);
      const size_t r = nextSolid(k);
      if (l < 0 || pieces[l].boundary || r >= pieces.size() || pieces[r].boundary) continue;
      pieces[l].text = QStringLiteral(" %1(%2,%3) ").arg(cmp.value(), Trimmed(pieces[l].text), Trimmed(pieces[r].text));
      Swallow(pieces, l, r);
      continue;
    }
    if (pieces[k].word == u"between") {
      long l = prevSolid(k);
      if (l >= 0 && pieces[l].boundary && pieces[l].word == u"not") l = prevSolid(l);
      const size_t a = nextSolid(k);
      const size_t andAt = a < pieces.size() ? nextSolid(a) : pieces.size();
      const size_t b = andAt < pieces.size() ? nextSolid(andAt) : pieces.size();
      if (l < 0 || pieces[l].boundary || a >= pieces.size() || pieces[a].boundary || andAt >= pieces.size() ||
          pieces[andAt].word != u"and" || b >= pieces.size() || pieces[b].boundary)
        continue;
      const bool negated = prevSolid(k) != l;
      pieces[l].text = QStringLiteral(" %1jet_between(%2,%3,%4) ")
                           .arg(negated ? QStringLiteral("NOT ") : QString(), Trimmed(pieces[l].text),
                                Trimmed(pieces[a].text), Trimmed(pieces[b].text));
      Swallow(pieces, l, b);
    }
  }

  auto findWord = [&](const char* w, size_t from = 0) {
    for (size_t k = from; k < pieces.size(); ++k)
      if (pieces[k].boundary && pieces[k].word == QLatin1String(w)) return k;
    return pieces.size();
  };
  const size_t selectAt = findWord("select");
  auto join = [&](size_t from, size_t to) {
    QString out;
    for (size_t k = from; k < to && k < pieces.size(); ++k) out += pieces[k].text + pieces[k].alias;
    return out;
  };

  // An insert without its column list names every column but the hidden
  // rowid, which the server numbers itself.
  QString overriding;
  const size_t insertAt = findWord("insert");
  if (insertAt < pieces.size() && SolidAt(seq, 0) == pieces[insertAt].begin) {
    const size_t intoAt = findWord("into", insertAt);
    const size_t target = intoAt < pieces.size() ? nextSolid(intoAt) : pieces.size();
    const size_t after = target < pieces.size() ? nextSolid(target) : pieces.size();
    bool listed = false;
    if (target < pieces.size())
      for (size_t m = pieces[target].begin; m < pieces[target].end; ++m) listed = listed || seq[m].group;
    if (!listed && after < pieces.size() && pieces[after].word == u"values") {
      for (size_t m = after + 1; m < pieces.size(); ++m) {
        if (pieces[m].boundary) continue;
        QString& t = pieces[m].text;
        const qsizetype open = t.indexOf(u'(');
        if (open >= 0) t.insert(open + 1, QStringLiteral("DEFAULT,"));
      }
    } else if (!listed && after < pieces.size() && pieces[after].word == u"select") {
      overriding = QStringLiteral("OVERRIDING USER VALUE ");
      size_t first = nextSolid(after);
      if (first < pieces.size() && first < pieces.size() && pieces[first].boundary &&
          (pieces[first].word == u"distinct" || pieces[first].word == u"all"))
        first = nextSolid(first);
      const bool star = first < pieces.size() && !pieces[first].boundary &&
                        QRegularExpression(QStringLiteral("^\\s*(\"(?:[^\"]|\"\")*\"\\s*\\.\\s*)?\\*\\s*$"))
                            .match(pieces[first].text)
                            .hasMatch();
      if (first < pieces.size() && !star) pieces[first].text = QStringLiteral(" 0,") + pieces[first].text;
    }
  }

  if (selectAt >= pieces.size()) return join(0, pieces.size());
  // What comes before the select (an insert's target) stays outside any
  // sorting around it.
  const QString prefix = join(0, selectAt) + u' ' + overriding;
  auto sorted = [&](size_t end, const QString& terms, size_t restAt) {
    return QStringLiteral("%1SELECT * FROM (%2) AS \"kv_sorted\" ORDER BY %3 %4")
        .arg(prefix, join(selectAt, end), terms, join(restAt, pieces.size()));
  };

  // The select items (of the first select of a compound): text and name.
  const bool compound = findWord("union") < pieces.size();
  size_t itemsFrom = selectAt + 1;
  bool distinct = false;
  {
    const size_t d = nextSolid(selectAt);
    if (d < pieces.size() && pieces[d].boundary && (pieces[d].word == u"distinct" || pieces[d].word == u"all")) {
      distinct = pieces[d].word == u"distinct";
      itemsFrom = d + 1;
    }
  }
  size_t itemsTo = itemsFrom;
  static const QSet<QString> itemsEnd = {"from", "into", "union", "where", "group", "having", "order", "limit"};
  while (itemsTo < pieces.size() && !(pieces[itemsTo].boundary && itemsEnd.contains(pieces[itemsTo].word)))
    ++itemsTo;
  QStringList items;
  {
    QString current;
    for (size_t k = itemsFrom; k < itemsTo; ++k) {
      if (pieces[k].boundary && pieces[k].word == u",") {
        items << current;
        current.clear();
      } else {
        current += pieces[k].text + pieces[k].alias;
      }
    }
    items << current;
  }
  if (itemsTo < pieces.size() && pieces[itemsTo].word == u"into" && SolidAt(seq, 0) == pieces[selectAt].begin)
    Refuse(QStringLiteral("SELECT ... INTO"));

  const size_t limitAt = findWord("limit", selectAt);
  size_t orderAt = pieces.size();
  for (size_t k = selectAt; k < pieces.size(); ++k) {
    if (pieces[k].boundary && pieces[k].word == u"order") {
      const size_t by = nextSolid(k);
      if (by < pieces.size() && pieces[by].word == u"by") orderAt = k;
    }
  }
  auto expressionOf = [&](const QString& term) -> QString {
    // A position or an output name stands for its select item.
    const QString t = Trimmed(term);
    bool isNumber = false;
    const int position = t.toInt(&isNumber);
    if (isNumber && position >= 1 && position <= items.size()) {
      const QString item = items[position - 1];
      static const QRegularExpression as(QStringLiteral("\\s+AS\\s+\"(?:[^\"]|\"\")*\"\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
      return Trimmed(QString(item).remove(as));
    }
    for (const QString& item : items) {
      static const QRegularExpression as(QStringLiteral("^(.*\\S)\\s+AS\\s+(\"(?:[^\"]|\"\")*\")\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
      const QRegularExpressionMatch m = as.match(item);
      if (m.hasMatch() && m.captured(2) == t) return Trimmed(m.captured(1));
    }
    return t;
  };
  auto orderItems = [&](size_t from, size_t to, bool outputNames, bool joinFirstTwo = false) {
    // Each term by its key, Null first as on the file.
    QStringList terms;
    QStringList ascending;  // the terms' expressions while every term so far is ascending
    bool allAscending = true;
    QString current;
    QString direction;
    auto close = [&]() {
      if (Trimmed(current).isEmpty()) return;
      QString expr;
      if (outputNames) {
        const QString t = Trimmed(current);
        bool isNumber = false;
        const int position = t.toInt(&isNumber);
        if (isNumber && position >= 1 && position <= items.size()) expr = ItemName(items[position - 1]);
        if (expr.isEmpty()) {
          static const QRegularExpression last(QStringLiteral("(\"(?:[^\"]|\"\")*\")\\s*$"));
          const QRegularExpressionMatch m = last.match(t);
          expr = m.hasMatch() ? m.captured(1) : t;
        }
      } else {
        expr = expressionOf(current);
      }
      const bool desc = direction == u"desc";
      terms << QStringLiteral("jet_ord(%1)%2").arg(expr, desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
      allAscending = allAscending && !desc;
      if (allAscending) ascending << expr;
      current.clear();
      direction.clear();
    };
    for (size_t k = from; k < to; ++k) {
      if (pieces[k].boundary && pieces[k].word == u",") {
        close();
      } else if (pieces[k].boundary && (pieces[k].word == u"asc" || pieces[k].word == u"desc")) {
        direction = pieces[k].word;
      } else {
        current += pieces[k].text;
      }
    }
    close();
    // Two ascending terms first: their joined key leads (jet_ord2), and
    // their own keys follow where they are not both texts (jet_texts). The
    // server cannot give a type to a bare literal or "?" in a polymorphic
    // call: such a term keeps its key alone.
    static const QRegularExpression untyped(QStringLiteral("^\\(*\\s*(?:'(?:[^']|'')*'|\\$\\d+|null)\\s*\\)*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (joinFirstTwo && m_nSchemaVersion >= kJoinedOrderSince && ascending.size() >= 2 &&
        !untyped.match(ascending[0]).hasMatch() && !untyped.match(ascending[1]).hasMatch()) {
      const QString a = ascending[0], b = ascending[1];
      terms[0] = QStringLiteral("CASE WHEN jet_texts(%1,%2) THEN NULL ELSE jet_ord(%1) END NULLS FIRST").arg(a, b);
      terms[1] = QStringLiteral("CASE WHEN jet_texts(%1,%2) THEN NULL ELSE jet_ord(%2) END NULLS FIRST").arg(a, b);
      terms.prepend(QStringLiteral("jet_ord2(%1,%2) NULLS FIRST").arg(a, b));
    }
    return terms.join(u',');
  };

  // A select of one table's rows as they are (no join, group or sum): the
  // file reads them in rowid order, and rows an Order By leaves tied come
  // in that order too.
  auto plainRows = [&]() {
    if (compound || distinct || findWord("group", selectAt) < pieces.size() ||
        HasAggregate(seq, pieces[itemsFrom < pieces.size() ? itemsFrom : selectAt].begin,
                     itemsTo < pieces.size() ? pieces[itemsTo].begin : seq.size()))
      return false;
    const size_t fromAt = findWord("from", selectAt);
    if (fromAt >= pieces.size()) return false;
    int segments = 0;
    bool plain = true;
    for (size_t end = fromAt + 1; end < pieces.size(); ++end) {
      if (pieces[end].boundary) {
        const QString& w = pieces[end].word;
        if (w == u"where" || w == u"limit" || w == u"order") break;
        if (w != u"as") plain = false;
        continue;
      }
      if (!solid(end)) continue;
      ++segments;
      for (size_t m = pieces[end].begin; m < pieces[end].end; ++m) plain = plain && !seq[m].group && !NodeOp(seq[m], ".");
    }
    return plain && segments >= 1 && segments <= 2;
  };
  const QString rowid = QuoteServerName(QLatin1String(kServerRowIdColumn));

  if (orderAt < pieces.size()) {
    const size_t by = nextSolid(orderAt);
    const size_t to = limitAt > orderAt ? limitAt : pieces.size();
    // The server sorts a compound or distinct result only by its output
    // columns: sort the result as a whole.
    if (compound || distinct) return sorted(orderAt, orderItems(by + 1, to, true), to);
    const QString ties = plainRows() ? u',' + rowid : QString();
    return prefix + join(selectAt, by + 1) + u' ' + orderItems(by + 1, to, false, true) + ties + u' ' + join(to, pieces.size());
  }
  if (distinct && !compound && (ordered || SolidAt(seq, 0) != pieces[selectAt].begin)) {
    // The file finds distinct rows through a sorted index of them: they
    // come in the order of their values.
    QStringList terms;
    for (const QString& item : items) {
      const QString name = ItemName(item);
      if (name.isEmpty()) {
        terms.clear();
        break;
      }
      terms << QStringLiteral("jet_ord(%1) NULLS FIRST").arg(name);
    }
    if (!terms.isEmpty()) return sorted(limitAt, terms.join(u','), limitAt);
  }

  QString order;
  const size_t groupAt = findWord("group", selectAt);
  if (groupAt < pieces.size() && !compound && (ordered || SolidAt(seq, 0) != pieces[selectAt].begin)) {
    // The file gives groups in the order of their keys.
    const size_t by = nextSolid(groupAt);
    size_t to = by + 1;
    while (to < pieces.size() && !(pieces[to].boundary && (pieces[to].word == u"having" || pieces[to].word == u"limit")))
      ++to;
    order = orderItems(by + 1, to, false);
  } else if (ordered && plainRows()) {
    // A plain select from one table gives its rows in the file's order.
    order = rowid;
  }
  if (order.isEmpty()) return prefix + join(selectAt, pieces.size());
  if (limitAt < pieces.size())
    return prefix + join(selectAt, limitAt) + QStringLiteral(" ORDER BY ") + order + u' ' + join(limitAt, pieces.size());
  return prefix + join(selectAt, pieces.size()) + QStringLiteral(" ORDER BY ") + order;
}

// ---- Data definition ----------------------------------------------------------

QString ServerTranslator::PlainTokens(const std::vector<Token>& tokens, size_t begin, size_t end, const QString& table) {
  QString out;
  bool constraintName = false;
  for (size_t i = begin; i < end; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Space: out += u' '; break;
      case Kind::Word:
      case Kind::Quoted:
        if (NextSolid(tokens, i + 1) < end && tokens[NextSolid(tokens, i + 1)].text == u"(" &&
            !(t.kind == Kind::Word && ServerKeywords().contains(t.text.toLower())))
          Refuse(UnquoteName(t) + u'(');  // a call in a definition (a default, a check)
        if (constraintName) {
          // Constraint names are the schema's on the server, the table's on the file.
          out += QuoteServerName(table + u'_' + UnquoteName(t));
          constraintName = false;
        } else if (t.kind == Kind::Word && ServerKeywords().contains(t.text.toLower())) {
          out += t.text;
          constraintName = WordIs(t, "CONSTRAINT");
        } else {
          out += QuoteServerName(UnquoteName(t));
        }
        break;
      case Kind::Param: Refuse(QStringLiteral("?"));
      default: out += t.text; break;
    }
  }
  return out;
}

QString ServerTranslator::ColumnDefinition(const std::vector<Token>& tokens, size_t begin, size_t end,
                                           const QString& table, QStringList* comments) {
  const size_t nameAt = NextSolid(tokens, begin);
  if (nameAt >= end) return QString();
  const Token& name = tokens[nameAt];
  for (const char* w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"})
    if (WordIs(name, w)) return PlainTokens(tokens, begin, end, table);
  const size_t typeAt = NextSolid(tokens, nameAt + 1);
  if (typeAt >= end || tokens[typeAt].kind != Kind::Word) Refuse(QStringLiteral("字段“%1”没有类型").arg(UnquoteName(name)));
  const int jetType = JetTypeOfName(tokens[typeAt].text);
  if (jetType == 0) Refuse(tokens[typeAt].text);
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
  const QString column = UnquoteName(name);
  const QString quoted = QuoteServerName(column);
  QString def = quoted + u' ';
  QString declared;
  if (jetType == -1) {
    def += QStringLiteral("bigserial");
    declared = QStringLiteral("INTEGER");
  } else {
    if (jetType == dbText && size <= 0) size = 255;
    if (jetType == dbText) {
      // A text's width goes with its type, so that only the values a
      // statement writes are measured, and measured by a rule read once per
      // session, where a table's check would be read anew and run over every
      // column at each statement that writes a row.
      def += ServerTextType(size);
      if (!m_textWidths.contains(size)) m_textWidths << size;
    } else {
      def += ServerDeclaredType(jetType, size);
      if (jetType == dbMemo || jetType == dbDate) def += u' ' + QLatin1String(ServerDialect().textCollation);
    }
    declared = DeclaredTypeFor(jetType, size);
  }
  def += PlainTokens(tokens, after, end, table);
  comments->append(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                       .arg(QuoteServerName(table), quoted, SqlQuote(declared + u' ' + column)));
  return def;
}

QStringList ServerTranslator::TextTypesFirst() const {
  if (m_textWidths.isEmpty()) return {};
  QStringList widths;
  for (int w : m_textWidths) widths << QString::number(w);
  return {QStringLiteral("SELECT jet_text_types('{%1}')").arg(widths.join(u','))};
}

// The name after `at` (skipping IF [NOT] EXISTS), and the index past it.
size_t NameAfter(const std::vector<Token>& tokens, size_t at, QString* name) {
  size_t k = NextSolid(tokens, at);
  if (k < tokens.size() && WordIs(tokens[k], "IF")) {
    k = NextSolid(tokens, k + 1);
    if (k < tokens.size() && WordIs(tokens[k], "NOT")) k = NextSolid(tokens, k + 1);
    k = NextSolid(tokens, k + 1);  // EXISTS
  }
  if (k >= tokens.size() || (tokens[k].kind != Kind::Word && tokens[k].kind != Kind::Quoted))
    Refuse(QStringLiteral("缺少名称"));
  const size_t dot = NextSolid(tokens, k + 1);
  if (dot < tokens.size() && tokens[dot].text == u".") Refuse(QStringLiteral("%1.").arg(UnquoteName(tokens[k])));
  *name = UnquoteName(tokens[k]);
  return k + 1;
}

bool HasIfExists(const std::vector<Token>& tokens, size_t at) {
  const size_t k = NextSolid(tokens, at);
  return k < tokens.size() && WordIs(tokens[k], "IF");
}

ServerStatement ServerTranslator::CreateTable(const std::vector<Token>& tokens) {
  size_t k = NextSolid(tokens, 0);
  k = NextSolid(tokens, k + 1);  // TABLE
  const bool ifNotExists = HasIfExists(tokens, k + 1);
  QString table;
  size_t open = NameAfter(tokens, k + 1, &table);
  open = NextSolid(tokens, open);
  if (open >= tokens.size() || tokens[open].text != u"(") Refuse(QStringLiteral("CREATE TABLE ... AS"));
  QStringList comments;
  // The row number under a unique index: rows are read back by it.
  QStringList defs{QStringLiteral("%1 bigint GENERATED ALWAYS AS IDENTITY UNIQUE")
                       .arg(QuoteServerName(QLatin1String(kServerRowIdColumn)))};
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
      defs << ColumnDefinition(tokens, start, i, table, &comments);
      start = i + 1;
    }
  }
  defs << ColumnDefinition(tokens, start, i, table, &comments);
  if (NextSolid(tokens, i + 1) < tokens.size()) Refuse(tokens[NextSolid(tokens, i + 1)].text);
  ServerStatement out;
  out.sql << TextTypesFirst();
  out.sql << QStringLiteral("CREATE TABLE %1%2 (%3)")
                 .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), QuoteServerName(table), defs.join(u','));
  out.sql << QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(QuoteServerName(table), SqlQuote(table));
  out.sql << comments;
  return out;
}

ServerStatement ServerTranslator::AlterTable(const std::vector<Token>& tokens) {
  size_t k = NextSolid(tokens, 0);
  k = NextSolid(tokens, k + 1);  // TABLE
  QString table;
  const size_t verb = NextSolid(tokens, NameAfter(tokens, k + 1, &table));
  if (verb >= tokens.size() || !WordIs(tokens[verb], "ADD")) Refuse(QStringLiteral("ALTER TABLE"));
  size_t defAt = verb + 1;
  const size_t maybeColumn = NextSolid(tokens, defAt);
  if (maybeColumn < tokens.size() && WordIs(tokens[maybeColumn], "COLUMN")) defAt = maybeColumn + 1;
  QStringList comments;
  const QString column = ColumnDefinition(tokens, defAt, tokens.size(), table, &comments);
  ServerStatement out;
  out.sql << TextTypesFirst();
  out.sql << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteServerName(table), column);
  out.sql << comments;
  return out;
}

ServerStatement ServerTranslator::CreateIndex(const std::vector<Token>& tokens) {
  // CREATE [UNIQUE] INDEX name ON table (cols) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
  size_t k = NextSolid(tokens, NextSolid(tokens, 0) + 1);
  bool unique = false;
  if (k < tokens.size() && WordIs(tokens[k], "UNIQUE")) unique = true, k = NextSolid(tokens, k + 1);
  QString index, table;
  const size_t on = NextSolid(tokens, NameAfter(tokens, k + 1, &index));
  if (on >= tokens.size() || !WordIs(tokens[on], "ON")) Refuse(QStringLiteral("CREATE INDEX"));
  const size_t open = NextSolid(tokens, NameAfter(tokens, on + 1, &table));
  if (open >= tokens.size() || tokens[open].text != u"(") Refuse(QStringLiteral("CREATE INDEX"));
  QStringList columns, names, descending;
  size_t i = open + 1;
  QString current, direction;
  auto close = [&]() {
    if (current.isEmpty()) return;
    // Null first as the translated Order By asks, so that an index serves it.
    columns << QuoteServerName(current) +
                   (direction == u"desc" ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    names << SqlQuote(ServerName(current));
    descending << (direction == u"desc" ? QStringLiteral("true") : QStringLiteral("false"));
    current.clear();
    direction.clear();
  };
  QString written = QStringLiteral("(");  // the column list as the Jet text has it
  for (; i < tokens.size() && tokens[i].text != u")"; ++i) {
    const Token& t = tokens[i];
    written += t.text;
    if (t.kind == Kind::Space) continue;
    if (t.text == u",") close();
    else if (WordIs(t, "ASC") || WordIs(t, "DESC")) direction = t.text.toLower();
    else if (t.kind == Kind::Word || t.kind == Kind::Quoted) current = UnquoteName(t);
    else Refuse(t.text);
  }
  close();
  const QString stored = ServerName(QStringLiteral("jetidx_%1_%2").arg(table, index));
  ServerStatement out;
  const size_t order = NextSolid(tokens, i + 1);
  if (order < tokens.size() && WordIs(tokens[order], "ORDER")) {
    // The program's own form, "(equal) ORDER BY texts": the rows of one
    // value of the column in the order an Order By of the texts gives them
    // (their joined sort key, then the row number), every column in the
    // index, so that such a select reads the index alone and sorts
    // nothing, where it computed every row's key and sorted them.
    const size_t by = NextSolid(tokens, order + 1);
    if (columns.size() != 1 || unique || by >= tokens.size() || !WordIs(tokens[by], "BY"))
      Refuse(QStringLiteral("CREATE INDEX"));
    QStringList ordered, jetNames;
    for (size_t k = NextSolid(tokens, by + 1); k < tokens.size(); k = NextSolid(tokens, k + 1)) {
      if (!ordered.isEmpty()) {
        if (tokens[k].text != u",") Refuse(tokens[k].text);
        k = NextSolid(tokens, k + 1);
      }
      if (k >= tokens.size() || (tokens[k].kind != Kind::Word && tokens[k].kind != Kind::Quoted))
        Refuse(QStringLiteral("CREATE INDEX"));
      jetNames << UnquoteName(tokens[k]);
      ordered << QuoteServerName(jetNames.last());
    }
    if (ordered.isEmpty()) Refuse(QStringLiteral("CREATE INDEX"));
    QStringList keys{columns.first()};
    qsizetype from = 0;
    if (m_nSchemaVersion >= kJoinedOrderSince && ordered.size() >= 2) {
      // jet_ord2's key of two texts written out: whoever evaluates an
      // index's expression (a vacuum's analysis among them) may have no
      // search path that names the year, and jet_ord2 finds its parts by
      // it at each call, where jet_ord_part's body is bound when it is
      // made. The planner inlines both alike, so the Order By finds it.
      keys << QStringLiteral("(jet_ord_part(%1) || '\\x00'::bytea || jet_ord_part(%2)) NULLS FIRST")
                  .arg(ordered[0], ordered[1]);
      from = 2;
    }
    for (qsizetype k = from; k < ordered.size(); ++k) keys << QStringLiteral("jet_ord(%1) NULLS FIRST").arg(ordered[k]);
    keys << QStringLiteral("\"kv_rowid\"");
    out.sql << QStringLiteral("CREATE INDEX %1 ON %2 (%3) INCLUDE (%4)")
                   .arg(QuoteServerName(stored), QuoteServerName(table), keys.join(u','), ordered.join(u','));
    out.sql << QStringLiteral("COMMENT ON INDEX %1 IS %2")
                   .arg(QuoteServerName(stored), SqlQuote(written + u',' + jetNames.join(u',') + u')'));
    return out;
  }
  for (; i < tokens.size(); ++i)
    if (WordIs(tokens[i], "PRIMARY")) unique = true;
  // The index itself finds equal values (texts ignoring case); a second
  // one over the texts' sort keys serves the order and the ranges, which
  // compare those keys (jet_order_index makes it when a column is a text).
  out.sql << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                 .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteServerName(stored), QuoteServerName(table),
                      columns.join(u','));
  out.sql << QStringLiteral("SELECT jet_order_index(%1, %2, ARRAY[%3], ARRAY[%4])")
                 .arg(SqlQuote(stored), SqlQuote(ServerName(table)), names.join(u','), descending.join(u','));
  // The catalog view gives the index's columns as the file keeps them.
  out.sql << QStringLiteral("COMMENT ON INDEX %1 IS %2").arg(QuoteServerName(stored), SqlQuote(written + u')'));
  return out;
}

ServerStatement ServerTranslator::DropIndex(const std::vector<Token>& tokens) {
  // DROP INDEX name ON table
  const size_t k = NextSolid(tokens, NextSolid(tokens, 0) + 1);
  const bool ifExists = HasIfExists(tokens, k + 1);
  QString index, table;
  const size_t on = NextSolid(tokens, NameAfter(tokens, k + 1, &index));
  if (on >= tokens.size() || !WordIs(tokens[on], "ON")) Refuse(QStringLiteral("DROP INDEX"));
  NameAfter(tokens, on + 1, &table);
  const QString stored = ServerName(QStringLiteral("jetidx_%1_%2").arg(table, index));
  ServerStatement out;
  out.sql << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QuoteServerName(stored + QStringLiteral("__ord")));
  out.sql << QStringLiteral("DROP INDEX %1%2").arg(ifExists ? QStringLiteral("IF EXISTS ") : QString(), QuoteServerName(stored));
  return out;
}

// DROP <what> [IF EXISTS] name, and nothing after it: the name.
QString DroppedName(const std::vector<Token>& tokens, bool* ifExists) {
  const size_t k = NextSolid(tokens, NextSolid(tokens, 0) + 1);
  *ifExists = HasIfExists(tokens, k + 1);
  QString name;
  const size_t rest = NextSolid(tokens, NameAfter(tokens, k + 1, &name));
  if (rest < tokens.size()) Refuse(tokens[rest].text);
  return name;
}

ServerStatement ServerTranslator::DropTable(const std::vector<Token>& tokens) {
  bool ifExists = false;
  const QString table = DroppedName(tokens, &ifExists);
  ServerStatement out;
  out.sql << QStringLiteral("DROP TABLE %1%2").arg(ifExists ? QStringLiteral("IF EXISTS ") : QString(), QuoteServerName(table));
  return out;
}

// Whether `insert` adds a row to a table when none there meets a condition
// (INSERT INTO t(...) SELECT <values> WHERE NOT EXISTS (SELECT ... FROM t
// WHERE c), its values read from no table) and `update` then updates the
// rows of that same condition (UPDATE t SET ... WHERE c).
bool IsUpdateOfMissingRow(const QString& insert, const QString& update) {
  static const QString name = QStringLiteral(R"((\[[^\]]+\]|\w+))");
  static const QRegularExpression adds(
      QStringLiteral(R"(^\s*INSERT\s+INTO\s+%1\s*\([^()]*\)\s*SELECT\s+(?:(?!\bFROM\b|\bWHERE\b)[^()])*\bWHERE\s+NOT\s+)"
                     R"(EXISTS\s*\(\s*SELECT\s+[^()]*?\s+FROM\s+%1\s+WHERE\s+([^()]*?)\s*\)\s*$)")
          .arg(name),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression updates(QStringLiteral(R"(^\s*UPDATE\s+%1\s+SET\s+.+\s+WHERE\s+([^()]*?)\s*$)").arg(name),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch a = adds.match(insert);
  const QRegularExpressionMatch u = updates.match(update);
  if (!a.hasMatch() || !u.hasMatch()) return false;
  auto same = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
  return same(a.captured(1), a.captured(2)) && same(a.captured(2), u.captured(1)) &&
         a.captured(3).simplified() == u.captured(2).simplified();
}

QString TriggerFunction(const QString& trigger) { return QuoteServerName(QStringLiteral("kv_trigger_") + trigger); }

ServerStatement ServerTranslator::CreateTrigger(const std::vector<Token>& tokens) {
  // CREATE TRIGGER name {BEFORE|AFTER} {INSERT|DELETE|UPDATE [OF cols]} ON table
  //   [FOR EACH ROW] [WHEN cond] BEGIN stmt; ... END
  const size_t k = NextSolid(tokens, NextSolid(tokens, 0) + 1);
  QString trigger;
  size_t i = NextSolid(tokens, NameAfter(tokens, k + 1, &trigger));
  QString timing = QStringLiteral("AFTER");
  if (i < tokens.size() && (WordIs(tokens[i], "BEFORE") || WordIs(tokens[i], "AFTER"))) {
    timing = tokens[i].text.toUpper();
    i = NextSolid(tokens, i + 1);
  }
  if (i >= tokens.size() || !(WordIs(tokens[i], "INSERT") || WordIs(tokens[i], "DELETE") || WordIs(tokens[i], "UPDATE")))
    Refuse(QStringLiteral("CREATE TRIGGER"));
  QString event = tokens[i].text.toUpper();
  i = NextSolid(tokens, i + 1);
  if (event == u"UPDATE" && i < tokens.size() && WordIs(tokens[i], "OF")) {
    QStringList columns;
    for (i = NextSolid(tokens, i + 1); i < tokens.size() && !WordIs(tokens[i], "ON"); i = NextSolid(tokens, i + 1))
      if (tokens[i].text != u",") columns << QuoteServerName(UnquoteName(tokens[i]));
    event += QStringLiteral(" OF ") + columns.join(u',');
  }
  if (i >= tokens.size() || !WordIs(tokens[i], "ON")) Refuse(QStringLiteral("CREATE TRIGGER"));
  QString table;
  i = NextSolid(tokens, NameAfter(tokens, i + 1, &table));
  if (i < tokens.size() && WordIs(tokens[i], "FOR")) {
    for (int skip = 0; skip < 3 && i < tokens.size(); ++skip) i = NextSolid(tokens, i + 1);  // FOR EACH ROW
  }
  QString when;
  if (i < tokens.size() && WordIs(tokens[i], "WHEN")) {
    size_t b = i + 1;
    for (i = b; i < tokens.size() && !WordIs(tokens[i], "BEGIN"); ++i) {
    }
    std::vector<Token> cond(tokens.begin() + static_cast<std::ptrdiff_t>(b), tokens.begin() + static_cast<std::ptrdiff_t>(i));
    ServerTranslator sub(true);
    sub.RewriteTokens(cond);
    std::vector<Node> tree = BuildTree(cond);
    sub.RewriteCalls(tree);
    when = Trimmed(sub.EmitLevel(tree, false));
  }
  if (i >= tokens.size() || !WordIs(tokens[i], "BEGIN")) Refuse(QStringLiteral("CREATE TRIGGER"));
  size_t endAt = tokens.size();
  while (endAt > i && (tokens[endAt - 1].kind == Kind::Space)) --endAt;
  if (endAt <= i + 1 || !WordIs(tokens[endAt - 1], "END")) Refuse(QStringLiteral("CREATE TRIGGER"));
  // The body's statements as the Jet text has them.
  QStringList texts;
  size_t s = i + 1;
  for (size_t j = i + 1; j < endAt; ++j) {
    const bool last = j == endAt - 1;
    if (!(tokens[j].kind == Kind::Op && tokens[j].text == u";") && !last) continue;
    QString text;
    for (size_t m = s; m < j; ++m) text += tokens[m].text;
    s = j + 1;
    if (!text.trimmed().isEmpty()) texts << text;
  }
  // Each through the translator (NEW and OLD as the row's values).
  auto translated = [](const QString& text) {
    ServerTranslator sub(true);
    const ServerStatement st = sub.Translate(text);
    if (st.sql.size() != 1) Refuse(QStringLiteral("CREATE TRIGGER"));
    return st.sql.first() + u';';
  };
  // A row trigger before the change lets the row through by returning it.
  const QString row = timing == u"AFTER" ? QStringLiteral("NULL") : event == u"DELETE" ? QStringLiteral("OLD") : QStringLiteral("NEW");
  QStringList body;
  // The condition is tested first thing in the body rather than by the
  // server before it calls the trigger: the server would read and prepare
  // a trigger's condition anew for every statement that changes the table,
  // which costs a payment's insert more than calling the function does.
  // As WHEN does, an unknown result skips the body.
  if (!when.isEmpty()) body << QStringLiteral("IF (%1) IS NOT TRUE THEN RETURN %2; END IF;").arg(when, row);
  for (qsizetype n = 0; n < texts.size(); ++n) {
    const QString& text = texts[n];
    // Select Raise(Ignore) skips the row; Raise(Abort|Fail|Rollback, 'words')
    // fails the statement with the words.
    static const QRegularExpression raise(
        QStringLiteral("^\\s*SELECT\\s+RAISE\\s*\\(\\s*(IGNORE|ABORT|FAIL|ROLLBACK)\\s*(?:,\\s*('(?:[^']|'')*')\\s*)?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = raise.match(text);
    if (m.hasMatch()) {
      if (m.captured(1).compare(QLatin1String("IGNORE"), Qt::CaseInsensitive) == 0) body << QStringLiteral("RETURN NULL;");
      else body << QStringLiteral("RAISE EXCEPTION '%', %1;").arg(m.captured(2).isEmpty() ? QStringLiteral("''") : m.captured(2));
      continue;
    }
    // A row added when it is missing and then updated (a derived table's
    // group): the update runs first, and the addition only when it found
    // no row. When it found one, that row was there before it, so the
    // addition would have added nothing; when not, the two run as written.
    // The common case then runs one statement where it ran two.
    if (n + 1 < texts.size() && IsUpdateOfMissingRow(text, texts[n + 1])) {
      const QString update = translated(texts[n + 1]);
      body << update << QStringLiteral("IF NOT FOUND THEN") << translated(text) << update << QStringLiteral("END IF;");
      ++n;
      continue;
    }
    body << translated(text);
  }
  ServerStatement out;
  // (A trigger dropped with its table leaves its function behind: a new
  // trigger of that name takes it over.) Its statements keep one plan each
  // for every row: planned anew for each row's values they would cost more
  // than they run, and a step guarded by a test of the row alone skips its
  // scan when it runs all the same.
  out.sql << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                            "SET plan_cache_mode = force_generic_plan AS $kv$BEGIN %2 RETURN %3; END$kv$")
                 .arg(TriggerFunction(trigger), body.join(u' '), row);
  out.sql << QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 FOR EACH ROW EXECUTE FUNCTION %5()")
                 .arg(QuoteServerName(trigger), timing, event, QuoteServerName(table), TriggerFunction(trigger));
  return out;
}

ServerStatement ServerTranslator::DropTrigger(const std::vector<Token>& tokens) {
  // The server names a trigger with its table; its function names it alone,
  // and dropping the function drops the trigger with it.
  bool ifExists = false;
  const QString trigger = DroppedName(tokens, &ifExists);
  ServerStatement out;
  out.sql << QStringLiteral("DROP FUNCTION %1%2() CASCADE")
                 .arg(ifExists ? QStringLiteral("IF EXISTS ") : QString(), TriggerFunction(trigger));
  return out;
}

ServerStatement ServerTranslator::Translate(const QString& jetSql) {
  std::vector<Token> tokens = Prepare(jetSql);
  const size_t first = NextSolid(tokens, 0);
  const size_t second = NextSolid(tokens, first + 1);
  const Token* t2 = second < tokens.size() ? &tokens[second] : nullptr;
  const Token& t1 = tokens[first];
  const size_t third = t2 ? NextSolid(tokens, second + 1) : tokens.size();
  if (WordIs(t1, "CREATE") || WordIs(t1, "DROP") || WordIs(t1, "ALTER")) {
    if (m_bTrigger) Refuse(t1.text);
    if (WordIs(t1, "CREATE") && t2 && WordIs(*t2, "TABLE")) return CreateTable(tokens);
    if (WordIs(t1, "CREATE") && t2 && (WordIs(*t2, "INDEX") || (WordIs(*t2, "UNIQUE") && third < tokens.size() && WordIs(tokens[third], "INDEX"))))
      return CreateIndex(tokens);
    if (WordIs(t1, "CREATE") && t2 && WordIs(*t2, "TRIGGER")) return CreateTrigger(tokens);
    if (WordIs(t1, "ALTER") && t2 && WordIs(*t2, "TABLE")) return AlterTable(tokens);
    if (WordIs(t1, "DROP") && t2 && WordIs(*t2, "INDEX")) return DropIndex(tokens);
    if (WordIs(t1, "DROP") && t2 && WordIs(*t2, "TABLE")) return DropTable(tokens);
    if (WordIs(t1, "DROP") && t2 && WordIs(*t2, "TRIGGER")) return DropTrigger(tokens);
    Refuse(t1.text + (t2 ? u' ' + t2->text : QString()));
  }
  const bool query = WordIs(t1, "SELECT");
  // Insert Or Replace and its kin: the file's conflict clauses, which the
  // program does not use.
  if (WordIs(t1, "INSERT") && t2 && WordIs(*t2, "OR")) Refuse(QStringLiteral("INSERT OR"));
  RewriteTokens(tokens);
  std::vector<Node> tree = BuildTree(tokens);
  const QString limit = TakeTop(tree);
  TakeTops(tree);
  RewriteCalls(tree);
  int derived = 0;
  NameDerivedTables(tree, &derived);
  if (m_nSchemaVersion >= kGroupSpellingSince) SpellGroupKeys(tree, ServerSpelling, QuoteServerName);
  QString out = Trimmed(EmitLevel(tree, true));
  if (!limit.isEmpty()) out += QStringLiteral(" LIMIT ") + limit;
  ServerStatement st;
  st.parameters = m_nParams;
  if (m_bClock) st.clockParameter = m_nParams + 1;
  st.readOnly = query;
  st.sql << out;
  return st;
}

}  // namespace

// ---- The public face ------------------------------------------------------------

const JetDialectTable& ServerDialect() {
  static const JetDialectTable table = {ServerDeclaredType, ServerJetTypeFromDeclared, QuoteServerName,
                                        "COLLATE \"C\"",   ServerFunctionNames,       RefusedStatements};
  return table;
}

QString ServerName(const QString& name) { return LowerAscii(name); }

ServerStatement TranslateForServer(const QString& jetSql) { return ServerTranslator().Translate(jetSql); }

ServerStatement TranslateForServer(const QString& jetSql, int schemaVersion) {
  return ServerTranslator(false, schemaVersion).Translate(jetSql);
}

QString Translate(const QString& jetSql, JetDialect dialect) {
  if (dialect == JetDialect::File) return Translate(jetSql);
  return TranslateForServer(jetSql).sql.join(QStringLiteral(";\n"));
}

QString ServerTableNamesSql() {
  return QStringLiteral(
      "SELECT coalesce(obj_description(c.oid, 'pg_class'), c.relname) FROM pg_class c "
      "WHERE c.relnamespace = quote_ident(current_schema())::regnamespace AND c.relkind = 'r' "
      "AND c.relname NOT LIKE 'kv\\_\\_%' ORDER BY c.oid");
}

QString ServerFieldsSql() {
  return QStringLiteral(
             "SELECT a.attname, col_description(a.attrelid, a.attnum), format_type(a.atttypid, a.atttypmod) "
             "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
             "WHERE c.relnamespace = quote_ident(current_schema())::regnamespace AND c.relname = $1 AND c.relkind = 'r' "
             "AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> '%1' ORDER BY a.attnum")
      .arg(QLatin1String(kServerRowIdColumn));
}

CKvFieldInfo ServerFieldFromCatalog(const QString& name, const QString& comment, const QString& serverType) {
  CKvFieldInfo f;
  // The comment the dialect wrote: the file's declared type, a blank, the
  // name as created.
  const qsizetype blank = comment.indexOf(u' ');
  if (blank > 0) {
    f.name = comment.mid(blank + 1);
    f.type = JetTypeFromDeclared(comment.left(blank), &f.size, &f.autoIncrement);
    return f;
  }
  f.name = name;
  f.type = ServerJetTypeFromDeclared(serverType, &f.size, &f.autoIncrement);
  return f;
}

namespace {

// Whether `c` may stand inside a name the server reads without quotes.
bool NameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }

// `text` (a piece of a statement in the server's form) with each "$k"
// outside quotes read from the row of a JSON array of rows: the k-th text
// of the row read as the type `types[k-1]` the server gave the "?" where
// it stands, as the server reads a text bound to it. Empty when a "$k" has
// no type, or the piece holds DEFAULT (which only a row of VALUES takes).
QString FromJsonRow(QStringView text, const QList<QByteArray>& types) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\'' || c == u'"') {
      qsizetype end = text.indexOf(c, i + 1);
      if (end < 0) return QString();
      out += text.mid(i, end - i + 1);
      i = end;  // a doubled quote is two quoted pieces side by side
      continue;
    }
    if (c.isLetter() && (i == 0 || !NameChar(text[i - 1]))) {
      qsizetype end = i;
      while (end < text.size() && NameChar(text[end])) ++end;
      const QStringView word = text.mid(i, end - i);
      if (word.compare(u"default", Qt::CaseInsensitive) == 0) return QString();
      out += word;
      i = end - 1;
      continue;
    }
    if (c == u'$' && (i == 0 || !NameChar(text[i - 1]))) {
      qsizetype end = i + 1;
      while (end < text.size() && text[end].isDigit()) ++end;
      bool ok = false;
      const int k = text.mid(i + 1, end - i - 1).toInt(&ok);
      if (!ok || k < 1 || k > types.size()) return QString();
      out += QStringLiteral("(kv_rows.kv_row->>%1)::%2").arg(k - 1).arg(QString::fromUtf8(types[k - 1]));
      i = end - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// The words of `sql` outside quotes and parentheses, with where each starts.
QList<std::pair<qsizetype, QString>> TopLevelWords(QStringView sql, bool* balanced) {
  QList<std::pair<qsizetype, QString>> words;
  int depth = 0;
  *balanced = true;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      const qsizetype end = sql.indexOf(c, i + 1);
      if (end < 0) break;
      i = end;
      continue;
    }
    if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (--depth < 0) break;
    } else if (c.isLetter() && (i == 0 || !NameChar(sql[i - 1]))) {
      qsizetype end = i;
      while (end < sql.size() && NameChar(sql[end])) ++end;
      if (depth == 0) words.append({i, sql.mid(i, end - i).toString().toLower()});
      i = end - 1;
    }
  }
  *balanced = depth == 0;
  return words;
}

}  // namespace

// The statement of one row `sql` (the server's form) turned into the same
// work for many rows, which come as one JSON array of arrays bound as $1:
// "INSERT INTO t(columns) VALUES (...)" inserts them in their order;
// "DELETE FROM t WHERE ..." deletes every row that the condition of one of
// them finds. Each "$k" reads its row (FromJsonRow). Empty for any other
// form (an insert without a column list or with more than one row, a
// returning or conflict clause, a delete without a condition).
QByteArray ServerManyRowsSql(const QString& sql, const QList<QByteArray>& types) {
  bool balanced = false;
  const auto words = TopLevelWords(sql, &balanced);
  if (!balanced || words.size() < 3) return QByteArray();
  for (const auto& w : words)
    if (w.second == u"returning" || w.second == u"on" || w.second == u"using") return QByteArray();
  if (words[0].second == u"insert" && words[1].second == u"into") {
    // The one row of values: the parentheses after VALUES, then nothing.
    qsizetype valuesAt = -1;
    for (const auto& w : words)
      if (w.second == u"values") valuesAt = w.first;
    if (valuesAt < 0 || words.last().first != valuesAt) return QByteArray();
    if (!sql.left(valuesAt).trimmed().endsWith(u')')) return QByteArray();  // no column list
    const qsizetype open = sql.indexOf(u'(', valuesAt);
    if (open < 0 || !sql.mid(valuesAt + 6, open - valuesAt - 6).trimmed().isEmpty()) return QByteArray();
    const QString rest = sql.mid(open).trimmed();
    if (!rest.endsWith(u')')) return QByteArray();
    // The row's parentheses hold it all: no second row after them.
    int depth = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
      const QChar c = rest[i];
      if (c == u'\'' || c == u'"') {
        i = rest.indexOf(c, i + 1);
        if (i < 0) return QByteArray();
        continue;
      }
      if (c == u'(') ++depth;
      if (c == u')' && --depth == 0 && i != rest.size() - 1) return QByteArray();
    }
    const QString items = FromJsonRow(QStringView(rest).mid(1, rest.size() - 2), types);
    if (items.isEmpty()) return QByteArray();
    return (sql.left(valuesAt) + QStringLiteral("SELECT ") + items +
            QStringLiteral(" FROM jsonb_array_elements($1::jsonb) WITH ORDINALITY AS kv_rows(kv_row, kv_n) "
                           "ORDER BY kv_rows.kv_n"))
        .toUtf8();
  }
  if (words[0].second == u"delete" && words[1].second == u"from") {
    qsizetype whereAt = -1;
    for (const auto& w : words)
      if (w.second == u"where") {
        whereAt = w.first;
        break;
      }
    if (whereAt < 0) return QByteArray();
    const QString condition = FromJsonRow(QStringView(sql).mid(whereAt + 5), types);
    if (condition.trimmed().isEmpty()) return QByteArray();
    return (sql.left(whereAt) +
            QStringLiteral("WHERE EXISTS (SELECT 1 FROM jsonb_array_elements($1::jsonb) AS kv_rows(kv_row) WHERE %1)")
                .arg(condition))
        .toUtf8();
  }
  return QByteArray();
}

}  // namespace kvjet
