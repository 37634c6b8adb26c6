#pragma once
// Counts the statements the engine runs on a connection and makes one of
// them fail: the statement after `failAt` statements have run is refused
// when it is prepared (every statement, BEGIN and COMMIT included, is
// prepared right before it runs).
#include <QString>
#include <QStringList>

#include "data/kvdatabase.h"
#include "sqlite3.h"

namespace feetest {

class StatementFault {
 public:
  explicit StatementFault(CKvDatabase* pDb) : m_db(pDb->Handle()) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementFault::Trace, this);
    sqlite3_set_authorizer(m_db, &StatementFault::Authorize, this);
  }
  ~StatementFault() {
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
  }
  StatementFault(const StatementFault&) = delete;
  StatementFault& operator=(const StatementFault&) = delete;

  // Fails the statement that follows `n` statements from now; -1 none.
  void FailAt(int n) {
    m_nRun = 0;
    m_nFailAt = n;
    m_bFired = false;
    m_statements.clear();
  }
  bool Fired() const { return m_bFired; }
  int Count() const { return m_nRun; }
  const QStringList& Statements() const { return m_statements; }

 private:
  static int Trace(unsigned type, void* self, void*, void* sql) {
    auto* me = static_cast<StatementFault*>(self);
    if (type == SQLITE_TRACE_STMT) {
      const QString text = QString::fromUtf8(static_cast<const char*>(sql));
      if (!text.startsWith(QStringLiteral("--"))) {  // a trigger's start is no statement
        ++me->m_nRun;
        me->m_statements << text;
      }
    }
    return 0;
  }
  static int Authorize(void* self, int, const char*, const char*, const char*, const char*) {
    auto* me = static_cast<StatementFault*>(self);
    if (!me->m_bFired && me->m_nFailAt >= 0 && me->m_nRun == me->m_nFailAt) {
      me->m_bFired = true;
      return SQLITE_DENY;
    }
    return SQLITE_OK;
  }

  sqlite3* m_db;
  int m_nRun = 0;
  int m_nFailAt = -1;
  bool m_bFired = false;
  QStringList m_statements;
};

}  // namespace feetest
