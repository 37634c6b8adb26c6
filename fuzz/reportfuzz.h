#pragma once
// Shared by the report-file targets: message boxes answered at once, and a
// table written to bytes (whole, or its cells only).
#include <QBuffer>

#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "util/kvarchive.h"

namespace kvfuzz {

inline void QuietMessageBoxes() {
  static const bool quiet = [] {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    return true;
  }();
  (void)quiet;
}

// Throws what the writer throws.
inline QByteArray WriteTable(CKvqrData& table, bool whole) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  CKvArchiveWriter writer(&out);
  if (whole)
    table.WriteArchive(writer);
  else
    table.WriteCells(writer);
  writer.Flush();
  return bytes;
}

}  // namespace kvfuzz
