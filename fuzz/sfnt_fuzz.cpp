// The face rewrite that gives each glyph one character, on a font file: the
// first byte picks the face and whether the face is renamed, the rest is the
// file. After a rewrite the face
// reads back with no glyph shared by two BMP code points, and a second
// rewrite finds nothing to do.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "fuzzsupport.h"
#include "ui/kvsfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  const uint8_t head = in.Take<uint8_t>();
  const int face = head % 4;
  const QString family = (head & 4) ? QStringLiteral("宋体") : QString();
  QByteArray font = in.RestBytes();
  std::map<char32_t, quint32> map;
  KvSfntReadCharacterMap(font.constData(), font.size(), face, &map);
  if (!KvSfntMakeOneCharPerGlyph(font.data(), font.size(), face, family)) return 0;
  if (!KvSfntReadCharacterMap(font.constData(), font.size(), 0, &map)) std::abort();
  std::set<quint32> glyphs;
  for (const auto& [cp, glyph] : map)
    if (cp <= 0xFFFF && !glyphs.insert(glyph).second) std::abort();
  if (KvSfntMakeOneCharPerGlyph(font.data(), font.size(), 0)) std::abort();
  return 0;
}
