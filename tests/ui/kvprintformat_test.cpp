/*
 * Checks that a print format survives the trip through its database tables. Save writes a page
 * row, four font rows and the field widths under a key of flag and field mode, replacing what the
 * key held. Load reads them back and starts from the defaults when there is no page row. Equality
 * is tested as the negation of operator!=, which leaves the field mode out. The defaults hook is
 * shared by the whole class, so it is cleared after each test, before it can outlive the local
 * variables it captures.
 */
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/testsupport.h"
#include "ui/kvprintformat.h"
#include "util/kvgbk.h"

namespace {

class PrintFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("pf") + "/2016.wtd"));
    CKvPrintFormat::CreatePageSetTables(&db);
    CKvPrintFormat::CreateFontTable(&db);
  }
  void TearDown() override { CKvPrintFormat::SetDefaultsHook({}); }

  // A format that differs from the defaults everywhere.
  static CKvPrintFormat Sample() {
    CKvPrintFormat f;
    f.AllPage = 0;
    f.SelectPage = 1;
    f.MaxPage = 9;
    f.FromPage = 2;
    f.ToPage = 4;
    f.PageRow = 30;
    f.PageLeft = 150;
    f.PageTop = 160;
    f.PageRight = 170;
    f.PageBottom = 180;
    f.TopicColor = 0x0000FF;
    f.FormLine = 0xFFFFFF;
    f.Fonts[1].lfWeight = 700;
    f.Fonts[1].lfItalic = 255;
    f.Fonts[2].lfFaceName = "Noto Sans";
    f.Fonts[3].lfHeight = -20;
    f.FieldWidths = {100, 250, 80};
    return f;
  }

  CKvDatabase db;
};

TEST_F(PrintFormatTest, TablesHaveTheStoredColumns) {
  const auto font = db.GetFields("KVFONT");
  ASSERT_EQ(font.size(), 17u);
  EXPECT_EQ(font[1].name, "sFieldMode");
  EXPECT_EQ(font[1].type, dbText);
  EXPECT_EQ(font[1].size, 20);
  EXPECT_EQ(font[16].name, "lfFaceName");
  EXPECT_EQ(font[16].size, 60);
  EXPECT_EQ(font[9].type, dbLong);
  const auto page = db.GetFields("KVPAGESET");
  ASSERT_EQ(page.size(), 21u);
  EXPECT_EQ(page[14].name, "PageCopies");
  EXPECT_EQ(page[20].name, "FormLine");
  EXPECT_EQ(page[20].type, dbLong);
  EXPECT_EQ(db.GetFields("FIELDWIDTH").size(), 4u);
}

TEST_F(PrintFormatTest, KeyWithoutRowsGivesTheDefaults) {
  // Starting from a sample full of other values shows that Load resets the record instead of
  // leaving old ones in place, the width list included.
  CKvPrintFormat f = Sample();
  f.Load(&db, 3, "none");
  const CKvPrintFormat defaults;
  EXPECT_FALSE(f != defaults);
  EXPECT_TRUE(f.FieldWidths.isEmpty());
  EXPECT_EQ(f.sFieldMode, "none");
  EXPECT_EQ(f.PageWidth, 2100);
  EXPECT_EQ(f.PageLength, 2970);
  EXPECT_EQ(f.Fonts[0].lfHeight, -29);
  EXPECT_EQ(f.Fonts[0].lfFaceName, "黑体");
  EXPECT_EQ(f.Fonts[1].lfFaceName, "楷体_GB2312");
  EXPECT_EQ(f.Fonts[2].lfFaceName, "宋体");
  EXPECT_EQ(f.Fonts[3].lfHeight, -14);
  EXPECT_EQ(f.Fonts[2].lfCharSet, 134);
  EXPECT_EQ(f.Fonts[2].lfPitchAndFamily, 32);
  EXPECT_EQ(f.Fonts[2].lfWeight, 400);
}

TEST_F(PrintFormatTest, SavedFormatLoadsEqualUnderAKeyWithAQuote) {
  const CKvPrintFormat saved = Sample();
  // The quote in the key would end an SQL text literal if it reached a statement unescaped.
  saved.Save(&db, 5, "O'Brien");
  CKvPrintFormat loaded;
  loaded.Load(&db, 5, "O'Brien");
  EXPECT_FALSE(loaded != saved);
  EXPECT_EQ(loaded.sFieldMode, "O'Brien");
  EXPECT_EQ(loaded.FieldWidths, QList<int>({100, 250, 80}));
  EXPECT_EQ(loaded.Fonts[1].lfItalic, 255);

  // Saving again replaces every row of the key, and only of that key.
  CKvPrintFormat other = saved;
  other.FieldWidths = {40};
  other.Save(&db, 6, "O'Brien");
  CKvPrintFormat shorter = saved;
  shorter.FieldWidths = {70};
  shorter.Save(&db, 5, "O'Brien");
  loaded.Load(&db, 5, "O'Brien");
  // A shorter list brings stale rows to light: had Save only overwritten the first of three
  // widths, 250 and 80 would still follow the 70.
  EXPECT_EQ(loaded.FieldWidths, QList<int>({70}));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From KVPAGESET Where nFlag=5"), 1);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From KVFONT Where nFlag=5"), 4);
  loaded.Load(&db, 6, "O'Brien");
  EXPECT_EQ(loaded.FieldWidths, QList<int>({40}));
}

// Save is whole on its own inside a caller's transaction: a failure part
// way leaves the stored format as it was while the caller goes on, and the
// caller's rollback takes a good save back.
TEST_F(PrintFormatTest, SaveIsASavepointOfItsCallersTransaction) {
  const CKvPrintFormat saved = Sample();
  saved.Save(&db, 5, "k");
  db.Execute("Create Table NOTE(T Char(10))");
  // The trigger refuses only the width 999, so other rows of the same save can already be in place
  // when it throws.
  db.Execute("Create Trigger NoWide Before Insert On FIELDWIDTH When NEW.NWIDTH=999 "
             "Begin Select Raise(Abort,'拒绝'); End");
  CKvPrintFormat changed = saved;
  changed.PageRow = 40;
  changed.FieldWidths = {10, 999};
  {
    CKvTransaction trans(&db);
    db.Execute("Insert Into NOTE(T) Values('caller')");
    // The exception is caught inside the block, so the outer transaction is still open and commits
    // the note. Only the work of Save is undone: PageRow stays 30 and the widths stay 100, 250 and
    // 80.
    EXPECT_THROW(changed.Save(&db, 5, "k"), CKvDbException);
    trans.Commit();
  }
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From NOTE"), 1);
  CKvPrintFormat loaded;
  loaded.Load(&db, 5, "k");
  EXPECT_FALSE(loaded != saved);

  changed.FieldWidths = {10};
  {
    CKvTransaction trans(&db);
    changed.Save(&db, 5, "k");
    trans.Rollback();
  }
  loaded.Load(&db, 5, "k");
  EXPECT_FALSE(loaded != saved);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

// Load and Save agree on which key is one key: texts compare ignoring case,
// also where Load trims the stored key.
TEST_F(PrintFormatTest, KeysThatDifferInCaseAreOneKey) {
  const CKvPrintFormat saved = Sample();
  saved.Save(&db, 5, "Ab");
  CKvPrintFormat loaded;
  loaded.Load(&db, 5, "aB");
  EXPECT_FALSE(loaded != saved);
  CKvPrintFormat other = saved;
  other.FieldWidths = {40};
  // Replacing must find the row stored as Ab when given AB, or the key would end up with two page
  // rows.
  other.Save(&db, 5, "AB");
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From KVPAGESET Where nFlag=5"), 1);
  loaded.Load(&db, 5, "ab");
  EXPECT_EQ(loaded.FieldWidths, QList<int>({40}));
}

TEST_F(PrintFormatTest, LandscapeIsStoredInPortraitForm) {
  CKvPrintFormat f;
  // PageCopies holds the orientation, 0 being landscape. Save turns 2970 by 2100 into 2100 by 2970
  // for the table, and Load turns it back, so a caller sees the landscape size on both sides.
  f.PageCopies = 0;
  f.PageWidth = 2970;
  f.PageLength = 2100;
  f.Save(&db, 1, "land");
  EXPECT_EQ(QueryLong(&db, "Select PageWidth From KVPAGESET Where nFlag=1"), 2100);
  EXPECT_EQ(QueryLong(&db, "Select PageLength From KVPAGESET Where nFlag=1"), 2970);
  CKvPrintFormat loaded;
  loaded.Load(&db, 1, "land");
  EXPECT_EQ(loaded.PageWidth, 2970);
  EXPECT_EQ(loaded.PageLength, 2100);
  EXPECT_FALSE(loaded != f);
}

TEST_F(PrintFormatTest, ComparisonLooksAtEveryFieldButTheFieldMode) {
  const CKvPrintFormat base = Sample();
  // Each change is made to a new copy of the base, so one case cannot hide another. Face names
  // compare with letter case, unlike the keys, and an added width of 0 counts because the list
  // lengths differ.
  struct Case {
    const char* what;
    void (*change)(CKvPrintFormat&);
    bool differs;
  } cases[] = {
      {"field mode only", [](CKvPrintFormat& f) { f.sFieldMode = "x"; }, false},
      {"face letter case", [](CKvPrintFormat& f) { f.Fonts[2].lfFaceName = "noto sans"; }, true},
      {"a font field", [](CKvPrintFormat& f) { f.Fonts[0].lfQuality = 2; }, true},
      {"a width", [](CKvPrintFormat& f) { f.FieldWidths[1] = 251; }, true},
      {"one width more", [](CKvPrintFormat& f) { f.FieldWidths.append(0); }, true},
      {"a colour", [](CKvPrintFormat& f) { f.OutBox = 1; }, true},
      {"the orientation", [](CKvPrintFormat& f) { f.PageCopies = 0; }, true},
      {"the last page", [](CKvPrintFormat& f) { f.ToPage = 5; }, true},
  };
  for (const Case& c : cases) {
    CKvPrintFormat f = base;
    c.change(f);
    EXPECT_EQ(f != base, c.differs) << c.what;
  }
}

TEST_F(PrintFormatTest, MissingFontRowsKeepWhatTheRecordHolds) {
  CKvPrintFormat saved = Sample();
  saved.Save(&db, 2, "fonts");
  db.Execute("Delete From KVFONT Where nFlag=2 And (nOrd=1 Or nOrd=3)");

  CKvPrintFormat f;
  f.Fonts[1].lfFaceName = "kept 1";
  f.Fonts[3].lfFaceName = "kept 3";
  f.Load(&db, 2, "fonts");
  EXPECT_EQ(f.Fonts[0], saved.Fonts[0]);
  EXPECT_EQ(f.Fonts[2], saved.Fonts[2]);
  EXPECT_EQ(f.Fonts[1].lfFaceName, "kept 1");
  EXPECT_EQ(f.Fonts[3].lfFaceName, "kept 3");

  // Without a page row the defaults come first, then the font rows there are.
  db.Execute("Delete From KVPAGESET Where nFlag=2");
  f.Load(&db, 2, "fonts");
  // The record still held "kept 1" from the load above, so finding the default here proves that
  // the reset ran before the font rows were read.
  EXPECT_EQ(f.Fonts[1], CKvPrintFormat().Fonts[1]);
  EXPECT_EQ(f.Fonts[2].lfFaceName, "Noto Sans");
}

TEST_F(PrintFormatTest, LongFaceIsCutWithoutSplittingACharacter) {
  CKvPrintFormat f;
  // Twenty characters of two bytes make 40, and the limit is 31 bytes. A plain cut at 31 would
  // halve the sixteenth character, so 15 characters, or 30 bytes, remain.
  f.Fonts[0].lfFaceName = QString(20, QChar(0x4E2D));  // 40 bytes
  f.Save(&db, 4, "face");
  CKvPrintFormat loaded;
  loaded.Load(&db, 4, "face");
  EXPECT_EQ(loaded.Fonts[0].lfFaceName, QString(15, QChar(0x4E2D)));
  EXPECT_LE(kvgbk::Length(loaded.Fonts[0].lfFaceName), 31);
}

TEST_F(PrintFormatTest, ResetAsksTheApplicationForItsKeysDefaults) {
  int calls = 0;
  CKvPrintFormat::SetDefaultsHook([&](int nFlag, const QString& mode, CKvPrintFormat* p) {
    ++calls;
    if (nFlag == 990 && mode == "log") p->PageRow = 40;
  });
  CKvPrintFormat f;  // construction does not ask
  EXPECT_EQ(calls, 0);
  // The key has no page row, so Load resets the record and the hook sets 40. The later reset asks
  // the hook too, but flag 1 does not match and the built-in 25 stays.
  f.Load(&db, 990, "log");
  EXPECT_EQ(f.PageRow, 40);
  f.ResetToDefault(1, "log");
  EXPECT_EQ(f.PageRow, 25);
  EXPECT_EQ(calls, 2);
}

}  // namespace
