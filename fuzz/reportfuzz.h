#pragma once
// Shared by the report-file targets: message boxes answered at once, and a
// table written to bytes (whole, or its cells only).
#include <QBuffer>

#include <cstddef>
#include <cstdint>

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

// The fuzzer's input as a report file, read from its start as often as asked.
class ReportBytes {
 public:
  ReportBytes(const uint8_t* data, size_t size)
      : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size)), m_file(&m_bytes) {
    m_file.open(QIODevice::ReadOnly);
  }
  CKvArchiveReader Reader() {
    m_file.seek(0);
    return CKvArchiveReader(&m_file);
  }

 private:
  QByteArray m_bytes;
  QBuffer m_file;
};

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
