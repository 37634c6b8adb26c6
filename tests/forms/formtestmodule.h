#pragma once
// The tests' own table-form document and grid view, without GoogleTest, so
// that tests and benchmarks share them.
//
// MakeTableDoc makes a document without an application: the columns of the
// tests' editable form (two number columns 数量 and 单价, the text column 名称,
// the computed column 金额 = #c1*#c2, each number column summed) plus any
// number of further text columns, and `rows` rows whose cells say where they
// are (1 and the row in five digits in 名称, "X<row>c<column>" in the further
// columns).
//
// GridTestView shows such a document (or the document of its frame) in the
// grid: the title, the column titles (FORMHEAD), the rows (TEXT), one total
// row (FORMFOOT, TotalRow), a head cell with the title and a foot cell
// "第<n>页". It reads every cell from the document when it is drawn and
// counts the data cells it drew.
#include <QString>
#include <QStringList>

#include <memory>

#include "forms/kvdoc.h"
#include "forms/kvformview.h"
#include "ui/kvfonts.h"
#include "ui/kvprintdc.h"
#include "util/numbertext.h"

namespace formstest {

// The total row of a document: every summed fixed number column added up,
// "合计" in the total-label column, the computed columns evaluated on the sums.
inline QStringList TotalRow(CKvDoc& doc) {
  QStringList total;
  QString state;
  doc.MakeEmptyRow(total, state);
  for (int p = 0; p < doc.m_nVisibleCols; ++p) {
    const CKvColumn& c = doc.GetVisibleColumn(p);
    if (!c.IsNumber() || c.m_nSum != CKvColumn::kSumDown || c.m_nKind != CKvColumn::kFixed) continue;
    double sum = 0;
    for (const QStringList& row : doc.m_rows) sum += TextToDouble(row[p]);
    total[p] = NumberToText(sum);
  }
  if (const int label = doc.GetTotalLabelColumn(); label >= 0) total[label] = QStringLiteral("合计");
  CKvColumnCalc calc;
  QList<int> columns;
  QStringList formulas;
  if (doc.PrepareFormulas(&calc, columns, formulas)) doc.CalcRowFormulas(&calc, columns, formulas, total);
  return total;
}

// The columns of the tests' form, then `extraText` text columns.
inline QList<CKvColumn> TableColumns(int extraText = 0) {
  QList<CKvColumn> columns;
  CKvColumn n1 = CKvColumn::Number(QStringLiteral("数量"), 10, 2);
  n1.m_nSum = CKvColumn::kSumDown;
  CKvColumn n2 = CKvColumn::Number(QStringLiteral("单价"), 12, 2);
  n2.m_nSum = CKvColumn::kSumDown;
  CKvColumn text(QStringLiteral("名称"), 20);
  text.m_nEditWidth = 20;
  CKvColumn amount = CKvColumn::Number(QStringLiteral("金额"), 14, 2);
  amount.m_nKind = CKvColumn::kComputed;
  amount.m_nSum = CKvColumn::kSumAcross;
  amount.m_strFormula = QStringLiteral("#c1*#c2");
  columns << n1 << n2 << text << amount;
  for (int i = 0; i < extraText; ++i) columns << CKvColumn(QStringLiteral("备注%1").arg(i + 1), 8);
  return columns;
}

// A document of the tests' form, editable, without an application.
class TableDoc : public CKvDoc {
 public:
  bool IsReadOnly() override { return false; }
};

inline std::unique_ptr<TableDoc> MakeTableDoc(int rows, int extraText = 0) {
  auto doc = std::make_unique<TableDoc>();
  doc->m_bAutoDelete = false;
  doc->m_bReadOnly = false;
  doc->m_entry.sName = QStringLiteral("测试表");
  doc->SetTitle(QString());
  doc->SetColumns(TableColumns(extraText));
  doc->m_rows.reserve(rows);
  doc->m_rowStates.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    QStringList row;
    row.reserve(doc->m_nVisibleCols);
    row << QString::number(r % 7 + 1) << QStringLiteral("2.5") << QString::number(100000 + r)
        << NumberToText((r % 7 + 1) * 2.5);
    for (int c = 4; c < doc->m_nVisibleCols; ++c) row << QStringLiteral("X%1c%2").arg(r).arg(c);
    doc->m_rows.append(row);
    doc->m_rowStates.append(QString(doc->m_nVisibleCols, QLatin1Char('0')));
  }
  return doc;
}

class GridTestView : public CKvFormView {
 public:
  // Shows `doc` (not owned); null: the document of the view's frame.
  explicit GridTestView(CKvDoc* doc = nullptr, QWidget* parent = nullptr) : CKvFormView(parent), m_pBound(doc) {}

  CKvDoc* Doc() const { return m_pBound ? m_pBound : dynamic_cast<CKvDoc*>(GetDocument()); }

  void InitLayout() override {
    CKvDoc* doc = Doc();
    m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 10;
    m_bLinesThroughHeadFoot = true;
    m_bEditMode = doc && !doc->IsReadOnly();
    // The print format of the document's form.
    if (doc) {
      m_nPrintFormatKey = doc->m_nModuleId;
      m_nPrintFormatForm = doc->m_define.nForm;
    }
    QList<int> widths;
    for (int p = 0; doc && p < doc->m_nVisibleCols; ++p) widths << doc->GetVisibleColumn(p).m_nWidth;
    if (widths.isEmpty()) widths << 10;
    SetAreaRows(doc ? int(doc->m_rows.size()) : 1, 1, 1, 1, 1);
    SetColumns(widths);
    SetAreaCells(QStringLiteral("HEAD"), 0, {{0, 20}});
    SetAreaCells(QStringLiteral("FOOT"), 0, {{500, 12}});
    m_totals = doc ? TotalRow(*doc) : QStringList();
  }

  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override {
    if (CKvDoc* doc = Doc()) {
      m_nTextRows = std::max(1, int(doc->m_rows.size()));
      m_totals = TotalRow(*doc);
    }
    CKvFormView::OnUpdate(sender, hint, hintObject);
  }

  void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& editWidth,
                    int& decimals, int = 0) override {
    CKvDoc* doc = Doc();
    type = QStringLiteral("STRING");
    editWidth = 20;
    decimals = 0;
    text.clear();
    if (!doc) return;
    if (area == QLatin1String("TEXT")) {
      if (row >= 0 && row < doc->m_rows.size() && column >= 0 && column < doc->m_nVisibleCols)
        doc->GetCellText(row, column, area, text, type, editWidth, decimals);
    } else if (area == QLatin1String("FORMHEAD")) {
      if (column >= 0 && column < doc->m_nVisibleCols) text = doc->GetVisibleColumn(column).m_strTitle;
    } else if (area == QLatin1String("FORMFOOT")) {
      text = m_totals.value(column);
    } else if (area == QLatin1String("HEAD")) {
      text = doc->GetTitle();
    }
  }

  void DrawExtras(CKvFormDC* pDC) override {
    // The table's font once a paint, not once a cell.
    m_tableFont = KvCreateFont(GetAreaFont(QStringLiteral("TEXT"), pDC->IsPrinting()));
    if (CKvDoc* doc = Doc()) DrawAreaText(0, pDC, doc->GetTitle(), QStringLiteral("MID"), QStringLiteral("TOPIC"));
    for (int c = 0; c < m_nColumns; ++c) {
      DrawCell(pDC, 0, c, QStringLiteral("FORMHEAD"));
      DrawCell(pDC, 0, c, QStringLiteral("FORMFOOT"));
    }
  }

  void DrawCell(CKvFormDC* pDC, int row, int column, const QString& area) override {
    CKvPrintDC* dc = pDC->DC();
    if (!dc) return;
    const bool printing = pDC->IsPrinting();
    QString text, type;
    int width = 0, decimals = 0;
    if (area == QLatin1String("TEXT")) ++m_nDrawnCells;
    if (area == QLatin1String("FOOT")) {
      const int rpp = std::max(1, GetRowsPerPage(printing));
      text = QStringLiteral("第%1页").arg(GetFirstRow(pDC) / rpp + 1);
    } else {
      GetCellValue(row, column, area, text, type, width, decimals);
    }
    if (text.isEmpty()) return;
    const bool table = area == QLatin1String("TEXT") || area == QLatin1String("FORMFOOT") ||
                       area == QLatin1String("FORMHEAD");
    const QFont font = table ? m_tableFont : KvCreateFont(GetAreaFont(area, printing));
    if (dc->GetFont() != font) dc->SelectFont(font);
    int x = GetCellX(column, printing, area, row, 1);
    int align = CKvPrintDC::TA_LEFT;
    CKvDoc* doc = Doc();
    const bool right = area == QLatin1String("TEXT") || area == QLatin1String("FORMFOOT");
    if (right && doc && column < doc->m_nVisibleCols && doc->GetVisibleColumn(column).m_nAlign == LVCFMT_RIGHT) {
      x += GetCellTextWidth(column, printing, area, row);
      align = CKvPrintDC::TA_RIGHT;
    }
    dc->ExtTextOut(x, GetRowY(row, pDC, area), align, GetCellRect(row, column, area, pDC), text, false);
  }

  int m_nDrawnCells = 0;
  QStringList m_totals;

 private:
  QFont m_tableFont;
  CKvDoc* m_pBound;
};

}  // namespace formstest
