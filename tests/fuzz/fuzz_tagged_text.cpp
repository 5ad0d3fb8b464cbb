// Scans arbitrary text (the bytes as UTF-16 units) as tagged text: every
// input ends in runs or in the SIZE conversion error; the runs are pieces
// of the input, so together they are never longer than it, none is empty,
// and every character set is one of the table's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/component/vn_ex_pdf_textout.h"
#include "pdf/objects/vn_methods.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize > 1 << 16) return 0;
  std::u16string text;
  for (size_t i = 0; i + 1 < aSize; i += 2) text += static_cast<char16_t>(aData[i] | (aData[i + 1] << 8));
  // Odd sizes also try the bytes as Latin-1, where the tag characters are
  // far more frequent.
  if (aSize % 2 == 1) {
    text.clear();
    for (size_t i = 0; i < aSize; ++i) text += static_cast<char16_t>(aData[i]);
  }
  size_t total = 0;
  try {
    ScanTaggedText(text, [&](const std::u16string& ARun, const TvnTaggedFont& AFont) {
      if (ARun.empty() || AFont.CharSet < 0 || AFont.CharSet > 255) std::abort();
      total += ARun.size();
    });
  } catch (const vnMethods::EConvertError&) {
  }
  if (total > text.size()) std::abort();
  return 0;
}
