// The face rewrite that gives each glyph one character: on small fonts built
// here (a single font and a collection, both character-map formats), on
// malformed ones, and on the installed faces through a PDF.
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <tuple>
#include <vector>

#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"
#include "ui/kvsfnt.h"

// Texts in failures as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

void Put16(QByteArray* b, quint32 v) {
  b->append(char(v >> 8));
  b->append(char(v));
}
void Put32(QByteArray* b, quint32 v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

using CharMap = std::map<char32_t, quint32>;
using Tables = std::vector<std::pair<QByteArray, QByteArray>>;  // tag, data (sorted by tag)

// A cmap table with one format 12 subtable.
QByteArray Cmap12(const CharMap& map) {
  QByteArray sub;
  Put16(&sub, 12);
  Put16(&sub, 0);
  Put32(&sub, quint32(16 + 12 * map.size()));
  Put32(&sub, 0);
  Put32(&sub, quint32(map.size()));
  for (const auto& [cp, glyph] : map) {
    Put32(&sub, cp);
    Put32(&sub, cp);
    Put32(&sub, glyph);
  }
  QByteArray cmap;
  Put16(&cmap, 0);
  Put16(&cmap, 1);
  Put16(&cmap, 3);
  Put16(&cmap, 10);
  Put32(&cmap, 12);
  return cmap + sub;
}

// A cmap table with one format 4 subtable: a segment per code point (BMP only).
QByteArray Cmap4(const CharMap& map) {
  std::vector<std::pair<quint32, quint32>> segs(map.begin(), map.end());
  segs.emplace_back(0xFFFF, 0);
  const quint32 n = quint32(segs.size());
  QByteArray sub;
  Put16(&sub, 4);
  Put16(&sub, 16 + 8 * n);
  Put16(&sub, 0);
  Put16(&sub, 2 * n);
  Put16(&sub, 0);
  Put16(&sub, 0);
  Put16(&sub, 0);
  for (auto& s : segs) Put16(&sub, s.first);  // ends
  Put16(&sub, 0);
  for (auto& s : segs) Put16(&sub, s.first);  // starts
  for (auto& s : segs) Put16(&sub, s.first == 0xFFFF ? 1 : (s.second - s.first) & 0xFFFF);  // deltas
  for (quint32 i = 0; i < n; ++i) Put16(&sub, 0);  // range offsets
  QByteArray cmap;
  Put16(&cmap, 0);
  Put16(&cmap, 1);
  Put16(&cmap, 3);
  Put16(&cmap, 1);
  Put32(&cmap, 12);
  return cmap + sub;
}

// A GSUB table with one feature of that tag and that many lookups.
QByteArray Gsub(const char* tag, int lookups, int padding = 0) {
  QByteArray g;
  Put32(&g, 0x00010000);
  Put16(&g, 10);  // script list (empty)
  Put16(&g, 12);  // feature list
  Put16(&g, 0);   // lookup list
  Put16(&g, 0);   // the empty script list
  Put16(&g, 1);   // one feature
  g.append(tag, 4);
  Put16(&g, 8);  // its table, from the feature list
  Put16(&g, 0);
  Put16(&g, quint32(lookups));
  for (int i = 0; i < lookups; ++i) Put16(&g, quint32(i));
  return g + QByteArray(padding, '\0');
}

// The tables laid out after one or more directories; a collection when more
// than one face is given.
QByteArray Build(const std::vector<Tables>& faces) {
  const bool collection = faces.size() > 1;
  quint64 at = collection ? 12 + 4 * faces.size() : 0;
  std::vector<quint64> dirs;
  for (const Tables& t : faces) {
    dirs.push_back(at);
    at += 12 + 16 * t.size();
  }
  QByteArray body;
  std::vector<std::vector<quint32>> offsets(faces.size());
  for (size_t f = 0; f < faces.size(); ++f)
    for (const auto& [tag, data] : faces[f]) {
      offsets[f].push_back(quint32(at + body.size()));
      body += data + QByteArray((4 - data.size() % 4) % 4, '\0');
    }
  QByteArray out;
  if (collection) {
    out += "ttcf";
    Put32(&out, 0x00010000);
    Put32(&out, quint32(faces.size()));
    for (quint64 d : dirs) Put32(&out, quint32(d));
  }
  for (size_t f = 0; f < faces.size(); ++f) {
    const quint32 n = quint32(faces[f].size());
    Put32(&out, 0x00010000);
    Put16(&out, n);
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 0);
    for (quint32 i = 0; i < n; ++i) {
      out += faces[f][i].first;
      Put32(&out, 0);
      Put32(&out, offsets[f][i]);
      Put32(&out, quint32(faces[f][i].second.size()));
    }
  }
  return out + body;
}

CharMap ReadMap(const QByteArray& font, int face = 0) {
  CharMap map;
  EXPECT_TRUE(KvSfntReadCharacterMap(font.constData(), font.size(), face, &map));
  return map;
}

// 欠 and its Kangxi radical, ① and a dingbat, the full-width solidus and the
// division slash, 尢 with a radical of each block and a compatibility
// ideograph, and the letter A on a glyph of its own.
const CharMap kShared = {{0x2F4B, 5}, {0x6B20, 5},  {0x2460, 6}, {0x2780, 6}, {0xFF0F, 8},
                         {0x2215, 8}, {0x2E90, 9},  {0x2F2A, 9}, {0x5C22, 9}, {0x5140, 10},
                         {0xFA0C, 10}, {0x41, 11}};
const CharMap kKept = {{0x6B20, 5}, {0x2460, 6}, {0xFF0F, 8}, {0x5C22, 9}, {0x5140, 10}, {0x41, 11}};

TEST(SfntRewrite, KeepsTheDrawnCharacterOfEverySharedGlyphAndDropsSubstitutions) {
  struct Case {
    const char* what;
    QByteArray cmap;
    QByteArray gsub;  // empty: none
    CharMap expected;
    int dropped;
    bool substitutions;
  } cases[] = {
      {"format 12, no GSUB", Cmap12(kShared), {}, kKept, 6, false},
      {"format 4, GSUB with a ligature", Cmap4(kShared), Gsub("liga", 1), kKept, 6, true},
      {"format 12, GSUB with vertical forms only", Cmap12(kShared), Gsub("vert", 2), kKept, 6, false},
      {"one glyph per character, GSUB with locl", Cmap12(kKept), Gsub("locl", 1, 400), kKept, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tables tables{{"cmap", c.cmap}, {"head", QByteArray(54, 'h')}};
    if (!c.gsub.isEmpty()) tables.insert(tables.begin(), {"GSUB", c.gsub});
    QByteArray font = Build({tables});
    KvSfntRewrite result;
    ASSERT_TRUE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 0, QString(), &result));
    EXPECT_EQ(result.droppedCodePoints, c.dropped);
    EXPECT_EQ(result.droppedSubstitutions, c.substitutions);
    EXPECT_EQ(ReadMap(font), c.expected);
    // The directory lists what stays: the head table as it was, no GSUB
    // when it substituted.
    EXPECT_EQ(font.indexOf(QByteArray(54, 'h')) >= 0, true);
    EXPECT_EQ(font.left(12 + 16 * 3).contains("GSUB"), !c.gsub.isEmpty() && !c.substitutions);
    // Done once, there is nothing left to do.
    EXPECT_FALSE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 0));
  }
  // Nothing shared and nothing substituted: left alone.
  QByteArray plain = Build({{{"cmap", Cmap12(kKept)}}});
  const QByteArray before = plain;
  EXPECT_FALSE(KvSfntMakeOneCharPerGlyph(plain.data(), plain.size(), 0));
  EXPECT_EQ(plain, before);
}

TEST(SfntRewrite, AFaceOfACollectionBecomesAFileOfItsOwn) {
  const CharMap first = {{0x41, 3}, {0x42, 4}};
  QByteArray font = Build({{{"cmap", Cmap12(first)}}, {{"GSUB", Gsub("ccmp", 1)}, {"cmap", Cmap12(kShared)}}});
  EXPECT_EQ(ReadMap(font, 0), first);
  EXPECT_EQ(ReadMap(font, 1), kShared);
  ASSERT_TRUE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 1));
  EXPECT_EQ(ReadMap(font, 0), kKept);
  CharMap none;
  EXPECT_FALSE(KvSfntReadCharacterMap(font.constData(), font.size(), 1, &none));
}

TEST(SfntRewrite, UnreadableOrCrampedFacesAreLeftUntouched) {
  const QByteArray good = Build({{{"GSUB", Gsub("liga", 1)}, {"cmap", Cmap12(kShared)}}});
  std::vector<std::pair<const char*, QByteArray>> bad;
  // Every cut of a good font.
  for (int n = 0; n < good.size(); n += 7) bad.emplace_back("cut", good.left(n));
  // Groups out of order, a format 4 glyph array outside its subtable, a table
  // past the end.
  QByteArray unordered = Cmap12({{0x41, 3}, {0x42, 4}});
  unordered.replace(28, 4, QByteArray("\0\0\0\x50", 4));  // first group starts after the second
  bad.emplace_back("unordered groups", Build({{{"cmap", unordered}}}));
  QByteArray outside = Cmap4({{0x41, 3}});
  outside[12 + 16 + 6 * 2 + 1] = char(0x7F);  // the first segment's range offset
  bad.emplace_back("range offset outside", Build({{{"cmap", outside}}}));
  QByteArray past = good;
  past.replace(12 + 16 + 12, 4, QByteArray("\0\x10\0\0", 4));  // cmap length 1 MB
  bad.emplace_back("table past the end", past);
  // The new map is longer than the old one and there is no GSUB to take it.
  CharMap scattered = {{0x2F4B, 5}, {0x6B20, 5}};
  for (quint32 i = 0; i < 8; ++i) scattered.emplace(0x41 + i, 20 + 2 * i);
  bad.emplace_back("no room", Build({{{"cmap", Cmap4(scattered)}}}));
  for (auto& [what, font] : bad) {
    SCOPED_TRACE(std::string(what) + " " + std::to_string(font.size()));
    const QByteArray before = font;
    EXPECT_FALSE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 0));
    EXPECT_EQ(font, before);
  }
  QByteArray font = good;
  EXPECT_FALSE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 1));  // no such face
  EXPECT_FALSE(KvSfntMakeOneCharPerGlyph(font.data(), font.size(), -1));
  EXPECT_EQ(font, good);
}

// The installed faces of the stored face names, each weight, through Qt's
// PDF writer: every character comes back as drawn.
TEST(SfntRewrite, PdfTextOfTheInstalledFacesIsTheTextDrawn) {
  const QString dir = kvtest::NewTempDir("sfnt");
  const QString path = dir + "/faces.pdf";
  const QStringList lines = {"欠费客户明细表", "R3C2", "月：0123456789", "户", "①／〈民〉"};
  {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    int y = 400;
    for (const char* face : {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"})
      for (bool bold : {false, true}) {
        QFont font(QString::fromUtf8(face));
        font.setPixelSize(120);
        font.setBold(bold);
        painter.setFont(font);
        painter.drawText(200, y, lines.join(u' '));
        y += 300;
      }
  }
  const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
  ASSERT_TRUE(pdf.ok);
  QStringList expected;
  for (int i = 0; i < 8; ++i) expected += lines;
  EXPECT_EQ(pdf.TextsOfPage(0).join(u' ').toStdString(), expected.join(u' ').toStdString());
  // Drawn in the installed faces' own glyphs, one embedded font per face.
  const QString fonts = kvtest::PdfFontList(path);
  for (const char* name : {"NotoSerifCJKsc-Regular", "NotoSerifCJKsc-Bold", "NotoSansCJKsc-Regular",
                           "NotoSansCJKsc-Bold", "UKaiCN", "UMingCN"})
    EXPECT_EQ(fonts.count(QString::fromLatin1(name) + u' '), 1) << name << "\n" << fonts.toStdString();
  EXPECT_EQ(fonts.count(u'\n'), 2 + 6) << fonts.toStdString();
}

}  // namespace
