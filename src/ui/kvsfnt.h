#pragma once
// One face of an OpenType/TrueType font file (a single font or a member of a
// collection) turned, in place, into a face from which every glyph it draws
// leads back to exactly one character.
//
// Why: Qt's PDF writer gives each embedded font a ToUnicode map built by
// looking, for every glyph drawn, for the first BMP code point whose
// character-map entry names that glyph. A CJK face that shares one glyph
// between 欠 and the Kangxi radical ⽋ (U+2F4B) then writes the radical, and a
// glyph that only a substitution reaches (the Latin digits that 'locl' swaps
// after a letter in the Noto CJK faces) gets no character at all. The
// rewritten face keeps one code point per glyph (the one the program draws:
// see KvSfntCodePointRank) and no glyph substitutions; outlines, metrics and
// positioning stay as they are, so text looks and measures the same.
//
// The bytes are outside input: every count, offset and length is checked
// against the buffer before use, and nothing is written unless the whole
// rewrite fits.
#include <QString>
#include <QtGlobal>

#include <map>

struct KvSfntRewrite {
  int droppedCodePoints = 0;     // BMP code points taken out of the character map
  bool droppedSubstitutions = false;  // the GSUB table is left out
};

// Rewrites face `faceIndex` of the font file held in data[0..size) (a
// writable copy, e.g. a private mapping) so that the buffer becomes a font
// file of that one face: the character map keeps, of the BMP code points
// that share a glyph, only the best-ranked one, and a GSUB table with
// substitutions that apply to ordinary horizontal text is left out. When
// `family` is given, the face is named so (its other family names left
// out), so that it can be registered beside the face it was made from
// without the two standing for each other. New tables are written where the
// old ones or the GSUB table lay. Returns true when the buffer was
// rewritten; false when the face needs no change or cannot be read or
// rewritten, and the buffer is then untouched.
bool KvSfntMakeOneCharPerGlyph(char* data, qsizetype size, int faceIndex, const QString& family = QString(),
                               KvSfntRewrite* result = nullptr);

// Order of preference among code points that share one glyph (lower wins):
// a character of the program's code page's core set (GB 2312) before one of
// the rest of GBK before one outside it, then one outside the radical and
// compatibility-ideograph blocks, then one without a Unicode decomposition,
// then the lower code point.
quint64 KvSfntCodePointRank(char32_t cp);

// The BMP part of the Unicode character map of face `faceIndex` (code point
// to glyph, the part Qt's PDF writer looks glyphs up in), as the rewrite
// reads it; false when it cannot be read.
bool KvSfntReadCharacterMap(const char* data, qsizetype size, int faceIndex, std::map<char32_t, quint32>* map);
