#pragma once
// CKvqrView: one pane of a report window: the sheet with its headers, the
// current cell and our own caret. Layout and scrolling are the headless
// CKvqrSheetGeometry; painting is KvqrPaintPane, called from paintEvent
// only. The current cell, the selection and the zoom belong to the report
// data and are shared by every pane of the window.
//
// Qt's own scrolling on arrows and page keys is replaced by the sheet's
// rules: a scroll bar action becomes a scroll code, the wheel moves one row
// a step, and a pane repaints only when its first row or column changed.
#include <QAbstractScrollArea>
#include <functional>
#include <memory>

#include "framework/kvdocview.h"
#include "report/view/kvqrpaint.h"
#include "report/view/kvqrsheetgeom.h"
#include "util/kvlogfont.h"

class CKvqrDoc;
class QComboBox;
struct CKvqrUndoRec;
class CKvPrintDC;
class CKvPrintInfo;
class CKvPrintJob;

class CKvqrView : public QAbstractScrollArea, public CKvViewBase {
  Q_OBJECT
 public:
  explicit CKvqrView(QWidget* parent = nullptr);
  ~CKvqrView() override;

  QWidget* GetWidget() override { return this; }
  void OnInitialUpdate() override;
  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override;

  CKvqrDoc* GetDocument() const;
  CKvqrSheetGeometry& Geometry() { return m_geom; }
  const CKvqrSheetGeometry& Geometry() const { return m_geom; }
  // The place of this pane in the window's pane container.
  void SetPane(int paneRow, int paneCol, int splitterCols);
  int GetPaneIndex() const { return m_geom.GetPaneIndex(); }
  // Runs measure texts with this instead of the fonts' metrics (tests).
  void SetMeasurer(std::shared_ptr<CKvqrTextMeasurer> measurer);

  // Scroll-bar codes; true when the pane moved (and was repainted).
  bool OnHScroll(int code, int thumb = 0);
  bool OnVScroll(int code, int thumb = 0);
  bool OnMouseWheel(int delta);
  // Makes a cell current (a logical point's cell with bFromPoint). mode 0:
  // the old cell is drawn plain and the new one as current; 1: only the new
  // one is drawn; 2: the cell is set and nothing drawn, no caret placed.
  // Every pane draws the cell as it stands.
  void SetCurrentCell(int x, int y, bool bFromPoint, int mode);
  // Repaints every pane of the report window at once, keeping their
  // scroll positions.
  void RedrawAllPanes();
  // Sizes follow the report (rows, columns, sizes, zoom changed).
  void UpdateScrollSizes();
  // The caret in client pixels; (-100, -100) when hidden.
  QRect CaretRect() const { return m_caret; }
  QPoint SavedCaret() const { return m_ptCaret; }
  // The help keyword at the caret of the current cell.
  QString GetHelpKeyword() const;
  // Paints the pane on any painter (client pixels): the one paint function.
  void OnDraw(QPainter& painter);
  // How many times the pane painted (scrolling that changes nothing paints
  // nothing).
  int PaintCount() const { return m_nPaints; }
  // Takes another pane's first column or row (panes of one splitter row
  // share their first row, of one column their first column).
  void FollowFirstCol(int col);
  void FollowFirstRow(int row);

 signals:
  // The first shown column or row changed by scrolling.
  void scrolled(bool vertical);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  KvqrPaneState PaneState();
  void SyncScrollBars();
  void OnSliderAction(bool vertical, int action);
  void PlaceCaretAt(const QRect& cell, const QPoint& point, bool bFromPoint);
  // The caret at a logical rectangle of the current cell `cell`.
  void SetCaret(const QRect& cell, const QRect& caret);
  // The caret placed again in the current cell as it lies now.
  void FollowCurrentCell();

  CKvqrSheetGeometry m_geom;
  std::shared_ptr<CKvqrTextMeasurer> m_measurer;
  QPoint m_ptCaret = CKvqrSheetGeometry::kCaretHidden;  // saved when the focus leaves
  QRect m_caret = QRect(CKvqrSheetGeometry::kCaretHidden, QSize(2, 15));
  bool m_bCaretShown = false;
  // The format bar and the status bar show the current cell since this
  // pane last took the keyboard or its report.
  bool m_bBarShown = false;
  bool m_bSyncing = false;
  int m_nPaints = 0;

  // Each group of commands below maps its commands and updates in its own
  // Map function, called once from the constructor.

  // ==== Undo and redo (kvqrundo.cpp) =====================================
 public:
  void MapUndoCommands();
  void OnEditUndo() { ApplyUndoRecord(true); }
  void OnEditRedo() { ApplyUndoRecord(false); }
  // Undo: a table with cells, a record to take, not read-only; redo: a
  // record to take, not read-only.
  void OnUpdateEditUndo(CKvCmdUI& ui);
  void OnUpdateEditRedo(CKvCmdUI& ui);
  // Takes the newest record of the undo (bUndo) or redo stack, re-applies it
  // and pushes its reversing record onto the other stack; then the current
  // cell is brought into view with the selection collapsed to it.
  void ApplyUndoRecord(bool bUndo);
  // The re-application of each kind, with the panes refreshed.
  void ReapplyCellText(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplyTextBlock(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplySizes(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplyAlignment(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplyLines(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplyNumberFormat(const CKvqrUndoRec& rec, bool bUndo);
  void ReapplySnapshot(const CKvqrUndoRec& rec, bool bUndo);

 private:
  // The refresh after undo and redo: the selection collapsed to the current
  // cell, which is scrolled into view.
  void RefreshAfterUndo();
  bool m_bUndoStateChanged = false;  // the record just taken switched the edit state

  // ==== Keyboard navigation and cell editing (kvqrkeys.cpp) ==============
 public:
  void MapKeyCommands();

  // Key codes of the sheet's key map (the numbers its rules compare).
  enum SheetKey : int {
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ESCAPE = 27,
    KEY_PRIOR = 33,
    KEY_NEXT = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
  };
  // The sheet key of a Qt key (keypad Enter is Enter, Backtab is Tab); 0
  // for a key outside the key map.
  static int SheetKeyOf(int qtKey);

  // The key map: one sheet key with the modifiers of its event. Nothing
  // happens for a table without rows or columns.
  void OnKeyDown(int nKey, Qt::KeyboardModifiers mods);
  // Brings the format bar up to date while something is selected.
  void OnKeyUp();
  // One typed character (a whole one); false when it was refused (a
  // character GBK cannot encode beeps).
  bool OnChar(const QString& ch);

  // The common step before a key, after a paste and after undo or redo:
  // collapses the selection unless Shift extends it, and scrolls the
  // current cell into view. nKey is a sheet key, a character code or 0.
  void ResetSelection(int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
  // Scrolls a cell (the current one when null) into view; a cell already
  // in view repaints every pane when bRedraw.
  void ScrollToCell(bool bRedraw, const QPoint* pCell = nullptr);
  // Scrolls this pane by a scroll code, keeps the panes of its splitter
  // column (row) in step and repaints every pane at once.
  void ScrollPanesHorz(int nCode, int nPos);
  void ScrollPanesVert(int nCode, int nPos);
  // Backspace or Delete at the caret, or the selection.
  void DeleteAtCaret(int nKey);
  // Deletes the selected text range or empties the current area's cells
  // (one undo record each); also used by cut.
  void DeleteSelection();

  // Targets of the moves, from the cell in *pCell (x column, y row): rows
  // and columns of 0 pixels are skipped; false when the target is the start.
  bool FindNextRow(int nKey, Qt::KeyboardModifiers mods, QPoint* pCell) const;
  bool FindNextColumn(int nKey, Qt::KeyboardModifiers mods, QPoint* pCell) const;
  bool FindPageRow(int nKey, QPoint* pCell) const;
  // The caret one character right or left in the current cell's text;
  // false when it cannot move there (the key then moves the current cell).
  bool CaretRight(Qt::KeyboardModifiers mods);
  bool CaretLeft(Qt::KeyboardModifiers mods);

  void OnKeyVertical(int nKey, Qt::KeyboardModifiers mods);
  void OnKeyHorizontal(int nKey, Qt::KeyboardModifiers mods);
  void OnKeyPage(int nKey, Qt::KeyboardModifiers mods);
  void OnKeyHomeEnd(int nKey, Qt::KeyboardModifiers mods);

  // The character being inserted.
  QString m_strTyped;

 protected:
  bool event(QEvent* event) override;  // Tab and Shift+Tab stay in the sheet
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // Whether the left mouse button holds the sheet (a held button extends
  // selections as Shift does; most keys wait for it).
  bool IsMouseCaptured() const;
  // Whether the key of an event belongs to the report window's accelerator
  // table (those keys are commands, never the key map's).
  static bool IsAcceleratorKey(const QKeyEvent* event);
  // The visible form of the current cell's text in the edit state.
  QString CurrentVisibleText() const;
  // Up, Down, Enter (vertical) or Left, Right, Tab: the current cell, or
  // the area's moving corner while extending, to the next shown row or
  // column, scrolling by a line when it leaves the data area.
  void MoveByKey(bool vertical, int nKey, Qt::KeyboardModifiers mods);

  // ==== Font, size, zoom and grid-line commands (kvqrfontcmd.cpp) =========
 public:
  void MapFontCommands();
  // Applies a code string (bare heads and on/off codes; face, height and
  // colour take their values from lf and cr) to the selection and repaints.
  void ApplyFontChange(const KvLogFont& lf, KvColorRef cr, const QString& codes);
  // Shows the font of the caret or selection in the format bar (face and
  // size, none when mixed), the style check states and the current cell in
  // the status bar.
  void RefreshFormatBar();

  // The window's format-bar boxes; null outside a report frame.
  QComboBox* GetFaceBox() const;
  QComboBox* GetSizeBox() const;
  QComboBox* GetZoomBox() const;
  // Fills the boxes once per window (the faces of the screen, the sizes and
  // the zooms) and shows the zoom.
  void InitFormatBar();
  void FillSizeAndZoomBoxes();
  // A box confirmed a choice; its list closing then applies it.
  void OnComboSelEndOk();
  void OnFaceCloseUp();
  void OnSizeCloseUp();
  void OnZoomCloseUp();
  // Bold, italic, underline: on unless the selection has it throughout.
  void OnBold();
  void OnItalic();
  void OnUnderline();
  // The font dialog over the selection.
  void OnFormatFont();
  // Lines of the selection: -1 the border dialog, 0-8 the presets (frame
  // and grid line styles in black). One undo record when lines changed;
  // nothing with several areas selected or on a read-only report.
  void SetLines(int preset);
  // A status-bar pane of the report frame (only when the table has cells).
  void SetStatusText(int pane, const QString& text);
  // "B,3" style text of the current cell in pane 2.
  void ShowCellStatus();
  // While a border is dragged: the row height or column width in pane 0
  // (phase 2 empties it). hitCol -1: the border below row hitRow; hitRow
  // -1: the border right of column hitCol. line is the dragged line's
  // position in the coordinates of the geometry's cell origins.
  void ShowResizeStatus(int phase, int hitCol, int hitRow, const QPoint& line);

  bool m_bComboChosen = false;

 private:
  // A style toggle: head is the on code's letter (G, A or C).
  void ToggleStyle(char16_t on);
  void ApplyComboChoice(QComboBox* box, char16_t head);

 public:

  // ==== Mouse selection, resizing, sizes (kvqrmouse.cpp) ==================
 public:
  // The left button makes a cell current, places the caret in the current
  // cell, selects areas, text or whole rows and columns by dragging (the
  // pane scrolls every 100 ms while the mouse is outside its data area),
  // and drags row and column borders in the headers across the panes of
  // the window. Points are logical pixels of the pane unless named client.
  void MapMouseCommands();
  // What the mouse hit (m_nHitKind).
  enum MouseHit : int {
    HIT_NONE = 0,
    HIT_HEADER = 1,       // a column header, row header or the corner
    HIT_BORDER = 2,       // a row or column border in the headers
    HIT_ZERO_BORDER = 3,  // the border of a zero-size row or column after it
    HIT_CELL = 10,
    HIT_CURRENT = 11,     // the current cell
  };
  // Cursors of the sheet: the arrow, the I-beam, and the sheet's own
  // pictures by their resource numbers.
  enum SheetCursor : int {
    CURSOR_ARROW = 0,
    CURSOR_IBEAM = 1,
    CURSOR_ZERO_ROW = 350,
    CURSOR_ZERO_COL = 351,
    CURSOR_ROW_BORDER = 356,
    CURSOR_COL_BORDER = 357,
    CURSOR_CROSS = 358,
  };
  // The cell under a point: HIT_NONE, HIT_CELL or HIT_CURRENT; (col, row)
  // -1 left of or above the data area, the count right of or below it
  // (reported only while the button is held). Sets the cursor.
  int HitTestCells(const QPoint& logical, int& col, int& row, QRect* pCell = nullptr);
  // The header box or border under a point: HIT_NONE, HIT_HEADER,
  // HIT_BORDER or HIT_ZERO_BORDER; a row header has col -1, a column header
  // row -1, the corner both. *pResize is the edge of the row or column.
  // Sets the cursor and m_nResizeOffset.
  int HitTestHeaders(const QPoint& logical, int& col, int& row, QPoint* pResize);
  // The mouse handlers, on client points.
  void OnLButtonDown(Qt::KeyboardModifiers mods, const QPoint& client);
  void OnLButtonUp(Qt::KeyboardModifiers mods, const QPoint& client);
  void OnMouseMove(Qt::KeyboardModifiers mods, const QPoint& client);
  // A tick of the drag timer: the last mouse position is dragged again.
  void OnTimer();
  // With nothing selected the right button first makes the cell current.
  void OnRButtonDown(Qt::KeyboardModifiers mods, const QPoint& client);
  // Shows the context menu (305) at a screen point and runs its choice.
  void OnContextMenu(const QPoint& global);
  // The context menu as it would show, its items enabled.
  class QMenu* CreateSheetContextMenu(QWidget* parent);
  bool IsContextItemEnabled(int id) const;
  // Command 43305: one height for a range of rows, one width for a range
  // of columns (dialog 829).
  void OnRowColSize();
  int GetCursorId() const { return m_nCursorId; }
  QPoint GetMousePoint() const { return m_ptMouse; }
  QPoint GetResizePoint() const { return m_ptResize; }
  bool IsResizeLineShown() const;
  // Tests answer the context menu here: the chosen id, 0 for none.
  static std::function<int(class QMenu*, const QPoint&)> s_contextMenuHook;

  int m_nHitKind = HIT_NONE;  // what the button grabbed (or the mouse is over)
  int m_nHitCol = 0;          // the cell or header hit last
  int m_nHitRow = 0;
  bool m_bCaptured = false;   // the left button is held

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void StartSelection(const QPoint& logical, Qt::KeyboardModifiers mods);
  void DragSelect(const QPoint& logical);
  // Area selection with the moving corner at (col, row), kept in the
  // table; every pane repaints.
  void ExtendAreaTo(int col, int row);
  // A drag outside the data area moves the area's end one shown row or
  // column (0 up, 1 down, 2 left, 3 right) and scrolls it into view.
  void AutoScrollStep(int direction);
  // phase 0 start, 1 move, 2 end.
  void TrackResize(const QPoint& logical, int phase);
  void DrawResizeLine(const QPoint& logical, int phase);
  void EndResize();
  // The panes of this pane's splitter row (bRow) or column, in order.
  QList<CKvqrView*> PanesInLine(bool bRow);
  // Every pane takes the new sizes and repaints; the current cell is
  // scrolled into view.
  void RelayoutAfterSizes();
  void SetSheetCursor(int id);
  void StopDragging();

  QPoint m_ptMouse;            // last mouse position
  QPoint m_ptResize;           // the resize line
  int m_nResizeOffset = 0;     // mouse less the grabbed edge
  int m_nTimerId = 0;          // the drag timer runs
  class QTimer* m_pDragTimer = nullptr;
  QWidget* m_pResizeLine = nullptr;
  Qt::KeyboardModifiers m_mouseMods;
  int m_nCursorId = CURSOR_ARROW;

  // ==== Clipboard, inserting and deleting rows and columns (kvqrclip.cpp) ==
 public:
  void MapClipboardCommands();
  // Copy (57634): the current area as text, TAB between cells and a line
  // feed after each row, the sheets' own copy keeping the format codes; or
  // the selected text of the current cell. True when text went onto the
  // system clipboard. Nothing with several areas or without a selection.
  bool OnEditCopy();
  // Cut (57635): copy, then delete the selection (a read-only report only
  // copies).
  void OnEditCut();
  // Paste (57637): one value is inserted at the caret; a block overwrites
  // the cells from the current one, cut off at the table's edge, formatted
  // when the clipboard still holds what the sheets last copied. With an
  // area selected the area only collapses.
  void OnEditPaste();
  bool CanCopy() const;
  bool CanCut() const;
  bool CanPaste() const;
  // The sheets' own copy of the cells last copied, with their format codes
  // (one for the whole program).
  static QString& SheetClipboard();
  // Commands 43302 and 43317: the dialog, then InsertRowsCols or
  // DeleteRowsCols.
  void OnInsertRowsCols();
  void OnDeleteRowsCols();
  bool CanInsertRowsCols() const;
  // The change after the dialog: its undo snapshot and change entry first,
  // then the table; every pane redrawn with new scroll sizes.
  void InsertRowsCols(int startCol, int startRow, int colCount, int rowCount);
  void DeleteRowsCols(int startCol, int startRow, int colCount, int rowCount);

 private:
  // Every pane with its scroll sizes recomputed, its first cell kept inside
  // the table, repainted.
  void RedrawPanesResized();
  // Dialog 825 with the report's counts and current cell; false when
  // cancelled.
  bool AskRowCol(bool bInsert, int* pStartCol, int* pStartRow, int* pColCount, int* pRowCount);

  // ==== Alignment, number formats, borders (kvqrformats.cpp) ==============
 public:
  void MapFormatCommands();
  // The rule shared by the report's table commands (font, lines, cell
  // layout, deleting rows and columns, number format, variables,
  // password): enabled when the report has cells and is not read-only.
  void OnUpdateTableCommand(CKvCmdUI& ui);
  // The alignment worker: -1 the cell-layout dialog, 0-7 a horizontal code,
  // 10, 11, 12 and 14 the vertical code (code - 10). A code the whole
  // selection already has changes nothing. One undo record per change.
  void OnAlign(int nCode);
  // Command 43318: the number-format dialog over the selection.
  void OnNumberFormat();
  // Command 43324: the password dialogs on the report's pair; a new pair
  // raises change counter 8, so that the next save writes it.
  void OnReportPassword();

  // ==== Calculation, audit, formula editor, calculator (kvqrcalc.cpp) ======
 public:
  void MapCalcCommands();
  void OnReportCalc();     // 43319
  void OnReportAudit();    // 43320
  void OnVarTable();       // 43119
  void OnCellTextEdit();   // 33359
  void OnCalculator();     // 43002

  // ==== Pagination, printing, page setup (kvqrprint.cpp) ==================
 public:
  void MapPrintCommands();
  // The print loop's calls. OnPreparePrinting sets the paper up on the
  // application's printer and counts the pages (false, without a message
  // of its own, when nothing can be printed), then asks the print dialog
  // unless the print is direct or a preview (pJob null).
  bool OnPreparePrinting(CKvPrintInfo* pInfo, CKvPrintJob* pJob);
  // The printer's scale; in a preview the frame's tool bar is hidden.
  void OnBeginPrinting(CKvPrintDC* pDC, bool bPreview);
  // Draws page pInfo->m_nCurPage.
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo);
  void OnEndPrinting(CKvPrintDC* pDC, bool bPreview);
  // Prints (ID_FILE_PRINT with the print dialog, ID_FILE_PRINT_DIRECT
  // without); true when printed.
  bool Print(int nCmdID);
  // The preview window, each page drawn when it is shown; false when
  // nothing can be previewed.
  bool PrintPreview();
  // The page setup dialog on the report; stores its values on OK.
  int OnPageSetup();
  void OnPrintByRow();
  void OnPrintByColumn();
  // The page's rectangle in printer pixels at the page origin: the paper
  // less the margins, placed by the margins less the printer's own.
  bool GetPrintPageRect(QRect* pRect) const;
  // Pixels of the columns and rows of a range (each size truncated by
  // itself): at the print zoom and printer scale when bPrinting.
  QSize GetExtent(const KvqrRect& range, bool bPrinting) const;
  QPoint GetDeviceCellOrigin(int col, int row, bool bPrinting) const;
  // Draws the range with its top-left cell at `at` (painter pixels).
  void PrintCellBlock(QPainter& painter, const KvqrRect& range, const QPoint& at, bool bCloseRight,
                      bool bCloseBottom);
  // Tests run the preview window here instead of showing it.
  static std::function<void(class CKvqrPreviewDlg&)> s_previewHook;

  int m_nPrintPage = 0;   // the page being drawn, from 1
  int m_nPrintPages = 0;  // pages of the job
 private:
  // The page drawing state of the job (positions at the printer's scale).
  KvqrPrintPage m_printPage;
  bool m_bToolBarWasShown = false;

  // ==== Summary and export (kvqrsummary.cpp) ==============================
 public:
  void MapSummaryCommands();
  // Whether the summary can run: a sub table with cells, not read-only, and
  // in the data file a table and sub-table number.
  static bool CanReportSummary(const CKvqrDoc* doc);
  // Runs the summary dialog; on its OK the sums replace the sub-table texts
  // (or the master texts) as one undo step. False when nothing changed.
  bool OnReportSummary();
};
