/*
 * Lets the user choose a print template, edit its positioned text items and its paper size, and
 * print a grid for reading positions. The template box sets the list's template number; the list
 * then reads items and paper size from the database in Refill, gives the items to its model and
 * hands the size back to the dialog. Menu, keys, double click and Enter all reach the list through
 * RunCommand. The field dialog writes one item in a transaction, and the list is then read again
 * instead of being patched, so it shows what is stored. Numbers below 1000 belong to a module's
 * own fields, numbers from 1000 up to the user's.
 */
#include "app/kvprintlayoutdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvprintdc.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"
#include "ui/kvcmdmenu.h"

// ---- Model -------------------------------------------------------------------------

int CKvPrintItemModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent must give 0; Qt asks for the top level with an
  // invalid one.
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int CKvPrintItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 9; }

QStringList CKvPrintItemModel::RowTexts(const CKvPrintItem& item) {
  // The order of these nine texts is the column order: it must agree with kTitles, columnCount and
  // the widths set in CKvPrintItemList.
  return {QString::number(item.Kind),
          item.Name,
          QStringLiteral("(%1,%2)").arg(item.X).arg(item.Y),
          QString::number(item.Height),
          QString::number(item.Weight),
          item.Italic ? QStringLiteral("是") : QStringLiteral("否"),
          item.Underline ? QStringLiteral("有") : QStringLiteral("无"),
          item.Face,
          QString::number(item.WrapWidth)};
}

QVariant CKvPrintItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_items.size()) return {};
  // value() gives an empty string for a column outside the list, where at() would assert.
  if (role == Qt::DisplayRole) return RowTexts(m_items.at(index.row())).value(index.column());
  return {};
}

QVariant CKvPrintItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* kTitles[] = {"序号", "字域名称", "打印坐标", "字高", "字粗", "斜体", "下划线", "字样", "打印宽度"};
  return section >= 0 && section < 9 ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void CKvPrintItemModel::SetItems(const QList<CKvPrintItem>& items) {
  // The reset makes the view drop its selection and current row, so callers that want a row
  // selected call SelectRow after Refill.
  beginResetModel();
  m_items = items;
  endResetModel();
}

// ---- Print field dialog -------------------------------------------------------------

CKvPrintFieldDlg::CKvPrintFieldDlg(CKvDatabase* pDb, int nTemplate, int nItem, bool bNew, QWidget* parent)
    : CKvPosDlg(kDialogId, parent), m_pDb(pDb), m_nTemplate(nTemplate), m_nItem(nItem), m_bNew(bNew) {
  auto* grid = new QGridLayout(this);
  // Puts the label in the given column and the edit in the next, so the two fields of a row start
  // at columns 0 and 2.
  auto addEdit = [&](int id, const QString& label, int row, int col) {
    auto* edit = new CKvEdit(this);
    KvSetCtrlId(edit, id);
    grid->addWidget(new QLabel(label, this), row, col);
    grid->addWidget(edit, row, col + 1);
    return edit;
  };
  m_pNo = addEdit(kNoId, QStringLiteral("序号："), 0, 0);
  m_pName = addEdit(kNameId, QStringLiteral("名称："), 0, 2);
  m_pX = addEdit(kXId, QStringLiteral("横坐标："), 1, 0);
  m_pY = addEdit(kYId, QStringLiteral("纵坐标："), 1, 2);
  m_pHeight = addEdit(kHeightId, QStringLiteral("字高："), 2, 0);
  m_pWeight = addEdit(kWeightId, QStringLiteral("字粗："), 2, 2);
  m_pWrap = addEdit(kWrapId, QStringLiteral("打印宽度："), 3, 0);
  m_pFace = new QComboBox(this);
  KvSetCtrlId(m_pFace, kFaceId);
  m_pFace->addItems(FaceNames());
  grid->addWidget(new QLabel(QStringLiteral("字样："), this), 3, 2);
  grid->addWidget(m_pFace, 3, 3);
  m_pItalic = new QCheckBox(QStringLiteral("斜体"), this);
  m_pUnderline = new QCheckBox(QStringLiteral("下划线"), this);
  KvSetCtrlId(m_pItalic, kItalicId);
  KvSetCtrlId(m_pUnderline, kUnderlineId);
  grid->addWidget(m_pItalic, 4, 1);
  grid->addWidget(m_pUnderline, 4, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确定")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  grid->addLayout(buttons, 5, 0, 1, 4);

  m_pNo->SetInputMask(QStringLiteral("NUMBER 1"), 4, 0);
  m_pName->SetInputMask(QStringLiteral("MDBSTRING"), 50);
  m_pX->SetInputMask(QStringLiteral("NUMBER 1"), 5, 0);
  m_pY->SetInputMask(QStringLiteral("NUMBER 1"), 5, 0);
  m_pHeight->SetInputMask(QStringLiteral("NUMBER 1"), 4, 0);
  m_pWeight->SetInputMask(QStringLiteral("NUMBER 100 900"), 3, 0);
  m_pWrap->SetInputMask(QStringLiteral("NUMBER 0"), 3, 0);
}

QStringList CKvPrintFieldDlg::FaceNames() {
  return {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体_GB2312"), QStringLiteral("仿宋_GB2312")};
}

// Must run before each showing. For a new item only the number is set here: m_item still holds
// what CheckAndApply stored last, which is how the other values carry over to the next item.
bool CKvPrintFieldDlg::Prepare() {
  try {
    if (m_bNew) {
      setWindowTitle(QStringLiteral("增加打印字域"));
      // Max over no rows is Null, hence the iif with 0. The next number is one above the highest
      // but at least 1000: after 1003 comes 1004, while a template with nothing above 12 starts at
      // 1000.
      const long last =
          QueryLong(m_pDb, QStringLiteral("Select iif(Count(*)>0,Max(CsN),0) From SysCsTab Where Cs=%1").arg(m_nTemplate));
      m_item.Kind = std::max(1000L, last + 1);
    } else {
      setWindowTitle(QStringLiteral("修改打印字域属性"));
      // The row can be gone by now, as the list shows what was read at its last Refill.
      if (m_item.Load(m_nTemplate, m_nItem, m_pDb) != 1) {
        KvMessageBox(QStringLiteral("该字域不存在！"), QString(), KVMB_OK, parentWidget());
        return false;
      }
    }
  } catch (const CKvDbException&) {
    // The dialog itself is not on the screen yet, so messages belong to its parent.
    KvShowException(QString(), std::current_exception(), parentWidget());
    return false;
  }
  m_strNo = QString::number(m_item.Kind);
  m_strX = QString::number(m_item.X);
  m_strY = QString::number(m_item.Y);
  m_strHeight = QString::number(m_item.Height);
  m_strWeight = QString::number(m_item.Weight);
  m_strName = m_item.Name;
  m_strWrap = QString::number(m_item.WrapWidth);
  // The strings must be set before this, as DoDataExchange copies them into the edits. The face
  // and the check boxes are not part of that exchange and are set directly below.
  UpdateData(false);
  // A stored face that is not offered gives -1 and leaves the box empty; CheckAndApply then saves
  // the face of a default CKvPrintItem.
  m_pFace->setCurrentIndex(FaceNames().indexOf(m_item.Face));
  m_pItalic->setChecked(m_item.Italic != 0);
  m_pUnderline->setChecked(m_item.Underline != 0);
  // A module's field keeps its number and name.
  const bool moduleField = m_item.Kind < 1000;
  m_pNo->setReadOnly(moduleField);
  m_pName->setReadOnly(moduleField);
  (moduleField ? m_pX : m_pNo)->setFocus();
  return true;
}

// True reads the seven edits into their strings, false writes the strings into the edits. A new
// edit field needs its pair here, or its text reaches neither side.
void CKvPrintFieldDlg::DoDataExchange(bool saveAndValidate) {
  const std::pair<CKvEdit*, QString*> pairs[] = {{m_pNo, &m_strNo},         {m_pX, &m_strX},
                                                 {m_pY, &m_strY},           {m_pHeight, &m_strHeight},
                                                 {m_pWeight, &m_strWeight}, {m_pName, &m_strName},
                                                 {m_pWrap, &m_strWrap}};
  for (const auto& [edit, text] : pairs) {
    if (saveAndValidate) *text = edit->text();
    else edit->setText(*text);
  }
}

// Works on the m_str strings, not on the edits, so the exchange with saveAndValidate true must
// have taken place. False means that nothing was saved and the user has been told why.
bool CKvPrintFieldDlg::CheckAndApply() {
  const int no = kvnum::ScanIntInRange(m_strNo);
  if (m_bNew && no < 1000) {
    KvMessageBox(QStringLiteral("用户自定义字域的序号应不小于1000！"), QString(), KVMB_OK, this);
    m_pNo->setFocus();
    return false;
  }
  // A copy, so that m_item stays as it was when the number is taken or the database fails.
  CKvPrintItem item = m_item;
  item.Kind = no;
  item.X = kvnum::ScanIntInRange(m_strX);
  item.Y = kvnum::ScanIntInRange(m_strY);
  item.Height = kvnum::ScanIntInRange(m_strHeight);
  item.Weight = kvnum::ScanIntInRange(m_strWeight);
  item.Name = m_strName;
  item.WrapWidth = TextToInt(m_strWrap);
  item.Face = m_pFace->currentIndex() >= 0 ? m_pFace->currentText() : CKvPrintItem().Face;
  item.Italic = m_pItalic->isChecked() ? 1 : 0;
  item.Underline = m_pUnderline->isChecked() ? 1 : 0;
  try {
    CKvTransaction trans(m_pDb);
    // An item that keeps its number would find its own row and count as a duplicate, so it is not
    // checked. Changing 1002 to 1005 does ask whether 1005 is free.
    if ((m_bNew || no != m_nItem) &&
        QueryLong(m_pDb, QStringLiteral("Select Count(*) From SysCsTab Where Cs=%1 And CsN=%2").arg(m_nTemplate).arg(no)) >
            0) {
      // Ends the transaction before the message box, which would otherwise hold it open until the
      // user answers.
      trans.Rollback();
      KvMessageBox(QStringLiteral("字域序号重复！"), QString(), KVMB_OK, this);
      m_pNo->setFocus();
      return false;
    }
    // The old row goes by its old number and the item is written under the new one, which also
    // covers renumbering. Both steps share one transaction and are committed together.
    if (!m_bNew) CSysCsRecord(m_pDb).Delete(m_nTemplate, m_nItem);
    item.Save(m_nTemplate, m_pDb);
    trans.Commit();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  // The callers take the number from m_item to select the saved row. m_nItem follows it, so a
  // further change through this dialog would address the row now stored.
  m_item = item;
  m_nItem = no;
  return true;
}

// ---- Item list -----------------------------------------------------------------------

CKvPrintItemList::CKvPrintItemList(CKvSpecialPrintDlg* pDlg, QWidget* parent)
    : QTableView(parent), m_pDlg(pDlg), m_model(new CKvPrintItemModel(this)) {
  // The model comes first: the column widths below need its columns, and the selection model
  // belongs to it.
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  verticalHeader()->hide();
  const int widths[] = {60, 150, 120, 60, 60, 60, 60, 120, 150};
  for (int i = 0; i < 9; ++i) setColumnWidth(i, widths[i]);
}

QString CKvPrintItemList::GetClipboardName() const { return m_pDb ? m_pDb->GetName() : QString(); }

QList<int> CKvPrintItemList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows << i.row();
  // selectedRows() gives no fixed order; sorting makes first() the topmost selected row, the one
  // that OnModifyItem opens.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The selection is cleared before the range test, so -1, as RowOfNumber gives for an unknown
// number, simply leaves nothing selected.
void CKvPrintItemList::SelectRow(int row) {
  clearSelection();
  if (row < 0 || row >= m_model->rowCount()) return;
  selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // NoUpdate moves the current row for the keyboard without touching the selection made above.
  selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
  scrollTo(m_model->index(row, 0));
}

int CKvPrintItemList::RowOfNumber(int no) const {
  for (int i = 0; i < m_model->Items().size(); ++i)
    if (m_model->Items()[i].Kind == no) return i;
  return -1;
}

void CKvPrintItemList::Refill() {
  QList<CKvPrintItem> items;
  CKvPrintJob job;
  // Without a template or an open database nothing is read: the list becomes empty and the paper
  // size is that of a fresh CKvPrintJob.
  if (m_nTemplate >= 0 && m_pDb && m_pDb->IsOpen()) {
    KvRunGuarded(QString(), [&] {
      CKvPrintItem scratch;
      if (scratch.LoadLayout(m_nTemplate, items, m_pDb) == 0) {
        // The module writes the template's default layout.
        QList<int> ids;
        QStringList names;
        // Called for its effect on the database; the returned ids and names are not used. The
        // layout is then read a second time.
        if (CKvApp* app = GetKvApp()) app->GetPrintTemplates(false, m_nTemplate, ids, names, m_pDb);
        items.clear();
        scratch.LoadLayout(m_nTemplate, items, m_pDb);
      }
      job.LoadPaperSize(m_nTemplate, m_pDb);
    }, this);
  }
  // Outside the guarded block, so that list and paper box are also updated after a failed read and
  // do not go on showing the previous template.
  m_model->SetItems(items);
  m_pDlg->ShowPaper(job.m_nPaperWidth, job.m_nPaperLength);
}

// Without a template every command is refused, the chart included. Deleting needs exactly one
// selected row with a number from 1000 up. Ids not named here count as allowed, but RunCommand
// still answers false to those it does not know.
bool CKvPrintItemList::IsCommandAllowed(int id) const {
  if (m_nTemplate < 0) return false;
  const QList<int> rows = SelectedRows();
  switch (id) {
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM: return !rows.isEmpty();
    case ID_DELETE_ITEM: return rows.size() == 1 && m_model->Items().at(rows.first()).Kind >= 1000;
    default: return true;
  }
}

bool CKvPrintItemList::RunCommand(int id) {
  // Tested here as well as in the menu, because keys, double click and Enter do not pass through
  // the menu. True means that the command was started, not that the user completed it.
  if (!IsCommandAllowed(id)) return false;
  switch (id) {
    case ID_NEW_ITEM: OnNewItem(); break;
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM: OnModifyItem(); break;
    case ID_DELETE_ITEM: OnDeleteItem(); break;
    case kvspecial::kPrintChart: OnPrintChart(); break;
    case kvspecial::kRestoreDefaults: OnRestoreDefaults(); break;
    default: return false;
  }
  return true;
}

void CKvPrintItemList::OnNewItem() {
  CKvPrintFieldDlg dlg(m_pDb, m_nTemplate, 0, true, m_pDlg);
  // The same dialog object is shown again after each OK until the user cancels, so several items
  // can be entered in a row: once 1000 is saved, Prepare offers 1001.
  for (;;) {
    if (!dlg.Prepare()) break;
    const int rc = m_pDlg->m_runFieldDialog ? m_pDlg->m_runFieldDialog(dlg) : dlg.DoModal();
    if (rc != IDOK) break;
    Refill();
    SelectRow(RowOfNumber(dlg.m_item.Kind));
  }
  setFocus();
}

void CKvPrintItemList::OnModifyItem() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  // With several rows selected only the topmost is changed.
  CKvPrintFieldDlg dlg(m_pDb, m_nTemplate, m_model->Items().at(rows.first()).Kind, false, m_pDlg);
  if (dlg.Prepare() && (m_pDlg->m_runFieldDialog ? m_pDlg->m_runFieldDialog(dlg) : dlg.DoModal()) == IDOK) {
    Refill();
    SelectRow(RowOfNumber(dlg.m_item.Kind));
  }
  setFocus();
}

void CKvPrintItemList::OnDeleteItem() {
  const QList<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const int row = rows.first();
  const int no = m_model->Items().at(row).Kind;
  if (no < 1000) return;
  if (!KvRunGuarded(QString(), [&] { CSysCsRecord(m_pDb).Delete(m_nTemplate, no); }, this)) return;
  Refill();
  // The row below moves up into the deleted place and is selected. Deleting row 4 of five leaves
  // four rows, so min(4, 3) selects the new last one; deleting the only row gives -1 and selects
  // nothing.
  SelectRow(std::min(row, m_model->rowCount() - 1));
}

void CKvPrintItemList::OnPrintChart() {
  CKvCoordChartPrint job;
  job.m_strJobKind = QStringLiteral("坐标图");
  job.Print(ID_FILE_PRINT_DIRECT);
}

void CKvPrintItemList::OnRestoreDefaults() {
  if (KvMessageBox(QStringLiteral("真的要恢复默认值值？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION, this) != KVID_YES)
    return;
  KvRunGuarded(QString(), [&] {
    QList<int> ids;
    QStringList names;
    // The same call as in Refill, but made although the template already has items.
    if (CKvApp* app = GetKvApp()) app->GetPrintTemplates(false, m_nTemplate, ids, names, m_pDb);
  }, this);
  // Also runs after a failure, so the list shows what the database holds now.
  Refill();
}

void CKvPrintItemList::contextMenuEvent(QContextMenuEvent* event) {
  // The keys named after the tabs are only text here; keyPressEvent carries them out, so a change
  // must be made in both places.
  static const KvCommandEntry kEntries[] = {
      {ID_NEW_ITEM, "新增(&N)...\tCtrl+N"},
      {ID_OPEN_ITEM, "打开(&O)...\tCtrl+O"},
      {ID_MODIFY_ITEM, "修改(&S)...\tCtrl+M"},
      {ID_DELETE_ITEM, "删除(&R)\tDelete"},
      {0, nullptr},
      {kvspecial::kPrintChart, "打印坐标图"},
      {kvspecial::kRestoreDefaults, "恢复默认值"},
  };
  const int id = KvTrackCommandMenu(this, event->globalPos(), kEntries, [this](int cmd) { return IsCommandAllowed(cmd); });
  if (id) RunCommand(id);
  event->accept();
}

void CKvPrintItemList::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int id = 0;
  switch (event->key()) {
    case Qt::Key_Delete: id = ID_DELETE_ITEM; break;
    // Without Ctrl the id stays 0 and the letter goes on to the table view, which uses typed
    // letters to search its rows.
    case Qt::Key_N: id = ctrl ? ID_NEW_ITEM : 0; break;
    case Qt::Key_M: id = ctrl ? ID_MODIFY_ITEM : 0; break;
    case Qt::Key_O: id = ctrl ? ID_OPEN_ITEM : 0; break;
    default: break;
  }
  if (id) {
    RunCommand(id);
    // Accepted even if RunCommand refused, so Delete on a module's field does nothing and goes no
    // further.
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void CKvPrintItemList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // A double click on the empty area below the rows opens nothing.
  if (indexAt(event->position().toPoint()).isValid()) RunCommand(ID_OPEN_ITEM);
}

// ---- Dialog ------------------------------------------------------------------------------

CKvSpecialPrintDlg::CKvSpecialPrintDlg(CKvDatabase* pDb, QWidget* parent) : CKvDlg(kDialogId, parent), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("特殊打印设置"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("打印模板："), this));
  m_pTemplates = new QComboBox(this);
  KvSetCtrlId(m_pTemplates, kTemplateId);
  top->addWidget(m_pTemplates, 1);
  m_pPaper = new QComboBox(this);
  m_pPaper->setEditable(true);
  // Keeps typed sizes out of the box's list, whose indexes must stay those of PaperSizes() for
  // ShowPaper.
  m_pPaper->setInsertPolicy(QComboBox::NoInsert);
  KvSetCtrlId(m_pPaper, kPaperBoxId);
  top->addWidget(m_pPaper, 1);
  m_pPaperButton = CreateButton(kPaperButtonId, QStringLiteral("纸张"));
  m_pPaperCancel = CreateButton(kPaperCancelId, QStringLiteral("取消"));
  top->addWidget(m_pPaperButton);
  top->addWidget(m_pPaperCancel);
  layout->addLayout(top);
  m_pList = new CKvPrintItemList(this, this);
  m_pList->m_pDb = pDb;
  KvSetCtrlId(m_pList, kListId);
  layout->addWidget(m_pList, 1);
  MapCommand(kPaperButtonId, [this] { OnPaperButton(); });
  MapCommand(kPaperCancelId, [this] { OnPaperCancel(); });
  // activated comes only from the user's choice, not from setCurrentIndex, so filling the box in
  // OnInitDialog does not read a template.
  connect(m_pTemplates, qOverload<int>(&QComboBox::activated), this, [this](int) { OnTemplateCloseUp(); });
  resize(900, 480);
}

QStringList CKvSpecialPrintDlg::PaperSizes() {
  // Each entry must begin with "width x length" in 0.1 mm, in exactly the spacing PaperSizeText
  // builds, or a stored size no longer finds its name.
  return {QStringLiteral("3556 x 2794 宽行打印纸"), QStringLiteral("2100 x 2970 A4纸"),
          QStringLiteral("2970 x 4200 A3纸"),       QStringLiteral("1480 x 2100 A5纸"),
          QStringLiteral("1820 x 2570 B5纸"),       QStringLiteral("2600 x 3680 8开"),
          QStringLiteral("1840 x 2600 16开"),       QStringLiteral("1400 x 2030 大32开")};
}

QString CKvSpecialPrintDlg::PaperSizeText(int width, int length, int* pIndex) {
  // 2100 and 2970 give "2100 x 2970 A4纸" with index 1; 2000 and 3000 match no entry and give "2000
  // x 3000 自定义" with -1. Comparing only the beginning is enough for sizes that ParsePaperText
  // accepts, as a shortened length such as 297 is below its minimum of 500.
  const QString text = QStringLiteral("%1 x %2").arg(width).arg(length);
  const QStringList sizes = PaperSizes();
  int index = -1;
  for (int i = 0; i < sizes.size() && index < 0; ++i)
    if (sizes[i].startsWith(text)) index = i;
  if (pIndex) *pIndex = index;
  return index >= 0 ? sizes[index] : text + QStringLiteral(" 自定义");
}

// "2100x2970" gives width 2100, then everything up to the next digit is skipped and 2970 is read
// as the length. A width alone leaves length 0 and is refused as too small. The two results are
// written only on success.
QString CKvSpecialPrintDlg::ParsePaperText(const QString& typed, int* pWidth, int* pLength) {
  QString text = typed;
  while (!text.isEmpty() && text.front() == u' ') text.remove(0, 1);
  int used = 0;
  const int width = kvnum::ScanIntInRange(text, &used);
  const QString widthText = QString::number(width);
  // The width is cut off below by the length of its own digits, so the text must begin with
  // exactly these. A width typed with a leading zero, such as 02100, fails here.
  if (used == 0 || !text.startsWith(widthText)) return QStringLiteral("未录入有效的纸张宽度！");
  QString rest = text.mid(widthText.size());
  qsizetype i = 0;
  while (i < rest.size() && !rest[i].isDigit()) ++i;
  rest = rest.mid(i);
  const int length = rest.isEmpty() ? 0 : kvnum::ScanIntInRange(rest);
  // 500 is 50 mm, the smallest width and length accepted.
  if (width < 500 || length < 500) return QStringLiteral("纸张太小！");
  *pWidth = width;
  *pLength = length;
  return QString();
}

bool CKvSpecialPrintDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  QList<int> ids;
  QStringList names;
  KvRunGuarded(QString(), [&] {
    if (CKvApp* app = GetKvApp()) app->GetPrintTemplates(false, -1, ids, names, m_pDb);
  }, this);
  m_templateIds = ids;
  m_pTemplates->clear();
  // The number is padded to five characters, so 12 becomes "12   " before the name. ReadTemplate
  // takes it back from the first four characters, so numbers must not have more than four digits.
  for (int i = 0; i < ids.size(); ++i) m_pTemplates->addItem(QStringLiteral("%1").arg(ids[i], -5) + names.value(i));
  if (m_pTemplates->count() > 0) m_pTemplates->setCurrentIndex(0);
  m_pPaper->clear();
  m_pPaper->addItems(PaperSizes());
  // ReadTemplate does nothing when the number is unchanged, and -1 is both the list's starting
  // value and the result of an empty box; -2 differs from both and forces the first Refill.
  m_pList->m_nTemplate = -2;  // read and fill whatever is chosen
  ReadTemplate();
  EnableForEditing();
  return true;
}

void CKvSpecialPrintDlg::ReadTemplate() {
  const int index = m_pTemplates->currentIndex();
  const int no = index < 0 ? -1 : TextToInt(m_pTemplates->itemText(index).left(4));
  // Choosing the same template again does not read it anew.
  if (no == m_pList->m_nTemplate) return;
  m_pList->m_nTemplate = no;
  m_pList->Refill();
}

void CKvSpecialPrintDlg::OnTemplateCloseUp() { ReadTemplate(); }

void CKvSpecialPrintDlg::ShowPaper(int width, int length) {
  int index = -1;
  m_strPaper = PaperSizeText(width, length, &index);
  if (index >= 0) m_pPaper->setCurrentIndex(index);
  else m_pPaper->setCurrentIndex(-1);
  // Must come last: changing the index of an editable box replaces its text, and index -1 clears
  // it, which would lose a custom size.
  m_pPaper->setEditText(m_strPaper);
}

// While the paper size is edited, the template box and the list are locked, so the size is saved
// to the template for which editing began.
void CKvSpecialPrintDlg::EnableForEditing() {
  m_pTemplates->setEnabled(!m_bEditingPaper);
  m_pList->setEnabled(!m_bEditingPaper);
  m_pPaper->setEnabled(m_bEditingPaper);
  m_pPaperCancel->setVisible(m_bEditingPaper);
  m_pPaperCancel->setEnabled(m_bEditingPaper);
  m_pPaperButton->setText(m_bEditingPaper ? QStringLiteral("确认") : QStringLiteral("纸张"));
}

// One button with two roles: the first press opens the paper box for editing, the second checks
// and saves. After a refused text or a failed save the editing goes on with the typed text kept.
void CKvSpecialPrintDlg::OnPaperButton() {
  if (!m_bEditingPaper) {
    if (m_pList->m_nTemplate <= 0) return;
    m_bEditingPaper = true;
    EnableForEditing();
    m_pPaper->setFocus();
    return;
  }
  m_strPaper = m_pPaper->currentText();
  int width = 0, length = 0;
  const QString error = ParsePaperText(m_strPaper, &width, &length);
  if (!error.isEmpty()) {
    KvMessageBox(error, QString(), KVMB_OK | KVMB_ICONERROR, this);
    m_pPaper->setFocus();
    return;
  }
  CKvPrintJob job;
  job.m_nPaperWidth = width;
  job.m_nPaperLength = length;
  const bool saved = KvRunGuarded(QString(), [&] {
    CKvTransaction trans(m_pDb);
    job.SavePaperSize(m_pList->m_nTemplate, m_pDb);
    trans.Commit();
  }, this);
  if (!saved) {
    m_pPaper->setFocus();
    return;
  }
  // Shows the stored size in the standard form: a typed "2100x2970" turns into the A4 entry.
  ShowPaper(width, length);
  m_bEditingPaper = false;
  EnableForEditing();
}

// The old size is not remembered but read again from the database; if that fails, the size of a
// fresh CKvPrintJob is shown. Editing ends in either case.
void CKvSpecialPrintDlg::OnPaperCancel() {
  CKvPrintJob job;
  KvRunGuarded(QString(), [&] { job.LoadPaperSize(m_pList->m_nTemplate, m_pDb); }, this);
  ShowPaper(job.m_nPaperWidth, job.m_nPaperLength);
  m_bEditingPaper = false;
  EnableForEditing();
}

bool CKvSpecialPrintDlg::CheckAndApply() {
  // RunCommand does not know about the paper editing, and a disabled list would still run the
  // command, so the test is needed here.
  if (!m_bEditingPaper) m_pList->RunCommand(ID_MODIFY_ITEM);
  return false;
}

// ---- Coordinate chart ----------------------------------------------------------------------

void CKvCoordChartPrint::OnPrint(CKvPrintDC* pDC, CKvPrintInfo*) {
  // The squares of a 5 mm grid, each 0.1 mm larger so that neighbours share
  // their edges.
  for (int x = 50; x <= 1950; x += 50)
    for (int y = 50; y <= 2350; y += 50)
      pDC->DrawRect(QRect(pDC->ToDeviceX(x), pDC->ToDeviceY(y), pDC->ToDeviceX(51), pDC->ToDeviceY(51)));
  // The scales: the vertical one down the left edge, the horizontal one
  // along the top, every 20 mm, placed as print items are.
  CKvPrintItem label;
  label.Kind = 1000;
  // The last squares start at 1950 and 2350 and are about 50 wide, so the grid ends at 2000 across
  // and 2400 down, where the two scales end too. Each number stands 1 mm above the line it names:
  // 200 is placed at Y 190.
  for (int v = 200; v <= 2400; v += 200) {
    label.Name = QString::number(v);
    label.X = 0;
    label.Y = v - 10;
    DrawPrintItem(pDC, label);
  }
  // Here the numbers start 2 mm left of their line, 200 at X 180, and 2 mm below the top.
  for (int v = 200; v <= 2000; v += 200) {
    label.Name = QString::number(v);
    label.X = v - 20;
    label.Y = 20;
    DrawPrintItem(pDC, label);
  }
}
