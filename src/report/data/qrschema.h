#pragma once
// The report tables of a yearly data file: qrInfo (catalogue and passwords),
// qrInfo1 (page layout), qrInfo2 (page breaks), qrInfo3 (row heights and
// column widths), qrInfo4 (cell and node attributes), qrInfo5 (cell
// strings), qrInfo6 (values of sub tables) and qrInfo7 (master and sub
// tables with their names). All are keyed by the report's number nNo; each
// index carries its table's name.
#include <QStringList>

#include <functional>

class CKvDatabase;

// Whether `table` is one of the eight report tables (case ignored).
bool QrIsReportTable(const QString& table);

// Appends the sixteen statements that create the report tables and their
// indexes (each table followed by its index, qrInfo to qrInfo7) and returns
// the array's size.
int QrGetCreateStatements(QStringList& statements);

// Executes those statements in order on `pDb`; the engine's exception of a
// failing statement passes to the caller.
void QrCreateAllTables(CKvDatabase* pDb);

// Brings the report tables of a data file up to date, the way every log-in
// and every new yearly file calls it:
// - a file without qrInfo1 gets all eight tables;
// - a file without qrInfo7 (from before multi-level sub tables) gets the
//   text sub-table numbers in qrInfo6 and the catalogue qrInfo7: a row per
//   master table and a row named "月" per sub table found in the values;
//   `beforeMultiLevelUpgrade` is called first (it tells the user);
// - the password columns get room for their stored form;
// - the tables of the old sheet format (FMT1, FMT2, FMT3, SheetTab) go;
// - row and column counts stored positive become negative.
// Everything in one transaction: a failure leaves the file as it was, for
// the next log-in to try again. A file that needs nothing is only read.
void QrCreateOrUpgradeTables(CKvDatabase* pDb, const std::function<void()>& beforeMultiLevelUpgrade = {});

// The year-end carry-over of report definitions: the rows of qrInfo to
// qrInfo5 and qrInfo7 of `pSrc` whose keys `pDst` lacks (never the sub-table
// values of qrInfo6). One transaction on pDst; a table that cannot be copied
// throws (CKvDbException) and takes the whole item back.
void QrTransferReports(CKvDatabase* pSrc, CKvDatabase* pDst, const std::function<void(const QString&)>& progress = {});
