#include <gtest/gtest.h>

#include <QElapsedTimer>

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

  // A damaged hash is left as it is: hashing its text would make that text
  // the operator's password.
  const QString damaged = "$P2$100000000$" + QString(32, u'0') + "$" + QString(64, u'0');
  db.Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('105','x',?)", {damaged});
  CKvOperatorRec::ConvertLegacyPasswords(&db);
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("105", &r, &db));
  EXPECT_EQ(r.m_strPassword, damaged);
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
  EXPECT_LE(QString("$P2$%1$").arg(kKvPasswordMaxIterations).size() + 32 + 1 + 64, CKvApp::kOperatorPasswordWidth);
}

// A stored hash that is damaged (the prefix of a hash without its form, or
// more iterations than the program allows) matches nothing, not even its
// own text, is refused at once with words, and is no legacy value for the
// conversion to take as a password.
TEST(OperatorPassword, DamagedHashesAreRefusedInWordsWithoutBeingComputed) {
  const QString current = CKvOperatorRec::MakeStoredPassword("k");
  const QString tail = "$" + current.section('$', 3);  // "$<salt>$<hash>"
  const QString malformed = "所存口令已损坏（格式不符），无法校验！";
  const auto tooMany = [](const QString& n) {
    return QString("所存口令已损坏（加密运算%1次，超过本软件允许的%2次），无法校验！").arg(n).arg(kKvPasswordMaxIterations);
  };
  const struct {
    QString stored, words;
  } cases[] = {
      {"$P2$100000000" + tail, tooMany("100000000")},
      {"$P2$" + QString::number(kKvPasswordMaxIterations + 1) + tail,
       tooMany(QString::number(kKvPasswordMaxIterations + 1))},
      {"$P2$999999999999" + tail, tooMany("999999999999")},
      {"$P2$99999999999999999999" + tail, malformed},  // past 64 bits
      {current.left(current.size() - 1), malformed},
      {QString(current).replace("$P2$", "$P2$-"), malformed},
      {"$P2$0" + tail, malformed},
      {"$P2$0300" + tail, malformed},
      {"$S1$0123", malformed},
  };
  for (const auto& c : cases) {
    QElapsedTimer clock;
    clock.start();
    QString words = "unset";
    EXPECT_FALSE(CKvOperatorRec::CheckPassword(c.stored, "k", &words)) << c.stored.toStdString();
    EXPECT_FALSE(CKvOperatorRec::CheckPassword(c.stored, c.stored)) << c.stored.toStdString();
    EXPECT_LT(clock.elapsed(), 1000) << c.stored.toStdString();
    EXPECT_EQ(words, c.words) << c.stored.toStdString();
    EXPECT_FALSE(CKvOperatorRec::IsHashForm(c.stored)) << c.stored.toStdString();
    EXPECT_FALSE(CKvOperatorRec::IsLegacyForm(c.stored)) << c.stored.toStdString();
    EXPECT_FALSE(CKvOperatorRec::IsCurrentForm(c.stored)) << c.stored.toStdString();
  }
  // A value that checks says nothing; the bound itself is still computed.
  QString words = "unset";
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(current, "k", &words));
  EXPECT_EQ(words, "");
  EXPECT_FALSE(CKvOperatorRec::CheckPassword("ab1", "k", &words));
  EXPECT_EQ(words, "");
  const int inEffect = KvPasswordIterations();
  KvSetPasswordIterations(kKvPasswordMaxIterations * 2);  // the program never writes past the bound
  const QString atBound = CKvOperatorRec::MakeStoredPassword("k");
  KvSetPasswordIterations(inEffect);
  EXPECT_TRUE(atBound.startsWith(QString("$P2$%1$").arg(kKvPasswordMaxIterations))) << atBound.toStdString();
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(atBound, "k", &words));
  EXPECT_EQ(words, "");
}
