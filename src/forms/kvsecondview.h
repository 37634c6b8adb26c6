#pragma once
// CSecondView: the grid view bound to a stored form definition.
//
// It lays the grid out from its definition, draws the definition's template
// (the title, the print fields at their per-mille places, the column-header
// blocks, where "\" breaks a line and "\\" writes one backslash), prints onto
// pre-printed forms (overlay printing: no grid, no title, no blocks), and
// adds the editing commands over many cells (paste one value into a
// selection 43401, fill a column 43402, insert an empty row 43403/43404,
// select all). Find and replace over the data cells are the grid's own
// (CKvFormFinder), reading and writing through this chain's cell operations.
//
// One paint computes its layout once (CKvTemplateLayoutCache: rows per page,
// the areas' character widths, the column positions, where the data rows
// start); the geometry overrides answer the cells' questions from it while
// that paint runs, and from the grid outside it.
//
// CThirdView (print fields), CForthView (document and totals) and the views
// of the modules derive from it; a view never calls
// CFormDefine::SelectOpenForm, which marks every other form of its kind
// closed.
#include <QString>

#include "forms/kvcellfind.h"
#include "forms/kvformdefine.h"
#include "forms/kvformview.h"
#include "forms/kvtemplatelayout.h"

class CSecondView : public CKvFormView {
  Q_OBJECT
 public:
  explicit CSecondView(QWidget* parent = nullptr);
  ~CSecondView() override;

  // ---- Operations this layer adds ----
  // The template of this layer: title, print fields, column-header blocks.
  virtual void DrawTemplate(CKvFormDC* pDC);
  // The template step of a paint; CThirdView draws its own.
  virtual void DrawTemplateIfNeeded(CKvFormDC* pDC);
  // Told with a copy of each print field before it is drawn or exported; a
  // leaf view fills the content of its own fields here.
  virtual void UpdateHeadTexts(CFormHeadNote* pNote) {}
  // Text colour of a cell drawn by DrawTemplateText: the area's.
  virtual quint32 GetCellTextColor(int column, int row, const QString& area);

  // ---- Grid operations answered here ----
  void InitLayout() override;
  void OnDraw(CKvFormDC* pDC) override;
  void DrawBackground(CKvFormDC* pDC) override;
  int GetRowsPerPage(bool printing) override;
  int GetCellX(int column, bool printing, const QString& area, int row, int byCell) override;
  int GetColumnX(int column, bool printing, const QString& area, int row = 0) override;
  int GetRowY(int row, const CKvFormDC* pDC, const QString& area) override;
  void DrawPage(CKvFormDC* pDC) override;
  // One text in a row of an area: alignment "PERCENT" places it at `column`
  // per mille of the width between the margins, unclipped; any other
  // alignment ("MID", "RIGHT", else left) places it in cell `column`,
  // clipped to the cell.
  void DrawTemplateText(int row, int column, CKvFormDC* pDC, const QString& text, const QString& alignment,
                        const QString& area, int dy) override;
  void ResetState() override;

  // ---- Layout ----
  // Lays the grid out from m_Definition (nothing without columns or
  // column-header rows): its header rows, the overlay-printed print fields'
  // rows, its columns, and its print format.
  void LayoutFromDefinition();
  // Fills the paint's layout cache for this device.
  void PrepareLayoutCache(const CKvFormDC* pDC);

  // ---- Template drawing ----
  void DrawColumnHeaderBlocks(CKvFormDC* pDC, const CFormDefine& definition, const QString& area,
                              const QString& alignment);
  void DrawBlockText(CKvFormDC* pDC, int left, int top, int right, int bottom, const QString& text,
                     int lineHeight, const QString& area, const QString& alignment);
  // Clears the cells column1..column2 × row1..row2 of an area and draws a
  // block text in them (the totals).
  void DrawTextInCells(CKvFormDC* pDC, const QString& text, int column1, int row1, int column2, int row2,
                       const QString& area, const QString& alignment);
  // Width of "T" in an area's font, from the paint's cache while it runs.
  int GetAreaCharWidth(const QString& area, bool printing);
  QSize MeasureText(const QString& text, const CKvFormDC* pDC, const QString& area);

  // ---- Selection and find (the grid's finder, forms/kvformviewdlgs.h) ----
  bool GetSelectedRange(KvCellRange* pRange);
  QString GetSelectedText();

  // ---- Commands ----
  void OnOverlayPrint();             // 43400
  // Shows the pages in a print preview (CKvPreviewDlg), as printing would
  // print them on the application's printer; its 打印 prints through the
  // print dialog as 打印 does. False when printing could not be prepared.
  bool PrintPreview();
  void OnPasteToCells();             // 43401
  void OnFillColumn();               // 43402
  void InsertEmptyRow(bool atCurrent);  // 43403 (true), 43404
  void SelectAll();                  // 57642
  void FindCell(bool ask);           // 57636 (ask), 57640: the grid's finder
  void OnEditReplace();              // 57641: the grid's finder
  // When the commands can run.
  bool CanPasteToCells();
  bool CanFillColumn();
  bool CanEditTextArea();
  bool CanFindNext();

  // ---- State ----
  bool m_bHasDefinition = false;
  CFormDefine m_Definition;
  bool m_bOverlay = false;

 protected:
  // The text of a data cell as the view reads it.
  QString CellText(int row, int column);
  // Stores `text` in a cell when the cell allows it and its input check
  // takes it; true when stored.
  bool StoreCellIfValid(int row, int column, const QString& area, const QString& text);
  CKvTemplateLayoutCache m_cache;
  bool m_bInPaint = false;
};
