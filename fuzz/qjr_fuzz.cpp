// The report file reader (".QJR", a whole table): whatever the bytes, it
// reads them or refuses them; a table it accepted writes out and reads back
// to the same bytes.
#include <QBuffer>

#include <cstdint>

#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "util/kvarchive.h"

namespace {

QByteArray Write(CKvqrData& table) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  CKvArchiveWriter writer(&out);
  table.WriteArchive(writer);
  writer.Flush();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    return true;
  }();
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  CKvArchiveReader reader(&file);
  CKvqrData table;
  if (!table.ReadArchive(reader)) {
    // A refused file leaves a table that can still be written whole.
    if (!table.CheckShape().isEmpty()) __builtin_trap();
    return 0;
  }
  if (!table.CheckShape().isEmpty()) __builtin_trap();
  QByteArray first;
  try {
    first = Write(table);
  } catch (const CKvException&) {
    __builtin_trap();  // a table read from a file must write back
  }
  QBuffer again(&first);
  again.open(QIODevice::ReadOnly);
  CKvArchiveReader reader2(&again);
  CKvqrData back;
  if (!back.ReadArchive(reader2)) __builtin_trap();
  if (Write(back) != first) __builtin_trap();
  return 0;
}
