#include "report/data/qrclipblock.h"

QString KvqrClipBlock::Cell(int row, int col) const {
  if (row < 0 || row >= lines.size()) return QString();
  const QStringList& line = lines[row];
  return col >= 0 && col < line.size() ? line[col] : QString();
}

QString KvqrNormalizeClipText(const QString& text) {
  QString s = text;
  if (const qsizetype zero = s.indexOf(QChar(0)); zero >= 0) s.truncate(zero);
  // A pasted value is one part of a cell string: the separator of the parts
  // would split it into parts of its own.
  s.remove(QChar(CKvqrData::kPartSep));
  if (!s.contains(u'\r')) return s;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

bool KvqrParseClipBlock(const QString& text, KvqrClipBlock* pBlock) {
  if (text.size() > kMaxClipText) return false;
  KvqrClipBlock block;
  block.nRows = 0;
  qsizetype start = 0;
  // Only whole lines count; the lines beyond the last row a report can
  // hold are never split.
  while (block.nRows < CKvqrData::kMaxRows) {
    const qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) break;
    ++block.nRows;
    start = end + 1;
  }
  const int lineCount = qMax(1, block.nRows);
  start = 0;
  for (int r = 0; r < lineCount && start <= text.size(); ++r) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    QStringList fields;
    qsizetype f = start;
    while (fields.size() < CKvqrData::kMaxCols) {
      qsizetype tab = text.indexOf(u'\t', f);
      if (tab < 0 || tab > end) tab = end;
      // A code cut off by the copy that made the text goes.
      fields.append(CKvqrData::DropCutFormatCodes(text.mid(f, tab - f)));
      if (tab >= end) break;
      f = tab + 1;
    }
    block.lines.append(fields);
    start = end + 1;
  }
  block.nRows = lineCount;
  block.nCols = block.lines.isEmpty() ? 1 : int(block.lines.first().size());
  *pBlock = std::move(block);
  return true;
}

QString KvqrMakeClipText(const QStringList& cells, int cols) {
  QString text;
  if (cols <= 0) return text;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    text += cells[i];
    text += (i + 1) % cols == 0 ? u'\n' : u'\t';
  }
  return text;
}
