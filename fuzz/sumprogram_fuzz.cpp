// The report summary's program reader: any text is read to its end or to
// an error naming a line within the text; blocks carry no blanks.
#include <cstdint>

#include <QString>

#include "fuzzsupport.h"
#include "report/data/qrsummary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const int lines = int(text.count(u'\n') + text.count(u'\r')) + 1;
  QString error;
  int blocks = 0;
  const bool ok = CKvqrSummary::ParseProgram(
      text,
      [&](const KvqrSummaryBlock& b) {
        ++blocks;
        for (int k = 0; k < KvqrSummaryBlock::kKeyCount; ++k) {
          if (b.values[k].contains(u' ') || b.values[k].contains(u'\n')) __builtin_trap();
          if (b.lines[k] < 0 || b.lines[k] > lines) __builtin_trap();
        }
        return blocks < 1000;
      },
      &error);
  if (ok != error.isEmpty() && blocks < 1000) __builtin_trap();
  return 0;
}
