#pragma once
// The first half of every "save as" export of a table: a save dialog that
// knows the export kinds (text, spreadsheet, database), remembers the folder
// and the kind last used, and decides the kind from the extension typed.
#include <QFileDialog>
#include <QList>
#include <QStringList>

#include <functional>

class CKvSaveAsDlg : public QFileDialog {
  Q_OBJECT
 public:
  // Kinds, numbered as the type index in the filter and in the settings.
  enum { kText = 0, kExcel = 1, kDatabase = 2 };

  // `filter` in the form "0 文本文件(*.txt)|*.txt|1 …|…||".
  CKvSaveAsDlg(const QString& defExt, const QString& fileName, const QString& filter,
               QWidget* parent = nullptr);

  // Selects the filter entry that begins with the current kind.
  void OnInitDone();
  // Another filter entry chosen: the default extension and the typed name follow it.
  void OnTypeChange(const QString& entry);
  int DoModal();
  QString GetPathName() const;
  QString TypedFileName() const;

  // The name in the file box after a change to `kind`.
  static QString NameForKind(const QString& name, int kind, const QStringList& extensions);
  static QString FilterEntry(int kind);
  static QStringList DefaultExtensions();

  QStringList m_extensions;
  int m_nType = 0;

  // Tests answer the dialog here: the hook gets the shown dialog and returns
  // QDialog::Accepted (after choosing a file) or Rejected.
  static std::function<int(CKvSaveAsDlg*)> s_runHook;

 private:
  QStringList m_entries;
};

// Asks where an export goes and of which kind. *psPath holds the suggested
// name on entry and the chosen path on a true return; *pnType is the kind of
// its extension and *pnExportType the kind the caller writes. `kinds` are the
// kinds offered, in filter order; `keyPath` the settings key of the product
// ("Software\RiRove\<product>\<version>"). An existing file is not removed:
// exports write to a temporary file and rename it over the target.
bool AskExportFileName(QString* psPath, int* pnType, int* pnExportType, const QList<int>& kinds,
                       const QString& keyPath, QWidget* parent = nullptr);
