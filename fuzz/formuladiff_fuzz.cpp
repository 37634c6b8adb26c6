// The compiled formula evaluation against the step-by-step reading on
// generated formulas and variable tables (or, with the first byte's top bit,
// on the raw input as the formula): any difference in result, type, error
// code, message, note, pass or context aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formula/formula_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formuladiff::Generator generator(data, size);
  formuladiff::Case c = generator.Next();
  if (size > 0 && (data[0] & 0x80)) {
    // The rest of the input, whatever it holds, as the formula.
    const size_t used = size > 16 ? 16 : size;
    c.formula = QString::fromUtf8(reinterpret_cast<const char*>(data + used), qsizetype(size - used));
  }
  const QString difference = formuladiff::Compare(c);
  if (!difference.isEmpty()) {
    std::fprintf(stderr, "%s\n", difference.toUtf8().constData());
    std::abort();
  }
  return 0;
}
