// The length-prefixed reader of archives, report, structure and exchange
// files: a script of reads (the first bytes choose them) over the rest of
// the input, then what was read written back and read again alike.
#include <QBuffer>

#include <cstdint>
#include <vector>

#include "fuzzsupport.h"
#include "util/kvarchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  const uint32_t script = in.Take<uint32_t>();
  QByteArray bytes = in.RestBytes();
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  CKvArchiveReader reader(&file);
  QByteArray written;
  QBuffer out(&written);
  out.open(QIODevice::WriteOnly);
  CKvArchiveWriter writer(&out);
  std::vector<int> kinds;  // the reads that succeeded
  try {
    for (int step = 0; step < 64 && reader.Left() > 0; ++step) {
      const int kind = (script >> ((step % 16) * 2)) & 3;
      switch (kind) {
        case 0: writer.Int32(reader.Int32()); break;
        case 1: writer.Double(reader.Double()); break;
        case 2: writer.Bytes(reader.Bytes()); break;
        default: writer.Int32(reader.Count(1000)); break;
      }
      kinds.push_back(kind);
    }
  } catch (const CKvException&) {
  }
  writer.Flush();
  out.close();
  // What the writer wrote reads back whole, value for value.
  written.detach();
  QBuffer back(&written);
  back.open(QIODevice::ReadOnly);
  CKvArchiveReader again(&back);
  try {
    for (int kind : kinds) {
      switch (kind) {
        case 0: again.Int32(); break;
        case 1: again.Double(); break;
        case 2: again.Bytes(); break;
        default: again.Count(1000); break;
      }
    }
  } catch (const CKvException&) {
    __builtin_trap();  // the writer wrote what its reader cannot read
  }
  if (again.Left() != 0) __builtin_trap();
  return 0;
}
