#include <gtest/gtest.h>

#include <climits>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "support/testsupport.h"
#include "util/kvreporttool.h"

namespace {

void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ReportTool, DefaultFont) {
  KvLogFont f;
  EXPECT_EQ(CKvReportTool::GetDefaultLogFont(&f), &f);
  EXPECT_EQ(f.lfHeight, 14);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfCharSet, 134);
  EXPECT_EQ(f.lfPitchAndFamily, 32);
  EXPECT_EQ(f.lfFaceName, QStringLiteral("宋体"));
  EXPECT_EQ(f.lfItalic + f.lfWidth + f.lfQuality, 0);
}

TEST(ReportTool, FindOwnerReport) {
  const QString r = kvtest::NewTempDir("owner");
  Touch(r + "/X/Y.QZN");
  Touch(r + "/X.QJR");
  EXPECT_EQ(CKvReportTool::FindOwnerReport(r + "/X/Y.QZN"), r + "/X.QJR");
  EXPECT_EQ(CKvReportTool::FindOwnerReport(r + "\\X\\Y.QZN"), r + "/X.QJR");
  Touch(r + "/X/y.qjr");  // found ignoring case, returned as stored
  EXPECT_EQ(CKvReportTool::FindOwnerReport(r + "/X/Y.QZN"), r + "/X/y.qjr");
  EXPECT_EQ(CKvReportTool::FindOwnerReport("Y.QZN"), "");
  EXPECT_EQ(CKvReportTool::FindOwnerReport(kvtest::NewTempDir("none") + "/a/b.QZN"), "");
}

TEST(ReportTool, FindFileRecursiveSearchesFilesThenSubFolders) {
  const QString r = kvtest::NewTempDir("find");
  Touch(r + "/top.txt");
  QDir().mkpath(r + "/a");
  Touch(r + "/b/deep/s.qzn");
  QString folder = r + "/";
  EXPECT_TRUE(CKvReportTool::FindFileRecursive("*.QZN", folder));
  EXPECT_EQ(folder, r + "/b/deep/s.qzn");

  folder = r;
  EXPECT_FALSE(CKvReportTool::FindFileRecursive("* .QZN", folder));
  folder = r;
  EXPECT_FALSE(CKvReportTool::FindFileRecursive("a/b", folder));
  folder.clear();
  EXPECT_FALSE(CKvReportTool::FindFileRecursive("*.QZN", folder));
  folder = r;
  EXPECT_FALSE(CKvReportTool::FindFileRecursive("*.QJR", folder));
}

TEST(ReportTool, FindFileRecursiveIgnoresSymbolicLinkLoops) {
  const QString r = kvtest::NewTempDir("loop");
  QDir().mkpath(r + "/a/b");
  ASSERT_EQ(symlink((r + "/a").toLocal8Bit().constData(), (r + "/a/b/up").toLocal8Bit().constData()), 0);
  ASSERT_EQ(symlink((r + "/a").toLocal8Bit().constData(), (r + "/a/self").toLocal8Bit().constData()), 0);
  QString folder = r;
  EXPECT_FALSE(CKvReportTool::FindFileRecursive("*.QZN", folder));
  Touch(r + "/a/b/z.QZN");
  folder = r;
  EXPECT_TRUE(CKvReportTool::FindFileRecursive("*.QZN", folder));
  EXPECT_EQ(folder, r + "/a/b/z.QZN");
}

TEST(ReportTool, HasSubTableFiles) {
  const QString r = kvtest::NewTempDir("sub");
  Touch(r + "/M.QJR");
  EXPECT_FALSE(CKvReportTool::HasSubTableFiles(r + "/M.QJR"));
  Touch(r + "/M/u1/S.QZN");
  EXPECT_TRUE(CKvReportTool::HasSubTableFiles(r + "/M.QJR"));
}

TEST(ReportTool, StripFormatCodes) {
  const QString esc(QChar(27)), fs(QChar(28));
  struct Case {
    QString text;
    int width;
    QString out;
    int outWidth;
    int result;
  } cases[] = {
      {esc + "Gabcd" + esc + "H", 10, "abcd", 4, 8},
      {QStringLiteral("ab中d"), 3, QStringLiteral("ab中"), 4, 4},  // the character stays whole
      {esc + "O宋体" + fs + "xy", 10, "xy", 2, 9},  // ESC O, four bytes, FS, then 2
      {esc + "Oxy", 10, "Oxy", 3, 4},                  // no FS: only ESC is a code
      {esc + "Zab", 10, "Zab", 3, 4},                  // unknown code letter: one byte
      {"abc" + esc, 10, "abc", 3, 4},                  // ESC at the end
      {"abcdef", 3, "abc", 3, 3},
      {"abc", 0, "", 0, 0},
      {esc + "A" + esc + "B" + "x", 5, "x", 1, 5},     // codes back to back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QString text = c.text;
    int width = c.width;
    EXPECT_EQ(CKvReportTool::StripFormatCodes(text, width), c.result);
    EXPECT_EQ(text, c.out);
    EXPECT_EQ(width, c.outWidth);
  }
}

TEST(ReportTool, ParseReportPath) {
  struct Case {
    const char* path;
    int result;
    const char* dataFile;
    int table;
    const char* sub;
  } cases[] = {
      {"d:/data/2016.wtd/3/1/2", 1, "d:/data/2016.wtd", 3, "1/2"},
      {"D:\\DATA\\2016.WTD\\3\\1\\2", 1, "D:/DATA/2016.WTD", 3, "1/2"},
      {"/home/u/数据/2016.wtd/7", 1, "/home/u/数据/2016.wtd", 7, ""},
      {"5", 1, "", 5, ""},
      {"4/5", 1, "", 4, "5"},
      {"/3/1", 1, "", 3, "1"},
      {"/r/m.qjr", 2, "/r/m.qjr", 0, ""},
      {"/r/m/s.QZN", 3, "/r/m/s.QZN", 0, ""},
      {"/r/m.txt", -2, "/r/m.txt", 0, ""},
      {"ABCDEFGHIJ2016/3", 1, "ABCDEFGHIJ2016", 3, ""},
      // A table number past an int names no table, never a small one.
      {"/r/2016.wtd/4294967297", 1, "/r/2016.wtd", INT_MAX, ""},
      {"/r/2016.wtd/-4294967297/1", 1, "/r/2016.wtd", INT_MIN, "1"},
      // A year on a server: its locator stands where the file's path stands.
      {"postgresql://qcfee@pc/office/2016.wtd?host=%2Ftmp&port=5433/3/1/2", 1,
       "postgresql://qcfee@pc/office/2016.wtd?host=%2Ftmp&port=5433", 3, "1/2"},
      {"postgresql://qcfee@office.lan/qcfee/2016.wtd/7", 1, "postgresql://qcfee@office.lan/qcfee/2016.wtd", 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QString dataFile, sub = "junk";
    int table = -1;
    EXPECT_EQ(CKvReportTool::ParseReportPath(QString::fromUtf8(c.path), dataFile, table, sub), c.result);
    EXPECT_EQ(dataFile, QString::fromUtf8(c.dataFile));
    EXPECT_EQ(table, c.table);
    EXPECT_EQ(sub, QString::fromUtf8(c.sub));
  }
}

TEST(ReportTool, ResolveReportPath) {
  struct Case {
    const char* path;
    const char* base;
    const char* out;
  } cases[] = {
      {"5", "D:\\DATA\\2016.WTD\\3\\1\\2", "D:/DATA/2016.WTD/3/1/5"},
      {"4\\5", "D:\\DATA\\2016.WTD\\3\\1\\2", "D:/DATA/2016.WTD/3/4/5"},
      {"5", "/d/2016.wtd/3", "/d/2016.wtd/3/5"},
      {"4/5", "/d/2016.wtd/3", "/d/2016.wtd/4/5"},
      {"1/2/3/4", "/d/2016.wtd/3/1", "/d/2016.wtd/1/2/3/4"},
      {"/e/2017.wtd\\9\\1", "/d/2016.wtd/3", "/e/2017.wtd/9/1"},
      {"/e/2017.wtd/9", "/d/2016.wtd/3", "/e/2017.wtd/9"},
      {"x\\m.qjr", "/d/2016.wtd/3", "x/m.qjr"},
      {"4/5", "postgresql://u@pc/office/2016.wtd?host=%2Ftmp/3/1", "postgresql://u@pc/office/2016.wtd?host=%2Ftmp/4/5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QString path = QString::fromUtf8(c.path);
    CKvReportTool::ResolveReportPath(path, QString::fromUtf8(c.base));
    EXPECT_EQ(path, QString::fromUtf8(c.out));
  }
}

}  // namespace
