#include "formula/caculate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>

#include "formula/caculate_p.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

using namespace caculate_detail;

namespace {

bool IsOperatorChar(char16_t c) {
  switch (c) {
    case u'+': case u'-': case u'/': case u'%': case u'*': case u'(': case u')': case u'[':
    case u']': case u'^': case u'&': case u'|': case u'!': case u'=': case u'<': case u'>':
      return true;
    default:
      return false;
  }
}

// Bytes that end a number token.
bool EndsNumber(char16_t c) {
  switch (c) {
    case u' ': case u'\t': case u'+': case u'-': case u'*': case u'/': case u'%': case u'(':
    case u')': case u'[': case u']': case u'^': case u'!': case u'<': case u'&': case u'|':
    case u'>': case u'=':
      return true;
    default:
      return false;
  }
}

// Bytes that end a name ("(" and "[" turn it into a call instead; "%" and ","
// belong to the name).
bool EndsName(char16_t c) {
  switch (c) {
    case u' ': case u'\t': case u'+': case u'-': case u'*': case u'/': case u')': case u']':
    case u'^': case u'!': case u'=': case u'<': case u'&': case u'|': case u'>': case u'"':
      return true;
    default:
      return false;
  }
}

// The message of each code of the evaluator and its functions.
QString ErrorText(int code) {
  switch (code) {
    case -1: return QStringLiteral("括号出错！");
    case -2: return QStringLiteral("除数为零！");
    case -3: return QStringLiteral("数字出错！");
    case -4: return QStringLiteral("函数名或变量名中有非法字符！");
    case -5: return QStringLiteral("函数无右括号！");
    case -6: return QStringLiteral("变量名出错！");
    case -7: return QStringLiteral("函数名出错！");
    case -8: return QStringLiteral("符号出错！");
    case -9: return QStringLiteral("运算符号出错！");
    case -10: return QStringLiteral("幂运算出错！");
    case -11: return QStringLiteral("函数参数数目过少！");
    case -12: return QStringLiteral("函数参数数目过多！");
    case -13: return QStringLiteral("引号不配对！");
    case -14: return QStringLiteral("数据类型不匹配！");
    case -15: return QStringLiteral("数学函数的定义域出错！");
    case -16: return QStringLiteral("取月末日函数据的年参数出错！");
    case -17: return QStringLiteral("取月末日函数据的月参数出错！");
    case CCaculate::kErrorNoNewInstance: return QStringLiteral("公式计算类没有重载 NewInstance！");
    default: return QString();
  }
}

// The code point of the character that starts at text[i].
char32_t CodePointAt(QStringView text, qsizetype i) {
  return kvgbk::CharUnits(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
}

}  // namespace

namespace caculate_detail {

// A character's sort weight is its GB18030 bytes left-aligned, so the first
// pair of characters with different weights decides as the bytes would.
int CompareGbk(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0;
  while (i < n && a[i] == b[i]) ++i;
  // Step back to the start of a surrogate pair so that it is weighed whole.
  if (i > 0 && a[i - 1].isHighSurrogate()) --i;
  qsizetype j = i;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = CodePointAt(a, i), cb = CodePointAt(b, j);
    if (ca != cb) {
      const quint32 wa = kvgbk::SortWeight(ca), wb = kvgbk::SortWeight(cb);
      if (wa != wb) return wa < wb ? -1 : 1;
    }
    i += kvgbk::CharUnits(a, i);
    j += kvgbk::CharUnits(b, j);
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

double ReadNumber(QStringView text) { return kvnum::Scan(text); }

int ReadInt(QStringView text) { return kvnum::ScanIntInRange(text); }

int TruncInt32(double value) {
  // What the processor's truncating conversion gives: out of range and
  // not-a-number become the "integer indefinite" value INT_MIN.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
  return static_cast<int>(value);
}

QString LfText(double value) { return kvnum::ToText(value, 6); }

bool IsBlank(QStringView text) {
  for (QChar c : text)
    if (!IsBlankChar(c.unicode())) return false;
  return true;
}

}  // namespace caculate_detail

CCaculate::CCaculate() = default;
CCaculate::~CCaculate() = default;

std::unique_ptr<CCaculate> CCaculate::NewInstance() const { return std::make_unique<CCaculate>(); }

bool CCaculate::GetErrorInfo(int& code, QString& message) {
  code = m_nError;
  if (m_nError == 0) {
    message = m_strContext;
    return false;
  }
  message.clear();
  if (!m_strContext.isEmpty()) message = m_strContext + QStringLiteral("：");
  message += ErrorText(m_nError);
  return m_nError < 0;
}

bool CCaculate::GetVariable(QStringView, QString&, int&) { return Fail(-6); }

bool CCaculate::CallFunction(QStringView, QStringView, QString&, int&) { return Fail(-7); }

void CCaculate::CopySettingsTo(CCaculate*) {}

void CCaculate::CopyErrorFrom(CCaculate* source) {
  m_nError = source->m_nError;
  if (!source->m_strContext.isEmpty()) m_strContext = source->m_strContext;
  if (!source->m_strNote.isEmpty()) m_strNote = source->m_strNote;
}

bool CCaculate::Prepare() { return true; }

// ---------------------------------------------------------------------------
// Calculate

bool CCaculate::Calculate(QString& result, int& type, const QString& formula) {
  // The formula may be a field of this object (the note, the context) or
  // the result itself: Evaluate reads it from a copy once it writes them.
  return Evaluate(result, type, formula, &formula);
}

bool CCaculate::CalculateNumber(double& value, const QString& formula) {
  return EvaluateNumber(value, formula, &formula);
}

bool CCaculate::EvaluateStepwiseHeld(QString& result, int& type, QStringView formula, const QString* owner) {
  if (!owner) return EvaluateStepwise(result, type, formula);
  // A copy that shares the text, taken before anything is written.
  const QString held = *owner;
  return EvaluateStepwise(result, type, held);
}

bool CCaculate::EvaluateStepwise(QString& result, int& type, QStringView formula) {
  type = TYPE_NUMBER;
  m_strNote.clear();
  m_nFormulaPass = 0;
  // A failure that reads no token of its own (a text where a number is
  // asked for) must not be reported with a token of the formula before.
  m_strContext.clear();
  if (formula.isEmpty()) {
    result.clear();
    return true;
  }

  QString cleaned;
  QStringView text = formula;
  if (m_bComments) {
    cleaned = formula.toString();
    if (!Preprocess(cleaned)) {
      result.clear();
      return false;
    }
    if (m_bPassFilter && m_nFormulaPass != m_nPass) {
      result.clear();
      return true;
    }
    if (cleaned.isEmpty()) {
      result.clear();
      type = TYPE_EMPTY;
      return true;
    }
    text = cleaned;
  }

  // Hooks never evaluate in this object, but keep the scanner of an outer
  // evaluation intact all the same.
  const Scanner saved = m_scan;
  m_scan = Scanner();
  m_scan.src = text;
  m_nError = 0;

  QString value;
  int valueType = TYPE_NUMBER;
  const bool ok = NextToken() && ParseLogical(value, valueType);
  FlushContext();
  m_scan = saved;
  result = ok ? value : QString();
  type = valueType;
  return ok;
}

bool CCaculate::EvaluateNumber(double& value, QStringView formula, const QString* owner) {
  value = 0;
  QString text;
  int type = TYPE_NUMBER;
  if (!Evaluate(text, type, formula, owner)) return false;
  if (type != TYPE_NUMBER) return Fail(-14);
  value = ReadNumber(text);
  return true;
}

bool CCaculate::CalculateArg(QStringView text, QString& result, int* type, bool numberMode, bool comments) {
  std::unique_ptr<CCaculate> sub = NewInstance();
  // A class that does not make objects of its own kind would have its
  // arguments evaluated without its variables and functions: a wrong value
  // rather than an error. Refused in every build.
  const CCaculate* made = sub.get();
  if (!made || typeid(*made) != typeid(*this)) {
    result.clear();
    return Fail(kErrorNoNewInstance);
  }
  CopySettingsTo(sub.get());
  sub->m_bCompiled = m_bCompiled;
  sub->m_bComments = comments;
  sub->m_bPassFilter = false;  // an argument belongs to its formula's pass
  bool ok;
  if (numberMode) {
    double number = 0;
    ok = sub->EvaluateNumber(number, text);
    result = NumberToText(number);
  } else {
    int t = TYPE_NUMBER;
    ok = sub->Evaluate(result, t, text);
    if (type) *type = t;
  }
  if (!ok) CopyErrorFrom(sub.get());
  return ok;
}

// ---------------------------------------------------------------------------
// Preprocessing: line comments, block comments, notes, pass prefix.

namespace {

// Index of the double quote that closes a text opened before `from`; -1 without one.
qsizetype ClosingQuote(const QString& text, qsizetype from) { return text.indexOf(u'"', from); }

}  // namespace

bool CCaculate::StripLineComments(QString& text) {
  bool quoted = false;
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (c == u'/' && text[i + 1] == u'/') {
      if (!quoted) {
        text.truncate(i);
        break;
      }
      // Inside a text: it stays, together with the text up to its closing quote.
      const qsizetype close = ClosingQuote(text, i + 2);
      if (close < 0) return false;
      i = close;
      quoted = false;
    }
  }
  return true;
}

bool CCaculate::StripBlockComments(QString& text, bool note) {
  // A marker outside quotes up to its end marker (or the end of the formula)
  // is removed; quotes inside what is removed do not count.
  auto removeMarked = [&](QStringView open, QStringView close, bool isNote) -> bool {
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
      const QChar c = text[i];
      if (c == u'"') {
        quoted = !quoted;
        out += c;
        ++i;
      } else if (QStringView(text).mid(i).startsWith(open)) {
        if (quoted) {
          // A marker inside a text stays, with the text up to its closing quote.
          const qsizetype q = ClosingQuote(text, i + open.size());
          if (q < 0) return false;
          out += QStringView(text).mid(i, q + 1 - i);
          quoted = false;
          i = q + 1;
          continue;
        }
        const qsizetype body = i + open.size();
        const qsizetype end = QStringView(text).indexOf(close, body);
        if (isNote) m_strNote = text.mid(body, end < 0 ? -1 : end - body);
        i = end < 0 ? n : end + close.size();
      } else {
        out += c;
        ++i;
      }
    }
    text = out;
    return true;
  };
  if (text.contains(u"/*") && !removeMarked(u"/*", u"*/", false)) return false;
  if (!note) return true;
  if (text.contains(u'{') && !removeMarked(u"{", u"}", true)) return false;
  // Every comment is gone: what quotes remain belong to texts.
  return text.count(u'"') % 2 == 0;
}

int CCaculate::ReadPassNumber(QString& text) {
  qsizetype start = 0;
  while (start < text.size() && IsBlankChar(text[start].unicode())) ++start;
  if (start > 0) text.remove(0, start);
  for (qsizetype colon = 1; colon <= 2 && colon < text.size(); ++colon) {
    if (text[colon] != u':') continue;
    for (qsizetype k = 0; k < colon; ++k)
      if (text[k] < u'0' || text[k] > u'9') return 0;
    const int pass = QStringView(text).left(colon).toInt();
    text.remove(0, colon + 1);
    return pass;
  }
  return 0;
}

bool CCaculate::Preprocess(QString& text) {
  if (!StripLineComments(text) || !StripBlockComments(text, true)) return Fail(-13);
  m_nFormulaPass = ReadPassNumber(text);
  return true;
}

// ---------------------------------------------------------------------------
// Scanner

// Most tokens are replaced by the next one before anybody looks at the
// context, so it is copied out of the formula only when it may be read: when
// the evaluation ends and before a hook or a function runs.
void CCaculate::SetContext(QStringView token) {
  m_pendingContext = token;
  m_contextPending = true;
}

void CCaculate::FlushContext() {
  if (!m_contextPending) return;
  m_strContext = m_pendingContext.toString();
  m_contextPending = false;
}

// The scanner reads characters, not bytes: a Chinese character is one
// character of a name or a text, and its second byte is never taken for an
// operator or a bracket.
bool CCaculate::NextToken() {
  bool context = false;
  const int error = ScanToken(m_scan, context);
  if (context) SetContext(m_scan.token);
  return error == 0 || Fail(error);
}

int CCaculate::ScanToken(Scanner& s, bool& context) {
  context = false;
  const QStringView src = s.src;
  const qsizetype n = src.size();
  while (s.pos < n && IsBlankChar(src[s.pos].unicode())) ++s.pos;
  if (s.pos >= n) {
    s.token = QStringView();
    s.kind = TOKEN_END;
    return 0;
  }
  const qsizetype start = s.pos;
  const char16_t c = src[start].unicode();

  if (IsOperatorChar(c)) {
    qsizetype len = 1;
    if (start + 1 < n) {
      const char16_t d = src[start + 1].unicode();
      if ((c == u'!' && d == u'=') || (c == u'>' && d == u'=') || (c == u'<' && d == u'=') ||
          (c == u'|' && d == u'|') || (c == u'&' && d == u'&'))
        len = 2;
    }
    s.token = src.mid(start, len);
    s.kind = TOKEN_OPERATOR;
    s.pos = start + len;
    context = true;
    if (len == 1 && (c == u'&' || c == u'|')) return -9;
    if (c == u'(' || c == u'[') {
      ++s.depth;
    } else if (c == u')' || c == u']') {
      if (--s.depth < 0) return -1;
    }
    return 0;
  }

  if (c == u'"') {
    const qsizetype close = src.indexOf(u'"', start + 1);
    if (close < 0) return -13;
    s.token = src.mid(start + 1, close - start - 1);
    s.kind = TOKEN_TEXT;
    s.pos = close + 1;
    return 0;
  }

  if ((c >= u'0' && c <= u'9') || c == u'.') {
    qsizetype end = start + 1;
    while (end < n && !EndsNumber(src[end].unicode())) ++end;
    s.token = src.mid(start, end - start);
    s.pos = end;
    // Only plain digits with at most one point are numbers: "1e5", "1,5"
    // and "2.3.4" are texts.
    const QString view = QString::fromRawData(s.token.data(), s.token.size());
    s.kind = IsNumberText(view, 0, -1) ? TOKEN_NUMBER : TOKEN_TEXT;
    return 0;
  }

  // A name, or a function call when a bracket follows within it.
  qsizetype end = start;
  while (end < n) {
    const char16_t d = src[end].unicode();
    if (EndsName(d)) break;
    if (d == u'(' || d == u'[') {
      // The call runs to the bracket that brings it back to depth 0;
      // brackets of both kinds count alike, double quotes hide them.
      int depth = 0;
      bool quoted = false;
      for (qsizetype k = end; k < n; ++k) {
        const char16_t e = src[k].unicode();
        if (e == u'"') {
          quoted = !quoted;
        } else if (!quoted) {
          if (e == u'(' || e == u'[') {
            ++depth;
          } else if ((e == u')' || e == u']') && --depth == 0) {
            s.token = src.mid(start, k + 1 - start);
            s.kind = TOKEN_CALL;
            s.pos = k + 1;
            context = true;
            return 0;
          }
        }
      }
      return -5;
    }
    ++end;
  }
  s.token = src.mid(start, end - start);
  s.kind = TOKEN_NAME;
  s.pos = end;
  context = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Parser

namespace caculate_detail {

// Infix operators are recognised by the text of the current token, whatever
// its kind.
Op InfixOp(int level, QStringView t) {
  if (t.size() == 1) {
    switch (t[0].unicode()) {
      case u'>': return level == 1 ? OP_GT : OP_NONE;
      case u'<': return level == 1 ? OP_LT : OP_NONE;
      case u'=': return level == 1 ? OP_EQ : OP_NONE;
      case u'+': return level == 2 ? OP_ADD : OP_NONE;
      case u'-': return level == 2 ? OP_SUB : OP_NONE;
      case u'*': return level == 3 ? OP_MUL : OP_NONE;
      case u'/': return level == 3 ? OP_DIV : OP_NONE;
      case u'%': return level == 3 ? OP_MOD : OP_NONE;
      default: return OP_NONE;
    }
  }
  if (t.size() != 2) return OP_NONE;
  if (level == 0) {
    if (t == u"||") return OP_OR;
    if (t == u"&&") return OP_AND;
  } else if (level == 1) {
    if (t == u">=") return OP_GE;
    if (t == u"<=") return OP_LE;
    if (t == u"!=") return OP_NE;
  }
  return OP_NONE;
}

double CombineNumbers(int op, double a, double b) {
  switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV: return a / b;
    case OP_MOD:
      // In 64 bits, so that INT_MIN % -1 cannot trap; the value is the same.
      return static_cast<double>(static_cast<qint64>(TruncInt32(a)) % static_cast<qint64>(TruncInt32(b)));
    case OP_POW: return std::pow(a, b);
    case OP_EQ: return std::fabs(a - b) < kTolerance;
    case OP_NE: return std::fabs(a - b) > kTolerance;
    case OP_LT: return a - b < -kTolerance;
    case OP_GT: return a - b > kTolerance;
    case OP_LE: return a - b <= 0;
    case OP_GE: return a - b >= 0;
    case OP_AND: return std::fabs(a) > kTolerance && std::fabs(b) > kTolerance;
    case OP_OR: return std::fabs(a) > kTolerance || std::fabs(b) > kTolerance;
    default: return 0;
  }
}

bool CombineTexts(int op, QString& left, int& leftType, QStringView right) {
  switch (op) {
    case OP_ADD:
      left += right;
      break;
    case OP_SUB:
      left += u'-';
      left += right;
      break;
    case OP_GT: case OP_LT: case OP_GE: case OP_LE: case OP_EQ: case OP_NE: {
      const int c = CompareGbk(left, right);
      bool r = false;
      switch (op) {
        case OP_GT: r = c > 0; break;
        case OP_LT: r = c < 0; break;
        case OP_GE: r = c >= 0; break;
        case OP_LE: r = c <= 0; break;
        case OP_EQ: r = c == 0; break;
        default: r = c != 0; break;
      }
      left = r ? QStringLiteral("1") : QStringLiteral("0");
      leftType = CCaculate::TYPE_NUMBER;
      return true;
    }
    default:  // "*", "/", "%", "^", "&&", "||"
      return false;
  }
  leftType = CCaculate::TYPE_TEXT;
  return true;
}

}  // namespace caculate_detail

namespace {

// A true or false number as NumberToText writes 1 and 0.
QString TruthText(bool truth) { return truth ? QStringLiteral("1") : QString(); }

}  // namespace

bool CCaculate::ParseLogical(QString& value, int& type) { return ParseInfix(0, value, type); }

// One level of left-associative infix operators; the level above the
// product is the power.
bool CCaculate::ParseInfix(int level, QString& value, int& type) {
  auto operand = [this, level](QString& v, int& t) {
    return level == 3 ? ParsePower(v, t) : ParseInfix(level + 1, v, t);
  };
  if (!operand(value, type)) return false;
  for (Op op; (op = InfixOp(level, m_scan.token)) != OP_NONE;) {
    if (!NextToken()) return false;
    QString right;
    int rightType = TYPE_NUMBER;
    if (!operand(right, rightType)) return false;
    if (op == OP_DIV || op == OP_MOD) {
      // The divisor is checked as a number whatever its type.
      const double divisor = std::fabs(ReadNumber(right));
      if (op == OP_DIV && divisor < kTolerance) return Fail(-2);
      if (op == OP_MOD && divisor < 1.0000001) return Fail(-2);
    }
    if (!Combine(op, value, type, right, rightType)) return false;
  }
  return true;
}

bool CCaculate::ParsePower(QString& value, int& type) {
  if (!ParseUnary(value, type)) return false;
  const QStringView t = m_scan.token;
  if (t.isEmpty() || t[0] != u'^') return true;
  if (!NextToken()) return false;
  QString right;
  int rightType = TYPE_NUMBER;
  if (!ParsePower(right, rightType)) return false;  // right-associative
  if (std::fabs(ReadNumber(value)) < kTolerance && std::fabs(ReadNumber(right)) < kTolerance)
    return Fail(-10);
  return Combine(OP_POW, value, type, right, rightType);
}

bool CCaculate::ParseUnary(QString& value, int& type) {
  if (m_scan.kind != TOKEN_OPERATOR || m_scan.token.size() != 1) return ParsePrimary(value, type);
  const char16_t op = m_scan.token[0].unicode();
  if (op != u'+' && op != u'-' && op != u'!') return ParsePrimary(value, type);
  if (!NextToken()) return false;
  if (!ParsePrimary(value, type)) return false;
  if (type != TYPE_NUMBER) return Fail(-14);
  const double x = ReadNumber(value);
  if (op == u'!')
    value = TruthText(std::fabs(x) <= kTolerance);
  else
    value = NumberToText(op == u'-' ? -x : x);
  return true;
}

bool CCaculate::ParsePrimary(QString& value, int& type) {
  const Scanner& s = m_scan;
  switch (s.kind) {
    case TOKEN_OPERATOR: {
      const char16_t c = s.token[0].unicode();
      if (s.token.size() != 1 || (c != u'(' && c != u'[')) return Fail(-8);
      // Every bracket is a level of recursion: a formula from a file must
      // not exhaust the stack.
      if (s.depth > kMaxBracketDepth) return Fail(-1);
      if (!NextToken()) return false;
      if (!ParseLogical(value, type)) return false;
      if (s.kind != TOKEN_OPERATOR || s.token.size() != 1 ||
          (s.token[0] != u')' && s.token[0] != u']'))
        return Fail(-1);
      break;
    }
    case TOKEN_NUMBER:
      value = s.token.toString();
      type = TYPE_NUMBER;
      break;
    case TOKEN_TEXT:
      value = s.token.toString();
      type = TYPE_TEXT;
      break;
    case TOKEN_NAME:
      if (s.token[0] == u'#') {
        for (qsizetype i = 1; i < s.token.size(); ++i)
          if (!IsNameChar(s.token[i].unicode())) return Fail(-4);
        FlushContext();
        if (!GetVariable(s.token, value, type)) return false;
      } else {
        value = s.token.toString();  // a plain name is a text constant
        type = TYPE_TEXT;
      }
      break;
    case TOKEN_CALL:
      FlushContext();
      if (!CallBuiltinFunction(value, type)) return false;
      break;
    case TOKEN_END:
      value.clear();  // the type stays as it was: "1+" gives 1
      break;
  }
  return NextToken();
}

bool CCaculate::Combine(int op, QString& left, int& leftType, const QString& right, int rightType) {
  if (leftType == TYPE_TEXT || rightType == TYPE_TEXT) return CombineTexts(op, left, leftType, right) || Fail(-14);
  const double r = CombineNumbers(op, ReadNumber(left), ReadNumber(right));
  leftType = TYPE_NUMBER;
  left = IsTruthOp(op) ? TruthText(r != 0) : NumberToText(r);
  return true;
}

// ---------------------------------------------------------------------------
// Arguments

void CCaculate::SplitArgs(QStringView args, ArgList& out) {
  out.clear();
  if (IsBlank(args)) return;
  int depth = 0;
  bool quoted = false;
  qsizetype from = 0;
  const qsizetype n = args.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = args[i].unicode();
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == u'(' || c == u'[') {
        ++depth;
      } else if (c == u')' || c == u']') {
        --depth;
      } else if (c == u',' && depth == 0) {
        out.append(args.mid(from, i - from));
        from = i + 1;
      }
    }
  }
  out.append(args.mid(from));
}

int CCaculate::CountArgs(QStringView args) {
  ArgList list;
  SplitArgs(args, list);
  return static_cast<int>(list.size());
}

QString CCaculate::GetArg(QStringView args, int index) {
  ArgList list;
  SplitArgs(args, list);
  if (index < 0 || index >= list.size()) return QString();
  return list[index].toString();
}

bool CCaculate::CheckArgCount(QStringView args, int n) { return CheckArgRange(args, n, n); }

bool CCaculate::CheckArgRange(QStringView args, int min, int max) {
  const int count = CountArgs(args);
  if (count < min) return Fail(-11);
  if (count > max) return Fail(-12);
  return true;
}
