#pragma once
// The formula evaluator: one line of text typed by a user (a report cell, a
// table-form column, a data relation topic, a formula variable, the
// calculator) evaluated to a value.
//
// Every value is a text with a type, also between the steps of one formula:
// an operator reads its operands back from their texts and writes its result
// through NumberToText (six decimals at most, zero as the empty text).
// Results depend on that round trip, so it is kept.
//
// A formula is read once: its compiled form is kept (per thread, keyed by
// the text and by whether comments are removed) and evaluated many times.
// Between operators a compiled formula keeps numbers as the numbers their
// texts would read back as, and writes a text only where the language turns
// a value into one, so its results are those of the step-by-step reading.
// What the compiled form does not cover is read step by step: formulas that
// call functions a subclass adds (their calls and caching stay as they are),
// formulas nested very deep or with a name, text or call of more than
// 65,535 characters, and every formula that fails, which is read again
// step by step for its exact error. So GetVariable must give the same
// answer when asked twice, and the same in a sub-calculation as in the
// object itself.
//
// Use: construct, set m_bComments (and m_bPassFilter/m_nPass for passes),
// call Prepare() once, then Calculate() or CalculateNumber() per formula; on
// false, GetErrorInfo() gives the code and the message to show.
//
// Subclasses extend the language through two hooks: GetVariable() for "#"
// names and CallFunction() for function names that are not built in (the
// built-ins are always found first and cannot be replaced). Every argument
// and sub-formula is evaluated in a new object of the caller's own class,
// made by NewInstance(), which every subclass must override: without it an
// argument fails with kErrorNoNewInstance in every build.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>

namespace caculate_detail {
struct Program;
struct Node;
struct FastValue;
}  // namespace caculate_detail

class CCaculate {
 public:
  // Types of a value.
  enum ValueType {
    TYPE_NUMBER = 4,  // a decimal number text, empty for zero
    TYPE_TEXT = 5,
    TYPE_EMPTY = 100,  // the formula was empty once its comments were removed
  };

  // The widest formatcode(): the longest text a stored field holds, in
  // bytes. A wider width fails with -3.
  static constexpr int kMaxFormatWidth = 65535;
  // Brackets within each other a formula may have; one more is -1.
  static constexpr int kMaxBracketDepth = 1000;
  // Error of an evaluation in an object whose class does not override
  // NewInstance(): its arguments would be evaluated by another class.
  static constexpr int kErrorNoNewInstance = -18;

  CCaculate();
  virtual ~CCaculate();
  CCaculate(const CCaculate&) = delete;
  CCaculate& operator=(const CCaculate&) = delete;

  // A new, freshly constructed object of this object's own class.
  virtual std::unique_ptr<CCaculate> NewInstance() const;

  // The error of the last evaluation: true for a negative code, with the
  // message "<context>：<text of the code>" (the context and the colon only
  // when there is a context). For code 0 the message is the context alone and
  // the result is false.
  virtual bool GetErrorInfo(int& code, QString& message);
  // Value and type of a "#" variable; `name` includes the "#". The base knows
  // no variable: -6. A compiled formula does not make the name the context
  // before asking.
  virtual bool GetVariable(QStringView name, QString& value, int& type);
  // A function that is not built in; `args` is the raw text between the
  // brackets. The base knows none: -7. The views of these two hooks point
  // into the formula and are valid for the call only.
  virtual bool CallFunction(QStringView name, QStringView args, QString& result, int& type);
  // Copies into a new object of the same class what a sub-calculation needs.
  virtual void CopySettingsTo(CCaculate* target);
  // Takes the source's error code always, its context and note when not empty.
  virtual void CopyErrorFrom(CCaculate* source);
  // One-time preparation before a series of formulas.
  virtual bool Prepare();

  // Evaluates a formula. True with the value in result and type; false with
  // m_nError set (a few functions fail with the code left at 0).
  bool Calculate(QString& result, int& type, const QString& formula);
  // Calculate, requiring a number (types 5 and 100 give -14); value is 0
  // unless the formula gives a number.
  bool CalculateNumber(double& value, const QString& formula);
  // Evaluates `text` as a separate formula in a new object of this class
  // (settings copied, preprocessing as `comments`, never pass filtering); an
  // error there becomes this object's error. In number mode the result is
  // NumberToText of the number and `type` is not written; `type` may be null.
  bool CalculateArg(QStringView text, QString& result, int* type, bool numberMode, bool comments);

  // The preprocessing steps, in the order a formula goes through them, for
  // callers that take formulas apart before evaluating them. Each works
  // outside double quotes only (a comment marker inside a text stays).
  // The first "//" ends the formula; false when one stands in a text that
  // is never closed.
  static bool StripLineComments(QString& expr);
  // Removes "/*...*/" comments and, with `note`, "{...}" notes, whose inner
  // text becomes m_strNote; an end marker may be missing. False when a
  // marker stands in a text that is never closed and, with `note` (the last
  // step), when a quote is left unpaired.
  bool StripBlockComments(QString& expr, bool note);
  // Removes leading blanks and a pass prefix "N:" (one or two digits);
  // returns N, 0 without a prefix.
  static int ReadPassNumber(QString& expr);

  // Arguments of a call's raw argument text: commas split only outside
  // double quotes and at bracket depth 0. A blank text has no argument.
  static int CountArgs(QStringView args);
  // Argument `index` (from 0), untrimmed; empty when there is no such argument.
  static QString GetArg(QStringView args, int index);
  // CountArgs equal to n (or within min..max), else -11 for fewer, -12 for more.
  bool CheckArgCount(QStringView args, int n);
  bool CheckArgRange(QStringView args, int min, int max);

  QString GetNote() const { return m_strNote; }

  // Error code of the last evaluation: 0 none, negative an error.
  int m_nError = 0;
  // Text of the last operator, name or function-call token the last
  // evaluation read; empty when it read none.
  QString m_strContext;
  // Inner text of the last note ({...}) removed from the formula.
  QString m_strNote;
  // Preprocess formulas: remove comments and notes, read a pass prefix.
  bool m_bComments = false;
  // With m_bComments: skip formulas whose pass differs from m_nPass.
  bool m_bPassFilter = false;
  // The pass being calculated, set by the caller.
  int m_nPass = 0;
  // The pass read from the last formula's prefix, 0 without one.
  int m_nFormulaPass = 0;
  // Evaluate formulas from their compiled form (false: read every formula
  // step by step, the reference the compiled form is checked against).
  // Sub-calculations take it over.
  bool m_bCompiled = true;

 protected:
  // Evaluates the function-call token just read; names that are not built in
  // go to CallFunction().
  bool CallBuiltinFunction(QString& result, int& type);
  // The same for a call token given as text ("round(#a, 2)").
  bool CallBuiltinFunction(QStringView call, QString& result, int& type);

  // The built-in functions, one member per group. `args` holds the raw
  // argument texts.
  using ArgList = QVarLengthArray<QStringView, 8>;
  bool CallMathFunction(int id, const ArgList& args, QString& result, int& type);
  bool CallIif(const ArgList& args, QString& result, int& type);
  bool CallCaseFunction(bool graded, const ArgList& args, QString& result, int& type);
  bool CallStrRepl(const ArgList& args, QString& result, int& type);
  bool CallFormatCode(const ArgList& args, QString& result, int& type);
  bool CallRound(const ArgList& args, QString& result, int& type);
  bool CallLenVal(bool length, const ArgList& args, QString& result, int& type);
  bool CallStr(const ArgList& args, QString& result, int& type);
  bool CallLeftRight(bool left, const ArgList& args, QString& result, int& type);
  bool CallTrim(int ends, const ArgList& args, QString& result, int& type);
  bool CallDate(const ArgList& args, QString& result, int& type);
  bool CallDay(const ArgList& args, QString& result, int& type);
  bool CallMoneyNum(bool money, const ArgList& args, QString& result, int& type);
  bool CallChangeDay(const ArgList& args, QString& result, int& type);

  // Splits raw argument text as CountArgs/GetArg do, in one pass.
  static void SplitArgs(QStringView args, ArgList& out);
  // Sets m_nError and returns false.
  bool Fail(int code) {
    m_nError = code;
    return false;
  }

  // How many levels of function arguments this object is evaluating itself
  // instead of in sub-calculations: a subclass that limits nesting counts
  // them as sub-calculations.
  int m_nArgDepth = 0;

 private:
  enum TokenKind { TOKEN_OPERATOR, TOKEN_TEXT, TOKEN_NUMBER, TOKEN_NAME, TOKEN_CALL, TOKEN_END };

  // The scanner: a cursor into the formula being evaluated and the current token.
  struct Scanner {
    QStringView src;
    qsizetype pos = 0;
    QStringView token;
    TokenKind kind = TOKEN_END;
    int depth = 0;
  };

  class Compiler;

  // Calculate and CalculateNumber. `owner`, when given, is the QString that
  // is the formula, which may be written while it is evaluated (it may be
  // this object's note or context, or the result); without it, the formula
  // stays put meanwhile.
  bool Evaluate(QString& result, int& type, QStringView formula, const QString* owner = nullptr);
  // The step-by-step reading.
  bool EvaluateStepwise(QString& result, int& type, QStringView formula);
  // The same on a copy of the owner, when there is one.
  bool EvaluateStepwiseHeld(QString& result, int& type, QStringView formula, const QString* owner);
  // The compiled form of a formula under this object's settings.
  std::shared_ptr<const caculate_detail::Program> FindProgram(QStringView formula, const QString* owner);
  std::shared_ptr<const caculate_detail::Program> Compile(QStringView formula);
  bool RunNode(const caculate_detail::Program& program, int index, caculate_detail::FastValue& out);
  inline bool GetVariableValue(const caculate_detail::Program& program, const caculate_detail::Node& node,
                               caculate_detail::FastValue& out);
  bool CombineValues(int op, caculate_detail::FastValue& left, const caculate_detail::FastValue& right);
  // Whether NewInstance() makes objects of this object's own class.
  bool MakesOwnKind();
  bool EvaluateNumber(double& value, QStringView formula, const QString* owner = nullptr);
  bool Preprocess(QString& text);
  bool NextToken();
  // Reads the next token: 0, or the code of a scanning error. `context` is
  // set for the tokens that become the context.
  static int ScanToken(Scanner& s, bool& context);
  void SetContext(QStringView token);
  void FlushContext();

  bool ParseLogical(QString& value, int& type);
  bool ParseInfix(int level, QString& value, int& type);
  bool ParsePower(QString& value, int& type);
  bool ParseUnary(QString& value, int& type);
  bool ParsePrimary(QString& value, int& type);
  bool Combine(int op, QString& left, int& leftType, const QString& right, int rightType);

  // Evaluates argument `arg` as a number (type 4, else -14).
  bool EvalNumberArg(QStringView arg, double& value);
  bool EvalIntArg(QStringView arg, int& value);
  // Evaluates an argument of a text function: a number is rewritten with NumberToText.
  bool EvalTextArg(QStringView arg, QString& text);

  Scanner m_scan;
  // The context is kept as a view into the formula while scanning and copied
  // into m_strContext only when somebody may look at it.
  QStringView m_pendingContext;
  bool m_contextPending = false;
  // The last formula evaluated without a text of its own (an argument) and
  // its compiled form.
  std::shared_ptr<const caculate_detail::Program> m_lastProgram;
  // Whether NewInstance() makes this class: -1 not known yet.
  signed char m_ownKind = -1;
};
