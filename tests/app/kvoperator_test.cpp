#include <gtest/gtest.h>

#include "app/kvoperator.h"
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
