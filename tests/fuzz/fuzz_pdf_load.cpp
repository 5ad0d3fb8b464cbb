// libFuzzer harness: loads a PDF from memory, fetches every object of its
// table and reads every stream's decoded data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"

namespace {
// Inputs over 1 MiB are skipped, which keeps each run short.
constexpr size_t kMaxInput = 1 << 20;
// Limits the in-use entries fetched per input, since each fetch may parse an object and each
// stream is decoded below.
constexpr size_t kMaxObjects = 20000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  try {
    TvnPDBaseDoc doc;
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(std::string(reinterpret_cast<const char*>(data), size))), "");
    // The root is fetched in its own try, so a broken catalog still leaves the object table to be
    // walked.
    try {
      doc.GetDocRoot();
    } catch (const EQuillwork&) {
    }
    TvnPDXRef* xref = doc.GetReader()->GetXRef();
    const size_t shift = xref->GetStartObjectNumber();
    size_t fetched = 0;
    // NextEntry(i) ends the walk when no entry is left at i. Free entries are skipped and do not
    // count toward kMaxObjects.
    for (size_t i = shift; xref->NextEntry(i) && fetched < kMaxObjects; ++i) {
      if (xref->IsEntryFree(i)) continue;
      ++fetched;
      // GetObject is given the entry index less the table's start number. With a start of 1, entry
      // 3 is fetched as 2.
      TvnPDBaseObject* o = doc.GetObject(static_cast<uint32_t>(i - shift));
      if (o && o->IsStream()) {
        try {
          // The decoded bytes are dropped. Reading them runs the stream's filters, and a filter
          // error is caught per stream so the walk goes on.
          std::string d = static_cast<TvnPDStream*>(o)->ReadAllData();
        } catch (const EQuillwork&) {
        }
      }
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
