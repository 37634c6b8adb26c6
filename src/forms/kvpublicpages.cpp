/*
 * Runs the document properties: a tabbed dialog with a general page and three lists for columns,
 * header blocks and print fields. The sheet loads its own copy of the form definition, and the
 * lists hold pointers to that copy, so their edits reach the document only through OK. A list
 * command changes the copy, directly or through an element editor, and then brings the rows in
 * line with it, since row numbers serve as indexes into the definition. OK checks the general
 * page, asks about the changes against the snapshot taken at opening, stores them and updates the
 * template list when title or number changed.
 */
#include "forms/kvpublicpages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "forms/kvdoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvpublicdlgs.h"
#include "forms/kvpublicsheet.h"
#include "forms/kvtemplatelist.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "util/kvclipboard.h"

namespace {

constexpr int ID_MODIFY = 43006;
constexpr int ID_DELETE = 43007;

// A hook set in `run` takes the place of the modal loop and supplies the result. Callers refresh
// their list on IDOK alone, as the editors change nothing otherwise.
template <typename Dlg>
int RunDialog(const std::function<int(Dlg&)>& run, Dlg& dlg) {
  return run ? run(dlg) : dlg.DoModal();
}

// The lines of the clipboard text in a private format ("" lines dropped at the end).
QStringList ClipLines(unsigned format) {
  QString text;
  if (!GetClipboardText(text, format)) return {};
  QStringList lines = text.split(u'\n');
  // The copy commands end their text with a line break, so "a\nb\n" splits into a, b and an empty
  // piece. Just that one piece is dropped; empty lines in between reach the parser.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// ---- Base ----

CKvPublicList::CKvPublicList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent)
    : CKvListCtrl(parent), m_pDoc(pDoc), m_pDef(pDef) {
  // The command runs long after construction, so the OnDefaults and Fill of the derived list are
  // called. OnDefaults changes only the definition, and Fill then shows it.
  MapCommand(ID_PUBLIC_DEFAULTS, [this] {
    KvRunGuarded(QString(), [this] {
      OnDefaults();
      Fill();
    });
  });
}

void CKvPublicList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup, {ID_OPEN_ITEM, ID_EDIT_CUT});
  // Read after the removal, because taking entries out shifts the place of the second one.
  const QList<QAction*> actions = pPopup->actions();
  KvInsertMenuEntry(pPopup, actions.size() > 1 ? actions[1] : nullptr, ID_PUBLIC_DEFAULTS,
                    QStringLiteral("取默认值(De&f)"));
}

// The cut flag is always false: pasted elements are new copies, and no source rows have to be
// removed afterwards.
int CKvPublicList::ReadClipboard(QStringList& out, bool* pbCut) {
  if (pbCut) *pbCut = false;
  out = ClipLines(GetClipboardFormat());
  return static_cast<int>(out.size());
}

// `first` is the element count before the append. With four blocks and two pasted, rows 4 and 5
// end up selected. Fill has to come first, since the new rows do not exist before it.
void CKvPublicList::SelectAppended(int first) {
  Fill();
  ClearSelection();
  for (int i = first; i < GetItemCount(); ++i) SelectItem(i, true, i == first);
}

// An index out of range is ignored, so callers may pass the -1 that results from deleting the last
// remaining row.
void CKvPublicList::Show(int item) {
  if (item < 0 || item >= GetItemCount()) return;
  SelectOnly(item);
  EnsureVisible(item);
}

// ---- Columns ----

CKvFormulaList::CKvFormulaList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent)
    : CKvPublicList(pDoc, pDef, parent) {
  InitList();
  SetViewStyle(LVS_REPORT);
  SetSingleSelection(true);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  InsertColumns({50, 100, 100, 50, 50, 60, 60, 60, 75, 75, 75, 70},
                {QStringLiteral("栏序"), QStringLiteral("栏名称"), QStringLiteral("栏公式"),
                 QStringLiteral("栏类型"), QStringLiteral("值类型"), QStringLiteral("对齐方式"),
                 QStringLiteral("显示宽度"), QStringLiteral("编辑宽度"), QStringLiteral("至少小数位"),
                 QStringLiteral("至多小数位"), QStringLiteral("放缩因子"), QStringLiteral("合计栏")});
}

void CKvFormulaList::Fill() {
  // While the counter is not zero, OnItemCheckChanging accepts check changes without writing them
  // to the definition, so setting the rows cannot be taken for clicks by the user.
  ++m_nRefilling;
  // Comes before the rows are built, because it can change the type words from which the check
  // marks are read.
  if (m_pDoc) m_pDoc->ApplyColumnVisibility(m_pDef);
  std::vector<CKvListModel::Row> rows;
  for (int i = 0; i < m_pDef->m_columns.size(); ++i) {
    CKvListModel::Row row;
    row.texts = KvColumnListTexts(m_pDef->m_columns[i], i);
    row.image = 0;
    row.checked = m_pDef->m_columns[i].nType >= 100;
    rows.push_back(row);
  }
  SetRows(std::move(rows));
  --m_nRefilling;
}

void CKvFormulaList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup, {ID_OPEN_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL,
                               ID_INVERT_SELECTION});
  const QList<QAction*> actions = pPopup->actions();
  KvInsertMenuEntry(pPopup, actions.size() > 1 ? actions[1] : nullptr, ID_PUBLIC_DEFAULTS,
                    QStringLiteral("取默认值(De&f)"));
}

bool CKvFormulaList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_MODIFY: return GetSelectedCount() == 1;
    case ID_DELETE: {
      if (GetSelectedCount() != 1) return false;
      const int i = GetFirstSelectedItem();
      // Only columns with id 0, the kind the column editor adds, can be deleted. A type word of
      // 100 passes, 105 and 5 do not; such columns can be hidden at most.
      return i >= 0 && i < m_pDef->m_columns.size() && m_pDef->m_columns[i].nType % 100 == 0;
    }
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    default: return true;
  }
}

int CKvFormulaList::GetColumnFormat(int nCol) { return nCol <= 2 ? LVCFMT_LEFT : LVCFMT_CENTER; }

void CKvFormulaList::GetIconIds(QList<int>& ids) { ids = {626}; }

void CKvFormulaList::OnNewItem() {
  // Without a selection the index is -1 and becomes 0, so the new column is offered at the front.
  const int at = qMax(0, GetFirstSelectedItem());
  CKvFormulaDlg dlg(at, this);
  dlg.m_bNew = true;
  dlg.m_pDoc = m_pDoc;
  dlg.m_pDefine = m_pDef;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  // The order typed in the editor may have moved the column, so the row comes from the dialog; its
  // position is 1-based.
  Show(dlg.GetPosition() - 1);
}

void CKvFormulaList::OnModifyItem() {
  if (!IsCommandEnabled(ID_MODIFY)) return;
  CKvFormulaDlg dlg(GetFirstSelectedItem(), this);
  dlg.m_bNew = false;
  dlg.m_pDoc = m_pDoc;
  dlg.m_pDefine = m_pDef;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  // As after an insert, the column may now stand in another row than the one that was selected.
  Show(dlg.GetPosition() - 1);
}

void CKvFormulaList::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE)) return;
  const int i = GetFirstSelectedItem();
  m_pDef->m_columns.removeAt(i);
  Fill();
  // The same index now names the following column, or the new last one if the end was deleted:
  // removing index 4 of five shows row 3.
  Show(qMin(i, GetItemCount() - 1));
}

// Returning false refuses the click and leaves the definition as it was. The type word is written
// only after KvMayToggleColumn agreed.
bool CKvFormulaList::OnItemCheckChanging(int nItem, bool bChecked) {
  if (m_nRefilling) return true;
  if (!KvMayToggleColumn(m_pDoc, m_pDef, nItem)) return false;
  CFormFormula& c = m_pDef->m_columns[nItem];
  const int id = c.nType % 100;
  // Visibility is the added 100 and the id stays: hiding turns 105 into 5, showing it again gives
  // 105.
  c.nType = bChecked ? id + 100 : id;
  return true;
}

// The present columns go first, so without a document the list ends up empty.
void CKvFormulaList::OnDefaults() {
  m_pDef->m_columns.clear();
  if (m_pDoc) m_pDoc->InitDefaultColumns(m_pDef);
}

// ---- Blocks ----

CKvTopWordList::CKvTopWordList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent)
    : CKvPublicList(pDoc, pDef, parent) {
  InitList();
  SetViewStyle(LVS_REPORT);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InsertColumns({250, 100, 100},
                {QStringLiteral("栏名"), QStringLiteral("左上角(栏,行)"), QStringLiteral("右下角(栏,行)")});
}

void CKvTopWordList::Fill() {
  std::vector<CKvListModel::Row> rows;
  for (const CFormTopWord& b : m_pDef->m_blocks) rows.push_back({KvBlockListTexts(b), 0});
  SetRows(std::move(rows));
}

void CKvTopWordList::CopyToClipboard(bool) {
  QList<CFormTopWord> blocks;
  // Rows beyond the definition are skipped. If nothing remains, the clipboard keeps what it had.
  for (int i : GetSelectedItems())
    if (i < m_pDef->m_blocks.size()) blocks.append(m_pDef->m_blocks[i]);
  if (blocks.isEmpty()) return;
  // The closing line break is the one ClipLines drops again on paste.
  SetClipboardText(KvBlockClipLines(blocks).join(u'\n') + u'\n', GetClipboardFormat());
}

bool CKvTopWordList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_OPEN_ITEM:
    case ID_MODIFY:
    case ID_DELETE: return GetSelectedCount() == 1;
    case ID_EDIT_CUT: return false;
    default: return true;
  }
}

int CKvTopWordList::GetColumnFormat(int nCol) { return nCol == 0 ? LVCFMT_LEFT : LVCFMT_CENTER; }

void CKvTopWordList::GetIconIds(QList<int>& ids) { ids = {627}; }

void CKvTopWordList::OnNewItem() {
  CKvTopWordDlg dlg(this);
  dlg.m_pDefine = m_pDef;
  dlg.m_bNew = true;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  // The editor appends new blocks, so the new one is the last row.
  Show(GetItemCount() - 1);
}

void CKvTopWordList::OnModifyItem() {
  if (!IsCommandEnabled(ID_MODIFY)) return;
  const int i = GetFirstSelectedItem();
  CKvTopWordDlg dlg(this);
  dlg.m_pDefine = m_pDef;
  dlg.m_bNew = false;
  dlg.m_nIndex = i;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  // An edited block keeps its index, unlike a column, so the same row is shown again.
  Show(i);
}

void CKvTopWordList::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE)) return;
  const int i = GetFirstSelectedItem();
  m_pDef->m_blocks.removeAt(i);
  // Removing the single row is enough: list and definition both close the gap, so the later
  // indexes still agree.
  DeleteItem(i);
}

void CKvTopWordList::OnPaste() {
  QStringList lines;
  ReadClipboard(lines, nullptr);
  const QList<CFormTopWord> blocks = KvParseBlockClip(lines);
  if (blocks.isEmpty()) return;
  // Taken before the append, so it is the index of the first pasted block. A clipboard that yields
  // no block has returned above without changing anything.
  const int first = static_cast<int>(m_pDef->m_blocks.size());
  m_pDef->m_blocks += blocks;
  SelectAppended(first);
}

void CKvTopWordList::OnDefaults() {
  // Without a document the blocks stay as they are, whereas the other two lists become empty.
  if (m_pDoc) m_pDoc->InitDefaultHeaderBlocks(m_pDef);
}

// ---- Print fields ----

CKvHeadNoteList::CKvHeadNoteList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent)
    : CKvPublicList(pDoc, pDef, parent) {
  InitList();
  SetViewStyle(LVS_REPORT);
  AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  InsertColumns({100, 75, 50, 40, 50, 75, 50},
                {QStringLiteral("字域提示"), QStringLiteral("显示内容"), QStringLiteral("头或尾"),
                 QStringLiteral("行次"), QStringLiteral("栏位置"), QStringLiteral("编辑框长度"),
                 QStringLiteral("套打吗")});
}

void CKvHeadNoteList::Fill() {
  std::vector<CKvListModel::Row> rows;
  for (const CFormHeadNote& n : m_pDef->m_notes) rows.push_back({KvNoteListTexts(n), 0});
  SetRows(std::move(rows));
}

void CKvHeadNoteList::CopyToClipboard(bool) {
  QList<CFormHeadNote> notes;
  for (int i : GetSelectedItems())
    if (i < m_pDef->m_notes.size()) notes.append(m_pDef->m_notes[i]);
  if (notes.isEmpty()) return;
  SetClipboardText(KvNoteClipLines(notes).join(u'\n') + u'\n', GetClipboardFormat());
}

bool CKvHeadNoteList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_OPEN_ITEM:
    case ID_MODIFY: return GetSelectedCount() == 1;
    case ID_DELETE: {
      if (GetSelectedCount() != 1) return false;
      const int i = GetFirstSelectedItem();
      // System fields can be modified but not deleted.
      return i >= 0 && i < m_pDef->m_notes.size() && !m_pDef->m_notes[i].bIsSystem;
    }
    case ID_EDIT_CUT: return false;
    default: return true;
  }
}

// Columns 3 to 5 hold numbers (row, position, edit length) and are aligned to the right.
int CKvHeadNoteList::GetColumnFormat(int nCol) { return nCol >= 3 && nCol <= 5 ? LVCFMT_RIGHT : LVCFMT_LEFT; }

void CKvHeadNoteList::GetIconIds(QList<int>& ids) { ids = {628}; }

void CKvHeadNoteList::OnNewItem() {
  CKvHeadNoteDlg dlg(true, this);
  dlg.m_pDoc = m_pDoc;
  dlg.m_pDefine = m_pDef;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  // KvApplyHeadNote appends a new field, so it stands in the last row.
  Show(GetItemCount() - 1);
}

void CKvHeadNoteList::OnModifyItem() {
  if (!IsCommandEnabled(ID_MODIFY)) return;
  const int i = GetFirstSelectedItem();
  CKvHeadNoteDlg dlg(false, this);
  dlg.m_pDoc = m_pDoc;
  dlg.m_pDefine = m_pDef;
  dlg.m_nIndex = i;
  if (RunDialog(m_runDialog, dlg) != IDOK) return;
  Fill();
  Show(i);
}

void CKvHeadNoteList::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE)) return;
  const int i = GetFirstSelectedItem();
  m_pDef->m_notes.removeAt(i);
  DeleteItem(i);
}

void CKvHeadNoteList::OnPaste() {
  QStringList lines;
  ReadClipboard(lines, nullptr);
  const QList<CFormHeadNote> notes = KvParseNoteClip(lines);
  if (notes.isEmpty()) return;
  const int first = static_cast<int>(m_pDef->m_notes.size());
  // Pasted fields are added at the end as parsed; the tests for a duplicate prompt or position
  // belong to the field editor and do not run here.
  m_pDef->m_notes += notes;
  SelectAppended(first);
}

void CKvHeadNoteList::OnDefaults() {
  // Cleared first, so fields added by hand are lost as well, and without a document none are left.
  m_pDef->m_notes.clear();
  if (m_pDoc) m_pDoc->InitDefaultNotes(m_pDef);
}

// ---- Sheet ----

CKvPublicSheet::CKvPublicSheet(CKvDoc* pDoc, const QString& caption, QWidget* parent)
    : QDialog(parent), m_pDoc(pDoc) {
  setWindowTitle(caption);
  // Flag and form number are the key of the form, so they are bound before the load. `pDoc` must
  // not be null: it is used from here on without a check.
  m_define.Bind(pDoc->m_pDb, pDoc->m_define.nFlag, pDoc->m_define.nForm);
  if (pDoc->m_pDb && m_define.LoadListRow()) {
    m_define.LoadColumns();
    m_define.LoadHeaderBlocks();
    m_define.LoadHeadNotes();
    pDoc->ApplyColumnVisibility(&m_define);
  } else {
    // Without a database or a stored row the sheet starts from the definition the document holds
    // in memory.
    m_define = pDoc->m_define;
    m_define.Bind(pDoc->m_pDb, pDoc->m_define.nFlag, pDoc->m_define.nForm);
  }
  // The snapshot OK compares with. It has to follow the visibility step: taken earlier, the
  // changes of that step would look like edits by the user.
  m_unchanged = m_define;

  // Page 1.
  auto* page1 = new QWidget(this);
  m_pTitle = new CKvEdit(page1);
  m_pTitle->SetInputMask(QStringLiteral("STRING NOT |[]'/\"\\"), 200);
  m_pTitle->setText(m_define.sTitle);
  m_pModule = new QLabel(QString::number(m_define.nFlag), page1);
  m_pFormNumber = new QLineEdit(QString::number(m_define.nForm), page1);
  // The form number can be edited only when the document's entry is marked as a user copy.
  m_pFormNumber->setEnabled(pDoc->m_entry.nUserCopy != 0);
  m_pHeaderRows = new QSpinBox(page1);
  m_pHeaderRows->setRange(1, 10);
  m_pHeaderRows->setValue(m_define.nTopNum);
  m_pPerPage = new QCheckBox(QStringLiteral("打印输出时单页求和"), page1);
  m_pPerPage->setChecked(m_define.bPerPage != 0);
  auto* form = new QFormLayout(page1);
  form->addRow(QStringLiteral("标题名称："), m_pTitle);
  form->addRow(QStringLiteral("模 板 号："), m_pModule);
  form->addRow(QStringLiteral("序    号："), m_pFormNumber);
  form->addRow(QStringLiteral("栏头行数："), m_pHeaderRows);
  form->addRow(m_pPerPage);

  // The lists keep this address, so m_define has to stay in place while they exist; later changes
  // assign to it or edit it there. They have no parent until addTab takes them into the tab
  // widget.
  m_pColumns = new CKvFormulaList(pDoc, &m_define);
  m_pBlocks = new CKvTopWordList(pDoc, &m_define);
  m_pNotes = new CKvHeadNoteList(pDoc, &m_define);
  m_pColumns->Fill();
  m_pBlocks->Fill();
  m_pNotes->Fill();

  m_pTabs = new QTabWidget(this);
  m_pTabs->addTab(page1, QStringLiteral("综合设置"));
  m_pTabs->addTab(m_pColumns, QStringLiteral("栏 属 性"));
  m_pTabs->addTab(m_pBlocks, QStringLiteral("栏头属性"));
  m_pTabs->addTab(m_pNotes, QStringLiteral("表头表尾属性"));
  // Connected after the tabs are added, since adding the first one already changes the current
  // page.
  connect(m_pTabs, &QTabWidget::currentChanged, this, &CKvPublicSheet::OnPageChanged);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pTabs, 1);
  top->addWidget(buttons);
  resize(760, 420);
}

void CKvPublicSheet::OnPageChanged(int page) {
  // Page 0 holds the header rows. The minimum is worked out on each return to it, because blocks
  // may have changed on another page; a value below the new minimum is raised by setRange.
  if (page != 0) return;
  // The header rows cannot go below the rows the blocks use.
  m_pHeaderRows->setRange(KvHeaderRowsMinimum(m_define), 10);
}

// Returns true only if the dialog was closed. Each early return leaves it open; values already
// copied into m_define then belong to the sheet alone and are written again at the next OK.
bool CKvPublicSheet::OnOK() {
  bool closed = false;
  KvRunGuarded(QString(), [&] {
    QString title = m_pTitle->text();
    while (!title.isEmpty() && title.back().isSpace()) title.chop(1);
    if (title.isEmpty()) {
      KvMessageBox(QStringLiteral("标题名称不能为空，返回修改。"), QString(), KVMB_OK, this);
      return;
    }
    m_define.sTitle = title;
    m_define.bPerPage = m_pPerPage->isChecked() ? 1 : 0;
    bool ok = false;
    const int rows = m_pHeaderRows->text().toInt(&ok);
    // Checked again although the spin box has a range: OK can be pressed on the blocks page,
    // before OnPageChanged has raised the minimum for newly added blocks.
    if (!ok || rows < KvHeaderRowsMinimum(m_define) || rows > 10) {
      KvMessageBox(QStringLiteral("栏头行数不合适，返回修改。"), QString(), KVMB_OK, this);
      return;
    }
    m_define.nTopNum = rows;
    const int form = m_pFormNumber->text().trimmed().toInt(&ok);
    // Text that is no number leaves nForm at its earlier value.
    if (ok) m_define.nForm = form;
    QString warning;
    // Faulty header blocks do not forbid storing: the warning is put as a question, and any answer
    // but yes returns to the sheet.
    if (!KvCheckHeaderBlocks(m_define, &warning) &&
        KvMessageBox(warning, QString(), KVMB_YESNO | KVMB_ICONQUESTION, this) != KVID_YES)
      return;
    // An unchanged number is not looked up, as the form itself uses it. The test of `ok` catches a
    // number left in nForm by an earlier attempt when the edit now holds no number.
    if (m_define.nForm != m_unchanged.nForm && (!ok || KvFormNumberInUse(m_pDoc, m_define.nForm))) {
      KvMessageBox(QStringLiteral("文档模板的序号已被使用，返回修改！"), QString(), KVMB_OK | KVMB_ICONERROR, this);
      m_pTabs->setCurrentIndex(0);
      m_pFormNumber->setFocus();
      return;
    }
    if (!KvAskDefinitionChanges(m_pDoc, m_unchanged, m_define)) return;
    // Nothing is written when the definition equals the snapshot.
    if (m_define != m_unchanged) KvStoreDefinition(m_pDoc, &m_define, m_unchanged);
    closed = true;
    accept();
    // The template list is refreshed only for a new number or title. accept() has just ended the
    // modal loop, but the sheet object still exists, so its members can be read.
    if (m_define.nForm == m_unchanged.nForm && m_define.sTitle == m_unchanged.sTitle) return;
    CKvApp* app = GetKvApp();
    // Yields null when there is no application or the data type is of another class; the list is
    // then left alone.
    auto* type = app ? dynamic_cast<CFormDataType*>(app->FindDataType(m_pDoc->m_nDataTypeId)) : nullptr;
    if (CKvTemplateList* list = type ? type->GetTemplateList() : nullptr) {
      list->Refill();
      // Looked up after the refill, as the form may stand in another row under its new number or
      // title. A negative result means it is not listed, and no selection is made.
      const int item = list->Logic()->FindItem(m_define.nFlag, m_define.nForm);
      if (item >= 0) {
        list->Logic()->SetSelection({item});
        list->PushSelection();
        list->EnsureVisible(item);
      }
    }
  }, this);
  return closed;
}

void KvRunPublicSheet(CKvDoc* pDoc, const QString& caption) {
  // The sheet lives on the stack and exec blocks until it closes, so `pDoc` has to outlive the
  // call only.
  CKvPublicSheet sheet(pDoc, caption);
  sheet.exec();
}
