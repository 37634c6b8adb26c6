#pragma once
// CKvFormView: the grid view of table-form documents, base of the layered
// views (CKvFormView → CSecondView → CThirdView → CForthView → the views of
// the modules).
//
// A page of the table is a stack of named areas, top to bottom:
//   "TOPIC"     the title line (print-format font 0, TopicColor)
//   "HEAD"      head print-field rows of free cells placed in per mille (font 1, HeadColor)
//   "FORMHEAD"  column-header rows (font 2, TextColor)
//   "TEXT"      the data rows, one page of them at a time (font 2, TextColor)
//   "FORMFOOT"  rows under the data, the totals (font 2, TextColor)
//   "FOOT"      foot print-field rows of free cells (font 3, TailColor); "TAIL" is read as "FOOT"
// FORMHEAD and FORMFOOT share the TEXT columns. Every position is computed
// in device units (screen pixels or printer dots) from one print format.
//
// The view holds no table data: cell texts come through the virtual
// operations (GetCellValue, DrawCell, ...) that the document-bound views
// override. Everything but the window lives in CKvFormGrid, which a test
// lays out, hit-tests and paints without a window; CKvFormView adds the
// scroll area, its events, printing and the page setup command.
//
// The first data row shown is kept explicitly (m_nFirstRow); a page is
// painted for a CKvFormDC that says whether it is paper and which row it
// starts with, so printing page n passes (n − 1) × rows per page and nothing
// depends on a viewport origin. The screen and the paper are painted by the
// same function, OnDraw, through the one page painter CKvPrintDC.
#include <QAbstractScrollArea>
#include <QLine>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include "framework/kvdocview.h"
#include "ui/kvprintformat.h"
#include "forms/kvcelledit.h"
#include "util/kvlogfont.h"

class CKvDatabase;
class CKvPrintDC;
class CKvPrintInfo;
class CKvPrintJob;
class QCursor;
struct KvPageMetrics;

// The device a grid page is laid out for and painted on: the page painter
// (may be null for layout alone), whether it is paper, the first data row of
// the page, and on the screen the part of the layout in sight (horizontal
// scroll position and viewport width; empty: all of it).
class CKvFormDC {
 public:
  CKvFormDC(CKvPrintDC* dc, bool printing, int firstRow, const QRect& inSight = QRect())
      : m_pDC(dc), m_bPrinting(printing), m_nFirstRow(firstRow), m_inSight(inSight) {}
  CKvPrintDC* DC() const { return m_pDC; }
  bool IsPrinting() const { return m_bPrinting; }
  int FirstRow() const { return m_nFirstRow; }
  // Layout coordinates that are visible; empty means the whole page.
  const QRect& InSight() const { return m_inSight; }

 private:
  CKvPrintDC* m_pDC;
  bool m_bPrinting;
  int m_nFirstRow;
  QRect m_inSight;
};

// One cell of a HEAD or FOOT row: its position in per mille of the
// printable width (0 = the left margin) and its length in characters.
struct CKvRowCell {
  int nPos = 0;
  int nLength = 0;
};

// The mouse cursors of the grid's hit areas.
enum KvFormCursor {
  kFormCursorArrow = 0,
  kFormCursorIBeam = 1,
  kFormCursorRowLine = 350,    // horizontal double bar: row spacing
  kFormCursorColumnLine = 351, // vertical double bar: column width
  kFormCursorRow = 352,        // arrow pointing right: whole row
  kFormCursorColumn = 353,     // arrow pointing down: whole column
  kFormCursorTable = 354,      // arrow to the lower right: whole table
};

// What a hit test found: the row, the column or cell, and the hit area name
// ("OUTCLIENT", "HEAD", "FOOT", or FORMHEAD/TEXT/FORMFOOT alone or with the
// suffix "L" (row border), "H" (column line before the column) or "V" (row
// line above the row)).
struct KvFormHit {
  int row = 0;
  int column = 0;
  QString area = QStringLiteral("OUTCLIENT");
};

// Measures a text in a font (device units of the font's pixel size).
using KvTextMeasurer = std::function<int(const KvLogFont& font, const QString& text)>;

class CKvFormGrid {
 public:
  // Screen scales: device units per 0.1 mm (about 180 dots per inch), the
  // screen row-gap factor and the font scale (used only when printing).
  static constexpr double kScreenScale = 0.7085;
  static constexpr double kScreenRowGap = 0.2;
  static constexpr double kScreenFontScale = 1.8;
  // Printer scales from its resolution: dots per inch × this per 0.1 mm.
  static constexpr double kDpiToTenthMm = 0.003937824;
  // Printer font scale: dots per inch × this per 0.01 inch.
  static constexpr double kDpiToFontScale = 0.01;

  CKvFormGrid();
  virtual ~CKvFormGrid();
  CKvFormGrid(const CKvFormGrid&) = delete;
  CKvFormGrid& operator=(const CKvFormGrid&) = delete;

  // ---- Virtual operations, in the order of their slots ----
  // The layout: here a demonstration of every area (see the .cpp).
  virtual void InitLayout();
  // Asks the document for `count` more rows (negative: fewer); here nothing.
  virtual void AppendRows(int count) {}
  // Drawn after the grid lines; here nothing.
  virtual void DrawExtras(CKvFormDC* pDC) {}
  // Draws one cell's content (HEAD, TEXT, FOOT); here nothing.
  virtual void DrawCell(CKvFormDC* pDC, int row, int column, const QString& area) {}
  // A cell's text with its value type (also its input mask), edit width and
  // decimals; here type "STRING", text "派生类无值提供", width 20.
  virtual void GetCellValue(int row, int column, const QString& area, QString& text, QString& type,
                            int& editWidth, int& decimals, int reserved = 0);
  virtual void SetCellValue(int row, int column, const QString& area, const QString& text) {}
  virtual bool CanEditCell(int row, int column, const QString& area) { return true; }
  virtual void OnCellChanged(const QString& text, int row, int column, const QString& area) {}
  // Asks the document to move rows down; here nothing.
  virtual void InsertRows(int row, int lastRow, int count) {}
  virtual void OnEnterCell(int row, int column, const QString& area) {}
  virtual void OnLeaveCell(int row, int column, const QString& area) {}
  // Data rows that fit a page; 0 when not one does.
  virtual int GetRowsPerPage(bool printing);
  // x where the text of a column (TEXT, FORMHEAD, FORMFOOT) or of a HEAD or
  // FOOT cell starts; byCell 0 takes `column` as a per mille position.
  virtual int GetCellX(int column, bool printing, const QString& area, int row, int byCell);
  // x of the vertical line before a column or cell (the column count: the
  // right border).
  virtual int GetColumnX(int column, bool printing, const QString& area, int row = 0);
  // y of the top of a row's text; null pDC: the screen at the view's first row.
  virtual int GetRowY(int row, const CKvFormDC* pDC, const QString& area);
  // The data rows of the page and the selection.
  virtual void DrawPage(CKvFormDC* pDC);
  // The grid and the outer frame.
  virtual void DrawGridLines(CKvFormDC* pDC);
  // What a paint draws under the cells: here the grid lines; the layers
  // above add their template (or leave both out in overlay print).
  virtual void DrawBackground(CKvFormDC* pDC) { DrawGridLines(pDC); }
  // One line of text across the table width; alignment "MID", "LEFT" or
  // anything else for right.
  virtual void DrawAreaText(int row, CKvFormDC* pDC, const QString& text, const QString& alignment,
                            const QString& area);
  // Used by the template drawing of the layers above; here nothing.
  virtual void DrawTemplateText(int row, int column, CKvFormDC* pDC, const QString& text,
                                const QString& alignment, const QString& area, int dy) {}
  // Back to a fresh view: state, screen scales, the layout (InitLayout), the
  // print format from the yearly data file (under the key the layout set),
  // the column widths synchronised. Engine errors reach the caller.
  virtual void ResetState();
  // Frees the column widths and the HEAD/FOOT cell rows.
  virtual void FreeLayout();
  // Adds a row when the last one is filled (editing); here nothing.
  virtual void AppendRowIfFilled();
  // Whether rows may be added or removed.
  virtual bool CanEdit() { return true; }
  // Called after the printer scales are set and before pagination.
  virtual void PreparePrintLayout() {}
  virtual bool CopySelection();
  virtual bool CutSelection();
  virtual void Paste();

  // ---- Painting ----
  // Paints one page (screen, printer, preview, image): background (grid
  // lines), extras, HEAD cells, the data rows, FOOT cells, and on the screen
  // a current HEAD or FOOT cell. Nothing when no row fits.
  virtual void OnDraw(CKvFormDC* pDC);
  // The current cell as it shows on the screen (never on paper): here its
  // frame. Editing draws its edited text and the caret here too.
  virtual void DrawCurrentCell(CKvFormDC* pDC);
  // Shows or hides the caret; here nothing (editing has the caret).
  virtual void ShowCaretIfVisible(bool show);
  // Frames a cell in OutBox (on) or clears the frame with the window colour.
  void FrameCell(int row, int column, const QString& area, CKvFormDC* pDC, bool on);
  // The selected data cells (both areas "TEXT"), clipped to the page; empty otherwise.
  QRect GetSelectionRect(int anchorRow, int row, int anchorColumn, int column, int anchorCaret, int caret,
                         const QString& anchorArea, const QString& area, const CKvFormDC* pDC = nullptr);

  // ---- Layout setup ----
  void SetAreaRows(int textRows, int formHeadRows, int formFootRows, int headRows, int footRows);
  // Cells of one HEAD or FOOT row: (per mille position, length) per cell.
  void SetAreaCells(const QString& area, int row, const QList<CKvRowCell>& cells);
  // The column count and widths in characters; an empty list changes nothing.
  void SetColumns(const QList<int>& widths);
  // Takes the print format's widths when there are as many as columns (0 or
  // less read as 14); else replaces them by the view's.
  void SyncColumnWidths();
  void ClearAreaRows();

  // ---- Geometry (device units of the screen or the printer) ----
  KvLogFont GetAreaFont(const QString& area, bool printing) const;
  quint32 GetAreaColor(const QString& area) const;
  int GetTextWidth(const QString& text, const QString& area, bool printing);
  // Left, top, right, bottom.
  QMargins GetMargins(bool printing) const;
  int GetRowGap(bool printing) const;
  QSize GetPageSize(bool printing);
  int GetFixedHeight(bool printing);
  // Pages of the data rows; -1 when no row fits or there are no rows.
  int GetPageCount(bool printing);
  int GetTableWidth(bool printing);
  int GetCellTextWidth(int column, bool printing, const QString& area, int row);
  int GetRowLineY(int row, const CKvFormDC* pDC, const QString& area);
  QRect GetCellRect(int row, int column, const QString& area, const CKvFormDC* pDC = nullptr);
  // First data row of the page: the device's, or the view's on the screen.
  int GetFirstRow(const CKvFormDC* pDC) const;
  int GetAreaCellCount(int row, const QString& area) const;
  int GetAreaRowCount(const QString& area) const;
  // The width of "T" in an area's font.
  int GetAreaCharWidth(const QString& area, bool printing);
  // `point` in client coordinates of the screen (the horizontal scroll
  // position is added here). Only a click (`bClick`) under the last data row
  // of an editable grid may add a row: the cursor shape is asked on every
  // mouse move, and hovering must never change the document.
  KvFormHit HitTest(const QPoint& point, bool bClick = false);
  // The cursor of a hit area.
  static int CursorForHit(const QString& area);

  // ---- Screen state, given by the window ----
  // The client size with any scroll bars and the scroll bars' extents
  // (vertical bar width, horizontal bar height); an empty size: unknown.
  void SetClientSize(const QSize& client, const QSize& scrollBars = QSize(0, 0));
  QSize GetClientSize() const { return m_clientSize; }
  int GetFirstRow() const { return m_nFirstRow; }
  // Clamped to 0 … data rows − rows per page (0 when all fit).
  void SetFirstRow(int row);
  int GetScrollX() const { return m_nScrollX; }
  void SetScrollX(int x) { m_nScrollX = x < 0 ? 0 : x; }
  // Replaces the text measurer (tests use a fake one); null: the fonts' own.
  void SetTextMeasurer(KvTextMeasurer measurer);

  // ---- Vertical scrolling in rows ----
  enum { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
         SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7 };
  // The first row after a scroll code (the position for the thumb codes);
  // true when it changed. Nothing when no row fits the screen.
  bool ScrollRows(int code, int position = 0);

  // ---- Dragging a column or row line ----
  // Phases "DOWN", "MOVE", "UP" at a point in client coordinates. Only a hit
  // "TEXTH" or "TEXTV" (kept by DOWN) drags. UP changes a column width or
  // the row spacing; true when the layout changed.
  bool DragLine(const QString& phase, const QPoint& point);
  // The drag line to show: x of a column line or y of a row line (−1: none),
  // in layout coordinates, with its extent.
  QLine GetDragLine() const;

  // ---- Printing ----
  // Sets the printer scales from its resolution (dots per inch) and the
  // offsets of its printable area (0.1 mm).
  void SetPrinterScales(int dpiX, int dpiY, int offsetX = 0, int offsetY = 0);
  // The same from the measures of the page painter's device.
  void SetPrinterScales(const KvPageMetrics& metrics);
  // The first data row of page n (from 1).
  int GetPageFirstRow(int page);
  // Paints page n on a page painter of a printer, a PDF or an image.
  void PrintPage(CKvPrintDC* pDC, int page);

  // ---- Print format and its storage ----
  CKvPrintFormat& GetPrintFormat() { return m_PrintFormat; }
  const CKvPrintFormat& GetPrintFormat() const { return m_PrintFormat; }
  int GetPrintFormatKey() const { return m_nPrintFormatKey; }
  // The field mode the print format is stored under: the form number as
  // text, as the form definitions store theirs.
  QString GetPrintFormatFieldMode() const;
  // The print format's column widths from the view's.
  void StoreColumnWidthsInFormat();
  // After the page setup dialog ended with OK on `format` (a copy edited
  // there): the view takes it (true when it differed, so the view must lay
  // out and repaint again), its widths come back into the view, it is saved
  // in `pDb` under (the print-format key, the form number's field mode)
  // and, with a document name,
  // one log entry 16 "设置了“<name>”的页面属性" is written. Engine errors
  // reach the caller.
  bool ApplyPageSetup(const CKvPrintFormat& format, CKvDatabase* pDb, const QString& documentName);

  // ---- Layout data ----
  CKvDatabase* m_pDb = nullptr;
  bool m_bEditMode = false;
  bool m_bModified = false;
  bool m_bSelecting = false;
  // Properties of the cell read last: value type (input mask), edit width, decimals.
  QString m_strCellType;
  int m_nCellEditWidth = 0;
  int m_nCellDecimals = 0;
  // 0 idle, 1 selecting with the left button down, 2 dragging a grid line.
  int m_nMouseState = 0;
  // Caret: position inside the current cell's text.
  int m_nCaret = 0;
  // Current cell, selection anchor, entered cell.
  int m_nRow = 0;
  int m_nColumn = 0;
  QString m_strArea = QStringLiteral("TEXT");
  int m_nAnchorCaret = 0;
  int m_nAnchorRow = 0;
  int m_nAnchorColumn = 0;
  QString m_strAnchorArea = QStringLiteral("TEXT");
  int m_nEnteredRow = 0;
  int m_nEnteredColumn = 0;
  QString m_strEnteredArea = QStringLiteral("TEXT");
  QString m_strEnteredText;
  // The key the print format is stored under: nFlag, and the form number
  // whose text is the field mode.
  int m_nPrintFormatKey = 0;
  int m_nPrintFormatForm = 0;
  // Device units per 0.1 mm, screen row-gap factor, font scale.
  double m_dScaleX = kScreenScale;
  double m_dScaleY = kScreenScale;
  double m_dRowGapFactor = kScreenRowGap;
  double m_dFontScale = kScreenFontScale;
  // Offsets of the printer's printable area (0.1 mm).
  int m_nPaperOffsetX = 0;
  int m_nPaperOffsetY = 0;
  // Column lines through head and foot, or only through the data rows.
  bool m_bLinesThroughHeadFoot = true;
  // Screen margins (pixels).
  int m_nMarginLeft = 10;
  int m_nMarginTop = 10;
  int m_nMarginRight = 10;
  int m_nMarginBottom = 20;
  // Rows of the areas and the column count.
  int m_nHeadRows = 0;
  int m_nFormHeadRows = 0;
  int m_nTextRows = 1;
  int m_nFormFootRows = 0;
  int m_nFootRows = 0;
  int m_nColumns = 0;
  // Column widths in characters.
  QList<int> m_columnWidths;
  // Cells of every HEAD and FOOT row.
  QList<QList<CKvRowCell>> m_headCells;
  QList<QList<CKvRowCell>> m_footCells;
  CKvPrintFormat m_PrintFormat;
  bool m_bCaretShown = false;
  bool m_bHasFocus = false;
  // Set once ResetState ran.
  bool m_bStateReset = false;

  // ---- Editing: current cell, selection, typing, clipboard, undo ----
  // Carets are character indexes into the cell's text; input masks and
  // limits count GBK bytes. Keys are Qt key codes; modifiers come from the
  // event being handled (m_keyModifiers holds them while it is).
  // Moves the current cell (x, y: a click in layout coordinates, or 0, 0).
  // False for an area other than TEXT, HEAD, FOOT.
  bool SetCurrentCell(int row, int column, int caret, const QString& area, int x, int y, bool showCaret);
  // The current cell becomes the entered cell and the anchor.
  void RememberCurrentCell();
  // Lays the target cell's text out around the caret and updates the
  // selection; returns the caret.
  int DrawEditedCell(int row, int column, int caret, const QString& area, int x, int y, bool showCaret);
  // The caret under x (from the text's start): whole characters only.
  int CaretFromX(int x, const QString& text, const QString& area);
  // Cuts whole characters from `text` (left, then right) until the part up
  // to the caret and then the whole fit `width`; returns the characters cut
  // on the left (the caret is moved by as many).
  int ScrollTextToCaret(int width, QString& text, int& caret, const QString& area);
  void ExtendSelection(int row, int column, int caret, const QString& area);
  void EnsureCurrentVisible();
  // Whole row ("TEXTL"), column ("FORMHEAD") or table ("FORMHEADL"); false for other hits.
  bool SelectByHeader(int row, int column, const QString& hitArea);
  bool IsInSelection(int row, int column, const QString& area);
  void PushUndo(const CKvCellEdit& before);
  void UndoRedo(bool undo);
  // Deletes the selected characters, else the character at the caret.
  void DeleteInCell();
  // Qt::Key_Backspace or Qt::Key_Delete in the current cell.
  void DeleteCharacter(int key);
  // Key_End, Key_Home, Key_Left, Key_Right; false when the caret cannot move.
  bool MoveCaret(int key, int& caret);
  void OnHomeEnd(int key);
  void MoveUp();
  void MoveDown();
  void MoveNext(int key);
  void MovePrevious(int key);
  // Typed text (whole characters, one at a time: each is one undo step).
  void OnChar(const QString& typed);
  // A key of the table; false when it is not one.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Command 43007: selected characters, a cell range or whole rows.
  void OnEditDelete();
  // The text Copy puts on the clipboard; empty without a selection.
  QString GetSelectionText();
  // Clipboard text into the grid at the current cell.
  void PasteText(const QString& text);
  // The calculator's starting expression and whether it may send back.
  QString GetCalculatorExpression(bool* pCanSend);
  // The calculator's result into the current cell; `before` is its state
  // when the calculator started.
  void TakeCalculatorResult(const QString& result, const CKvCellEdit& before);
  // A selection: the anchor cell or caret differs from the current one.
  bool HasSelection() const;
  // The current cell's state now.
  CKvCellEdit CurrentCellState();
  // The caret in layout coordinates (screen); (-100, -100) when hidden.
  QRect GetCaretRect() const;

  QList<CKvCellEdit> m_undoList;
  QList<CKvCellEdit> m_redoList;
  Qt::KeyboardModifiers m_keyModifiers = Qt::NoModifier;
  // The current cell as shown: characters cut on the left, the caret.
  int m_nEditCut = 0;
  QRect m_caretRect;

 protected:
  // Repaints the window (the screen layout changed); here nothing.
  virtual void InvalidateView() {}
  // The row count or the scroll position changed: the window follows.
  virtual void OnGridScrolled() {}

 private:
  bool IsFootArea(const QString& area) const;
  const QList<CKvRowCell>* CellsOf(const QString& area, int row) const;
  int FontHeight(const QString& area, bool printing) const;
  // The left edge x of the TEXT column `column` before the line offset.
  int TextColumnX(int column, bool printing);
  bool HitRowCells(const QPoint& p, const QString& area, int rows, KvFormHit* pHit);
  void FlipDragLine();

  QSize m_clientSize;
  QSize m_scrollBars;
  int m_nFirstRow = 0;
  int m_nScrollX = 0;
  KvTextMeasurer m_measurer;
  struct CharWidthCache {
    KvLogFont font;
    int width;
  };
  QList<CharWidthCache> m_charWidths;
  // Line drag: hit row and column, start point, the line shown, the hit area.
  int m_nDragRow = 0;
  int m_nDragColumn = 0;
  QPoint m_dragStart;
  int m_nDragLineX = -1;
  int m_nDragLineY = -1;
  QRect m_dragBounds;  // where a dragged line runs: the table from the head to the foot
  QString m_strDragArea;
};

class CKvFormView : public QAbstractScrollArea, public CKvViewBase, public CKvFormGrid {
  Q_OBJECT
 public:
  explicit CKvFormView(QWidget* parent = nullptr);
  ~CKvFormView() override;

  QWidget* GetWidget() override { return this; }
  // The view's own update, then the scroll sizes.
  void OnInitialUpdate() override;
  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override;

  // Sets the scroll ranges from the layout; redraw repaints the window.
  void UpdateScrollSizes(bool redraw);

  // ---- Printing (commands 57607, 57608; any page alone: PrintPage) ----
  // Sets the print format's paper up on the application's printer, takes
  // its scales, paginates ("行距太大，或纸张太小！" when no row fits) and
  // decides through the print dialog unless direct. False cancels.
  virtual bool OnPreparePrinting(CKvPrintInfo* pInfo);
  // Prints the document: nCmdID ID_FILE_PRINT with the dialog,
  // ID_FILE_PRINT_DIRECT on the application's printer. True when printed.
  bool Print(int nCmdID);
  // The page printed for the print loop's page counter; 0 ends the print.
  // Here the counter itself (views printing odd or even pages map it).
  virtual int GetPrintedPage(const CKvPrintInfo* pInfo);

  // ---- Page setup (command 57605) ----
  // Runs the page setup dialog on a copy of the print format (through the
  // runner set below) and, on OK, applies it
  // (ApplyPageSetup on the yearly data file, with the document's title).
  // Returns the dialog's result (1 OK).
  int OnFilePageSetup();
  // How the page setup dialog is run: on `format` (edited in place) with the
  // view's print-format key; returns 1 for OK. The dialog by default
  // (KvRunFormPageSetup, forms/kvformviewdlgs.h); an empty runner (tests)
  // restores it.
  using PageSetupRunner = std::function<int(CKvFormView* view, CKvPrintFormat* format, int key)>;
  static void SetPageSetupRunner(PageSetupRunner runner);

  // The cursor shown for a KvFormCursor.
  static QCursor CursorOf(int cursor);

  // Mouse handlers (client point; modifiers from the event). Here: the
  // cursor, line dragging and the clicked cell made current; editing
  // extends them with the selection.
  virtual void OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
  virtual void OnMouseMove(const QPoint& point, Qt::KeyboardModifiers modifiers);
  virtual void OnLButtonUp(const QPoint& point, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void InvalidateView() override;
  void OnGridScrolled() override;
  // Editing: keys (Tab included, taken from the focus chain), typed and
  // input-method text, the caret for the input method, focus.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Right button: a selection stays, else the click acts as a left click.
  void OnRButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
  // Commands 57643/57644 undo/redo, 57634 copy, 57635 cut, 57637 paste,
  // 43007 delete, 43002 calculator, with their update handlers.
  void MapEditCommands();
  void OnCalculator();

  // The print job under way (OnPreparePrinting ends with its print dialog).
  CKvPrintJob* m_pPrintJob = nullptr;

 private:
  // The paper set up, the printer's scales taken and the pages counted;
  // false (after its message) when nothing can be printed.
  bool PreparePagination(CKvPrintInfo* pInfo);
  void TakeClientSize();
  bool m_bSettingScroll = false;
};
