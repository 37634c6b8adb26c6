// The formula evaluator on a typed formula, with and without comments.
#include <cstdint>

#include "formula/caculate.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::Input in(data, size);
  const uint8_t flags = in.Take<uint8_t>();
  CCaculate calc;
  calc.m_bComments = flags & 1;
  calc.m_bPassFilter = flags & 2;
  // Bits 2 and 3 give a pass from 0 to 3: flags 0x0E means no comments, filter on, pass 3.
  calc.m_nPass = (flags >> 2) & 3;
  QString result;
  int type = 0;
  if (!calc.Calculate(result, type, in.RestText())) {
    int code = 0;
    QString message;
    calc.GetErrorInfo(code, message);
  }
  double number = 0;
  // This runs after a failed Calculate too, with whatever that call left in result.
  calc.CalculateNumber(number, result);
  return 0;
}
