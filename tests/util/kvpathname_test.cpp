#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>


#include "support/testsupport.h"
#include "util/kvpathname.h"

namespace {

TEST(PathTexts, ParentExtTitle) {
  struct Case {
    const char* path;
    const char* parent;
    const char* ext;
    const char* title;
  } cases[] = {
      {"/a/b/c.txt", "/a/b", "TXT", "c"},
      {"d:\\a\\b\\c.txt", "d:/a/b", "TXT", "c"},
      {"/a/b/", "/a", "", ""},
      {"d:/a/b", "d:/a", "", "b"},
      {"d:\\a", "d:", "", "a"},
      {"/a", "/", "", "a"},
      {"/", "", "", ""},
      {"name.wtd", "", "WTD", "name"},
      {"/a//", "", "", ""},
      {"/a/b.qjr", "/a", "QJR", "b"},
      {"/a.b/c", "/a.b", "", "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetParentFolder(QString::fromUtf8(c.path)), QString::fromUtf8(c.parent));
    EXPECT_EQ(GetPathExt(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext));
    EXPECT_EQ(GetPathTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
  }
}

TEST(PathChecker, SetPathStatuses) {
  const QString dir = kvtest::NewTempDir("chk");
  CKvPathName p(dir + "/2006.wtd");
  EXPECT_EQ(p.GetStatus(), 1);
  EXPECT_EQ(p.GetExtension(), "wtd");
  EXPECT_EQ(p.GetTitle(), "2006");

  struct Case {
    QString path;
    int status;
  } cases[] = {
      {"", 0},
      {dir + "/da?ta", -1},
      {dir + "/a:b", -1},       // a colon only in the root
      {"q:\\x", 4},             // a drive that does not exist
      {"\\\\server", 5},        // network path without share
      {"//server/share/x", 4},  // share that does not exist
      {".hidden", -1},
      {"./rel/x.txt", 1},
      {"../x", 1},
      {"relative/x", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    CKvPathName q(c.path);
    EXPECT_EQ(q.GetStatus(), c.status);
  }
  CKvPathName drive("q:\\x");
  EXPECT_EQ(drive.GetDrive(), "q");
  CKvPathName net("//srv");
  EXPECT_EQ(net.GetServer(), "srv");
}

TEST(PathChecker, StatusTexts) {
  CKvPathName p;
  QString text;
  EXPECT_EQ(p.GetStatusText(text), 0);
  EXPECT_EQ(text, QStringLiteral("文件名为空！"));
  EXPECT_EQ(CKvPathName::StatusText(-1), QStringLiteral("文件名不能包含以下字母！\n\n\t/?*|<>\""));
  EXPECT_EQ(CKvPathName::StatusText(-21), QStringLiteral("创建文件夹失败！"));
  EXPECT_TRUE(CKvPathName::StatusText(99).isEmpty());
}

TEST(PathChecker, CheckFileExists) {
  const QString dir = kvtest::NewTempDir("exists");
  CKvPathName folder(dir);
  folder.CheckFileExists();
  EXPECT_EQ(folder.GetStatus(), 1);
  QFile f(dir + "/f.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  CKvPathName file(dir + "/f.txt");
  file.CheckFileExists();
  QString text;
  EXPECT_EQ(file.GetStatusText(text), 2);
  EXPECT_EQ(text, QStringLiteral("文件名已存在！"));
}

TEST(PathChecker, CreateFolderPath) {
  const QString dir = kvtest::NewTempDir("mk");
  CKvPathName p;
  p.CreateFolderPath(dir + "\\b\\c");
  EXPECT_EQ(p.GetStatus(), 1);
  EXPECT_TRUE(QFileInfo(dir + "/b/c").isDir());

  // A file standing where a folder must go.
  QFile f(dir + "/file");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  p.CreateFolderPath(dir + "/file/sub");
  EXPECT_EQ(p.GetStatus(), -21);

  // A read-only file system refuses even the super-user.
  p.CreateFolderPath("/proc/qcfee-test/a");
  EXPECT_EQ(p.GetStatus(), -21);

  p.CreateFolderPath(dir + "/x|y");
  EXPECT_EQ(p.GetStatus(), -1);
}

// A parent that cannot take a folder fails for every user, root included:
// here a file stands where the parent folder should be, deeper in the path.
TEST(PathChecker, CreateFolderPathUnderAParentThatCannotTakeIt) {
  const QString dir = kvtest::NewTempDir("ro");
  ASSERT_TRUE(QDir().mkpath(dir + "/a"));
  QFile f(dir + "/a/b");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  CKvPathName p;
  p.CreateFolderPath(dir + "/a/b/c/d");
  EXPECT_EQ(p.GetStatus(), -21);
  EXPECT_TRUE(QFileInfo(dir + "/a/b").isFile());
  EXPECT_FALSE(QFileInfo::exists(dir + "/a/b/c"));
}

TEST(FileReplacing, TheOldFileStaysUntilTheNewOneTakesItsName) {
  const QString dir = kvtest::NewTempDir("over");
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  auto read = [&](const QString& name) {
    QFile f(dir + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
  };
  write("target", "old");
  write("new", "new");
  {
    kvtest::FolderEvents events(dir);
    ASSERT_TRUE(CopyFileOver(dir + "/new", dir + "/target"));
    EXPECT_EQ(events.Read(), QStringList{"moved:target"});  // never deleted first
  }
  EXPECT_EQ(read("target"), "new");
  write("target", "old");
  ASSERT_TRUE(RenameFileOver(dir + "/new", dir + "/target"));
  EXPECT_EQ(read("target"), "new");
  EXPECT_FALSE(QFile::exists(dir + "/new"));
  // Failures keep what is there.
  EXPECT_FALSE(RenameFileOver(dir + "/missing", dir + "/target"));
  EXPECT_EQ(read("target"), "new");
  QDir(dir).mkdir("folder");
  write("third", "3");
  EXPECT_FALSE(RenameFileOver(dir + "/third", dir + "/folder"));
  EXPECT_EQ(read("third"), "3");
}

TEST(Folders, DefaultAndSpecialFolders) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  EXPECT_EQ(GetDefaultDataFolder(), data + QStringLiteral("/qcfee/晴川宇数据"));
  EXPECT_EQ(GetSpecialFolder(6), QDir::tempPath());
  EXPECT_EQ(GetSpecialFolder(7), QDir::currentPath());
  EXPECT_EQ(GetSpecialFolder(3), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  EXPECT_TRUE(GetSpecialFolder(1).isEmpty());
  EXPECT_TRUE(GetSpecialFolder(99).isEmpty());
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileType, RegisterWritesMimeTypeDesktopEntryAndDefault) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString mimeFile = data + "/mime/packages/qcfee-wtd.xml";
  const QString desktopFile = data + "/applications/qcfee.desktop";
  QFile::remove(mimeFile);
  QFile::remove(desktopFile);

  EXPECT_TRUE(RegisterFileType("wtd", "晴川宇收费数据文件", "/opt/qcfee/bin/qcfee", "3.5", ""));
  EXPECT_TRUE(RegisterFileType("wtd", "晴川宇收费数据文件", "/opt/qcfee/bin/qcfee", "Server", ""));
  EXPECT_FALSE(QFile::exists(mimeFile));

  // Keep other lines of an existing default-application list.
  {
    QFile f(config + "/mimeapps.list");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\nx/y=z.desktop\n");
  }
  ASSERT_TRUE(RegisterFileType("wtd", "晴川宇收费数据文件", "/opt/my apps/qcfee", "", ""));
  const QString mime = QString::fromUtf8(ReadAll(mimeFile));
  EXPECT_TRUE(mime.contains("type=\"application/x-qcfee-wtd\""));
  EXPECT_TRUE(mime.contains("<glob pattern=\"*.wtd\"/>"));
  EXPECT_TRUE(mime.contains(QStringLiteral("<comment>晴川宇收费数据文件</comment>")));
  const QString desktop = QString::fromUtf8(ReadAll(desktopFile));
  EXPECT_TRUE(desktop.contains("Exec=\"/opt/my apps/qcfee\" %f\n"));
  EXPECT_TRUE(desktop.contains("MimeType=application/x-qcfee-wtd;"));
  // The entry shows the program's picture, which start-up puts in the icon theme.
  EXPECT_TRUE(desktop.contains("Icon=qcfee\n"));
  EXPECT_FALSE(RegisterAppIcon(QByteArray(), 32));
  ASSERT_TRUE(RegisterAppIcon("png bytes", 32));
  EXPECT_EQ(ReadAll(data + "/icons/hicolor/32x32/apps/qcfee.png"), QByteArray("png bytes"));
  const QString apps = QString::fromUtf8(ReadAll(config + "/mimeapps.list"));
  EXPECT_TRUE(apps.contains("[Default Applications]\ntext/plain=editor.desktop\napplication/x-qcfee-wtd=qcfee.desktop\n"));
  EXPECT_TRUE(apps.contains("[Added Associations]\nx/y=z.desktop"));

  // A second start writes nothing new.
  const QDateTime before = QFileInfo(desktopFile).lastModified();
  ASSERT_TRUE(RegisterFileType("wtd", "晴川宇收费数据文件", "/opt/my apps/qcfee", "", ""));
  EXPECT_EQ(QFileInfo(desktopFile).lastModified(), before);
  EXPECT_EQ(ReadAll(config + "/mimeapps.list").count("application/x-qcfee-wtd="), 1);
}

TEST(SystemNames, ComputerAndUser) {
  EXPECT_LE(QueryComputerName().size(), 15);
  EXPECT_FALSE(QueryUserName().isEmpty());
}

}  // namespace
