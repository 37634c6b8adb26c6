#pragma once
// The program's resources by id: menus, accelerators, tool bars and the
// string table are C++ tables (kvmenus.cpp, kvaccels.cpp, kvtoolbars.cpp,
// kvstrings.cpp); pictures live in kvres.qrc. The framework builds widgets
// from them (framework/kvmenus.h); code that only needs a text or a picture
// calls the lookups here.
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "res/kvresid.h"

// One line of a menu table. The lines of a menu are its popups in order, each
// followed by its items one level deeper; a popup inside a popup nests the
// same way.
struct KvMenuLine {
  int depth;         // 0 for the popups of the menu bar
  int id;            // command id; kvMenuPopup for a popup; 0 for a separator
  const char* text;  // UTF-8; "&" marks the mnemonic, "\t" starts the key shown
};
inline constexpr int kvMenuPopup = -1;

struct KvMenuRes {
  int id;
  const KvMenuLine* lines;
  int count;
};

// One accelerator: a key in QKeySequence's portable form ("Ctrl+N", "F12").
struct KvAccelLine {
  const char* key;
  int command;
};

struct KvAccelRes {
  int id;
  const KvAccelLine* lines;
  int count;
};

// A tool bar: its buttons' command ids in order (0 for a separator) and one
// picture holding their images side by side, `imageWidth` pixels each, in the
// order of the buttons that are not separators. `maskRgb` (0xRRGGBB, or -1
// for none) is the colour that shows through.
struct KvToolBarRes {
  int id;
  int picture;
  int imageWidth;
  int maskRgb;
  const int* buttons;
  int count;
};

struct KvStringLine {
  int id;
  const char* text;  // UTF-8
};

// Lookups; null when the id has no table.
const KvMenuRes* KvFindMenu(int id);
const KvAccelRes* KvFindAccelerators(int id);
const KvToolBarRes* KvFindToolBar(int id);

// The string-table text of `id`; empty when there is none. Command ids may
// carry "prompt\ntip": KvLoadString gives the whole text.
QString KvLoadString(int id);
// A command's name as the user knows it: the tip of its string ("prompt\ntip"),
// else its prompt, else its first menu text without mnemonic and key; empty
// when none of these exists.
QString KvCommandName(int id);

// Pictures by id (null pixmap / empty icon when the id has none). An icon
// is the program's own picture of that id, else the icon theme's picture for
// it (the desktop's theme, else the one scripts/deps installs), else one
// drawn here (the report's edit states, span alignments, border presets).
QPixmap KvLoadBitmap(int id);
QIcon KvLoadIcon(int id);

// Makes the picture resources of this library available. The lookups call
// it themselves; it may be called any number of times.
void KvInitResources();
