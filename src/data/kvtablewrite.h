#pragma once
// The write of a table class: its statements and the checks that follow
// them run inside one CKvTransaction on the database the class was given (a
// savepoint inside the caller's transaction, so the caller's rollback takes
// it back too). The first check that fails rolls the savepoint back and is
// thrown as a CKvRefusal carrying its words (error icon); an engine failure
// rolls back and leaves as the CKvDbException it is. Nothing is shown here:
// the error edge (or a caller that catches the refusal to go on) shows it.
//
//   void CXxxTable::Insert(const CXxxRec& rec) {
//     KvCheckedWrite(m_pDb, [&]() -> QString {
//       m_pDb->Execute(..., dbFailOnError);
//       if (QueryLong(m_pDb, ...) != 1) return QStringLiteral("该代码已被使用！");
//       return QString();
//     });
//   }
#include <QString>

#include "data/kvdatabase.h"
#include "util/kvexception.h"

// Runs `body` (returning the refusal text, "" when every check passed) in a
// transaction on pDb; commits when it passed, else rolls back and throws the
// refusal.
template <typename Body>
void KvCheckedWrite(CKvDatabase* pDb, Body&& body) {
  CKvTransaction trans(pDb);
  const QString refusal = body();
  if (!refusal.isEmpty()) {
    trans.Rollback();
    throw CKvRefusal(refusal);
  }
  trans.Commit();
}
