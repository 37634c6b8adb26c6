#pragma once
// The fee parameters of a yearly data file: nine integers and two doubles
// (text parameters are provided for but none is defined). They are stored as
// SysCsTab rows of group 9150, number kind x 100 + index, named by the
// parameter's caption; a parameter without a row has its default.
//
// CWtParams is a plain value: the fee module's data type holds the values in
// effect (GetWtIntParam / GetWtDoubleParam), and the records and rules that
// depend on a parameter are handed the values they need.
#include <QList>
#include <QString>
#include <QStringList>

class CKvDatabase;

// SysCsTab group of the fee parameters.
constexpr int WT_PARAM_GROUP = 9150;

// Kinds of parameters.
enum WtParamKind : int { WT_PARAM_INT = 0, WT_PARAM_DOUBLE = 1, WT_PARAM_TEXT = 2 };

// Integer parameters.
enum WtIntParam : int {
  WT_UNIT_CODE_LEN = 0,       // "收费单位码长度", 1-4, default 2
  WT_CUSTOMER_CODE_LEN = 1,   // "客户码长度", 1-10, default 4
  WT_PAY_PERIOD = 2,          // 0 month, 1 quarter, 2 year; default 1
  WT_PAY_TIME_UNIT = 3,       // 0 day, 1 month, 2 year; default 1
  WT_PAY_TIME = 4,            // 0-31, default 1
  WT_LATE_FEE_MODE = 5,       // 0 by days, 1 by product, 2 by product of the first month
  WT_LATE_FEE_INSIDE = 6,     // late fee for arrears inside a charging period (0/1)
  WT_MULTI_DAY = 7,           // several business days may be worked in one day (0/1)
  WT_DAY_START_REQUIRED = 8,  // a day start is required every day (0/1)
  WT_INT_PARAM_COUNT = 9,
};

// Double parameters.
enum WtDoubleParam : int {
  WT_DAILY_LATE_FEE = 0,       // "日滞纳金(元)", default 0.09
  WT_DAILY_LATE_FEE_RATE = 1,  // "日滞纳金率(‰)", default 0
  WT_DOUBLE_PARAM_COUNT = 2,
};

class CWtParams {
 public:
  CWtParams() { SetDefaults(); }

  // Nine integers and two doubles at their defaults, no text parameter.
  void SetDefaults();
  // Reads every row of group 9150 of pDb over the values held: rows of
  // numbers 0-99, 100-199 and 200-299 within the counts go to the integers,
  // doubles and texts; other rows are ignored. A value without a row keeps
  // what it held (the caller resets first). Engine errors reach the caller.
  void Load(CKvDatabase* pDb);
  // Defaults, then Load: the values of the file.
  static CWtParams FromFile(CKvDatabase* pDb);

  int Int(int index) const { return m_arIntParam.value(index); }
  double Double(int index) const { return m_arDoubleParam.value(index); }

  // The names of the parameters in index order (the list's captions and the
  // stored CsNa).
  static QStringList IntNames();
  static QStringList DoubleNames();
  static QString Name(int kind, int index);
  // Allowed range of an integer parameter.
  static int IntMin(int index);
  static int IntMax(int index);
  // SysCsTab number of a parameter: kind x 100 + index.
  static int StoredNumber(int kind, int index) { return kind * 100 + index; }
  // Stored value texts: "%d", "%lf" (six decimals), the text unchanged.
  static QString StoredIntText(int value);
  static QString StoredDoubleText(double value);
  // Value texts of the parameter list: "%d"; the double with at most six
  // decimals, trailing zeros dropped, thousands groups, zero as "".
  static QString ListIntText(int value);
  static QString ListDoubleText(double value);

  QList<int> m_arIntParam;
  QList<double> m_arDoubleParam;
  QStringList m_arTextParam;
};
