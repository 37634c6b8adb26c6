/*
 * Stores and fetches UTF-8 text on the system clipboard under a MIME type built from a format
 * number. Writer, reader and availability test share that type name and the same null check for a
 * missing clipboard.
 */
#include "util/kvclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString KvClipboardMimeType(unsigned format) {
  return QStringLiteral("application/x-qcfee-clip-%1").arg(format);
}

static QClipboard* Clipboard() {
  // The cast gives null both without an application object and with a plain QCoreApplication,
  // which has no clipboard.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool SetClipboardText(const QString& text, unsigned format) {
  QClipboard* cb = Clipboard();
  if (!cb) return false;
  auto* data = new QMimeData;
  data->setData(KvClipboardMimeType(format), text.toUtf8());
  // The clipboard takes ownership of the data object here, so it is not deleted.
  cb->setMimeData(data);
  return true;
}

bool GetClipboardText(QString& out, unsigned format) {
  out.clear();
  QClipboard* cb = Clipboard();
  if (!cb) return false;
  const QMimeData* data = cb->mimeData();
  const QString type = KvClipboardMimeType(format);
  if (!data || !data->hasFormat(type)) return false;
  QByteArray bytes = data->data(type);
  // The text ends at its first zero, as a zero-terminated text does.
  if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) bytes.truncate(zero);
  out = QString::fromUtf8(bytes);
  return true;
}

bool IsClipboardFormatAvailable(unsigned format) {
  QClipboard* cb = Clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  return data && data->hasFormat(KvClipboardMimeType(format));
}
