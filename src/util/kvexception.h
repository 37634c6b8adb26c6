#pragma once
// CKvException: the base of the program's own exceptions. It carries its
// message as Unicode text (what() gives the same text in UTF-8), so that the
// error edge (framework/kverroredge.h) shows it without a round trip through
// bytes. The data layer's CKvDbException derives from it.
//
// CKvRefusal: a rule of the program said no (a code already used, a day
// already closed). It carries the words the user is to read and the icon of
// the box; the error edge shows them exactly so, without naming the work
// that failed. A table class reports its refusals this way; an engine
// failure stays a CKvDbException.
#include <QString>

#include <exception>
#include <stdexcept>

class CKvException : public std::runtime_error {
 public:
  explicit CKvException(const QString& message)
      : std::runtime_error(message.toStdString()), m_strError(message) {}
  const QString& Message() const { return m_strError; }

 private:
  QString m_strError;
};

// The icons a refusal may carry: the values of the message box's icon flags
// (framework/kvmessagebox.h), which the error edge passes on unchanged.
enum KvRefusalIcon : unsigned {
  KV_REFUSAL_PLAIN = 0x0,  // a box without an icon
  KV_REFUSAL_ICONERROR = 0x10,
  KV_REFUSAL_ICONWARNING = 0x30,
  KV_REFUSAL_ICONINFORMATION = 0x40,
};

class CKvRefusal : public CKvException {
 public:
  explicit CKvRefusal(const QString& message, KvRefusalIcon icon = KV_REFUSAL_ICONERROR)
      : CKvException(message), m_icon(icon) {}
  KvRefusalIcon Icon() const { return m_icon; }

 private:
  KvRefusalIcon m_icon;
};

// The one reading of a caught exception's text: the message of a
// CKvException, "内存不足" for an allocation failure, what() of any other
// std::exception, "未知错误" for anything else.
QString KvExceptionMessage(std::exception_ptr error);
