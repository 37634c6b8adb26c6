#pragma once
// The backup archive: every user table of a data file as column lists and
// rows behind an identification header, and the way back into a data file.
// Archives travel between offices and program versions, so the byte layout
// is fixed (little-endian; texts in GBK with the three length forms).
//
// Reading never builds SQL from archive text: table and column names are
// accepted only when the freshly created schema has them, and values are
// bound. A restore builds the new file beside the current one and replaces
// the current one by a rename only when every table came in (and, for a
// yearly data file, when the log-in would take the new file), so a failure
// at any step leaves the current file as it was.
//
// Whole numbers travel as 32 bits, the width of the engine's Long columns
// the format was made for. A value past them (which no stored row of this
// program holds) is written as the nearest end, so that it still lies
// beyond every limit and never on a small number another row holds.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class CKvDatabase;

class CKvMDBBak {
 public:
  // Modes of Restore.
  // modeRestoreYear replaces the yearly data file: the new file must take a
  // log-in (one environment row of the archive's year, an operator, a
  // version stamp no newer than the program's), else it is refused with the
  // reason and the current file stays. It keeps the archive's version
  // stamp: an older one is upgraded by the log-in that follows, after the
  // log-in's question.
  // modeCheck reads the header as mode 2 does and then every block through,
  // storing nothing (no database needed): true when the whole archive reads.
  // modeCheckOther does the same without the program and year checks, as
  // mode 3 restores (a file from another office or year).
  // modeRestoreScratch restores as mode 2 does (program, year and table
  // count checked) into a scratch data file nobody logs in to, such as the
  // one a document-structure file is read into.
  enum {
    modeIsArchive = 0,
    modeHeader = 1,
    modeRestoreYear = 2,
    modeRestoreOther = 3,
    modeCheck = 4,
    modeCheckOther = 5,
    modeRestoreScratch = 6
  };

  // pDb may be null for modes 0, 1, 4 and 5.
  explicit CKvMDBBak(CKvDatabase* pDb);

  bool Backup(const QString& strFile);
  bool Restore(const QString& strFile, int nMode);
  bool GetTableList(QStringList& names);

  static QString ExpectedSignature();

  // Header of the archive written, or of the one read by modes 1–3.
  QString m_strSignature;
  QString m_strPath;
  int m_nProduct = 0;
  int m_nYear = 0;
  QString m_strUnitName;
  QString m_strPerson;
  QString m_strTime;
  QString m_strCurrentId;
  QString m_strArchiveId;
  // True once a restore has replaced the current data file.
  bool m_bReplaced = false;
  // True when the user kept a data file of another identification code.
  bool m_bDeclined = false;
  // The table forms a restore left out whole: a form one of whose rows the
  // new file cannot take (a column descriptor past the bytes a stored one
  // holds, a row the engine refuses, a block of a form table whose columns
  // the schema does not have) could only have arrived without it. A block
  // whose rows do not tell their form leaves every form of the archive out.
  // Each is named by its title (empty when the archive has no list row for
  // it) and why, in the column editor's words or naming the part that is
  // damaged. The current file's own form of that key takes its place in the
  // new file, when it has one that can be stored whole.
  struct LeftOutForm {
    int nFlag = 0;
    int nForm = 0;
    QString title;
    QString reason;
    // Whether the form the current file had under its key came into the new
    // file in its place (a restore's rebuilt file keeps it as it was).
    bool bKeptCurrent = false;
    // The title, or "nFlag-nForm" when there is none.
    QString Name() const {
      return title.isEmpty() ? QStringLiteral("%1-%2").arg(nFlag).arg(nForm) : title;
    }
  };
  QList<LeftOutForm> m_leftOutForms;

  // One row of an archive's block as the block gives it: the table, the
  // column names and the row's values (whole numbers, doubles, texts) in the
  // block's order.
  struct ArchiveRow {
    QString table;
    QStringList names;
    QVariantList values;
    // The value of column `name` (case ignored); invalid when the block has
    // no such column.
    QVariant Value(const QString& name) const;
  };
  // A row the new file cannot take that belongs to no table form: true when
  // the caller leaves what the row belongs to out whole (a report of an
  // exchange file), so that nothing is asked; false to ask whether to go on
  // without it. Unset: every such row is asked about.
  std::function<bool(const ArchiveRow& row)> m_leaveOut;

  // Questions (Yes → true) and error messages; the message box by default.
  // A row or block the new file cannot take is asked about in words naming
  // its table, never with a statement.
  std::function<bool(const QString& text)> m_ask;
  // The question whether an archive of another identification code replaces
  // the data file; its default answer is No.
  std::function<bool(const QString& text)> m_askReplace;
  std::function<void(const QString& text)> m_error;

 private:
  CKvDatabase* m_pDb;
};
