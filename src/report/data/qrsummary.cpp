/*
 * Turns a typed program into a list of report paths and adds single reports, cell by cell, into a
 * target grid. RunProgram has ParseProgram cut the text into blocks; RunBlock fills what a block
 * leaves empty from the open report, walks folders, years, table numbers and sub-table patterns,
 * and queries the year files it finds. AddSource loads one path and adds it with the chosen scale
 * and decimals. Both stages share the databases in m_files, which stay open until CloseFiles or
 * destruction. The members describing the open report must be set before RunProgram, since empty
 * keywords fall back on them.
 */
#include "report/data/qrsummary.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "framework/kvmessagebox.h"
#include "report/data/qrtablekey.h"
#include "util/kvlocation.h"
#include "util/kvpathname.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"

namespace {

// Ends the settings prefix of a stored program; SplitStored looks for it and JoinStored writes it.
constexpr char16_t kEsc = 27;

// The order must match KvqrSummaryBlock::Key: ParseProgram uses the index of the matched word
// directly as the index into values and lines.
const QString kKeywords[] = {QStringLiteral("文件"), QStringLiteral("账套位置"), QStringLiteral("年度"),
                             QStringLiteral("母表号"), QStringLiteral("子表号")};

constexpr int kFile = KvqrSummaryBlock::kFile;
constexpr int kFolders = KvqrSummaryBlock::kFolders;
constexpr int kYears = KvqrSummaryBlock::kYears;
constexpr int kTables = KvqrSummaryBlock::kTables;
constexpr int kSubs = KvqrSummaryBlock::kSubs;
constexpr int kKeyCount = KvqrSummaryBlock::kKeyCount;

QString LineError(const QString& text, int line) { return QStringLiteral("第%1行错误：\n\n").arg(line) + text; }

bool IsSpaceOrBreak(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Strips just the four characters of IsSpaceOrBreak, so other Unicode spaces, such as the
// full-width one, stay part of the text.
QString TrimBlanks(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsSpaceOrBreak(text[b])) ++b;
  while (e > b && IsSpaceOrBreak(text[e - 1])) --e;
  return text.mid(b, e - b);
}

// A range item "a" or "a:b": its two ends ("a", "a" for a single value).
void SplitRange(const QString& item, QString* first, QString* last) {
  // Only the first colon splits. In "2014:2015:2016" the second end becomes "2015:2016", which the
  // callers' digit checks then refuse.
  const qsizetype colon = item.indexOf(u':');
  *first = colon < 0 ? item : item.left(colon);
  *last = colon < 0 ? item : item.mid(colon + 1);
}

bool AllDigits(const QString& text) {
  // An empty end is no number, so an open range such as "5:" is an error and does not pass as a
  // match of zero digits.
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The path with each level found without regard to case; "" when a level
// does not exist.
QString ResolveIgnoringCase(QString path) {
  path.replace(u'\\', u'/');
  if (path.isEmpty()) return {};
  // A path that exists as typed wins over any other spelling; the level-by-level search is only
  // the fallback.
  if (QFileInfo::exists(path)) return path;
  const bool absolute = path.startsWith(u'/');
  const QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
  for (const QString& level : levels) {
    const QString found = CKvReportTool::FindEntryIgnoringCase(current, level);
    if (found.isEmpty()) return {};
    current = found;
  }
  // A relative walk starts at ".", which puts "./" in front of the result. It is cut off again
  // unless the typed path itself began with a dot.
  return absolute || path.startsWith(u'.') ? current : current.mid(2);
}

void AddTree(const QString& folder, QStringList* pFolders, QSet<QString>* pSeen) {
  const QFileInfo info(folder);
  if (!info.isDir()) return;
  // A folder reached twice (by two typed paths) is listed once.
  const QString canonical = info.canonicalFilePath();
  if (pSeen->contains(canonical)) return;
  pSeen->insert(canonical);
  // The folder goes in before its sub-folders, under the path it was reached by; the canonical
  // form serves only for the comparison.
  pFolders->append(folder);
  const QStringList subs =
      QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
  for (const QString& sub : subs) AddTree(CKvReportTool::JoinPath(folder, sub), pFolders, pSeen);
}

}  // namespace

CKvqrSummary::CKvqrSummary() = default;
CKvqrSummary::~CKvqrSummary() = default;

// Destroys the databases, so pointers obtained from OpenFile are dead afterwards. Remembered
// failures go too, and the next OpenFile tries those files again.
void CKvqrSummary::CloseFiles() { m_files.clear(); }

QString CKvqrSummary::ScaleName(int index) {
  static const char* const kNames[] = {"不缩小", "十  倍", "一百倍", "一千倍", "一万倍", "十万倍", "百万倍"};
  return index >= 0 && index < 7 ? QString::fromUtf8(kNames[index]) : QString();
}

// Everything is reset to the defaults first, so a text without a prefix gives default settings and
// is itself the program.
void CKvqrSummary::SplitStored(const QString& stored, KvqrSummarySettings* pSettings, QString* pProgram) {
  *pSettings = KvqrSummarySettings();
  const qsizetype esc = stored.indexOf(QChar(kEsc));
  // The prefix counts only as exactly three characters before the ESC. With the ESC elsewhere the
  // settings stay at their defaults, yet the text up to it is still dropped from the program.
  if (esc == 3) {
    // Reads one character of the prefix, taking the fallback when it is no digit or above max.
    // "301" gives scale 3, decimals 0, clearing on; "092" gives scale 0, then 2 decimals because 9
    // exceeds 6, and clearing on because 2 exceeds 1.
    const auto digit = [&](int i, int max, int fallback) {
      const int v = stored[i].unicode() - u'0';
      return v >= 0 && v <= max ? v : fallback;
    };
    pSettings->nScale = digit(0, 6, 0);
    pSettings->nDecimals = digit(1, 6, 2);
    pSettings->bClearTarget = digit(2, 1, 1) != 0;
  }
  *pProgram = esc >= 0 ? stored.mid(esc + 1) : stored;
}

QString CKvqrSummary::JoinStored(const KvqrSummarySettings& s, const QString& program) {
  if (s == KvqrSummarySettings()) return program;
  // Each setting must be a single digit, since SplitStored expects the ESC at index 3. Scale 3, 0
  // decimals and no clearing give "300" and the ESC.
  return QStringLiteral("%1%2%3").arg(s.nScale).arg(s.nDecimals).arg(s.bClearTarget ? 1 : 0) + QChar(kEsc) + program;
}

// The hints stand in "//" comments because some contain keywords themselves, which the parser
// would otherwise act on. The last four keywords are left without a value, so running the text
// unchanged takes them from the open report.
QString CKvqrSummary::DefaultProgram(const QString& dataExt) {
  return QStringLiteral("开始\r\n") + QStringLiteral("  文件 ") + dataExt +
         QStringLiteral(" //在此输入要汇总的文件类型标识\r\n") +
         QStringLiteral("  账套位置  //请在此处输入要汇总的账套位置\r\n") +
         QStringLiteral("  年度    //请在此处输入要汇总的年份\r\n") +
         QStringLiteral("  母表号  //请在此处输入要汇总的母表号\r\n") +
         QStringLiteral("  子表号  //请在此处输入要汇总的子表号\r\n") + QStringLiteral("结束\r\n");
}

QStringList CKvqrSummary::ParseSourceList(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\t', u' ');
  QStringList out;
  for (const QString& line : t.split(u'\n')) {
    const QString source = TrimBlanks(line);
    if (!source.isEmpty()) out.append(source);
  }
  RemoveDuplicates(out);
  return out;
}

// The first spelling of an entry survives and the order is kept; upper case is used only for
// comparing.
void CKvqrSummary::RemoveDuplicates(QStringList& list) {
  QSet<QString> seen;
  QStringList kept;
  for (const QString& s : list) {
    const QString key = s.toUpper();
    if (seen.contains(key)) continue;
    seen.insert(key);
    kept.append(s);
  }
  list = kept;
}

void CKvqrSummary::AddFolderTree(const QString& folder, QStringList* pFolders) {
  QSet<QString> seen;
  // Folders already listed count as seen, so a second typed path that overlaps the first adds only
  // what is new.
  for (const QString& f : *pFolders) seen.insert(QFileInfo(f).canonicalFilePath());
  QString path = ResolveIgnoringCase(folder);
  // The root "/" is a single character and must keep its slash.
  if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  if (!path.isEmpty()) AddTree(path, pFolders, &seen);
}

// Returns false in every case so that RunBlock can report and stop in one statement.
bool CKvqrSummary::Fail(const QString& text, int line) {
  m_sError = LineError(text, line);
  KvMessageBox(m_sError, QString(), KVMB_ICONERROR);
  return false;
}

// Scans once from left to right, matching comments and keywords at each position, so a keyword
// needs no blank around it and is recognised even inside a value. Each block is handed on as soon
// as it closes: blocks before a syntax error have already been run when the error is found.
bool CKvqrSummary::ParseProgram(const QString& source, const std::function<bool(const KvqrSummaryBlock&)>& onBlock,
                                QString* pError) {
  pError->clear();
  QString text = source;
  // "\r\n" must be replaced before a lone "\r"; the other way round each Windows line break would
  // count as two and the line numbers in messages would be wrong.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\t', u' ');
  int line = 0;  // line breaks passed
  bool inBlock = false;
  // Index of the keyword whose value is being read; -1 while a block has none yet, when any text
  // is an error.
  int current = -1;
  KvqrSummaryBlock block;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QStringView rest = QStringView(text).mid(i);
    if (rest.startsWith(u"/*")) {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      // A comment that is never closed runs to the end of the text.
      const qsizetype stop = end < 0 ? n : end + 2;
      // The breaks inside the comment are skipped with it, so they are counted here to keep later
      // line numbers right.
      line += int(QStringView(text).mid(i, stop - i).count(u'\n'));
      i = stop;
      continue;
    }
    if (rest.startsWith(u"//")) {
      const qsizetype end = text.indexOf(u'\n', i);
      i = end < 0 ? n : end;  // the line break itself is counted below
      continue;
    }
    if (rest.startsWith(u"开始")) {
      if (inBlock) {
        *pError = LineError(QStringLiteral("“开始”之前的块没有“结束”！"), line + 1);
        return false;
      }
      inBlock = true;
      block = KvqrSummaryBlock();
      current = -1;
      i += 2;
      continue;
    }
    if (rest.startsWith(u"结束")) {
      if (!inBlock) {
        *pError = LineError(QStringLiteral("“结束”无“开始”配对！"), line + 1);
        return false;
      }
      inBlock = false;
      // Stopping here leaves *pError empty, which tells RunProgram that the message has already
      // been shown.
      if (!onBlock(block)) return false;
      i += 2;
      continue;
    }
    bool keyword = false;
    for (int k = 0; k < KvqrSummaryBlock::kKeyCount; ++k) {
      if (rest.startsWith(kKeywords[k])) {
        // The value is not cleared, so a keyword given twice in a block goes on collecting into
        // the same text, and the line kept is that of its last appearance.
        current = k;
        block.lines[k] = line + 1;
        i += kKeywords[k].size();
        keyword = true;
        break;
      }
    }
    if (keyword) continue;
    const QChar c = text[i];
    // A line break does not end a value and blanks are dropped even within it: "2014 ;" followed
    // by "2015 : 2016" on the next line is read as "2014;2015:2016".
    if (c == u'\n') {
      ++line;
    } else if (c != u' ') {
      if (current < 0) {
        *pError = LineError(QStringLiteral("无先导词！"), line + 1);
        return false;
      }
      block.values[current] += c;
    }
    ++i;
  }
  return true;
}

bool CKvqrSummary::RunProgram(const QString& text, QStringList* pPaths) {
  m_sError.clear();
  QString error;
  const bool ok = ParseProgram(text, [&](const KvqrSummaryBlock& b) { return RunBlock(b, pPaths); }, &error);
  // Only syntax errors arrive here; an error inside a block was shown by Fail, and a second box
  // must not follow.
  if (!error.isEmpty()) {
    m_sError = error;
    KvMessageBox(m_sError, QString(), KVMB_ICONERROR);
  }
  if (!ok) return false;
  RemoveDuplicates(*pPaths);
  return true;
}

bool CKvqrSummary::RunBlock(const Block& block, QStringList* pPaths) {
  QString values[kKeyCount];
  for (int k = 0; k < kKeyCount; ++k) values[k] = block.values[k];
  if (values[kFile].isEmpty()) values[kFile] = m_sDataExt;
  if (values[kFolders].isEmpty()) values[kFolders] = GetParentFolder(m_sYearFile);
  // Relies on a name ending in a four-digit year, a dot and a three-letter extension: for
  // "2015.wtd" the last eight characters are the whole name and the first four of them "2015".
  if (values[kYears].isEmpty()) values[kYears] = m_sYearFile.right(8).left(4);
  if (values[kTables].isEmpty()) values[kTables] = QString::number(m_nTableNo);
  if (values[kSubs].isEmpty()) values[kSubs] = m_sSubNo;

  QStringList folders;
  for (const QString& item : values[kFolders].split(u';')) {
    const QString f = TrimBlanks(item);
    if (!f.isEmpty()) AddFolderTree(f, &folders);
  }
  // For "1\12" this is "12". Without a backslash lastIndexOf gives -1, and the whole number is
  // taken.
  const QString lastLevel = m_sSubNo.mid(m_sSubNo.lastIndexOf(u'\\') + 1);
  for (const QString& folder : folders) {
    for (const QString& item : values[kYears].split(u';')) {
      if (item.isEmpty()) continue;
      QString first, last;
      SplitRange(item, &first, &last);
      // With both ends exactly four digits, comparing them as text gives the same order as
      // comparing numbers.
      if (first.size() != 4 || last.size() != 4 || !AllDigits(first) || !AllDigits(last) || first > last)
        return Fail(QStringLiteral("年度错误！"), block.lines[kYears]);
      // The last year is included: "2014:2016" tries 2014, 2015 and 2016, and the test at the
      // bottom leaves after 2016. A year without a file in this folder is passed over silently.
      for (QString year = first;;) {
        const QString file = CKvReportTool::FindEntryIgnoringCase(folder, year + u'.' + values[kFile]);
        if (!file.isEmpty() && !QFileInfo(file).isDir()) {
          CKvDatabase* pDb = OpenFile(file);
          if (!pDb) {
            KvMessageBox(QStringLiteral("打开数据库%1失败！").arg(file), QString(), KVMB_ICONINFORMATION);
          } else {
            for (const QString& tables : values[kTables].split(u';')) {
              if (tables.isEmpty()) continue;
              QString a, b;
              SplitRange(tables, &a, &b);
              if (!AllDigits(a) || !AllDigits(b) || a > b)
                return Fail(QStringLiteral("母表号错误！"), block.lines[kTables]);
              // Only the table numbers the file holds are visited.
              QList<int> numbers;
              {
                // The braces end this reader before ListKeys queries the same database. Distinct
                // is needed because a table number has one row for each of its sub tables.
                KV_Dbset rs(1, 0, 0, pDb);
                rs.m_sLongNames[0] = QStringLiteral("nNo");
                rs.Open(QStringLiteral("Select Distinct nNo From qrInfo7 Where nNo>=? And nNo<=? Order By nNo"),
                        {a.toLongLong(), b.toLongLong()});
                for (; !rs.IsEOF(); rs.MoveNext())
                  if (QrIsTableNoInRange(rs.m_lValues[0])) numbers.append(int(rs.m_lValues[0]));
              }
              for (int no : numbers) {
                for (const QString& sub : values[kSubs].split(u';')) {
                  // With "1\12" as the current number, ".\*" becomes "1\12\*" and "3\#XH" becomes
                  // "3\12". The emptiness test comes after the replacements because "." turns into
                  // nothing when the open report is a master table.
                  QString pattern = TrimBlanks(sub);
                  pattern.replace(u'.', m_sSubNo);
                  pattern.replace(QStringLiteral("#XH"), lastLevel, Qt::CaseInsensitive);
                  if (pattern.isEmpty()) continue;
                  CKvqrTableKeyArray keys;
                  CKvqrTableKey::ListKeys(QStringLiteral("Where nNo=? And sSubNo<>'' And RTrim(sSubNo) Like ? Order By sSubNo"),
                                          keys, pDb, {no, pattern});
                  for (const CKvqrTableKey& key : keys)
                    pPaths->append(QStringLiteral("%1\\%2\\%3").arg(file).arg(no).arg(key.sSubNo.trimmed()));
                }
              }
            }
          }
        }
        if (year == last || !StepTrailingNumber(year, true)) break;
      }
    }
  }
  return true;
}

// The map owns the database; the pointer returned stays valid while other files are added, until
// CloseFiles or destruction.
CKvDatabase* CKvqrSummary::OpenFile(const QString& path) {
  // A year on a server is one whichever way its locator was written.
  const QString key = KvIsServerLocation(path) ? KvLocationKey(path) : QFileInfo(path).absoluteFilePath();
  auto it = m_files.find(key);
  if (it == m_files.end()) {
    auto db = std::make_unique<CKvDatabase>();
    if (!OpenDataFile(db.get(), path)) db.reset();
    // A failed open is stored as null, so later requests for the file fail at once without another
    // attempt.
    it = m_files.emplace(key, std::move(db)).first;
  }
  return it->second.get();
}

bool CKvqrSummary::LoadSource(const QString& source, CKvQrGrid* pGrid) {
  QString dataFile, subNo;
  int tableNo = 0;
  if (CKvReportTool::ParseReportPath(source, dataFile, tableNo, subNo) != 1 || dataFile.isEmpty())
    return pGrid->Load(source);
  CKvDatabase* pDb = OpenFile(dataFile);
  CKvqrData table;
  // The table number and the sub-table number are joined by "/", while the levels inside the
  // latter keep their backslashes: "3/1\12".
  if (!pDb || !table.LoadByReportPath(subNo.isEmpty() ? QString::number(tableNo)
                                                      : QString::number(tableNo) + u'/' + subNo,
                                      pDb))
    return false;
  pGrid->Assign(source, table.m_nRowNum, table.m_nColNum, table.m_arCell);
  return true;
}

bool CKvqrSummary::AddSource(const QString& source, CKvQrGrid* pTarget, const QList<KvqrPair>& numFormats,
                             const KvqrSummarySettings& settings) {
  CKvQrGrid grid(CKvQrGrid::NoDate{});
  if (!LoadSource(source, &grid)) {
    // Yes skips this source and returns true, so true means "carry on", not that something was
    // added.
    return KvMessageBox(source + QStringLiteral("\n无法打开此报表！继续吗？"), QString(),
                        KVMB_YESNO | KVMB_ICONQUESTION) == KVID_YES;
  }
  if (grid.GetRows() != pTarget->GetRows() || grid.GetCols() != pTarget->GetCols()) {
    const QString text = QStringLiteral("源 报 表：") + source +
                         QStringLiteral("\n\t%1行\t%2栏\n").arg(grid.GetRows()).arg(grid.GetCols()) +
                         QStringLiteral("目标报表：") + pTarget->GetName() +
                         QStringLiteral("\n\t%1行\t%2栏\n").arg(pTarget->GetRows()).arg(pTarget->GetCols()) +
                         QStringLiteral("本报表和目标报表的行、栏不相等，\n") + QStringLiteral("\t本报表参与汇总吗？");
    if (KvMessageBox(text, QString(), KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES) return false;
  }
  // The grids' adder reads a pair per source cell: give each the format of
  // the target cell at the same row and column.
  QList<std::pair<int, int>> pairs;
  const int cols = grid.GetCols(), rows = grid.GetRows();
  pairs.reserve(qsizetype(rows) * cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // The formats are laid out by the target's width. With 5 target columns, row 1, column 2 is
      // entry 7, even if a source 3 columns wide has that cell at 5.
      const qsizetype t = qsizetype(r) * pTarget->GetCols() + c;
      const bool shared = r < pTarget->GetRows() && c < pTarget->GetCols() && t < numFormats.size();
      // Cells outside the target, or without a format, get -1, the same mark that makes
      // ClearNumberCells pass over a cell.
      pairs.append(shared ? std::pair<int, int>{numFormats[t].first, numFormats[t].second} : std::pair<int, int>{-1, 0});
    }
  pTarget->AddValues(grid, pairs, settings.nScale, settings.nDecimals);
  return true;
}

// Cells and formats are matched by index, and the shorter list ends the loop. Text that is no
// number, such as a caption in a number cell, is kept.
void CKvqrSummary::ClearNumberCells(CKvQrGrid* pTarget, const QList<KvqrPair>& numFormats) {
  for (qsizetype i = 0; i < pTarget->m_cells.size() && i < numFormats.size(); ++i)
    if (numFormats[i].first >= 0 && IsNumberText(pTarget->m_cells[i])) pTarget->m_cells[i].clear();
}
