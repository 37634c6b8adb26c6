#pragma once
// The hourglass for the lifetime of a scope:
//   { CKvWaitCursor wait; LongWork(); }
// Scopes nest; the cursor returns when the outermost one ends, also when it
// ends by an exception.
#include <QCursor>
#include <QGuiApplication>

class CKvWaitCursor {
 public:
  CKvWaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~CKvWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  CKvWaitCursor(const CKvWaitCursor&) = delete;
  CKvWaitCursor& operator=(const CKvWaitCursor&) = delete;
};
