/*
 * Runs the save dialog of an export and settles the path and kind the caller writes.
 * AskExportFileName reads the last folder and kind from the user's settings, joins the filter
 * entries of the offered kinds and presets a CKvSaveAsDlg from them. While the dialog is open, a
 * filter change reaches OnTypeChange, which adapts the typed name through NameForKind. After
 * acceptance the path's extension decides the kind. A kind's number is both its index in the
 * extension list and the leading digit of its filter entry.
 */
#include "ui/kvsaveasdlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "framework/kvmessagebox.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

std::function<int(CKvSaveAsDlg*)> CKvSaveAsDlg::s_runHook;

QStringList CKvSaveAsDlg::DefaultExtensions() {
  // The spreadsheet kind writes .xlsx content, so its files carry that name.
  return {QStringLiteral("txt"), QStringLiteral("xlsx"), QStringLiteral("mdb")};
}

// OnInitDone and OnTypeChange read the leading digit back, so it must stay first. The closing bar
// lets entries be joined; the caller adds one more to end the list.
QString CKvSaveAsDlg::FilterEntry(int kind) {
  switch (kind) {
    case kText: return QStringLiteral("0 文本文件(*.txt)|*.txt|");
    case kExcel: return QStringLiteral("1 Excel文件(*.xlsx)|*.xlsx|");
    case kDatabase: return QStringLiteral("2 Access数据库文件(*.mdb)|*.mdb|");
    default: return QString();
  }
}

CKvSaveAsDlg::CKvSaveAsDlg(const QString& defExt, const QString& fileName, const QString& filter, QWidget* parent)
    : QFileDialog(parent) {
  // Qt's own widget dialog is required: the note below needs its layout, and the name box is found
  // as a child widget.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setDefaultSuffix(defExt);
  // "text|pattern|text|pattern||": the display texts are Qt's name filters.
  const QStringList parts = filter.split(u'|');
  // Texts sit at even positions. The final double bar leaves two empty parts, which the isEmpty
  // test skips.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) m_entries << parts[i];
  setNameFilters(m_entries);
  const QFileInfo info(fileName);
  if (info.isAbsolute()) setDirectory(info.absolutePath());
  selectFile(info.fileName());
  if (filter.contains(QStringLiteral("*.xlsx"))) {
    // Workbooks are written in the newer format, whatever name is typed.
    auto* note = new QLabel(QStringLiteral("Excel文件以 .xlsx 格式写出：输入的 .xls 文件名存为 .xlsx。"), this);
    note->setObjectName(QStringLiteral("kvSpreadsheetNote"));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(note, grid->rowCount(), 0, 1, -1);
  }
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& entry) { OnTypeChange(entry); });
}

void CKvSaveAsDlg::OnInitDone() {
  const QString prefix = QString::number(m_nType);
  for (const QString& e : m_entries) {
    if (e.startsWith(prefix)) {
      selectNameFilter(e);
      break;
    }
  }
}

// Only a known extension is replaced; an unknown one counts as part of the name, so "data.v2"
// changed to kind 1 becomes "data.v2.xlsx".
QString CKvSaveAsDlg::NameForKind(const QString& name, int kind, const QStringList& extensions) {
  const QString ext = extensions.value(kind);
  const QString current = GetPathExt(name);
  if (current.compare(ext, Qt::CaseInsensitive) == 0) return name;
  QString base = name;
  bool known = false;
  for (const QString& e : extensions) known = known || current.compare(e, Qt::CaseInsensitive) == 0;
  if (known && !current.isEmpty()) base = GetPathTitle(name);
  base = StripTrailingChars(base, QStringLiteral("/\\"));
  return QStringLiteral("%1.%2").arg(base, ext);
}

// Reads the box itself, because selectedFiles gives absolute paths rather than the text as typed.
QString CKvSaveAsDlg::TypedFileName() const {
  if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) return edit->text();
  return selectedFiles().value(0);
}

void CKvSaveAsDlg::OnTypeChange(const QString& entry) {
  const int kind = TextToInt(entry.section(u' ', 0, 0), 0);
  // Until m_extensions is filled the list is empty, so a filter change does nothing.
  if (kind < 0 || kind >= m_extensions.size()) return;
  m_nType = kind;
  setDefaultSuffix(m_extensions[kind]);
  const QString name = TypedFileName();
  const QString renamed = NameForKind(name, kind, m_extensions);
  if (renamed == name) return;
  if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(renamed);
  else selectFile(renamed);
}

int CKvSaveAsDlg::DoModal() {
  OnInitDone();
  if (s_runHook) return s_runHook(this);
  return exec();
}

QString CKvSaveAsDlg::GetPathName() const { return selectedFiles().value(0); }

bool AskExportFileName(QString* psPath, int* pnType, int* pnExportType, const QList<int>& kinds,
                       const QString& keyPath, QWidget* parent) {
  const QString savedDir = QDir::currentPath();
  const QStringList exts = CKvSaveAsDlg::DefaultExtensions();

  QString folder;
  CKvRegKey::GetString(KVREG_CURRENT_USER, keyPath, QStringLiteral("SaveAsDir"), folder);
  // The separator is added again when the name is joined on. A stored "/" ends up empty and falls
  // back to the home folder.
  folder = StripTrailingChars(folder, QStringLiteral("/\\"));
  // The home folder stands in for the root of the current drive.
  if (folder.isEmpty()) folder = StripTrailingChars(QDir::homePath(), QStringLiteral("/"));
  *psPath = folder + u'/' + *psPath;

  QString typeText;
  CKvRegKey::GetString(KVREG_CURRENT_USER, keyPath, QStringLiteral("SaveAsType"), typeText);
  *pnType = TextToInt(typeText, 0);

  QString filter;
  for (int k : kinds) {
    // Keeps later indexing of exts in range. *psPath already has the folder in front here, so
    // callers can't reuse it after a false return.
    if (k < 0 || k > 2) return false;
    filter += CKvSaveAsDlg::FilterEntry(k);
  }
  if (kinds.isEmpty()) return false;
  filter += u'|';
  // The stored kind counts only if offered: with kinds 1 and 2 and a stored 0, the default is
  // "xlsx".
  const QString defExt = kinds.contains(*pnType) ? exts[*pnType] : exts[kinds.first()];
  if (defExt == exts[0]) *pnType = 0;
  *psPath = QStringLiteral("%1.%2").arg(*psPath, defExt);

  CKvSaveAsDlg dlg(defExt, *psPath, filter, parent);
  // Both fields must be set before DoModal, which selects the filter from m_nType.
  dlg.m_extensions = exts;
  dlg.m_nType = *pnType;
  const int answer = dlg.DoModal();
  QDir::setCurrent(savedDir);
  if (answer != QDialog::Accepted) return false;
  *psPath = dlg.GetPathName();

  // The folder is remembered even if the name is refused below; the kind is stored only after
  // those checks.
  CKvRegKey::SetString(KVREG_CURRENT_USER, keyPath, QStringLiteral("SaveAsDir"), GetParentFolder(*psPath));

  // An old spreadsheet name: the workbook is written as what it is, beside
  // the name typed (the dialog says so).
  if (kinds.contains(CKvSaveAsDlg::kExcel) && GetPathExt(*psPath).compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0)
    *psPath += QStringLiteral("x");
  int kind = -1;
  const QString ext = GetPathExt(*psPath);
  for (int i = 0; i < exts.size(); ++i)
    if (ext.compare(exts[i], Qt::CaseInsensitive) == 0) kind = i;
  // Only the kinds offered can be written: any other extension is refused
  // before anything happens to an existing file.
  if (kind < 0 || !kinds.contains(kind)) {
    KvMessageBox(QStringLiteral("“%1”，文件名不正确，没有带正确的扩展（类型）名！").arg(*psPath), QString(),
                 KVMB_ICONERROR);
    return false;
  }
  if (TrimChars(GetPathTitle(*psPath), QStringLiteral(" \t\r\n")).isEmpty()) {
    KvMessageBox(QStringLiteral("空文件名！"), QString(), KVMB_ICONERROR);
    return false;
  }
  // This is the kind of the final extension, not of the filter: "a.mdb" accepted under the text
  // filter stores 2 if databases are offered.
  CKvRegKey::SetString(KVREG_CURRENT_USER, keyPath, QStringLiteral("SaveAsType"), QString::number(kind));
  *pnType = kind;
  *pnExportType = kind;
  if (QFileInfo(*psPath).isDir()) return false;
  return true;
}
