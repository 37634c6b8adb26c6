#pragma once
// Cashiers in processes of their own, for the tests and the benchmarks of
// several cashiers at once: the parent starts its own executable again as a
// child (with QCFEE_CASHIER_ROLE in its environment), which opens the year
// it is given and works on it through the program's own posting code,
// telling what happened in lines "cashier: <tag> <text>" on its output.
//
// Roles (QCFEE_CASHIER_ROLE):
//   once   posts one payment for QCFEE_CASHIER_CUSTOMER from the month after
//          the paid-up month it reads; says "begins" right before its write
//          transaction begins, then "posted" or "refused <words>".
//   post   QCFEE_CASHIER_OPERATIONS times, at random (QCFEE_CASHIER_SEED)
//          over QCFEE_CASHIER_CUSTOMERS customers: posts one to three months
//          for a customer on the day last started (at times the one before
//          or after it, among the first QCFEE_CASHIER_DATES), at random
//          up to QCFEE_CASHIER_TYPING milliseconds after it read the
//          customer, or (one time in QCFEE_CASHIER_DELETES, 0 never) deletes
//          its own last payment of a customer; says "refused <words>" for
//          each refusal, "took <µs>" for each posting, and "tally <posted>
//          <deleted> <busy> <ms>" at its end.
//   cycle  (the first day started) as payments come in (at parts of the
//          QCFEE_CASHIER_OPERATIONS the cashiers may post, or when its input
//          ends) starts the second day, closes the first, starts the third
//          and closes the second; says "ready" once it has the year open,
//          "closed <date> <payments> <sum of MY>"
//          with what the day held when its day end committed.
//   steps  reads commands from its input: "post <n> <k> <cashier>" posts
//          payment n (customer n, three months, the first day) and pauses
//          before the k-th statement of it (from 0; -1 never), saying
//          "paused <n>" and reading a line
//          before it goes on; then says "outcome <n> ok <statements>" or
//          "outcome <n> failed <code> <words>". "end" ends.
// Every role says "done" at its end, or "error <words>" and ends with 1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <poll.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "fee/wtoplog.h"
#include "fee/wtparams.h"
#include "fee/wtpds.h"
#include "fee/wtrecords.h"
#include "util/kvexception.h"
#include "util/kvnumtext.h"

namespace cashiers {

inline const QStringList kDates{"20261214", "20261215", "20261216"};

inline QString CustomerCode(int i) { return QString::asprintf("%04d", i + 1); }
inline QString MoneyText(double v) { return kvnum::ToText(v, 2); }

// The parameters in effect: several business days may be worked in one day
// (days overlap) and every day needs its day start.
inline CWtParams Params() {
  CWtParams p;
  p.m_arIntParam[WT_MULTI_DAY] = 1;
  p.m_arIntParam[WT_DAY_START_REQUIRED] = 1;
  return p;
}

// The refusals cashiers meet when they work at once.
inline QStringList ExpectedRefusals() {
  return {QString::fromUtf16(kWtMsgPdsBadFirstMonth), QString::fromUtf16(kWtMsgPdsNoDayStart),
          QString::fromUtf16(kWtMsgPdsDayClosed),     QString::fromUtf16(kWtMsgPdsSettled),
          QString::fromUtf16(kWtMsgPdsNotLast),       QString::fromUtf16(kWtMsgPdsGone)};
}

// A year with the fee tables, one category at 15 a month, one unit, and
// `customers` customers paid up to 2026-12.
inline bool MakeYear(const QString& location, CKvDatabase* pDb, int customers) {
  if (!CreateDataFile(pDb, location)) return false;
  CKvTransaction trans(pDb);
  CreateSysCsTable(pDb);
  CWtDataType().CreateTables(pDb);
  pDb->Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
  pDb->Execute("Insert Into SFDW(KNO,Na) Values('01','城关所')");
  CKvBulkInsert kh(pDb, "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,'客户','','','','1','202612','202612','0',1)");
  for (int i = 0; i < customers; ++i) kh.Insert({CustomerCode(i)});
  trans.Commit();
  return true;
}

// Starts a business day (day start by operator 101).
inline void StartDay(CKvDatabase* pDb, const QString& date) {
  CWtOpLogRec r;
  r.m_nKind = WT_DAY_START;
  r.m_sOperator = "101";
  r.m_sDate = date;
  r.m_sStartTime = CWtOpLogRec::GetNowStamp();
  CWtOpLogTable(pDb, true, true).Insert(r);
}

// A payment of `months` months for a customer as the entry form builds it:
// from the month after the paid-up month read now.
inline CWtPdsRec PaymentFor(CKvDatabase& db, const QString& kno, const QString& opr, const QString& date, int months) {
  CWtKhRec kh;
  if (!CWtKhTable(&db).Load(kno, &kh)) throw CKvException("no customer " + kno);
  CWtPdsRec rec;
  rec.SetParams(Params());
  rec.m_sKno = kno;
  rec.m_sLb = kh.m_sLb;
  rec.m_nNu = kh.m_nNu;
  rec.m_sOpr = opr;
  rec.m_sSfdw = "01";
  rec.m_sT = date;
  rec.m_sT0 = CWtPdsRec::AddMonths(kh.m_sT[1], 1);
  rec.m_sT1 = CWtPdsRec::AddMonths(rec.m_sT0, months - 1);
  rec.m_nMn = months;
  rec.m_dMy = 15.0 * months * rec.m_nNu;
  rec.m_dZn = 0;
  return rec;
}

// Every row of a statement as one text, columns joined by "|".
inline QString Rows(CKvDatabase* pDb, const QString& sql, const QVariantList& params = {}) {
  CKvCursor rows = pDb->PrepareQuery(sql, params);
  QString out;
  while (rows.Next()) {
    QStringList cells;
    for (int c = 0; c < rows.ColumnCount(); ++c) cells << rows.Text(c);
    out += cells.join(u'|') + u'\n';
  }
  return out;
}

// What the year must hold after cashiers worked on it at once, whatever
// they did: the failures found, none when it holds.
//  - every customer's payments follow each other without gap or overlap
//    from the month after 2026-12, and the customer's paid-up month is the
//    last payment's;
//  - the payments by day (as the lists read them) are the payments grouped by day;
//  - the day table: at most one day start and one day end a date; every
//    cashier with payments of a date registered once for it, on a day that
//    was started;
//  - `closed` ("<date> <payments> <sum of MY>", what each day held when it
//    was closed): nothing was posted or deleted on a closed day since, and
//    nobody's registration of it was left open.
inline QStringList CheckYear(CKvDatabase* pDb, int customers, const QStringList& closed) {
  QStringList failures;
  auto expect = [&](bool holds, const QString& what) {
    if (!holds) failures << what;
  };
  QMap<QString, QList<CWtPdsRec>> byCustomer;
  {
    QList<CWtPdsRec> all;
    CWtPdsRec::LoadAll(QString(), "Order By KNO,T0", all, pDb);
    for (const CWtPdsRec& p : all) byCustomer[p.m_sKno] << p;
  }
  CKvCursor kh = pDb->PrepareQuery("Select Rtrim(KNO),Rtrim(T1) From KH Order By KNO");
  int seen = 0;
  while (kh.Next()) {
    ++seen;
    const QString kno = kh.Text(0);
    QString paidUp = "202612";
    for (const CWtPdsRec& p : byCustomer.take(kno)) {
      expect(p.m_sT0 == CWtPdsRec::AddMonths(paidUp, 1),
             QString("%1: the payment from %2 follows %3").arg(kno, p.m_sT0, paidUp));
      expect(p.m_sT1 == CWtPdsRec::AddMonths(p.m_sT0, p.m_nMn - 1),
             QString("%1: %2 months from %3 end in %4").arg(kno).arg(p.m_nMn).arg(p.m_sT0, p.m_sT1));
      paidUp = p.m_sT1;
    }
    expect(kh.Text(1) == paidUp, QString("%1: paid up to %2, its last payment to %3").arg(kno, kh.Text(1), paidUp));
  }
  expect(seen == customers, QString("%1 customers instead of %2").arg(seen).arg(customers));
  expect(byCustomer.isEmpty(), QString("payments of no customer: %1").arg(byCustomer.keys().join(u',')));
  const QString days = Rows(pDb, "Select T,SFDW,LB,OPR,Sum(CNT),Sum(NU),Sum(MN),Sum(MY),Sum(ZN),Sum(MYZN) From " +
                                     WtPaymentDaysSource(pDb) + " Group By T,SFDW,LB,OPR Order By T,SFDW,LB,OPR");
  const QString grouped = Rows(pDb,
                               "Select T,SFDW,LB,OPR,Count(*),Sum(NU),Sum(MN),Sum(MY),Sum(ZN),Sum(MY+ZN) From PDS "
                               "Group By T,SFDW,LB,OPR Order By T,SFDW,LB,OPR");
  expect(days == grouped, "the payments by day:\n" + days + "the payments grouped by day:\n" + grouped);
  expect(QueryLong(pDb, "Select Count(*) From (Select T,SFY From OPLOG Where SFY<>'1' Group By T,SFY Having Count(*)>1) x") == 0,
         "a second day start or day end of a date");
  expect(QueryLong(pDb, "Select Count(*) From (Select T,KNO From OPLOG Where SFY='1' Group By T,KNO Having Count(*)>1) x") == 0,
         "a cashier registered twice for a date");
  expect(QueryLong(pDb, "Select Count(*) From (Select Distinct T,OPR From PDS) p Where Not Exists "
                        "(Select 1 From OPLOG o Where o.SFY='1' And o.T=p.T And o.KNO=p.OPR)") == 0,
         "payments of a cashier not registered for their date");
  expect(QueryLong(pDb, "Select Count(*) From PDS p Where Not Exists (Select 1 From OPLOG o Where o.SFY='0' And o.T=p.T)") == 0,
         "payments on a day that was not started");
  for (const QString& line : closed) {
    const QStringList f = line.split(u' ');
    if (f.size() != 3) {
      failures << "a closing said " + line;
      continue;
    }
    expect(QueryLong(pDb, "Select Count(*) From OPLOG Where SFY='2' And T=?", {f[0]}) == 1, f[0] + ": no day end");
    const QString now = QString::number(QueryLong(pDb, "Select Count(*) From PDS Where T=?", {f[0]})) + u' ' +
                        MoneyText(QueryDouble(pDb, "Select iif(Count(*)>0,Sum(MY),0) From PDS Where T=?", {f[0]}));
    expect(now == f[1] + u' ' + f[2], QString("%1: closed with %2 %3, now %4").arg(f[0], f[1], f[2], now));
    expect(QueryLong(pDb, "Select Count(*) From OPLOG Where SFY='1' And T=? And T1=''", {f[0]}) == 0,
           f[0] + ": a cashier still open after the day end");
  }
  return failures;
}

// What a parent asks of a child.
struct ChildSpec {
  QString role;
  QString year;
  QString op;
  QString customer;
  int months = 1;
  int seed = 1;
  int operations = 0;
  int customers = 20;
  int dates = 3;    // business days a poster picks from
  int deletes = 5;  // a poster deletes one time in this many (0: never)
  int typing = 3;   // a poster waits up to this many ms between reading and posting
};

// A child process in a role: `args` start this executable so that it runs
// the child's side (cashiers::RunChild).
class Child {
 public:
  Child(const ChildSpec& spec, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QCFEE_CASHIER_ROLE", spec.role);
    env.insert("QCFEE_CASHIER_YEAR", spec.year);
    env.insert("QCFEE_CASHIER_OPERATOR", spec.op);
    env.insert("QCFEE_CASHIER_CUSTOMER", spec.customer);
    env.insert("QCFEE_CASHIER_MONTHS", QString::number(spec.months));
    env.insert("QCFEE_CASHIER_SEED", QString::number(spec.seed));
    env.insert("QCFEE_CASHIER_OPERATIONS", QString::number(spec.operations));
    env.insert("QCFEE_CASHIER_CUSTOMERS", QString::number(spec.customers));
    env.insert("QCFEE_CASHIER_DATES", QString::number(spec.dates));
    env.insert("QCFEE_CASHIER_DELETES", QString::number(spec.deletes));
    env.insert("QCFEE_CASHIER_TYPING", QString::number(spec.typing));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), args);
  }
  ~Child() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits until the child has said `tag` once more than it was waited for
  // before; false after `ms` or when the child ended first.
  bool WaitForLine(const QString& tag, int ms) {
    QElapsedTimer t;
    t.start();
    const int seen = m_waited.value(tag);
    for (;;) {
      if (Lines(tag).size() > seen) {
        m_waited[tag] = seen + 1;
        return true;
      }
      if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning) return false;
      m_process.waitForReadyRead(100);
    }
  }
  // The texts of the lines the child said with `tag`, in order.
  QStringList Lines(const QString& tag) {
    Read();
    QStringList out;
    const QString prefix = "cashier: " + tag;
    for (const QString& line : m_lines) {
      if (line == prefix) out << QString();
      else if (line.startsWith(prefix + ' ')) out << line.mid(prefix.size() + 1);
    }
    return out;
  }
  void Send(const QString& line) {
    m_process.write((line + '\n').toUtf8());
    m_process.waitForBytesWritten(5000);
  }
  void EndInput() { m_process.closeWriteChannel(); }
  // Waits for the end; true when the child ended well after saying "done".
  bool Finish(int ms) {
    if (!m_process.waitForFinished(ms)) {
      m_process.kill();
      m_process.waitForFinished(5000);
      Read();
      m_output += "\n(killed after " + QString::number(ms) + " ms)";
      return false;
    }
    Read();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 && !Lines("done").isEmpty();
  }
  QString Output() {
    Read();
    return m_output;
  }

 private:
  void Read() {
    m_pending += m_process.readAll();
    for (qsizetype nl; (nl = m_pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(m_pending.left(nl));
      m_pending.remove(0, nl + 1);
      m_output += line + '\n';
      m_lines << line;
    }
  }
  QProcess m_process;
  QByteArray m_pending;
  QString m_output;
  QStringList m_lines;
  QMap<QString, int> m_waited;
};

// ---- The child's side ----------------------------------------------------------------

inline void Say(const QString& tag, const QString& text = QString()) {
  const QByteArray line = ("cashier: " + tag + (text.isEmpty() ? QString() : ' ' + text) + '\n').toUtf8();
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fflush(stdout);
}

inline QString Env(const char* name) { return qEnvironmentVariable(name); }
inline int EnvInt(const char* name) { return qEnvironmentVariableIntValue(name); }

// Whether the parent has closed the child's input.
inline bool InputEnded() {
  pollfd p{0, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Runs `work`, again while the year's lock stays busy past its wait.
template <typename F>
void WhenNotBusy(F&& work) {
  for (int attempt = 0;; ++attempt) {
    try {
      work();
      return;
    } catch (const CKvDbException& e) {
      if (e.Code() != kvdbBusy || attempt == 5) throw;
    }
  }
}

inline void RunOnce(CKvDatabase& db) {
  CWtPdsRec rec = PaymentFor(db, Env("QCFEE_CASHIER_CUSTOMER"), Env("QCFEE_CASHIER_OPERATOR"), kDates[0],
                             EnvInt("QCFEE_CASHIER_MONTHS"));
  bool said = false;
  KvWatchStatements(&db, {[&](const QString& sql) {
                            if (!said && sql.startsWith("BEGIN")) {
                              said = true;
                              Say("begins");
                            }
                          },
                          {}});
  try {
    rec.Post(&db, Params());
    Say("posted");
  } catch (const CKvRefusal& r) {
    Say("refused", r.Message());
  }
  KvWatchStatements(&db, {});
}

inline void RunPoster(CKvDatabase& db) {
  const QString op = Env("QCFEE_CASHIER_OPERATOR");
  QRandomGenerator rng(Env("QCFEE_CASHIER_SEED").toUInt());
  const int operations = EnvInt("QCFEE_CASHIER_OPERATIONS");
  const int customers = qMax(1, EnvInt("QCFEE_CASHIER_CUSTOMERS"));
  const int dates = qBound(1, EnvInt("QCFEE_CASHIER_DATES"), int(kDates.size()));
  const int deletes = EnvInt("QCFEE_CASHIER_DELETES");
  const int typing = EnvInt("QCFEE_CASHIER_TYPING");
  int posted = 0, deleted = 0, busy = 0;
  QElapsedTimer all, one;
  all.start();
  for (int i = 0; i < operations && all.elapsed() < 300000; ++i) {
    const QString kno = CustomerCode(int(rng.bounded(customers)));
    const int jitter = int(rng.bounded(8));
    const bool remove = deletes > 0 && rng.bounded(deletes) == 0;
    const int months = 1 + int(rng.bounded(3));
    try {
      // The day the office works on (the last one started); one time in four
      // the day before, one in eight the day after. On a file a reading
      // waits for another cashier's commit, and may be told busy too.
      const int today =
          int(kDates.indexOf(QueryText(&db, "Select iif(Count(*)>0,Max(T),'') From OPLOG Where SFY='0'")));
      const int day = qMax(today, 0) + (jitter < 2 ? -1 : jitter == 2 ? 1 : 0);
      const QString date = kDates[qBound(0, day, dates - 1)];
      if (remove) {
        QList<CWtPdsRec> mine;
        CWtPdsRec::LoadAll("Where KNO=? And OPR=?", "Order By T0 Desc", mine, &db, {kno, op});
        if (mine.isEmpty()) continue;
        mine[0].Delete(&db, op);
        ++deleted;
      } else {
        CWtPdsRec rec = PaymentFor(db, kno, op, date, months);
        // The cashier types the periods after the form showed the customer.
        if (typing > 0) QThread::usleep(rng.bounded(typing * 1000));
        one.start();
        rec.Post(&db, Params());
        Say("took", QString::number(one.nsecsElapsed() / 1000));
        ++posted;
      }
    } catch (const CKvRefusal& r) {
      Say("refused", r.Message());
    } catch (const CKvDbException& e) {
      if (e.Code() != kvdbBusy) throw;
      ++busy;
    }
  }
  Say("tally", QStringLiteral("%1 %2 %3 %4").arg(posted).arg(deleted).arg(busy).arg(all.elapsed()));
}

inline void RunCycle(CKvDatabase& db) {
  const QString op = Env("QCFEE_CASHIER_OPERATOR");
  // Payments the cashiers may post in all: the days move on at parts of it.
  const long all = qMax(10, EnvInt("QCFEE_CASHIER_OPERATIONS"));
  CWtOpLogTable days(&db, true, true);
  QElapsedTimer t;
  t.start();
  // The payments so far; a reading told busy (on a file, by commits that
  // waited for the disk too long) is read again at the next look.
  auto payments = [&]() -> long {
    try {
      return QueryLong(&db, "Select Count(*) From PDS");
    } catch (const CKvDbException& e) {
      if (e.Code() != kvdbBusy) throw;
      return -1;
    }
  };
  auto waitForPayments = [&](long count) {
    while (t.elapsed() < 300000 && !InputEnded() && payments() < count) QThread::msleep(10);
  };
  auto start = [&](const QString& date) { WhenNotBusy([&] { StartDay(&db, date); }); };
  auto close = [&](const QString& date) {
    WhenNotBusy([&] {
      // The day end and what the day holds, read under the same lock.
      CKvTransaction trans(&db);
      CWtOpLogRec r;
      r.m_nKind = WT_DAY_END;
      r.m_sOperator = op;
      r.m_sDate = date;
      r.m_sEndTime = CWtOpLogRec::GetNowStamp();
      days.Insert(r);
      const long count = QueryLong(&db, "Select Count(*) From PDS Where T=?", {date});
      const double sum = QueryDouble(&db, "Select iif(Count(*)>0,Sum(MY),0) From PDS Where T=?", {date});
      trans.Commit();
      Say("closed", QStringLiteral("%1 %2 %3").arg(date).arg(count).arg(MoneyText(sum)));
    });
  };
  Say("ready");
  waitForPayments(all * 15 / 100);
  start(kDates[1]);
  waitForPayments(all * 25 / 100);
  close(kDates[0]);
  waitForPayments(all * 35 / 100);
  start(kDates[2]);
  waitForPayments(all * 45 / 100);
  close(kDates[1]);
}

inline void RunSteps(CKvDatabase& db) {
  std::string line;
  while (std::getline(std::cin, line)) {
    const QStringList cmd = QString::fromStdString(line).split(' ');
    if (cmd.value(0) == "end") break;
    if (cmd.value(0) != "post" || cmd.size() != 4) throw CKvException("unknown command " + QString::fromStdString(line));
    const int n = cmd[1].toInt();
    const int pauseAt = cmd[2].toInt();
    const QString op = cmd[3];
    int statements = 0;
    bool counting = false;
    KvWatchStatements(&db, {[&](const QString&) {
                              if (!counting || statements++ != pauseAt) return;
                              Say("paused", QString::number(n));
                              std::string go;
                              std::getline(std::cin, go);
                            },
                            {}});
    try {
      CWtPdsRec rec = PaymentFor(db, CustomerCode(n), op, kDates[0], 3);
      counting = true;  // the posting's own statements, from its first
      rec.Post(&db, Params());
      Say("outcome", QStringLiteral("%1 ok %2").arg(n).arg(statements));
    } catch (const CKvDbException& e) {
      Say("outcome", QStringLiteral("%1 failed %2 %3").arg(n).arg(e.Code()).arg(e.Message()));
    }
    KvWatchStatements(&db, {});
  }
}

// Whether this process was started as a cashier.
inline bool IsChild() { return !Env("QCFEE_CASHIER_ROLE").isEmpty(); }

// The child's whole work, in the role its environment names: 0 when done.
inline int RunChild() {
  const QString role = Env("QCFEE_CASHIER_ROLE");
  try {
    CKvDatabase db;
    // A log-in told that the year is in use (on a file whose commits wait
    // for a slow disk, the other cashiers' commits may keep it busy past
    // the wait) is tried again, as a cashier would.
    bool inUse = true;
    QString why;
    for (int attempt = 0; inUse && attempt < 6; ++attempt)
      if (OpenDataFile(&db, Env("QCFEE_CASHIER_YEAR"), &inUse, &why)) break;
    if (!db.IsOpen()) throw CKvException("cannot open " + Env("QCFEE_CASHIER_YEAR") + ": " + why);
    if (role == "once") RunOnce(db);
    else if (role == "post") RunPoster(db);
    else if (role == "cycle") RunCycle(db);
    else if (role == "steps") RunSteps(db);
    else throw CKvException("no role " + role);
  } catch (const CKvException& e) {
    Say("error", e.Message());
    return 1;
  }
  Say("done");
  return 0;
}

}  // namespace cashiers
