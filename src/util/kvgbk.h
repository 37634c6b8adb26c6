#pragma once
// The one place that measures and cuts text in bytes of the Chinese code page.
//
// Text is held as Unicode, but field widths, fixed-width files, stored caret
// positions and several formula functions count GBK bytes: one byte for
// ASCII, two for a GBK character. A character outside GBK counts as its
// GB18030 length (four bytes for most). Cutting never splits a character.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kvgbk {

// Bytes `text` takes in GBK.
int Length(QStringView text);
// Bytes of the character that starts at text[index] (a surrogate pair is one character).
int CharLength(QStringView text, qsizetype index);
// Number of QChar units (from the start) of the character at `index`: 1 or 2.
int CharUnits(QStringView text, qsizetype index);

// Length of the encoded character that starts at gbk[pos]: 1 below 0x80; a
// byte of 0x80 or more starts a two-byte character, or a four-byte one when
// the next byte is a digit 0x30-0x39 (GB18030). The length may reach past
// the end when the bytes were cut inside a character.
int EncodedCharLength(QByteArrayView gbk, qsizetype pos);

// Converts between Unicode and GBK bytes (GB18030, a superset of GBK).
QByteArray Encode(QStringView text);
QString Decode(const QByteArray& bytes);

// The longest start of `text` that fits in `bytes` bytes, never splitting a character.
QString Left(const QString& text, int bytes);
// The longest end of `text` that fits in `bytes` bytes, never splitting a character.
QString Right(const QString& text, int bytes);
// The characters that lie wholly from byte `start` (0-based) for `bytes`
// bytes (all the rest when `bytes` < 0). A character that straddles either
// edge is left out.
QString Mid(const QString& text, int start, int bytes = -1);

// Sort weight of a code point: its GB18030 bytes left-aligned in 32 bits, so
// that comparing weights orders texts as their GBK bytes would (ASCII first,
// then the GBK characters, level-1 Hanzi in pinyin order).
quint32 SortWeight(char32_t codePoint);
// The text's GBK bytes (GB18030 for characters outside GBK, a surrogate
// pair as one character): comparing keys as bytes orders the texts as the
// code page does. Made from tables, for sorting many texts.
QByteArray SortKey(QStringView text);

// Index in `text` (QChar units) of the character holding byte `byteOffset`;
// text.size() when the offset lies at or past the end.
qsizetype IndexOfByte(QStringView text, int byteOffset);
// Byte offset at which the character at QChar index `index` starts.
int ByteOffsetOf(QStringView text, qsizetype index);

}  // namespace kvgbk
