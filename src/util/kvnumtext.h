#pragma once
// The one number-to-text and text-to-number pair of the program. Both use
// the C locale whatever the process locale is, so that SQL, files and
// settings always carry "1.5" and never "1,5".
//
// The user-facing formats (thousands groups, fixed decimals, strict parsing
// of typed numbers) are built on these in numbertext.h.
#include <QString>
#include <QStringView>

namespace kvnum {

// "%.*f" of `value` with `decimals` decimals (0 to 17).
QString ToText(double value, int decimals);
// The shortest text that reads back as exactly `value` ("0.1", "1e+20" style for huge values).
QString ToText(double value);
// An integer in decimal.
QString ToText(qint64 value);

// Reads a whole text as a number in the C locale: optional blanks around, an
// optional sign, digits with at most one point, an optional exponent. `ok`
// tells whether the whole text was a number; 0 otherwise.
double FromText(QStringView text, bool* ok = nullptr);

// Reads a number at the start of a text the way the C library's "%lf" scan
// does: leading white space skipped, the longest number prefix taken; 0 when
// the text does not start with a number. `used` receives the characters
// consumed (0 when none).
double Scan(QStringView text, int* used = nullptr);
// The same for an integer ("%d"): a fraction is not read. A number past 64
// bits reads as the nearest end (the largest, or the smallest when negative).
qint64 ScanInt(QStringView text, int* used = nullptr);
// The same where an int is wanted: a number beyond an int's range reads as
// its nearest end, never wrapped onto a small number.
int ScanIntInRange(QStringView text, int* used = nullptr);
// A whole number as an int: one beyond an int's range becomes its nearest
// end, never the wrapped small number its low 32 bits would give.
int SaturatedInt(qint64 v);

}  // namespace kvnum
