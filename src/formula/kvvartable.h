#pragma once
// Formula variables: named formulas ("#" followed by letters and digits)
// with a declared type and a note, kept per module and document in the table
// KVVAR of the yearly data file.
//
// Module 0 holds the application's system variables (used by the data
// relation check); the report module keeps one table per report (module 3,
// the report's number). The application's calculator resolves "#" names
// against a CKvVarTable; the variable dialogs edit one.
#include <QList>
#include <QString>

class CKvDatabase;

class CKvFormulaVar {
 public:
  CKvFormulaVar() = default;
  CKvFormulaVar(const QString& name, const QString& expression, int type, const QString& note)
      : m_strName(name), m_strExpression(expression), m_nType(type), m_strNote(note) {}
  virtual ~CKvFormulaVar() = default;
  CKvFormulaVar(const CKvFormulaVar&) = default;
  CKvFormulaVar& operator=(const CKvFormulaVar&) = default;

  // All four fields equal.
  bool operator==(const CKvFormulaVar& other) const {
    return m_strName == other.m_strName && m_strExpression == other.m_strExpression &&
           m_nType == other.m_nType && m_strNote == other.m_strNote;
  }
  bool operator!=(const CKvFormulaVar& other) const { return !(*this == other); }

  // Declared types of the result.
  enum { TYPE_NUMBER = 4, TYPE_TEXT = 5, TYPE_AUTO = 100 };

  // "#" and ASCII letters and digits; compared exactly, case-sensitively.
  QString m_strName;
  // A formula, evaluated with comments, notes and a pass prefix allowed.
  QString m_strExpression;
  int m_nType = TYPE_AUTO;
  QString m_strNote;
};

class CKvVarTable {
 public:
  // Widths of the KVVAR columns in GBK bytes.
  static constexpr int kNameBytes = 10;
  static constexpr int kExpressionBytes = 200;
  static constexpr int kNoteBytes = 60;

  CKvVarTable() = default;
  virtual ~CKvVarTable() = default;
  CKvVarTable(const CKvVarTable&) = default;
  CKvVarTable& operator=(const CKvVarTable&) = default;

  // Numbers 0 and no variables.
  void Clear();
  // Same count and equal variables position by position; numbers not compared.
  bool IsEqual(const CKvVarTable& other) const;
  // The first variable named exactly `name` ("#" included).
  bool Lookup(const QString& name, CKvFormulaVar& out) const;
  // The first variable named exactly `name`; null when none. Valid until the
  // table changes.
  const CKvFormulaVar* Find(QStringView name) const;
  int IndexOf(const QString& name) const;
  int GetCount() const { return static_cast<int>(m_vars.size()); }
  CKvFormulaVar GetAt(int index) const { return m_vars.at(index); }
  // Appends a copy; returns its index.
  int Add(const CKvFormulaVar& var);
  void SetAt(int index, const CKvFormulaVar& var) { m_vars[index] = var; }
  void RemoveAt(int index) { m_vars.removeAt(index); }
  void RemoveAll() { m_vars.clear(); }

  // Appends the defaults: for module 0 (both numbers set to 0) "#z", "#y"
  // and "#y1"; for another module what that module supplies.
  void SetDefaults();
  // Appends the stored variables of this module and document number.
  // Database errors reach the caller as CKvDbException.
  void Load(CKvDatabase* pDb);
  // Replaces the stored variables of this module and document number by the
  // table's, in one transaction: when anything fails (a text too long for
  // its column included) the stored rows stay as they were and
  // CKvDbException reaches the caller.
  void Save(CKvDatabase* pDb) const;

  // Why a variable does not fit the KVVAR columns; empty when it fits.
  static QString CheckFits(const CKvFormulaVar& var);

  int m_nModule = 0;    // KVVAR.nSoft
  int m_nDocument = 0;  // KVVAR.nNo
  QList<CKvFormulaVar> m_vars;
};
