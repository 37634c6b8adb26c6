#pragma once
// A font description as the program stores and exchanges it: height in
// logical units (negative: character height), weight 400 normal / 700 bold,
// character set 134 for simplified Chinese, and the face name as stored (the
// font substitutions set at start-up map Chinese face names to installed
// fonts when a QFont is made).
#include <QString>
#include <QtGlobal>

// A stored colour: 0x00BBGGRR.
using KvColorRef = quint32;

struct KvLogFont {
  int lfHeight = 0;
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 0;
  int lfItalic = 0;
  int lfUnderline = 0;
  int lfStrikeOut = 0;
  int lfCharSet = 0;
  int lfOutPrecision = 0;
  int lfClipPrecision = 0;
  int lfQuality = 0;
  int lfPitchAndFamily = 0;
  QString lfFaceName;

  bool operator==(const KvLogFont&) const = default;
};
