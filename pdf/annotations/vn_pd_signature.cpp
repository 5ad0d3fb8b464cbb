/*
 * Reads a signature dictionary from a form field and checks it against the signed bytes of the
 * document's file. ReadFromField copies the "V" entries into a TvnPDSignature, records the four
 * ByteRange numbers and calls Validate. Validate streams the two byte ranges out of the file store
 * through TRangeSource. For detached signatures it passes them to the detached verifier; otherwise
 * it hashes them with SHA-1 and compares the digest with the content the PKCS #7 verifier returns.
 * TvnSigCertificate keeps the signer certificate a validation yields and caches its names until a
 * new certificate replaces it.
 */
#include "pdf/annotations/vn_pd_signature.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <openssl/evp.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

namespace {

// The signed bytes are read from the file in blocks of this size.
constexpr size_t kBlockSize = 64 * 1024;
// A signed message larger than this is not a signature.
constexpr size_t kMaxContentsBytes = 1024 * 1024;

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// AFound reports whether the key holds a string at all, so callers can tell an empty string from a
// missing entry.
std::string StringValue(TvnPDDictionary* ADict, std::string_view AKey, bool* AFound = nullptr) {
  TvnPDBaseObject* o = ADict->LookUp(AKey);
  if (AFound) *AFound = o && o->IsString();
  if (!o || !o->IsString()) return {};
  return static_cast<TvnPDString*>(o)->GetHexToString();
}

// The two byte ranges of a file store, read in blocks.
class TRangeSource : public TvnMessageSource {
 public:
  TRangeSource(TvnStore& AStore, uint32_t O1, uint32_t L1, uint32_t O2, uint32_t L2)
      : FStore(AStore), FRanges{{O1, L1}, {O2, L2}} {}
  // Each call returns at most one read from the current range. With ranges (0,100) and (200,50)
  // and ACount 64, successive calls give 64, 36, 50 and then 0.
  size_t Read(uint8_t* ABuffer, size_t ACount) override {
    while (FIndex < 2) {
      auto& [pos, left] = FRanges[FIndex];
      if (left == 0) {
        ++FIndex;
        continue;
      }
      const size_t want = std::min<size_t>(ACount, left);
      const size_t n = FStore.ReadAt(pos, ABuffer, want);
      // A zero read while bytes remain means the file ended inside the range; the flag lets
      // callers reject a digest built from partial data.
      if (n == 0) {
        FFailed = true;  // the file ended inside the range
        return 0;
      }
      pos += n;
      left -= n;
      return n;
    }
    return 0;
  }
  bool Failed() const { return FFailed; }

 private:
  TvnStore& FStore;
  // Each pair is the next file position and the bytes still to read, and both advance as data is
  // read.
  std::pair<int64_t, uint64_t> FRanges[2];
  int FIndex = 0;
  bool FFailed = false;
};

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count with the previous year, so each leap day falls at the end of a
  // March-based year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 gives days from the Unix epoch, and adding 25569 re-bases the count on
  // 1899-12-30. For example, 1970-01-01 gives 0 before the shift and 25569 after it.
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: m must be 1 to 12, which ParseDate checks first.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

}  // namespace

std::string SubfilterText(TvnSigSubfilter AValue) {
  switch (AValue) {
    case sfX509RsaSha1: return "adbe.x509.rsa_sha1";
    case sfPkcs7Detached: return "adbe.pkcs7.detached";
    case sfPkcs7Sha1: break;
  }
  // sfPkcs7Sha1 and any value outside the switch give this text.
  return "adbe.pkcs7.sha1";
}

TvnSigSubfilter SubfilterOf(std::string_view AText) {
  if (AText == "adbe.x509.rsa_sha1") return sfX509RsaSha1;
  if (AText == "adbe.pkcs7.detached") return sfPkcs7Detached;
  return sfPkcs7Sha1;
}

// ---- TvnSigCertificate ----

void TvnSigCertificate::SetCertContext(TvnCertContext ACert) {
  FCertContext = std::move(ACert);
  // Clearing the flags makes the next name getter recompute from the new certificate instead of
  // returning the old one's cached text.
  FHasSigner = FHasSubject = FHasIssuer = false;
  FSigner.clear();
  FSubject.clear();
  FIssuer.clear();
}

const std::u16string& TvnSigCertificate::GetSigner() {
  if (FCertContext && !FHasSigner) {
    const std::u16string display = vnCertNames::SimpleDisplayName(FCertContext.get());
    const std::u16string email = vnCertNames::EmailName(FCertContext.get());
    // std::u16string compares its code units as unsigned values: ordinal.
    FSigner = !email.empty() && email > display ? display + u" <" + email + u">" : display;
    FHasSigner = true;
  }
  return FSigner;
}

const std::u16string& TvnSigCertificate::GetSubject() {
  if (FCertContext && !FHasSubject) {
    FSubject = vnCertNames::X500Text(FCertContext.get(), false);
    FHasSubject = true;
  }
  return FSubject;
}

const std::u16string& TvnSigCertificate::GetIssuer() {
  if (FCertContext && !FHasIssuer) {
    FIssuer = vnCertNames::X500Text(FCertContext.get(), true);
    FHasIssuer = true;
  }
  return FIssuer;
}

double TvnSigCertificate::GetValidFrom() {
  // The dates are re-read on every call while there is a certificate; without one the last stored
  // value is returned.
  if (FCertContext) FNotBeforeDate = vnCertNames::NotBefore(FCertContext.get());
  return FNotBeforeDate;
}

double TvnSigCertificate::GetValidTill() {
  if (FCertContext) FNotAfterDate = vnCertNames::NotAfter(FCertContext.get());
  return FNotAfterDate;
}

bool TvnSigCertificate::GetIsExpired() const { return vnCertNames::IsExpired(FCertContext.get()); }

// ---- TvnPDSignature ----

TvnPDSignature::TvnPDSignature() : FCertificate(std::make_unique<TvnSigCertificate>()) { SetDefaults(); }

TvnPDSignature::TvnPDSignature(const std::string& AAuthorName, const std::string& AReason,
                               const std::string& ALocation, const std::string& AContactInfo, bool ACertifyDoc)
    : Author(AAuthorName),
      Location(ALocation),
      Reason(AReason),
      CertifyDocument(ACertifyDoc),
      FCertificate(std::make_unique<TvnSigCertificate>()) {
  // This constructor does not call SetDefaults, so SubFilter, CertLevel and SigDispOptions keep
  // the header's defaults.
  ContactInfo = AContactInfo;
}

TvnPDSignature::TvnPDSignature(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FCertificate(std::make_unique<TvnSigCertificate>()) {
  SetDefaults();
}

TvnPDSignature::~TvnPDSignature() { SecureWipe(PFXPassword); }

void TvnPDSignature::SetDefaults() {
  Handler = "Adobe.PPKLite";
  SubFilter = sfPkcs7Sha1;
  CertLevel = clFillFormFields;
  SigDispOptions = kAllSigDisplayOptions;
}

void TvnPDSignature::GetByteOffset(uint32_t& O1, uint32_t& O2, uint32_t& O3, uint32_t& O4) const {
  O1 = FOffset1;
  O2 = FOffset2;
  O3 = FOffset3;
  O4 = FOffset4;
}

void TvnPDSignature::SetByteOffset(uint32_t O1, uint32_t O2, uint32_t O3, uint32_t O4) {
  FOffset1 = O1;
  FOffset2 = O2;
  FOffset3 = O3;
  FOffset4 = O4;
  // Validate refuses to run without this flag, so offsets read from a file count only once all
  // four have passed the checks.
  FHasByteRange = true;
}

double TvnPDSignature::ParseDate(std::string_view AText) {
  vnMethods::TvnDate d;
  vnMethods::ParsePDFDate(d, AText);
  // An impossible date, such as day 30 in February or month 13, gives 0 instead of rolling over
  // into the next month or year.
  if (d.Year == 0 || d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > DaysInMonth(d.Year, d.Month)) return 0;
  return static_cast<double>(DaysFromCivil(d.Year, d.Month, d.Day)) +
         (d.Hour * 3600.0 + d.Minute * 60.0 + d.Second) / 86400.0;
}

std::string TvnPDSignature::DecodeContents(std::string_view AHex) {
  // At most 2 * kMaxContentsBytes hex digits are decoded, which bounds the work on an oversized
  // entry.
  std::string bytes = vnMethods::HexTextToByteString(AHex.substr(0, 2 * kMaxContentsBytes));
  // DER: tag, then the length in short form or in 1 to 4 bytes after 0x8n.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x30) {
    const auto first = static_cast<uint8_t>(bytes[1]);
    size_t header = 2, length = first;
    if (first & 0x80) {
      const size_t n = first & 0x7F;
      length = 0;
      if (n == 0 || n > 4 || bytes.size() < 2 + n) return bytes;  // indefinite or bad: keep all
      // For example, the bytes 30 82 01 00 give n = 2, a length of 0x0100 = 256 and a header of 4,
      // so the result is cut to 260 bytes.
      for (size_t i = 0; i < n; ++i) length = length << 8 | static_cast<uint8_t>(bytes[2 + i]);
      header += n;
    }
    // The header never exceeds the size here, so the subtraction cannot wrap. A length larger than
    // the data present keeps every byte.
    if (length <= bytes.size() - header) bytes.resize(header + length);
  }
  return bytes;
}

TvnStore* TvnPDSignature::FileStore() const {
  // The parent may be a base document or a model document wrapping one. The result is null when
  // neither yields a reader.
  TvnPDObjectHolder* doc = dynamic_cast<TvnPDBaseDoc*>(FParentDoc);
  if (!doc)
    if (auto* model = dynamic_cast<TvnPDModelDocument*>(FParentDoc)) doc = model->GetBaseDoc();
  TvnPDReader* reader = doc ? doc->GetReader() : nullptr;
  return reader ? reader->GetFileStream() : nullptr;
}

void TvnPDSignature::Validate() {
  FIsValid = false;
  // Each early return leaves FIsValid false.
  if (SubFilter == sfX509RsaSha1 || Contents.empty() || !FHasByteRange) return;
  TvnStore* store = FileStore();
  if (!store) return;
  // Both ranges must lie inside the file.
  const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(store->Size(), 0));
  // The sums are taken in 64 bits so that offset plus length cannot wrap; 0xFFFFFFFF + 1 is
  // rejected instead of becoming 0.
  if (uint64_t{FOffset1} + FOffset2 > size || uint64_t{FOffset3} + FOffset4 > size) return;
  const std::string der = DecodeContents(Contents);
  // The decoded message is stored before verification, so it stays available even when the
  // signature fails.
  FCertificate->SetContentString(der);
  TvnWinCrypt crypt;
  TvnCertContext cert;
  TRangeSource source(*store, FOffset1, FOffset2, FOffset3, FOffset4);
  if (SubFilter == sfPkcs7Detached) {
    const bool ok = crypt.VerifyDetechedSignatureValue(der, source, cert);
    // The certificate is kept even when verification fails, so its names can still be shown.
    if (cert) FCertificate->SetCertContext(std::move(cert));
    // The verifier reads the ranges itself; Failed catches a file that ended partway through.
    FIsValid = ok && !source.Failed();
    return;
  }
  std::string content;
  const size_t n = crypt.VerifySignatureValue(der, content, cert);
  if (cert) FCertificate->SetCertContext(std::move(cert));
  // A zero result means the message did not verify, and no digest is computed.
  if (n == 0) return;
  // The signed content is the SHA-1 digest of the ranges.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
  std::string block(kBlockSize, '\0');
  // Reading stops when the source returns 0, at the end of the second range or on a short file, or
  // when an update fails.
  for (size_t got; ok && (got = source.Read(reinterpret_cast<uint8_t*>(block.data()), block.size())) > 0;)
    ok = EVP_DigestUpdate(ctx, block.data(), got) == 1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Failed is checked here because a truncated range also ends the loop with 0 and would otherwise
  // yield a digest of partial data.
  ok = ok && !source.Failed() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  // The digest must match the signed content in both length and bytes.
  FIsValid = ok && content.size() == length && std::memcmp(content.data(), digest, length) == 0;
}

std::unique_ptr<TvnPDSignature> TvnPDSignature::ReadFromField(TvnPDBaseDoc* ADoc, TvnPDElement* AParentElement,
                                                              TvnPDDictionary* AFieldDict) {
  TvnPDDictionary* v = AFieldDict ? AsDict(AFieldDict->LookUp("V")) : nullptr;
  if (!v) return nullptr;
  auto sig = std::make_unique<TvnPDSignature>(ADoc, AParentElement, AFieldDict);
  bool found = false;
  std::string text = StringValue(v, "Name", &found);
  // Each entry overrides a field only when it is present as a string; otherwise the field keeps
  // its default.
  if (found) sig->Author = text;
  text = StringValue(v, "Reason", &found);
  if (found) sig->Reason = text;
  text = StringValue(v, "Location", &found);
  if (found) sig->Location = text;
  text = StringValue(v, "ContactInfo", &found);
  if (found) sig->ContactInfo = text;
  if (TvnPDBaseObject* filter = v->LookUp("Filter"); filter && filter->IsName())
    sig->Handler = static_cast<TvnPDName*>(filter)->GetValue();
  text = StringValue(v, "M", &found);
  if (found) sig->DateTime = ParseDate(text);
  if (TvnPDBaseObject* c = v->LookUp("Contents"); c && c->IsString()) {
    auto* s = static_cast<TvnPDString*>(c);
    // A literal string is converted to hex text, so Contents is always hex digits for
    // DecodeContents.
    sig->Contents = s->IsHexString() ? s->GetString() : vnMethods::TextToHex(s->GetString());
  }
  if (TvnPDBaseObject* sf = v->LookUp("SubFilter"); sf && sf->IsName())
    sig->SubFilter = SubfilterOf(static_cast<TvnPDName*>(sf)->GetValue());
  if (TvnPDBaseObject* br = v->LookUp("ByteRange"); br && br->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(br);
    uint32_t n[4] = {};
    bool ok = a->GetLength() >= 4;
    for (size_t i = 0; ok && i < 4; ++i) {
      TvnPDBaseObject* e = a->Get(i);
      if (!e || !e->IsInteger()) {
        ok = false;
        break;
      }
      const int64_t value = static_cast<TvnPDInteger*>(e)->GetValue();
      // An out-of-range value clears ok, and the loop condition then stops before the next entry.
      if (value < 0 || value > UINT32_MAX) ok = false;
      n[i] = static_cast<uint32_t>(value);
    }
    // A short or unreadable range leaves the signature without one: not
    // valid.
    if (ok) sig->SetByteOffset(n[0], n[1], n[2], n[3]);
  }
  // Validate runs even when no byte range was accepted, and that signature then reads as not
  // valid.
  sig->Validate();
  return sig;
}
