// libFuzzer harness: the input is a page's content stream, run by the
// interpreter against a document whose resources hold self-using forms,
// Type 3 glyphs, pattern cells and soft masks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../pdf/content/content_fuzz_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static TContentFuzzFixture* fixture = new TContentFuzzFixture();
  fixture->Run(std::string(reinterpret_cast<const char*>(AData), ASize));
  return 0;
}
