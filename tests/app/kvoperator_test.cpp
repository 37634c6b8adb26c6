#include <gtest/gtest.h>

#include "app/kvoperator.h"
#include "util/kvpasswordwork.h"
#include "yearfixture.h"

TEST(OperatorPassword, StoredFormsAndVerification) {
  const QString stored = CKvOperatorRec::MakeStoredPassword("abc9");
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(stored));
  EXPECT_LE(stored.size(), CKvApp::kOperatorPasswordWidth);
  EXPECT_NE(stored, CKvOperatorRec::MakeStoredPassword("abc9"));  // salted
  struct Case {
    QString stored, typed;
    bool ok;
  } cases[] = {
      {stored, "abc9", true},   {stored, "ABC9", false}, {stored, "", false},
      {"abc9", "abc9", true},   {"abc9", "abc", false},  {QString(QChar(8)) + "x1", "x1", true},
      {QString(QChar(8)) + "x1", "X1", false},           {"", "", true},
      {QString(QChar(8)), "", true},                     {"", "a", false},
      {CKvOperatorRec::MakeStoredPassword(""), "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKvOperatorRec::CheckPassword(c.stored, c.typed), c.ok) << c.stored.toStdString()
                                                                       << " / " << c.typed.toStdString();
}

using OperatorFile = yeartest::YearFileTest;

TEST_F(OperatorFile, LegacyValuesConvertedAndStillAccepted) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, yeartest::MakeYearFile(app, dir, 2016)));
  // Every legacy form, the empty ones included, gets the salted form.
  const struct {
    const char* opno;
    QString stored, typed;
  } cases[] = {
      {"101", "", ""}, {"102", QString(QChar(8)) + "pw7", "pw7"}, {"103", QString(QChar(8)), ""}, {"104", "ab1", "ab1"},
  };
  db.Execute("DELETE FROM OPR");
  for (const auto& c : cases) db.Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES(?,'x',?)", {c.opno, c.stored});
  CKvOperatorRec::ConvertLegacyPasswords(&db);
  for (const auto& c : cases) {
    CKvOperatorRec r;
    ASSERT_TRUE(CKvOperatorRec::Load(c.opno, &r, &db));
    EXPECT_TRUE(CKvOperatorRec::IsHashForm(r.m_strPassword)) << c.opno;
    EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, c.typed)) << c.opno;
    EXPECT_FALSE(CKvOperatorRec::CheckPassword(r.m_strPassword, c.typed + "X")) << c.opno;
  }
  QList<CKvOperatorRec> ops;
  EXPECT_EQ(CKvOperatorRec::LoadAll(&ops, &db, false), 3);
  EXPECT_EQ(ops[0].m_strOpno, "102");
}

TEST_F(OperatorFile, NewOperatorsGetTheSaltedEmptyPassword) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, yeartest::MakeYearFile(app, dir, 2016)));
  // An older file's narrow column is widened first.
  db.Execute("DROP TABLE OPR");
  db.Execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))");
  CKvOperatorAdmin::AddOperator(&db, "103", "丙");
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("103", &r, &db));
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(r.m_strPassword));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, ""));
}

// The stored form carries its own work factor: a value made at another
// factor still checks, and only one below the factor in effect counts as
// due for replacement. The program's own factor fits the column.
TEST(OperatorPassword, TheWorkFactorTravelsWithTheHash) {
  const int inEffect = KvPasswordIterations();
  KvSetPasswordIterations(inEffect * 2);
  const QString stronger = CKvOperatorRec::MakeStoredPassword("k");
  KvSetPasswordIterations(inEffect);
  const QString current = CKvOperatorRec::MakeStoredPassword("k");
  EXPECT_TRUE(stronger.startsWith(QString("$P2$%1$").arg(inEffect * 2)));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(stronger, "k"));
  EXPECT_TRUE(CKvOperatorRec::IsCurrentForm(stronger));
  EXPECT_TRUE(CKvOperatorRec::IsCurrentForm(current));
  KvSetPasswordIterations(inEffect * 4);
  EXPECT_FALSE(CKvOperatorRec::IsCurrentForm(current));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(current, "k"));
  KvSetPasswordIterations(inEffect);
  // Damaged values are no hash: compared as clear text, they never match a
  // typed password that is not the value itself.
  for (const QString& bad : {current.left(current.size() - 1), QString(current).replace("$P2$", "$P2$-"),
                             "$P2$999999999999$" + current.section('$', 3)}) {
    EXPECT_FALSE(CKvOperatorRec::IsHashForm(bad)) << bad.toStdString();
    EXPECT_FALSE(CKvOperatorRec::CheckPassword(bad, "k"));
  }
  EXPECT_LE(QString("$P2$%1$").arg(kKvPasswordIterations).size() + 32 + 1 + 64, CKvApp::kOperatorPasswordWidth);
}
