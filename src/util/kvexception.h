#pragma once
// CKvException: the base of the program's own exceptions. It carries its
// message as Unicode text (what() gives the same text in UTF-8), so that the
// error edge (framework/kverroredge.h) shows it without a round trip through
// bytes. The data layer's CKvDbException derives from it.
#include <QString>

#include <stdexcept>

class CKvException : public std::runtime_error {
 public:
  explicit CKvException(const QString& message)
      : std::runtime_error(message.toStdString()), m_strError(message) {}
  const QString& Message() const { return m_strError; }

 private:
  QString m_strError;
};
