#pragma once
// The guarded write of the fee records: a statement and its checks run in one
// transaction; the first failed check rolls everything back and is shown to
// the user; an engine failure rolls back and is shown the same way. The
// result tells whether the change stands; nothing is thrown.
#include <QString>

#include "data/kvdatabase.h"
#include "framework/kvmessagebox.h"

// Shows a refusal or an engine failure of a fee record (error icon).
void WtShowError(const QString& text);

// Runs `body` inside a transaction on pDb. `body` returns the refusal text
// ("" when every check passed) and may throw CKvDbException. Commits and
// returns true when it passed; otherwise rolls back, shows the text and
// returns false. Inside a caller's transaction the guard is a savepoint.
template <typename Body>
bool WtGuardedWrite(CKvDatabase* pDb, Body&& body) {
  QString refusal;
  try {
    CKvTransaction trans(pDb);
    refusal = body();
    if (refusal.isEmpty()) {
      trans.Commit();
      return true;
    }
    trans.Rollback();
  } catch (const CKvDbException& e) {
    refusal = e.Message();
  }
  WtShowError(refusal);
  return false;
}
