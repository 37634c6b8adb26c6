#pragma once
// CKvColumn: one column of a table as every table of the program sees it:
// the lists (CKvListModel), the table-form documents (CKvDoc), list printing
// and the export. One descriptor per column instead of parallel per-column
// lists that must stay aligned.
//
//   CKvColumn amount = CKvColumn::Number(QStringLiteral("金额"), 90, 2);
//   CKvColumn name(QStringLiteral("姓名"), 120);
//   list->InsertColumns({name, amount});
#include <QList>
#include <QString>

// Column alignments (the numbers a stored list format keeps).
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

struct CKvColumn {
  // Kinds of a table-form column: typed in, a formula shown, computed.
  enum { kFixed = 0, kFormula = 1, kComputed = 2 };
  // Sums: none, down the column, the option shown as "√→".
  enum { kSumNone = 0, kSumDown = 1, kSumAcross = 2 };

  CKvColumn() = default;
  CKvColumn(const QString& title, int width, int align = LVCFMT_LEFT)
      : m_strTitle(title), m_nWidth(width), m_nAlign(align) {}
  // A numeric column, right-aligned, shown with `decimals` decimals and "," groups.
  static CKvColumn Number(const QString& title, int width, int decimals) {
    CKvColumn c(title, width, LVCFMT_RIGHT);
    c.m_strType = QStringLiteral("NUMBER");
    c.m_nDecimals = c.m_nMinDecimals = decimals;
    return c;
  }

  // A value type beginning with "NUMBER" makes a column numeric: its cells
  // carry numbers, which sort, add up and export as numbers.
  bool IsNumber() const { return m_strType.startsWith(QLatin1String("NUMBER")); }

  QString m_strTitle;
  int m_nWidth = 0;              // display width: pixels in a list, characters in a table form
  int m_nAlign = LVCFMT_LEFT;    // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
  QString m_strType = QStringLiteral("STRING");  // value type as stored ("NUMBER...", "STRING", ...)
  int m_nDecimals = 0;           // most decimals shown
  int m_nMinDecimals = 0;        // fewest decimals shown
  int m_nSum = kSumNone;
  QString m_strFormula;          // with its "@" references expanded
  int m_nKind = kFixed;
  int m_nScale = 0;              // a numeric column's values are scaled by 10^scale
  int m_nEditWidth = 0;          // characters the cell takes when typed in
  bool m_bVisible = true;
};

// "LEFT", "MID" or "RIGHT" as an alignment; anything else is left.
inline int KvAlignFromText(const QString& text) {
  if (text == QLatin1String("RIGHT")) return LVCFMT_RIGHT;
  if (text == QLatin1String("MID")) return LVCFMT_CENTER;
  return LVCFMT_LEFT;
}
