/*
 * The list widget is the hub: menu, key and double-click input becomes a command id, which
 * RunCommand tests against selection and rights before a handler changes the stored topics. After
 * a stored change the handler calls Refill, which rebuilds the rows from the yearly database. The
 * check dialog owns two parallel lists, topic numbers and check states; Refill joins them to the
 * fresh rows by number and then replaces both. A check run writes its results into the state list
 * by row index and relies on a following Refill to show them, so the two lists must stay aligned
 * with the model's rows. The topic dialog must have LoadTopic called before it is run, and its
 * stored number is read back only after IDOK.
 */
#include "app/kvrelcheckdlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "formula/caculatechild.h"
#include "formula/kvvartable.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvvardlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvclipboard.h"
#include "util/kvdates.h"
#include "util/numbertext.h"
#include "ui/kvcmdmenu.h"
#include "ui/kvcurrentrow.h"

namespace {

const QString kRightCheck = QStringLiteral("0003");
const QString kRightTopics = QStringLiteral("0004");

// Without an application object no right is granted, so the commands that need one are refused.
bool HasRight(const QString& code) {
  CKvApp* app = GetKvApp();
  return app && app->HasRight(code);
}

// The result can be null, and a non-null database may still be closed, which is why readers such
// as Refill test both.
CKvDatabase* YearDatabase() {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}

// The icons of the four states: untested, no number, holds, fails.
QIcon StateIcon(int state) {
  static const QColor kColours[] = {QColor(160, 160, 160), QColor(230, 180, 0), QColor(0, 160, 60),
                                    QColor(210, 30, 30)};
  static QIcon icons[4];
  if (state < 0 || state > 3) state = 0;
  if (icons[state].isNull()) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kColours[state]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 12, 12);
    p.setPen(QPen(Qt::white, 2));
    if (state == 2) p.drawPolyline(QPolygon({QPoint(5, 8), QPoint(7, 11), QPoint(11, 5)}));
    if (state == 3) {
      p.drawLine(5, 5, 11, 11);
      p.drawLine(11, 5, 5, 11);
    }
    // The comma keeps both drawing calls under the one condition: the stroke and the dot together
    // form an exclamation mark.
    if (state == 1) p.drawLine(8, 4, 8, 9), p.drawPoint(8, 12);
    // Painting has to end before the pixmap is copied into the icon, because a pixmap should not
    // be shared while a painter is still active on it.
    p.end();
    icons[state] = QIcon(pm);
  }
  return icons[state];
}

}  // namespace

// ---- Model ------------------------------------------------------------------

int CKvRelTopicModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell is asked for children; the table is flat, so the answer is 0 there
  // and in columnCount.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CKvRelTopicModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CKvRelTopicModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const Row& r = m_rows.at(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return QString::number(r.no);
      case 1: return r.name;
      case 2: return r.formula;
      default: return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0) return StateIcon(r.state);
  // Gives the bare state number for a row, whatever the column, so that it can be read without
  // interpreting the icon.
  if (role == Qt::UserRole) return r.state;
  return {};
}

QVariant CKvRelTopicModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* kTitles[] = {"序号", "主题", "公式"};
  return section >= 0 && section < 3 ? QString::fromUtf8(kTitles[section]) : QVariant();
}

// The model reset makes the view drop its selection and current row. Whoever wants to keep a
// selection has to note it before this call and restore it afterwards, as Refill does.
void CKvRelTopicModel::SetRows(const QList<Row>& rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

// ---- List ---------------------------------------------------------------------

CKvRelCheckList::CKvRelCheckList(CKvRelCheckDlg* pDlg, QWidget* parent)
    : QTableView(parent), m_pDlg(pDlg), m_model(new CKvRelTopicModel(this)) {
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  KvKeepCurrentRowChosen(this);  // the row that looks current is the selected one
  setShowGrid(true);
  verticalHeader()->hide();
  setColumnWidth(0, 60);
  setColumnWidth(1, 250);
  setColumnWidth(2, 400);
  horizontalHeader()->setStretchLastSection(true);
}

QString CKvRelCheckList::GetClipboardName() const {
  CKvDatabase* db = YearDatabase();
  return db ? db->GetName() : QString();
}

// The selection model promises no row order, so the rows are sorted: copying then runs from top to
// bottom, and first() is the topmost selected row for the change and delete handlers.
QList<int> CKvRelCheckList::SelectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Replaces the selection. Rows outside the model are skipped, so callers may pass the -1 of
// RowOfNumber or of an emptied list; the old selection is cleared even then.
void CKvRelCheckList::SelectRows(const QList<int>& rows) {
  clearSelection();
  for (int r : rows) {
    if (r < 0 || r >= m_model->rowCount()) continue;
    selectionModel()->select(m_model->index(r, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < m_model->rowCount()) {
    // NoUpdate moves the current row without touching the selection; a selecting flag here could
    // reduce the several rows just selected to one.
    selectionModel()->setCurrentIndex(m_model->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    scrollTo(m_model->index(rows.first(), 0));
  }
}

int CKvRelCheckList::RowOfNumber(int no) const {
  const auto& rows = m_model->Rows();
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].no == no) return i;
  return -1;
}

void CKvRelCheckList::Refill(bool bKeepSelection) {
  QStringList selected;
  // Topic numbers are noted rather than row indexes, since a row may stand elsewhere after the
  // reload. This has to happen while the old rows are still in the model.
  for (int r : SelectedRows()) selected << QString::number(m_model->Rows().at(r).no);

  CSysCsRecordArray recs;
  // With no open database the record array stays empty, so the list and the dialog's states are
  // emptied too.
  if (CKvDatabase* db = YearDatabase(); db && db->IsOpen()) CSysCsRecord(db).SelectAll(kRelTopicGroup, &recs);

  QList<CKvRelTopicModel::Row> rows;
  QList<int> states, numbers;
  for (const CSysCsRecord& rec : recs) {
    CKvRelTopicModel::Row row;
    row.no = rec.CsN;
    row.name = rec.CsNa;
    row.formula = rec.CsVal;
    // Matching by number keeps a state with its topic when rows move. With numbers {1,2,3} and
    // states {2,3,0}, deleting topic 2 leaves numbers {1,3} and states {2,0}. A topic under a
    // number not seen before starts at 0, and so does one that was renumbered to such a number.
    const int known = m_pDlg->m_numbers.indexOf(rec.CsN);
    row.state = known >= 0 && known < m_pDlg->m_states.size() ? m_pDlg->m_states.at(known) : 0;
    rows << row;
    states << row.state;
    numbers << row.no;
  }
  m_model->SetRows(rows);
  // Both lists are replaced together from the same rows, which restores the rule that entry i of
  // each belongs to row i.
  m_pDlg->m_states = states;
  m_pDlg->m_numbers = numbers;

  if (bKeepSelection) {
    QList<int> again;
    for (int i = 0; i < rows.size(); ++i)
      if (selected.contains(QString::number(rows[i].no))) again << i;
    SelectRows(again);
  }
}

// Works in two passes: the first can only veto because of the selection, the clipboard or an empty
// list, the second decides by right. A command that passes the first and is not named in the
// second is allowed.
bool CKvRelCheckList::IsCommandAllowed(int id) const {
  const int selected = static_cast<int>(SelectedRows().size());
  // The list's own rules first.
  switch (id) {
    case kCmdCopy:
      if (selected == 0) return false;
      break;
    case kCmdPaste:
      if (!IsClipboardFormatAvailable(kClipFormat)) return false;
      break;
    case kCmdSelectAll:
      if (m_model->rowCount() == 0) return false;
      break;
    default: break;
  }
  switch (id) {
    case ID_NEW_ITEM: return HasRight(kRightTopics);
    // No selection is required here, because a check without selected rows covers the whole list.
    case ID_OPEN_ITEM: return HasRight(kRightCheck);
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM: return selected == 1 && HasRight(kRightTopics);
    case kCmdCut: return false;
    default: return true;
  }
}

bool CKvRelCheckList::RunCommand(int id) {
  // Tested here as well as in the menu, since keys and double clicks reach this method without
  // passing the menu. The result true means that the handler ran, not that the user confirmed its
  // dialog.
  if (!IsCommandAllowed(id)) return false;
  switch (id) {
    case ID_NEW_ITEM: OnNewItem(); break;
    case ID_OPEN_ITEM: OnOpenItem(); break;
    case ID_MODIFY_ITEM: OnModifyItem(); break;
    case ID_DELETE_ITEM: OnDeleteItem(); break;
    case kCmdCopy: OnCopy(); break;
    case kCmdPaste: OnPaste(); break;
    case kCmdSelectAll: selectAll(); break;
    default: return false;
  }
  return true;
}

void CKvRelCheckList::OnNewItem() {
  // Each stored topic is followed by a fresh dialog with the next proposed number, so several can
  // be entered in a row; cancelling or a failed load ends the loop.
  for (;;) {
    CKvRelTopicDlg dlg(true, 0, m_pDlg);
    if (!dlg.LoadTopic()) break;
    const int rc = m_pDlg->m_runTopicDialog ? m_pDlg->m_runTopicDialog(dlg) : dlg.DoModal();
    if (rc != IDOK) break;
    Refill(false);
    // The user may have overwritten the proposed number, so the row is found through the number
    // actually stored.
    SelectRows({RowOfNumber(dlg.GetNumber())});
  }
  setFocus();
}

void CKvRelCheckList::OnOpenItem() { m_pDlg->OnOK(); }

void CKvRelCheckList::OnModifyItem() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  CKvRelTopicDlg dlg(false, m_model->Rows().at(rows.first()).no, m_pDlg);
  if (dlg.LoadTopic()) {
    const int rc = m_pDlg->m_runTopicDialog ? m_pDlg->m_runTopicDialog(dlg) : dlg.DoModal();
    if (rc == IDOK) {
      Refill(false);
      // The number may have been changed in the dialog, and the row with it, so the old row index
      // is not reused.
      SelectRows({RowOfNumber(dlg.GetNumber())});
    }
  }
  setFocus();
}

void CKvRelCheckList::OnDeleteItem() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  const int row = rows.first();
  const int no = m_model->Rows().at(row).no;
  if (KvMessageBox(QStringLiteral("真的以删除此主题吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION, this) !=
      KVID_YES)
    return;
  try {
    CSysCsRecord(YearDatabase()).Delete(kRelTopicGroup, no);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return;
  }
  Refill(false);
  // Selects the row now standing in the deleted one's place, or the new last row. Deleting row 4
  // of five gives min(4, 3) = 3; deleting the only row gives min(0, -1) = -1, which SelectRows
  // skips.
  SelectRows({std::min(row, m_model->rowCount() - 1)});
  setFocus();
}

// Writes two lines per topic, name then formula, which is the layout OnPaste reads. The number is
// left out because pasted topics receive new ones.
void CKvRelCheckList::OnCopy() {
  QString text;
  for (int r : SelectedRows()) {
    const CKvRelTopicModel::Row& row = m_model->Rows().at(r);
    text += row.name + u'\n' + row.formula + u'\n';
  }
  SetClipboardText(text, kClipFormat);
}

void CKvRelCheckList::OnPaste() {
  QString text;
  if (!GetClipboardText(text, kClipFormat)) return;
  CKvDatabase* db = YearDatabase();
  QList<int> pasted;
  try {
    // All pasted topics or none: the numbers are taken under the write lock.
    CKvTransaction trans(db);
    // The highest number is read once and then counted up locally. If it is 7, the text
    // "A\nB\nC\nD\n" stores A with formula B as topic 8 and C with formula D as topic 9.
    int next = CKvRelCheckDlg::NextTopicNumber(db);
    CSysCsRecord store(db);
    // The shortest complete pair is two line breaks, an empty name and an empty formula, hence the
    // limit of 2. A remainder without a line break has no formula line and ends the loop.
    while (text.size() >= 2) {
      const qsizetype nl = text.indexOf(u'\n');
      if (nl < 0) break;
      const QString name = text.left(nl);
      text = text.mid(nl + 1);
      const qsizetype end = text.indexOf(u'\n');
      // The last formula may lack its closing line break; the rest of the text is then taken as
      // the formula and the loop ends.
      const QString formula = end < 0 ? text : text.left(end);
      text = end < 0 ? QString() : text.mid(end + 1);
      CSysCsRecord rec;
      rec.Set(kRelTopicGroup, next, name, formula);
      store.Insert(rec, db, dbFailOnError);
      pasted << next;
      ++next;
    }
    trans.Commit();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return;
  }
  Refill(false);
  QList<int> rows;
  for (int no : pasted) rows << RowOfNumber(no);
  SelectRows(rows);
}

void CKvRelCheckList::contextMenuEvent(QContextMenuEvent* event) {
  // The list menu with "检测" in place of "打开" and without "剪切".
  static const KvCommandEntry kEntries[] = {
      {ID_NEW_ITEM, "新增(&N)...\tCtrl+N"},   {ID_OPEN_ITEM, "检测"},
      {ID_MODIFY_ITEM, "修改(&S)...\tCtrl+M"}, {ID_DELETE_ITEM, "删除(&R)\tDelete"},
      {0, nullptr},                            {kCmdCopy, "复制(&C)\tCtrl+C"},
      {kCmdPaste, "粘贴(&P)\tCtrl+V"},         {kCmdSelectAll, "全选(&A)\tCtrl+A"},
  };
  // The callback lets the menu ask about each command with the same rules that RunCommand applies;
  // an id of 0 means there is nothing to run.
  const int id = KvTrackCommandMenu(this, event->globalPos(), kEntries, [this](int cmd) { return IsCommandAllowed(cmd); });
  if (id) RunCommand(id);
  event->accept();
}

// Letter keys count only with Ctrl; without it they keep id 0 and go on to the table view. Ctrl+C
// must be caught here, because the base class would copy just the current cell's text instead of
// whole topics.
void CKvRelCheckList::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int id = 0;
  switch (event->key()) {
    case Qt::Key_Delete: id = ID_DELETE_ITEM; break;
    case Qt::Key_C: id = ctrl ? kCmdCopy : 0; break;
    case Qt::Key_V: id = ctrl ? kCmdPaste : 0; break;
    case Qt::Key_N: id = ctrl ? ID_NEW_ITEM : 0; break;
    case Qt::Key_M: id = ctrl ? ID_MODIFY_ITEM : 0; break;
    case Qt::Key_A: id = ctrl ? kCmdSelectAll : 0; break;
    default: break;
  }
  if (id) {
    RunCommand(id);
    // The key is consumed even when the command was refused, so that the table view does not apply
    // its own meaning to it.
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void CKvRelCheckList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // A double click on the empty area below the rows has no valid index and starts no check.
  if (indexAt(event->position().toPoint()).isValid()) RunCommand(ID_OPEN_ITEM);
}

// ---- Topic dialog ---------------------------------------------------------------

CKvRelTopicDlg::CKvRelTopicDlg(bool bNew, int nNo, QWidget* parent)
    : CKvPosDlg(kDialogId, parent), m_bNew(bNew), m_nPrevNo(nNo) {
  setWindowTitle(bNew ? QStringLiteral("新增数据关系检测主题") : QStringLiteral("修改数据关系检测主题"));
  auto* grid = new QGridLayout(this);
  m_pNo = new CKvEdit(this);
  m_pName = new CKvEdit(this);
  m_pFormula = new CKvEdit(this);
  m_pNo->SetInputMask(QStringLiteral("STRING DIGIT"), 4);
  m_pName->SetInputMask(QStringLiteral("MDBSTRING"), 200);
  m_pFormula->SetInputMask(QStringLiteral("MDBSTRING"), 200);
  KvSetCtrlId(m_pNo, kNoId);
  KvSetCtrlId(m_pName, kNameId);
  KvSetCtrlId(m_pFormula, kFormulaId);
  grid->addWidget(new QLabel(QStringLiteral("序号："), this), 0, 0);
  grid->addWidget(m_pNo, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("主题："), this), 1, 0);
  grid->addWidget(m_pName, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("公式："), this), 2, 0);
  grid->addWidget(m_pFormula, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确定")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  grid->addLayout(buttons, 3, 0, 1, 2);
  resize(480, 160);
}

// The number proposed for a new topic is not reserved; CheckAndApply tests it again when storing.
// Messages use the parent as their owner, since this dialog is not yet shown.
bool CKvRelTopicDlg::LoadTopic() {
  CKvDatabase* db = YearDatabase();
  try {
    if (m_bNew) {
      m_strNo = QString::number(CKvRelCheckDlg::NextTopicNumber(db));
    } else {
      CSysCsRecord rec;
      if (CSysCsRecord(db).Select(kRelTopicGroup, m_nPrevNo, &rec) != 1) {
        KvMessageBox(QStringLiteral("无此主题！"), QString(), KVMB_OK | KVMB_ICONERROR, parentWidget());
        return false;
      }
      m_strNo = QString::number(rec.CsN);
      m_strName = rec.CsNa;
      m_strFormula = rec.CsVal;
    }
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), parentWidget());
    return false;
  }
  // Passes the loaded strings on to the edit fields; without it the dialog would open with empty
  // fields.
  UpdateData(false);
  return true;
}

void CKvRelTopicDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strNo = m_pNo->text();
    m_strName = m_pName->text();
    m_strFormula = m_pFormula->text();
  } else {
    m_pNo->setText(m_strNo);
    m_pName->setText(m_strName);
    m_pFormula->setText(m_strFormula);
  }
}

// Test and write share one transaction. A change is a delete of the old number followed by an
// insert, so renumbering needs no separate path: turning topic 5 into 8 requires that 8 is free,
// deletes 5 and inserts 8.
bool CKvRelTopicDlg::CheckAndApply() {
  const int no = TextToInt(m_strNo);
  CKvDatabase* db = YearDatabase();
  try {
    CKvTransaction trans(db);
    CSysCsRecord store(db);
    // A topic that keeps its number is not looked up, because the search would find the topic
    // itself and refuse the change.
    if (m_bNew || no != m_nPrevNo) {
      CSysCsRecord existing;
      if (store.Select(kRelTopicGroup, no, &existing) == 1) {
        // Rolled back before the message appears, so the transaction does not stay open while the
        // user reads it.
        trans.Rollback();
        KvMessageBox(QStringLiteral("此序号的主题已存在！"), QString(), KVMB_OK | KVMB_ICONERROR, this);
        m_pNo->setFocus();
        return false;
      }
    }
    if (!m_bNew) store.Delete(kRelTopicGroup, m_nPrevNo);
    CSysCsRecord rec;
    rec.Set(kRelTopicGroup, no, m_strName, m_strFormula);
    store.Insert(rec, db, dbFailOnError);
    trans.Commit();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  // Set only after the commit, so GetNumber does not report a number whose storing failed.
  m_nNo = no;
  return true;
}

// ---- Check dialog ---------------------------------------------------------------

CKvRelCheckDlg::CKvRelCheckDlg(QWidget* parent) : CKvDlg(kDialogId, parent) {
  setWindowTitle(QStringLiteral("数据关系检测..."));
  auto* layout = new QVBoxLayout(this);
  m_pList = new CKvRelCheckList(this, this);
  KvSetCtrlId(m_pList, kListId);
  layout->addWidget(m_pList, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("月份："), this));
  m_pMonth = new QComboBox(this);
  KvSetCtrlId(m_pMonth, kMonthId);
  row->addWidget(m_pMonth);
  row->addStretch();
  m_pVariables = CreateButton(kVariablesId, QStringLiteral("&V.变量表"));
  m_pCheck = CreateButton(IDOK, QStringLiteral("&S.检测"));
  m_pClose = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  for (QPushButton* b : {m_pVariables, m_pCheck, m_pClose}) row->addWidget(b);
  layout->addLayout(row);
  MapCommand(kVariablesId, [this] { OnVariables(); });
  resize(760, 420);
}

CKvDatabase* CKvRelCheckDlg::Database() const { return YearDatabase(); }

// Gaps are not filled: numbers 1, 2 and 7 give 8. For an empty group max would be Null, so the
// query yields 0 instead and the first topic gets 1.
int CKvRelCheckDlg::NextTopicNumber(CKvDatabase* pDb) {
  return static_cast<int>(
             QueryLong(pDb, QStringLiteral("Select iif(Count(*)>0,max(CsN),0) From SysCsTab Where Cs=%1")
                                .arg(kRelTopicGroup))) +
         1;
}

int CKvRelCheckDlg::StateOf(bool ok, double value) {
  if (!ok) return kNoNumber;
  return std::fabs(value) < 0.1 ? kHolds : kFails;
}

bool CKvRelCheckDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  CKvDatabase* db = Database();
  try {
    // Defaults are written only when no row with nSoft=0 exists, so variables edited earlier are
    // not overwritten on opening.
    if (db && db->IsOpen() && QueryLong(db, QStringLiteral("Select Count(*) From KvVar Where nSoft=0")) < 1) {
      CKvVarTable defaults;
      defaults.SetDefaults();
      defaults.Save(db);
    }
    m_pList->Refill(false);
  } catch (const CKvDbException&) {
    // A database error is shown but does not stop the dialog from opening; the month box is still
    // filled.
    KvShowException(QString(), std::current_exception(), this);
  }
  m_pMonth->clear();
  for (int m = 1; m <= 12; ++m) m_pMonth->addItem(QStringLiteral("%1月").arg(m, -3));
  // Box indexes start at 0, so the month text "03" becomes 3 - 1 = 2, the third entry.
  // CheckAndApply adds the 1 back.
  m_pMonth->setCurrentIndex(TextToInt(FormatNow(QStringLiteral("%m"))) - 1);
  return true;
}

void CKvRelCheckDlg::EnableControls(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(m_pVariables), static_cast<QWidget*>(m_pCheck),
                     static_cast<QWidget*>(m_pClose), static_cast<QWidget*>(m_pList),
                     static_cast<QWidget*>(m_pMonth)})
    w->setEnabled(on);
}

bool CKvRelCheckDlg::CheckAndApply() {
  const int month = m_pMonth->currentIndex() + 1;
  // With nothing chosen the box index is -1, which makes month 0.
  if (month < 1) {
    KvMessageBox(QStringLiteral("未选择月份！"), QString(), KVMB_OK | KVMB_ICONERROR, this);
    m_pMonth->setFocus();
    return false;
  }
  CKvDatabase* db = Database();
  CKvApp* app = GetKvApp();
  CCaculateChild calc;
  try {
    if (db && db->IsOpen()) calc.AttachDataFile(db->GetName());
    // Year and month together place the formulas in time: the year comes from the account set, the
    // month from the box.
    calc.m_grdDefault.m_nYear = app ? app->GetAccountSet()->GetYear() : 0;
    calc.m_grdDefault.m_nMonth = month;
    calc.m_grdDefault.m_nDay = 1;
    calc.m_varTable.m_nModule = 0;
    calc.m_varTable.m_nDocument = 0;
    if (db && db->IsOpen()) calc.m_varTable.Load(db);
  } catch (const CKvDbException&) {
    // Formulas that need the variables or the file give no number below.
  }
  calc.m_bComments = true;
  calc.m_bPassFilter = false;
  calc.Prepare();

  EnableControls(false);
  {
    CKvWaitSplash splash;
    QList<int> rows = m_pList->SelectedRows();
    // An empty selection means all topics. Refill(true) below restores only what was selected, so
    // a repeated check without a selection again covers the whole list.
    if (rows.isEmpty())
      for (int i = 0; i < m_pList->Model()->rowCount(); ++i) rows << i;
    for (int i : rows) {
      if (i >= m_states.size()) continue;
      const QString formula = m_pList->Model()->Rows().at(i).formula;
      // Reset for each topic, so a formula that fails cannot inherit the previous one's result.
      double value = 0;
      bool ok = false;
      try {
        // A topic without a formula states no relation: it gives no number,
        // never a pass.
        ok = !formula.trimmed().isEmpty() && calc.CalculateNumber(value, formula);
      } catch (...) {
        // Whatever a formula throws costs only that topic its number; the loop goes on with the
        // next.
        ok = false;
      }
      // Changes the dialog's list only, not the model. If row 4 holds topic 12 and gives 0.03,
      // entry 4 becomes 2, and Refill then finds number 12 at index 4 and shows its row as
      // holding.
      m_states[i] = StateOf(ok, value);
    }
    EnableControls(true);
    m_pList->Refill(true);
  }
  return false;
}

void CKvRelCheckDlg::OnVariables() {
  CKvDatabase* db = Database();
  CKvVarTable loaded;
  // Module 0 and document 0 select the same variables that CheckAndApply loads, so an edit here
  // takes effect at the next check.
  loaded.m_nModule = 0;
  loaded.m_nDocument = 0;
  try {
    loaded.Load(db);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    // Stops before the dialog opens; otherwise a table that failed to load could be edited and
    // saved over the stored variables.
    return;
  }
  CKvVarTableDlg dlg(loaded, this);
  const int rc = m_runVarDialog ? m_runVarDialog(dlg) : dlg.DoModal();
  if (rc != IDOK || dlg.GetResult().IsEqual(loaded)) return;
  CKvVarTable edited = dlg.GetResult();
  // The keys are set again on the edited copy, so that saving goes to the set that was loaded,
  // whatever keys the dialog's result carries.
  edited.m_nModule = 0;
  edited.m_nDocument = 0;
  try {
    edited.Save(db);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
  }
}
