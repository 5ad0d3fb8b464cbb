// libFuzzer harness: loads a PDF into the document component and searches
// its first pages (hit by hit, then every hit of a page), reads a region's
// text and extracts the text of the first pages. The search texts are a
// letter, a word and the first printable run of the input itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
constexpr int32_t kMaxPagesSearched = 3;
constexpr int kMaxHits = 200;

// Up to 12 printable ASCII characters from the middle of the input.
std::u16string InputWord(const uint8_t* AData, size_t ASize) {
  std::u16string word;
  for (size_t i = ASize / 2; i < ASize && word.size() < 12; ++i) {
    if (AData[i] < 0x20 || AData[i] > 0x7E) {
      if (!word.empty()) break;
      continue;
    }
    word += static_cast<char16_t>(AData[i]);
  }
  return word;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  TvnPDFDocument doc;
  try {
    if (!doc.LoadFromStream(std::string(reinterpret_cast<const char*>(data), size), "")) return 0;
    const int32_t pages = std::min(doc.GetPageCount(), kMaxPagesSearched);
    const std::u16string texts[] = {u"e", u"the", InputWord(data, size)};
    const TvnSearchTypes options[] = {0, SearchTypes({stCaseSensitive}), SearchTypes({stWholeWord})};
    for (size_t t = 0; t < std::size(texts); ++t) {
      if (texts[t].empty()) continue;
      int hits = 0;
      for (TvnSearchElement* e = doc.SearchFirst(texts[t], options[t], 0); e && e->PageNum() <= pages && hits < kMaxHits;
           ++hits)
        e = doc.SearchNext(e);
      for (int32_t n = 1; n <= pages; ++n) {
        TvnSearchList list;
        doc.SearchInPage(n, texts[t], options[t], list);
        TvnSearchList region;
        doc.GetText(n, {0, 0, 400, 300}, region);
      }
    }
    if (pages > 0) doc.ExtractText("1-" + std::to_string(pages), true, true);
  } catch (const EQuillwork&) {
  }
  return 0;
}
