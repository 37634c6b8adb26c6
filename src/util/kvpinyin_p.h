#pragma once
// The level-2 table of kvpinyin.cpp (data in kvpinyindata.cpp).
inline constexpr int kvPinyinLevel2Count = 3008;
extern const char kvPinyinLevel2[kvPinyinLevel2Count + 1];
