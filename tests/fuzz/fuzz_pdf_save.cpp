// libFuzzer harness: loads a PDF from memory and saves it in full, as an
// update and enciphered (AES-128), into memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Each pass loads the input afresh into its own document, so one mode's changes never reach the
  // next. Mode 2 alone gets AES-128 settings with the user password "u".
  for (int mode = 0; mode < 3; ++mode) {
    // An exception is caught inside the loop, so a failure in one mode still lets the other modes
    // run.
    try {
      TvnPDBaseDoc doc;
      doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(input)), "");
      if (mode == 2) {
        auto s = std::make_unique<TvnEncryptionSettings>();
        s->SetEnabled(true);
        s->SetLevel(elAES_128Bit);
        s->SetAlgorithm(cryptAES);
        s->SetUserPassword("u");
        doc.SetUserEncryptionSettings(std::move(s));
      }
      // Mode 1 sets the second save flag and clears the third; modes 0 and 2 do the reverse.
      doc.SetSaveOptions("%PDF-1.7\r\n", mode == 1, mode != 1, false, false, false, false, false, false);
      // The output goes to a fresh memory stream and is discarded.
      doc.SaveDocument(RefPtr<TvnBaseStream>(TvnMemoryStream::Create()));
    } catch (const EQuillwork&) {
    }
  }
  return 0;
}
