#pragma once
// Fonts: the installed fonts that stand for the Chinese face names the
// program stores, and a QFont made from a stored font description.
#include <QFont>

#include "util/kvlogfont.h"

// Maps 宋体, 黑体, 楷体_GB2312 and 仿宋_GB2312 to installed CJK fonts, so that
// a stored face name never draws Chinese text as boxes. Called at start-up
// (and by test programs); calling it again does no harm.
void KvSetFontSubstitutions();

// The QFont of a stored font for drawing in device pixels: a positive
// lfHeight is the character cell height (ascent + descent), a negative one
// the character (em) height, 0 leaves Qt's default size; weight, italic,
// underline, strike-out and face as stored.
QFont KvCreateFont(const KvLogFont& lf);
