#include "ui/kvsfnt.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "util/kvgbk.h"

namespace {

constexpr quint32 Tag(const char (&s)[5]) {
  return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8 | quint32(uchar(s[3]));
}

constexpr quint32 kMaxCodePoint = 0x10FFFF;

// Big-endian reads that never leave the buffer: a read outside it yields 0
// and marks the reader failed.
class Reader {
 public:
  Reader(const char* data, qsizetype size) : m_p(reinterpret_cast<const uchar*>(data)), m_n(quint64(size)) {}
  bool Has(quint64 offset, quint64 length) const { return offset <= m_n && length <= m_n - offset; }
  quint16 U16(quint64 offset) {
    if (!Has(offset, 2)) return Fail();
    return quint16(m_p[offset] << 8 | m_p[offset + 1]);
  }
  quint32 U32(quint64 offset) {
    if (!Has(offset, 4)) return Fail();
    return quint32(m_p[offset]) << 24 | quint32(m_p[offset + 1]) << 16 | quint32(m_p[offset + 2]) << 8 |
           quint32(m_p[offset + 3]);
  }
  bool Ok() const { return m_ok; }
  const char* Data() const { return reinterpret_cast<const char*>(m_p); }

 private:
  quint16 Fail() {
    m_ok = false;
    return 0;
  }
  const uchar* m_p;
  quint64 m_n;
  bool m_ok = true;
};

void Put16(QByteArray* out, quint32 v) {
  out->append(char(v >> 8));
  out->append(char(v));
}
void Write16(char* p, quint32 v) {
  p[0] = char(v >> 8);
  p[1] = char(v);
}
void Write32(char* p, quint32 v) {
  Write16(p, v >> 16);
  Write16(p + 2, v & 0xFFFF);
}

struct TableRecord {
  quint32 tag = 0, checksum = 0, offset = 0, length = 0;
  quint64 End() const { return quint64(offset) + length; }
};

// Code points first..last map to glyphs glyph, glyph + 1, ...
struct Group {
  quint32 first = 0, last = 0, glyph = 0;
};

// Appends a code point's glyph, merging runs of consecutive code points with
// consecutive glyphs.
void AddMapping(std::vector<Group>* groups, quint32 cp, quint32 glyph) {
  if (!groups->empty()) {
    Group& g = groups->back();
    if (g.last + 1 == cp && g.glyph + (cp - g.first) == glyph) {
      g.last = cp;
      return;
    }
  }
  groups->push_back({cp, cp, glyph});
}

// A format 12 subtable: groups strictly ascending, within Unicode, glyph ids
// within 16 bits.
bool ReadFormat12(Reader& r, quint64 at, quint64 room, std::vector<Group>* groups) {
  const quint32 length = r.U32(at + 4);
  const quint32 count = r.U32(at + 12);
  if (!r.Ok() || length > room || length < 16 || (quint64(length) - 16) / 12 < count) return false;
  quint64 next = 0;  // the lowest code point the next group may start at
  for (quint32 i = 0; i < count; ++i) {
    const quint64 rec = at + 16 + 12 * quint64(i);
    const quint32 first = r.U32(rec), last = r.U32(rec + 4), glyph = r.U32(rec + 8);
    if (!r.Ok() || first < next || first > last || last > kMaxCodePoint || glyph + quint64(last - first) > 0xFFFF)
      return false;
    next = quint64(last) + 1;
    groups->push_back({first, last, glyph});
  }
  return true;
}

// A format 4 subtable: segments ascending, glyph ids read through the
// subtable's own array only.
bool ReadFormat4(Reader& r, quint64 at, quint64 room, std::vector<Group>* groups) {
  const quint32 length = r.U16(at + 2);
  const quint32 segX2 = r.U16(at + 6);
  if (!r.Ok() || length > room || segX2 % 2 != 0 || 16 + 4 * quint64(segX2) > length) return false;
  const quint64 ends = at + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
  const quint64 subtableEnd = at + length;
  quint64 next = 0;
  for (quint32 s = 0; s < segX2 / 2; ++s) {
    const quint32 end = r.U16(ends + 2 * s), start = r.U16(starts + 2 * s);
    const quint32 delta = r.U16(deltas + 2 * s), rangeOffset = r.U16(ranges + 2 * s);
    if (!r.Ok() || start > end || start < next) return false;
    next = quint64(end) + 1;
    for (quint32 cp = start; cp <= end && cp != 0xFFFF; ++cp) {
      quint32 glyph;
      if (rangeOffset == 0) {
        glyph = (cp + delta) & 0xFFFF;
      } else {
        const quint64 pos = ranges + 2 * s + rangeOffset + 2 * quint64(cp - start);
        if (pos + 2 > subtableEnd) return false;
        glyph = r.U16(pos);
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (glyph != 0) AddMapping(groups, cp, glyph);
    }
  }
  return r.Ok();
}

// The face's Unicode character map, as groups ascending by code point: the
// full-range subtable when there is one, else the BMP one.
bool ReadCmap(Reader& r, const TableRecord& cmap, std::vector<Group>* groups) {
  const quint32 count = r.U16(cmap.offset + 2);
  if (!r.Ok() || 4 + 8 * quint64(count) > cmap.length) return false;
  int bestScore = 0;
  quint64 best = 0;
  for (quint32 i = 0; i < count; ++i) {
    const quint64 rec = cmap.offset + 4 + 8 * quint64(i);
    const quint32 platform = r.U16(rec), encoding = r.U16(rec + 2), offset = r.U32(rec + 4);
    if (!r.Ok()) return false;
    if (offset >= cmap.length) continue;
    const quint32 format = r.U16(cmap.offset + quint64(offset));
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    int score = 0;
    if (unicode && format == 12) score = 2;
    else if (unicode && format == 4) score = 1;
    if (score > bestScore) {
      bestScore = score;
      best = offset;
    }
  }
  if (!r.Ok() || bestScore == 0) return false;
  const quint64 at = cmap.offset + best, room = cmap.length - best;
  return bestScore == 2 ? ReadFormat12(r, at, room, groups) : ReadFormat4(r, at, room, groups);
}

// Whether a GSUB table substitutes glyphs in ordinary horizontal text: a
// feature that shapers apply by default has lookups. An unreadable table
// counts as substituting: leaving it out is harmless.
bool SubstitutesByDefault(Reader& r, const TableRecord& gsub) {
  static constexpr quint32 kDefaultOn[] = {Tag("ccmp"), Tag("locl"), Tag("rlig"), Tag("calt"),
                                           Tag("clig"), Tag("liga"), Tag("rclt"), Tag("rvrn")};
  const quint32 listOffset = r.U16(gsub.offset + 6);
  const quint32 count = r.U16(gsub.offset + quint64(listOffset));
  if (!r.Ok() || gsub.length < 10 || 2 + quint64(listOffset) + 6 * quint64(count) > gsub.length) return true;
  const quint64 list = gsub.offset + quint64(listOffset);
  for (quint32 i = 0; i < count; ++i) {
    const quint32 tag = r.U32(list + 2 + 6 * quint64(i));
    const quint32 featureOffset = r.U16(list + 6 + 6 * quint64(i));
    if (std::find(std::begin(kDefaultOn), std::end(kDefaultOn), tag) == std::end(kDefaultOn)) continue;
    if (quint64(listOffset) + featureOffset + 4 > gsub.length) return true;
    if (r.U16(list + featureOffset + 2) != 0) return true;
  }
  return !r.Ok();
}

// The BMP code points to leave out: of every group of code points sharing a
// glyph, all but the best-ranked one (ascending).
std::vector<quint32> SharedCodePoints(const std::vector<Group>& groups) {
  // Glyph ids are 16-bit: count the BMP code points of each glyph, then sort
  // only those of the glyphs reached more than once.
  std::vector<quint16> uses(0x10000, 0);
  auto eachBmp = [&](auto&& fn) {
    for (const Group& g : groups) {
      if (g.first > 0xFFFF) break;
      const quint32 last = std::min<quint32>(g.last, 0xFFFF);
      for (quint32 cp = g.first; cp <= last; ++cp) fn(cp, (g.glyph + (cp - g.first)) & 0xFFFF);
    }
  };
  eachBmp([&](quint32, quint32 glyph) {
    if (uses[glyph] < 2) ++uses[glyph];
  });
  std::vector<std::pair<quint32, quint32>> byGlyph;  // glyph, code point
  eachBmp([&](quint32 cp, quint32 glyph) {
    if (uses[glyph] > 1) byGlyph.emplace_back(glyph, cp);
  });
  std::sort(byGlyph.begin(), byGlyph.end());
  std::vector<quint32> dropped;
  for (size_t i = 0; i < byGlyph.size();) {
    size_t j = i + 1;
    while (j < byGlyph.size() && byGlyph[j].first == byGlyph[i].first) ++j;
    size_t keep = i;
    for (size_t k = i + 1; k < j; ++k)
      if (KvSfntCodePointRank(byGlyph[k].second) < KvSfntCodePointRank(byGlyph[keep].second)) keep = k;
    for (size_t k = i; k < j; ++k)
      if (k != keep) dropped.push_back(byGlyph[k].second);
    i = j;
  }
  std::sort(dropped.begin(), dropped.end());
  return dropped;
}

// A character map table with one format 12 subtable of the groups without
// the dropped code points.
QByteArray BuildCmap(const std::vector<Group>& groups, const std::vector<quint32>& dropped) {
  std::vector<Group> out;
  auto drop = dropped.begin();
  for (const Group& g : groups) {
    quint32 first = g.first;
    while (first <= g.last) {
      while (drop != dropped.end() && *drop < first) ++drop;
      const quint32 last = (drop != dropped.end() && *drop <= g.last) ? *drop - 1 : g.last;
      if (last + 1 > first) out.push_back({first, last, g.glyph + (first - g.first)});
      if (last == g.last) break;
      first = last + 2;  // past the dropped code point
    }
  }
  QByteArray cmap(qsizetype(20 + 16 + 12 * out.size()), Qt::Uninitialized);
  char* p = cmap.data();
  // Listed for the Unicode platform as well: FreeType gives a CFF face
  // without a Unicode-platform or Windows BMP entry a character map made up
  // from glyph names, which Qt would then take in place of this one.
  Write16(p, 0);        // version
  Write16(p + 2, 2);    // encoding records, one subtable
  Write16(p + 4, 0);    // Unicode
  Write16(p + 6, 4);    // full repertoire
  Write32(p + 8, 20);   // offset of the subtable
  Write16(p + 12, 3);   // Windows
  Write16(p + 14, 10);  // full Unicode
  Write32(p + 16, 20);
  Write16(p + 20, 12);  // format
  Write16(p + 22, 0);
  Write32(p + 24, quint32(16 + 12 * out.size()));
  Write32(p + 28, 0);  // language
  Write32(p + 32, quint32(out.size()));
  p += 36;
  for (const Group& g : out) {
    Write32(p, g.first);
    Write32(p + 4, g.last);
    Write32(p + 8, g.glyph);
    p += 12;
  }
  return cmap;
}

quint32 Checksum(const QByteArray& table) {
  quint32 sum = 0;
  for (qsizetype i = 0; i < table.size(); i += 4) {
    quint32 word = 0;
    for (int k = 0; k < 4; ++k) word = word << 8 | (i + k < table.size() ? uchar(table[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// A naming table of the face's own records but for its family names (the
// family, full and typographic or WWS names), with `family` as its family
// name in Windows US English.
bool BuildNames(Reader& r, const TableRecord& name, const QString& family, QByteArray* out) {
  struct Record {
    quint32 platform, encoding, language, id;
    QByteArray text;
  };
  const quint32 count = r.U16(name.offset + 2), storage = r.U16(name.offset + 4);
  if (!r.Ok() || 6 + 12 * quint64(count) > name.length || storage > name.length) return false;
  std::vector<Record> records;
  const char* base = r.Data() + name.offset + storage;
  for (quint32 i = 0; i < count; ++i) {
    const quint64 rec = name.offset + 6 + 12 * quint64(i);
    Record n{r.U16(rec), r.U16(rec + 2), r.U16(rec + 4), r.U16(rec + 6), {}};
    const quint32 length = r.U16(rec + 8), offset = r.U16(rec + 10);
    if (!r.Ok() || quint64(storage) + offset + length > name.length) return false;
    static constexpr quint32 kFamilyNames[] = {1, 4, 16, 17, 18, 21, 22};
    if (std::find(std::begin(kFamilyNames), std::end(kFamilyNames), n.id) != std::end(kFamilyNames)) continue;
    if (n.language >= 0x8000) continue;  // a language-tag record of format 1
    n.text = QByteArray(base + offset, length);
    records.push_back(std::move(n));
  }
  QByteArray utf16;
  for (QChar c : family) Put16(&utf16, c.unicode());
  records.push_back({3, 1, 0x409, 1, utf16});
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
  });
  QByteArray strings;
  out->clear();
  Put16(out, 0);
  Put16(out, quint32(records.size()));
  Put16(out, quint32(6 + 12 * records.size()));
  for (const Record& n : records) {
    if (strings.size() + n.text.size() > 0xFFFF) return false;
    Put16(out, n.platform);
    Put16(out, n.encoding);
    Put16(out, n.language);
    Put16(out, n.id);
    Put16(out, quint32(n.text.size()));
    Put16(out, quint32(strings.size()));
    strings += n.text;
  }
  *out += strings;
  return true;
}

bool Overlaps(quint64 a, quint64 aEnd, quint64 b, quint64 bEnd) { return a < bEnd && b < aEnd; }

}  // namespace

quint64 KvSfntCodePointRank(char32_t cp) {
  // The code page's own order of preference: its core set (GB 2312, both
  // bytes from 0xA1) is what text is usually typed in, its extension holds
  // rarer variants of the same signs (the division slash beside the
  // full-width solidus, radicals beside their characters).
  int codePage = 2;
  if (cp < 0x80) {
    codePage = 0;
  } else if (cp <= 0xFFFF && !QChar::isSurrogate(cp)) {
    const QByteArray bytes = kvgbk::SortKey(QString(QChar(char16_t(cp))));
    if (bytes.size() == 2) codePage = (uchar(bytes[0]) >= 0xA1 && uchar(bytes[1]) >= 0xA1) ? 0 : 1;
  }
  const bool radical = (cp >= 0x2E80 && cp <= 0x2FDF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                       (cp >= 0x2F800 && cp <= 0x2FA1F);
  const bool decomposed = QChar::decompositionTag(cp) != QChar::NoDecomposition;
  return quint64(codePage) << 40 | quint64(radical) << 39 | quint64(decomposed) << 38 | quint64(cp);
}

namespace {

// A face's table directory.
struct Face {
  bool collection = false;
  quint64 headerEnd = 0;  // a collection's header
  quint64 directory = 0, directoryEnd = 0;
  std::vector<TableRecord> tables;
  int cmapAt = -1, gsubAt = -1, nameAt = -1;
};

bool ReadFace(Reader& r, int faceIndex, Face* face) {
  if (faceIndex < 0) return false;
  face->collection = r.U32(0) == Tag("ttcf");
  if (face->collection) {
    const quint32 fonts = r.U32(8);
    if (!r.Ok() || quint32(faceIndex) >= fonts || !r.Has(12, 4 * quint64(fonts))) return false;
    face->directory = r.U32(12 + 4 * quint64(faceIndex));
    face->headerEnd = 12 + 4 * quint64(fonts);
  } else if (faceIndex != 0) {
    return false;
  }
  const quint32 version = r.U32(face->directory);
  if (version != 0x00010000 && version != Tag("OTTO") && version != Tag("true")) return false;
  const quint32 tableCount = r.U16(face->directory + 4);
  face->directoryEnd = face->directory + 12 + 16 * quint64(tableCount);
  if (!r.Ok() || tableCount == 0 || !r.Has(face->directory, face->directoryEnd - face->directory)) return false;
  if (face->collection && Overlaps(0, face->headerEnd, face->directory, face->directoryEnd)) return false;
  face->tables.resize(tableCount);
  for (quint32 i = 0; i < tableCount; ++i) {
    const quint64 rec = face->directory + 12 + 16 * quint64(i);
    TableRecord& t = face->tables[i];
    t = {r.U32(rec), r.U32(rec + 4), r.U32(rec + 8), r.U32(rec + 12)};
    if (!r.Ok() || !r.Has(t.offset, t.length)) return false;
    // A table over a directory or the collection's header is no font.
    if (Overlaps(t.offset, t.End(), face->directory, face->directoryEnd) ||
        (face->collection && Overlaps(t.offset, t.End(), 0, face->headerEnd)))
      return false;
    if (t.tag == Tag("cmap")) face->cmapAt = int(i);
    if (t.tag == Tag("GSUB")) face->gsubAt = int(i);
    if (t.tag == Tag("name")) face->nameAt = int(i);
  }
  return face->cmapAt >= 0;
}

}  // namespace

bool KvSfntReadCharacterMap(const char* data, qsizetype size, int faceIndex, std::map<char32_t, quint32>* map) {
  map->clear();
  if (!data || size < 12) return false;
  Reader r(data, size);
  Face face;
  std::vector<Group> groups;
  if (!ReadFace(r, faceIndex, &face) || !ReadCmap(r, face.tables[face.cmapAt], &groups)) return false;
  for (const Group& g : groups)
    for (quint64 cp = g.first; cp <= std::min<quint32>(g.last, 0xFFFF); ++cp)
      map->emplace(char32_t(cp), g.glyph + quint32(cp - g.first));
  return true;
}

bool KvSfntMakeOneCharPerGlyph(char* data, qsizetype size, int faceIndex, const QString& family,
                               KvSfntRewrite* result) {
  if (result) *result = KvSfntRewrite();
  if (!data || size < 12) return false;
  Reader r(data, size);
  Face face;
  if (!ReadFace(r, faceIndex, &face)) return false;
  const bool collection = face.collection;
  const quint64 headerEnd = face.headerEnd, directory = face.directory, directoryEnd = face.directoryEnd;
  const std::vector<TableRecord>& tables = face.tables;
  const int cmapAt = face.cmapAt, gsubAt = face.gsubAt;

  std::vector<Group> groups;
  if (!ReadCmap(r, tables[cmapAt], &groups)) return false;
  const std::vector<quint32> dropped = SharedCodePoints(groups);
  const bool dropSubstitutions = gsubAt >= 0 && SubstitutesByDefault(r, tables[gsubAt]);
  if (dropped.empty() && !dropSubstitutions) return false;
  // The new tables: the character map, and the names when the face is to
  // carry another family name.
  std::vector<std::pair<quint32, QByteArray>> made{{Tag("cmap"), BuildCmap(groups, dropped)}};
  if (!family.isEmpty()) {
    const int nameAt = face.nameAt;
    QByteArray names;
    if (nameAt < 0 || !BuildNames(r, tables[nameAt], family, &names)) return false;
    made.emplace_back(Tag("name"), names);
  }
  auto isMade = [&](quint32 tag) {
    return std::any_of(made.begin(), made.end(), [tag](const auto& m) { return m.first == tag; });
  };

  // They go where the tables they replace or the GSUB table lay, clear of
  // every table, directory and header that stays and of each other.
  std::vector<TableRecord> kept;
  for (int i = 0; i < int(tables.size()); ++i)
    if (!(dropSubstitutions && i == gsubAt)) kept.push_back(tables[i]);
  std::vector<std::pair<quint64, quint64>> placed;  // offset, end of each made table
  auto clear = [&](quint64 at, quint64 end) {
    if (Overlaps(at, end, directory, directoryEnd) || (collection && Overlaps(at, end, 0, headerEnd))) return false;
    for (const TableRecord& t : kept)
      if (!isMade(t.tag) && Overlaps(at, end, t.offset, t.End())) return false;
    for (const auto& p : placed)
      if (Overlaps(at, end, p.first, p.second)) return false;
    return true;
  };
  std::vector<TableRecord> spots;
  for (int i = 0; i < int(tables.size()); ++i)
    if (isMade(tables[i].tag) || (dropSubstitutions && i == gsubAt)) spots.push_back(tables[i]);
  std::vector<quint32> offsets;
  for (const auto& m : made) {
    const quint64 length = quint64(m.second.size());
    bool found = false;
    for (const TableRecord& spot : spots) {
      // Right after what was placed in the spot already, aligned to 4.
      quint64 at = (quint64(spot.offset) + 3) & ~quint64(3);
      for (const auto& p : placed)
        if (p.first >= spot.offset && p.second <= spot.End()) at = std::max(at, (p.second + 3) & ~quint64(3));
      if (at + length <= spot.End() && clear(at, at + length)) {
        placed.emplace_back(at, at + length);
        offsets.push_back(quint32(at));
        found = true;
        break;
      }
    }
    if (!found) return false;
  }

  // Everything is checked: write the tables, the directory (in place, never
  // longer than before) and, for a collection, a header of this face alone.
  for (size_t i = 0; i < made.size(); ++i)
    std::memcpy(data + offsets[i], made[i].second.constData(), size_t(made[i].second.size()));
  const quint32 count = quint32(kept.size());
  quint32 selector = 0;
  while ((2u << selector) <= count) ++selector;
  const quint32 searchRange = 16u << selector;
  char* dir = data + directory;
  Write16(dir + 4, count);
  Write16(dir + 6, searchRange);
  Write16(dir + 8, selector);
  Write16(dir + 10, count * 16 - searchRange);
  for (quint32 i = 0; i < count; ++i) {
    TableRecord t = kept[i];
    for (size_t m = 0; m < made.size(); ++m)
      if (made[m].first == t.tag) t = {t.tag, Checksum(made[m].second), offsets[m], quint32(made[m].second.size())};
    char* rec = dir + 12 + 16 * i;
    Write32(rec, t.tag);
    Write32(rec + 4, t.checksum);
    Write32(rec + 8, t.offset);
    Write32(rec + 12, t.length);
  }
  if (collection) {
    Write32(data + 4, 0x00010000);
    Write32(data + 8, 1);
    Write32(data + 12, quint32(directory));
  }
  if (result) {
    result->droppedCodePoints = int(dropped.size());
    result->droppedSubstitutions = dropSubstitutions;
  }
  return true;
}
