/*
 * Lists the document templates with their user copies, and copies form definitions within the year
 * database, through the clipboard and through structure files. CKvTemplateListLogic keeps the
 * items, selection and focus as indexes into the templates' entry lists; the CKvTemplateList
 * control hands it the selection before a command and takes it back afterwards. Changes go to the
 * database first, then Refill reads the copies again and calls onRefilled, which rebuilds the rows
 * on screen. Refill renumbers the items and clears the selection, so commands remember module and
 * entry numbers and look the items up again. Structure files pass through a temporary database
 * that CKvMDBBak packs or restores.
 */
#include "forms/kvtemplatelist.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvformrows.h"
#include "app/kvlogtask.h"
#include "app/kvmdbbak.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/syscsrecord.h"
#include "forms/kvformdefine.h"
#include "forms/kvpublicedit.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvprintformat.h"
#include "ui/kvwaitsplash.h"
#include "util/kvclipboard.h"
#include "util/kvlocation.h"
#include "util/kvpathname.h"

namespace {

// Tested with startsWith before it is added, so a copy of a copy carries the prefix once.
const QString kCopyPrefix = QStringLiteral("复件_");
const QString kCopyWord = QStringLiteral("复制");

// Null without an application. The database returned may still be closed, so callers test IsOpen
// as well.
CKvDatabase* YearDb() {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}

bool HasRightText(const QString& code) {
  CKvApp* app = GetKvApp();
  return app && app->HasRight(code);
}


// Whether a path read from the clipboard may be opened as a data file: an
// existing regular file with the data-file extension.
bool IsAcceptableDataFile(const QString& path) {
  CKvApp* app = GetKvApp();
  const QString ext = app ? app->GetDataFileExt() : QStringLiteral("wtd");
  if (KvIsServerLocation(path))
    return QFileInfo(KvLocationFileName(path)).suffix().compare(ext, Qt::CaseInsensitive) == 0 && DataFileExists(path);
  const QFileInfo info(path);
  return info.exists() && info.isFile() && info.suffix().compare(ext, Qt::CaseInsensitive) == 0;
}

bool SamePath(const QString& a, const QString& b) {
  // One server location is enough to compare by key, since a server path has no canonical local
  // file. For local files canonicalFilePath is empty when the file does not exist, so two missing
  // files do not count as the same.
  if (KvIsServerLocation(a) || KvIsServerLocation(b)) return !a.isEmpty() && KvLocationKey(a) == KvLocationKey(b);
  const QString ca = QFileInfo(a).canonicalFilePath();
  const QString cb = QFileInfo(b).canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}

// The largest stored form number of a template; -1 when none is stored.
int LargestStoredForm(CKvDatabase* pDb, int nFlag) {
  // Max over no rows gives Null instead of a number, so the rows are counted first. The -1 makes
  // NextFormNumber start at 0.
  if (QueryLong(pDb, QStringLiteral("SELECT Count(*) FROM KvFormList WHERE nFlag=?"), {nFlag}) == 0) return -1;
  return static_cast<int>(QueryLong(pDb, QStringLiteral("SELECT Max(nForm) FROM KvFormList WHERE nFlag=?"), {nFlag}));
}

// The number a new copy of the template gets: after its last entry, and
// after every form stored for it, listed or not.
int NextFormNumber(CKvDocTemplate* t, CKvDatabase* pDb) {
  // Stored forms with nOpen 0 are not added to the list by Refill, so the list alone could offer a
  // number already taken: with last entry 3 and a closed form 5 in the database, the new number is
  // 6.
  const int last = t->m_entries.isEmpty() ? -1 : t->m_entries.last().nEntryId;
  return std::max(last, LargestStoredForm(pDb, t->m_nModuleId)) + 1;
}

}  // namespace

// ============================================================================
// CKvTemplateListLogic
// ============================================================================

CKvTemplateListLogic::CKvTemplateListLogic(int nDataTypeId) : m_nDataTypeId(nDataTypeId) {}

// The cast also gives null when the id belongs to a data type of another class, so callers test
// the result.
CFormDataType* CKvTemplateListLogic::GetDataType() const {
  CKvApp* app = GetKvApp();
  return app ? dynamic_cast<CFormDataType*>(app->FindDataType(m_nDataTypeId)) : nullptr;
}

QList<CKvDocTemplate*> CKvTemplateListLogic::Templates() const { return CFormDataType::TemplatesOf(m_nDataTypeId); }

QStringList CKvTemplateListLogic::ColumnTitles() {
  return {QStringLiteral("文档模板"), QStringLiteral("模板号"), QStringLiteral("序号"), QStringLiteral("功能说明")};
}

// In the order of ColumnTitles; GetItemTexts must supply its texts in the same order.
QList<int> CKvTemplateListLogic::ColumnWidths() { return {250, 60, 40, 600}; }

void CKvTemplateListLogic::Refill() {
  // While this is set, AllowItemChange lets the control set check boxes, which it otherwise
  // refuses. It has to cover the onRefilled call below, because that is where the rows are built.
  m_bRefilling = true;
  const QList<CKvDocTemplate*> templates = Templates();
  for (CKvDocTemplate* t : templates) {
    if (!t->m_nCopies) continue;
    // Walks backwards so that removing an entry does not shift the ones still to be tested.
    // Built-in entries stay; the copies are read again from the database below.
    for (qsizetype i = t->m_entries.size() - 1; i >= 0; --i)
      if (t->m_entries[i].nUserCopy) t->m_entries.removeAt(i);
  }
  CKvDatabase* db = YearDb();
  if (db && db->IsOpen()) {
    for (CKvDocTemplate* t : templates) {
      if (!t->m_nCopies || t->m_entries.isEmpty()) continue;
      // The last entry left after the removal lends the stored copies what KvFormList does not
      // supply here, such as the icon and the right code. A template without entries has no
      // pattern and is passed over above.
      CFormEntry pattern = t->m_entries.last();
      KV_Dbset rs(1, 0, 1, db);
      // The first column of the query has no alias and is read under this name. Giving it an
      // alias, or putting another expression before it, means changing the name here too.
      rs.m_sTextNames[0] = QStringLiteral("Expr1000");
      rs.m_sLongNames[0] = QStringLiteral("nForm");
      rs.Open(QStringLiteral("SELECT Trim(sFna),nForm FROM KvFormList WHERE nFlag=? And nOpen<>0 ORDER BY nForm"),
              {t->m_nModuleId});
      for (; !rs.IsEOF(); rs.MoveNext()) {
        // sFna holds the title in its stored form; a scratch definition is used just to turn it
        // into sTitle.
        CFormDefine title;
        title.SetStoredTitle(rs.m_sValues[0]);
        pattern.nEntryId = static_cast<int>(rs.m_lValues[0]);
        pattern.sName = title.sTitle;
        pattern.sTitle = title.sTitle;
        // Set again on each row, because the branch below may have changed it to a built-in
        // entry's 0.
        pattern.nUserCopy = 1;
        const int existing = t->FindEntryIndex(pattern.nEntryId);
        if (existing >= 0) {
          // A stored form with the number of a built-in entry replaces that entry in place but
          // keeps its nUserCopy of 0, so it does not become deletable as a copy.
          pattern.nUserCopy = t->m_entries[existing].nUserCopy;
          t->m_entries[existing] = pattern;
        } else {
          t->m_entries.append(pattern);
        }
      }
    }
  }
  // Items hold entry indexes, so they are collected after all the entry lists have their final
  // order.
  m_items.clear();
  for (CKvDocTemplate* t : templates)
    for (int i = 0; i < t->m_entries.size(); ++i) {
      // The operator's right is asked again on each refill. The result drives the check box and
      // the commands that need nEnabled.
      t->m_entries[i].nEnabled = HasRightText(t->m_entries[i].sCode) ? 1 : 0;
      m_items.append({t, i});
    }
  // Old item numbers may now stand for other entries, so selection and focus are dropped. Callers
  // that want them back set them after Refill.
  m_selection.clear();
  m_nFocus = -1;
  if (onRefilled) onRefilled();
  m_bRefilling = false;
}

CKvDocTemplate* CKvTemplateListLogic::GetItemTemplate(int item) const {
  return item >= 0 && item < m_items.size() ? m_items[item].pTemplate : nullptr;
}

// The pointer leads into the template's entry list. Refill removes and appends entries there, so
// copy what is needed before calling it and do not keep the pointer.
CFormEntry* CKvTemplateListLogic::GetItemEntry(int item) const {
  if (item < 0 || item >= m_items.size()) return nullptr;
  const Item& it = m_items[item];
  if (it.nEntry < 0 || it.nEntry >= it.pTemplate->m_entries.size()) return nullptr;
  return &it.pTemplate->m_entries[it.nEntry];
}

QStringList CKvTemplateListLogic::GetItemTexts(int item) const {
  const CFormEntry* e = GetItemEntry(item);
  if (!e) return {};
  // Name, template number, entry number and title, matching ColumnTitles.
  return {e->sName, QString::number(m_items[item].pTemplate->m_nModuleId), QString::number(e->nEntryId), e->sTitle};
}

bool CKvTemplateListLogic::IsItemChecked(int item) const {
  const CFormEntry* e = GetItemEntry(item);
  return e && e->nEnabled;
}

QList<int> CKvTemplateListLogic::GetIconIds() const {
  QList<int> ids;
  // An item without an entry still gets an icon id, 0, so that icon i keeps belonging to item i.
  for (int i = 0; i < m_items.size(); ++i) ids.append(GetItemEntry(i) ? GetItemEntry(i)->nIconId : 0);
  return ids;
}

// Finds an entry by the two numbers that survive a refill; -1 when it is not listed.
int CKvTemplateListLogic::FindItem(int nModuleId, int nEntryId) const {
  for (int i = 0; i < m_items.size(); ++i) {
    const CFormEntry* e = GetItemEntry(i);
    if (e && m_items[i].pTemplate->m_nModuleId == nModuleId && e->nEntryId == nEntryId) return i;
  }
  return -1;
}

// Numbers outside the list are dropped. The focus is not touched, so callers set m_nFocus
// themselves.
void CKvTemplateListLogic::SetSelection(const QList<int>& items) {
  m_selection.clear();
  for (int i : items)
    if (i >= 0 && i < m_items.size()) m_selection.insert(i);
}

QList<int> CKvTemplateListLogic::GetSelection() const {
  // Sorted so that commands work through the items in list order, and GetFirstSelected is the
  // topmost one.
  QList<int> out(m_selection.begin(), m_selection.end());
  std::sort(out.begin(), out.end());
  return out;
}

int CKvTemplateListLogic::GetFirstSelected() const {
  const QList<int> sel = GetSelection();
  return sel.isEmpty() ? -1 : sel.first();
}

// The right of the first built-in entry decides for the whole template. With copies alone the
// first entry decides, and a template without entries may not be changed.
bool CKvTemplateListLogic::MayChangeTemplate(CKvDocTemplate* t) const {
  if (!t) return false;
  for (const CFormEntry& e : t->m_entries)
    if (!e.nUserCopy) return HasRightText(e.sCode);
  return !t->m_entries.isEmpty() && HasRightText(t->m_entries.first().sCode);
}

bool CKvTemplateListLogic::IsCommandAllowed(int nID) const {
  // The data type can veto a command before the selection is looked at. Without a data type the
  // tests below decide alone.
  if (CFormDataType* type = GetDataType(); type && !type->IsCommandAvailable(nID)) return false;
  const int n = static_cast<int>(m_selection.size());
  const int first = GetFirstSelected();
  const CFormEntry* e = GetItemEntry(first);
  switch (nID) {
    case kCmdNewItem:
      return n == 1 && e && e->nEnabled && !e->nOpenOnly;
    case kCmdOpenItem:
    case kCmdDocProperties:
    case kCmdCopy:
      return e && e->nEnabled;
    case kCmdDeleteItem:
      // With several items selected the command is offered even if some are built in;
      // DeleteSelected leaves those in place and selects them again.
      return n > 1 || (n == 1 && e && e->nUserCopy);
    case kCmdAddTemplate:
      // An entry was found for this item, so its template pointer is not null here.
      return n == 1 && e && e->nEnabled && GetItemTemplate(first)->m_nCopies;
    case kCmdExportStructures:
      return n >= 1;
    case kCmdCut:
    case kCmdModifyItem:
      return false;
    case kCmdPaste:
      return IsClipboardFormatAvailable(kTemplateListClipFormat);
    default:
      // Commands not listed, such as importing structures, do not depend on the selection.
      return true;
  }
}

bool CKvTemplateListLogic::AllowItemChange(bool stateImageChange, int newStateImage) const {
  if (m_bRefilling) return true;
  // State images 1 and 2 are the unchecked and checked box, so a click on the box is refused.
  // Other item changes, such as selecting, pass.
  return !(stateImageChange && (newStateImage == 1 || newStateImage == 2));
}

bool CKvTemplateListLogic::LoadStoredForm(CKvDatabase* pDb, int nFlag, int nForm, CFormDefine* pDef,
                                          CKvPrintFormat* pFormat) {
  // Binds the definition to the source key, which LoadForm then reads. It stays bound there, so
  // callers bind it to the target before StoreForm; otherwise they would write back over the
  // source. The print format is keyed by FormFieldMode of the form number, not by the number
  // itself.
  pDef->Bind(pDb, nFlag, nForm);
  if (!pDef->LoadForm()) return false;
  pFormat->Load(pDb, nFlag, FormFieldMode(nForm));
  return true;
}

bool CKvTemplateListLogic::AddTemplateCopy() {
  const int first = GetFirstSelected();
  CKvDocTemplate* t = GetItemTemplate(first);
  const CFormEntry* selected = GetItemEntry(first);
  if (!t || !selected || t->m_entries.isEmpty()) return false;
  if (!selected->nEnabled || !t->m_nCopies) return false;
  CKvDatabase* db = YearDb();
  if (!db || !db->IsOpen()) return false;
  // The selection just chooses the template; the form copied is that of its last entry, taken by
  // value because Refill changes the list. A last entry that was never stored has no form to load,
  // and the command ends without a copy.
  const CFormEntry last = t->m_entries.last();
  CFormDefine def;
  CKvPrintFormat format;
  if (!LoadStoredForm(db, t->m_nModuleId, last.nEntryId, &def, &format)) return false;
  const int newForm = NextFormNumber(t, db);
  def.Bind(db, t->m_nModuleId, newForm);
  if (!def.sTitle.startsWith(kCopyPrefix)) def.sTitle = kCopyPrefix + def.sTitle;
  // Refill lists forms with nOpen other than 0, so without this the new copy would be stored but
  // not shown.
  def.nOpen = 1;
  def.StoreForm(&format);
  Refill();
  // The item numbers are new after Refill, so the copy is looked up by its key. The pointer
  // "selected" may no longer be valid from here on.
  const int item = FindItem(t->m_nModuleId, newForm);
  if (item >= 0) {
    SetSelection({item});
    m_nFocus = item;
  }
  CKvLogTask(kLogOpTemplate, QStringLiteral("增加文档模板：") + def.sTitle);
  return true;
}

void CKvTemplateListLogic::DeleteSelected() {
  if (KvMessageBox(QStringLiteral("真的要删除文档模扳吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES)
    return;
  CKvDatabase* db = YearDb();
  // Keys of the items that are not deleted: built-in entries, entries without the right, or all of
  // them when the database is closed. They are selected again at the end.
  QList<QPair<int, int>> kept;
  for (int item : GetSelection()) {
    CKvDocTemplate* t = GetItemTemplate(item);
    const CFormEntry* e = GetItemEntry(item);
    if (!t || !e) continue;
    if (e->nUserCopy && e->nEnabled && db && db->IsOpen()) {
      // Copied before the deletion because the log line needs it afterwards. The entry lists
      // themselves change in the Refill after the loop, so the item numbers hold until then.
      const QString name = e->sName;
      DeleteFormDefinition(t->m_nModuleId, e->nEntryId, db);
      CKvLogTask(kLogOpTemplate, QStringLiteral("删除文档模板：") + name);
    } else {
      kept.append({t->m_nModuleId, e->nEntryId});
    }
  }
  Refill();
  QList<int> select;
  for (const auto& key : kept)
    if (const int item = FindItem(key.first, key.second); item >= 0) select.append(item);
  SetSelection(select);
  m_nFocus = select.isEmpty() ? -1 : select.last();
}

int CKvTemplateListLogic::GetSelectedTexts(QStringList& out) const {
  out.clear();
  for (int item : GetSelection()) {
    const CFormEntry* e = GetItemEntry(item);
    // One line per item, template number and form number with a space between, such as "12 3".
    // Paste splits the line the same way.
    if (e) out.append(QStringLiteral("%1 %2").arg(m_items[item].pTemplate->m_nModuleId).arg(e->nEntryId));
  }
  return static_cast<int>(out.size());
}

QString CKvTemplateListLogic::GetClipboardName() const {
  CKvDatabase* db = YearDb();
  return db && db->IsOpen() ? db->GetName() : QString();
}

bool CKvTemplateListLogic::CopyToClipboard() const {
  QStringList lines;
  if (GetSelectedTexts(lines) == 0) return false;
  // The text carries the database name and the keys, not the forms. Paste reads the forms from
  // that file when it runs, so the file must still be there and its current contents are what
  // arrives.
  QString text = kCopyWord + GetClipboardName() + u'\n';
  for (const QString& line : lines) text += line + u'\n';
  return SetClipboardText(text, kTemplateListClipFormat);
}

void CKvTemplateListLogic::Paste() {
  QStringList lines;
  if (!KvReadRecordClipboard(kTemplateListClipFormat, lines, nullptr, &m_strSourceName) || lines.isEmpty()) return;
  QList<QPair<int, int>> pasted;
  for (const QString& line : lines) {
    // Runs of white space count as one separator, and a line with fewer than two parts is skipped.
    const QStringList parts = line.simplified().split(u' ');
    if (parts.size() < 2) continue;
    const int flag = parts[0].toInt();
    const int form = parts[1].toInt();
    int newForm = form;
    // Each successful paste refills the list, so keys are gathered here and turned into items
    // after the loop. If a paste is refused, newForm is still the original number and an entry
    // listed under it gets selected.
    PasteTemplate(m_strSourceName, flag, form, &newForm);
    pasted.append({flag, newForm});
  }
  QList<int> select;
  for (const auto& key : pasted)
    if (const int item = FindItem(key.first, key.second); item >= 0) select.append(item);
  SetSelection(select);
  if (!select.isEmpty()) m_nFocus = select.last();
}

namespace {
const QString kFaultIndent = QStringLiteral("\n　　");
// Before the forms that arrived with a column range past their columns.
const QString kNotComputedHeading = QStringLiteral("下列文档结构中所列的栏不计算：\n\n");
}  // namespace

// Reads the form from this database or from the source file, settles its number, stores it and
// refills. Within one file a paste makes a new copy with the next free number. From another file
// the form keeps its number, and an entry already listed under it is replaced after a question.
// Expected faults of a foreign file are reported here with false; other database exceptions go on
// to RunOnSelection.
bool CKvTemplateListLogic::PasteTemplate(const QString& srcPath, int nModuleId, int nForm, int* pNew) {
  *pNew = nForm;
  CKvDatabase* db = YearDb();
  if (!db || !db->IsOpen()) return false;
  const bool same = SamePath(srcPath, db->GetName());
  CKvDatabase source;
  // Within one file the open year database serves as the source, so the file is not opened a
  // second time.
  CKvDatabase* from = db;
  const QString notStored = QStringLiteral("源文档模板(%1-%2)尚未存在盘，无法粘帖！").arg(nModuleId).arg(nForm);
  if (!same) {
    if (!IsAcceptableDataFile(srcPath) || !OpenDataFile(&source, srcPath)) {
      KvMessageBox(notStored, QString(), KVMB_OK | KVMB_ICONERROR);
      return false;
    }
    from = &source;
  }
  CFormDefine def;
  CKvPrintFormat format;
  const QString cannotPaste = QStringLiteral("不能粘帖！");
  // A form of another file whose rows cannot be read whole (a table of it
  // lacks a column) is refused whole in words, never half read.
  CFormEntry named;
  // Messages about an unreadable form need a name before the form is loaded: the listed entry's
  // name, or else numbers such as "12-3".
  const QString sourceName = GetDataType() && GetDataType()->FindEntry(&named, nModuleId, nForm)
                                 ? named.sName
                                 : QStringLiteral("%1-%2").arg(nModuleId).arg(nForm);
  try {
    if (!LoadStoredForm(from, nModuleId, nForm, &def, &format)) {
      KvMessageBox(notStored, QString(), KVMB_OK | KVMB_ICONERROR);
      return false;
    }
  } catch (const CKvDbException& e) {
    // Just the general error from another file is taken as damaged rows. An error in the own
    // database, or one with another code, is thrown on.
    if (same || e.Code() != kvdbError) throw;
    KvMessageBox(FaultText(sourceName, KvFormRowsDamagedText(QString())) + kFaultIndent + cannotPaste, QString(),
                 KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  // Faulty formulas stop a form from another file before the overwrite question, so nobody is
  // asked about a form that cannot arrive.
  if (!same && !RefuseDamagedForm(def, cannotPaste)) return false;
  const QString rangeWarning = same ? QString() : RangeWarningText(def);
  CFormDataType* type = GetDataType();
  CFormEntry existing;
  CKvDocTemplate* existingTemplate = type ? type->FindEntry(&existing, nModuleId, nForm) : nullptr;
  int newForm = nForm;
  if (!same && existingTemplate) {
    if (!MayChangeTemplate(existingTemplate)) return false;
    if (KvMessageBox(QStringLiteral("〔%1〕已存在，覆盖吗？").arg(existing.sName), QString(),
                     KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES)
      return false;
  } else {
    // The form number may be unknown here, so the template is found through its entry 0; a
    // template without that entry counts as not accepted.
    CKvDocTemplate* t = type ? type->FindEntry(nullptr, nModuleId, 0) : nullptr;
    if (!t) {
      KvMessageBox(QStringLiteral("系统不能接受该种文档模扳：%1-%2！").arg(nModuleId).arg(nForm), QString(),
                   KVMB_OK | KVMB_ICONERROR);
      return false;
    }
    if (!t->m_nCopies) {
      KvMessageBox(QStringLiteral("系统不能产生该种文档模扳(%1-%2)的复件！").arg(nModuleId).arg(nForm), QString(),
                   KVMB_OK | KVMB_ICONERROR);
      return false;
    }
    if (!MayChangeTemplate(t)) return false;
    if (same) {
      if (t->m_entries.isEmpty()) {
        KvMessageBox(QStringLiteral("文档模扳异常！"), QString(), KVMB_OK | KVMB_ICONERROR);
        return false;
      }
      // Reached just within one file. A form from another file that is not listed keeps nForm.
      newForm = NextFormNumber(t, db);
    }
  }
  def.Bind(db, nModuleId, newForm);
  // A form from another file keeps its own title; the prefix marks copies made within one file.
  if (same && !def.sTitle.startsWith(kCopyPrefix)) def.sTitle = kCopyPrefix + def.sTitle;
  def.nOpen = 1;
  // Any form stored under the key goes first, so that one key keeps one form.
  // A form the engine refuses to store whole (a text of another file past
  // its column's width) is refused whole in words; the form of the key
  // stays as it was.
  try {
    def.StoreForm(&format);
  } catch (const CKvDbException& e) {
    // Constraint and mismatch errors are explained as contents too wide for a column when the form
    // is foreign. Anything else, or the same error within one file, is thrown on.
    if (same || (e.Code() != kvdbConstraint && e.Code() != kvdbMismatch)) throw;
    const QString fault = QStringLiteral("文档结构中有超出栏宽的内容，无法保存！");
    KvMessageBox(FaultText(def.sTitle, fault) + kFaultIndent + cannotPaste, QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  *pNew = newForm;
  Refill();
  CKvLogTask(kLogOpTemplate, QStringLiteral("从") + srcPath + QStringLiteral("粘贴文档模板：") + def.sTitle);
  // Shown after the store because the text says that the form has been pasted.
  if (!rangeWarning.isEmpty())
    KvMessageBox(rangeWarning + QStringLiteral("\n　　已粘帖，所列的栏不计算。"), QString(), KVMB_OK | KVMB_ICONWARNING);
  return true;
}

QString CKvTemplateListLogic::FaultText(const QString& title, const QString& fault) {
  // Gives the title, an empty line, then the fault with each of its lines indented. replace edits
  // in place, hence the copy of the const text.
  return title + u'\n' + kFaultIndent + QString(fault).replace(u'\n', kFaultIndent);
}

// An empty result means that no fault was found, and callers test for that.
QString CKvTemplateListLogic::DamagedFormText(const CFormDefine& def) {
  const QString fault = KvStoredFormulaFault(def);
  return fault.isEmpty() ? QString() : FaultText(def.sTitle, fault);
}

QString CKvTemplateListLogic::RangeWarningText(const CFormDefine& def) {
  // Unlike the faults above, these do not stop a form; they are shown once it has been stored.
  const QStringList warnings = KvStoredFormulaWarnings(def);
  if (warnings.isEmpty()) return QString();
  return def.sTitle + u'\n' + kFaultIndent + warnings.join(u'\n').replace(u'\n', kFaultIndent);
}

// Returns true when the form may be used. Otherwise it shows the fault, closes with "outcome" as
// the last line, and returns false.
bool CKvTemplateListLogic::RefuseDamagedForm(const CFormDefine& def, const QString& outcome) {
  const QString damaged = DamagedFormText(def);
  if (damaged.isEmpty()) return true;
  KvMessageBox(damaged + kFaultIndent + outcome, QString(), KVMB_OK | KVMB_ICONERROR);
  return false;
}

bool CKvTemplateListLogic::ExportStructures(CKvDatabase* pFrom, CKvDatabase* pTo) {
  int count = 0;
  for (int item : GetSelection()) {
    CKvDocTemplate* t = GetItemTemplate(item);
    const CFormEntry* e = GetItemEntry(item);
    if (!t || !e) continue;
    CFormDefine def;
    CKvPrintFormat format;
    // A built-in entry can be listed without ever having been stored. It is skipped, and the
    // export fails only when nothing at all was written.
    if (!LoadStoredForm(pFrom, t->m_nModuleId, e->nEntryId, &def, &format)) continue;
    // The form keeps its number and title in the target file, so an import can recognise it.
    def.Bind(pTo, t->m_nModuleId, e->nEntryId);
    def.StoreForm(&format);
    ++count;
  }
  if (count == 0) {
    KvMessageBox(QStringLiteral("没有卸出文档结构！"), QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  return true;
}

bool CKvTemplateListLogic::ImportStructures(CKvDatabase* pFrom, CKvDatabase* pTo, QStringList* pWarnings,
                                            const QList<CKvMDBBak::LeftOutForm>& leftOut) {
  // The caller's list is filled only when nothing was refused. Otherwise the warnings are part of
  // the box shown at the end of this method.
  if (pWarnings) pWarnings->clear();
  QStringList refused;
  for (const CKvMDBBak::LeftOutForm& f : leftOut) refused << FaultText(f.Name(), f.reason);
  QList<QPair<int, int>> pairs;
  {
    KV_Dbset rs(2, 0, 0, pFrom);
    rs.m_sLongNames = {QStringLiteral("nFlag"), QStringLiteral("nForm")};
    rs.Open(QStringLiteral("SELECT nFlag,nForm FROM KvFormList Order by nFlag,nForm"));
    for (; !rs.IsEOF(); rs.MoveNext())
      pairs.append({static_cast<int>(rs.m_lValues[0]), static_cast<int>(rs.m_lValues[1])});
  }
  // With no readable forms but some left out by the restore, the import goes on so that the
  // refusals are named.
  if (pairs.isEmpty() && refused.isEmpty()) {
    KvMessageBox(QStringLiteral("没有可载入的文档结构！"), QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  // Every form is read and checked before the first is stored. A form with
  // a computed column that cannot be computed is left out and named in the
  // column editor's words; the others still arrive. A column range past the
  // form's columns computes nothing, as the column editor itself can leave
  // it behind: that form arrives, and its columns are named.
  struct Loaded {
    CFormDefine def;
    CKvPrintFormat format;
  };
  QList<Loaded> loaded;
  QStringList warnings;
  for (const auto& [flag, form] : pairs) {
    Loaded f;
    if (!LoadStoredForm(pFrom, flag, form, &f.def, &f.format)) continue;
    if (const QString damaged = DamagedFormText(f.def); !damaged.isEmpty()) {
      refused << damaged;
      continue;
    }
    loaded.append(f);
  }
  CFormDataType* type = GetDataType();
  for (auto& [def, format] : loaded) {
    // Taken before Bind below gives the definition its new key.
    const int flag = def.nFlag;
    const int form = def.nForm;
    if (CKvDocTemplate* owner = type ? type->FindTemplate(flag) : nullptr; owner && !MayChangeTemplate(owner))
      continue;
    int target = form;
    CFormEntry existing;
    CKvDocTemplate* t = type ? type->FindEntry(&existing, flag, form) : nullptr;
    if (t) {
      // Yes replaces the listed form, No stores the arriving one as a further copy, and Cancel
      // passes over this form alone; the loop goes on with the next.
      const int answer = KvMessageBox(existing.sName + QStringLiteral("\n\n　　已存在，覆盖吗？"), QString(),
                                      KVMB_YESNOCANCEL | KVMB_ICONQUESTION);
      if (answer == KVID_CANCEL) continue;
      if (answer == KVID_NO) {
        if (!t->m_nCopies) {
          KvMessageBox(existing.sName + QStringLiteral("\n\n　　系统不能产生该种文档模扳的复件！"), QString(),
                       KVMB_OK | KVMB_ICONINFORMATION);
          continue;
        }
        if (t->m_entries.isEmpty()) {
          KvMessageBox(existing.sName + QStringLiteral("\n\n　　文档模扳异常！"), QString(),
                       KVMB_OK | KVMB_ICONINFORMATION);
          continue;
        }
        // Counted against the target database, where the copy will be stored.
        target = NextFormNumber(t, pTo);
        CFormEntry copy = t->m_entries.last();
        copy.nEntryId = target;
        copy.nUserCopy = 1;
        // Listed at once, so that a later form of the file with this same number meets the
        // overwrite question instead of silently replacing the new copy. The Refill at the end
        // replaces this provisional entry with the stored one.
        t->m_entries.append(copy);
        def.nOpen = 1;
      } else {
        // An overwritten user copy stays open and listed, while a built-in entry's form is stored
        // with nOpen 0 and needs no listing of its own.
        def.nOpen = existing.nUserCopy;
      }
    }
    def.Bind(pTo, flag, target);
    // The stored form of the key (if any) is replaced whole.
    def.StoreForm(&format);
    // Collected after the store, so that the warnings name forms that did arrive.
    if (const QString warning = RangeWarningText(def); !warning.isEmpty()) warnings << warning;
  }
  Refill();
  const QString named =
      warnings.isEmpty() ? QString()
                         : kNotComputedHeading + warnings.join(QStringLiteral("\n\n"));
  if (refused.isEmpty()) {
    if (pWarnings) *pWarnings = warnings;
    return true;
  }
  // Success is said only of a file that arrived whole.
  KvMessageBox(QStringLiteral("下列文档结构未载入：\n\n") + refused.join(QStringLiteral("\n\n")) +
                   (loaded.isEmpty() ? QStringLiteral("\n\n文件中的文档结构均未载入！")
                                     : QStringLiteral("\n\n其余文档结构已载入。")) +
                   (named.isEmpty() ? QString() : QStringLiteral("\n\n") + named),
               QString(), KVMB_OK | KVMB_ICONERROR);
  return false;
}

// ---- Structure files ---------------------------------------------------------

namespace {

// Where the last structure files are remembered (settings database).
constexpr int kStructureFileCs = 9009;
// Export and import paths are kept under separate numbers, so one does not change what the other
// proposes.
constexpr int kLastExportCsN = 10;
constexpr int kLastImportCsN = 11;
const QString kStructureFileCaption = QStringLiteral("文档结构文件");

QString DataFileExt() {
  CKvApp* app = GetKvApp();
  return app ? app->GetDataFileExt() : QStringLiteral("wtd");
}

// The unit's name as part of a proposed file name: a "/" in it must not
// point the proposal into another folder.
QString UnitName() {
  CKvApp* app = GetKvApp();
  CKvAccountSet* set = app ? app->GetAccountSet() : nullptr;
  return set && set->IsOpen() ? MakeFileNameSafe(set->GetUnitName()) : QString();
}

QString RememberedStructureFile(int csN) {
  CKvDatabase* settings = GetSettingsDatabase();
  if (!settings || !settings->IsOpen()) return QString();
  CSysCsRecord rec;
  // A result of 0 or less is taken as nothing remembered, and the callers then propose the
  // documents folder.
  if (CSysCsRecord(settings).Select(kStructureFileCs, csN, &rec, settings) <= 0) return QString();
  return rec.CsVal;
}

void RememberStructureFile(int csN, const QString& path) {
  CKvDatabase* settings = GetSettingsDatabase();
  if (settings && settings->IsOpen())
    CSysCsRecord().Store(kStructureFileCs, csN, kStructureFileCaption, path, settings);
}

// The chosen file is remembered however the export or import ends.
struct CRememberStructureFile {
  int csN;
  QString path;
  ~CRememberStructureFile() { RememberStructureFile(csN, path); }
};

// The temporary data file of one export or import, in a private folder that
// goes with it; the file is closed and deleted when this ends.
class CTempStructureFile {
 public:
  CTempStructureFile() {
    // With the extension "wtd" the file is FormTemplMDB.wtdtmp. If the private folder could not be
    // made the path stays empty, which CreateTempDatabase refuses.
    if (m_dir.isValid()) m_path = m_dir.path() + QStringLiteral("/FormTemplMDB.") + DataFileExt() + QStringLiteral("tmp");
  }
  ~CTempStructureFile() {
    // The database is closed before its file is removed, since Windows does not delete a file that
    // is held open.
    m_db.Close();
    if (m_created) CKvTemplateListLogic::DeleteTempDatabase(m_path);
  }
  bool Create() {
    // Set before the attempt, so that a file left by a creation that failed halfway is removed as
    // well.
    m_created = true;
    return CKvTemplateListLogic::CreateTempDatabase(&m_db, m_path);
  }
  CKvDatabase* Db() { return &m_db; }

 private:
  // Declared before the database, so it is destroyed after it and the folder goes last.
  QTemporaryDir m_dir;
  QString m_path;
  CKvDatabase m_db;
  bool m_created = false;
};

}  // namespace

// The data-file extension with "templ" after it: "wtd" gives "wtdtempl".
QString CKvTemplateListLogic::StructureFileExt() { return DataFileExt() + QStringLiteral("templ"); }

// Takes just the folder from the last export and builds the file name from the current unit name.
// The import proposal, by contrast, offers the last file itself.
QString CKvTemplateListLogic::DefaultExportPath() {
  const QString last = RememberedStructureFile(kLastExportCsN);
  // A structure file goes to another computer: first proposed where backup
  // copies and report exchange files are.
  const QString folder = last.isEmpty() ? GetDocumentsFolder() : GetParentFolder(last);
  return QStringLiteral("%1/%2文档结构.%3").arg(folder, UnitName(), StructureFileExt());
}

QString CKvTemplateListLogic::DefaultImportPath() {
  const QString last = RememberedStructureFile(kLastImportCsN);
  if (!last.isEmpty()) return last;
  return QStringLiteral("%1/%2文档结构.%3").arg(GetDocumentsFolder(), UnitName(), StructureFileExt());
}

bool CKvTemplateListLogic::CreateTempDatabase(CKvDatabase* pDb, const QString& path) {
  CKvApp* app = GetKvApp();
  // An existing file is refused instead of overwritten. On success pDb is left open on the new
  // file with its system tables in place.
  if (!app || path.isEmpty() || QFile::exists(path) || !CreateDataFile(pDb, path)) {
    KvMessageBox(QStringLiteral("建立临时数据库“%1”失败！").arg(path), QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  app->CreateSystemTables(pDb);
  pDb->Close();
  if (!OpenDataFile(pDb, path)) {
    KvMessageBox(QStringLiteral("建立临时数据库“%1”失败！").arg(path), QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  return true;
}

void CKvTemplateListLogic::DeleteTempDatabase(const QString& path) {
  // A file that is already gone also counts as a failure and is reported.
  if (path.isEmpty() || !QFile::remove(path))
    KvMessageBox(QStringLiteral("删除临时数据库“%1”失败！").arg(path), QString(), KVMB_OK | KVMB_ICONERROR);
}

bool CKvTemplateListLogic::ExportStructureFile(const QString& path, const std::function<void()>& beforeMessage) {
  const CRememberStructureFile remember{kLastExportCsN, path};
  bool done = false;
  {
    CTempStructureFile temp;
    CKvDatabase* db = YearDb();
    // The conditions run in order and stop at the first failure, so the temporary file is not
    // created without an open year database, and nothing is packed unless at least one form was
    // exported.
    if (db && db->IsOpen() && temp.Create() && ExportStructures(db, temp.Db())) {
      CKvMDBBak bak(temp.Db());
      if (bak.Backup(path)) {
        // Lets the caller take down its wait window before the message box opens.
        if (beforeMessage) beforeMessage();
        KvMessageBox(QStringLiteral("已成功地将文档结构卸出到文件：%1！").arg(path), QString(),
                     KVMB_OK | KVMB_ICONINFORMATION);
        done = true;
      }
    }
  }
  return done;
}

bool CKvTemplateListLogic::ImportStructureFile(const QString& path, const std::function<void()>& beforeMessage) {
  const CRememberStructureFile remember{kLastImportCsN, path};
  CKvDatabase* db = YearDb();
  if (!db || !db->IsOpen()) return false;
  // The whole file is read through before anything is created: a damaged
  // file is refused (the check says why), and one of another year (or
  // program) in words, where the restore would only say no.
  CKvMDBBak check(nullptr);
  // Kept now because the check below leaves the file's own year and product in these members, and
  // the two are then compared.
  const int wantYear = check.m_nYear;
  const int wantProduct = check.m_nProduct;
  const QString notArchive = QStringLiteral("所选择源文件，不是可用备份件！");
  // An empty file or one of another kind is no archive, as the backup
  // dialog says of the same file.
  if (!check.Restore(path, CKvMDBBak::modeIsArchive)) {
    KvMessageBox(notArchive, QString(), KVMB_ICONWARNING);
    return false;
  }
  QString damaged;
  // Catches the text of the check's complaint so that it can be shown below. It has to be set
  // before the check runs, and "damaged" must outlive it.
  check.m_error = [&damaged](const QString& text) { damaged = text; };
  if (!check.Restore(path, CKvMDBBak::modeCheck)) {
    // The most basic reason comes first: damage, then a foreign signature, then product, then
    // year. Product and year mean something only once the signature matches.
    if (!damaged.isEmpty())
      KvMessageBox(damaged, QString(), KVMB_ICONERROR);
    else if (check.m_strSignature != CKvMDBBak::ExpectedSignature())
      KvMessageBox(notArchive, QString(), KVMB_ICONWARNING);
    else if (check.m_nProduct != wantProduct)
      KvMessageBox(QStringLiteral("文档结构文件“%1”属于产品%2，不能载入产品%3的数据文件！")
                       .arg(path)
                       .arg(check.m_nProduct)
                       .arg(wantProduct),
                   QString(), KVMB_OK | KVMB_ICONERROR);
    else if (check.m_nYear != wantYear)
      KvMessageBox(QStringLiteral("文档结构文件“%1”属于%2年度，不能载入%3年度的数据文件！")
                       .arg(path)
                       .arg(check.m_nYear)
                       .arg(wantYear),
                   QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  }
  CTempStructureFile temp;
  if (!temp.Create()) return false;
  // The archive is unpacked into the temporary database, so the year database is not written to
  // until ImportStructures has read and checked the forms.
  CKvMDBBak bak(temp.Db());
  QStringList warnings;
  if (!bak.Restore(path, CKvMDBBak::modeRestoreScratch)) return false;
  // A form the scratch file could not hold whole was left out there: it is
  // named among those refused.
  if (!ImportStructures(temp.Db(), db, &warnings, bak.m_leftOutForms)) return false;
  if (beforeMessage) beforeMessage();
  // Everything arrived; a column range past its form's columns is named
  // with the success, in one box.
  const QString loaded = QStringLiteral("已成功地从文件：%1中载入文档结构！").arg(path);
  if (warnings.isEmpty())
    KvMessageBox(loaded, QString(), KVMB_OK | KVMB_ICONINFORMATION);
  else
    KvMessageBox(loaded + QStringLiteral("\n\n") + kNotComputedHeading + warnings.join(QStringLiteral("\n\n")),
                 QString(), KVMB_OK | KVMB_ICONWARNING);
  return true;
}

// ============================================================================
// CKvTemplateList
// ============================================================================

CKvTemplateList::CKvTemplateList(QWidget* parent) : CKvListCtrl(parent), m_logic(0) {
  m_nClipFormat = kTemplateListClipFormat;
  // Runs inside the logic's Refill, while m_bRefilling is still set; Rebuild depends on that to
  // set the check boxes.
  m_logic.onRefilled = [this] { Rebuild(); };
  MapCommand(kCmdDocProperties, [this] {
    if (CFormDataType* type = m_logic.GetDataType()) type->ShowEntryProperties();
  });
  MapCommand(kCmdAddTemplate, [this] { RunOnSelection([this] { m_logic.AddTemplateCopy(); }); });
  MapCommand(kCmdExportStructures, [this] { OnExportStructures(); });
  MapCommand(kCmdImportStructures, [this] { OnImportStructures(); });
  MapCommand(kCmdCloseTemplateBox, [] {
    // The command works as a switch: it also shows the box when it is hidden.
    if (CKvApp* app = GetKvApp()) app->ShowTemplateBox(!app->IsTemplateBoxVisible());
  });
  MapCommand(kCmdRenameModule, [] {
    if (CKvFrameBase* main = CKvFrameBase::GetMain()) main->RouteCommand(kCmdRenameModule);
  });
}

// The callback captures this control, so it is cut off before the members are destroyed.
CKvTemplateList::~CKvTemplateList() { m_logic.onRefilled = nullptr; }

bool CKvTemplateList::Create(QWidget* pParent, int nDataTypeId) {
  if (!pParent) return false;
  setParent(pParent);
  // The logic is constructed with type 0 and gets its real data type here, so Create has to come
  // before the first Refill.
  m_logic.SetDataTypeId(nDataTypeId);
  KvSetCtrlId(this, 1301);
  InitList();
  SetViewStyle(LVS_ICON);
  SetShowSelAlways(true);
  // The box is where documents are opened: taking the keyboard with nothing
  // chosen (after the log-in, after a refill), its first entry is current and
  // selected, so that Enter opens it at once.
  SetCurrentRowOnFocus(KvCurrentRow::First);
  AddExtendedStyle(LVS_EX_CHECKBOXES);
  InsertColumns(CKvTemplateListLogic::ColumnWidths(), CKvTemplateListLogic::ColumnTitles());
  return true;
}

void CKvTemplateList::Refill() {
  KvRunGuarded(QString(), [&] { m_logic.Refill(); });
}

void CKvTemplateList::Rebuild() {
  // Item i shows icon i: one icon per listed entry.
  LoadImageLists();
  m_sSourceName = GetClipboardName();
  DeleteAllItems();
  for (int i = 0; i < m_logic.GetItemCount(); ++i) {
    // The row's image index is its item number, which relies on GetIconIds giving one icon per
    // item in the same order.
    AppendRow(m_logic.GetItemTexts(i), i);
    // Passes OnItemCheckChanging because a refill is under way; at other times the same change is
    // refused.
    SetItemChecked(i, m_logic.IsItemChecked(i));
  }
}

void CKvTemplateList::PullSelection() { m_logic.SetSelection(GetSelectedItems()); }

void CKvTemplateList::PushSelection() {
  ClearSelection();
  // Selects without moving the focus, which is set once below. A focus of -1 leaves the control's
  // focus as it is.
  for (int item : m_logic.GetSelection()) SelectItem(item, true, false);
  const int focus = m_logic.GetFocusItem();
  if (focus >= 0 && focus < GetItemCount()) {
    // Focus the row without changing whether it is selected.
    SelectItem(focus, IsItemSelected(focus), true);
    EnsureVisible(focus);
  }
}

// Frames the commands that change the list: the logic gets the on-screen selection, runs the step,
// and its resulting selection goes back to the screen. After a database error the list is refilled
// to show what is really stored, which leaves nothing selected. Exceptions of other kinds pass
// through.
void CKvTemplateList::RunOnSelection(const std::function<void()>& step) {
  PullSelection();
  try {
    step();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
    Refill();
  }
  PushSelection();
}

bool CKvTemplateList::RunCommand(int nID) {
  if (!IsCommandEnabled(nID)) return false;
  return OnCmdMsg(nID);
}

int CKvTemplateList::GetSelectedTexts(QStringList& out) {
  // The logic's selection may be older than the screen's, so it is fetched before it is used;
  // IsCommandAllowed does the same.
  PullSelection();
  return m_logic.GetSelectedTexts(out);
}

void CKvTemplateList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup, {kCmdModifyItem});
  // The Cut entry serves as the place marker: the new entries go in before it in table order, and
  // it is removed at the end. It must not be removed earlier. Without a Cut entry the pointer
  // stays null, and Qt then appends separators at the end.
  QAction* cut = nullptr;
  for (QAction* a : pPopup->actions())
    if (KvActionId(a) == kCmdCut) cut = a;
  const struct {
    int id;
    const char* text;
  } entries[] = {{kCmdAddTemplate, "增加文档模板(&A)"},
                 {kCmdDocProperties, "文档属性 ..."},
                 {kCmdExportStructures, "卸出文档结构 ..."},
                 {kCmdImportStructures, "载入文档结构 ..."},
                 {0, nullptr},
                 {kCmdRenameModule, "修改模块标签标题 ..."},
                 {kCmdCloseTemplateBox, "关闭文档模板框(&X)"},
                 {0, nullptr}};
  for (const auto& e : entries) {
    if (e.text)
      KvInsertMenuEntry(pPopup, cut, e.id, QString::fromUtf8(e.text));
    else
      pPopup->insertSeparator(cut);
  }
  KvRemoveMenuEntries(pPopup, {kCmdCut});
}

bool CKvTemplateList::IsCommandAllowed(int nID) {
  PullSelection();
  return m_logic.IsCommandAllowed(nID);
}

unsigned CKvTemplateList::GetClipboardFormat() { return kTemplateListClipFormat; }

QString CKvTemplateList::GetClipboardName() { return m_logic.GetClipboardName(); }

void CKvTemplateList::GetIconIds(QList<int>& ids) { ids = m_logic.GetIconIds(); }

void CKvTemplateList::OnNewItem() {
  if (!IsCommandEnabled(kCmdNewItem)) return;
  if (CFormDataType* type = m_logic.GetDataType()) type->NewEntry();
}

void CKvTemplateList::OnOpenItem() {
  if (!IsCommandEnabled(kCmdOpenItem)) return;
  if (CFormDataType* type = m_logic.GetDataType()) type->OpenEntry();
}

void CKvTemplateList::OnDeleteItem() {
  if (!IsCommandEnabled(kCmdDeleteItem)) return;
  RunOnSelection([this] { m_logic.DeleteSelected(); });
}

void CKvTemplateList::OnPaste() {
  if (!IsCommandEnabled(kCmdPaste)) return;
  RunOnSelection([this] { m_logic.Paste(); });
}

// Translates the box into the state images the logic works with: 2 for checked, 1 for unchecked.
bool CKvTemplateList::OnItemCheckChanging(int, bool bChecked) {
  // The check box shows the operator's right; it is not the user's to change.
  return m_logic.AllowItemChange(true, bChecked ? 2 : 1);
}

// When set, it stands in for the file dialog. It gets the direction and the proposed path and
// returns the chosen path, or an empty text for cancel.
std::function<QString(bool save, const QString& path)> CKvTemplateList::s_fileHook;

namespace {

// The structure-file dialog: a path, or "" when cancelled.
QString AskStructureFile(QWidget* parent, bool save, const QString& offered) {
  if (CKvTemplateList::s_fileHook) return CKvTemplateList::s_fileHook(save, offered);
  const QString ext = CKvTemplateListLogic::StructureFileExt();
  QFileDialog dlg(parent, QString(), offered, QStringLiteral("文档结构文件(*.%1)").arg(ext));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An export may name a new file; an import must choose one that exists.
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(ext);
  dlg.selectFile(offered);
  return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
}

}  // namespace

void CKvTemplateList::OnExportStructures() {
  if (!IsCommandEnabled(kCmdExportStructures)) return;
  const QString path = AskStructureFile(this, true, CKvTemplateListLogic::DefaultExportPath());
  if (path.isEmpty()) return;
  CKvWaitSplash splash;
  // The splash stays up during the export and is hidden through the callback just before the
  // success message. RunOnSelection is needed because the logic exports its own selection, not the
  // screen's.
  RunOnSelection([&] { m_logic.ExportStructureFile(path, [&] { splash.Hide(); }); });
}

void CKvTemplateList::OnImportStructures() {
  if (!IsCommandEnabled(kCmdImportStructures)) return;
  const QString path = AskStructureFile(this, false, CKvTemplateListLogic::DefaultImportPath());
  if (path.isEmpty()) return;
  CKvWaitSplash splash;
  // A finished import ends in Refill, which clears the logic's selection, so the list comes back
  // with nothing selected.
  RunOnSelection([&] { m_logic.ImportStructureFile(path, [&] { splash.Hide(); }); });
}
