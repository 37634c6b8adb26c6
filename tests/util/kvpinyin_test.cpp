// Pinyin initials and private clipboard formats.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "util/kvclipboard.h"
#include "util/kvgbk.h"
#include "util/kvpinyin.h"

namespace {

TEST(Pinyin, InitialsOfText) {
  struct Case {
    const char* text;
    const char* initials;
  } cases[] = {
      {"张三ab", "ZSab"},
      {"啊", "A"},    // 0xB0A1, the first level-1 character
      {"座", "Z"},    // 0xD7F9, the last
      {"亍", "C"},    // 0xD8A1, the first level-2 character
      {"丨", ""},     // a stroke without an initial
      {"，", ""},     // full-width comma, zone 3
      {"123 xyz", "123 xyz"},
      {"丂", ""},     // GBK but not GB2312 (lead byte below 0xA1)
      {"𠀀a", "a"},   // outside GBK altogether
      {"晴川宇数据", "QCYSJ"},
      {"齄", "Z"},    // 0xF7FE, the last level-2 character
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPinyinInitials(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

TEST(Pinyin, FirstRowOfTheLevel2Table) {
  const QString chars = QStringLiteral("亍丌兀丐廿卅丕亘丞鬲孬噩丨禺丿匕乇夭爻卮");
  QString initials;
  for (QChar c : chars) initials += GetPinyinInitialOfChar(QString(c));
  EXPECT_EQ(initials, "CJWGNSPGCGNE[Y[BTYYZ");
}

TEST(Pinyin, InitialOfOneCharacter) {
  EXPECT_EQ(GetPinyinInitialOfChar("张"), "Z");
  EXPECT_EQ(GetPinyinInitialOfChar("丿"), "[");
  EXPECT_EQ(GetPinyinInitialOfChar("，"), "，");  // no Chinese character: itself
  EXPECT_EQ(GetPinyinInitialOfChar("丂"), "丂");
  // Every GB2312 character has a letter or "[": zone 16 to 87.
  for (int lead = 0xB0; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail > 0xF9) continue;  // zone 55 ends at 5589
      const QString ch = kvgbk::Decode(QByteArray().append(char(lead)).append(char(trail)));
      const QString initial = GetPinyinInitialOfChar(ch);
      ASSERT_EQ(initial.size(), 1) << std::hex << lead << trail;
      ASSERT_TRUE((initial[0] >= u'A' && initial[0] <= u'Z') || initial[0] == u'[') << std::hex << lead << trail;
    }
}

TEST(Clipboard, PrivateFormatsAreKeptApart) {
  EXPECT_EQ(KvClipboardMimeType(512), "application/x-qcfee-clip-512");
  ASSERT_TRUE(SetClipboardText(QStringLiteral("复制/data/2026.wtd\n101\n"), 512));
  QString out = "old";
  EXPECT_TRUE(GetClipboardText(out, 512));
  EXPECT_EQ(out, "复制/data/2026.wtd\n101\n");
  EXPECT_TRUE(IsClipboardFormatAvailable(512));
  EXPECT_FALSE(IsClipboardFormatAvailable(523));
  out = "old";
  EXPECT_FALSE(GetClipboardText(out, 523));
  EXPECT_EQ(out, "");

  // A text ends at its first zero.
  auto* data = new QMimeData;
  data->setData(KvClipboardMimeType(537), QByteArray("ab\0cd", 5));
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(GetClipboardText(out, 537));
  EXPECT_EQ(out, "ab");
  EXPECT_FALSE(IsClipboardFormatAvailable(512));  // replaced
}

}  // namespace
