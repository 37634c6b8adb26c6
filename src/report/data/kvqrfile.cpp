// Report files: ".QJR" (a whole table) and ".QZN" (the cell strings of a
// sub table). Report files travel between offices, so the layout is fixed
// byte for byte; they also come from elsewhere, so every count and length
// read is bounded by the table's limits and by the bytes left in the file.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <optional>

#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "report/data/kvqrdata.h"
#include "util/kvarchive.h"
#include "util/kvpathname.h"

namespace {

const QString& LoadFailure() {
  static const QString s = QStringLiteral("打开文档失败。");
  return s;
}

void ShowMessage(const QString& text, unsigned type = KVMB_OK) { KvMessageBox(text, QString(), type); }

// The wait cursor while a file is read or written (only where there is a
// screen to show it on).
struct WaitCursor {
  std::optional<CKvWaitCursor> cursor;
  WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) cursor.emplace();
  }
};

void WritePair(CKvArchiveWriter& ar, qint32 a, qint32 b) {
  ar.Int32(a);
  ar.Int32(b);
}

void WriteRect(CKvArchiveWriter& ar, const KvqrRect& r) {
  ar.Int32(r.left);
  ar.Int32(r.top);
  ar.Int32(r.right);
  ar.Int32(r.bottom);
}

KvqrPair ReadPair(CKvArchiveReader& ar) {
  KvqrPair p;
  p.first = ar.Int32();
  p.second = ar.Int32();
  return p;
}

KvqrColorPair ReadColorPair(CKvArchiveReader& ar) {
  KvqrColorPair p;
  p.first = KvColorRef(ar.Int32());
  p.second = KvColorRef(ar.Int32());
  return p;
}

KvqrRect ReadRect(CKvArchiveReader& ar) {
  KvqrRect r;
  r.left = ar.Int32();
  r.top = ar.Int32();
  r.right = ar.Int32();
  r.bottom = ar.Int32();
  return r;
}

// A list's count: the entries that follow take `entryBytes` each, so a
// count larger than the bytes left can only come from a damaged file. A
// count of 0 or less leaves the list as it was.
int ReadListCount(CKvArchiveReader& ar, int entryBytes) {
  const qint32 n = ar.Int32();
  if (n <= 0) return 0;
  if (qint64(n) * entryBytes > ar.Left()) ar.Fail();
  return n;
}

}  // namespace

QString CKvqrData::CheckShape(bool bCellsOnly) const {
  if (m_nRowNum < 0 || m_nColNum < 0) return QStringLiteral("空文件，不予存盘");
  if (m_nRowNum > kMaxRows || m_nColNum > kMaxCols)
    return QStringLiteral("报表超过%1行或%2列，不予存盘").arg(kMaxRows).arg(kMaxCols);
  const qsizetype cells = qsizetype(m_nRowNum) * m_nColNum;
  const qsizetype nodes = qsizetype(m_nRowNum + 1) * (m_nColNum + 1);
  bool whole = m_arCell.size() == cells;
  if (!bCellsOnly) {
    whole = whole && m_arAlign.size() == cells && m_arSpanStart.size() == cells &&
            m_arSpanEnd.size() == cells && m_arBkColor.size() == cells && m_arNumFormat.size() == cells &&
            m_arLineStyle.size() == nodes && m_arLineColor.size() == nodes &&
            m_arColWidth.size() == m_nColNum && m_arRowHeight.size() == m_nRowNum;
  }
  return whole ? QString() : QStringLiteral("报表数据不完整，不予存盘");
}

bool CKvqrData::AreValuesWithinLimits() const {
  const auto length = [](int v) { return v >= 0 && v <= kMaxLength; };
  const auto inside = [](int v, int count) { return v >= 0 && v < count; };
  if (m_nZoom < kMinZoom || m_nZoom > kMaxZoom || m_nPrintZoom < kMinPrintZoom || m_nPrintZoom > kMaxPrintZoom)
    return false;
  if (m_sizePaper.cx <= 0 || m_sizePaper.cx > kMaxLength || m_sizePaper.cy <= 0 || m_sizePaper.cy > kMaxLength)
    return false;
  if (!length(m_rectBound.left) || !length(m_rectBound.top) || !length(m_rectBound.right) ||
      !length(m_rectBound.bottom))
    return false;
  // Fixed columns left and right, rows top and bottom.
  if (!inside(m_rectStatic.left, kMaxCols + 1) || !inside(m_rectStatic.right, kMaxCols + 1) ||
      !inside(m_rectStatic.top, kMaxRows + 1) || !inside(m_rectStatic.bottom, kMaxRows + 1))
    return false;
  if (!std::all_of(m_arColWidth.cbegin(), m_arColWidth.cend(), length) ||
      !std::all_of(m_arRowHeight.cbegin(), m_arRowHeight.cend(), length))
    return false;
  const qsizetype cells = qMin(m_arAlign.size(), qMin(m_arSpanStart.size(), m_arSpanEnd.size()));
  for (qsizetype i = 0; i < cells; ++i) {
    const KvqrPair& a = m_arAlign[i];
    // Horizontal 0 to 7 (4 and up across columns); vertical 0, 1, 2, or 4
    // across rows. A span's other components carry no meaning.
    if (a.first < 0 || a.first > 7 || a.second < 0 || a.second > 4 || a.second == 3) return false;
    if (a.first >= 4 && (!inside(m_arSpanStart[i].first, m_nColNum) || !inside(m_arSpanEnd[i].first, m_nColNum)))
      return false;
    if (a.second == 4 && (!inside(m_arSpanStart[i].second, m_nRowNum) || !inside(m_arSpanEnd[i].second, m_nRowNum)))
      return false;
  }
  return true;
}

QString CKvqrData::CheckValueLimits() const {
  return AreValuesWithinLimits() ? QString() : QStringLiteral("报表的设置超出允许的范围，不予存盘");
}

void CKvqrData::WriteHeader(CKvArchiveWriter& ar) {
  ConvertPasswords();
  ar.String(m_sFormatTag);
  ar.String(m_sWritePsd);
  ar.String(m_sReadPsd);
}

void CKvqrData::WriteCells(CKvArchiveWriter& ar) {
  const QString refusal = CheckShape(true);
  if (!refusal.isEmpty()) throw CKvRefusal(refusal);
  ar.Int32(m_nColNum);
  ar.Int32(m_nRowNum);
  for (const QString& cell : std::as_const(m_arCell)) ar.String(cell);
}

void CKvqrData::WriteArchive(CKvArchiveWriter& ar) {
  // Checked before the first byte: a refused table leaves no partial file,
  // and nothing is written that the reader would refuse.
  QString refusal = CheckShape(false);
  if (refusal.isEmpty()) refusal = CheckValueLimits();
  if (!refusal.isEmpty()) throw CKvRefusal(refusal);
  WriteHeader(ar);
  WriteCells(ar);
  const qsizetype cells = m_arCell.size();
  for (qsizetype i = 0; i < cells; ++i) {
    WritePair(ar, m_arAlign[i].first, m_arAlign[i].second);
    WritePair(ar, m_arSpanStart[i].first, m_arSpanStart[i].second);
    WritePair(ar, m_arSpanEnd[i].first, m_arSpanEnd[i].second);
  }
  for (KvColorRef c : std::as_const(m_arBkColor)) ar.Int32(qint32(c));
  for (const KvqrPair& p : std::as_const(m_arNumFormat)) WritePair(ar, p.first, p.second);
  for (const KvqrPair& p : std::as_const(m_arLineStyle)) WritePair(ar, p.first, p.second);
  for (const KvqrColorPair& p : std::as_const(m_arLineColor)) WritePair(ar, qint32(p.first), qint32(p.second));
  for (int w : std::as_const(m_arColWidth)) ar.Int32(w);
  for (int h : std::as_const(m_arRowHeight)) ar.Int32(h);
  WritePair(ar, m_nPrintZoom, m_nZoom);
  WritePair(ar, m_nCurCol, m_nCurRow);
  ar.Int32(m_nTextScroll);
  ar.Int32(m_nCaretChar);
  ar.Int32(m_nSelMode);
  ar.Int32(m_nTextSelStart);
  ar.Int32(m_nTextSelEnd);
  WritePair(ar, m_nSelAnchorCol, m_nSelAnchorRow);
  WritePair(ar, m_nSelEndCol, m_nSelEndRow);
  ar.Int32(qint32(m_arSelAreas.size()));
  for (const KvqrRect& r : std::as_const(m_arSelAreas)) WriteRect(ar, r);
  WriteRect(ar, m_rectBound);
  WriteRect(ar, m_rectStatic);
  // The paper as it is fed: the two sides swapped in landscape.
  if (IsLandscape())
    WritePair(ar, m_sizePaper.cy, m_sizePaper.cx);
  else
    WritePair(ar, m_sizePaper.cx, m_sizePaper.cy);
  ar.Int32(qint32(m_arColBreaks.size()));
  for (int b : std::as_const(m_arColBreaks)) ar.Int32(b);
  ar.Int32(qint32(m_arRowBreaks.size()));
  for (int b : std::as_const(m_arRowBreaks)) ar.Int32(b);
  ar.Int32(m_nPrintFlags);
  ar.Int32(m_varTable.GetCount());
  for (const CKvFormulaVar& v : std::as_const(m_varTable.m_vars)) {
    ar.String(v.m_strName);
    ar.String(v.m_strExpression);
    ar.Int32(v.m_nType);
    ar.String(v.m_strNote);
  }
}

bool CKvqrData::ReadHeader(CKvArchiveReader& ar) {
  try {
    m_sFormatTag = ar.String();
    if (m_sFormatTag != FormatTag()) {
      ShowMessage(QStringLiteral("非晴川宇报表软件！"));
      return false;
    }
    m_sWritePsd = ar.String();
    m_sReadPsd = ar.String();
    return true;
  } catch (const CKvException& e) {
    ShowMessage(e.Message(), KVMB_ICONWARNING);
    return false;
  }
}

bool CKvqrData::ReadCells(CKvArchiveReader& ar) {
  // The counts and strings are taken only when all of them were read, so a
  // refused file never leaves counts that disagree with the cells.
  try {
    const qint32 cols = ar.Int32();
    const qint32 rows = cols > 0 ? ar.Int32() : 0;
    if (cols <= 0 || rows <= 0) {
      ShowMessage(QStringLiteral("空文件！"));
      return false;
    }
    // More than the limits, or more strings than bytes left (each takes one
    // byte at least), is a damaged file.
    if (cols > kMaxCols || rows > kMaxRows || qint64(rows) * cols > ar.Left()) ar.Fail();
    const qsizetype cells = qsizetype(rows) * cols;
    QStringList strings;
    strings.reserve(cells);
    for (qsizetype i = 0; i < cells; ++i) strings.append(DropCutFormatCodesOfCell(ar.String()));
    m_nColNum = cols;
    m_nRowNum = rows;
    m_arCell = std::move(strings);
    return true;
  } catch (const CKvException& e) {
    ShowMessage(e.Message(), KVMB_ICONWARNING);
    return false;
  }
}

bool CKvqrData::ReadArchive(CKvArchiveReader& ar) {
  // Read into a copy, taken over whole: a refused file leaves the table as
  // it was (but for the tag read, which tells what the file was).
  CKvqrData table(*this);
  table.m_varTable = m_varTable;
  const bool ok = table.ReadArchiveInto(ar);
  if (!ok) {
    m_sFormatTag = table.m_sFormatTag;
    return false;
  }
  CopyFrom(table);
  m_varTable = table.m_varTable;
  return true;
}

bool CKvqrData::ReadArchiveInto(CKvArchiveReader& ar) {
  if (!ReadHeader(ar) || !ReadCells(ar)) return false;
  try {
    const qsizetype cells = qsizetype(m_nRowNum) * m_nColNum;
    const qsizetype nodes = qsizetype(m_nRowNum + 1) * (m_nColNum + 1);
    // The fixed part that follows takes this many bytes at least.
    if (cells * 36 + nodes * 16 + (m_nColNum + m_nRowNum) * 4 > ar.Left()) ar.Fail();
    m_arAlign.resize(cells);
    m_arSpanStart.resize(cells);
    m_arSpanEnd.resize(cells);
    m_arBkColor.resize(cells);
    m_arNumFormat.resize(cells);
    m_arLineStyle.resize(nodes);
    m_arLineColor.resize(nodes);
    m_arColWidth.resize(m_nColNum);
    m_arRowHeight.resize(m_nRowNum);
    for (qsizetype i = 0; i < cells; ++i) {
      m_arAlign[i] = ReadPair(ar);
      m_arSpanStart[i] = ReadPair(ar);
      m_arSpanEnd[i] = ReadPair(ar);
    }
    for (KvColorRef& c : m_arBkColor) c = KvColorRef(ar.Int32());
    for (KvqrPair& p : m_arNumFormat) p = ReadPair(ar);
    for (KvqrPair& p : m_arLineStyle) p = ReadPair(ar);
    for (KvqrColorPair& p : m_arLineColor) p = ReadColorPair(ar);
    for (int& w : m_arColWidth) w = ar.Int32();
    for (int& h : m_arRowHeight) h = ar.Int32();
    m_nPrintZoom = ar.Int32();
    m_nZoom = ar.Int32();
    m_nCurCol = ar.Int32();
    m_nCurRow = ar.Int32();
    m_nTextScroll = ar.Int32();
    m_nCaretChar = ar.Int32();
    m_nSelMode = ar.Int32();
    m_nTextSelStart = ar.Int32();
    m_nTextSelEnd = ar.Int32();
    m_nSelAnchorCol = ar.Int32();
    m_nSelAnchorRow = ar.Int32();
    m_nSelEndCol = ar.Int32();
    m_nSelEndRow = ar.Int32();
    if (const int n = ReadListCount(ar, 16)) {
      m_arSelAreas.resize(n);
      for (KvqrRect& r : m_arSelAreas) r = ReadRect(ar);
    }
    m_rectBound = ReadRect(ar);
    m_rectStatic = ReadRect(ar);
    m_sizePaper.cx = ar.Int32();
    m_sizePaper.cy = ar.Int32();
    if (const int n = ReadListCount(ar, 4)) {
      m_arColBreaks.resize(n);
      for (int& b : m_arColBreaks) b = ar.Int32();
    }
    if (const int n = ReadListCount(ar, 4)) {
      m_arRowBreaks.resize(n);
      for (int& b : m_arRowBreaks) b = ar.Int32();
    }
    m_nPrintFlags = ar.Int32();
    // Values the program never writes: a damaged file, refused before its
    // sizes and spans reach the sheet.
    if (!AreValuesWithinLimits()) ar.Fail();
    // A variable takes 7 bytes at least (three empty strings and its type).
    if (const int n = ReadListCount(ar, 7)) {
      QList<CKvFormulaVar> vars;
      vars.reserve(n);
      for (int i = 0; i < n; ++i) {
        CKvFormulaVar v;
        v.m_strName = ar.String();
        v.m_strExpression = ar.String();
        v.m_nType = ar.Int32();
        v.m_strNote = ar.String();
        vars.append(v);
      }
      m_varTable.m_vars = std::move(vars);
    }
  } catch (const CKvException& e) {
    ShowMessage(e.Message(), KVMB_ICONWARNING);
    return false;
  }
  if (m_varTable.GetCount() == 0) m_varTable.SetDefaults();
  if (IsLandscape()) std::swap(m_sizePaper.cx, m_sizePaper.cy);
  return true;
}

bool CKvqrData::LoadFile(const QString& sPath, bool bHeaderOnly) {
  const QString ext = GetPathExt(sPath);
  QFile file(sPath);
  if (!QFileInfo(sPath).isFile() || !file.open(QIODevice::ReadOnly)) {
    ShowMessage(LoadFailure(), KVMB_ICONWARNING);
    return false;
  }
  if (file.size() == 0) return false;
  WaitCursor wait;
  CKvArchiveReader ar(&file, LoadFailure());
  if (bHeaderOnly) return ReadHeader(ar);
  if (ext == QStringLiteral("QJR")) return ReadArchive(ar);
  if (ext == QStringLiteral("QZN")) return ReadCells(ar);
  return false;
}

bool CKvqrData::SaveFile(const QString& sPath) {
  const QString ext = GetPathExt(sPath);
  const bool whole = ext == QStringLiteral("QJR");
  if (!whole && ext != QStringLiteral("QZN")) {
    ShowMessage(QStringLiteral("无效的文件名。"), KVMB_ICONWARNING);
    return false;
  }
  // Refused before the file is touched.
  QString refusal = CheckShape(!whole);
  if (refusal.isEmpty() && whole) refusal = CheckValueLimits();
  if (!refusal.isEmpty()) {
    ShowMessage(refusal, KVMB_ICONWARNING);
    return false;
  }
  WaitCursor wait;
  // The old file is replaced only by a complete new one.
  QSaveFile file(sPath);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowMessage(QStringLiteral("无效的文件名。"), KVMB_ICONWARNING);
    return false;
  }
  try {
    CKvArchiveWriter ar(&file);
    if (whole)
      WriteArchive(ar);
    else
      WriteCells(ar);
    ar.Flush();
    if (!file.commit()) throw CKvException(QStringLiteral("保存文档失败。"));
  } catch (const CKvException& e) {
    file.cancelWriting();
    ShowMessage(e.Message(), KVMB_ICONWARNING);
    return false;
  }
  return true;
}
