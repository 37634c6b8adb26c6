#include "util/kvcapital.h"

#include <cmath>

#include "util/kvnumtext.h"

namespace {

const char16_t kCapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";
const char16_t kNumerals[] = u"○一二三四五六七八九";

// The unit of a position, or 0 when it has none.
char16_t UnitOf(int position) {
  switch (position) {
    case -2: return u'分';
    case -1: return u'角';
    case 0: return u'元';
    case 4: return u'万';
    case 8: return u'亿';
    default: break;
  }
  if (position < 1 || position > 11) return 0;
  switch (position % 4) {
    case 1: return u'拾';
    case 2: return u'佰';
    case 3: return u'仟';
    default: return 0;
  }
}

// Digits a yuan amount may have before it leaves the unit table (positions 0 to 11).
constexpr int kMaxYuanDigits = 12;

}  // namespace

void GetCapitalDigitUnit(short digit, short position, QString& out) {
  out.clear();
  if (digit < 0 || digit > 9) return;
  if (digit == 0 && position % 4 != 0) return;
  const char16_t unit = UnitOf(position);
  if (unit == 0) return;  // no unit here: nothing, digit included
  if (digit != 0) out += QChar(kCapitalDigits[digit]);
  out += QChar(unit);
}

QString AmountToChineseCapital(double amount) {
  if (!std::isfinite(amount)) return QString();
  const QString sign = amount < -0.009 ? QStringLiteral("负") : QString();
  const double magnitude = std::fabs(amount);
  if (magnitude < 0.005) return QStringLiteral("零元整");

  QString digits = kvnum::ToText(magnitude, 2);
  digits.remove(u'.');
  const qsizetype n = digits.size();
  // A digit beyond the 仟亿 would have no unit and be dropped from the
  // words, which would then name a smaller amount: refuse instead.
  if (n - 2 > kMaxYuanDigits) return QString();

  QString text;
  QString piece;
  for (qsizetype i = 0; i < n; ++i) {
    const short digit = static_cast<short>(digits[i].unicode() - u'0');
    const short position = static_cast<short>(n - i - 3);
    if (digit == 0) {
      if (i == 0) continue;
      GetCapitalDigitUnit(digit, position, piece);  // a bare 元, 万 or 亿, else nothing
      text += piece;
      continue;
    }
    // One 零 for a run of zeros, when something was written before it.
    if (i > 0 && digits[i - 1] == u'0' && !text.isEmpty()) text += u'零';
    GetCapitalDigitUnit(digit, position, piece);
    text += piece;
  }
  text.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
  if (digits.back() == u'0') text += u'整';
  return sign + text;
}

QString IntToChineseDigits(int n) {
  const QString digits = QString::number(n);
  QString out;
  out.reserve(digits.size());
  for (QChar c : digits) {
    const char16_t u = c.unicode();
    out += (u >= u'0' && u <= u'9') ? QChar(kNumerals[u - u'0']) : c;
  }
  return out;
}
