#pragma once
// Pinyin initials of Chinese text, for type-ahead finding: "ZS" finds 张三.
//
// The 6,763 characters of GB2312 are covered: level-1 characters are stored
// in pinyin order, so a table of the first code of each letter gives theirs;
// level-2 characters (ordered by radical) have a table of their own. Other
// characters have no initial.
#include <QString>

// The text with every Chinese character of GB2312 replaced by its initial
// ("A"-"Z"); ASCII characters stay; other characters are dropped:
// "张三ab" gives "ZSab".
QString GetPinyinInitials(const QString& text);

// The initial of one character: a one-letter text "A"-"Z", "[" for the
// single strokes that have none, and the character itself when it is no
// GB2312 Chinese character (a symbol, or outside GB2312).
QString GetPinyinInitialOfChar(const QString& ch);
