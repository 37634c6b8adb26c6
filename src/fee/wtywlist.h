#pragma once
// CWtywListView: the left pane of the daily business window, the receipts
// the cashier has taken on the window's date for its unit, one row per
// payment (key: the date, column 0 the customer code, column 4 the first
// month). Delete deletes the selected receipt under the payment's deletion
// rules, Ctrl+Q prints it again onto the receipt form; in browse mode the
// selected receipt shows in the entry form.
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/kvlistview.h"

class CWtywDoc;
class CWtywFrmView;

// Commands of the receipt list.
constexpr int ID_WTYW_OVERLAY_PRINT = 43125;  // "套打收费单", Ctrl+Q

class CWtywListView : public CKvListView {
  Q_OBJECT
 public:
  explicit CWtywListView(QWidget* parent = nullptr);

  CWtywDoc* GetDoc() const;
  CWtywFrmView* GetForm() const;

  // Columns and rows, then grid lines and full-row selection.
  void OnInitialUpdate() override;
  void GetDefaultColumns(QList<int>& widths, QStringList& titles) override;
  void GetColumns(QList<CKvColumn>& columns) override;
  // The rows of the date, cashier and unit, ordered by customer and first month.
  void FillList() override;
  // Starts an empty payment in the document (the form is not written).
  void ResetEntry();
  // The receipt of list item `item` (-1: the first selected) in the
  // document, then written into the form; no item: an empty payment.
  void ShowReceipt(int item);
  // Selects and shows every row of the payment (kno, t0); -1 when none.
  int SelectReceipt(const QString& kno, const QString& t0);

  // ---- The list's operations ----
  void PrepareContextMenu(QMenu* pPopup) override;
  void GetIconIds(QList<int>& ids) override;
  int GetColumnFormat(int nCol) override;
  bool IsCommandAllowed(int nID) override;
  void OnDeleteItem() override;
  void OnOverlayPrint();

 private:
  void OnItemChanged();
};
