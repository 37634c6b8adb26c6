#pragma once
// CKvCardDoc: a table-form document that shows one record as a card instead
// of a table. It builds no columns and loads no rows; its derived documents
// hold the record and show it through views of their own. Saving is a no-op
// that succeeds, and its properties cannot be edited.
#include <QString>

#include "forms/kvcardlayout.h"
#include "forms/kvdoc.h"
#include "framework/kvdocview.h"

class QPrinter;
class QWidget;

class CKvCardDoc : public CKvDoc {
  Q_OBJECT
 public:
  CKvCardDoc();
  ~CKvCardDoc() override;

  // ---- The table-form machinery stays empty ----
  void BuildColumns() override {}
  void InitNewRows() override {}
  void CalcFormulaColumns() override {}
  int ScaleNumberColumns() override { return 0; }
  void AddEmptyRow() override {}
  bool CanEditProperties() override { return false; }

  // ---- Card operations ----
  // The context menu asked for in a card's window at a screen point; here
  // nothing.
  virtual void OnCardContextMenu(QWidget* pWnd, int x, int y);
  // The title of card `nCard`: the name of the document's entry.
  virtual QString GetCardTitle(int nCard);
  // The height of card `nCard`'s title band in card units.
  virtual int GetCardDefaultValue(int nCard);

  // The card's print layout: title band and items.
  CKvCardLayout m_layout;
};

// The view of a card document: the card's layout scaled into the window,
// printed as one page. It takes no typing, selection or editing; the
// grid's edit commands do nothing here.
class CKvCardView : public CKvWidgetView {
  Q_OBJECT
 public:
  explicit CKvCardView(QWidget* parent = nullptr);

  virtual CKvCardLayout* GetCardLayout(CKvCardDoc* pDoc) { return pDoc ? &pDoc->m_layout : nullptr; }
  CKvCardDoc* GetCardDoc() const;
  // Module id x 10 + the view's card number: the key of the print setup.
  int GetCardNumber() const;

  // Loads the card's setup (title, fonts, paper, screen size).
  void OnInitialUpdate() override;
  // Resets the title band, scales and repaints.
  void OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) override;
  // Page setup (57605): dialog 970; true when changed.
  bool OnFilePageSetup();
  // Prints the card as one page; `overlay` prints onto a pre-printed form.
  bool Print(QPrinter* printer, bool overlay = false);

  CKvCardLayout* m_pLayout = nullptr;
  int m_nCardNo = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
