// Editing texts that carry format codes: insert, delete, cut, the shortest
// form of codes, applying a font change and the mixed set of a selection.
#include <gtest/gtest.h>

#include "report/view/kvqrdoc.h"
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

}  // namespace
