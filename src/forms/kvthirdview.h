#pragma once
// CThirdView: the print fields of a form around the grid.
//
// A print field flagged as a system field becomes an input cell of the HEAD
// or FOOT rows (its value belongs to the document); every other field is a
// text drawn at its per-mille place above or below the table. The texts the
// system fills (page numbers, the unit, the supervisor, the operator, the
// current date) come from forms/kvprintfields.h. The view prints all pages,
// odd pages only (43412) or even pages only (43413), carries the grid's
// context menu (306) with its own entries and check marks. Its editing keys
// (Delete, F3, Ctrl+F, ...) are the frame's key table: they run the very
// actions of the menu items, in every mode where those are enabled.
#include <QList>

#include "forms/kvprintfields.h"
#include "forms/kvsecondview.h"

class QMenu;

// The cells of one HEAD or FOOT row: (per-mille position, length) each.
using CRowCells = QList<CKvRowCell>;

class CThirdView : public CSecondView {
  Q_OBJECT
 public:
  explicit CThirdView(QWidget* parent = nullptr);
  ~CThirdView() override;

  // ---- Operations this layer adds ----
  // The lower layers' drawing, even where a leaf view overrides it.
  virtual void DrawAreaTextAt(int row, CKvFormDC* pDC, const QString& text, const QString& alignment,
                              const QString& area);
  virtual void DrawTemplateTextAt(int row, int column, CKvFormDC* pDC, const QString& text,
                                  const QString& alignment, const QString& area, int dy);
  // The definition the layout copies; none here (CForthView: the document's).
  virtual CFormDefine* GetFormDefine() { return nullptr; }
  // Fills the content of a field by its kind (a page number, the unit, ...).
  virtual void GetSystemFieldValue(const CKvFormDC* pDC, CFormHeadNote* pField);
  virtual void GetPageNumberText(const CKvFormDC* pDC, CFormHeadNote* pField);
  // Draws the print fields that are texts (not input cells).
  virtual void DrawHeadTailFields(CKvFormDC* pDC);

  // ---- Overrides ----
  void OnInitialUpdate() override;
  void InitLayout() override;
  void DrawExtras(CKvFormDC* pDC) override;
  void DrawTemplateIfNeeded(CKvFormDC* pDC) override;
  int GetPrintedPage(const CKvPrintInfo* pInfo) override;

  // The cells of one HEAD or FOOT row ("TAIL" is "FOOT"); nothing for a row
  // outside the area or an empty list.
  void SetRowCells(const QString& area, int row, const CRowCells& cells);
  // The text columns and their widths in characters; nothing when empty.
  void SetColumnWidths(const QList<int>& widths);

  // What the system fields are filled from on this device (the account
  // set's values only when asked for).
  KvPrintFieldContext PrintFieldContext(const CKvFormDC* pDC, bool withAccountSet = true);

  // The context menu with every entry's state; the caller owns it.
  QMenu* BuildContextMenu();
  // Where the context menu opens when the keyboard asks for it (screen).
  QPoint KeyboardMenuPoint();

  // 0 all pages, 1 odd pages only, 2 even pages only.
  int m_nPrintPages = 0;
  bool m_bInitialised = false;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};
