// Number texts: formatting with any width and decimals, reading any text.
#include <cstdint>

#include "fuzzsupport.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  // The eight bytes are copied as they stand, so the value can also be NaN or an infinity.
  const double value = in.Take<double>();
  const int width = in.Take<int32_t>();
  const int minDecimals = in.Take<int8_t>();
  const int maxDecimals = in.Take<int8_t>();
  const uint8_t flags = in.Take<uint8_t>();
  const int n1 = in.Take<int32_t>();
  const int n2 = in.Take<int32_t>();
  FormatNumberText(value, width, minDecimals, maxDecimals, flags & 1);
  FormatNumber(value, width, minDecimals, maxDecimals, flags & 2, QStringLiteral("¥"));
  RoundTo(value, minDecimals);
  AbsInt(width);
  const QString text = in.RestText();
  TextToDouble(text);
  TextToInt(text, n1);
  TextToLong(text, n2);
  IsNumberText(text, n1, n2);
  kvnum::Scan(text);
  kvnum::ScanInt(text);
  kvnum::FromText(text);
  // The texts changed in place are copies, as the calls below still need the original.
  QString step = text;
  StepTrailingNumber(step, flags & 4);
  QString padded = text;
  // The remainder bounds the width to 99999 either way, which keeps memory small; the sign stays,
  // so -250001 gives -50001.
  ZeroPadText(padded, n1 % 100000, flags & 8);
  kvgbk::Mid(text, n1, n2);
  kvgbk::Left(text, n1);
  kvgbk::Right(text, n2);
  // RestText consumed nothing, so these are the same bytes, before UTF-8 decoding could replace
  // invalid ones.
  kvgbk::Decode(in.RestBytes());
  return 0;
}
