// libFuzzer harness: edits a PDF through the document model: pages copied
// from a second load of the same file (and their fields listed), stitched
// over and beside each other, the outline walked and edited, embedded files
// and form data read, and the result saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_fdf_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr int kMaxItems = 5000;

std::unique_ptr<TvnPDDocument> Load(const uint8_t* data, size_t size) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(std::string(reinterpret_cast<const char*>(data), size))));
  return doc;
}

int Walk(TvnPDBookmark* AItem, int& ALeft) {
  int n = 0;
  for (TvnPDBookmark* b = AItem ? AItem->GetFirstChild() : nullptr; b && ALeft-- > 0; b = b->GetNext()) {
    b->GetTitle();
    b->GetCount();
    n += 1 + Walk(b, ALeft);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  try {
    auto doc = Load(data, size);
    auto source = Load(data, size);
    const int count = source->GetPageCount();
    doc->InsertPages(0, source.get(), 1, count < 4 ? count : 4, InsertAll);
    // The copied pages' fields, found through the fields they brought.
    for (int i = 1; i <= 4; ++i)
      if (TvnPDPage* page = doc->GetPage(i)) page->GetFormFieldCount();
    doc->Stitch(1, 2);
    doc->StitchPagesSideBySide(1, 3);
    doc->MovePage(0, doc->GetPageCount());
    doc->DeletePage(2);
    TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
    int left = kMaxItems;
    Walk(root, left);
    TvnPDDestination dest(doc.get(), doc->GetPage(1), TvnPageDisplayOptions::FitZoom, nullptr);
    TvnPDOutlineFlag flags;
    if (TvnPDBookmark* item = root->AddNewChild("fuzz", &dest, flags)) item->SetTitle(u"\u4E2D");
    if (root->GetFirstChild()) root->DeleteChild(0);
    root->GetByTitle("x", ottDepthFirst, otdFullSubtree);
    for (const TvnPDEmbeddedFile& f : doc->GetEmbeddedFileNames()) (void)f.Name;
    doc->GetAttachments();
    doc->GetXMPMetadata();
    TvnPDFDFDocument fdf(doc.get(), std::filesystem::path("/nonexistent/out.fdf"));
    fdf.BuildText();
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    doc->SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  } catch (const EQuillwork&) {
  }
  return 0;
}
