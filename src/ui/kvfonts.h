#pragma once
// Fonts: the installed fonts that stand for the Chinese face names the
// program stores, and a QFont made from a stored font description.
#include <QFont>
#include <QList>
#include <QStringList>

#include "util/kvlogfont.h"

// Maps 宋体, 黑体, 楷体_GB2312 and 仿宋_GB2312 to installed CJK fonts, so that
// a stored face name never draws Chinese text as boxes: once a
// QGuiApplication exists, through text-faithful copies of those fonts
// registered under the stored names (KvLoadTextFaithfulFaces), else (and
// for a face that could not be copied) through QFont substitutions. Called
// at start-up (and by test programs); calling it again does no harm.
void KvSetFontSubstitutions();

// Registers, for every style of the installed family `installed`, a copy of
// its face named `family` in which each glyph is reached from one character
// and no glyph substitution applies (ui/kvsfnt.h). A PDF written with it
// carries the characters drawn: Qt's PDF writer finds each glyph's
// character by looking the glyph up in the face's character map. Faces that
// need no change are left alone. The copy is a private mapping of the font
// file with a few tables and the table directory rewritten in it. Returns
// the application-font ids of the faces registered.
QList<int> KvLoadTextFaithfulFaces(const QString& installed, const QString& family);

// The QFont of a stored font for drawing in device pixels: a positive
// lfHeight is the character cell height (ascent + descent), a negative one
// the character (em) height, 0 leaves Qt's default size; weight, italic,
// underline, strike-out and face as stored.
QFont KvCreateFont(const KvLogFont& lf);
