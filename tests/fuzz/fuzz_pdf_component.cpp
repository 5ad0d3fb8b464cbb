// libFuzzer harness: loads a PDF into the document component, reads every
// page's geometry and renders the first pages into bitmaps at 36 dpi, with a
// password handler that answers wrong passwords.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_pdf_doc.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
constexpr int32_t kMaxPagesRendered = 4;
constexpr int32_t kMaxPagesMeasured = 2000;
// A letter page is 306 x 396 pixels: enough for the image device to draw
// shapes, glyphs, images and masks at their size.
constexpr int32_t kRenderDpi = 36;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  TvnPDFDocument doc;
  doc.OnPassword = [](TvnCustomPDFDocument*, std::string& pw, bool& go, int32_t n) {
    pw = "x" + std::to_string(n);
    go = true;
  };
  try {
    if (!doc.LoadFromStream(std::string(reinterpret_cast<const char*>(data), size), "")) return 0;
    const int32_t pages = doc.GetPageCount();
    for (int32_t n = 1; n <= pages && n <= kMaxPagesMeasured; ++n) {
      try {
        doc.GetPageSize(n, muPoints);
        doc.GetPageCropBox(n, muMM);
        doc.GetPageMediaBox(n);
        if (n <= kMaxPagesRendered) doc.GetBitmap(n, kRenderDpi, kRenderDpi, 0)->SaveToString();
      } catch (const EQuillwork&) {
      }
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
