#pragma once
// Input masks: the short texts that say what a field accepts.
//
// A mask begins with a keyword; two integer limits travel beside it:
//   "NUMBER [low [high]]"  a number text (optional "-", digits, one ".");
//                          limit1 = most integer digits (<= 0: any),
//                          limit2 = decimals (0 none, < 0 any, > 0 at most);
//                          low "-" = no lower bound; high "-", "+", "" or 0 =
//                          no upper bound.
//   "DOUBLE [low [high]]"  the same after every "," is removed.
//   "TIMESTRING"           digits of a date; limit1 is a part code: hundreds
//                          digit year (4 digits), tens month (2), units day
//                          (2): 111 yyyymmdd, 110 yyyymm, 11 mmdd, 1 dd.
//   "CLASSNOSTRING [sep]"  a class number such as 1-2-3 (separator "-" by
//                          default); limit1 = most separators (< 0: any),
//                          limit2 = most bytes (<= 0: any).
//   "STRING [allow [deny]]" text whose characters are all in `allow` and none
//                          in `deny`; limit1 = most bytes (<= 0: any). A
//                          word is a class (NOT, UPPERCHAR, LOWERCHAR, SPACE,
//                          DIGIT, ASCII, CHAR_DIGIT, CHAR) or a literal set.
//   "MDBSTRING"            "STRING NOT |[]'".
// Any other mask, and the empty one, accepts everything. Lengths and the
// caret are counted in GBK bytes (kvgbk.h).
#include <QString>

// Whether inserting `insert` into `current` at byte position `caret` gives a
// text the mask accepts. An empty insert (a deletion) is always accepted. An
// edit control passes its whole new text as `insert`, "" and 0.
//
// For dates this is the strict check: it refuses every text that is not yet
// a date ("2006", "200603"), see IsValidTypingInput.
bool IsValidInput(const QString& insert, const QString& current, int caret, const QString& mask, int limit1,
                  int limit2);

// The check of a field's whole text while the user is typing: as
// IsValidInput, except that a date mask accepts every text that can still be
// completed into a valid date ("2", "2006", "200602" with code 111).
bool IsValidTypingInput(const QString& text, const QString& mask, int limit1, int limit2);

// The check of a field's whole text when its value is taken: as
// IsValidInput, except that a date must be complete (every part typed) or
// empty.
bool IsCompleteInput(const QString& text, const QString& mask, int limit1, int limit2);

// Whether `mask` is a date mask (after leading white space).
bool IsDateMask(const QString& mask);

// The most GBK bytes a text of `mask` may hold: the length limit of a
// STRING mask (limit1) or of a CLASSNOSTRING mask (limit2); 0 when the mask
// sets none.
int MaskByteLimit(const QString& mask, int limit1, int limit2);
// Whether the mask refuses `text` (the typing check) for its length alone:
// it holds more than MaskByteLimit bytes and passes without that limit.
bool IsRefusedForLengthOnly(const QString& text, const QString& mask, int limit1, int limit2);

// Whether the one character `ch` belongs to the class or literal set `word`.
bool IsCharInMaskClass(const QString& word, const QString& ch);

// 1 when every character of `text` belongs to `word` (also for ""), -1 when
// none does, 0 when some do; characters weigh their byte length.
int CheckCharsAgainstMask(const QString& word, const QString& text);

// Whether `code` is a class number: digits in levels separated by `sep`,
// every level but the first starting with a non-zero digit, no empty level,
// at most maxSeps separators (maxSeps < 0: any). "" is valid.
bool IsValidClassNo(const QString& code, int maxSeps, QChar sep);

// Assembles the bytes of successive typed characters (GBK codes, one byte
// per call) into whole characters. `pendingLeadByte` holds a lead byte
// between calls (0 when none). Returns the finished character, or "" while a
// double-byte character is incomplete or for a control character.
QString TypedCharToText(unsigned* pendingLeadByte, unsigned nChar);
