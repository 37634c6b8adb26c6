#pragma once
// CForthView: the grid bound to a table-form document (CKvDoc), with totals.
//
// Cell texts, row counts, column widths and the form definition come from
// the document; numeric cells show formatted with their column's decimals
// (zero empty). The total rows (the FORMFOOT area; a leaf view sets how many
// before the layout runs) show the column sums under "合计" or "累计" in the
// document's total-label column, with running and per-page totals on paper
// (forms/kvformtotals.h, which keeps them per document version and page:
// what the screen shows and what is printed are the same numbers). Printed
// onto pre-printed forms only the total values are printed.
//
// Every view a module registers for a table-form document derives from it.
// It also carries New (57600) and Open (57601) of the document window: the
// current document closes and the same entry opens again.
#include <QList>
#include <QStringList>

#include "forms/kvformtotals.h"
#include "forms/kvthirdview.h"

class CKvDoc;

class CForthView : public CThirdView {
  Q_OBJECT
 public:
  explicit CForthView(QWidget* parent = nullptr);
  ~CForthView() override;

  // The view's document as a table-form document; null for any other.
  CKvDoc* GetFormDoc() const;

  // ---- Operations this layer adds ----
  // Asked before a HEAD, FOOT or TEXT cell is drawn; non-zero: drawn.
  virtual int DrawCellOverride(CKvFormDC* pDC, int row, int column, const QString& area) { return 0; }
  // The lines of every number column through the total rows.
  virtual void DrawNumberColumnLines(CKvFormDC* pDC);
  virtual void DrawFootColumnLines(int column, CKvFormDC* pDC);
  // Captions, then the number-column lines.
  virtual void DrawTotals(CKvFormDC* pDC);
  virtual void DrawTotalRows(CKvFormDC* pDC);
  // The sums of the rows in range for this device, drawn.
  virtual void DrawTotalArea(CKvFormDC* pDC);
  // Shows the totals again (the document's numbers changed).
  virtual void RedrawTotals();
  // Adds one document row's summed values to `sums`; the visible columns.
  virtual int AddRowToTotals(int row, QList<double>& sums);
  // Draws the total texts (one per visible column, formatted) right-aligned
  // across the total rows first..last; the visible columns.
  virtual int DrawTotalValues(int firstTotalRow, int lastTotalRow, const QStringList& shown, CKvFormDC* pDC);

  // ---- Overrides ----
  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override;
  void InitLayout() override;
  void AppendRows(int count) override;
  void InsertRows(int row, int lastRow, int count) override;
  void DrawExtras(CKvFormDC* pDC) override;
  void DrawCell(CKvFormDC* pDC, int row, int column, const QString& area) override;
  void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& editWidth,
                    int& decimals, int reserved = 0) override;
  void SetCellValue(int row, int column, const QString& area, const QString& text) override;
  void DrawTemplateIfNeeded(CKvFormDC* pDC) override;
  CFormDefine* GetFormDefine() override;

  // The totals of the document (kept per version and row range).
  CKvFormTotals& Totals() { return m_totals; }
  // Which rows the total rows add up on this device.
  KvTotalsPlan PlanTotals(const CKvFormDC* pDC);

  // Commands 57600 (open false) and 57601 (open true).
  void OnNewOrOpen(bool open);
  // Whether "从文本文档中载入 ..." (43414) can put rows into the document:
  // a document that takes rows, shown in edit mode.
  bool CanLoadText();
  // Command 43408: the print preview of a print onto pre-printed forms.
  void OnOverlayPreview();

 private:
  CKvFormTotals m_totals;
};

// The alignment text of a column alignment: "LEFT", "MID" or "RIGHT".
QString KvAlignText(int align);
