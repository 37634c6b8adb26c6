#pragma once
// CKvCardDoc: a table-form document that shows one record as a card instead
// of a table. It builds no columns and loads no rows; its derived documents
// hold the record and show it through views of their own. Saving is a no-op
// that succeeds, and its properties cannot be edited.
#include <QString>

#include "forms/kvdoc.h"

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
};
