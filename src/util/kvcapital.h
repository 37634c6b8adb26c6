#pragma once
// Money amounts in Chinese capital figures (大写), the form printed on
// receipts that cannot be altered by adding strokes, and integers as Chinese
// numerals digit by digit (years: 二○○六).
#include <QString>

// The amount in capital figures, rounded to the fen: 100.05 ->
// "壹佰元零伍分", 10 -> "壹拾元整", -5 -> "负伍元整", 0 -> "零元整".
// Amounts of a million million yuan (1e12) or more, in either direction,
// have no unit to be written with and give "".
QString AmountToChineseCapital(double amount);

// The piece of one digit at one position (0 the yuan digit, 1 拾, ..., 4 万,
// 8 亿, -1 角, -2 分): the capital digit and its unit. A 0 gives nothing,
// except the bare unit at positions 0, 4 and 8 (元, 万, 亿). A position
// without a unit gives nothing.
void GetCapitalDigitUnit(short digit, short position, QString& out);

// The decimal digits of n as numerals, without units; "-" is kept:
// 2006 -> "二○○六", -15 -> "-一五".
QString IntToChineseDigits(int n);
