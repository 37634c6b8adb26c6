#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "util/kvregkey.h"

namespace {

class RegKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(CKvRegKey::RegistryFilePath()); }
  void TearDown() override { QFile::remove(CKvRegKey::RegistryFilePath()); }
};

TEST(RegKeyPaths, TheProgramsTwoKeys) {
  EXPECT_EQ(KvVaRazidKeyPath("Kvwt", "A4.6"), QStringLiteral("Software\\VaRazid\\Kvwt\\A4.6"));
  EXPECT_EQ(KvRiRoveKeyPath(22, "A4.6"), QStringLiteral("Software\\RiRove\\22\\A4.6"));
}

TEST_F(RegKeyTest, MissingKeyOrValueGivesFalseAndEmptyText) {
  QString v = QStringLiteral("old");
  EXPECT_FALSE(CKvRegKey::GetString(KVREG_CURRENT_USER, "Software\\VaRazid\\Kvwt\\A4.6", "Opno", v));
  EXPECT_TRUE(v.isEmpty());
  ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\VaRazid\\Kvwt\\A4.6", "Opno", "102"));
  v = "old";
  EXPECT_FALSE(CKvRegKey::GetString(KVREG_CURRENT_USER, "Software\\VaRazid\\Kvwt\\A4.6", "DataDir", v));
  EXPECT_TRUE(v.isEmpty());
}

TEST_F(RegKeyTest, SetStringCreatesThePathAndKeepsEmptyValues) {
  const QString key = QStringLiteral("Software\\RiRove\\22\\A4.6");
  ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, key, "BakPath", "/data/备份"));
  ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, key, "Empty", ""));
  QString v;
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, "BakPath", v));
  EXPECT_EQ(v, QStringLiteral("/data/备份"));
  v = "x";
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, "Empty", v));
  EXPECT_TRUE(v.isEmpty());
  // "/" and "\" name the same key; every level exists.
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, "Software/RiRove/22/A4.6", "BakPath", v));
  QStringList subs;
  EXPECT_TRUE(CKvRegKey::EnumSubKeys(KVREG_CURRENT_USER, "Software", subs));
  EXPECT_EQ(subs, QStringList{"RiRove"});
  // Overwriting replaces the value.
  ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, key, "BakPath", "/b"));
  CKvRegKey::GetString(KVREG_CURRENT_USER, key, "BakPath", v);
  EXPECT_EQ(v, "/b");
}

TEST_F(RegKeyTest, HeldKeyQueryLeavesValueOnFailure) {
  CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\A", "x", "1");
  CKvRegKey key;
  EXPECT_FALSE(key.Open(KVREG_CURRENT_USER, "Software\\Missing"));
  ASSERT_TRUE(key.Open(KVREG_CURRENT_USER, "Software\\A"));
  QString v = "keep";
  EXPECT_EQ(key.QueryValue(v, "nope"), KVREG_NOT_FOUND);
  EXPECT_EQ(v, "keep");
  EXPECT_EQ(key.QueryValue(v, "x"), KVREG_OK);
  EXPECT_EQ(v, "1");
}

TEST_F(RegKeyTest, EnumValuesSortedByTextByNumberOrAsStored) {
  const QString key = QStringLiteral("Software\\VaRazid\\KvListCtrl\\客户目录");
  for (const char* n : {"10", "2", "1"}) CKvRegKey::SetString(KVREG_CURRENT_USER, key, n, QString("v") + n);
  QStringList names, values;
  ASSERT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 2));
  EXPECT_EQ(names, (QStringList{"1", "2", "10"}));
  EXPECT_EQ(values, (QStringList{"v1", "v2", "v10"}));
  ASSERT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 1));
  EXPECT_EQ(names, (QStringList{"1", "10", "2"}));
  EXPECT_EQ(values, (QStringList{"v1", "v10", "v2"}));
  ASSERT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 0));
  EXPECT_EQ(names.size(), 3);
  EXPECT_FALSE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, "Software\\None", names, values, 1));
}

TEST_F(RegKeyTest, DeleteValueKeyAndTree) {
  const QString root = QStringLiteral("Software\\T");
  CKvRegKey::SetString(KVREG_CURRENT_USER, root, "a", "1");
  CKvRegKey::SetString(KVREG_CURRENT_USER, root + "\\B", "b", "2");
  CKvRegKey::SetString(KVREG_CURRENT_USER, root + "\\B\\C", "c", "3");
  CKvRegKey::SetString(KVREG_CURRENT_USER, root + "\\D", "d", "4");
  CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\Other", "o", "5");

  EXPECT_FALSE(CKvRegKey::DeleteKey(KVREG_CURRENT_USER, root + "\\B"));  // has a sub-key
  EXPECT_TRUE(CKvRegKey::DeleteValue(KVREG_CURRENT_USER, root, "a"));
  EXPECT_FALSE(CKvRegKey::DeleteValue(KVREG_CURRENT_USER, root, "a"));
  EXPECT_TRUE(CKvRegKey::DeleteKey(KVREG_CURRENT_USER, root + "\\D"));

  EXPECT_TRUE(CKvRegKey::DeleteKeyTree(KVREG_CURRENT_USER, root));
  QStringList subs;
  EXPECT_TRUE(CKvRegKey::EnumSubKeys(KVREG_CURRENT_USER, "Software", subs));
  EXPECT_EQ(subs, QStringList{"Other"});
  QString v;
  EXPECT_FALSE(CKvRegKey::GetString(KVREG_CURRENT_USER, root + "\\B\\C", "c", v));
  EXPECT_FALSE(CKvRegKey::DeleteKeyTree(KVREG_CURRENT_USER, root));
}

TEST_F(RegKeyTest, DeleteAllValuesKeepsSubKeys) {
  CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\H", "1", "a");
  CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\H", "2", "b");
  CKvRegKey::SetString(KVREG_CURRENT_USER, "Software\\H\\S", "x", "c");
  EXPECT_TRUE(CKvRegKey::DeleteAllValues(KVREG_CURRENT_USER, "Software\\H"));
  QStringList names, values;
  EXPECT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, "Software\\H", names, values, 0));
  EXPECT_TRUE(names.isEmpty());
  QString v;
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, "Software\\H\\S", "x", v));
}

// List histories are keyed by captions: a "/" or "\" in a value name is part
// of the name, and names and key paths compare ignoring case.
TEST_F(RegKeyTest, NamesCompareIgnoringCaseAndHoldAnyCharacter) {
  const QString key = "Software\\VaRazid\\Kvwt\\History";
  const QStringList names{"收费/退费", "a\\b", "100%", "%2F", "x=y;z"};
  for (const QString& n : names) ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, key, n, "v" + n));
  QString v;
  for (const QString& n : names) {
    EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, n, v)) << n.toStdString();
    EXPECT_EQ(v, "v" + n);
  }
  QStringList subs;
  EXPECT_TRUE(CKvRegKey::EnumSubKeys(KVREG_CURRENT_USER, key, subs));
  EXPECT_TRUE(subs.isEmpty());
  QStringList got, values;
  EXPECT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, got, values, 0));
  EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(names.begin(), names.end()));

  // Another spelling of the path and the name reaches the same value.
  ASSERT_TRUE(CKvRegKey::SetString(KVREG_CURRENT_USER, "software\\VARAZID\\kvwt\\history", "X=Y;Z", "new"));
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, "x=y;z", v));
  EXPECT_EQ(v, QString("new"));
  EXPECT_TRUE(CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, got, values, 0));
  EXPECT_EQ(got.size(), names.size());
  EXPECT_TRUE(CKvRegKey::EnumSubKeys(KVREG_CURRENT_USER, "SOFTWARE\\varazid", subs));
  EXPECT_EQ(subs, QStringList{"Kvwt"});
  CKvRegKey held;
  ASSERT_TRUE(held.Open(KVREG_CURRENT_USER, "SOFTWARE\\VaRazid\\KVWT\\HISTORY"));
  EXPECT_EQ(held.QueryValue(v, "A\\B"), KVREG_OK);
  EXPECT_EQ(v, QString("va\\b"));
  EXPECT_TRUE(CKvRegKey::DeleteValue(KVREG_CURRENT_USER, key, "收费/退费"));
  EXPECT_FALSE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, "收费/退费", v));
  EXPECT_TRUE(CKvRegKey::DeleteKeyTree(KVREG_CURRENT_USER, "software\\varazid"));
  EXPECT_FALSE(CKvRegKey::EnumSubKeys(KVREG_CURRENT_USER, "Software\\VaRazid", subs));
}

}  // namespace
