// The sheets' reading of a block of cells from the system clipboard: any
// text gives a block within a report's limits whose cells come from the
// text.
#include <cstdint>

#include "fuzzsupport.h"
#include "report/data/qrclipblock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input input(data, size);
  const QString text = KvqrNormalizeClipText(input.RestText());
  if (text.contains(u'\r') || text.contains(QChar(0)) || text.contains(QChar(1))) __builtin_trap();
  KvqrClipBlock block;
  if (!KvqrParseClipBlock(text, &block)) return 0;
  if (block.nRows < 1 || block.nRows > CKvqrData::kMaxRows || block.nCols < 1 ||
      block.nCols > CKvqrData::kMaxCols || block.lines.size() > block.nRows)
    __builtin_trap();
  qsizetype total = 0;
  for (int r = 0; r < block.nRows; ++r) {
    if (r < block.lines.size() && block.lines[r].size() > CKvqrData::kMaxCols) __builtin_trap();
    for (int c = 0; c < block.nCols; ++c) {
      const QString cell = block.Cell(r, c);
      if (cell.contains(u'\n') || cell.contains(u'\t')) __builtin_trap();
      total += cell.size();
    }
  }
  if (total > text.size()) __builtin_trap();
  // A block the sheets write reads back cell for cell.
  QStringList cells;
  for (int r = 0; r < block.nRows; ++r)
    for (int c = 0; c < block.nCols; ++c) cells.append(block.Cell(r, c));
  KvqrClipBlock again;
  if (!KvqrParseClipBlock(KvqrMakeClipText(cells, block.nCols), &again) || again.nRows != block.nRows ||
      again.nCols != block.nCols)
    __builtin_trap();
  for (int r = 0; r < block.nRows; ++r)
    for (int c = 0; c < block.nCols; ++c)
      if (again.Cell(r, c) != block.Cell(r, c)) __builtin_trap();
  return 0;
}
