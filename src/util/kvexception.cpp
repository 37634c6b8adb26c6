/*
 * Turns a caught exception into the text to show, giving an empty text for a null pointer.
 */
#include "util/kvexception.h"

#include <new>

QString KvExceptionMessage(std::exception_ptr error) {
  if (!error) return QString();
  try {
    // CKvException and bad_alloc both derive from std::exception, so their handlers must come
    // before its own.
    std::rethrow_exception(error);
  } catch (const CKvException& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("内存不足");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("未知错误");
  }
}
