// libFuzzer harness: the input is the body of a signature dictionary, the
// "V" of the only signature field of a small document (object 5; it may go
// on with objects of its own). The field list is walked, the signature is
// read and validated against the document's own bytes; the input is also
// handed to the signed-message verification as DER bytes and as
// hexadecimal contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/annotations/vn_crypt_api.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_store.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

std::string Document(const uint8_t* AData, size_t ASize) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
      "<< /FT /Sig /T (S) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>",
      std::string(reinterpret_cast<const char*>(AData), ASize),
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::string n = std::to_string(o);
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TvnWinCrypt crypt;
  std::string content;
  TvnCertContext cert;
  crypt.VerifySignatureValue(bytes, content, cert);
  crypt.VerifyDetechedSignatureValue(bytes, bytes, cert);
  TvnPDSignature::DecodeContents(bytes);
  TvnPDSignature::ParseDate(bytes);
  try {
    TvnPDDocument doc;
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(Document(data, size))));
    for (const auto& f : vnSignatureFields::Find(*doc.GetBaseDoc(), &doc)) {
      std::unique_ptr<TvnPDSignature> sig = TvnPDSignature::ReadFromField(doc.GetBaseDoc(), nullptr, f.Dict);
      if (!sig) continue;
      sig->GetCertificate().GetSigner();
      sig->GetCertificate().GetSubject();
      sig->GetCertificate().GetValidTill();
      vnSignatureFields::DateDisplayText(sig->DateTime);
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
