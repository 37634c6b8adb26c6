// Reports in the yearly data file: the eight tables qrInfo..qrInfo7, read
// and written part by part. A save is one transaction with every text
// checked against its column first, so a save that fails leaves the stored
// report as it was.

#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "report/data/kvqrdata.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/textfuncs.h"

namespace {

constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kQuoteMark = 15;  // stands for an apostrophe in qrInfo5, ends a qrInfo4 piece
// Widths of the columns in GBK bytes.
constexpr int kNameBytes = 60;
constexpr int kPasswordBytes = 128;
constexpr int kTagBytes = 10;
constexpr int kRptNoBytes = 20;
constexpr int kSubNoBytes = 15;
constexpr int kValueBytes = 250;
constexpr int kRectBytes = 30;
constexpr int kPaperBytes = 12;
// A piece of the summary program: 27 bytes, 28 where a character would be
// split; with the space and character 15 behind it, it fits Char(30).
constexpr int kPieceBytes = 27;
constexpr int kPieceMaxBytes = 28;
// Above this many changed nodes the attributes are rewritten whole.
constexpr int kMaxCellUpdates = 2000;

const QString& Flag(int n) {
  static const QString flags[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                  QStringLiteral("6"), QStringLiteral("7")};
  return flags[n];
}

const QString& Empty() {
  static const QString s = QStringLiteral("");
  return s;
}

// Sub-table numbers are stored with backslashes between their levels.
QString StoredSubNo(const QString& sSubNo) {
  QString s = sSubNo;
  s.replace(u'/', u'\\');
  return s.isNull() ? Empty() : s;
}

// A stored number is taken as an int at its nearest end (which no limit of
// a report accepts), never as a wrapped small value.
using kvnum::SaturatedInt;

// Reads up to `n` integers the way "%d%d..." does: a field that holds no
// number ends the reading and leaves it and the rest as they were.
void ScanInts(QStringView text, int* const* out, int n) {
  QStringView rest = text;
  for (int i = 0; i < n; ++i) {
    int used = 0;
    const qint64 v = kvnum::ScanInt(rest, &used);
    if (used <= 0) return;
    *out[i] = SaturatedInt(v);
    rest = rest.mid(used);
  }
}

// The same on a column of numbers in text, read without building a text
// (an attribute value is at most 30 bytes).
void ScanIntsOfColumn(const CKvCursor& st, int col, int* const* out, int n) {
  const QByteArrayView text = st.Utf8(col);
  const int len = static_cast<int>(qMin<qsizetype>(text.size(), 64));
  char16_t buf[64];
  for (int i = 0; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    buf[i] = b < 0x80 ? char16_t(b) : char16_t(0xFFFD);
  }
  ScanInts(QStringView(buf, len), out, n);
}

QString PairText(int a, int b) { return QString::number(a) + u' ' + QString::number(b); }
QString RectText(const KvqrRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// Parts 0 to 2 of a cell string (the text up to the next character 1; the
// rest when there is none, later parts then empty).
void SplitParts(const QString& cell, QStringView parts[3]) {
  QStringView rest(cell);
  for (int p = 0; p < 3; ++p) {
    const qsizetype sep = rest.indexOf(QChar(CKvqrData::kPartSep));
    if (sep < 0) {
      parts[p] = rest;
      for (int q = p + 1; q < 3; ++q) parts[q] = QStringView();
      return;
    }
    parts[p] = rest.left(sep);
    rest = rest.mid(sep + 1);
  }
}

// The value of a sub table in a cell: the text after the third character 1.
QStringView SubValueOf(const QString& cell) {
  qsizetype pos = -1;
  for (int i = 0; i < 3; ++i) {
    pos = cell.indexOf(QChar(CKvqrData::kPartSep), pos + 1);
    if (pos < 0) return QStringView();
  }
  return QStringView(cell).mid(pos + 1);
}

QString StoredCellPart(QStringView part) {
  QString s = part.toString();
  s.replace(QChar(kApostrophe), QChar(kQuoteMark));
  return s;
}

QString CellName(qsizetype index, int cols) {
  return ColumnIndexToLetters(int(index % cols)) + QString::number(index / cols + 1);
}

// The pieces of the summary program as stored: at most 27 bytes each (28
// where a two-byte character would be split), each followed by a space and
// character 15 so that its trailing blanks survive the read's trim.
QStringList SumProgramPieces(const QString& text) {
  QStringList pieces;
  qsizetype i = 0;
  while (i < text.size()) {
    int bytes = 0;
    const qsizetype start = i;
    while (i < text.size() && bytes < kPieceBytes) {
      const int len = kvgbk::CharLength(text, i);
      if (bytes + len > kPieceMaxBytes) break;
      bytes += len;
      i += kvgbk::CharUnits(text, i);
    }
    pieces.append(text.mid(start, i - start) + u' ' + QChar(kQuoteMark));
  }
  return pieces;
}

// One prepared statement run once per row: the inserts of a part, and the
// deletes of changed cells by their key, so that a save prepares the same
// statements whatever number of cells it writes. Binds every text as
// UTF-8, the engine's own encoding, converted into one reused buffer: a
// report writes a hundred thousand rows and more.
class RowWriter {
 public:
  RowWriter(CKvDatabase* pDb, const QString& sql) : m_ins(pDb, sql) {}
  RowWriter& Long(int i, qint64 v) {
    m_ins.BindLong(i, v);
    return *this;
  }
  RowWriter& Text(int i, QStringView v) {
    m_buf.resize(m_encoder.requiredSpace(v.size()));
    char* end = m_encoder.appendToBuffer(m_buf.data(), v);
    m_ins.BindUtf8(i, m_buf.constData(), end - m_buf.constData());
    return *this;
  }
  // A kind or part flag, one digit.
  RowWriter& Flag(int i, int digit) {
    static const char digits[] = "0123456789";
    m_ins.BindUtf8(i, digits + digit, 1);
    return *this;
  }
  // Two signed decimals separated by a blank ("%d %d").
  RowWriter& Pair(int i, int a, int b) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d %d", a, b);
    m_ins.BindUtf8(i, text, n);
    return *this;
  }
  RowWriter& Number(int i, int a) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", a);
    m_ins.BindUtf8(i, text, n);
    return *this;
  }
  // A row the engine refuses fails the save (at the latest at its commit,
  // where the rows go many at once).
  void Run() { m_ins.Insert(); }

 private:
  CKvBulkInsert m_ins;
  QStringEncoder m_encoder{QStringEncoder::Utf8};
  QByteArray m_buf;
};

// The index of the cell or node at the 1-based (nx, ny) of a stored row,
// in a grid of `cols` x `rows`; -1 outside it. The coordinates come from
// the file as they stand (any 64-bit number): they are checked against the
// grid before any arithmetic, so no product can wrap into the array.
qsizetype GridIndex(qint64 nx, qint64 ny, int cols, int rows) {
  if (nx < 1 || nx > cols || ny < 1 || ny > rows) return -1;
  return qsizetype(ny - 1) * cols + qsizetype(nx - 1);
}

// A part of a cell string as read from a row. It is one part whatever it
// holds: a separator inside it would split the cell string anew and shift
// the parts after it, so it goes. Then the codes cut off or stray in it go,
// as in every text from outside; the part is whole by then, so a code is
// never read across where a separator stood, and a part ending in a lone
// ESC loses it.
QString PartAsRead(QString part) {
  if (part.contains(QChar(CKvqrData::kPartSep))) part.remove(QChar(CKvqrData::kPartSep));
  return CKvqrData::DropCutFormatCodes(part);
}


// Parts 0 to 2 of every cell of a grid of `cols` x `rows` as report nNo
// stores them (the rows of a part joined, as the reader makes them).
void ReadStoredParts(int nNo, int cols, int rows, CKvDatabase* pDb, QList<QString> parts[3]) {
  const qsizetype cells = qsizetype(rows) * cols;
  for (int p = 0; p < 3; ++p) parts[p] = QList<QString>(cells);
  CKvCursor st = pDb->PrepareQuery(
      QStringLiteral("Select sFlg,nx,ny,sValue From qrInfo5 Where nNo=? And sFlg In ('0','1','2')"), {nNo});
  while (st.Next()) {
    const int part = int(st.Long(0));
    if (part < 0 || part > 2) continue;
    const qsizetype index = GridIndex(st.Long(1), st.Long(2), cols, rows);
    if (index < 0 || index >= cells) continue;
    QString value = st.Text(3);
    if (value.contains(QChar(kQuoteMark))) value.replace(QChar(kQuoteMark), QChar(kApostrophe));
    if (parts[part][index].isEmpty())
      parts[part][index] = std::move(value);
    else
      parts[part][index] += value;
  }
  for (int p = 0; p < 3; ++p)
    for (QString& part : parts[p])
      if (!part.isEmpty()) part = PartAsRead(std::move(part));
}

// The values of sub table sSubNo of report nNo in a grid of `cols` x
// `rows` ("" where it has none).
QList<QString> ReadStoredValues(int nNo, const QString& sSubNo, int cols, int rows, CKvDatabase* pDb) {
  const qsizetype cells = qsizetype(rows) * cols;
  // The rows of a cell are joined first: the value is the part.
  QList<QString> values(cells);
  CKvCursor st = pDb->PrepareQuery(
      QStringLiteral("Select nx,ny,sValue From qrInfo6 Where nNo=? And sSubNo=?"), {nNo, StoredSubNo(sSubNo)});
  while (st.Next()) {
    const qsizetype index = GridIndex(st.Long(0), st.Long(1), cols, rows);
    if (index >= 0 && index < cells) values[index] += st.Text(2);
  }
  for (QString& value : values)
    if (!value.isEmpty()) value = PartAsRead(std::move(value));
  return values;
}


}  // namespace

// ---- Cells stored meanwhile ----------------------------------------------------------

CKvqrStoredConflict::CKvqrStoredConflict(QList<KvqrStoredCell> cells, int cols)
    : CKvRefusal(QStringLiteral("下列单元格已被其他窗口或程序存盘：\n\n  %1\n\n报表未存盘！").arg(CellNames(cells, cols)),
                 KV_REFUSAL_ICONWARNING),
      m_cells(std::move(cells)) {}

QString CKvqrStoredConflict::CellNames(const QList<KvqrStoredCell>& cells, int cols, int most) {
  QStringList names;
  for (const KvqrStoredCell& cell : cells) {
    if (names.size() == most) {
      names.append(QStringLiteral("等%1处").arg(cells.size()));
      break;
    }
    QString name = CellName(cell.nCell, qMax(cols, 1));
    if (cell.nPart == 1) name += QStringLiteral("（取数公式）");
    if (cell.nPart == 2) name += QStringLiteral("（审核公式）");
    names.append(name);
  }
  return names.join(QStringLiteral("、"));
}

// ---- Lengths ---------------------------------------------------------------------

QString CKvqrData::CheckDbLengths(int nParts, const QString& sSubNo, bool bValuesOnly) const {
  const QString tooLong = QStringLiteral("%1超过%2字节，不能保存！");
  if ((nParts & ~(kCheckHeader | kCheckLayout | kCheckVariables)) &&
      (m_nRowNum < 0 || m_nColNum < 0 || m_nRowNum > kMaxRows || m_nColNum > kMaxCols))
    return QStringLiteral("报表的行数或列数超出范围，不能保存！");
  if ((nParts & kCheckShape) && !CheckShape(false).isEmpty()) return QStringLiteral("报表数据不完整，不能保存！");
  if ((nParts & (kCheckCells | kCheckSubValues)) && !CheckShape(true).isEmpty())
    return QStringLiteral("报表数据不完整，不能保存！");
  // The open refuses a report holding such values: it is never written.
  if (nParts & (kCheckLayout | kCheckShape)) {
    const QString limits = CheckValueLimits();
    if (!limits.isEmpty()) return limits;
  }
  if (nParts & (kCheckHeader | kCheckSubValues)) {
    if (kvgbk::Length(m_sNa) > kNameBytes || kvgbk::Length(m_sTableNa) > kNameBytes)
      return tooLong.arg(QStringLiteral("报表名称")).arg(kNameBytes);
    if (kvgbk::Length(m_srptNo) > kRptNoBytes) return tooLong.arg(QStringLiteral("报表编号")).arg(kRptNoBytes);
    if (kvgbk::Length(StoredSubNo(sSubNo)) > kSubNoBytes) return tooLong.arg(QStringLiteral("分表号")).arg(kSubNoBytes);
  }
  if (nParts & kCheckHeader) {
    if (kvgbk::Length(m_sFormatTag) > kTagBytes) return tooLong.arg(QStringLiteral("报表标志")).arg(kTagBytes);
    if (kvgbk::Length(m_sWritePsd) > kPasswordBytes || kvgbk::Length(m_sReadPsd) > kPasswordBytes)
      return tooLong.arg(QStringLiteral("报表密码")).arg(kPasswordBytes);
  }
  if ((nParts & kCheckLayout) &&
      (kvgbk::Length(RectText(m_rectBound)) > kRectBytes || kvgbk::Length(RectText(m_rectStatic)) > kRectBytes ||
       kvgbk::Length(PairText(m_sizePaper.cx, m_sizePaper.cy)) > kPaperBytes))
    return QStringLiteral("报表的页面设置超出范围，不能保存！");
  if (nParts & (kCheckCells | kCheckSubValues)) {
    const qsizetype cells = m_arCell.size();
    for (qsizetype i = 0; i < cells; ++i) {
      const QString& cell = m_arCell[i];
      if (cell.size() * 2 <= kValueBytes) continue;  // no part can be too long
      bool fits = true;
      if (nParts & kCheckCells) {
        QStringView parts[3];
        SplitParts(cell, parts);
        for (int p = 0; p < 3; ++p) fits = fits && kvgbk::Length(parts[p]) <= kValueBytes;
      }
      if (nParts & kCheckSubValues)
        fits = fits && kvgbk::Length(bValuesOnly ? QStringView(cell) : SubValueOf(cell)) <= kValueBytes;
      if (!fits) return tooLong.arg(QStringLiteral("单元格%1的内容").arg(CellName(i, m_nColNum))).arg(kValueBytes);
    }
  }
  if (nParts & kCheckVariables) {
    for (const CKvFormulaVar& v : m_varTable.m_vars) {
      const QString why = CKvVarTable::CheckFits(v);
      if (!why.isEmpty()) return why;
    }
  }
  return QString();
}

void CKvqrData::CheckFitsDb(int nParts, const QString& sSubNo, bool bValuesOnly) const {
  const QString refusal = CheckDbLengths(nParts, sSubNo, bValuesOnly);
  if (!refusal.isEmpty()) throw CKvRefusal(refusal);
}

// ---- Whole reports -----------------------------------------------------------------

bool CKvqrData::LoadFromDb(int nNo, const QString& sSubNo, bool bHeaderOnly, CKvDatabase* pDb) {
  if (!ReadHeaderFromDb(nNo, pDb)) return false;
  if (!bHeaderOnly) {
    ReadLayoutFromDb(nNo, pDb);
    ReadBreaksFromDb(nNo, pDb);
    ReadSizesFromDb(nNo, pDb);
    ReadAttributesFromDb(nNo, pDb);
    ReadCellTextsFromDb(nNo, pDb);
    // Rows holding values the program never writes: a damaged report.
    if (!AreValuesWithinLimits()) throw CKvRefusal(QStringLiteral("打开文档失败。"), KV_REFUSAL_ICONWARNING);
  }
  // A master table's own reporting number, so that saving it keeps it.
  if (sSubNo.isEmpty()) ReadTableNameFromDb(nNo, QString(), pDb);
  if (!sSubNo.isEmpty()) ReadSubValues(nNo, sSubNo, bHeaderOnly, pDb);
  m_varTable.m_nModule = 3;
  m_varTable.m_nDocument = nNo;
  if (!bHeaderOnly) ReadVariablesFromDb(nNo, pDb);
  return true;
}

void CKvqrData::ReadVariablesFromDb(int nNo, CKvDatabase* pDb) {
  m_varTable.m_nModule = 3;
  m_varTable.m_nDocument = nNo;
  m_varTable.RemoveAll();
  m_varTable.Load(pDb);
  if (m_varTable.GetCount() == 0) m_varTable.SetDefaults();
}

void CKvqrData::ReadSubValues(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb) {
  const qsizetype cells = qsizetype(m_nRowNum) * m_nColNum;
  m_arCell.resize(cells);
  for (QString& cell : m_arCell) {
    if (bValuesOnly)
      cell.clear();
    else
      cell += QChar(kPartSep);
  }
  const QList<QString> values = ReadStoredValues(nNo, sSubNo, m_nColNum, m_nRowNum, pDb);
  for (qsizetype i = 0; i < cells; ++i)
    if (!values[i].isEmpty()) m_arCell[i] += values[i];
  ReadTableNameFromDb(nNo, sSubNo, pDb);
}

QStringList CKvqrData::ReadStoredCells(int nNo, const QString& sSubNo, CKvDatabase* pDb) const {
  CKvqrData header;
  if (!header.ReadHeaderFromDb(nNo, pDb) || header.m_nRowNum != m_nRowNum || header.m_nColNum != m_nColNum)
    return {};
  QList<QString> parts[3];
  ReadStoredParts(nNo, m_nColNum, m_nRowNum, pDb, parts);
  const QList<QString> values =
      sSubNo.isEmpty() ? QList<QString>() : ReadStoredValues(nNo, sSubNo, m_nColNum, m_nRowNum, pDb);
  const qsizetype cells = qsizetype(m_nRowNum) * m_nColNum;
  const QChar sep(kPartSep);
  QStringList out;
  out.reserve(cells);
  for (qsizetype i = 0; i < cells; ++i) {
    QString cell = parts[0][i] + sep + parts[1][i] + sep + parts[2][i];
    if (!sSubNo.isEmpty()) cell += sep + values[i];
    out.append(std::move(cell));
  }
  return out;
}

bool CKvqrData::MatchesStored(int nNo, const QString& sSubNo, CKvDatabase* pDb) const {
  CKvqrData stored;
  if (!stored.LoadFromDb(nNo, sSubNo, false, pDb)) return false;
  if (!IsHeaderEqual(&stored) || !IsLayoutEqual(&stored) || !IsBreaksEqual(&stored) || !IsSizesEqual(&stored) ||
      !IsAttributesEqual(&stored) || !IsVariablesEqual(&stored) || m_arCell.size() != stored.m_arCell.size())
    return false;
  // Part by part: a missing trailing part is an empty one.
  for (qsizetype i = 0; i < m_arCell.size(); ++i) {
    if (m_arCell[i] == stored.m_arCell[i]) continue;
    QStringView mine[3], theirs[3];
    SplitParts(m_arCell[i], mine);
    SplitParts(stored.m_arCell[i], theirs);
    for (int p = 0; p < 3; ++p)
      if (mine[p] != theirs[p]) return false;
    if (!sSubNo.isEmpty() && SubValueOf(m_arCell[i]) != SubValueOf(stored.m_arCell[i])) return false;
  }
  return true;
}

QList<KvqrStoredCell> CKvqrData::FindStoredConflicts(int nNo, const QString& sSubNo, CKvDatabase* pDb,
                                                     const CKvqrData& saved) const {
  QList<KvqrStoredCell> found;
  const qsizetype cells = m_arCell.size();
  // A part conflicts where this table changed it and the file holds neither
  // the text it was changed from nor the one it was changed to.
  auto check = [&found](qsizetype cell, int part, QStringView mine, QStringView theirs, const QString& stored) {
    if (mine != theirs && stored != theirs && stored != mine) found.append({cell, part, stored});
  };
  if (m_arCell != saved.m_arCell) {
    QList<QString> stored[3];
    ReadStoredParts(nNo, m_nColNum, m_nRowNum, pDb, stored);
    for (qsizetype i = 0; i < cells; ++i) {
      if (m_arCell[i] == saved.m_arCell[i]) continue;
      QStringView mine[3], theirs[3];
      SplitParts(m_arCell[i], mine);
      SplitParts(saved.m_arCell[i], theirs);
      for (int p = 0; p < 3; ++p) check(i, p, mine[p], theirs[p], stored[p][i]);
    }
  }
  if (!sSubNo.isEmpty()) {
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < cells; ++i)
      if (SubValueOf(m_arCell[i]) != SubValueOf(saved.m_arCell[i])) changed.append(i);
    if (!changed.isEmpty()) {
      const QList<QString> stored = ReadStoredValues(nNo, sSubNo, m_nColNum, m_nRowNum, pDb);
      for (qsizetype i : changed) check(i, 3, SubValueOf(m_arCell[i]), SubValueOf(saved.m_arCell[i]), stored[i]);
    }
  }
  std::sort(found.begin(), found.end(), [](const KvqrStoredCell& a, const KvqrStoredCell& b) {
    return a.nCell != b.nCell ? a.nCell < b.nCell : a.nPart < b.nPart;
  });
  return found;
}

namespace {

// How many rows of `st` (nx, ny, value) hold a value outside a table of
// `rows` x `cols`; with `first`, 1 at the first.
int ValuesOutside(CKvCursor st, int rows, int cols, bool first) {
  int outside = 0;
  while (st.Next()) {
    if (st.Text(2).isEmpty()) continue;  // nothing to lose
    if (GridIndex(st.Long(0), st.Long(1), cols, rows) >= 0) continue;
    ++outside;
    if (first) break;
  }
  return outside;
}

CKvCursor SubValueRows(CKvDatabase* pDb, int nNo, const QString& sSubNo) {
  return pDb->PrepareQuery(QStringLiteral("Select nx,ny,sValue From qrInfo6 Where nNo=? And sSubNo=?"),
                           {nNo, StoredSubNo(sSubNo)});
}

}  // namespace

bool CKvqrData::SubValuesFit(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb) {
  return ValuesOutside(SubValueRows(pDb, nNo, sSubNo), rows, cols, true) == 0;
}

int CKvqrData::CountSubValuesOutside(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb) {
  return ValuesOutside(SubValueRows(pDb, nNo, sSubNo), rows, cols, false);
}

void CKvqrData::DropSubValuesOutside(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb) {
  pDb->Execute(QStringLiteral("Delete From qrInfo6 Where nNo=? And sSubNo=? And (nx<1 Or nx>? Or ny<1 Or ny>?)"),
               QVariantList{nNo, StoredSubNo(sSubNo), cols, rows});
}

bool CKvqrData::StoredTextsWithin(int nNo, int rows, int cols, CKvDatabase* pDb) {
  return ValuesOutside(pDb->PrepareQuery(
                           QStringLiteral("Select nx,ny,sValue From qrInfo5 Where nNo=? And sFlg In ('0','1','2')"),
                           {nNo}),
                       rows, cols, true) == 0 &&
         ValuesOutside(pDb->PrepareQuery(QStringLiteral("Select nx,ny,sValue From qrInfo6 Where nNo=?"), {nNo}), rows,
                       cols, true) == 0;
}

bool CKvqrData::LoadByReportPath(const QString& sPath, CKvDatabase* pCurrentDb) {
  try {
    QString dataFile, subNo;
    int tableNo = 0;
    if (CKvReportTool::ParseReportPath(sPath, dataFile, tableNo, subNo) != 1) return false;
    CKvDatabase own;
    CKvDatabase* pDb = pCurrentDb;
    if (!dataFile.isEmpty()) {
      if (!OpenDataFile(&own, dataFile)) return false;
      pDb = &own;
    }
    if (!pDb || !pDb->IsOpen()) return false;
    if (!ReadHeaderFromDb(tableNo, pDb)) return false;  // no such report
    if (!subNo.isEmpty() &&
        QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo=?"),
                  {tableNo, StoredSubNo(subNo)}) == 0)
      return false;  // no such sub table
    ReadSubValues(tableNo, subNo, true, pDb);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CKvqrData::SaveToDb(const CKvqrData* pSaved, bool bCompare, int nNo, const QString& sSubNo,
                         CKvDatabase* pDb) {
  const bool compare = bCompare && pSaved;
  // Cell by cell against a copy of the same shape; a table of another
  // shape is written whole.
  const bool byCell = compare && pSaved->m_nRowNum == m_nRowNum && pSaved->m_nColNum == m_nColNum &&
                      pSaved->m_arCell.size() == m_arCell.size();
  ConvertPasswords();
  CheckFitsDb(kCheckAll & ~(sSubNo.isEmpty() ? kCheckSubValues : 0), sSubNo, false);
  // The write lock is taken first: what is read here stays what is stored
  // until the save's commit, for two documents or two programs alike.
  CKvTransaction trans(pDb);
  // Rows or columns another document or program inserted or deleted since
  // the copy was read: its cells stand elsewhere now, and none of this
  // table's would land where it belongs.
  if (compare) {
    CKvqrData stored;
    if (stored.ReadHeaderFromDb(nNo, pDb) &&
        (stored.m_nRowNum != pSaved->m_nRowNum || stored.m_nColNum != pSaved->m_nColNum))
      throw CKvRefusal(QStringLiteral("报表的行、栏在本窗口读出以后已被其他窗口或程序增删并存盘，报表未存盘！\n\n"
                                      "请关闭本报表后重新打开。"),
                       KV_REFUSAL_ICONWARNING);
  }
  if (byCell) {
    QList<KvqrStoredCell> conflicts = FindStoredConflicts(nNo, sSubNo, pDb, *pSaved);
    if (!conflicts.isEmpty()) throw CKvqrStoredConflict(std::move(conflicts), m_nColNum);
  }
  if (!compare || !IsHeaderEqual(pSaved)) WriteHeaderRows(nNo, pDb, !sSubNo.isEmpty());
  if (!compare || !IsLayoutEqual(pSaved)) WriteLayoutRows(nNo, pDb, compare ? pSaved : nullptr);
  if (!compare || !IsBreaksEqual(pSaved)) WriteBreakRows(nNo, pDb, byCell ? pSaved : nullptr);
  if (!compare || !IsSizesEqual(pSaved)) WriteSizeRows(nNo, pDb, compare ? pSaved : nullptr);
  if (!compare || !IsAttributesEqual(pSaved)) WriteAttributeRows(nNo, pDb, compare ? pSaved : nullptr);
  if (byCell)
    WriteChangedCellTextRows(nNo, pDb, *pSaved);
  else if (!compare || !IsCellTextsEqual(pSaved))
    WriteCellTextRows(nNo, pDb);
  if (!sSubNo.isEmpty()) {
    if (byCell)
      WriteChangedSubValueRows(nNo, sSubNo, pDb, *pSaved);
    else
      WriteSubValueRows(nNo, sSubNo, false, pDb);
  }
  m_varTable.m_nModule = 3;
  m_varTable.m_nDocument = nNo;
  if (!compare || !IsVariablesEqual(pSaved)) WriteVariableRows(nNo, pDb, compare ? pSaved : nullptr);
  trans.Commit();
}

void CKvqrData::WriteVariableRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved) {
  if (!pSaved) {
    m_varTable.Save(pDb);
    return;
  }
  // Against a saved copy only the variables this table added, changed or
  // deleted change: those another document or program saved meanwhile
  // stay as stored.
  CKvqrData stored, merged;
  stored.ReadVariablesFromDb(nNo, pDb);
  merged.m_varTable = m_varTable;
  merged.MergeStoredVariables(stored, *pSaved);
  if (merged.IsVariablesEqual(&stored)) return;
  merged.m_varTable.Save(pDb);
}

void CKvqrData::MergeStoredVariables(const CKvqrData& stored, const CKvqrData& saved) {
  CKvVarTable merged = stored.m_varTable;
  merged.m_nModule = m_varTable.m_nModule;
  merged.m_nDocument = m_varTable.m_nDocument;
  for (const CKvFormulaVar& was : saved.m_varTable.m_vars) {
    if (m_varTable.Find(was.m_strName)) continue;
    if (const int i = merged.IndexOf(was.m_strName); i >= 0) merged.RemoveAt(i);
  }
  for (const CKvFormulaVar& now : m_varTable.m_vars) {
    const CKvFormulaVar* was = saved.m_varTable.Find(now.m_strName);
    if (was && *was == now) continue;
    if (const int i = merged.IndexOf(now.m_strName); i >= 0)
      merged.SetAt(i, now);
    else
      merged.Add(now);
  }
  m_varTable = merged;
}

void CKvqrData::SaveAllToDb(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb) {
  ConvertPasswords();
  CheckFitsDb(kCheckAll & ~(sSubNo.isEmpty() ? kCheckSubValues : 0), sSubNo, bValuesOnly);
  CKvTransaction trans(pDb);
  WriteHeaderRows(nNo, pDb, !sSubNo.isEmpty());
  WriteLayoutRows(nNo, pDb, nullptr);
  WriteBreakRows(nNo, pDb, nullptr);
  WriteSizeRows(nNo, pDb, nullptr);
  WriteAttributeRows(nNo, pDb, nullptr);
  WriteCellTextRows(nNo, pDb);
  if (!sSubNo.isEmpty()) WriteSubValueRows(nNo, sSubNo, bValuesOnly, pDb);
  m_varTable.m_nModule = 3;
  m_varTable.m_nDocument = nNo;
  m_varTable.Save(pDb);
  trans.Commit();
}

void CKvqrData::WriteSubValues(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb) {
  CheckFitsDb(kCheckSubValues, sSubNo, bValuesOnly);
  CKvTransaction trans(pDb);
  WriteSubValueRows(nNo, sSubNo, bValuesOnly, pDb);
  trans.Commit();
}

// ---- qrInfo: name, tag, passwords, counts -----------------------------------------------

bool CKvqrData::ReadHeaderFromDb(int nNo, CKvDatabase* pDb) {
  CKvCursor st = pDb->PrepareQuery(
      QStringLiteral("Select sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum From qrInfo Where nNo=?"), {nNo});
  if (!st.Next()) return false;
  // The counts are stored negated. A count no table can have (checked
  // before it is turned back: the negation of the smallest number has no
  // value) means a damaged file, and nothing is taken.
  const qint64 storedRows = st.Long(4);
  const qint64 storedCols = st.Long(5);
  if (storedRows < -kMaxRows || storedRows > kMaxRows || storedCols < -kMaxCols || storedCols > kMaxCols)
    throw CKvRefusal(QStringLiteral("报表的行数或列数超出范围！"));
  const int rows = int(qAbs(storedRows));
  const int cols = int(qAbs(storedCols));
  m_sNa = st.Text(0);
  m_sFormatTag = st.Text(1);
  m_sWritePsd = st.Text(2);
  m_sReadPsd = st.Text(3);
  m_nRowNum = rows;
  m_nColNum = cols;
  m_sTableNa = m_sNa;
  return true;
}

void CKvqrData::WriteHeaderToDb(int nNo, CKvDatabase* pDb, bool bKeepMasterRptNo) {
  ConvertPasswords();
  // The counts the open would refuse are never stored (nor negated).
  CheckFitsDb(kCheckHeader | kCheckCounts, QString(), false);
  CKvTransaction trans(pDb);
  WriteHeaderRows(nNo, pDb, bKeepMasterRptNo);
  trans.Commit();
}

void CKvqrData::WriteHeaderRows(int nNo, CKvDatabase* pDb, bool bKeepMasterRptNo) {
  pDb->Execute(QStringLiteral("Delete From qrInfo Where nNo=?"), QVariantList{nNo});
  pDb->Execute(QStringLiteral("Insert Into qrInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) "
                              "Values(?,?,?,?,?,?,?)"),
               QVariantList{nNo, m_sNa.isNull() ? Empty() : m_sNa, m_sFormatTag.isNull() ? Empty() : m_sFormatTag,
                            m_sWritePsd.isNull() ? Empty() : m_sWritePsd, m_sReadPsd.isNull() ? Empty() : m_sReadPsd,
                            -qAbs(m_nRowNum), -qAbs(m_nColNum)});
  QString rptNo = m_srptNo;
  if (bKeepMasterRptNo) {
    rptNo = QueryText(pDb, QStringLiteral("Select srptNo From qrInfo7 Where nNo=? And sSubNo=''"), {nNo});
  }
  pDb->Execute(QStringLiteral("Delete From qrInfo7 Where nNo=? And sSubNo=''"), QVariantList{nNo});
  pDb->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,'',?,?)"),
               QVariantList{nNo, m_sNa.isNull() ? Empty() : m_sNa, rptNo.isNull() ? Empty() : rptNo});
}

bool CKvqrData::IsHeaderEqual(const CKvqrData* pOther) const {
  return m_sNa == pOther->m_sNa && m_srptNo == pOther->m_srptNo && m_sFormatTag == pOther->m_sFormatTag &&
         m_sWritePsd == pOther->m_sWritePsd && m_sReadPsd == pOther->m_sReadPsd &&
         m_nRowNum == pOther->m_nRowNum && m_nColNum == pOther->m_nColNum;
}

// ---- qrInfo1: layout ---------------------------------------------------------------------

bool CKvqrData::ReadLayoutFromDb(int nNo, CKvDatabase* pDb) {
  CKvCursor st = pDb->PrepareQuery(
      QStringLiteral("Select rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact From qrInfo1 Where nNo=?"),
      {nNo});
  if (!st.Next()) return false;
  m_nPrintFlags = SaturatedInt(st.Long(3));
  m_nZoom = SaturatedInt(st.Long(4));
  m_nPrintZoom = SaturatedInt(st.Long(5));
  {
    int* const bound[] = {&m_rectBound.left, &m_rectBound.top, &m_rectBound.right, &m_rectBound.bottom};
    ScanInts(st.Text(0), bound, 4);
    int* const fixed[] = {&m_rectStatic.left, &m_rectStatic.top, &m_rectStatic.right, &m_rectStatic.bottom};
    ScanInts(st.Text(1), fixed, 4);
    int* const paper[] = {&m_sizePaper.cx, &m_sizePaper.cy};
    ScanInts(st.Text(2), paper, 2);
  }
  m_nCurCol = m_nCurRow = m_nTextScroll = m_nCaretChar = m_nSelMode = 0;
  m_nSelAnchorCol = m_nSelAnchorRow = m_nSelEndCol = m_nSelEndRow = 0;
  m_nTextSelStart = m_nTextSelEnd = 0;
  if (IsLandscape()) std::swap(m_sizePaper.cx, m_sizePaper.cy);
  return true;
}

void CKvqrData::WriteLayoutToDb(int nNo, CKvDatabase* pDb) {
  CheckFitsDb(kCheckLayout, QString(), false);
  CKvTransaction trans(pDb);
  WriteLayoutRows(nNo, pDb, nullptr);
  trans.Commit();
}

void CKvqrData::WriteLayoutRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved) {
  KvqrRect bound = m_rectBound, fixed = m_rectStatic;
  KvqrSize paper = m_sizePaper;
  int flags = m_nPrintFlags, zoom = m_nZoom, printZoom = m_nPrintZoom;
  // Against a saved copy, a setting it did not change keeps what is stored
  // now, which another document or program may have set meanwhile. The
  // orientation and the paper go together: the paper is kept turned.
  CKvqrData stored;
  if (pSaved && stored.ReadLayoutFromDb(nNo, pDb)) {
    if (bound == pSaved->m_rectBound) bound = stored.m_rectBound;
    if (fixed == pSaved->m_rectStatic) fixed = stored.m_rectStatic;
    if (flags == pSaved->m_nPrintFlags && paper == pSaved->m_sizePaper)
      flags = stored.m_nPrintFlags, paper = stored.m_sizePaper;
    if (zoom == pSaved->m_nZoom) zoom = stored.m_nZoom;
    if (printZoom == pSaved->m_nPrintZoom) printZoom = stored.m_nPrintZoom;
  }
  pDb->Execute(QStringLiteral("Delete From qrInfo1 Where nNo=?"), QVariantList{nNo});
  const bool landscape = flags / 2 != 0;
  const QString paperText = landscape ? PairText(paper.cy, paper.cx) : PairText(paper.cx, paper.cy);
  pDb->Execute(QStringLiteral("Insert Into qrInfo1(nNo,rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact) "
                              "Values(?,?,?,?,?,?,?)"),
               QVariantList{nNo, RectText(bound), RectText(fixed), paperText, flags, zoom, printZoom});
}

bool CKvqrData::IsLayoutEqual(const CKvqrData* pOther) const {
  return m_nPrintFlags == pOther->m_nPrintFlags && m_nZoom == pOther->m_nZoom &&
         m_nPrintZoom == pOther->m_nPrintZoom && IsRectEqual(m_rectBound, pOther->m_rectBound) &&
         IsRectEqual(m_rectStatic, pOther->m_rectStatic) && m_sizePaper == pOther->m_sizePaper;
}

// ---- qrInfo2: page breaks ----------------------------------------------------------------

int CKvqrData::ReadBreaksFromDb(int nNo, CKvDatabase* pDb) {
  m_arColBreaks.clear();
  m_arRowBreaks.clear();
  m_arSelAreas.clear();
  CKvCursor st = pDb->PrepareQuery(QStringLiteral("Select sFlg,sValue From qrInfo2 Where nNo=?"), {nNo});
  int n = 0;
  while (st.Next()) {
    int value = 0;
    int* const out[] = {&value};
    ScanInts(st.Text(1), out, 1);
    if (st.Text(0) == Flag(0))
      m_arColBreaks.append(value);
    else
      m_arRowBreaks.append(value);
    ++n;
  }
  return n;
}

void CKvqrData::WriteBreaksToDb(int nNo, CKvDatabase* pDb) {
  CKvTransaction trans(pDb);
  WriteBreakRows(nNo, pDb, nullptr);
  trans.Commit();
}

void CKvqrData::WriteBreakRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved) {
  const CKvqrData* pWrite = this;
  CKvqrData merged;
  if (pSaved) {
    // Against a saved copy only the breaks this table added or took away
    // change: those another document or program added or took away
    // meanwhile stay as stored.
    CKvqrData stored;
    stored.ReadBreaksFromDb(nNo, pDb);
    merged.m_arColBreaks = m_arColBreaks;
    merged.m_arRowBreaks = m_arRowBreaks;
    merged.MergeStoredBreaks(stored, *pSaved);
    if (merged.IsBreaksEqual(&stored)) return;
    pWrite = &merged;
  }
  pDb->Execute(QStringLiteral("Delete From qrInfo2 Where nNo=?"), QVariantList{nNo});
  if (pWrite->m_arColBreaks.isEmpty() && pWrite->m_arRowBreaks.isEmpty()) return;
  RowWriter ins(pDb, QStringLiteral("Insert Into qrInfo2(nNo,sFlg,sValue) Values(?,?,?)"));
  for (int b : std::as_const(pWrite->m_arColBreaks)) ins.Long(0, nNo).Flag(1, 0).Number(2, b).Run();
  for (int b : std::as_const(pWrite->m_arRowBreaks)) ins.Long(0, nNo).Flag(1, 1).Number(2, b).Run();
}

namespace {

// The marks of `stored` but those `saved` has and `mine` has not, then
// those `mine` has and `saved` has not: what `mine` changed against
// `saved`, carried into `stored`.
QList<int> MergeMarks(const QList<int>& stored, const QList<int>& saved, const QList<int>& mine) {
  QList<int> out;
  for (int m : stored)
    if (!saved.contains(m) || mine.contains(m)) out.append(m);
  for (int m : mine)
    if (!saved.contains(m) && !out.contains(m)) out.append(m);
  return out;
}

}  // namespace

void CKvqrData::MergeStoredBreaks(const CKvqrData& stored, const CKvqrData& saved) {
  m_arColBreaks = MergeMarks(stored.m_arColBreaks, saved.m_arColBreaks, m_arColBreaks);
  m_arRowBreaks = MergeMarks(stored.m_arRowBreaks, saved.m_arRowBreaks, m_arRowBreaks);
}

bool CKvqrData::IsBreaksEqual(const CKvqrData* pOther) const {
  return m_arColBreaks == pOther->m_arColBreaks && m_arRowBreaks == pOther->m_arRowBreaks;
}

// ---- qrInfo3: row heights and column widths ------------------------------------------------

int CKvqrData::ReadSizesFromDb(int nNo, CKvDatabase* pDb) {
  m_arRowHeight.resize(m_nRowNum);
  m_arColWidth.resize(m_nColNum);
  CKvCursor st = pDb->PrepareQuery(QStringLiteral("Select sFlg,nxy,nValue From qrInfo3 Where nNo=?"), {nNo});
  int n = 0;
  while (st.Next()) {
    ++n;
    const long nxy = st.Long(1);
    if (nxy <= 0) continue;
    const int value = SaturatedInt(st.Long(2));
    if (st.Text(0) == Flag(1)) {
      if (nxy <= m_nRowNum) m_arRowHeight[nxy - 1] = value;
    } else if (nxy <= m_nColNum) {
      m_arColWidth[nxy - 1] = value;
    }
  }
  return n;
}

void CKvqrData::WriteSizesToDb(int nNo, CKvDatabase* pDb) {
  CheckFitsDb(kCheckShape, QString(), false);
  CKvTransaction trans(pDb);
  WriteSizeRows(nNo, pDb, nullptr);
  trans.Commit();
}

void CKvqrData::WriteSizeRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved) {
  const QString insertSql = QStringLiteral("Insert Into qrInfo3(nNo,sFlg,nxy,nValue) Values(?,?,?,?)");
  // Against a saved copy of the same shape only the widths and heights
  // that changed are rewritten, so that those another document or program
  // set meanwhile stay.
  if (pSaved && pSaved->m_nRowNum == m_nRowNum && pSaved->m_nColNum == m_nColNum &&
      pSaved->m_arColWidth.size() == m_arColWidth.size() && pSaved->m_arRowHeight.size() == m_arRowHeight.size()) {
    QList<std::pair<int, int>> changed;  // (flag: 0 a column, 1 a row; index)
    for (int c = 0; c < m_arColWidth.size(); ++c)
      if (m_arColWidth[c] != pSaved->m_arColWidth[c]) changed.append({0, c});
    for (int r = 0; r < m_arRowHeight.size(); ++r)
      if (m_arRowHeight[r] != pSaved->m_arRowHeight[r]) changed.append({1, r});
    if (changed.isEmpty()) return;
    // Their stored rows go first, then the new ones come.
    RowWriter del(pDb, QStringLiteral("Delete From qrInfo3 Where nNo=? And sFlg=? And nxy=?"));
    for (const auto& [flag, i] : changed) del.Long(0, nNo).Flag(1, flag).Long(2, i + 1).Run();
    RowWriter ins(pDb, insertSql);
    for (const auto& [flag, i] : changed)
      ins.Long(0, nNo).Flag(1, flag).Long(2, i + 1).Long(3, flag == 0 ? m_arColWidth[i] : m_arRowHeight[i]).Run();
    return;
  }
  pDb->Execute(QStringLiteral("Delete From qrInfo3 Where nNo=?"), QVariantList{nNo});
  RowWriter ins(pDb, insertSql);
  for (int c = 0; c < m_nColNum; ++c) ins.Long(0, nNo).Flag(1, 0).Long(2, c + 1).Long(3, m_arColWidth[c]).Run();
  for (int r = 0; r < m_nRowNum; ++r) ins.Long(0, nNo).Flag(1, 1).Long(2, r + 1).Long(3, m_arRowHeight[r]).Run();
}

bool CKvqrData::IsSizesEqual(const CKvqrData* pOther) const {
  return m_arRowHeight == pOther->m_arRowHeight && m_arColWidth == pOther->m_arColWidth;
}

// ---- qrInfo4: attributes and the summary program ---------------------------------------------

int CKvqrData::ReadAttributesFromDb(int nNo, CKvDatabase* pDb) {
  const int nr = m_nRowNum, nc = m_nColNum;
  const qsizetype nodes = qsizetype(nr + 1) * (nc + 1);
  const qsizetype cells = qsizetype(nr) * nc;
  m_arLineStyle.fill(KvqrPair{1, 1}, nodes);
  m_arLineColor.fill(KvqrColorPair{0, 0}, nodes);
  m_arBkColor.fill(0xFFFFFF, cells);
  m_arAlign.fill(KvqrPair{0, 0}, cells);
  m_arSpanStart.fill(KvqrPair{0, 0}, cells);
  m_arSpanEnd.fill(KvqrPair{0, 0}, cells);
  m_arNumFormat.fill(KvqrPair{2, 2}, cells);
  m_sSumProgram.clear();
  int n = 0;
  {
    CKvCursor st = pDb->PrepareQuery(
        QStringLiteral("Select sValue From qrInfo4 Where nNo=? And sFlg='7' Order By nx,ny"), {nNo});
    while (st.Next()) {
      ++n;
      m_sSumProgram += ReplaceAll(st.Text(0), QString(u' ') + QChar(kQuoteMark), QString());
    }
  }
  // The flag is one digit: read as a number, once the rows of other kinds
  // (and empty flags) are left out.
  CKvCursor st = pDb->PrepareQuery(
      QStringLiteral("Select sFlg,nx,ny,sValue From qrInfo4 Where nNo=? And sFlg In ('0','1','2','3','4','5','6')"),
      {nNo});
  while (st.Next()) {
    ++n;
    const int kind = int(st.Long(0));
    if (kind < 0 || kind > 6) continue;
    const qint64 nx = st.Long(1), ny = st.Long(2);
    // Skipped outside the table: a node's column runs to nc + 1 and its row
    // to nr + 1, a cell's to nc and nr.
    const qsizetype node = kind <= 1 ? GridIndex(nx, ny, nc + 1, nr + 1) : -1;
    const qsizetype cell = kind <= 1 ? -1 : GridIndex(nx, ny, nc, nr);
    if (kind <= 1 ? (node < 0 || node >= nodes) : (cell < 0 || cell >= cells)) continue;
    int a = 0, b = 0;
    switch (kind) {
      case 0: {
        a = m_arLineStyle[node].first, b = m_arLineStyle[node].second;
        int* const out[] = {&a, &b};
        ScanIntsOfColumn(st, 3, out, 2);
        m_arLineStyle[node] = {a, b};
        break;
      }
      case 1: {
        a = int(m_arLineColor[node].first), b = int(m_arLineColor[node].second);
        int* const out[] = {&a, &b};
        ScanIntsOfColumn(st, 3, out, 2);
        m_arLineColor[node] = {KvColorRef(a), KvColorRef(b)};
        break;
      }
      case 2: {
        a = int(m_arBkColor[cell]);
        int* const out[] = {&a};
        ScanIntsOfColumn(st, 3, out, 1);
        m_arBkColor[cell] = KvColorRef(a);
        break;
      }
      default: {
        QList<KvqrPair>& list = kind == 3 ? m_arAlign : kind == 4 ? m_arSpanStart : kind == 5 ? m_arSpanEnd : m_arNumFormat;
        a = list[cell].first, b = list[cell].second;
        int* const out[] = {&a, &b};
        ScanIntsOfColumn(st, 3, out, 2);
        list[cell] = {a, b};
        break;
      }
    }
  }
  return n;
}

void CKvqrData::WriteAttributesToDb(int nNo, CKvDatabase* pDb) {
  CheckFitsDb(kCheckShape, QString(), false);
  CKvTransaction trans(pDb);
  WriteAttributeRows(nNo, pDb, nullptr);
  trans.Commit();
}

namespace {

// The stored value of attribute `kind` (0 to 6) at node or cell (c, r): a
// pair, or for kind 2 (the background) the one number a; false where it has
// its default (no row) or the position has no such kind.
bool AttributeValue(const CKvqrData& t, int kind, int r, int c, int* a, int* b) {
  if (kind <= 1) {
    const qsizetype node = qsizetype(r) * (t.m_nColNum + 1) + c;
    if (kind == 0) {
      const KvqrPair& p = t.m_arLineStyle[node];
      if (p == KvqrPair{1, 1}) return false;
      *a = p.first, *b = p.second;
    } else {
      const KvqrColorPair& p = t.m_arLineColor[node];
      if (p == KvqrColorPair{0, 0}) return false;
      *a = int(p.first), *b = int(p.second);
    }
    return true;
  }
  if (r >= t.m_nRowNum || c >= t.m_nColNum) return false;
  const qsizetype cell = qsizetype(r) * t.m_nColNum + c;
  if (kind == 2) {
    if (t.m_arBkColor[cell] == 0xFFFFFF) return false;
    *a = int(t.m_arBkColor[cell]);
    return true;
  }
  const QList<KvqrPair>& list =
      kind == 3 ? t.m_arAlign : kind == 4 ? t.m_arSpanStart : kind == 5 ? t.m_arSpanEnd : t.m_arNumFormat;
  const KvqrPair def = kind == 6 ? KvqrPair{2, 2} : KvqrPair{0, 0};
  if (list[cell] == def) return false;
  *a = list[cell].first, *b = list[cell].second;
  return true;
}

// One attribute row.
void InsertAttribute(RowWriter& ins, int nNo, int kind, int c, int r, int a, int b) {
  ins.Long(0, nNo).Flag(1, kind).Long(2, c + 1).Long(3, r + 1);
  if (kind == 2)
    ins.Number(4, a);
  else
    ins.Pair(4, a, b);
  ins.Run();
}

bool SameNodeAttributes(const CKvqrData& a, const CKvqrData& b, qsizetype node) {
  return a.m_arLineStyle[node] == b.m_arLineStyle[node] && a.m_arLineColor[node] == b.m_arLineColor[node];
}

bool SameCellAttributes(const CKvqrData& a, const CKvqrData& b, qsizetype cell) {
  return a.m_arBkColor[cell] == b.m_arBkColor[cell] && a.m_arAlign[cell] == b.m_arAlign[cell] &&
         a.m_arSpanStart[cell] == b.m_arSpanStart[cell] && a.m_arSpanEnd[cell] == b.m_arSpanEnd[cell] &&
         a.m_arNumFormat[cell] == b.m_arNumFormat[cell];
}

}  // namespace

void CKvqrData::WriteAttributeRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved) {
  const QString insertSql = QStringLiteral("Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
  auto insertPieces = [&](RowWriter& ins) {
    const QStringList pieces = SumProgramPieces(m_sSumProgram);
    for (int i = 0; i < pieces.size(); ++i)
      ins.Long(0, nNo).Flag(1, 7).Long(2, 0).Long(3, i).Text(4, pieces[i]).Run();
  };
  int a = 0, b = 0;
  // Against a saved copy of the same shape whose stored rows are known,
  // only the nodes that changed are rewritten.
  if (pSaved && pSaved->m_nRowNum == m_nRowNum && pSaved->m_nColNum == m_nColNum &&
      pSaved->CheckShape(false).isEmpty()) {
    QList<std::pair<int, int>> changed;  // (column, row) of nodes
    for (int r = 0; r <= m_nRowNum && changed.size() <= kMaxCellUpdates; ++r) {
      for (int c = 0; c <= m_nColNum; ++c) {
        const qsizetype node = qsizetype(r) * (m_nColNum + 1) + c;
        const bool isCell = r < m_nRowNum && c < m_nColNum;
        if (!SameNodeAttributes(*this, *pSaved, node) ||
            (isCell && !SameCellAttributes(*this, *pSaved, qsizetype(r) * m_nColNum + c)))
          changed.append({c, r});
      }
    }
    if (changed.size() <= kMaxCellUpdates) {
      RowWriter ins(pDb, insertSql);
      if (m_sSumProgram != pSaved->m_sSumProgram) {
        pDb->Execute(QStringLiteral("Delete From qrInfo4 Where nNo=? And sFlg='7'"), QVariantList{nNo});
        insertPieces(ins);
      }
      if (changed.isEmpty()) return;
      // Every changed node's rows go first, then its new ones come: on a
      // server each of the two goes as one statement.
      RowWriter del(pDb, QStringLiteral("Delete From qrInfo4 Where nNo=? And sFlg In ('0','1','2','3','4','5','6') "
                                        "And nx=? And ny=?"));
      for (const auto& [c, r] : changed) del.Long(0, nNo).Long(1, c + 1).Long(2, r + 1).Run();
      for (const auto& [c, r] : changed)
        for (int kind = 0; kind <= 6; ++kind)
          if (AttributeValue(*this, kind, r, c, &a, &b)) InsertAttribute(ins, nNo, kind, c, r, a, b);
      return;
    }
  }
  pDb->Execute(QStringLiteral("Delete From qrInfo4 Where nNo=?"), QVariantList{nNo});
  // In the order of the table's index (kind, column, row): every row lands
  // at the end of the index.
  RowWriter ins(pDb, insertSql);
  for (int kind = 0; kind <= 6; ++kind) {
    const int cols = kind <= 1 ? m_nColNum + 1 : m_nColNum;
    const int rows = kind <= 1 ? m_nRowNum + 1 : m_nRowNum;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r)
        if (AttributeValue(*this, kind, r, c, &a, &b)) InsertAttribute(ins, nNo, kind, c, r, a, b);
  }
  insertPieces(ins);
}

bool CKvqrData::IsAttributesEqual(const CKvqrData* pOther) const {
  return m_nRowNum == pOther->m_nRowNum && m_nColNum == pOther->m_nColNum &&
         m_arLineStyle == pOther->m_arLineStyle && m_arLineColor == pOther->m_arLineColor &&
         m_arBkColor == pOther->m_arBkColor && m_arAlign == pOther->m_arAlign &&
         m_arSpanStart == pOther->m_arSpanStart && m_arSpanEnd == pOther->m_arSpanEnd &&
         m_arNumFormat == pOther->m_arNumFormat && m_sSumProgram == pOther->m_sSumProgram;
}

// ---- qrInfo5: cell strings --------------------------------------------------------------------


void CKvqrData::ReadCellTextsFromDb(int nNo, CKvDatabase* pDb) {
  const qsizetype cells = qsizetype(m_nRowNum) * m_nColNum;
  QList<QString> parts[3];
  ReadStoredParts(nNo, m_nColNum, m_nRowNum, pDb, parts);
  m_arCell.resize(cells);
  const QChar sep(kPartSep);
  for (qsizetype i = 0; i < cells; ++i) {
    QString& cell = m_arCell[i];
    cell.clear();
    cell.reserve(parts[0][i].size() + parts[1][i].size() + parts[2][i].size() + 2);
    cell += parts[0][i];
    cell += sep;
    cell += parts[1][i];
    cell += sep;
    cell += parts[2][i];
  }
}

void CKvqrData::WriteCellTextsToDb(int nNo, CKvDatabase* pDb) {
  CheckFitsDb(kCheckCells, QString(), false);
  CKvTransaction trans(pDb);
  WriteCellTextRows(nNo, pDb);
  trans.Commit();
}

namespace {

const QString& CellTextInsertSql() {
  static const QString sql = QStringLiteral("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
  return sql;
}

// One part of a cell as qrInfo5 stores it, an apostrophe as character 15.
void InsertCellPart(RowWriter& ins, int nNo, int part, int c, int r, QStringView text) {
  ins.Long(0, nNo).Flag(1, part).Long(2, c + 1).Long(3, r + 1);
  if (text.contains(QChar(kApostrophe)))
    ins.Text(4, StoredCellPart(text));
  else
    ins.Text(4, text);
  ins.Run();
}

}  // namespace

void CKvqrData::WriteCellTextRows(int nNo, CKvDatabase* pDb) {
  const qsizetype cells = m_arCell.size();
  pDb->Execute(QStringLiteral("Delete From qrInfo5 Where nNo=?"), QVariantList{nNo});
  // In the order of the table's index (part, column, row).
  QList<QStringView> parts(cells * 3);
  for (qsizetype i = 0; i < cells; ++i) SplitParts(m_arCell[i], parts.data() + 3 * i);
  RowWriter ins(pDb, CellTextInsertSql());
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < m_nColNum; ++c) {
      for (int r = 0; r < m_nRowNum; ++r) {
        const QStringView part = parts[3 * (qsizetype(r) * m_nColNum + c) + p];
        if (!part.isEmpty()) InsertCellPart(ins, nNo, p, c, r, part);
      }
    }
  }
}

void CKvqrData::WriteChangedCellTextRows(int nNo, CKvDatabase* pDb, const CKvqrData& saved) {
  const qsizetype cells = m_arCell.size();
  // The changed parts: (cell, part). Their stored rows go first, then the
  // new ones come, so that on a server each of the two is one statement.
  QList<std::pair<qsizetype, int>> changed;
  for (qsizetype i = 0; i < cells; ++i) {
    if (m_arCell[i] == saved.m_arCell[i]) continue;
    QStringView mine[3], theirs[3];
    SplitParts(m_arCell[i], mine);
    SplitParts(saved.m_arCell[i], theirs);
    for (int p = 0; p < 3; ++p)
      if (mine[p] != theirs[p]) changed.append({i, p});
  }
  if (changed.isEmpty()) return;
  RowWriter del(pDb, QStringLiteral("Delete From qrInfo5 Where nNo=? And sFlg=? And nx=? And ny=?"));
  for (const auto& [i, p] : changed) del.Long(0, nNo).Flag(1, p).Long(2, i % m_nColNum + 1).Long(3, i / m_nColNum + 1).Run();
  RowWriter ins(pDb, CellTextInsertSql());
  for (const auto& [i, p] : changed) {
    QStringView mine[3];
    SplitParts(m_arCell[i], mine);
    if (!mine[p].isEmpty()) InsertCellPart(ins, nNo, p, int(i % m_nColNum), int(i / m_nColNum), mine[p]);
  }
}

bool CKvqrData::IsCellTextsEqual(const CKvqrData* pOther) const {
  return m_nRowNum == pOther->m_nRowNum && m_nColNum == pOther->m_nColNum && m_arCell == pOther->m_arCell;
}

// ---- qrInfo6 and qrInfo7: sub tables -------------------------------------------------------------

namespace {

QString SubValueInsert() { return QStringLiteral("Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)"); }

// The value rows of sub table `subNo` (as stored) of report nNo: the cells'
// values alone or their fourth parts, in the order of the table's index
// (column, row).
void InsertSubValueRows(RowWriter& ins, int nNo, const QString& subNo, const CKvqrData& t, bool bValuesOnly) {
  for (int c = 0; c < t.m_nColNum; ++c) {
    for (int r = 0; r < t.m_nRowNum; ++r) {
      const QString& cell = t.m_arCell[qsizetype(r) * t.m_nColNum + c];
      const QStringView value = bValuesOnly ? QStringView(cell) : SubValueOf(cell);
      if (value.isEmpty()) continue;
      ins.Long(0, nNo).Text(1, subNo).Long(2, c + 1).Long(3, r + 1).Text(4, value).Run();
    }
  }
}

}  // namespace

void CKvqrData::WriteSubValueRows(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb) {
  const QString subNo = StoredSubNo(sSubNo);
  pDb->Execute(QStringLiteral("Delete From qrInfo6 Where nNo=? And sSubNo=?"), QVariantList{nNo, subNo});
  RowWriter ins(pDb, SubValueInsert());
  InsertSubValueRows(ins, nNo, subNo, *this, bValuesOnly);
  WriteTableNameRow(nNo, sSubNo, pDb);
}

QList<CKvqrData::StoredSubTable> CKvqrData::ReadSubTables(int nNo, int cols, int rows, CKvDatabase* pDb) {
  const qsizetype cells = qsizetype(rows) * cols;
  QList<StoredSubTable> subs;
  // Where each sub table is in `subs`, by its number as the engines compare
  // texts (ignoring case).
  QHash<QString, qsizetype> at;
  {
    // A sub table's rows come together, a cell's in the order they were
    // stored: they are joined first, the value is the part.
    CKvCursor st = pDb->PrepareQuery(
        QStringLiteral("Select sSubNo,nx,ny,sValue From qrInfo6 Where nNo=? Order By sSubNo,nx,ny"), {nNo});
    while (st.Next()) {
      const QString subNo = st.Text(0);
      const QString key = subNo.toCaseFolded();
      if (subs.isEmpty() || subs.last().subNo.toCaseFolded() != key) {
        at.insert(key, subs.size());
        StoredSubTable sub;
        sub.subNo = subNo;
        sub.values.resize(cells);
        subs.append(std::move(sub));
      }
      const qsizetype index = GridIndex(st.Long(1), st.Long(2), cols, rows);
      if (index >= 0 && index < cells) subs.last().values[index] += st.Text(3);
    }
  }
  for (StoredSubTable& sub : subs)
    for (QString& value : sub.values)
      if (!value.isEmpty()) value = PartAsRead(std::move(value));
  // The first catalogue row of each.
  CKvCursor st = pDb->PrepareQuery(QStringLiteral("Select sSubNo,sNa,srptNo From qrInfo7 Where nNo=?"), {nNo});
  while (st.Next()) {
    const auto it = at.constFind(st.Text(0).toCaseFolded());
    if (it == at.constEnd() || subs[*it].named) continue;
    StoredSubTable& sub = subs[*it];
    sub.named = true;
    sub.name = st.Text(1);
    sub.rptNo = st.Text(2);
  }
  return subs;
}

void CKvqrData::WriteSubTables(int nNo, const QList<std::pair<QString, const CKvqrData*>>& tables,
                               CKvDatabase* pDb) {
  for (const auto& [subNo, table] : tables) table->CheckFitsDb(kCheckSubValues, subNo, true);
  CKvTransaction trans(pDb);
  // Each statement's rows go together, on a server many in one statement.
  {
    RowWriter del(pDb, QStringLiteral("Delete From qrInfo6 Where nNo=? And sSubNo=?"));
    for (const auto& [subNo, table] : tables) del.Long(0, nNo).Text(1, StoredSubNo(subNo)).Run();
  }
  {
    RowWriter ins(pDb, SubValueInsert());
    for (const auto& [subNo, table] : tables) InsertSubValueRows(ins, nNo, StoredSubNo(subNo), *table, true);
  }
  {
    RowWriter del(pDb, QStringLiteral("Delete From qrInfo7 Where nNo=? And sSubNo=?"));
    for (const auto& [subNo, table] : tables) del.Long(0, nNo).Text(1, StoredSubNo(subNo)).Run();
  }
  RowWriter ins(pDb, QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)"));
  for (const auto& [subNo, table] : tables)
    ins.Long(0, nNo).Text(1, StoredSubNo(subNo)).Text(2, table->m_sTableNa).Text(3, table->m_srptNo).Run();
  trans.Commit();
}

void CKvqrData::WriteChangedSubValueRows(int nNo, const QString& sSubNo, CKvDatabase* pDb, const CKvqrData& saved) {
  const QString subNo = StoredSubNo(sSubNo);
  const qsizetype cells = m_arCell.size();
  // The changed cells' stored values go first, then the new ones come.
  QList<qsizetype> changed;
  for (qsizetype i = 0; i < cells; ++i)
    if (SubValueOf(m_arCell[i]) != SubValueOf(saved.m_arCell[i])) changed.append(i);
  if (!changed.isEmpty()) {
    RowWriter del(pDb, QStringLiteral("Delete From qrInfo6 Where nNo=? And sSubNo=? And nx=? And ny=?"));
    for (qsizetype i : changed)
      del.Long(0, nNo).Text(1, subNo).Long(2, i % m_nColNum + 1).Long(3, i / m_nColNum + 1).Run();
    RowWriter ins(pDb, QStringLiteral("Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)"));
    for (qsizetype i : changed) {
      const QStringView value = SubValueOf(m_arCell[i]);
      if (!value.isEmpty())
        ins.Long(0, nNo).Text(1, subNo).Long(2, i % m_nColNum + 1).Long(3, i / m_nColNum + 1).Text(4, value).Run();
    }
  }
  // The catalogue's row of the sub table: when its name or number changed,
  // or when it has none yet (a sub table saved for the first time).
  if (m_sTableNa != saved.m_sTableNa || m_srptNo != saved.m_srptNo ||
      QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo=?"), {nNo, subNo}) == 0)
    WriteTableNameRow(nNo, sSubNo, pDb);
}

void CKvqrData::ReadTableNameFromDb(int nNo, const QString& sSubNo, CKvDatabase* pDb) {
  CKvCursor st = pDb->PrepareQuery(QStringLiteral("Select sNa,srptNo From qrInfo7 Where nNo=? And sSubNo=?"),
                                     {nNo, StoredSubNo(sSubNo)});
  if (!st.Next()) return;
  m_sTableNa = sSubNo.isEmpty() ? m_sNa : st.Text(0);
  m_srptNo = st.Text(1);
}

void CKvqrData::WriteTableNameToDb(int nNo, const QString& sSubNo, CKvDatabase* pDb) {
  CheckFitsDb(kCheckHeader, sSubNo, false);
  CKvTransaction trans(pDb);
  WriteTableNameRow(nNo, sSubNo, pDb);
  trans.Commit();
}

void CKvqrData::WriteTableNameRow(int nNo, const QString& sSubNo, CKvDatabase* pDb) {
  const QString subNo = StoredSubNo(sSubNo);
  pDb->Execute(QStringLiteral("Delete From qrInfo7 Where nNo=? And sSubNo=?"), QVariantList{nNo, subNo});
  const QString& name = sSubNo.isEmpty() ? m_sNa : m_sTableNa;
  pDb->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)"),
               QVariantList{nNo, subNo, name.isNull() ? Empty() : name, m_srptNo.isNull() ? Empty() : m_srptNo});
}

bool CKvqrData::IsVariablesEqual(const CKvqrData* pOther) const { return m_varTable.IsEqual(pOther->m_varTable); }
