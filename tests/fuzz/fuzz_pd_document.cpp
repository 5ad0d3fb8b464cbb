// libFuzzer harness: loads a PDF through the document model and reads every
// page's boxes, rotation, resources and the annotations a display draws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_store.h"

namespace {
// Inputs over 1 MiB return at once without loading.
constexpr size_t kMaxInput = 1 << 20;
// Caps the page loop, so a file claiming a huge page count still ends quickly.
constexpr int kMaxPages = 2000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  try {
    TvnPDDocument doc;
    // The whole input is the document, held in a memory store; a load failure throws a toolkit
    // error that the outer try catches.
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(std::string(reinterpret_cast<const char*>(data), size))));
    doc.GetDocInfo()->GetCreateDate();
    const int count = doc.GetPageCount();
    for (int i = 1; i <= count && i <= kMaxPages; ++i) {
      TvnPDPage* page = doc.GetPage(i);
      // The per-page try lets one damaged page end only its own reads, and the loop goes on to the
      // next page.
      try {
        page->GetPageSize();
        page->DisplayRotation(90);
        page->GetResourceDict();
        page->GetAnnotsToRender();
        page->GetSignaturesToRender();
        TvnPDRect box;
        bool crop = false;
        // Uses the page's own rotation; box and crop are filled but never checked.
        page->MakeBox(150, 150, page->GetRotate(), false, true, 0, 0, 300, 300, box, crop);
      } catch (const EQuillwork&) {
      }
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
