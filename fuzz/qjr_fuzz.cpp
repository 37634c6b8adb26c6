// The report file reader (".QJR", a whole table): whatever the bytes, it
// reads them or refuses them; a table it accepted writes out and reads back
// to the same bytes.
#include <cstdint>

#include "reportfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::QuietMessageBoxes();
  kvfuzz::ReportBytes input(data, size);
  CKvArchiveReader reader = input.Reader();
  CKvqrData table;
  const bool read = table.ReadArchive(reader);
  // Accepted or refused, the table stays whole.
  if (!table.CheckShape().isEmpty()) __builtin_trap();
  if (!read) return 0;
  QByteArray first;
  try {
    first = kvfuzz::WriteTable(table, true);
  } catch (const CKvException&) {
    __builtin_trap();  // a table read from a file must write back
  }
  QBuffer again(&first);
  again.open(QIODevice::ReadOnly);
  CKvArchiveReader reader2(&again);
  CKvqrData back;
  if (!back.ReadArchive(reader2)) __builtin_trap();
  if (kvfuzz::WriteTable(back, true) != first) __builtin_trap();
  return 0;
}
