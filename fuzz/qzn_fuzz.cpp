// The sub-table file reader (".QZN": counts and cell strings), and the
// header reader every report file goes through first.
#include <cstdint>

#include "reportfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::QuietMessageBoxes();
  kvfuzz::ReportBytes input(data, size);
  {
    CKvArchiveReader reader = input.Reader();
    CKvqrData header;
    header.ReadHeader(reader);
  }
  CKvArchiveReader reader = input.Reader();
  CKvqrData table;
  if (!table.ReadCells(reader)) {
    if (table.m_nRowNum != 0 || table.m_nColNum != 0 || !table.m_arCell.isEmpty()) __builtin_trap();
    return 0;
  }
  if (table.m_nRowNum <= 0 || table.m_nColNum <= 0 || table.m_nRowNum > CKvqrData::kMaxRows ||
      table.m_nColNum > CKvqrData::kMaxCols || !table.CheckShape(true).isEmpty())
    __builtin_trap();
  // What was read writes out and reads back alike.
  QByteArray written;
  try {
    written = kvfuzz::WriteTable(table, false);
  } catch (const CKvException&) {
    __builtin_trap();
  }
  QBuffer back(&written);
  back.open(QIODevice::ReadOnly);
  CKvArchiveReader reader2(&back);
  CKvqrData again;
  if (!again.ReadCells(reader2) || again.m_arCell != table.m_arCell) __builtin_trap();
  return 0;
}
