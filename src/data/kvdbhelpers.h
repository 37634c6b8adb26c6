#pragma once
// Database helper functions: the data-file password list, opening, creating
// and re-keying data files, copying tables, single values and schema tests.
#include <QString>
#include <QStringList>

#include <functional>

#include "data/kvdatabase.h"

// ---- The data-file password list ------------------------------------------
// An installation setting (group "DataFile" of the program's settings:
// "Current", "Previous", "Migration"), defaulting to the design's values. No
// password is ever logged or shown.
QString GetCurrentDataFilePassword();
QString GetPreviousDataFilePassword();
QString GetMigrationDataFilePassword();
// Empties the list, then appends the current and the previous password; returns the count.
int GetDataFilePasswords(QStringList* pList);
// Overrides the list for this process (tests; an installation sets the
// settings instead). Empty texts restore the settings' values.
void SetDataFilePasswordsForProcess(const QString& current, const QString& previous,
                                    const QString& migration);

// ---- Opening and creating ---------------------------------------------------
// Re-keys the open database from sOld to sNew; true on success. Raises nothing.
bool ChangeDataFilePassword(CKvDatabase* pDb, const QString& sOld, const QString& sNew);
// Opens a data file trying the current, then the previous password; false
// (database closed) when neither opens it. Never creates a missing file. A
// database open on another path is closed and reopened on sPath; one open on
// the same path stays as it is.
bool OpenDataFile(CKvDatabase* pDb, const QString& sPath);
// The same; *pInUse tells a file another holder keeps busy (try again
// later) from one that cannot be opened at all (missing, damaged, unknown key),
// and *pWhy gets the engine's own words of the failure (a server year's:
// the server's, say why it cannot be reached). A server year has no key:
// it is opened once, never once per password.
bool OpenDataFile(CKvDatabase* pDb, const QString& sPath, bool* pInUse, QString* pWhy = nullptr);
// Closes the database and opens its file again; false when it was not open.
bool ReopenDataFile(CKvDatabase* pDb);
// Moves an open data file to the current password (opened on the migration,
// current or previous password); false (file closed) on any failure.
bool MigrateDataFilePassword(CKvDatabase* pDb);
// Creates an empty data file keyed with the current password, left open.
bool CreateDataFile(CKvDatabase* pDb, const QString& sPath);

// ---- Copying ----------------------------------------------------------------
// Progress of a copy: called for every row; `keyText` is the row's key values
// each followed by two blanks (empty without keys).
using KvCopyProgress = std::function<void(const QString& keyText)>;

// Inserts the rows of table sTable of pSrc into the same table of pDst, in one
// transaction on pDst (nothing is left behind when it fails). With key
// columns, a row whose key values exist in pDst already (or came earlier in
// the copy) is skipped; keys compare as the engine compares them, texts
// ignoring case and trailing blanks. Only long, double and text columns can
// be copied: a table with any other field type fails before a row is read.
// A text too wide for its column in pDst fails the copy. False on any
// failure; never throws.
// The engine copies in one INSERT ... SELECT when it can read pSrc's file on
// pDst's connection (the same file, a CKvCopyLink, or no transaction open on
// pDst); otherwise the rows go across one by one.
bool CopyTableRows(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable,
                   const KvCopyProgress& progress = {}, const QStringList& keys = {});
// Makes the file of `pSrc` readable by the engine on `pDst`'s connection
// (attached with its own key) while the link lives, so that copies from it
// into `pDst` run as one statement of the engine. The engine attaches only
// outside a transaction: make the link before the transaction that copies.
// Without an attachment (inside a transaction, a read-only target) copies
// still work, row by row.
class CKvCopyLink {
 public:
  CKvCopyLink(CKvDatabase* pSrc, CKvDatabase* pDst);
  ~CKvCopyLink();
  CKvCopyLink(const CKvCopyLink&) = delete;
  CKvCopyLink& operator=(const CKvCopyLink&) = delete;
  // The schema name `pSrc`'s tables are read under on `pDst` ("main" when
  // both are the same file); empty when there is no attachment.
  QString SchemaName() const { return m_strName; }

 private:
  CKvDatabase* m_pDst = nullptr;
  bool m_bAttached = false;
  QString m_strName;
};

// Copies every user table of one data file into the same-named tables of
// another; "" on success, else the error text.
QString CopyDataFileTables(const QString& sSrcPath, const QString& sDstPath);

// ---- Field properties ----------------------------------------------------------
// One editable field of a coded record as its editing dialog shows it: the
// caption, the input mask (in the mask language of the data-entry edit, e.g.
// "NUMBER 1 13", "CLASSNOSTRING", "MDBSTRING"), whether it is a number field,
// the maximum input length and a second length (0 for most fields).
struct CKvFieldProp {
  QString m_sCaption;
  QString m_sMask;
  int m_nNumber = 0;  // 1 for number fields, 0 for texts
  int m_nMaxLen = 0;
  int m_nSecondLen = 0;

  void Set(const QString& caption, const QString& mask, int nMaxLen, int nSecondLen, int nNumber) {
    m_sCaption = caption;
    m_sMask = mask;
    m_nMaxLen = nMaxLen;
    m_nSecondLen = nSecondLen;
    m_nNumber = nNumber;
  }
};

// ---- Single values and schema tests ----------------------------------------
// The first column of the first row; 0, 0.0 or "" when there is no row.
// Throws on an invalid statement.
long QueryLong(CKvDatabase* pDb, const QString& sSql);
double QueryDouble(CKvDatabase* pDb, const QString& sSql);
QString QueryText(CKvDatabase* pDb, const QString& sSql);
long QueryLong(CKvDatabase* pDb, const QString& sSql, const QVariantList& params);
double QueryDouble(CKvDatabase* pDb, const QString& sSql, const QVariantList& params);
QString QueryText(CKvDatabase* pDb, const QString& sSql, const QVariantList& params);

// Case-insensitive. FieldExists throws when the table is missing.
bool TableExists(CKvDatabase* pDb, const QString& sTable);
bool FieldExists(CKvDatabase* pDb, const QString& sTable, const QString& sField);
// The declared width of a text field (0 when the field is no text or missing).
int FieldWidth(CKvDatabase* pDb, const QString& sTable, const QString& sField);

// ---- Rebuilding a table ---------------------------------------------------------
// The engine cannot widen a column in place: rebuilds sTable to the column
// definitions `columnDefs` ("A Char(3),B Long"), keeping its rows (every
// column of the old table is copied by name), then runs `indexStatements`.
// Whole or not at all: a savepoint inside the caller's transaction.
void RebuildTable(CKvDatabase* pDb, const QString& sTable, const QString& columnDefs,
                  const QStringList& indexStatements = {});
