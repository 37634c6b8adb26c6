// Compiled formulas: a formula is parsed once into a tree, kept, and
// evaluated from the tree as often as it is asked for.
//
// The tree follows the grammar of the step-by-step reading token for token
// (the same scanner, the same precedence loops), so it reads every formula
// the same way. Evaluating it keeps a number as the double its text would
// read back as, or a rounded one as its digits, and writes the text only
// when somebody needs it: rounding to six decimals is done on the double
// exactly as printing and reading back would do it, and where that cannot
// be shown exact (very large values, an exact half) the text is written and
// read back as before.
//
// Arguments of iif, round and the math functions are evaluated in this
// object instead of in sub-calculations; the other built-ins run as they
// always did. A formula that calls a function a subclass adds is not
// compiled, and a compiled formula that fails is read again step by step,
// which gives the error, its code, context and note exactly.
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "formula/caculate.h"
#include "formula/caculate_p.h"
#include "util/numbertext.h"

using namespace caculate_detail;

namespace caculate_detail {

enum NodeKind : quint8 {
  N_NUMBER,    // a number literal: its text as typed
  N_TEXT,      // a text literal or a plain name
  N_END,       // the end of the formula: the empty text
  N_VARIABLE,  // a "#" name, through GetVariable
  N_BINARY,    // a left-associative infix operator
  N_POWER,
  N_UNARY,
  N_IIF,
  N_ROUND,
  N_MATH,
  N_CALL,  // any other built-in function, run as the step-by-step reading runs it
  N_FAIL,  // something that fails whenever it is evaluated
};

// One node of a tree, kept small: a formula's cells lie side by side in one
// array, and a report evaluates thousands of formulas in turn, so the fewer
// cache lines an evaluation reads, the less it waits for memory.
//
// The cells are in the order the nodes were read, children before their
// node: the right (or only) operand of an operator is the cell just before
// it. A number literal's value is in the cell before the literal, and the
// arguments of iif, round and the math functions in the cells before the
// call, one each.
struct Node {
  NodeKind kind = N_FAIL;
  quint8 op = 0;    // Op, unary operator character or FunctionId
  quint16 len = 0;  // the length of the node's text, or the number of arguments
  qint32 a = -1;    // the left operand, or where the node's text starts in Program::body
};

struct Arg {
  qint32 node = -1;
  bool blank = false;  // the argument's own text is blank
};

union Cell {
  Cell() : number(0) {}
  Node node;
  double number;  // a number literal's value
  Arg arg;
};
static_assert(sizeof(Cell) == 8);

struct Program {
  // Deeper formulas are read step by step: the tree is evaluated by
  // recursion, one level a node, and must not exhaust the stack.
  static constexpr int kMaxNesting = 64;   // brackets and calls within each other
  static constexpr int kMaxHeight = 1000;  // nodes within each other
  // So are formulas with a name, literal or call longer than a cell holds.
  static constexpr qsizetype kMaxTokenLength = 65535;
  // What every evaluation reads comes first, in as few cache lines as may
  // be: a report evaluates thousands of programs in turn.
  bool comments = false;
  bool declined = false;  // read step by step
  bool empty = false;     // nothing left once comments are removed
  bool inlineArgs = false;  // evaluates function arguments in the object itself
  // Asked for since the store last looked (see ProgramStore).
  mutable bool used = false;
  bool hasFinalContext = false;
  bool finalContextFromHook = false;
  int pass = 0;
  int root = -1;
  // The cells lie right after the program, in the same block of memory
  // (see MakeProgram).
  const Cell* cells = nullptr;
  size_t cellCount = 0;
  // The context a successful evaluation leaves: the last operator, name or
  // call token, unless the last one was a hook's, which leaves it itself.
  QString finalContext;
  QString note;
  // What the tree was read from: the source, or what is left of it once
  // comments are removed. The texts of literals, names and calls are views
  // into it.
  QString body;
  QString source;  // the formula as given

  QStringView Text(const Node& n) const { return QStringView(body.constData() + n.a, n.len); }
  // Memory the program holds, roughly: what the store counts.
  qsizetype Bytes() const {
    qsizetype bytes = qsizetype(sizeof(Program)) + 64 + qsizetype(cellCount * sizeof(Cell)) +
                      2 * (source.capacity() + note.size() + finalContext.size());
    if (!body.isSharedWith(source)) bytes += 2 * body.capacity();
    return bytes;
  }
};

namespace {

// RoundedDigits near a half: the product's exact value decides. Out of
// line, so that the usual case is inlined (every operator rounds).
[[gnu::noinline]] bool RoundNearHalf(double a, double scale, double p, double whole, double d, double& n) {
  const double e = std::fma(a, scale, -p);
  if (d > 0 || (d == 0 && e > 0))
    n = whole + 1;
  else if (d < 0 || e < 0)
    n = whole;
  else
    return false;
  return true;
}

constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};

// RoundedValue's digits only: `scaled` is the rounded value times
// 10^decimals, a whole number; dividing it back is left to whoever needs
// the value, as the next step mostly needs the digits only. False where
// RoundedValue is.
[[gnu::always_inline]] inline bool RoundedDigits(double value, int decimals, double& scaled) {
  if (!(std::fabs(value) < 9e8)) return false;
  const double scale = kScale[decimals];
  const double nudged = value + (value >= 0 ? 1e-10 : -1e-10);
  const double a = std::fabs(nudged);
  // a * scale exactly is p + e with |e| at most half a unit of p (below
  // p * 1.12e-16); p is below 2^50, so its fraction is exact and any
  // difference from one half is at least one unit of p, more than |e|: the
  // sign of (fraction - 0.5) decides unless it is 0.
  const double p = a * scale;
  // The whole number nearest to p: adding 2^52 leaves no fraction. Only
  // a half is rounded to even, which the test below leaves to the exact
  // reading; p - n is exact.
  constexpr double kNoFraction = 4503599627370496.0;
  double n = (p + kNoFraction) - kNoFraction;
  if (!(0.5 - std::fabs(p - n) > p * 2.3e-16)) {
    // Not farther from the half than p can be from a * scale.
    const double whole = static_cast<double>(static_cast<qint64>(p));  // floor: p is not negative
    const double d = (p - whole) - 0.5;
    if (!RoundNearHalf(a, scale, p, whole, d, n)) return false;
  }
  // Zero reads back as +0 ("" has no sign).
  scaled = n == 0 ? 0 : (nudged < 0 ? -n : n);
  return true;
}

// The value of digits at `decimals`: correctly rounded, as reading them is.
inline double DigitsValue(double scaled, int decimals) { return scaled / kScale[decimals]; }

// The value that NumberToText-style rounding to `decimals` (0 to 6) places
// reads back as: the value nudged by 1e-10 away from zero, rounded half away
// from zero at the exact binary value (as printing does), divided back.
// False where this is not shown exact: magnitudes from 9e8 on, not-a-number
// and infinities, and an exact half, which printing may round either way.
inline bool RoundedValue(double value, int decimals, double& out, double& scaled) {
  if (!RoundedDigits(value, decimals, scaled)) return false;
  out = DigitsValue(scaled, decimals);
  return true;
}

// round() to `to` decimals of a value held by its digits (`scaled` at
// `decimals`, the value below 9e8 in size): what RoundedValue gives for the
// value, from the digits. The value nudged is within 1.2e-7 of the digits'
// value, and its product with 10^to within 2^-53 of itself more: together
// less than a quarter of a unit of the last digit dropped (a unit of the
// sixth decimal at least), so the product rounds to the digits kept,
// rounded half away from zero, unless the digits dropped are exactly a
// half; with none dropped, it rounds to the digits themselves. False at such
// a half, which the value's binary form decides, and from 9e8 on.
bool RoundDigits(double scaled, int decimals, int to, double& out) {
  const double size = std::fabs(scaled);
  if (!(size < 9e8 * kScale[decimals])) return false;
  if (to >= decimals) {
    out = scaled * kScale[to - decimals];  // a whole number below 2^53: exact
    return true;
  }
  const auto digits = static_cast<quint64>(size);
  quint64 kept = 0, unit = 1;
  switch (decimals - to) {  // constant divisors: no division instruction
    case 1: kept = digits / 10, unit = 10; break;
    case 2: kept = digits / 100, unit = 100; break;
    case 3: kept = digits / 1000, unit = 1000; break;
    case 4: kept = digits / 10000, unit = 10000; break;
    case 5: kept = digits / 100000, unit = 100000; break;
    default: kept = digits / 1000000, unit = 1000000; break;
  }
  const quint64 dropped = digits - kept * unit;
  if (dropped * 2 == unit) return false;
  if (dropped * 2 > unit) ++kept;
  const auto n = static_cast<double>(kept);
  out = kept == 0 ? 0 : (scaled < 0 ? -n : n);
  return true;
}

// The value of a plain decimal text ("-12.50") with at most 15 digits, which
// a double holds exactly and one division rounds correctly, as reading the
// text does; other texts are read by ReadNumber.
double QuickNumber(QStringView text) {
  const qsizetype n = text.size();
  if (n == 0) return 0;
  qsizetype i = 0;
  const bool negative = text[0] == u'-';
  if (negative || text[0] == u'+') ++i;
  quint64 mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9') {
      mantissa = mantissa * 10 + (c - u'0');
      ++digits;
      if (point) ++decimals;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      return ReadNumber(text);
    }
  }
  if (digits == 0 || digits > 15) return ReadNumber(text);
  static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double v = decimals == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / kPow10[decimals];
  return negative ? -v : v;
}

// The numbers of the texts read lately, by where the texts' characters are:
// a report's variables give the same texts to every cell that names them,
// and reading a decimal text costs a division that every operator after it
// waits for. An entry is taken only when its characters are the text's, as
// the place may hold another text by now.
struct TextNumbers {
  static constexpr int kEntries = 64;
  static constexpr int kMaxChars = 15;
  struct Entry {
    const QChar* where;
    double value;
    qint32 size;
    char16_t chars[kMaxChars];
  };
  Entry entries[kEntries];
};
// Plain data: no construction or guard on each use.
thread_local TextNumbers tTextNumbers;

double TextNumber(QStringView text) {
  const qsizetype size = text.size();
  if (size == 0 || size > TextNumbers::kMaxChars) return QuickNumber(text);
  const auto address = reinterpret_cast<quintptr>(text.data());
  TextNumbers::Entry& entry =
      tTextNumbers.entries[((address >> 3) * 0x9E3779B97F4A7C15ull >> 58) & (TextNumbers::kEntries - 1)];
  const size_t bytes = size_t(size) * sizeof(char16_t);
  if (entry.where == text.data() && entry.size == size && std::memcmp(entry.chars, text.data(), bytes) == 0)
    return entry.value;
  const double value = QuickNumber(text);
  entry.where = text.data();
  entry.size = static_cast<qint32>(size);
  std::memcpy(entry.chars, text.data(), bytes);
  entry.value = value;
  return value;
}

// Writes the digits of scaled / 10^decimals (scaled an integer below 2^50 in
// size) with at least minDecimals decimals, as the number formatting writes
// them: trailing zeros dropped down to minDecimals, no point without
// decimals, zero as the empty text.
void WriteScaled(double scaled, int decimals, int minDecimals, QString& out) {
  if (scaled == 0) {
    out.clear();
    return;
  }
  char16_t buf[40];
  int len = 0;
  quint64 n = static_cast<quint64>(std::fabs(scaled));
  char16_t digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count <= decimals) digits[count++] = u'0';  // a zero before the point
  if (scaled < 0) buf[len++] = u'-';
  for (int k = count - 1; k >= decimals; --k) buf[len++] = digits[k];
  int keep = decimals;
  while (keep > minDecimals && digits[decimals - keep] == u'0') --keep;
  if (keep > 0) {
    buf[len++] = u'.';
    for (int k = decimals - 1; k >= decimals - keep; --k) buf[len++] = digits[k];
  }
  out.resize(len);
  std::memcpy(out.data(), buf, len * sizeof(char16_t));
}

// `to = from`, without touching the use counts when `to` already is `from`
// (the same characters, shared or none): most evaluations leave the note
// and the context they found.
void AssignShared(QString& to, const QString& from) {
  if (to.isNull() ? from.isNull()
                  : to.isSharedWith(from) && to.constData() == from.constData() && to.size() == from.size())
    return;
  to = from;
}

// A text into `out`, reusing its buffer when it has one of its own.
void CopyText(QStringView text, QString& out) {
  if (text.isEmpty()) {
    out.clear();
    return;
  }
  out.resize(text.size());
  std::memcpy(out.data(), text.data(), text.size() * sizeof(QChar));
}

}  // namespace

// A value of a compiled evaluation: its type, and its number and text, each
// made when first needed. A number's text is either the text it arrived
// with, or NumberToText of it, or round()'s text of it.
struct FastValue {
  enum TextForm : quint8 { TEXT_SET, TEXT_LITERAL, TEXT_NUMBER, TEXT_ROUNDED };

  int type = CCaculate::TYPE_NUMBER;
  mutable TextForm form = TEXT_SET;
  mutable bool hasNumber = false;
  mutable bool hasInteger = false;
  qint8 minDecimals = 0;
  qint8 maxDecimals = 0;
  mutable int integer = 0;
  mutable double number = 0;
  // A computed or rounded number's digits: the number times 10^maxDecimals,
  // a whole number; the number is them divided back, when it is asked for.
  double scaled = 0;
  QStringView literal;  // a literal's text, in the program
  mutable QString text;

  double Number() const {
    if (!hasNumber) {
      if (HasDigits())
        number = DigitsValue(scaled, maxDecimals);
      else
        number = form == TEXT_LITERAL ? QuickNumber(literal) : TextNumber(text);
      hasNumber = true;
    }
    return number;
  }
  QStringView Text() const {
    if (form == TEXT_LITERAL) return literal;
    if (form != TEXT_SET) {
      Number();  // from the digits, before they go
      WriteTo(text);
      form = TEXT_SET;
    }
    return text;
  }
  // The text into `out`, reusing its buffer.
  void WriteTo(QString& out) const {
    if (form == TEXT_SET)
      out = text;
    else if (form == TEXT_LITERAL)
      CopyText(literal, out);
    else
      WriteScaled(scaled, maxDecimals, form == TEXT_NUMBER ? 0 : minDecimals, out);
  }
  void SetLiteral(QStringView t, int valueType) {
    literal = t;
    type = valueType;
    form = TEXT_LITERAL;
    hasNumber = hasInteger = false;
  }
  // The integer prefix of the text ("%d").
  int Integer() const {
    if (!hasInteger) {
      // A number held without its text is below 9e8 in size, and its text's
      // integer prefix is the value truncated.
      integer = HasDigits() ? static_cast<int>(Number()) : ReadInt(Text());
      hasInteger = true;
    }
    return integer;
  }
  void SetText(QString t, int valueType) {
    text = std::move(t);
    type = valueType;
    form = TEXT_SET;
    hasNumber = hasInteger = false;
  }
  // A computed number, as NumberToText would write it.
  void SetComputed(double r) {
    if (RoundedDigits(r, 6, scaled)) {
      maxDecimals = 6;
      form = TEXT_NUMBER;
      hasNumber = false;  // divided back when somebody needs it
      hasInteger = false;
      type = CCaculate::TYPE_NUMBER;
    } else {
      SetText(NumberToText(r), CCaculate::TYPE_NUMBER);
    }
  }
  // Sums and differences of two numbers held by their digits (computed,
  // rounded or a truth): the digits added give what rounding the sum of the
  // two values gives, without the rounding. Each value is below 9e8 and
  // within half a unit of its last bit (6e-8) of its digits; the sum is
  // off by another half unit, and the product by 1e6 by 2^-53 of itself,
  // so the scaled sum is within 0.3 of the sum of the digits while that is
  // below 8e14: rounding it to a whole number gives that sum. False where
  // the sum has to be rounded.
  bool AddDigits(bool subtract, const FastValue& right) {
    static constexpr double kToMicros[] = {1e6, 1e5, 1e4, 1e3, 100, 10, 1};
    if (!HasDigits() || !right.HasDigits()) return false;
    // Whole numbers below 2^53: exact.
    const double a = scaled * kToMicros[maxDecimals];
    const double b = right.scaled * kToMicros[right.maxDecimals];
    const double sum = subtract ? a - b : a + b;
    if (!(std::fabs(sum) < 8e14)) return false;
    scaled = sum;  // +0 when it is zero, as rounding gives it
    maxDecimals = 6;
    form = TEXT_NUMBER;
    hasNumber = false;
    hasInteger = false;
    type = CCaculate::TYPE_NUMBER;
    return true;
  }
  bool HasDigits() const { return form == TEXT_NUMBER || form == TEXT_ROUNDED; }
  void SetTruth(bool truth) {
    number = truth ? 1 : 0;
    scaled = number;
    maxDecimals = 0;
    form = TEXT_NUMBER;
    hasNumber = true;
    integer = truth ? 1 : 0;
    hasInteger = true;
    type = CCaculate::TYPE_NUMBER;
  }
};

}  // namespace caculate_detail

// ---------------------------------------------------------------------------
// Compiling

namespace {

// What the compilers of one formula share while they build its tree.
struct Build {
  Program& program;
  std::vector<Cell>& cells;
  QStringView body;          // the text the tree is read from
  std::vector<int> heights;  // levels of nodes from each cell down (0 for a value or an argument)
  int nesting = 0;           // brackets and calls open
  bool tooDeep = false;      // or a text too long for its cell
};

}  // namespace

// Builds the tree of one formula (the whole or one argument) by the rules of
// the step-by-step parser. Run() gives -1 where the reading would fail.
class CCaculate::Compiler {
 public:
  Compiler(Build& build, QStringView text) : m_build(build), m_program(build.program) { m_scan.src = text; }

  int Run() {
    if (!Next()) return -1;
    return Infix(0);
  }

  // A function a subclass adds is called somewhere.
  bool m_foreign = false;
  QStringView m_context;
  bool m_hasContext = false;
  bool m_contextFromHook = false;

 private:
  bool Next() {
    bool context = false;
    const int error = ScanToken(m_scan, context);
    if (context) {
      m_context = m_scan.token;
      m_hasContext = true;
      m_contextFromHook = false;
    }
    return error == 0;
  }

  // A node whose text is `text`, a view into the body.
  Node TextNode(NodeKind kind, QStringView text) const {
    Node n;
    n.kind = kind;
    n.a = static_cast<int>(text.data() - m_build.body.data());
    if (text.size() > Program::kMaxTokenLength)
      m_build.tooDeep = true;
    else
      n.len = static_cast<quint16>(text.size());
    return n;
  }

  int Last() const { return static_cast<int>(m_build.cells.size()) - 1; }

  // A cell that is not a node: a literal's value or an argument.
  void AddData(const Cell& cell) {
    m_build.cells.push_back(cell);
    m_build.heights.push_back(0);
  }

  int Add(const Node& node, int height = 1) {
    if (node.kind >= N_BINARY && node.kind <= N_UNARY) {
      // The right or only operand is the cell before.
      height = std::max(height, m_build.heights[size_t(Last())] + 1);
      if (node.kind != N_UNARY) height = std::max(height, m_build.heights[size_t(node.a)] + 1);
    }
    if (height > Program::kMaxHeight) m_build.tooDeep = true;
    Cell cell;
    cell.node = node;
    m_build.cells.push_back(cell);
    m_build.heights.push_back(height);
    return Last();
  }

  // An operator over `left` and the node just built.
  int AddOperator(NodeKind kind, int op, int left, int right) {
    // Every step of the reading ends with the node it built.
    if (right != Last()) {
      m_build.tooDeep = true;
      return -1;
    }
    Node n;
    n.kind = kind;
    n.op = static_cast<quint8>(op);
    n.a = left;
    return Add(n);
  }

  int Infix(int level) {
    int left = level == 3 ? Power() : Infix(level + 1);
    if (left < 0) return -1;
    for (Op op; (op = InfixOp(level, m_scan.token)) != OP_NONE;) {
      if (!Next()) return -1;
      const int right = level == 3 ? Power() : Infix(level + 1);
      if (right < 0) return -1;
      left = AddOperator(N_BINARY, op, left, right);
      if (left < 0) return -1;
    }
    return left;
  }

  int Power() {
    const int left = Unary();
    if (left < 0) return -1;
    const QStringView t = m_scan.token;
    if (t.isEmpty() || t[0] != u'^') return left;
    if (!Next()) return -1;
    const int right = Power();
    if (right < 0) return -1;
    return AddOperator(N_POWER, OP_POW, left, right);
  }

  int Unary() {
    if (m_scan.kind != TOKEN_OPERATOR || m_scan.token.size() != 1) return Primary();
    const char16_t op = m_scan.token[0].unicode();
    if (op != u'+' && op != u'-' && op != u'!') return Primary();
    if (!Next()) return -1;
    const int operand = Primary();
    if (operand < 0) return -1;
    return AddOperator(N_UNARY, op, -1, operand);
  }

  int Primary() {
    int node = -1;
    const QStringView token = m_scan.token;
    switch (m_scan.kind) {
      case TOKEN_OPERATOR: {
        if (token.size() != 1 || (token[0] != u'(' && token[0] != u'[')) return -1;
        if (!Next()) return -1;
        if (++m_build.nesting > Program::kMaxNesting) {
          m_build.tooDeep = true;
          return -1;
        }
        node = Infix(0);
        --m_build.nesting;
        if (node < 0) return -1;
        const QStringView close = m_scan.token;
        if (m_scan.kind != TOKEN_OPERATOR || close.size() != 1 || (close[0] != u')' && close[0] != u']'))
          return -1;
        break;
      }
      case TOKEN_NUMBER: {
        Cell value;
        value.number = ReadNumber(token);
        AddData(value);
        Node n = TextNode(N_NUMBER, token);
        // Mostly the integer prefix ("%d") is the value truncated: then
        // round()'s decimals need not read the text again.
        const double v = value.number;
        n.op = v > -2147483648.0 && v < 2147483648.0 && static_cast<int>(v) == ReadInt(token) ? 1 : 0;
        node = Add(n);
        break;
      }
      case TOKEN_TEXT:
        node = Add(TextNode(N_TEXT, token));
        break;
      case TOKEN_NAME:
        if (token[0] == u'#') {
          for (qsizetype i = 1; i < token.size(); ++i)
            if (!IsNameChar(token[i].unicode())) return -1;
          node = Add(TextNode(N_VARIABLE, token));
          m_contextFromHook = true;
        } else {
          node = Add(TextNode(N_TEXT, token));  // a plain name is a text constant
        }
        break;
      case TOKEN_CALL:
        node = Call();
        if (node < 0) return -1;
        break;
      case TOKEN_END: {
        Node n;
        n.kind = N_END;
        node = Add(n);
        break;
      }
    }
    if (!Next()) return -1;
    return node;
  }

  int Call() {
    const QStringView call = m_scan.token;
    qsizetype open = 0;
    while (call[open] != u'(' && call[open] != u'[') ++open;
    const QStringView name = call.left(open);
    const QStringView argText = call.mid(open + 1, call.size() - open - 2);
    for (QChar c : name)
      if (!IsNameChar(c.unicode())) return -1;
    const FunctionId id = FindFunction(name);
    if (id == F_NONE) {
      m_foreign = true;
      return -1;
    }
    ArgList list;
    SplitArgs(argText, list);
    const qsizetype count = list.size();
    const bool inlined = id == F_IIF || id == F_ROUND || IsMathFunction(id);
    if (!inlined) {
      for (QStringView arg : list) {
        if (HasForeignCall(arg)) {
          m_foreign = true;
          return -1;
        }
      }
      Node n = TextNode(N_CALL, call);
      n.op = static_cast<quint8>(id);
      m_contextFromHook = true;
      return Add(n);
    }
    // Wrong counts and a blank condition fail when the call is evaluated.
    Node n;
    n.kind = N_FAIL;
    if (id == F_IIF && (count != 3 || IsBlank(list[0]))) return Add(n);
    if (id == F_ROUND && (count < 1 || count > 3)) return Add(n);
    if (IsMathFunction(id) && count != 1) return Add(n);

    if (++m_build.nesting > Program::kMaxNesting) {
      m_build.tooDeep = true;
      return -1;
    }
    Cell args[3];
    int height = 1;
    for (qsizetype i = 0; i < count; ++i) {
      Compiler sub(m_build, list[i]);
      int index = sub.Run();
      if (sub.m_foreign) {
        m_foreign = true;
        return -1;
      }
      if (index < 0) {
        Node fail;
        fail.kind = N_FAIL;
        index = Add(fail);
      }
      args[i].arg = {index, IsBlank(list[i])};
      height = std::max(height, m_build.heights[size_t(index)] + 1);
    }
    --m_build.nesting;
    for (qsizetype i = 0; i < count; ++i) AddData(args[i]);
    n.kind = id == F_IIF ? N_IIF : (id == F_ROUND ? N_ROUND : N_MATH);
    n.op = static_cast<quint8>(id);
    n.len = static_cast<quint16>(count);
    m_program.inlineArgs = true;
    return Add(n, height);
  }

  // Whether a call of a function that is not built in stands in the text,
  // inside the arguments of built-in calls included.
  static bool HasForeignCall(QStringView text, int nesting = 0) {
    if (nesting > Program::kMaxNesting) return true;  // too deep to tell: read step by step
    Scanner s;
    s.src = text;
    for (;;) {
      bool context = false;
      if (ScanToken(s, context) != 0 || s.kind == TOKEN_END) return false;
      if (s.kind != TOKEN_CALL) continue;
      const QStringView call = s.token;
      qsizetype open = 0;
      while (call[open] != u'(' && call[open] != u'[') ++open;
      if (FindFunction(call.left(open)) == F_NONE) return true;
      ArgList list;
      SplitArgs(call.mid(open + 1, call.size() - open - 2), list);
      for (QStringView arg : list)
        if (HasForeignCall(arg, nesting + 1)) return true;
    }
  }

  Build& m_build;
  Program& m_program;
  Scanner m_scan;
};

namespace {

// The context texts of this thread's programs, one copy each: formulas
// mostly end on the same few operators, and an evaluation that leaves the
// context it already holds writes nothing.
QString SharedContext(QStringView token) {
  thread_local QHash<QString, QString> known;
  const auto it = known.constFind(QString::fromRawData(token.data(), token.size()));
  if (it != known.constEnd()) return it.value();
  const QString text = token.toString();
  if (known.size() < 4096) known.insert(text, text);
  return text;
}

}  // namespace

namespace {

// Allocates a program with room for its cells after it: an evaluation
// reads both, and one block of memory is fetched at once.
template <class T>
struct WithCells {
  using value_type = T;
  size_t extra = 0;
  explicit WithCells(size_t bytes) : extra(bytes) {}
  template <class U>
  WithCells(const WithCells<U>& other) : extra(other.extra) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T) + extra)); }
  void deallocate(T* p, size_t) { ::operator delete(p); }
  template <class U>
  bool operator==(const WithCells<U>& other) const { return extra == other.extra; }
};

std::shared_ptr<const Program> MakeProgram(Program&& draft, const std::vector<Cell>& cells) {
  const size_t bytes = cells.size() * sizeof(Cell);
  std::shared_ptr<Program> program = std::allocate_shared<Program>(WithCells<Program>(bytes), std::move(draft));
  // The block holds the program within its use count and `bytes` more;
  // the program ends no later than the use count does.
  static_assert(sizeof(Program) % alignof(Cell) == 0);
  auto* room = reinterpret_cast<Cell*>(reinterpret_cast<char*>(program.get()) + sizeof(Program));
  if (bytes != 0) std::memcpy(static_cast<void*>(room), cells.data(), bytes);
  program->cells = room;
  program->cellCount = cells.size();
  return program;
}

}  // namespace

std::shared_ptr<const Program> CCaculate::Compile(QStringView formula) {
  Program program;
  std::vector<Cell> cells;
  program.source = formula.toString();
  program.comments = m_bComments;
  program.body = program.source;
  if (m_bComments) {
    m_strNote.clear();
    m_nFormulaPass = 0;
    if (!Preprocess(program.body)) {
      program.declined = true;
      program.body = program.source;
      return MakeProgram(std::move(program), cells);
    }
    program.note = m_strNote;
    program.pass = m_nFormulaPass;
    if (program.body.isEmpty()) {
      program.empty = true;
      return MakeProgram(std::move(program), cells);
    }
    if (program.body == program.source) program.body = program.source;
  }
  Build build{program, cells, program.body, {}, 0, false};
  // About a cell for every two characters: one allocation for most formulas.
  const size_t guess = static_cast<size_t>(program.body.size() / 2 + 4);
  cells.reserve(guess);
  build.heights.reserve(guess);
  Compiler compiler(build, program.body);
  const int root = compiler.Run();
  if (root < 0 || compiler.m_foreign || build.tooDeep) {
    program.declined = true;
    cells.clear();
    return MakeProgram(std::move(program), cells);
  }
  program.root = root;
  program.hasFinalContext = compiler.m_hasContext;
  program.finalContextFromHook = compiler.m_contextFromHook;
  if (compiler.m_hasContext) program.finalContext = SharedContext(compiler.m_context);
  return MakeProgram(std::move(program), cells);
}

namespace {

// The compiled formulas of this thread, by their text. Formulas come from
// a report or a document and repeat: the store holds every formula of the
// largest report (900 rows × 60 columns, a formula a cell) with room. When
// it is full, one program goes for each new one, chosen by a clock hand
// that spares the programs asked for since it last passed them: the store
// is never emptied whole.
struct ProgramStore {
  static constexpr qsizetype kMaxPrograms = 65536;
  // Memory the programs may hold: long formulas fill it before the count.
  static constexpr qsizetype kMaxBytes = qsizetype(64) << 20;
  // By text, without and with comments removed; the key shares the
  // program's source.
  QHash<QString, std::shared_ptr<const Program>> byText[2];
  std::vector<const Program*> ring;  // every program, in the clock's order
  size_t hand = 0;
  qsizetype bytes = 0;
  unsigned misses = 0;

  // Whether a formula not in the store is compiled. Compiling and running
  // costs about what reading step by step costs; once the store is full,
  // a new formula also puts out one that may be asked for again. So only
  // every eighth new formula comes in then: more formulas in turn than the
  // store holds keep most of the store and are found there, and formulas
  // that never come back cost what reading them step by step costs.
  bool Admits() {
    if (qsizetype(ring.size()) < kMaxPrograms && bytes < kMaxBytes - kMaxBytes / 16) return true;
    return (++misses & 7) == 0;
  }

  std::shared_ptr<const Program> Find(QStringView formula, bool comments) const {
    const QHash<QString, std::shared_ptr<const Program>>& map = byText[comments];
    // A key that only looks at the formula: nothing is copied to find it.
    const auto it = map.constFind(QString::fromRawData(formula.data(), formula.size()));
    return it == map.constEnd() ? nullptr : it.value();
  }

  void Add(const std::shared_ptr<const Program>& program) {
    const qsizetype size = program->Bytes();
    while (!ring.empty() && (qsizetype(ring.size()) >= kMaxPrograms || bytes + size > kMaxBytes)) {
      if (!EvictOne()) break;
    }
    byText[program->comments].insert(program->source, program);
    bytes += size;
    if (hand < ring.size() && ring[hand] == nullptr)
      ring[hand++] = program.get();  // the place of the one that went; the hand passes it
    else
      ring.push_back(program.get());
  }

  // Removes the first program under the hand not asked for since the hand
  // passed it last; the hand stays at its empty place.
  bool EvictOne() {
    for (size_t turns = 0; turns < 2 * ring.size() + 1; ++turns) {
      if (hand >= ring.size()) hand = 0;
      const Program* p = ring[hand];
      if (p == nullptr) {  // a place left empty: the last program takes it
        ring[hand] = ring.back();
        ring.pop_back();
        if (ring.empty()) return false;
        continue;
      }
      if (p->used) {
        p->used = false;
        ++hand;
        continue;
      }
      bytes -= p->Bytes();
      ring[hand] = nullptr;
      const QString key = p->source;  // the program may go with its entry
      byText[p->comments].remove(key);
      return true;
    }
    return false;
  }
};

ProgramStore& Store() {
  thread_local ProgramStore store;
  return store;
}

}  // namespace

namespace {

// The programs of the texts evaluated lately, by where their characters
// are: a report's cells and a document's columns hand over the same text
// objects every time, and a text that shares its characters with the one
// kept here is that text, found without reading or hashing it. Each address
// has two places, the one found last first: two texts whose addresses meet
// there do not put each other out.
struct RecentTexts {
  static constexpr size_t kSets = 8192;
  // A line of memory each: the two places of an address are fetched together.
  struct alignas(64) Slot {
    QString text;  // shares the caller's characters
    std::shared_ptr<const Program> program;
    // The program's cells, fetched from memory together with the program.
    const Cell* cells = nullptr;
    size_t cellCount = 0;
  };
  std::vector<Slot> table = std::vector<Slot>(2 * kSets);

  Slot* For(const QString& text) {
    const auto address = reinterpret_cast<quintptr>(text.constData());
    return &table[2 * (((address >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (kSets - 1))];
  }
};

RecentTexts& Recent() {
  thread_local RecentTexts recent;
  return recent;
}

// Asks for the memory an evaluation of the program reads, all at once: with
// thousands of formulas in turn it is mostly not in the cache, and waiting
// for its lines one after the other would cost more than evaluating.
void Prefetch(const Program* program, const Cell* cells, size_t cellCount) {
  const auto lines = [](const void* from, size_t bytes) {
    bytes = std::min<size_t>(bytes, 1024);
    auto p = reinterpret_cast<quintptr>(from) & ~quintptr(63);
    const auto end = reinterpret_cast<quintptr>(from) + bytes;
    for (; p < end; p += 64) __builtin_prefetch(reinterpret_cast<const void*>(p));
  };
  // The header with the use count before it; the texts at its end are not read.
  const auto* header = reinterpret_cast<const char*>(program);
  lines(header - 16, size_t(reinterpret_cast<const char*>(&program->source) - header) + 16);
  lines(cells, cellCount * sizeof(Cell));
}

}  // namespace

std::shared_ptr<const Program> CCaculate::FindProgram(QStringView formula, const QString* owner) {
  // Only a text that owns its characters cannot change while it is shared.
  if (owner && !owner->data_ptr().isMutable()) owner = nullptr;
  RecentTexts::Slot* set = nullptr;
  if (owner) {
    set = Recent().For(*owner);
    __builtin_prefetch(set + 1);
    for (int i = 0; i < 2; ++i) {
      RecentTexts::Slot& slot = set[i];
      if (!slot.text.isSharedWith(*owner) || slot.text.constData() != owner->constData() ||
          slot.text.size() != owner->size())
        continue;
      Prefetch(slot.program.get(), slot.cells, slot.cellCount);
      if (slot.program->comments != m_bComments) continue;
      if (i != 0) std::swap(set[0], set[1]);
      set[0].program->used = true;
      return set[0].program;
    }
  } else if (m_lastProgram && m_lastProgram->comments == m_bComments && formula == m_lastProgram->source) {
    m_lastProgram->used = true;
    return m_lastProgram;
  }
  ProgramStore& store = Store();
  std::shared_ptr<const Program> program = store.Find(formula, m_bComments);
  if (program) {
    program->used = true;
  } else {
    if (!store.Admits()) return nullptr;
    program = Compile(formula);
    store.Add(program);
  }
  if (set) {
    std::swap(set[0], set[1]);
    set[0].text = *owner;
    set[0].program = program;
    set[0].cells = program->cells;
    set[0].cellCount = program->cellCount;
  } else {
    m_lastProgram = program;
  }
  return program;
}

bool CCaculate::MakesOwnKind() {
  if (m_ownKind >= 0) return m_ownKind != 0;
  thread_local std::unordered_map<std::type_index, bool> known;
  const auto [it, added] = known.try_emplace(std::type_index(typeid(*this)), false);
  if (added) {
    const std::unique_ptr<CCaculate> sub = NewInstance();
    const CCaculate* made = sub.get();
    it->second = made && typeid(*made) == typeid(*this);
  }
  m_ownKind = it->second ? 1 : 0;
  return it->second;
}

// ---------------------------------------------------------------------------
// Evaluating

bool CCaculate::Evaluate(QString& result, int& type, QStringView formula, const QString* owner) {
  if (!m_bCompiled || formula.isEmpty()) return EvaluateStepwiseHeld(result, type, formula, owner);
  const std::shared_ptr<const Program> holder = FindProgram(formula, owner);
  if (!holder) return EvaluateStepwiseHeld(result, type, formula, owner);  // not worth compiling now
  const Program& program = *holder;
  // From here on the formula is the program's copy: the caller's text may
  // be this object's note or context, or the result, and is written before
  // the evaluation ends (compiling already wrote the note).
  formula = program.source;
  if (program.declined || (program.inlineArgs && !MakesOwnKind())) return EvaluateStepwise(result, type, formula);
  // Evaluating may replace this object's last program: keep this one.

  type = TYPE_NUMBER;
  AssignShared(m_strNote, program.note);
  m_nFormulaPass = program.pass;
  if (m_bComments) {
    if (m_bPassFilter && m_nFormulaPass != m_nPass) {
      m_strContext.clear();
      result.clear();
      return true;
    }
    if (program.empty) {
      m_strContext.clear();
      result.clear();
      type = TYPE_EMPTY;
      return true;
    }
  }

  const int argDepth = m_nArgDepth;
  m_nError = 0;
  FastValue value;
  if (RunNode(program, program.root, value)) {
    // Variables leave the context at their name, so the last token that
    // sets it is the context, whether it is a variable's or not; without
    // such a token the evaluation leaves none.
    if (!program.hasFinalContext)
      m_strContext.clear();
    else
      AssignShared(m_strContext, program.finalContext);
    value.WriteTo(result);
    type = value.type;
    return true;
  }
  // The step-by-step reading, from the state the evaluation began in, gives
  // the error exactly; its sub-calculations read step by step as well.
  m_strContext.clear();
  m_nArgDepth = argDepth;
  struct Stepwise {
    explicit Stepwise(bool& compiled) : m_compiled(compiled) { m_compiled = false; }
    ~Stepwise() { m_compiled = true; }
    bool& m_compiled;
  } stepwise(m_bCompiled);
  return EvaluateStepwise(result, type, formula);
}

namespace {

// Counts a level of arguments evaluated in the object itself.
struct ArgLevel {
  explicit ArgLevel(int& depth) : m_depth(depth) { ++m_depth; }
  ~ArgLevel() { --m_depth; }
  int& m_depth;
};

// Two numbers as an infix operator combines them; the four sums and
// products inline, the rest as the step-by-step reading does it.
double NumberOp(int op, double a, double b) {
  switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV: return a / b;
    default: return CombineNumbers(op, a, b);
  }
}

// False where the step-by-step reading fails before it combines: division
// by (nearly) zero, a remainder by less than one, zero to the power zero.
bool OperandsAllowed(int op, double left, double right) {
  if (op == OP_DIV) return !(std::fabs(right) < kTolerance);
  if (op == OP_MOD) return !(std::fabs(right) < 1.0000001);
  if (op == OP_POW) return !(std::fabs(left) < kTolerance && std::fabs(right) < kTolerance);
  return true;
}

inline void CombineNumberValues(int op, FastValue& left, double right) {
  const double r = NumberOp(op, left.Number(), right);
  if (IsTruthOp(op))
    left.SetTruth(r != 0);
  else
    left.SetComputed(r);
}

}  // namespace

bool CCaculate::CombineValues(int op, FastValue& left, const FastValue& right) {
  if (left.type == TYPE_TEXT || right.type == TYPE_TEXT) {
    QString text = left.Text().toString();
    int textType = left.type;
    if (!CombineTexts(op, text, textType, right.Text())) return false;
    left.SetText(std::move(text), textType);
    return true;
  }
  if ((op == OP_ADD || op == OP_SUB) && left.AddDigits(op == OP_SUB, right)) return true;
  CombineNumberValues(op, left, right.Number());
  return true;
}

bool CCaculate::GetVariableValue(const Program& program, const Node& node, FastValue& out) {
  // The context is not set for the hook: nothing reads it before the
  // evaluation ends, and a failure is read again step by step.
  int t = TYPE_NUMBER;
  if (!GetVariable(program.Text(node), out.text, t)) return false;
  out.type = t;
  out.form = FastValue::TEXT_SET;
  out.hasNumber = out.hasInteger = false;
  return true;
}

bool CCaculate::RunNode(const Program& program, int index, FastValue& out) {
  const Cell* const cells = program.cells;
  const Node& node = cells[index].node;
  const auto RunVariable = [&](const Node& variable) { return GetVariableValue(program, variable, out); };
  switch (node.kind) {
    case N_NUMBER:
      out.SetLiteral(program.Text(node), TYPE_NUMBER);
      out.number = cells[index - 1].number;
      out.hasNumber = true;
      if (node.op != 0) {  // the integer prefix is the value truncated
        out.integer = static_cast<int>(out.number);
        out.hasInteger = true;
      }
      return true;
    case N_TEXT:
      out.SetLiteral(program.Text(node), TYPE_TEXT);
      return true;
    case N_END:
      out.SetText(QString(), TYPE_NUMBER);
      return true;
    case N_VARIABLE:
      return RunVariable(node);
    case N_BINARY:
    case N_POWER: {
      // Variables, the most usual operands, without a call of their own.
      const Node& leftNode = cells[node.a].node;
      if (!(leftNode.kind == N_VARIABLE ? RunVariable(leftNode) : RunNode(program, node.a, out))) return false;
      const Node& rightNode = cells[index - 1].node;
      if (rightNode.kind == N_NUMBER && out.type != TYPE_TEXT) {
        // A number literal on the right, the most usual operand: its value
        // is all that the operator reads of it.
        const double right = cells[index - 2].number;
        if (!OperandsAllowed(node.op, node.op == OP_POW ? out.Number() : 0, right)) return false;
        CombineNumberValues(node.op, out, right);
        return true;
      }
      FastValue right;
      if (!(rightNode.kind == N_VARIABLE ? GetVariableValue(program, rightNode, right)
                                         : RunNode(program, index - 1, right)))
        return false;
      if (!OperandsAllowed(node.op, node.op == OP_POW ? out.Number() : 0, right.Number())) return false;
      return CombineValues(node.op, out, right);
    }
    case N_UNARY: {
      if (!RunNode(program, index - 1, out)) return false;
      if (out.type != TYPE_NUMBER) return false;
      const double x = out.Number();
      if (node.op == u'!')
        out.SetTruth(std::fabs(x) <= kTolerance);
      else
        out.SetComputed(node.op == u'-' ? -x : x);
      return true;
    }
    case N_IIF: {
      const Cell* args = cells + index - node.len;
      ArgLevel level(m_nArgDepth);
      FastValue condition;
      if (!RunNode(program, args[0].arg.node, condition) || condition.type != TYPE_NUMBER) return false;
      const Arg& chosen = std::fabs(condition.Number()) > kTolerance ? args[1].arg : args[2].arg;
      if (chosen.blank) return false;
      return RunNode(program, chosen.node, out);
    }
    case N_ROUND: {
      const Cell* args = cells + index - node.len;
      ArgLevel level(m_nArgDepth);
      if (!RunNode(program, args[0].arg.node, out) || out.type != TYPE_NUMBER) return false;
      // The decimals, mostly written as a number.
      const auto Decimals = [&](int arg, int& decimals) {
        const int at = args[arg].arg.node;
        const Node& written = cells[at].node;
        if (written.kind == N_NUMBER && written.op != 0) {
          decimals = static_cast<int>(cells[at - 1].number);
          return true;
        }
        FastValue v;
        if (!RunNode(program, at, v) || v.type != TYPE_NUMBER) return false;
        decimals = v.Integer();
        return true;
      };
      int minDecimals = 0;
      if (node.len > 1 && !Decimals(1, minDecimals)) return false;
      int maxDecimals = minDecimals;
      if (node.len > 2 && !Decimals(2, maxDecimals)) return false;
      // As the number formatting reads its limits.
      const int low = std::max(minDecimals, 0);
      const int high = std::max(maxDecimals, low);
      double digits = 0;
      if (high <= 6 && out.HasDigits() && RoundDigits(out.scaled, out.maxDecimals, high, digits)) {
        out.scaled = digits;
        out.hasNumber = false;
        out.hasInteger = false;
        out.form = FastValue::TEXT_ROUNDED;
        out.minDecimals = static_cast<qint8>(low);
        out.maxDecimals = static_cast<qint8>(high);
        return true;
      }
      const double x = out.Number();
      double r;
      if (high <= 6 && RoundedValue(x, high, r, out.scaled)) {
        out.number = r;
        out.hasNumber = true;
        out.hasInteger = false;
        out.form = FastValue::TEXT_ROUNDED;
        out.minDecimals = static_cast<qint8>(low);
        out.maxDecimals = static_cast<qint8>(high);
        out.type = TYPE_NUMBER;
      } else {
        out.SetText(RoundText(x, minDecimals, maxDecimals), TYPE_NUMBER);
      }
      return true;
    }
    case N_MATH: {
      const Cell* args = cells + index - node.len;
      ArgLevel level(m_nArgDepth);
      if (!RunNode(program, args[0].arg.node, out) || out.type != TYPE_NUMBER) return false;
      double r = 0;
      if (!MathValue(node.op, out.Number(), r)) return false;
      out.SetText(LfText(r), TYPE_NUMBER);
      return true;
    }
    case N_CALL: {
      const QStringView call = program.Text(node);
      m_strContext = call.toString();
      int t = TYPE_NUMBER;
      if (!CallBuiltinFunction(call, out.text, t)) return false;
      out.type = t;
      out.form = FastValue::TEXT_SET;
      out.hasNumber = out.hasInteger = false;
      return true;
    }
    case N_FAIL:
      return false;
  }
  return false;
}
