/*
 * Finds report files on disk, trims cell texts to a byte width, and splits and resolves report
 * paths, keeping no state between calls. The file searches bring separators to "/" first, then
 * climb towards the root to find an owner or descend through sub-folders to find a sub table. Cell
 * texts are encoded to GBK before they are measured and decoded once at the end, because widths
 * count bytes. ResolveReportPath() splits both of its paths with ParseReportPath() and joins the
 * result from those parts.
 */
#include "util/kvreporttool.h"

#include <QDir>
#include <QFileInfo>

#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvpathname.h"
#include "util/textfuncs.h"

namespace {

constexpr char kEsc = 27;
constexpr char kFs = 28;

QString Slashed(const QString& path) {
  QString p = path;
  p.replace('\\', '/');
  return p;
}

// An empty folder gives "/name", a path from the root and not a relative one.
QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Without a "/" the whole path comes back. A path ending in "/" gives "", which ends the loops
// that walk upwards.
QString LastComponent(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The entry of `folder` named `name` ignoring case; "" when there is none.
QString FindEntryIgnoringCase(const QString& folder, const QString& name) {
  const QString exact = JoinPath(folder, name);
  // The exact name wins, which saves listing the folder and settles the choice when several
  // entries differ only in case.
  if (QFileInfo::exists(exact)) return exact;
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return JoinPath(folder, entry);
  }
  return QString();
}


}  // namespace

// The leading "::" picks the file-local function; without it the member would call itself
// endlessly.
QString CKvReportTool::FindEntryIgnoringCase(const QString& folder, const QString& name) {
  return ::FindEntryIgnoringCase(Slashed(folder), name);
}

QString CKvReportTool::JoinPath(const QString& folder, const QString& name) { return ::JoinPath(folder, name); }

// pFont must point to a font, as it is written unchecked. The reset comes first so that nothing
// the caller's font held survives in the fields not set here.
KvLogFont* CKvReportTool::GetDefaultLogFont(KvLogFont* pFont) {
  *pFont = KvLogFont();
  pFont->lfHeight = 14;
  pFont->lfWeight = 400;
  pFont->lfCharSet = 134;
  pFont->lfPitchAndFamily = 32;
  pFont->lfFaceName = QStringLiteral("宋体");
  return pFont;
}

KvLogFont CKvReportTool::DefaultLogFont() {
  KvLogFont font;
  GetDefaultLogFont(&font);
  return font;
}

QString CKvReportTool::FindOwnerReport(const QString& path) {
  QString p = Slashed(path);
  const qsizetype slash = p.lastIndexOf('/');
  const qsizetype dot = p.lastIndexOf('.');
  // A dot before the last "/" belongs to a folder name: "/d.x/Y" is left uncut.
  if (dot > slash) p.truncate(dot);
  // For "/d/Z/Y.QZN" the rounds look for Y.QJR in /d/Z, then for Z.QJR in /d.
  for (;;) {
    const QString name = LastComponent(p);
    if (name.isEmpty()) return QString();
    p = GetParentFolder(p);
    if (p.isEmpty()) return QString();
    const QString found = FindEntryIgnoringCase(p, name + QStringLiteral(".QJR"));
    if (!found.isEmpty()) return found;
  }
}

bool CKvReportTool::HasSubTableFiles(const QString& reportPath) {
  const QString p = Slashed(reportPath);
  // "/d/Z.QJR" is searched in "/d/Z". The variable is a local one because the search overwrites
  // it.
  QString folder = JoinPath(GetParentFolder(p), GetPathTitle(p));
  return FindFileRecursive(QStringLiteral("*.QZN"), folder);
}

// After a failed search `folder` may name the sub-folder tried last, so its value counts only when
// the result is true.
bool CKvReportTool::FindFileRecursive(const QString& pattern, QString& folder) {
  if (folder.isEmpty()) return false;
  folder = Slashed(folder);
  // A lone "/" keeps its slash, or the root would become an empty path.
  if (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  for (QChar c : pattern) {
    if (QStringLiteral(" #%;/\\").contains(c)) return false;
  }
  // QDir's name filters ignore case by default, so "*.QZN" also finds "a.qzn".
  QDir dir(folder);
  // Files first; symbolic links are neither taken nor followed, so a link
  // loop cannot trap the search.
  const QStringList files = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System |
                                                         QDir::NoSymLinks, QDir::Name);
  if (!files.isEmpty()) {
    folder = JoinPath(folder, files.first());
    return true;
  }
  // The recursive calls rewrite `folder`, so sub-folder paths are built from this copy.
  const QString base = folder;
  const QStringList subFolders =
      dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QString& sub : subFolders) {
    folder = JoinPath(base, sub);
    if (FindFileRecursive(pattern, folder)) return true;
  }
  return false;
}

// With width 2, ESC "A" followed by "xyz" gives the text "xy", width 2 and the result 4: two code
// bytes and two visible ones.
int CKvReportTool::StripFormatCodes(QString& text, int& width) {
  QByteArray in = kvgbk::Encode(text);
  QByteArray out;
  int consumed = 0;
  int kept = 0;
  while (!in.isEmpty()) {
    if (in[0] == kEsc) {
      if (in.size() == 1) {
        consumed += 1;
        break;
      }
      const char code = in[1];
      qsizetype len;
      if (static_cast<signed char>(code) <= 'I') {
        len = 2;  // A to I (and anything below, lead bytes included)
      } else if (code == 'O' || code == 'P' || code == 'Q') {
        const qsizetype fs = in.indexOf(kFs);
        // These codes run up to and including the next FS: ESC "O12" FS takes 5 bytes. Without an
        // FS only the ESC goes and what follows counts as visible text.
        len = fs < 0 ? 1 : fs + 1;
      } else {
        len = 1;
      }
      consumed += static_cast<int>(len);
      if (len >= in.size()) break;
      in.remove(0, len);
      continue;
    }
    qsizetype runLen = in.indexOf(kEsc);
    if (runLen < 0) runLen = in.size();
    // Tested after the code branch, so a width of 0 still takes the codes in front of the first
    // visible byte.
    if (width <= 0) break;
    if (kept + runLen > width) {
      // Cut at the limit, but keep a character that straddles it whole.
      const qsizetype limit = width - kept;
      // Steps by whole characters and may pass the limit: with width 3 and two two-byte characters
      // i stops at 4, and `width` comes back as 4.
      qsizetype i = 0;
      while (i < limit) i += kvgbk::EncodedCharLength(in, i);
      runLen = qMin(i, runLen);
    }
    out += in.left(runLen);
    in.remove(0, runLen);
    consumed += static_cast<int>(runLen);
    kept += static_cast<int>(runLen);
    if (kept >= width) break;
  }
  width = kept;
  text = kvgbk::Decode(out);
  return consumed;
}

// "/data/2016.wtd/3/1/2" loses "2", "1" and "3" in turn until the data file's extension stops the
// loop, leaving table 3 and sub-path "1/2".
int CKvReportTool::ParseReportPath(const QString& path, QString& dataFile, int& tableNo,
                                   QString& subPath) {
  subPath.clear();
  tableNo = 0;
  dataFile = Slashed(path);
  const QString ext = GetPathExt(dataFile);
  if (ext == QStringLiteral("QJR")) return 2;
  if (ext == QStringLiteral("QZN")) return 3;
  if (!ext.isEmpty()) return -2;

  QString removed;
  for (;;) {
    const QString name = LastComponent(dataFile);
    if (name.isEmpty()) break;
    if (!GetPathExt(dataFile).isEmpty()) break;  // the data file
    if (!dataFile.contains('/') && dataFile.size() > 8) {
      // A data-file designation without extension: letters, then 8 characters.
      const QString head = dataFile.left(dataFile.size() - 8);
      bool letters = true;
      // "AB20160101" stays whole as a data file, while a long number such as "1234567890" is taken
      // as a table number.
      for (QChar c : head) letters = letters && c.isLetter();
      if (letters) break;
    }
    dataFile = GetParentFolder(dataFile);
    if (dataFile == QStringLiteral("/")) dataFile.clear();  // no data file above the root
    // `removed` lags one component behind, so the topmost one is left over as the table number and
    // does not enter subPath.
    if (!removed.isEmpty()) subPath = subPath.isEmpty() ? removed : removed + '/' + subPath;
    removed = name;
  }
  tableNo = kvnum::ScanIntInRange(removed);
  return 1;
}

void CKvReportTool::ResolveReportPath(QString& path, const QString& basePath) {
  path = Slashed(path);
  QString baseFile, file, baseSub, sub;
  int baseTable = 0, table = 0;
  // A plain report file on either side has no position to work with; `path` then changes only in
  // its separators.
  if (ParseReportPath(basePath, baseFile, baseTable, baseSub) != 1) return;
  if (ParseReportPath(path, file, table, sub) != 1) return;

  if (!file.isEmpty()) {
    path = JoinPath(file, QString::number(table));
    if (!sub.isEmpty()) path += '/' + sub;
    return;
  }
  // Relative: cut the base position back by as many components as the path has.
  // The base position is "table/sub-path"; a master table's position keeps
  // its empty sub-path as a component, so "5" from table 3 names its sub table 5.
  QStringList position{QString::number(baseTable)};
  position += baseSub.isEmpty() ? QStringList{QString()} : baseSub.split('/');
  const int cut = CountDelimitedFields(path, u'/', u'"');
  // A path with more components than the base position keeps none of it and goes directly under
  // the data file.
  const qsizetype keep = qMax<qsizetype>(0, position.size() - cut);
  const QString remaining = position.mid(0, keep).join('/');
  path = remaining.isEmpty() ? JoinPath(baseFile, path)
                             : JoinPath(baseFile, remaining) + '/' + path;
}
