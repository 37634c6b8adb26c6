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
  db.Execute("UPDATE OPR SET PSD=? WHERE OPNO='102'", {QString(QChar(8)) + "pw7"});
  CKvOperatorRec::ConvertLegacyPasswords(&db);
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("102", &r, &db));
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(r.m_strPassword));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, "pw7"));
  EXPECT_FALSE(CKvOperatorRec::CheckPassword(r.m_strPassword, "PW7"));
  CKvOperatorRec admin;
  ASSERT_TRUE(CKvOperatorRec::Load("101", &admin, &db));
  EXPECT_EQ(admin.m_strPassword, "");
  QList<CKvOperatorRec> ops;
  EXPECT_EQ(CKvOperatorRec::LoadAll(&ops, &db, false), 1);
  EXPECT_EQ(ops[0].m_strOpno, "102");
}
