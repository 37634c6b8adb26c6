/*
 * Lists one day's payments for one operator and unit, and keeps that list, the document and the
 * entry form in step. FillList builds the rows and runs again when a change notice touches PDS or
 * KH, so the operations here do not edit rows themselves. The texts of columns 0 and 4 identify a
 * payment for showing, deleting, printing and reselecting, so they must keep the stored values
 * unformatted. In browse mode a selection travels through OnItemChanged and ShowReceipt into the
 * document and from there into the form. While m_bRefilling is set, that path is cut.
 */
#include "fee/wtywlist.h"

#include <QAction>
#include <QHash>
#include <QMenu>

#include "app/kvapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtywdoc.h"
#include "fee/wtywform.h"
#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "util/kvexception.h"
#include "util/textfuncs.h"

CWtywListView::CWtywListView(QWidget* parent) : CKvListView(parent) {
  MapCommand(ID_WTYW_OVERLAY_PRINT, [this] { OnOverlayPrint(); });
  MapUpdate(ID_WTYW_OVERLAY_PRINT, [this](CKvCmdUI& ui) { ui.Enable(IsCommandEnabled(ui.GetID())); });
  connect(GetListCtrl(), &CKvListCtrl::itemChanged, this, [this] {
    // A refill clears and reselects rows; without this test those changes would load receipts into
    // the document halfway through.
    if (m_bRefilling) return;
    KvRunGuarded(QStringLiteral("显示收费单"), [this] { OnItemChanged(); }, this);
  });
  m_changes = CKvChangeSubscription([this](const KvChangeNotice& notice) { OnTablesChanged(notice); });
}

void CWtywListView::OnTablesChanged(const KvChangeNotice& notice) {
  CWtywDoc* doc = GetDoc();
  if (!doc || !notice.IsAbout(doc->m_pDb) || !(notice.Touches(QStringLiteral("PDS")) || notice.Touches(QStringLiteral("KH"))))
    return;
  // The selection is remembered by its key, not its row number, because rows may be inserted or
  // removed above it by the change being reported. When the payment no longer exists,
  // SelectReceipt finds nothing and the list ends up without a selection.
  const int item = GetFirstSelectedItem();
  const QString kno = item >= 0 ? GetListCtrl()->GetItemText(item, 0) : QString();
  const QString t0 = item >= 0 ? GetListCtrl()->GetItemText(item, 4) : QString();
  // Set before FillList and cleared only after the reselection, so that both steps are covered by
  // the test in the itemChanged handler.
  m_bRefilling = true;
  KvRunGuarded(QStringLiteral("读收费单"), [&] {
    FillList();
    if (item >= 0) SelectReceipt(kno, t0);
  }, this);
  m_bRefilling = false;
}

CWtywDoc* CWtywListView::GetDoc() const { return qobject_cast<CWtywDoc*>(GetDocument()); }

// Null without a document, and also when view 1 is not the entry form; callers test for it.
CWtywFrmView* CWtywListView::GetForm() const {
  CWtywDoc* doc = GetDoc();
  return doc ? dynamic_cast<CWtywFrmView*>(doc->FindView(1)) : nullptr;
}

void CWtywListView::GetDefaultColumns(QList<int>& widths, QStringList& titles) {
  widths = {60, 80, 150, 100, 80, 50, 70, 70, 80};
  titles = {QStringLiteral("客户码"), QStringLiteral("客户名"), QStringLiteral("住址"),
            QStringLiteral("电话"),   QStringLiteral("起始月"), QStringLiteral("月数"),
            QStringLiteral("收费"),   QStringLiteral("滞纳金"), QStringLiteral("交费合计")};
}

// Starts from the default columns and turns 6 to 8 into number columns with two decimals. Their
// content then comes from Row::values in FillList, not from Row::texts, so the two methods must
// change together.
void CWtywListView::GetColumns(QList<CKvColumn>& columns) {
  CKvListView::GetColumns(columns);
  // The three amounts carry their values.
  for (int c = 6; c < 9 && c < columns.size(); ++c)
    columns[c] = CKvColumn::Number(columns[c].m_strTitle, columns[c].m_nWidth, 2);
}

void CWtywListView::OnInitialUpdate() {
  KvRunGuarded(QStringLiteral("读收费单"), [this] { CKvListView::OnInitialUpdate(); }, this);
  GetListCtrl()->SetShowSelAlways(true);
  GetListCtrl()->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

// Clears the list first, so that without a document or an open database pointer it stays empty
// instead of showing the rows of an earlier state.
void CWtywListView::FillList() {
  CKvListCtrl* ctrl = GetListCtrl();
  ctrl->DeleteAllItems();
  CWtywDoc* doc = GetDoc();
  if (!doc || !doc->m_pDb) return;
  // The order must match the three question marks, T, OPR and SFDW; the same list is bound again
  // in the customer subquery below.
  const QVariantList day{doc->m_strDate, doc->m_operator.m_strOpno, doc->m_unit.m_sKno};
  CWtPdsArray payments;
  CWtPdsRec::LoadAll(QStringLiteral("Where T=? And OPR=? And SFDW=?"), QStringLiteral("Order By KNO,T0"),
                     payments, doc->m_pDb, day);
  // The customers of the day's receipts in one statement, however many
  // receipts there are; codes match as the engines compare them (ASCII
  // letters in either case, every other character as it is), the first row
  // of a code as a lookup by code finds it.
  CWtKhArray customers;
  CWtKhTable(doc->m_pDb)
      .LoadList(customers, QStringLiteral("Where KNO In (Select KNO From Pds Where T=? And OPR=? And SFDW=?)"),
                QString(), day);
  // Insertion is skipped for a key already present, which keeps the first row of a code. With rows
  // "a01" and "A01" both keys become "A01" and the row read first supplies the name.
  QHash<QString, CWtKhRec> byCode;
  for (const CWtKhRec& kh : std::as_const(customers))
    if (const QString key = UpperAsciiLetters(kh.m_sKno); !byCode.contains(key)) byCode.insert(key, kh);
  std::vector<CKvListModel::Row> rows;
  rows.reserve(payments.size());
  for (const CWtPdsRec& p : payments) {
    CWtKhRec kh;
    const auto found = byCode.constFind(UpperAsciiLetters(p.m_sKno));
    // A payment whose customer row is not found still gets its line, with a cleared customer
    // record behind the name, address and phone columns.
    if (found != byCode.constEnd())
      kh = found.value();
    else
      kh.Clear();
    CKvListModel::Row row;
    row.texts = {p.m_sKno, kh.m_sNa, kh.m_sAdr, kh.m_sTel, p.m_sT0, QString::number(p.m_nMn)};
    // Values are indexed by column, so the six leading zeros only fill the places of the text
    // columns. A charge of 120.00 with a late fee of 3.50 gives 123.50 in column 8; the total is
    // computed here, not read.
    row.values = {0, 0, 0, 0, 0, 0, p.m_dMy, p.m_dZn, p.m_dMy + p.m_dZn};
    row.image = 0;
    rows.push_back(std::move(row));
  }
  ctrl->SetRows(std::move(rows));
}

void CWtywListView::ResetEntry() {
  if (CWtywDoc* doc = GetDoc()) doc->ResetEntry();
}

// A negative item first falls back to the selected row, and only when there is none is the payment
// emptied. The document is filled before UpdateData(false), which copies it into the controls.
void CWtywListView::ShowReceipt(int item) {
  CWtywDoc* doc = GetDoc();
  if (!doc) return;
  if (item < 0) item = GetFirstSelectedItem();
  if (item < 0)
    doc->ResetEntry();
  else
    doc->LoadReceipt(GetListCtrl()->GetItemText(item, 0), GetListCtrl()->GetItemText(item, 4));
  if (CWtywFrmView* form = GetForm()) form->UpdateData(false);
}

// Replaces the selection rather than adding to it. When several rows carry the same key all are
// selected, and the index of the first is returned.
int CWtywListView::SelectReceipt(const QString& kno, const QString& t0) {
  int found = -1;
  GetListCtrl()->ClearSelection();
  for (int i = 0; i < GetListCtrl()->GetItemCount(); ++i) {
    if (GetListCtrl()->GetItemText(i, 0) != kno || GetListCtrl()->GetItemText(i, 4) != t0) continue;
    GetListCtrl()->SelectItem(i, true, true);
    GetListCtrl()->EnsureVisible(i);
    if (found < 0) found = i;
  }
  return found;
}

// Brings the selected receipt into the form, in browse mode only.
void CWtywListView::OnItemChanged() {
  CWtywDoc* doc = GetDoc();
  CWtywFrmView* form = GetForm();
  if (!doc || !form) return;
  // Reads the controls into the document first, so that m_bEntryMode tested next is the mode now
  // chosen in the form. In entry mode the method stops there and a payment being typed is not
  // overwritten.
  form->UpdateData(true);
  if (doc->m_bEntryMode) return;
  // With no row or several rows selected the form keeps what it shows.
  if (GetListCtrl()->GetSelectedCount() != 1) return;
  const int item = GetFirstSelectedItem();
  // A selection that settles on the receipt shown already changes nothing.
  const CKvListCtrl* ctrl = GetListCtrl();
  if (ctrl->GetItemText(item, 0) == doc->m_payment.m_sKno && ctrl->GetItemText(item, 4) == doc->m_payment.m_sT0 &&
      !doc->m_payment.m_sKno.isEmpty())
    return;
  ShowReceipt(item);
}

// The new entry and its separator are placed in front of the cut action, which serves as the
// anchor. The removal must therefore come last, since cut is itself among the entries removed.
void CWtywListView::PrepareContextMenu(QMenu* pPopup) {
  QAction* cut = nullptr;
  for (QAction* a : pPopup->actions())
    if (KvActionId(a) == ID_EDIT_CUT) cut = a;
  KvInsertMenuEntry(pPopup, cut, ID_WTYW_OVERLAY_PRINT, QStringLiteral("套打收费单"));
  pPopup->insertSeparator(cut);
  // Record and clipboard entries the receipt list has no use for.
  KvRemoveMenuEntries(pPopup, {ID_NEW_ITEM, ID_MODIFY_ITEM, ID_OPEN_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE});
}

void CWtywListView::GetIconIds(QList<int>& ids) { ids = {616}; }

int CWtywListView::GetColumnFormat(int nCol) { return nCol >= 5 ? LVCFMT_RIGHT : LVCFMT_LEFT; }

// Both receipt commands act on a single row, so a multiple selection disables them; deletion also
// needs the document's m_bCanPost. Other commands are not restricted here.
bool CWtywListView::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_DELETE_ITEM: {
      CWtywDoc* doc = GetDoc();
      return doc && doc->m_bCanPost && GetListCtrl()->GetSelectedCount() == 1;
    }
    case ID_WTYW_OVERLAY_PRINT: return GetListCtrl()->GetSelectedCount() == 1;
    default: return true;
  }
}

// Tests the permission again, asks, and deletes the payment identified by the document's date and
// the row's two key columns. The texts are read before the deletion because the refill replaces
// the rows.
void CWtywListView::OnDeleteItem() {
  CWtywDoc* doc = GetDoc();
  if (!doc || !IsCommandAllowed(ID_DELETE_ITEM)) return;
  int item = GetFirstSelectedItem();
  CWtPdsRec payment;
  payment.m_sT = doc->m_strDate;
  payment.m_sKno = GetListCtrl()->GetItemText(item, 0);
  payment.m_sT0 = GetListCtrl()->GetItemText(item, 4);
  const QString name = GetListCtrl()->GetItemText(item, 1);
  const QString question = QStringLiteral("真的要删除<%1>的收费单吗？").arg(name);
  if (KvMessageBox(question, QString(), KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES) return;
  const CKvApp* app = GetKvApp();
  // The deletion's commit refills the list.
  try {
    payment.Delete(doc->m_pDb, app ? app->GetOperatorNo() : QString());
  } catch (const CKvRefusal& refusal) {
    // Refused: the list stays as it is (an engine failure goes on to the edge).
    KvShowRefusal(refusal);
    return;
  }
  // The row that moved up into the freed place is selected, or the new last one. Deleting row 2 of
  // three leaves a count of 2, so item becomes 1; deleting the only row gives -1 and leads to the
  // last branch.
  if (item >= GetListCtrl()->GetItemCount()) item = GetListCtrl()->GetItemCount() - 1;
  if (item >= 0) {
    GetListCtrl()->SelectOnly(item);
    GetListCtrl()->EnsureVisible(item);
  } else if (!doc->m_bEntryMode) {
    // The receipt shown is gone and nothing takes its place.
    ShowReceipt(-1);
  }
}

void CWtywListView::OnOverlayPrint() {
  CWtywDoc* doc = GetDoc();
  if (!doc || !IsCommandAllowed(ID_WTYW_OVERLAY_PRINT)) return;
  // One row is certain to be selected here, as IsCommandAllowed requires it, so item is not tested
  // for -1.
  const int item = GetFirstSelectedItem();
  doc->PrintReceipt(GetListCtrl()->GetItemText(item, 0), GetListCtrl()->GetItemText(item, 4));
}
