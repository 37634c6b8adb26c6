#pragma once
// The report tables of a yearly data file: qrInfo (catalogue and passwords),
// qrInfo1 (page layout), qrInfo2 (page breaks), qrInfo3 (row heights and
// column widths), qrInfo4 (cell and node attributes), qrInfo5 (cell
// strings), qrInfo6 (values of sub tables) and qrInfo7 (master and sub
// tables with their names). All are keyed by the report's number nNo; each
// index carries its table's name.
#include <QStringList>

class CKvDatabase;

// Appends the sixteen statements that create the report tables and their
// indexes (each table followed by its index, qrInfo to qrInfo7) and returns
// the array's size.
int QrGetCreateStatements(QStringList& statements);

// Executes those statements in order on `pDb`; the engine's exception of a
// failing statement passes to the caller.
void QrCreateAllTables(CKvDatabase* pDb);
