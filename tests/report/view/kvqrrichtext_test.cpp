// Editing texts that carry format codes: insert, delete, cut, the shortest
// form of codes, applying a font change and the mixed set of a selection.
#include <gtest/gtest.h>

#include <QBuffer>

#include <random>

#include "report/data/qrclipblock.h"
#include "report/view/kvqrdoc.h"
#include "report/view/qrselection.h"
#include "util/kvarchive.h"
#include "util/kvgbk.h"
#include "util/kvreporttool.h"

namespace {

// Readable texts: "[G]" is ESC G, "{P20}" is ESC P 20 FS.
QString T(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'[' && i + 2 < s.size() && s[i + 2] == u']') {
      out += QChar(27);
      out += s[i + 1];
      i += 2;
    } else if (c == u'{') {
      const qsizetype close = s.indexOf(u'}', i);
      out += QChar(27);
      out += s.mid(i + 1, close - i - 1);
      out += QChar(28);
      i = close;
    } else {
      out += c;
    }
  }
  return out;
}

// Back into the readable form, for failure messages.
std::string R(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].unicode() == 27 && i + 1 < s.size()) {
      const QChar letter = s[i + 1];
      const qsizetype fs = s.indexOf(QChar(28), i);
      if (letter >= u'O' && letter <= u'Q' && fs > 0) {
        out += u'{' + s.mid(i + 1, fs - i - 1) + u'}';
        i = fs;
      } else {
        out += u'[' + QString(letter) + u']';
        ++i;
      }
    } else {
      out += s[i];
    }
  }
  return out.toStdString();
}

KvLogFont Default() {
  KvLogFont f;
  CKvReportTool::GetDefaultLogFont(&f);
  return f;
}

TEST(QrRichText, InsertAtCaretTakesTheFormatOfTheCharacterBefore) {
  struct Case {
    QString text;
    QString chars;
    int caret;
    QString want;
    int wantCaret;
  } cases[] = {
      {"[G]ab", "x", 0, "[G]xab", 1},      // after the leading codes: bold
      {"ab[G]cd", "x", 2, "abx[G]cd", 3},  // before the codes that follow: plain
      {"ab", "中", 1, "a中b", 3},
      {"中文", "x", 1, "中x文", 3},        // a double-byte character is never split
      {"ab", "xy", 9, "abxy", 4},          // a caret past the end is pulled back
      {"", "[G]x", 0, "[G]x", 1},          // codes in chars do not count
  };
  for (const Case& c : cases) {
    QString text = T(c.text);
    int caret = c.caret;
    CKvqrDoc::InsertAtCaret(&text, T(c.chars), &caret);
    EXPECT_EQ(R(text), R(T(c.want))) << R(T(c.text));
    EXPECT_EQ(caret, c.wantCaret) << R(T(c.text));
  }
}

TEST(QrRichText, DeleteCharsBeforeAndAfterTheCaret) {
  struct Case {
    QString text;
    int caret;
    int count;
    QString want;
    int wantCaret;
  } cases[] = {
      {"a[G]b", 2, -1, "a", 1},          // the code left behind the last character goes
      {"中a", 0, 1, "a", 0},             // a whole double-byte character after the caret
      {"a中b", 3, -1, "ab", 1},
      {"abc", 1, -2, "bc", 0},           // nothing before the caret stops it
      {"abc", 0, -1, "abc", 0},
      {"abc", 3, 1, "abc", 3},           // nothing after the caret
      {"[G]ab[H]cd", 2, 1, "[G]ab[H]d", 2},
      {"[G]a", 1, -1, "[G]", 0},         // a text of codes only keeps them
      {"a[G]", 1, -1, "", 0},
      {"ab", 1, 0, "ab", 1},
      {"ab[G][H]cd", 2, 1, "abd", 2},    // codes that change nothing disappear
      {"abcdef", 2, 3, "abf", 2},
  };
  for (const Case& c : cases) {
    QString text = T(c.text);
    int caret = c.caret;
    CKvqrDoc::DeleteChars(&text, &caret, c.count);
    EXPECT_EQ(R(text), R(T(c.want))) << R(T(c.text)) << " " << c.caret << " " << c.count;
    EXPECT_EQ(caret, c.wantCaret) << R(T(c.text)) << " " << c.caret << " " << c.count;
  }
}

TEST(QrRichText, CutTextRangeKeepsTheLookOfTheRest) {
  struct Case {
    QString text;
    int start, end;
    QString want;
    QString removed;
  } cases[] = {
      {"[G]abc[H]d", 1, 2, "[G]ac[H]d", "b"},
      {"[G]abc[H]d", 2, 1, "[G]ac[H]d", "b"},  // reversed range
      {"[G]abc", 0, 1, "[G]bc", "a"},          // leading codes are restored for the rest
      {"a[G]bc[H]d", 1, 3, "a[G][H]d", "bc"},
      {"ab[G]cd", 0, 2, "[G]cd", "ab"},
      {"a中b", 1, 3, "ab", "中"},
      {"abc", 1, 9, "a", "bc"},
      {"{Q255}ab", 0, 2, "", "ab"},
  };
  for (const Case& c : cases) {
    QString text = T(c.text);
    const QString removed = CKvqrDoc::CutTextRange(&text, c.start, c.end);
    EXPECT_EQ(R(CKvqrDoc::NormalizeFormatCodes(text)), R(CKvqrDoc::NormalizeFormatCodes(T(c.want))))
        << R(T(c.text)) << " " << c.start << "-" << c.end << " got " << R(text);
    EXPECT_EQ(removed, c.removed) << R(T(c.text));
  }
}


TEST(QrRichText, NormalizeKeepsEveryGroupInItsShortestForm) {
  struct Case {
    QString text;
    QString want;
  } cases[] = {
      {"[G][H]a", "a"},
      {"a[G]", "a"},
      {"[G]", "[G]"},                          // a text of codes only keeps its group
      {"[G]a[G]b", "[G]ab"},                   // a code that changes nothing goes
      {"a[G][A]b[H][B]c", "a[A][G]b[B][H]c"},  // the group in the fixed order
      {"{Q0}a", "a"},                          // the window-text colour at the start
      {"{P14}a{P20}b", "a{P20}b"},
      {"a[I]b", "ab"},
      {"{O宋体}a{O黑体}b", "a{O黑体}b"},
      {"中[G]文", "中[G]文"},
  };
  for (const Case& c : cases) EXPECT_EQ(R(CKvqrDoc::NormalizeFormatCodes(T(c.text))), R(T(c.want))) << R(T(c.text));
}

TEST(QrRichText, MakeFormatCodesInTheirFixedOrder) {
  const KvLogFont plain = Default();
  KvLogFont boldItalic = plain;
  boldItalic.lfWeight = 700;
  boldItalic.lfItalic = 1;
  EXPECT_EQ(R(CKvqrDoc::MakeFormatCodes(plain, boldItalic, 0, 255)), R(T("{Q255}[A][G]")));
  EXPECT_EQ(R(CKvqrDoc::MakeFormatCodes(boldItalic, plain, 255, 255)), R(T("[B][H]")));
  KvLogFont other = plain;
  other.lfHeight = 20;
  other.lfFaceName = "黑体";
  other.lfUnderline = 1;
  other.lfStrikeOut = 1;
  other.lfWeight = 600;  // only 700 counts as bold
  other.lfCharSet = 0;   // not written
  EXPECT_EQ(R(CKvqrDoc::MakeFormatCodes(plain, other, 5, 5)), R(T("{P20}{O黑体}[C][E]")));
  EXPECT_EQ(CKvqrDoc::MakeFormatCodes(plain, plain, 7, 7), "");
}

TEST(QrRichText, CodeValuesCoverageAndRemoval) {
  KvLogFont lf = Default();
  lf.lfHeight = 20;
  lf.lfFaceName = "黑体";
  EXPECT_EQ(R(CKvqrDoc::FillCodeValues(lf, 255, T("[O][P][Q][G]"))), R(T("{O黑体}{P20}{Q255}[G]")));
  EXPECT_EQ(R(CKvqrDoc::FillCodeValues(lf, 255, T("[G]"))), R(T("[G]")));

  struct Cover {
    QString head, codes;
    bool want;
  } covers[] = {
      {"[G]", "[G]", true}, {"[H]", "[G]", true},  {"[A]", "[B][G]", true}, {"[C]", "[G]", false},
      {"[E]", "[F]", true}, {"[P]", "{P20}", true}, {"[P]", "{Q1}", false}, {"", "[G]", false},
  };
  for (const Cover& c : covers) EXPECT_EQ(CKvqrDoc::IsCodeCovered(T(c.head), T(c.codes)), c.want) << R(T(c.head));

  struct Remove {
    QString text, codes, want;
  } removes[] = {
      {"a[G]b[H]c[A]d", "[H]", "abc[A]d"},
      {"{P20}a{O黑体}b", "{P14}", "a{O黑体}b"},
      {"a[G]b\x1b", "[G]", "ab\x1b"},          // a lone ESC at the end stays
      {"a\x1bPx[G]", "[G]", "a\x1bPx[G]"},     // a P without its FS ends the walk
      {"a[R]b[G]c", "[H]", "a[R]b[G]c"},       // so does a foreign code without FS
      {"a[K]b[G]c", "[H]", "a[K]bc"},          // below O: two characters
  };
  for (const Remove& r : removes)
    EXPECT_EQ(R(CKvqrDoc::RemoveCoveredCodes(T(r.text), T(r.codes))), R(T(r.want))) << R(T(r.text));
}

TEST(QrRichText, ApplyFormatToTextOverARangeAndAtTheCaret) {
  const KvLogFont lf = Default();
  struct Case {
    QString text;
    int start, end;
    QString codes;
    QString want;
  } cases[] = {
      {"abcd", 1, 3, "[G]", "a[G]bc[H]d"},
      {"abcd", 3, 1, "[G]", "a[G]bc[H]d"},
      {"a[G]bcd", 0, 4, "[H]", "abcd"},             // the covered bold goes inside the range
      {"a[G]bcd", 0, 2, "[H]", "ab[G]cd"},          // the rest keeps its look
      {"abcd", 0, 4, "[G]", "[G]abcd"},
      {"", 0, 0, "[G]", "[G]"},                     // an empty cell: typing goes on bold
      {"[G]ab", 0, 99, "[Q]", "{Q255}[G]ab"},       // leading codes in their order
      {"a中b", 1, 3, "[A]", "a[A]中[B]b"},
      {"a中b", 1, 2, "[A]", "a[A]中[B]b"},          // a double-byte character is never split
  };
  for (const Case& c : cases) {
    const QString got = CKvqrDoc::ApplyFormatToText(T(c.text), c.start, c.end, lf, 255, T(c.codes));
    EXPECT_EQ(R(got), R(T(c.want))) << R(T(c.text)) << " " << c.start << "-" << c.end;
  }
  // A caret in the middle of a text: nothing visible changes, and what is
  // typed there keeps the look of the character before it.
  QString text = CKvqrDoc::ApplyFormatToText("abcd", 2, 2, lf, 0, T("[G]"));
  EXPECT_EQ(CKvqrDoc::NormalizeFormatCodes(text), "abcd");
  int caret = 2;
  CKvqrDoc::InsertAtCaret(&text, "x", &caret);
  EXPECT_EQ(CKvqrDoc::NormalizeFormatCodes(text), "abxcd");
  // In an empty cell the next characters are bold.
  QString empty = CKvqrDoc::ApplyFormatToText("", 0, 0, lf, 0, T("[G]"));
  caret = 0;
  CKvqrDoc::InsertAtCaret(&empty, "x", &caret);
  EXPECT_EQ(R(empty), R(T("[G]x")));
}

TEST(QrRichText, TheMixedSetNamesWhatDiffersFromTheReference) {
  KvLogFont plain = Default();
  KvLogFont bold = plain;
  bold.lfWeight = 700;
  // The letters of the heads in the set, in their order.
  const auto letters = [](const QString& set) {
    QString out;
    for (qsizetype i = 0; i + 1 < set.size(); i += 2) {
      EXPECT_EQ(set[i].unicode(), 27);
      out += set[i + 1];
    }
    return out;
  };
  struct Case {
    QString text;
    int start, end;
    bool refBold;
    QString want;
  } cases[] = {
      {"ab[G]cd", 0, 4, false, "H"},    // a bold part against a plain start
      {"[G]ab[H]cd", 0, 4, true, "G"},  // a plain part against a bold start
      {"[G]ab[H]cd", 0, 2, true, ""},   // the range ends before the change
      {"a[A]b{P20}c", 0, 3, false, "BP"},
      {"[G]abc", 0, 3, false, "H"},     // the start itself differs
      {"abc", 2, 0, false, ""},
  };
  for (const Case& c : cases) {
    QString mixed;
    CKvqrDoc::CollectMixedCodes(T(c.text), c.start, c.end, c.refBold ? bold : plain, 0, &mixed);
    EXPECT_EQ(letters(mixed), c.want) << R(T(c.text));
  }
  QString set = T("[G]");
  CKvqrDoc::AddCodeHeads(&set, T("{P20}[G][A]"));
  EXPECT_EQ(R(set), R(T("[G][P][A]")));
  CKvqrDoc::AddCodeHeads(&set, "x[C]");  // codes must start with ESC
  EXPECT_EQ(R(set), R(T("[G][P][A]")));
}

// A document of rows x cols cells.
struct SheetDoc {
  CKvqrDoc doc;
  SheetDoc(int cols, int rows, const QStringList& cells) {
    CKvqrData& d = doc.m_qrData;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    d.m_arCell = cells;
    d.m_arNumFormat = QList<KvqrPair>(cells.size(), KvqrPair{-1, 0});
  }
  QString Cell(int col, int row) const { return doc.m_qrData.m_arCell[row * doc.m_qrData.m_nColNum + col]; }
  void SelectArea(int l, int t, int r, int b) { qrtest::SelectArea(doc.m_qrData, l, t, r, b); }
};

TEST(QrRichText, ApplyFormatOnAnAreaIsOneBlockRecord) {
  SheetDoc s(3, 3, {"a", "b", "c", "d", T("[G]e"), "f", "g", "h", "i"});
  s.SelectArea(2, 2, 1, 1);  // reversed corners
  const QStringList before = s.doc.m_qrData.m_arCell;
  EXPECT_TRUE(s.doc.ApplyFormat(Default(), 0, T("[G]")));
  EXPECT_EQ(R(s.Cell(1, 1)), R(T("[G]e")));
  EXPECT_EQ(R(s.Cell(2, 1)), R(T("[G]f")));
  EXPECT_EQ(R(s.Cell(1, 2)), R(T("[G]h")));
  EXPECT_EQ(R(s.Cell(2, 2)), R(T("[G]i")));
  EXPECT_EQ(s.Cell(0, 0), "a");
  ASSERT_EQ(s.doc.m_undoStack.size(), 1);
  const CKvqrUndoRec& rec = s.doc.m_undoStack.last();
  EXPECT_EQ(rec.nKind, UNDO_BLOCK);
  EXPECT_EQ(rec.nCaretChar, 0);
  // Undo gives every cell back.
  EXPECT_TRUE(s.doc.UndoStep(true));
  EXPECT_EQ(s.doc.m_qrData.m_arCell, before);
}

TEST(QrRichText, ApplyFormatOnSeveralAreasAndOnATextRange) {
  SheetDoc s(3, 1, {"ab", "cd", "ef"});
  s.SelectArea(2, 0, 2, 0);
  s.doc.m_qrData.m_arSelAreas = {KvqrRect{0, 0, 0, 0}};
  EXPECT_TRUE(s.doc.ApplyFormat(Default(), 0, T("[A]")));
  EXPECT_EQ(R(s.Cell(0, 0)), R(T("[A]ab")));
  EXPECT_EQ(s.Cell(1, 0), "cd");
  EXPECT_EQ(R(s.Cell(2, 0)), R(T("[A]ef")));
  EXPECT_EQ(s.doc.m_undoStack.size(), 1);
  EXPECT_EQ(s.doc.m_qrData.m_arSelAreas.size(), 1);  // the current area was not left behind

  CKvqrData& d = s.doc.m_qrData;
  d.m_arSelAreas.clear();
  d.m_nSelMode = 1;
  d.m_nCurCol = 1;
  d.m_nCaretChar = 1;
  d.m_nTextSelStart = 1;
  d.m_nTextSelEnd = 2;
  EXPECT_FALSE(s.doc.ApplyFormat(Default(), 0, T("[G]")));
  EXPECT_EQ(R(s.Cell(1, 0)), R(T("c[G]d")));
  ASSERT_EQ(s.doc.m_undoStack.size(), 2);
  EXPECT_EQ(s.doc.m_undoStack.last().nKind, UNDO_TEXT);
  EXPECT_EQ(s.doc.m_undoStack.last().text, "cd");
  EXPECT_EQ(s.doc.m_undoStack.last().nCaretChar, 1);

  // A read-only report is never reformatted.
  s.doc.m_bReadOnly = true;
  EXPECT_FALSE(s.doc.ApplyFormat(Default(), 0, T("[H]")));
  EXPECT_EQ(R(s.Cell(1, 0)), R(T("c[G]d")));
  EXPECT_EQ(s.doc.m_undoStack.size(), 2);
}

TEST(QrRichText, SelectionFormatAtTheCaretAndOverAreas) {
  SheetDoc s(2, 2, {T("a[G]b"), T("[G]c"), T("{P20}[G]d"), ""});
  CKvqrData& d = s.doc.m_qrData;
  KvLogFont lf;
  KvColorRef cr = 0;
  QString mixed;
  // The caret after "a": plain; after "ab": bold.
  d.m_nCaretChar = 1;
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(lf.lfWeight, 400);
  d.m_nCaretChar = 2;
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(mixed, "");
  // A text range from "a" to "b": the start's font and bold mixed in.
  d.m_nSelMode = 1;
  d.m_nTextSelStart = 2;
  d.m_nTextSelEnd = 0;
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(R(mixed), R(T("[H]")));
  // Areas: the anchor cell's start is the reference.
  s.SelectArea(1, 0, 1, 1);
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(mixed, "");  // the empty cell does not count
  s.SelectArea(0, 0, 1, 1);
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_TRUE(mixed.contains(T("[H]")));
  EXPECT_TRUE(mixed.contains(QString(QChar(27)) + "P"));
}

TEST(QrRichText, TheMixedSetStopsOnceEveryAttributeIsMixed) {
  // The first cell differs in all seven attributes; the rest are not read.
  const QString all = T("{Q255}{P20}{O黑体}[A][C][E][G]x");
  QStringList cells(3000, "y");
  cells[1] = all;
  SheetDoc s(1000, 3, cells);
  s.SelectArea(0, 0, 999, 2);
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  s.doc.GetSelectionFormat(&lf, &cr, &mixed);
  EXPECT_EQ(mixed.size(), 14);
}

TEST(QrRichText, PositionsSkipForeignCodesAsTheReaderDoes) {
  // ESC followed by a letter outside the code set: the ESC alone is
  // skipped, the letter counts as text.
  QString text = T("a[R]b");
  int v = 2;
  EXPECT_EQ(CKvqrDoc::StripFormatCodes(&text, &v), 3);
  EXPECT_EQ(text, "aR");
  EXPECT_EQ(v, 2);
  // A P code without its FS loses only the ESC.
  text = QString("\x1bP20x");
  v = 9;
  EXPECT_EQ(CKvqrDoc::StripFormatCodes(&text, &v), 5);
  EXPECT_EQ(text, "P20x");
  EXPECT_EQ(v, 4);
  // A double-byte character is passed whole.
  text = T("中[G]文");
  v = 1;
  EXPECT_EQ(CKvqrDoc::StripFormatCodes(&text, &v), 1);
  EXPECT_EQ(v, 2);
  v = 0;
  EXPECT_EQ(CKvqrDoc::SourceIndex(T("[G]{P20}ab"), &v), 7);
}

TEST(QrRichText, AreaHelpersAndHitTests) {
  SheetDoc s(4, 8, QStringList(32));
  s.doc.m_qrData.m_nSelMode = 2;
  const KvqrRect rows{0, 0, 3, 5};
  EXPECT_TRUE(s.doc.AreaContains(rows, -1, 5));
  EXPECT_FALSE(s.doc.AreaContains(rows, 2, -1));   // 5 is not the last row
  EXPECT_FALSE(s.doc.AreaContains(rows, -1, -1));
  const KvqrRect all{0, 0, 3, 7};
  EXPECT_TRUE(s.doc.AreaContains(all, 2, -1));
  EXPECT_TRUE(s.doc.AreaContains(all, -1, -1));
  s.SelectArea(3, 4, 1, 2);
  s.doc.m_qrData.m_arSelAreas = {KvqrRect{0, 7, 0, 7}};
  EXPECT_TRUE(s.doc.IsCellSelected(2, 3));
  EXPECT_TRUE(s.doc.IsCellSelected(0, 7));
  EXPECT_FALSE(s.doc.IsCellSelected(0, 6));
}

// Random texts of plain runs and well-formed codes: every edit keeps the
// visible text as expected and the look of every character it did not touch.
struct Look {
  KvLogFont font;
  KvColorRef colour = 0;
  bool operator==(const Look&) const = default;
};

// The look of each visible character of an ASCII text.
QList<Look> Looks(const QString& text) {
  QList<Look> looks;
  const int n = static_cast<int>(CKvqrDoc::GetPlainText(text).size());
  for (int p = 1; p <= n; ++p) {
    Look l;
    CKvqrDoc::ApplyFormatCodes(text, p, &l.font, &l.colour);
    looks.append(l);
  }
  return looks;
}

QString RandomText(std::mt19937& rng, bool chinese) {
  static const char* const kCodes[] = {"[A]", "[B]", "[C]", "[D]", "[E]", "[F]", "[G]", "[H]",
                                       "{P20}", "{P14}", "{Q255}", "{Q0}", "{O黑体}", "{O宋体}"};
  QString out;
  const int parts = static_cast<int>(rng() % 8);
  for (int i = 0; i < parts; ++i) {
    if (rng() % 2) {
      out += T(kCodes[rng() % std::size(kCodes)]);
    } else {
      const int len = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < len; ++k) out += chinese && rng() % 3 == 0 ? QString("中") : QString(QChar(char16_t(u'a' + rng() % 26)));
    }
  }
  return out;
}

TEST(QrRichText, EditsKeepTheLookOfWhatTheyDoNotTouch) {
  std::mt19937 rng(39);
  const KvLogFont lf = Default();
  for (int round = 0; round < 3000; ++round) {
    const QString text = RandomText(rng, false);
    const QString plain = CKvqrDoc::GetPlainText(text);
    const QList<Look> looks = Looks(text);
    const int n = static_cast<int>(plain.size());
    const std::string at = R(text);

    // The shortest form looks the same.
    EXPECT_EQ(Looks(CKvqrDoc::NormalizeFormatCodes(text)), looks) << at;
    EXPECT_EQ(CKvqrDoc::GetPlainText(CKvqrDoc::NormalizeFormatCodes(text)), plain) << at;

    // Inserting: the new character looks like the one before it.
    const int c = n ? static_cast<int>(rng() % (n + 1)) : 0;
    QString inserted = text;
    int caret = c;
    CKvqrDoc::InsertAtCaret(&inserted, "x", &caret);
    EXPECT_EQ(caret, c + 1) << at;
    EXPECT_EQ(CKvqrDoc::GetPlainText(inserted), plain.left(c) + "x" + plain.mid(c)) << at << " " << c;
    QList<Look> want = looks;
    if (c > 0) want.insert(c, looks[c - 1]);
    QList<Look> got = Looks(inserted);
    if (c == 0 && !got.isEmpty()) got.removeFirst();  // it takes the leading codes
    else if (c > 0) EXPECT_EQ(got, want) << at << " " << c;

    // Deleting either way.
    for (const int count : {-1, 1}) {
      QString deleted = text;
      int dc = c;
      CKvqrDoc::DeleteChars(&deleted, &dc, count);
      const int gone = count < 0 ? c - 1 : c;
      if (gone < 0 || gone >= n) {
        EXPECT_EQ(CKvqrDoc::GetPlainText(deleted), plain) << at;
        continue;
      }
      EXPECT_EQ(dc, gone) << at;
      EXPECT_EQ(CKvqrDoc::GetPlainText(deleted), plain.left(gone) + plain.mid(gone + 1)) << at << " " << c;
      QList<Look> rest = looks;
      rest.removeAt(gone);
      EXPECT_EQ(Looks(deleted), rest) << at << " " << c << " " << count;
    }

    // Cutting a range: the rest keeps its look.
    int s = n ? static_cast<int>(rng() % (n + 1)) : 0, e = n ? static_cast<int>(rng() % (n + 1)) : 0;
    QString cut = text;
    const QString removed = CKvqrDoc::CutTextRange(&cut, s, e);
    if (s > e) std::swap(s, e);
    EXPECT_EQ(removed, plain.mid(s, e - s)) << at;
    EXPECT_EQ(CKvqrDoc::GetPlainText(cut), plain.left(s) + plain.mid(e)) << at << " " << s << "-" << e;
    QList<Look> kept = looks.mid(0, s) + looks.mid(e);
    EXPECT_EQ(Looks(cut), kept) << at << " " << s << "-" << e;

    // Bold over a range: bold inside, the rest as it was.
    const QString bold = CKvqrDoc::ApplyFormatToText(text, s, e, lf, 0, T("[G]"));
    EXPECT_EQ(CKvqrDoc::GetPlainText(bold), plain) << at;
    QList<Look> boldWant = looks;
    for (int i = s; i < e; ++i) boldWant[i].font.lfWeight = 700;
    EXPECT_EQ(Looks(bold), boldWant) << at << " " << s << "-" << e;

    // The mixed set of the range against its first character.
    if (s < e) {
      QString mixed;
      CKvqrDoc::CollectMixedCodes(text, s, e, looks[s].font, looks[s].colour, &mixed);
      bool boldDiffers = false;
      for (int i = s; i < e; ++i) boldDiffers |= (looks[i].font.lfWeight == 700) != (looks[s].font.lfWeight == 700);
      EXPECT_EQ(mixed.contains(T(looks[s].font.lfWeight == 700 ? "[G]" : "[H]")), boldDiffers) << at << " " << s << "-" << e;
    }
  }
}

TEST(QrRichText, DoubleByteCharactersAreNeverSplit) {
  std::mt19937 rng(41);
  for (int round = 0; round < 2000; ++round) {
    const QString text = RandomText(rng, true);
    const QString plain = CKvqrDoc::GetPlainText(text);
    const int bytes = kvgbk::Length(plain);
    const int c = static_cast<int>(rng() % (bytes + 2));
    QString t = text;
    int caret = c;
    CKvqrDoc::DeleteChars(&t, &caret, rng() % 2 ? 1 : -1);
    const QString left = CKvqrDoc::GetPlainText(t);
    // Whole characters only, and the caret on a character boundary.
    EXPECT_TRUE(plain.startsWith(left.left(0)));
    EXPECT_LE(caret, kvgbk::Length(left)) << R(text);
    EXPECT_EQ(kvgbk::Length(kvgbk::Left(left, caret)), caret) << R(text) << " " << c;
    const QString bolded = CKvqrDoc::ApplyFormatToText(text, static_cast<int>(rng() % (bytes + 1)),
                                                       static_cast<int>(rng() % (bytes + 1)), Default(), 0, T("[G]"));
    EXPECT_EQ(CKvqrDoc::GetPlainText(bolded), plain) << R(text);
    QString cut = text;
    const QString removed = CKvqrDoc::CutTextRange(&cut, static_cast<int>(rng() % (bytes + 1)),
                                                   static_cast<int>(rng() % (bytes + 1)));
    EXPECT_EQ(kvgbk::Length(removed) + kvgbk::Length(CKvqrDoc::GetPlainText(cut)), bytes) << R(text);
  }
}

}  // namespace

// A text ending in a cut-off code (a lone ESC, an O, P or Q code without its
// FS) takes a new code without showing a code letter: the cut-off ESC goes
// before the splice. Applying italic to a lone ESC once gave ESC ESC A ESC A
// ESC A, whose visible text was "A".
TEST(QrRichText, ACutOffCodeNeverTurnsANewCodeIntoText) {
  KvLogFont lf = Default();
  const QString esc(QChar(27));
  struct Case {
    QString text;
    int start, end;
    QString codes, want;
  } cases[] = {
      {esc, 0, 0, T("[A]"), T("[A]")},
      {"ab" + esc, 0, 2, T("[G]"), T("[G]ab")},
      {"ab" + esc, 2, 2, T("[A]"), T("ab[A]")},
      {"ab" + esc + "P12", 0, 5, T("[A]"), T("[A]abP12")},  // the letter and value stay text, as shown
      // An ESC before a letter that starts no code goes the same way: bold
      // once turned ESC r x into ESC A B r x, showing "Brx".
      {esc + "rx", 0, 2, T("[G]"), T("[G]rx")},
      {"a" + esc + "Jb" + esc + "中", 0, 5, T("[A]"), T("[A]aJb中")},
  };
  for (const Case& c : cases) {
    const QString got = CKvqrDoc::ApplyFormatToText(c.text, c.start, c.end, lf, 0, c.codes);
    EXPECT_EQ(got, c.want) << R(c.text) << " -> " << R(got);
    QString visible = got;
    int all = 1000;
    CKvqrDoc::StripFormatCodes(&visible, &all);
    QString before = c.text;
    int all0 = 1000;
    CKvqrDoc::StripFormatCodes(&before, &all0);
    EXPECT_EQ(visible, before) << R(c.text);
  }
}

// Cut-off codes brought in by a paste or a report file are dropped; whole
// codes, and an ESC that is the letter of a code, stay.
TEST(QrRichText, PastedAndLoadedTextsLoseTheirCutOffCodes) {
  const QString esc(QChar(27));
  EXPECT_EQ(CKvqrData::DropCutFormatCodes("ab" + esc), "ab");
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(esc + "Pxy"), "Pxy");
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(T("[G]a{P20}b") + esc + "Q"), T("[G]a{P20}b") + "Q");
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(esc + esc), esc + esc);
  // An ESC before a character that starts no code: the ESC goes, the
  // character stays as text (the caret's positions count it so).
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(esc + "rx"), "rx");
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(T("[I]a") + esc + "Zb" + esc + "中" + esc + "z"), T("[I]a") + "Zb中z");
  EXPECT_EQ(CKvqrData::DropCutFormatCodes(T("{O黑体}[H]") + esc + "0"), T("{O黑体}[H]") + esc + "0");
  // Each part of a cell string by itself, the formulas as much as the master text.
  EXPECT_EQ(CKvqrData::DropCutFormatCodesOfCell("a" + esc + QChar(1) + "=A1" + esc), "a" + QString(QChar(1)) + "=A1");

  KvqrClipBlock block;
  ASSERT_TRUE(KvqrParseClipBlock("x" + esc + "\ty" + esc + "r\n", &block));
  EXPECT_EQ(block.lines.value(0), QStringList({"x", "yr"}));

  CKvqrData t;
  t.m_nRowNum = 1;
  t.m_nColNum = 2;
  t.m_arCell = {"a" + esc, esc + "rx"};
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  CKvArchiveWriter w(&out);
  t.WriteCells(w);
  w.Flush();
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  CKvArchiveReader r(&in);
  CKvqrData back;
  ASSERT_TRUE(back.ReadCells(r));
  EXPECT_EQ(back.m_arCell, QStringList({"a", "rx"}));
}
