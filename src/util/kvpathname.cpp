/*
 * Splits and checks path texts, finds the user's standard folders, and writes the per-user files
 * that tie an extension to the program on a freedesktop desktop. In CKvPathName one status code
 * carries the outcome: SetPath and CreateFolderPath start it at kOk, SplitRoot overwrites it when
 * it refuses a path, and the later steps go on from there. Registration builds each file's full
 * text in memory and hands it to WriteIfChanged, which leaves an identical file alone. Copying
 * ends in RenameFileOver, so a target is swapped in one step instead of being rewritten in place.
 */
#include "util/kvpathname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace {

// A backslash is an ordinary name character on Linux, so a file whose name holds one cannot be
// reached through a normalized text.
QString Normalized(const QString& path) {
  QString p = path;
  p.replace('\\', '/');
  return p;
}

// Characters a checked path may not hold (a colon only in the root).
bool HasBadChars(const QString& text, bool colonToo) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case '?': case '*': case '|': case '<': case '>': case '"':
        return true;
      case ':':
        // SplitRoot tests the whole path without this rule, and its callers test the rest with it:
        // "c:/a:b" passes the first test and fails the second.
        if (colonToo) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; after a trailing slash
// the result is empty.
QString LastElement(const QString& normalizedPath) {
  return normalizedPath.mid(normalizedPath.lastIndexOf('/') + 1);
}

}  // namespace

// ---- Path texts -------------------------------------------------------------

QString GetParentFolder(const QString& path) {
  QString p = Normalized(path);
  if (p.endsWith('/')) p.chop(1);
  // Stops "/" (empty after the chop) and "a//", which still ends with a separator.
  if (p.isEmpty() || p.endsWith('/')) return QString();
  const qsizetype idx = p.lastIndexOf('/');
  if (idx < 0) return QString();
  if (idx == 0) return QStringLiteral("/");  // an element directly under the root
  const QString parent = p.left(idx);
  // An empty element before the last one, as in "a//b", leaves "a/" here and gives no parent.
  if (parent.endsWith('/')) return QString();
  return parent;
}

// Only the last dot counts: "a.tar.gz" gives "GZ", and ".profile" gives "PROFILE" with an empty
// title from GetPathTitle.
QString GetPathExt(const QString& path) {
  const QString name = LastElement(Normalized(path));
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return QString();
  return name.mid(dot + 1).toUpper();
}

QString GetPathTitle(const QString& path) {
  const QString name = LastElement(Normalized(path));
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.left(dot);
}

// ---- Path checker -------------------------------------------------------------

void CKvPathName::SetPath(const QString& path) {
  // The parts of the previous path are cleared first, because SplitRoot fills the drive and server
  // only for some forms of path and the early return below skips the title and extension.
  m_strPath = path;
  m_strExt.clear();
  m_strTitle.clear();
  m_strDrive.clear();
  m_strServer.clear();
  m_nStatus = kOk;
  QString root, rest;
  SplitRoot(path, root, rest);
  // A path refused for its characters or a missing share leaves `rest` empty, so this test passes
  // and the status stands. With kBadRoot `rest` is still filled, so title and extension are set
  // even though the root is missing.
  if (HasBadChars(rest, true)) {
    m_nStatus = kBadChars;
    return;
  }
  const QString name = LastElement(rest);
  const qsizetype dot = name.lastIndexOf('.');
  // The extension keeps its case here, unlike the result of GetPathExt.
  m_strExt = dot < 0 ? QString() : name.mid(dot + 1);
  m_strTitle = dot < 0 ? name : name.left(dot);
}

// Writes the status only on failure and never sets kOk, so a caller must do that first. The forms
// are tested from the most specific to the most general, and each branch relies on the earlier
// ones having returned.
void CKvPathName::SplitRoot(const QString& path, QString& root, QString& rest) {
  root.clear();
  rest.clear();
  if (path.isEmpty()) {
    m_nStatus = kEmpty;
    return;
  }
  if (HasBadChars(path, false)) {
    m_nStatus = kBadChars;
    return;
  }
  const QString p = Normalized(path);

  // Must come before the test for a single "/", which would take a network path for a local one.
  // "//srv/data/a.txt" gives server "srv", drive "data", root "//srv/data" and rest "a.txt".
  if (p.startsWith(QStringLiteral("//"))) {  // network path: //server/share/rest
    root = QStringLiteral("//");
    const QString remainder = p.mid(2);
    // Empty elements are refused, so "//srv//x" and "///x" fail before a server name is stored.
    if (remainder.contains(QStringLiteral("//")) || remainder.startsWith('/')) {
      m_nStatus = kBadChars;
      return;
    }
    qsizetype slash = remainder.indexOf('/');
    m_strServer = slash < 0 ? remainder : remainder.left(slash);
    // Both "//srv" and "//srv/" end here: the server is known, but no share follows it.
    if (slash < 0 || slash + 1 >= remainder.size()) {
      root += m_strServer;
      m_nStatus = kNoShare;
      return;
    }
    root += m_strServer + '/';
    const QString afterServer = remainder.mid(slash + 1);
    slash = afterServer.indexOf('/');
    m_strDrive = slash < 0 ? afterServer : afterServer.left(slash);
    root += m_strDrive;
    rest = slash < 0 ? QString() : afterServer.mid(slash + 1);
    if (!QFileInfo::exists(root)) m_nStatus = kBadRoot;
    return;
  }
  // A lone "." needs its own case: it does not start with "./", and the test for a leading dot
  // further down would refuse it.
  if (p == QStringLiteral(".")) {
    root = QStringLiteral("./");
    return;
  }
  if (p.startsWith('/')) {
    root = QStringLiteral("/");
    rest = p.mid(1);
    return;
  }
  // For ".." the root is the two dots without a slash and the rest is empty; CreateFolderPath adds
  // a slash when it needs one.
  if (p.startsWith(QStringLiteral("./")) || p == QStringLiteral("..")) {
    root = p.left(2);
    rest = p.mid(2);
    return;
  }
  if (p.startsWith(QStringLiteral("../"))) {
    root = p.left(3);
    rest = p.mid(3);
    return;
  }
  // What is left here starts with a dot but is no folder reference, such as ".a" or "..a". "./.a"
  // is accepted, because its dot falls in the rest.
  if (p.startsWith('.')) {
    m_nStatus = kBadChars;
    return;
  }
  const qsizetype colon = p.indexOf(':');
  if (colon < 0) {
    root = QStringLiteral("./");
    rest = p;
  } else {
    // "c:/x" and "c:x" both give drive "c", root "c:/" and rest "x", since one leading slash is
    // dropped from the rest.
    m_strDrive = p.left(colon);
    root = p.left(colon + 1) + '/';
    rest = p.mid(colon + 1);
    if (rest.startsWith('/')) rest.remove(0, 1);
  }
  // Reached only by plain relative names and drive paths; the "/", "./" and "../" forms have
  // returned without a look at the disk.
  if (!QFileInfo::exists(root)) m_nStatus = kBadRoot;
}

void CKvPathName::CheckFileExists() {
  // Only a passed check can turn into kFileExists, so an earlier failure code is kept. An existing
  // folder does not count as a file.
  if (m_nStatus != kOk) return;
  const QFileInfo info(Normalized(m_strPath));
  if (!m_strPath.isEmpty() && info.exists() && !info.isDir()) m_nStatus = kFileExists;
}

void CKvPathName::CreateFolderPath(const QString& path) {
  m_nStatus = kOk;
  QString root, rest;
  SplitRoot(path, root, rest);
  CheckFileExists();
  if (m_nStatus != kOk) return;
  if (HasBadChars(rest, true)) {
    m_nStatus = kBadChars;
    return;
  }
  QString current = root;
  // Skipping empty parts makes "a//b/" create the same folders as "a/b".
  const QStringList parts = rest.split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    // Roots such as "//srv/data" and ".." come without a trailing slash, while "/", "./" and "c:/"
    // already have one.
    if (!current.isEmpty() && !current.endsWith('/')) current += '/';
    current += part;
    if (!QFileInfo::exists(current)) {
      // mkdir makes one level at a time, so the parents must be made first. Folders created before
      // a failure stay on the disk.
      if (!QDir().mkdir(current)) {
        m_nStatus = kCreateFailed;
        return;
      }
    }
  }
}

QString CKvPathName::StatusText(int status) {
  switch (status) {
    case kEmpty: return QStringLiteral("文件名为空！");
    case kOk: return QStringLiteral("文件名正确！");
    case kFileExists: return QStringLiteral("文件名已存在！");
    case kNotLocal: return QStringLiteral("非本机文件名！");
    case kBadRoot: return QStringLiteral("文件名中含有无效驱动器名！");
    case kNoShare: return QStringLiteral("文件名无驱动器名！");
    case kFolderExists: return QStringLiteral("此文件夹已经存在！");
    case kBadChars: return QStringLiteral("文件名不能包含以下字母！\n\n\t/?*|<>\"");
    case kNoCurrentPath: return QStringLiteral("当前路径不存在！");
    case kNoParent: return QStringLiteral("此文件夹的父文件夹不存在！");
    case kSyntax: return QStringLiteral("文件名语法出错！");
    case kNoSpace: return QStringLiteral("磁盘空间不够！");
    case kIsFile: return QStringLiteral("不是一个文件夹而是一个已存在的文件！");
    case kCreateFailed: return QStringLiteral("创建文件夹失败！");
    default: return QString();
  }
}

int CKvPathName::GetStatusText(QString& text) const {
  text = StatusText(m_nStatus);
  return m_nStatus;
}

// ---- Folders ------------------------------------------------------------------

QString GetUserDataFolder() {
  // Only the path is built; the folder itself may not exist yet.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/qcfee");
}

QString GetUserConfigFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/qcfee");
}

QString GetDefaultDataFolder() { return GetUserDataFolder() + QStringLiteral("/晴川宇数据"); }

QString GetDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool IsSamePath(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so without these tests two
  // different missing files would compare as equal.
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}

QString GetSpecialFolder(unsigned kind) {
  switch (kind) {
    case 3: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 4:
    case 5: return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case 6: return QDir::tempPath();
    case 7: return QDir::currentPath();
    default: return QString();
  }
}

// ---- Desktop and system -------------------------------------------------------

namespace {

// Writes `contents` unless the file already holds exactly that.
bool WriteIfChanged(const QString& path, const QByteArray& contents, bool* changed) {
  QFile existing(path);
  // A file that is missing or cannot be read counts as different and is written below.
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents) return true;
  existing.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure keeps
  // the old contents. A failed write() also makes commit() return false, which is why its result
  // is not tested.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(contents);
  if (!out.commit()) return false;
  // Set only after a real write and never cleared, so the caller must start it at false.
  if (changed) *changed = true;
  return true;
}

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// One argument of a desktop entry's Exec line, quoted when needed.
QString ExecQuoted(const QString& arg) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool needs = arg.isEmpty();
  for (QChar c : arg) needs = needs || reserved.contains(c);
  // A "%" starts a field code in an Exec line, so a literal one is doubled, with or without
  // quotes.
  if (!needs) return QString(arg).replace('%', QStringLiteral("%%"));
  QString out;
  for (QChar c : arg) {
    // Inside double quotes these four characters need a backslash of their own.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  // Inside a desktop entry's string value a backslash is itself escaped.
  out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  return '"' + out + '"';
}

// Sets `key=value` in section `section` of an INI-like text file (mimeapps.list)
// without touching the rest of it.
QByteArray SetIniLine(const QByteArray& original, const QByteArray& section, const QByteArray& key,
                      const QByteArray& value) {
  QList<QByteArray> lines = original.split('\n');
  // The text after a final newline is an empty last element; dropping it keeps the join at the end
  // from adding a blank line on each run. An empty file becomes an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QByteArray header = '[' + section + ']';
  const QByteArray newLine = key + '=' + value;
  qsizetype sectionAt = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].trimmed() == header) {
      sectionAt = i;
      break;
    }
  }
  if (sectionAt < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QByteArray());
    lines.append(header);
    lines.append(newLine);
  } else {
    // Tracks the place after the section's last non-blank line, so a new entry goes before the
    // blank lines that separate it from the next section. With the header at 0, one entry at 1 and
    // a blank at 2, it is inserted at 2.
    qsizetype insertAt = sectionAt + 1;
    bool done = false;
    for (qsizetype i = sectionAt + 1; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
      const QByteArray t = lines[i].trimmed();
      // The "=" or " =" is part of the match, so a longer key that merely begins with this one is
      // not replaced.
      if (t.startsWith(key + '=') || t.startsWith(key + " =")) {
        lines[i] = newLine;
        done = true;
        break;
      }
      if (!t.isEmpty()) insertAt = i + 1;  // after the section's last line
    }
    if (!done) lines.insert(insertAt, newLine);
  }
  return lines.join('\n') + '\n';
}

}  // namespace

bool RegisterFileType(const QString& ext, const QString& typeText, const QString& exePath,
                      const QString& skipTag, const QString& /*reserved*/) {
  // A skipped registration counts as success.
  if (skipTag == QStringLiteral("3.5") || skipTag.startsWith('S') || skipTag.startsWith('s'))
    return true;
  if (ext.isEmpty() || exePath.isEmpty()) return false;

  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString configHome =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString lowerExt = ext.toLower();
  const QString mimeType = QStringLiteral("application/x-qcfee-%1").arg(lowerExt);
  const QString desktopName = QStringLiteral("qcfee.desktop");
  bool ok = true;

  // The MIME type of the data files.
  bool mimeChanged = false;
  // This form of arg() fills all markers in one pass, so a "%1" inside typeText stays as it is.
  // Only the free text and the extension in the glob are XML-escaped.
  const QString mimeXml =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"%1\">\n"
          "    <comment>%2</comment>\n"
          "    <glob pattern=\"*.%3\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n")
          .arg(mimeType, XmlEscaped(typeText), XmlEscaped(lowerExt));
  const QString mimeRoot = dataHome + QStringLiteral("/mime");
  // The write stands before "&& ok", so it is carried out even after an earlier failure; the later
  // writes follow the same pattern.
  ok = WriteIfChanged(mimeRoot + QStringLiteral("/packages/qcfee-%1.xml").arg(lowerExt),
                      mimeXml.toUtf8(), &mimeChanged) && ok;

  // The desktop entry that opens them.
  const QString desktop =
      QStringLiteral(
          "[Desktop Entry]\n"
          "Type=Application\n"
          "Name=%1\n"
          "Comment=%2\n"
          "Exec=%3 %f\n"
          "MimeType=%4;\n"
          "Icon=qcfee\n"
          "Terminal=false\n"
          "NoDisplay=true\n")
          .arg(QFileInfo(exePath).completeBaseName(), typeText, ExecQuoted(exePath), mimeType);
  // The "%f" in the Exec line has no digit, so arg() leaves it for the desktop, which puts the
  // opened file there.
  ok = WriteIfChanged(dataHome + QStringLiteral("/applications/") + desktopName,
                      desktop.toUtf8(), nullptr) && ok;

  // The default application of the type.
  const QString mimeApps = configHome + QStringLiteral("/mimeapps.list");
  // When there is no such file yet this stays empty, and SetIniLine returns just the section
  // header and the one entry.
  QByteArray current;
  {
    QFile f(mimeApps);
    if (f.open(QIODevice::ReadOnly)) current = f.readAll();
  }
  ok = WriteIfChanged(mimeApps,
                      SetIniLine(current, "Default Applications", mimeType.toUtf8(),
                                 desktopName.toUtf8()),
                      nullptr) && ok;

  // Rebuild the user's MIME cache when the type changed; never waited for.
  if (mimeChanged) {
    // A missing tool or a failed start does not change the result, which reports only the file
    // writes.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!tool.isEmpty()) {
      QProcess update;
      update.setProgram(tool);
      update.setArguments({mimeRoot});
      update.setStandardOutputFile(QProcess::nullDevice());
      update.setStandardErrorFile(QProcess::nullDevice());
      // A detached process outlives the local QProcess object, which is destroyed at the end of
      // this block.
      update.startDetached();
    }
  }
  return ok;
}

QString QueryComputerName() { return QSysInfo::machineHostName().left(15); }

QString QueryUserName() {
  // Looks up the effective user id, so the account the process runs as wins over USER, which is
  // only the fallback.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

bool CopyFileOver(const QString& from, const QString& to) {
  const QFileInfo src(from), dst(to);
  if (!src.isFile()) return false;
  // QFile::copy and the rename would otherwise replace the file by itself; canonical paths also
  // catch a symbolic link to the source.
  if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath()) return false;
  QDir().mkpath(dst.absolutePath());
  const QString partial = to + QStringLiteral(".part");
  // QFile::copy refuses to overwrite, so a partial file left by an interrupted run would block
  // every later copy.
  QFile::remove(partial);
  const bool ok = QFile::copy(from, partial) && RenameFileOver(partial, to);
  if (!ok) QFile::remove(partial);
  return ok;
}

bool RenameFileOver(const QString& from, const QString& to) {
  if (!QFileInfo(from).isFile() || QFileInfo(to).isDir()) return false;
  // Uses the system call because QFile::rename does not replace an existing file. It fails across
  // file systems, which is why CopyFileOver puts its partial file beside the target.
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Each character is replaced by exactly one, so the length stays: "a/b:c" becomes "a_b_c", and an
// empty text stays empty.
QString MakeFileNameSafe(QString text) {
  for (QChar& c : text)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) c = u'_';
  return text;
}

bool RegisterAppIcon(const QByteArray& png, int size) {
  if (png.isEmpty() || size <= 0) return false;
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Both "%1" markers take the same number, so size 48 gives "48x48". The PNG's real dimensions
  // are not compared with it.
  return WriteIfChanged(dataHome + QStringLiteral("/icons/hicolor/%1x%1/apps/qcfee.png").arg(size), png, nullptr);
}
