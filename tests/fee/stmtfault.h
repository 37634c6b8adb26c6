#pragma once
// Counts the statements the engine runs on a connection and makes one of
// them fail: the statement after `failAt` statements have run is refused
// when it is prepared (every statement, BEGIN and COMMIT included, is
// prepared right before it runs).
#include <QString>
#include <QStringList>

#include "data/kvdatabase.h"

namespace feetest {

class StatementFault {
 public:
  explicit StatementFault(CKvDatabase* pDb) : m_db(pDb) {
    KvWatchStatements(m_db, {[this](const QString& sql) { Ran(sql); }, [this] { return Refuse(); }});
  }
  ~StatementFault() { KvWatchStatements(m_db, {}); }
  StatementFault(const StatementFault&) = delete;
  StatementFault& operator=(const StatementFault&) = delete;

  // Fails the statement that follows `n` statements from now (or the first
  // one after it that may be refused: a rollback never is); -1 none.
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
  void Ran(const QString& sql) {
    ++m_nRun;
    m_statements << sql;
  }
  bool Refuse() {
    if (!m_bFired && m_nFailAt >= 0 && m_nRun >= m_nFailAt) {
      m_bFired = true;
      return true;
    }
    return false;
  }

  CKvDatabase* m_db;
  int m_nRun = 0;
  int m_nFailAt = -1;
  bool m_bFired = false;
  QStringList m_statements;
};

}  // namespace feetest
