#pragma once
// The dialogs of the grid views and their commands: page setup (57605, run
// through CKvFormView::OnFilePageSetup), find (57636), find next (57640)
// and replace (57641).
//
// Find and replace keep their texts per view (CKvFormFinder, a child object
// of the view, lives as long as the view) and go through the view's cell
// operations (GetCellValue, CanEditCell, SetCellValue, OnCellChanged), so
// every layer of the view chain searches its own document's cells.
#include <QObject>
#include <QString>

#include "forms/kvcellfind.h"
#include "framework/kvcmdtarget.h"

class CKvFormView;
class CKvPrintFormat;

// Runs the page setup dialog on `format` with the view's print-format key;
// 1 for OK. The view's page setup runner.
int KvRunFormPageSetup(CKvFormView* view, CKvPrintFormat* format, int key);

// Maps the find commands of a view (called by its constructor through
// `map`, which maps a command and, when given, its update handler) and
// makes KvRunFormPageSetup the views' page setup runner unless another was
// set.
using KvFormCommandMapper =
    std::function<void(int id, CKvCmdTarget::CommandHandler run, CKvCmdTarget::UpdateHandler update)>;
void KvMapFormViewDialogs(CKvFormView* view, const KvFormCommandMapper& map);

class CKvFormFinder : public QObject {
  Q_OBJECT
 public:
  // The view's finder, made on first use.
  static CKvFormFinder* Of(CKvFormView* view);

  // Find (ask: the dialog first) or find next: the next data cell holding
  // the text becomes current and is brought into sight. True on a hit.
  bool FindCell(bool ask);
  // Replace in the selected range (or the whole table) after the dialog.
  // The number of cells changed.
  int OnEditReplace();
  bool CanFindNext() const { return !m_state.m_strFind.isEmpty(); }
  bool CanReplace() const;

  // The text the dialog proposes: the current cell's text, or the
  // characters selected in it.
  QString GetSelectedText() const;
  // The whole table in *pRange; true and the selected cells instead when
  // the anchor and the current cell are different cells of the data area.
  bool GetSelectedRange(KvCellRange* pRange) const;

  KvFindState m_state;

 private:
  explicit CKvFormFinder(CKvFormView* view);
  QString CellText(int row, int col) const;
  // Makes a data cell current (the selection with it, caret 0) and shows it.
  void GoToCell(KvCellPos cell);

  CKvFormView* m_pView;
};
