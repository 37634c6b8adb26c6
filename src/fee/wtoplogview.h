#pragma once
// What the business log dialog (960) does, apart from its window: the
// business date it starts on and how a choice of month or day moves it, the
// texts of its rows, which daily-cycle commands are offered for the selected
// row, and running a command on the daily-cycle record.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "fee/wtoplog.h"

class CKvDatabase;

// The date the dialog starts on: today inside the data file's year, else the
// file's last day (a later year) or its first day (an earlier year).
QString WtOpLogStartDate(int nYear, const QDate& today);

// A choice in the month or day box. nMonthSel and nDaySel are the boxes'
// selections (-1: none). Gives the new business date and whether the day
// box must be rebuilt (its month has another number of days); false when
// the choice leaves the date as it is.
struct WtOpLogDateChange {
  QString date;
  bool rebuildDays = false;
};
bool WtOpLogChooseDate(int nYear, const QString& current, int nMonthSel, int nDaySel, WtOpLogDateChange* pOut);
// The texts of the day box for a date: "01" to the last day of its month.
QStringList WtOpLogDayTexts(const QString& date);

// A time of a row as the list shows it: "hh:mm:ss", preceded by
// "yyyy.mm.dd/" when the time is not of the business date; "" for no time.
QString WtOpLogTimeText(const QString& time, const QString& date);
// The four texts of a row: "0日初"/"1收费"/"2日终", the operator's number
// and name (empty when pOperatorName is null: no such operator), the start
// and the end.
QStringList WtOpLogRowTexts(const CWtOpLogRec& rec, const QString* pOperatorName, const QString& date);
// The picture of a row: 0 day start, 1 open cashier, 2 settled cashier, 3 day end.
int WtOpLogRowImage(const CWtOpLogRec& rec);

// What the command enabling looks at.
struct WtOpLogListState {
  QString date;           // the business date
  int rows = 0;           // rows listed
  bool hasDayEnd = false;  // a row of kind 2 is listed
  int selKind = 0;        // the first selected row: kind (0 with none selected)
  QString selOperator;    // its operator ("" with none selected)
  QString selEnd;         // its "终止" text
  QString me;             // the logged-in operator
  bool right = false;     // permission "1205"
};
// Whether a command of the list is offered (cut, copy and paste never;
// commands other than the seven daily-cycle ones always).
bool WtOpLogCommandAllowed(int nID, const WtOpLogListState& s);

// Runs a daily-cycle command for the operator and date on pDb with the
// record operation of its kind, under the fee parameters in effect; a
// refusal is thrown as CKvRefusal, an engine failure as CKvDbException.
// False when the id is no daily-cycle command.
bool WtRunOpLogCommand(CKvDatabase* pDb, int nID, const QString& op, const QString& date);
