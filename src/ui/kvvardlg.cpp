/*
 * Lets the user edit a table of formula variables on a working copy. The table dialog hands its
 * input to the list, whose model owns the copy that the operations change, and CheckAndApply takes
 * that copy as the result. To add or change one variable, the list fills a second dialog's
 * members, runs it and writes them to the table itself after IDOK. The model cannot notice table
 * changes, so each operation has to call Refill and then announce the new state through
 * stateChanged, which drives the dialog's buttons. Menu and keys pass through RunCommand and its
 * enabled check, while the buttons call the operations directly.
 */
#include "ui/kvvardlg.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "util/kvclipboard.h"
#include "util/kvnumtext.h"
#include "ui/kvcmdmenu.h"

namespace {

// Commands of the list's context menu.
constexpr int kCmdCopy = 57634;
constexpr int kCmdPaste = 57637;
constexpr int kCmdSelectAll = 57642;

const char kNameMask[] = "STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#abcdefghijklmnopqrstuvwxyz";

}  // namespace

// ---------------------------------------------------------------------------
// CKvVarDlg

CKvVarDlg::CKvVarDlg(const QString& caption, const QString& oldName, QWidget* parent)
    : CKvDlg(IDD_VAR_EDIT, parent), m_strCaption(caption), m_strOldName(oldName), m_bNew(oldName.isEmpty()) {
  m_pName = new CKvEdit(this);
  m_pName->SetInputMask(QString::fromLatin1(kNameMask));
  KvSetCtrlId(m_pName, IDC_VAR_NAME);
  m_pExpression = new CKvTextEdit(this);
  KvSetCtrlId(m_pExpression, IDC_VAR_EXPRESSION);
  m_pText = new QRadioButton(QStringLiteral("字符"), this);
  KvSetCtrlId(m_pText, IDC_VAR_TYPE_TEXT);
  m_pNumber = new QRadioButton(QStringLiteral("数值"), this);
  KvSetCtrlId(m_pNumber, IDC_VAR_TYPE_NUMBER);
  m_pAuto = new QRadioButton(QStringLiteral("自动"), this);
  KvSetCtrlId(m_pAuto, IDC_VAR_TYPE_AUTO);
  m_pNote = new CKvEdit(this);
  KvSetCtrlId(m_pNote, IDC_VAR_NOTE);
  QPushButton* ok = CreateButton(IDC_VAR_OK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("变量名:"), this), 0, 0);
  grid->addWidget(m_pName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("变量值:"), this), 1, 0, Qt::AlignTop);
  grid->addWidget(m_pExpression, 1, 1);
  auto* types = new QHBoxLayout;
  for (QRadioButton* b : {m_pText, m_pNumber, m_pAuto}) types->addWidget(b);
  types->addStretch();
  grid->addWidget(new QLabel(QStringLiteral("类  型:"), this), 2, 0);
  grid->addLayout(types, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("说  明:"), this), 3, 0);
  grid->addWidget(m_pNote, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  m_pExpression->setMinimumSize(360, 90);

  // Typing goes into the fields at once.
  connect(m_pName, &QLineEdit::textChanged, this, [this](const QString& t) { m_strName = t; });
  connect(m_pNote, &QLineEdit::textChanged, this, [this](const QString& t) { m_strNote = t; });
  // QPlainTextEdit's signal carries no text, unlike QLineEdit's, so the text is fetched from the
  // control.
  connect(m_pExpression, &QPlainTextEdit::textChanged, this,
          [this] { m_strExpression = m_pExpression->toPlainText(); });
  // clicked comes from the user's clicks and not from setChecked, so the setChecked calls in
  // OnTypeClicked and DoDataExchange do not lead back here.
  connect(m_pText, &QRadioButton::clicked, this, [this] { OnTypeClicked(CKvFormulaVar::TYPE_TEXT); });
  connect(m_pNumber, &QRadioButton::clicked, this, [this] { OnTypeClicked(CKvFormulaVar::TYPE_NUMBER); });
  connect(m_pAuto, &QRadioButton::clicked, this, [this] { OnTypeClicked(CKvFormulaVar::TYPE_AUTO); });
  // This button has its own id instead of IDOK, so it has to be routed to OnOK explicitly.
  MapCommand(IDC_VAR_OK, [this] { OnOK(); });
}

bool CKvVarDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  setWindowTitle(m_strCaption);
  SetDefaultId(IDC_VAR_OK);
  // The list fills the members after construction, so the controls can be loaded only now and not
  // in the constructor.
  UpdateData(false);
  m_pName->setFocus();
  return true;
}

void CKvVarDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strName = m_pName->text();
    m_strExpression = m_pExpression->toPlainText();
    m_strNote = m_pNote->text();
    m_bText = m_pText->isChecked();
    m_bNumber = m_pNumber->isChecked();
    m_bAuto = m_pAuto->isChecked();
  } else {
    // Setting a text fires the textChanged handlers connected in the constructor. Each one writes
    // only its own member, so the members still waiting to be shown are not disturbed.
    m_pName->setText(m_strName);
    m_pExpression->setPlainText(m_strExpression);
    m_pNote->setText(m_strNote);
    // Radio buttons under one parent are exclusive, and Qt ignores setChecked(false) on the
    // checked one. The switch comes from the single setChecked(true), so exactly one of the three
    // flags must be true.
    m_pText->setChecked(m_bText);
    m_pNumber->setChecked(m_bNumber);
    m_pAuto->setChecked(m_bAuto);
  }
}

// m_bAuto is not read: automatic is what remains when neither of the other flags is set.
int CKvVarDlg::GetType() const {
  if (m_bText) return CKvFormulaVar::TYPE_TEXT;
  if (m_bNumber) return CKvFormulaVar::TYPE_NUMBER;
  return CKvFormulaVar::TYPE_AUTO;
}

// Keeps exactly one flag true. A value that is neither text nor number, say 7, selects automatic,
// and GetType then returns TYPE_AUTO instead of the 7.
void CKvVarDlg::SetType(int type) {
  m_bText = type == CKvFormulaVar::TYPE_TEXT;
  m_bNumber = type == CKvFormulaVar::TYPE_NUMBER;
  m_bAuto = !m_bText && !m_bNumber;
}

void CKvVarDlg::OnTypeClicked(int type) {
  SetType(type);
  m_pText->setChecked(m_bText);
  m_pNumber->setChecked(m_bNumber);
  m_pAuto->setChecked(m_bAuto);
}

// Returns the first broken rule only, in the order form, duplicate, field widths. A null table
// skips the duplicate test.
QString CKvVarDlg::NameError(const QString& name, const QString& oldName, const CKvVarTable* table,
                             const CKvFormulaVar& var) {
  // One '#', in first place, with something after it: "#A1" passes, while "A#" fails the first
  // test, "#A#" the second and "#" alone the third.
  if (!name.startsWith(u'#') || name.count(u'#') != 1 || name.size() <= 1)
    return QStringLiteral("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。");
  // A changed variable is still in the table under its old name, so keeping that name must not
  // count as a duplicate. For a new variable oldName is empty and every hit counts.
  const bool unchanged = !oldName.isEmpty() && name == oldName;
  if (!unchanged && table && table->IndexOf(name) >= 0) return QStringLiteral("变量名“%1”已被使用！").arg(name);
  // KVVAR keeps 10, 200 and 60 bytes: what does not fit is refused here
  // rather than when the table is saved.
  return CKvVarTable::CheckFits(var);
}

bool CKvVarDlg::CheckAndApply() {
  // Built from the same four values that the list stores after IDOK, so the width check sees
  // exactly what will be stored.
  const CKvFormulaVar var(m_strName, m_strExpression, GetType(), m_strNote);
  const QString error = NameError(m_strName, m_bNew ? QString() : m_strOldName, m_pTable, var);
  if (error.isEmpty()) return true;
  KvMessageBox(error, QString(), KVMB_OK | KVMB_ICONERROR, this);
  m_pName->setFocus();
  return false;
}

// ---------------------------------------------------------------------------
// CKvVarListModel

int CKvVarListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.GetCount(); }

// Zero below a valid parent, because the rows of a flat table have no children. The 4 is repeated
// in headerData, in data's column cases and in the width array of CKvVarTableDlg::OnInitDialog; a
// new column has to be added in all of them.
int CKvVarListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QString CKvVarListModel::TypeText(int type) {
  if (type == CKvFormulaVar::TYPE_TEXT) return QStringLiteral("字符");
  if (type == CKvFormulaVar::TYPE_NUMBER) return QStringLiteral("数值");
  return QStringLiteral("自动");
}

QVariant CKvVarListModel::data(const QModelIndex& index, int role) const {
  // The table is changed before Refill runs, so a row number from the view can lie past the end
  // for a moment, and at() must not be reached with it.
  if (!index.isValid() || index.row() >= m_table.GetCount()) return {};
  // The tooltip repeats the cell text, which keeps a long formula readable when the column cuts it
  // off.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const CKvFormulaVar& v = m_table.m_vars.at(index.row());
  switch (index.column()) {
    case 0: return v.m_strName;
    case 1: return v.m_strExpression;
    case 2: return TypeText(v.m_nType);
    default: return v.m_strNote;
  }
}

QVariant CKvVarListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[] = {"变量名", "公式", "类型", "说明"};
  return section >= 0 && section < 4 ? QString::fromUtf8(kTitles[section]) : QVariant();
}

// Called after the table has changed. The reset makes the view reread everything, and it also
// clears the selection and current index without a selectionChanged signal. Callers therefore read
// the selected rows beforehand and afterwards reselect or emit stateChanged themselves.
void CKvVarListModel::Refill() {
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------------------
// CKvVarList

CKvVarList::CKvVarList(QWidget* parent) : QTableView(parent), m_model(new CKvVarListModel(this)) {
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The selection model is created by setModel, so this has to follow it. Another setModel call
  // would install a new selection model without this connection.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CKvVarList::stateChanged);
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { OnModifyItem(); });
}

void CKvVarList::SetTable(const CKvVarTable& table) {
  m_model->m_table = table;
  m_model->Refill();
  emit stateChanged();
}

QList<int> CKvVarList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.append(i.row());
  // Qt does not promise an order here. Callers rely on it: first() is the topmost row,
  // OnDeleteItem walks backwards and OnCopy keeps the table's order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CKvVarList::SelectRows(const QList<int>& rows) {
  selectionModel()->clearSelection();
  for (int row : rows) {
    // Rows outside the table are skipped, which covers the -1 that OnPaste passes when the table
    // is empty.
    if (row < 0 || row >= m_model->rowCount()) continue;
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection, so the rows selected so far
    // stay selected.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
  }
  // Needed even though selectionChanged is forwarded: after a Refill with no valid row to select,
  // nothing else would report the lost selection.
  emit stateChanged();
}

void CKvVarList::SelectRow(int row) { SelectRows({row}); }

int CKvVarList::RunEdit(CKvVarDlg& dlg) { return m_runEditDialog ? m_runEditDialog(dlg) : dlg.DoModal(); }

void CKvVarList::OnNewItem() {
  CKvVarDlg dlg(QStringLiteral("新增变量"), QString(), this);
  // Only the mandatory first character is proposed. The selected variable's name is not copied
  // below, since it would be refused as a duplicate.
  dlg.m_strName = QStringLiteral("#");
  dlg.m_pTable = &Table();
  const QList<int> rows = SelectedRows();
  if (!rows.isEmpty()) {
    // The selected variable's formula, type and note are proposed.
    const CKvFormulaVar& v = Table().m_vars.at(rows.first());
    dlg.m_strExpression = v.m_strExpression;
    dlg.SetType(v.m_nType);
    dlg.m_strNote = v.m_strNote;
  }
  if (RunEdit(dlg) != IDOK) return;
  const int row = Table().Add(CKvFormulaVar(dlg.m_strName, dlg.m_strExpression, dlg.GetType(), dlg.m_strNote));
  m_model->Refill();
  SelectRow(row);
}

void CKvVarList::OnModifyItem() {
  const QList<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const int row = rows.first();
  // A copy, so the old values do not depend on the table entry that SetAt replaces.
  const CKvFormulaVar v = Table().GetAt(row);
  // Passing the current name makes this a change and not a new variable, which lets NameError
  // accept the name if it stays the same.
  CKvVarDlg dlg(QStringLiteral("修改变量"), v.m_strName, this);
  dlg.m_pTable = &Table();
  dlg.m_strName = v.m_strName;
  dlg.m_strExpression = v.m_strExpression;
  dlg.SetType(v.m_nType);
  dlg.m_strNote = v.m_strNote;
  if (RunEdit(dlg) != IDOK) return;
  Table().SetAt(row, CKvFormulaVar(dlg.m_strName, dlg.m_strExpression, dlg.GetType(), dlg.m_strNote));
  m_model->Refill();
  SelectRow(row);
}

void CKvVarList::OnDeleteItem() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  // From the bottom up, because each removal shifts the rows below it. With rows 1 and 3, going
  // upwards in number would remove 1 and then hit what used to be row 4.
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) Table().RemoveAt(*it);
  m_model->Refill();
  const int count = Table().GetCount();
  // Selects the row that moved into the first gap, or the last row if the end was removed:
  // deleting rows 3 and 4 of 5 leaves 3 rows, and min(3, 2) selects row 2.
  if (count > 0) SelectRow(qMin(rows.first(), count - 1));
  // SelectRow is skipped when the table has become empty, so the buttons need this signal to be
  // disabled.
  emit stateChanged();
}

// A variable "#A" with the formula "x", line break, "y", type 4 and no note becomes
// "#A\nx\ry\n4\n\n". The empty note still has its line feed, so there are always four per record.
QString CKvVarList::ToClipboardText(const QList<CKvFormulaVar>& vars) {
  auto field = [](QString text) {
    // The pairs go first; otherwise "\r\n" would become two carriage returns and come back as two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(u'\n', u'\r');
    return text + u'\n';
  };
  QString text;
  for (const CKvFormulaVar& v : vars)
    text += field(v.m_strName) + field(v.m_strExpression) + field(QString::number(v.m_nType)) + field(v.m_strNote);
  return text;
}

QList<CKvFormulaVar> CKvVarList::FromClipboardText(const QString& text) {
  QList<CKvFormulaVar> out;
  qsizetype pos = 0;
  // Cuts the field up to the next line feed and moves pos past it. Without a line feed it returns
  // false and leaves pos alone. Carriage returns become line feeds again, so a break that was
  // "\r\n" before copying returns as "\n".
  auto next = [&](QString& field) {
    const qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0) return false;
    field = text.mid(pos, end - pos);
    field.replace(u'\r', u'\n');
    pos = end + 1;
    return true;
  };
  // A record has at least its four line feeds, so one leftover character cannot start another and
  // simply ends the loop.
  while (text.size() - pos > 1) {
    QString name, expression, type, note;
    // A record cut short is left out.
    if (!next(name) || !next(expression) || !next(type) || !next(note)) break;
    out.append(CKvFormulaVar(name, expression, kvnum::ScanIntInRange(type), note));
  }
  return out;
}

void CKvVarList::OnCopy() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  QList<CKvFormulaVar> vars;
  for (int row : rows) vars.append(Table().GetAt(row));
  SetClipboardText(ToClipboardText(vars), kClipFormat);
}

void CKvVarList::OnPaste() {
  QString text;
  if (!GetClipboardText(text, kClipFormat)) return;
  const QList<CKvFormulaVar> vars = FromClipboardText(text);
  for (const CKvFormulaVar& v : vars) {
    // Looked up anew for every record, so a name that occurs twice in the pasted text is added
    // once and asked about the second time.
    const int existing = Table().IndexOf(v.m_strName);
    if (existing < 0) {
      Table().Add(v);
      continue;
    }
    // No is the default button. It keeps the existing variable and goes on with the next record;
    // it does not stop the paste.
    const int answer = KvMessageBox(QStringLiteral("变量“") + v.m_strName + QStringLiteral("”已存在，覆盖它吗？"),
                                    QStringLiteral("黄牌警告："), KVMB_YESNO | KVMB_DEFBUTTON2, this);
    // The overwritten variable keeps its row.
    if (answer == KVID_YES) Table().SetAt(existing, v);
  }
  m_model->Refill();
  SelectRow(Table().GetCount() - 1);
}

void CKvVarList::OnTakeDefaults() {
  // An empty table has nothing to lose, so the question is skipped.
  if (Table().GetCount() > 0 &&
      KvMessageBox(QStringLiteral("取默认值时将先清除当前变量表，继续吗？"), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION, this) != KVID_YES)
    return;
  Table().RemoveAll();
  Table().SetDefaults();
  m_model->Refill();
  // The reset dropped the selection silently and no row is selected again, so the buttons learn of
  // it only here.
  emit stateChanged();
}

bool CKvVarList::IsCommandEnabled(int id) const {
  const int selected = static_cast<int>(selectionModel()->selectedRows().size());
  switch (id) {
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM:
      return selected == 1;
    case ID_DELETE_ITEM:
    case kCmdCopy:
      return selected >= 1;
    case kCmdPaste:
      return IsClipboardFormatAvailable(kClipFormat);
    case kCmdSelectAll:
      return m_model->rowCount() > 0;
    // Commands without a condition, such as new and take defaults, end up here.
    default:
      return true;
  }
}

void CKvVarList::RunCommand(int id) {
  // Keys arrive without a menu that could grey them out, so the check is made here for both ways
  // in.
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case ID_NEW_ITEM: OnNewItem(); break;
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM: OnModifyItem(); break;
    case ID_DELETE_ITEM: OnDeleteItem(); break;
    case kCmdCopy: OnCopy(); break;
    case kCmdPaste: OnPaste(); break;
    case kCmdSelectAll: selectAll(); break;
    case ID_VAR_TAKE_DEFAULTS: OnTakeDefaults(); break;
    default: break;
  }
}

void CKvVarList::contextMenuEvent(QContextMenuEvent* event) {
  // The list menu with "取默认值" in place of "cut".
  static const KvCommandEntry kEntries[] = {
      {ID_NEW_ITEM, "新增(&N)...\tCtrl+N"},   {ID_OPEN_ITEM, "打开(&O)...\tCtrl+O"},
      {ID_MODIFY_ITEM, "修改(&S)...\tCtrl+M"}, {ID_DELETE_ITEM, "删除(&R)\tDelete"},
      {0, nullptr},                            {ID_VAR_TAKE_DEFAULTS, "取默认值"},
      {0, nullptr},                            {kCmdCopy, "复制(&C)\tCtrl+C"},
      {kCmdPaste, "粘贴(&P)\tCtrl+V"},         {kCmdSelectAll, "全选(&A)\tCtrl+A"},
  };
  const int id = KvTrackCommandMenu(this, event->globalPos(), kEntries, [this](int cmd) { return IsCommandEnabled(cmd); });
  if (id) RunCommand(id);
  event->accept();
}

void CKvVarList::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int id = 0;
  switch (event->key()) {
    case Qt::Key_Delete: id = ID_DELETE_ITEM; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: id = ID_OPEN_ITEM; break;
    // Handled here because QAbstractItemView would otherwise answer Ctrl+C by copying just the
    // current cell's text. Without Ctrl the letter keeps id 0 and goes to the base class as its
    // keyboard search.
    case Qt::Key_C: id = ctrl ? kCmdCopy : 0; break;
    case Qt::Key_V: id = ctrl ? kCmdPaste : 0; break;
    case Qt::Key_N: id = ctrl ? ID_NEW_ITEM : 0; break;
    case Qt::Key_M: id = ctrl ? ID_MODIFY_ITEM : 0; break;
    case Qt::Key_O: id = ctrl ? ID_OPEN_ITEM : 0; break;
    default: break;
  }
  // Ctrl+A also takes this path: the base class selects all rows itself.
  if (id == 0) {
    QTableView::keyPressEvent(event);
    emit stateChanged();
    return;
  }
  RunCommand(id);
  // Accepted even if the command was disabled, so that Enter with no row selected does not travel
  // on to the dialog.
  event->accept();
}

// ---------------------------------------------------------------------------
// CKvVarTableDlg

CKvVarTableDlg::CKvVarTableDlg(const CKvVarTable& table, QWidget* parent) : CKvDlg(IDD_VAR_TABLE, parent) {
  setWindowTitle(QStringLiteral("变量的增加、修改及删除"));
  m_pList = new CKvVarList(this);
  KvSetCtrlId(m_pList, IDC_VAR_LIST);
  m_pList->SetTable(table);
  QPushButton* add = CreateButton(IDC_VAR_NEW, QStringLiteral("&A.新增"));
  m_pModify = CreateButton(IDC_VAR_MODIFY, QStringLiteral("&M.修改"));
  m_pDelete = CreateButton(IDC_VAR_DELETE, QStringLiteral("&D.删除"));
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X. 取消"));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, m_pModify, m_pDelete}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList);
  layout->addLayout(buttons);
  m_pList->setMinimumSize(680, 260);

  MapCommand(IDC_VAR_NEW, [this] { m_pList->OnNewItem(); });
  MapCommand(IDC_VAR_MODIFY, [this] { m_pList->OnModifyItem(); });
  MapCommand(IDC_VAR_DELETE, [this] { m_pList->OnDeleteItem(); });
  // Connected only after both buttons exist, since UpdateButtons dereferences them. The signal
  // from SetTable above has therefore gone unheard, and the direct call below makes up for it.
  connect(m_pList, &CKvVarList::stateChanged, this, &CKvVarTableDlg::UpdateButtons);
  UpdateButtons();
}

bool CKvVarTableDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  SetDefaultId(IDOK);
  const int widths[] = {65, 400, 50, 160};
  // The header stretches its last section, so the note column really takes whatever width is left.
  for (int i = 0; i < 4; ++i) m_pList->setColumnWidth(i, widths[i]);
  UpdateButtons();
  m_pList->setFocus();
  return true;
}

bool CKvVarTableDlg::CheckAndApply() {
  // Until this runs, m_result is just a default-constructed table, so GetResult means something
  // only after IDOK.
  m_result = m_pList->Table();
  return true;
}

void CKvVarTableDlg::UpdateButtons() {
  const qsizetype selected = m_pList->SelectedRows().size();
  m_pModify->setEnabled(selected == 1);
  m_pDelete->setEnabled(selected >= 1);
}
