// Input masks: a mask, the text typed and the limits, as the edit checks them.
#include <cstdint>

#include "fuzzsupport.h"
#include "util/kvinputmask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  // The four numbers take 16 bytes; on a shorter input the missing bytes read as zero.
  const int limit1 = in.Take<int32_t>();
  const int limit2 = in.Take<int32_t>();
  const int caret = in.Take<int32_t>();
  const unsigned typed = in.Take<uint32_t>();
  // Each TakeText stops at a NUL, so only the last text can contain one.
  const QString mask = in.TakeText();
  const QString current = in.TakeText();
  const QString text = in.RestText();
  IsValidInput(text, current, caret, mask, limit1, limit2);
  IsValidTypingInput(text, mask, limit1, limit2);
  IsCompleteInput(text, mask, limit1, limit2);
  IsDateMask(mask);
  IsCharInMaskClass(mask, text);
  CheckCharsAgainstMask(mask, text);
  // An empty text has no first character to index, so a dot is passed instead.
  IsValidClassNo(text, limit1, text.isEmpty() ? QChar(u'.') : text[0]);
  // The high half is the pending value, the low half the character: 0x00D60041 gives 0xD6 and
  // 0x41.
  unsigned pending = typed >> 16;
  TypedCharToText(&pending, typed & 0xFFFF);
  return 0;
}
