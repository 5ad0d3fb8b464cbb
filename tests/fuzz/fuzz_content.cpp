// libFuzzer harness: the input is a page's content stream, run by the
// interpreter against a document whose resources hold self-using forms,
// Type 3 glyphs, pattern cells and soft masks: once with the recording
// device, once drawn by the image device at 72 dpi (a 200 x 200 pixel page).
#include <cstddef>
#include <cstdint>
#include <string>

#include "../pdf/content/content_fuzz_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static TContentFuzzFixture* fixture = new TContentFuzzFixture();
  const std::string content(reinterpret_cast<const char*>(AData), ASize);
  fixture->Run(content);
  fixture->RunOnImageDevice(content, 72);
  return 0;
}
