/*
 * Connects OpenSSL's PKCS#7 and X.509 functions to TvnWinCrypt and vnCertNames. It decodes DER
 * signed data, verifies attached or detached signatures and returns the first signer's
 * certificate. Detached messages are streamed into OpenSSL through a custom read-only BIO.
 * Certificate names are rendered as X.500 text, emails come from the alternative names or the
 * subject, and validity dates become day counts from 1899-12-30 in local time. Signing and
 * certificate stores are handed to TvnPKCS7.
 */
#include "pdf/annotations/vn_crypt_api.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pkcs7.h"

namespace {

// A deleter that lets Pkcs7Ptr free the message on every return path.
struct Pkcs7Free {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Free>;
// BIO_free_all frees the whole BIO chain, not just its first element.
struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

Pkcs7Ptr DecodeSigned(std::string_view ADer) {
  // Empty input is refused, and so is input too large for the long length that d2i_PKCS7 takes.
  // Anything that decodes but is not signed data also yields null.
  if (ADer.empty() || ADer.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(ADer.data());
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(ADer.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get())) return nullptr;
  return p7;
}

// Verification flags: the certificates inside the message serve to find
// the signer; no chain is built or checked.
constexpr int kVerifyFlags = PKCS7_NOVERIFY | PKCS7_BINARY;

// Only the first signer is returned. PKCS7_get0_signers returns borrowed certificates, so
// X509_up_ref gives cert its own reference before the stack itself is freed.
TvnCertContext SignerOf(PKCS7* AP7) {
  STACK_OF(X509)* signers = PKCS7_get0_signers(AP7, nullptr, kVerifyFlags);
  TvnCertContext cert;
  if (signers && sk_X509_num(signers) > 0) {
    X509* first = sk_X509_value(signers, 0);
    if (first && X509_up_ref(first) == 1) cert.reset(first);
  }
  sk_X509_free(signers);
  return cert;
}

// A read-only BIO over a TvnMessageSource, so that OpenSSL digests the
// message block by block.
int SourceRead(BIO* ABio, char* ABuffer, int ASize) {
  auto* source = static_cast<TvnMessageSource*>(BIO_get_data(ABio));
  // Returning 0 tells OpenSSL the data has ended, which also happens when no source is attached.
  if (!source || ASize <= 0) return 0;
  const size_t n = source->Read(reinterpret_cast<uint8_t*>(ABuffer), static_cast<size_t>(ASize));
  return static_cast<int>(std::min<size_t>(n, static_cast<size_t>(ASize)));
}
// Only a flush succeeds; every other control command answers 0.
long SourceCtrl(BIO*, int ACmd, long, void*) { return ACmd == BIO_CTRL_FLUSH ? 1 : 0; }
int SourceCreate(BIO* ABio) {
  // Marks the BIO ready as soon as it is made, since its data pointer is set later with
  // BIO_set_data.
  BIO_set_init(ABio, 1);
  return 1;
}

const BIO_METHOD* SourceMethod() {
  // The method is built once, on first use, and stays for the life of the process. It is null if
  // BIO_meth_new fails, which callers check.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vn message source");
    if (m) {
      BIO_meth_set_read(m, SourceRead);
      BIO_meth_set_ctrl(m, SourceCtrl);
      BIO_meth_set_create(m, SourceCreate);
    }
    return m;
  }();
  return method;
}

// Wraps a string_view without copying it, so the text must outlive the source. Each Read consumes
// from the front and returns 0 once the text is used up.
class TStringSource : public TvnMessageSource {
 public:
  explicit TStringSource(std::string_view AText) : FText(AText) {}
  size_t Read(uint8_t* ABuffer, size_t ACount) override {
    const size_t n = std::min(ACount, FText.size());
    std::memcpy(ABuffer, FText.data(), n);
    FText.remove_prefix(n);
    return n;
  }

 private:
  std::string_view FText;
};

std::u16string EntryValue(const X509_NAME_ENTRY* AEntry) {
  unsigned char* utf8 = nullptr;
  // ASN1_STRING_to_UTF8 allocates the UTF-8 copy. A negative result leaves the value empty, and
  // the buffer is freed on both paths.
  const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(AEntry));
  std::u16string value;
  if (n >= 0) value = vnCertNames::Utf8ToWide(std::string_view(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)));
  OPENSSL_free(utf8);
  return value;
}

std::u16string AttributeKey(const X509_NAME_ENTRY* AEntry) {
  const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(AEntry);
  switch (OBJ_obj2nid(obj)) {
    case NID_commonName: return u"CN";
    case NID_localityName: return u"L";
    case NID_organizationName: return u"O";
    case NID_organizationalUnitName: return u"OU";
    case NID_countryName: return u"C";
    case NID_stateOrProvinceName: return u"S";
    case NID_streetAddress: return u"STREET";
    case NID_pkcs9_emailAddress: return u"E";
    case NID_title: return u"T";
    case NID_givenName: return u"G";
    case NID_initials: return u"I";
    case NID_surname: return u"SN";
    case NID_domainComponent: return u"DC";
    case NID_serialNumber: return u"SERIALNUMBER";
    default: break;
  }
  // Attributes with no short key are shown by their dotted numeric OID (flag 1 of OBJ_obj2txt),
  // limited to the buffer size.
  char oid[128] = {};
  OBJ_obj2txt(oid, sizeof oid, obj, 1);
  return vnCertNames::Utf8ToWide(oid);
}

std::u16string QuotedValue(const std::u16string& AValue) {
  // A value is quoted when it starts or ends with a space or contains any of the listed special
  // characters. Inner quotes are doubled, so a"b becomes "a""b".
  bool quote = !AValue.empty() && (AValue.front() == u' ' || AValue.back() == u' ');
  for (char16_t c : AValue)
    if (std::u16string_view(u",+=\"\r\n<>#;").find(c) != std::u16string_view::npos) quote = true;
  if (!quote) return AValue;
  std::u16string out = u"\"";
  for (char16_t c : AValue) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out + u"\"";
}

std::u16string FirstEntry(const X509_NAME* AName, int ANid) {
  // Only the first entry with this NID counts; when there is none, the result is empty.
  const int i = X509_NAME_get_index_by_NID(AName, ANid, -1);
  return i < 0 ? std::u16string() : EntryValue(X509_NAME_get_entry(AName, i));
}

// Days since 1899-12-30 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the end of its year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the epoch from 0000-03-01 to 1970-01-01, and 25569 moves it on to 1899-12-30. For
  // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080; 584388+135080-719468+25569 gives
  // 25569.
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;
}

// Converts the ASN.1 time to UTC fields, then to epoch seconds, then to local fields, and adds the
// time of day as a fraction (noon adds 0.5). Any failure returns 0.
double LocalDateTime(const ASN1_TIME* ATime) {
  struct tm utc {};
  if (!ATime || ASN1_TIME_to_tm(ATime, &utc) != 1) return 0;
  const time_t t = timegm(&utc);
  struct tm local {};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<double>(DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                           static_cast<unsigned>(local.tm_mday))) +
         (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

}  // namespace

TvnCertStorePtr TvnWinCrypt::CertificateStoreOpen(const std::u16string& AStoreName) {
  TvnPKCS7 pkcs7;
  // The store name is passed on in UTF-8.
  return pkcs7.OpenCertificateStorage(vnMethods::WideToUtf8(AStoreName));
}

TvnCertContext TvnWinCrypt::GetCertificateFromStore(const std::u16string& AStoreName,
                                                    const std::u16string& ACertName) {
  TvnCertStorePtr store = CertificateStoreOpen(AStoreName);
  if (!store) return nullptr;
  // Returns the first certificate whose subject text contains ACertName, moved out of the store
  // before the store is released.
  for (TvnCertContext& cert : store->Certificates)
    if (vnCertNames::X500Text(cert.get(), false).find(ACertName) != std::u16string::npos) return std::move(cert);
  return nullptr;
}

std::string TvnWinCrypt::SignMessage(const TvnCertificate& ACert, std::string_view AMessage, bool AIsDetached) {
  TvnPKCS7 pkcs7;
  return pkcs7.SignMessage(ACert, AMessage, AIsDetached);
}

size_t TvnWinCrypt::VerifySignatureValue(std::string_view ASignedData, std::string& AContent,
                                         TvnCertContext& ACert) {
  // Outputs are cleared first, so every failure leaves them empty.
  AContent.clear();
  ACert.reset();
  Pkcs7Ptr p7 = DecodeSigned(ASignedData);
  // Detached signatures are refused here; they need the message and go through
  // VerifyDetechedSignatureValue.
  if (!p7 || PKCS7_get_detached(p7.get())) return 0;
  BioPtr out(BIO_new(BIO_s_mem()));
  // On success, PKCS7_verify writes the signed content into the memory BIO.
  if (!out || PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, out.get(), kVerifyFlags) != 1) return 0;
  char* data = nullptr;
  const long n = BIO_get_mem_data(out.get(), &data);
  // Empty content counts as failure, so a return of 0 always means no content was obtained.
  if (n <= 0) return 0;
  AContent.assign(data, static_cast<size_t>(n));
  ACert = SignerOf(p7.get());
  return AContent.size();
}

bool TvnWinCrypt::VerifyDetechedSignatureValue(std::string_view ASignedData, TvnMessageSource& AMessage,
                                               TvnCertContext& ACert) {
  ACert.reset();
  Pkcs7Ptr p7 = DecodeSigned(ASignedData);
  const BIO_METHOD* method = SourceMethod();
  if (!p7 || !method) return false;
  BioPtr in(BIO_new(method));
  if (!in) return false;
  // The BIO only borrows AMessage, and `in` is freed before this function returns.
  BIO_set_data(in.get(), &AMessage);
  // The message is streamed block by block through SourceRead and checked against the signature.
  // With PKCS7_NOVERIFY, the signer's chain is not checked.
  if (PKCS7_verify(p7.get(), nullptr, nullptr, in.get(), nullptr, kVerifyFlags) != 1) return false;
  ACert = SignerOf(p7.get());
  return true;
}

bool TvnWinCrypt::VerifyDetechedSignatureValue(std::string_view ASignedData, std::string_view AMessage,
                                               TvnCertContext& ACert) {
  // Adapts the string overload to the streaming one without copying the message.
  TStringSource source(AMessage);
  return VerifyDetechedSignatureValue(ASignedData, source, ACert);
}

namespace vnCertNames {

std::u16string X500Text(const X509* ACert, bool AIssuer) {
  if (!ACert) return {};
  const X509_NAME* name = AIssuer ? X509_get_issuer_name(ACert) : X509_get_subject_name(ACert);
  std::u16string out;
  int lastSet = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    const int set = X509_NAME_ENTRY_set(e);
    // Entries from the same multi-valued RDN are joined with " + "; all others are joined with ",
    // ", as in CN=A, O=B.
    if (i > 0) out += set == lastSet ? u" + " : u", ";
    lastSet = set;
    out += AttributeKey(e) + u"=" + QuotedValue(EntryValue(e));
  }
  return out;
}

std::u16string SimpleDisplayName(const X509* ACert) { return Utf8ToWide(CertificateDisplayName(ACert)); }

std::u16string EmailName(const X509* ACert) {
  if (!ACert) return {};
  std::u16string result;
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(ACert, NID_subject_alt_name, nullptr, nullptr));
  // Stops at the first email alternative name; without one, the subject's emailAddress attribute
  // is used.
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && result.empty(); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(names, i);
    if (g->type == GEN_EMAIL) {
      const ASN1_IA5STRING* s = g->d.rfc822Name;
      result = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                           static_cast<size_t>(ASN1_STRING_length(s))));
    }
  }
  GENERAL_NAMES_free(names);
  if (result.empty()) result = FirstEntry(X509_get_subject_name(ACert), NID_pkcs9_emailAddress);
  return result;
}

// A null certificate gives 0, as does a time that cannot be read.
double NotBefore(const X509* ACert) { return ACert ? LocalDateTime(X509_get0_notBefore(ACert)) : 0; }
double NotAfter(const X509* ACert) { return ACert ? LocalDateTime(X509_get0_notAfter(ACert)) : 0; }

bool IsExpired(const X509* ACert) {
  if (!ACert) return false;
  // True when the current time is before notBefore or after notAfter; a null certificate is never
  // reported as expired.
  return X509_cmp_current_time(X509_get0_notBefore(ACert)) > 0 ||
         X509_cmp_current_time(X509_get0_notAfter(ACert)) < 0;
}

std::u16string Utf8ToWide(std::string_view AText) {
  std::u16string out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    const auto b = static_cast<unsigned char>(AText[i]);
    // The lead byte gives the number of continuation bytes (0 to 3); any other lead byte is marked
    // invalid with -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // All continuation bytes must lie inside the text.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < AText.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(AText[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Invalid or truncated sequences, values above U+10FFFF and surrogate code points each become
    // one U+FFFD. Decoding then moves on by a single byte, so the next byte is tried as a new
    // lead.
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    // Code points above U+FFFF become surrogate pairs. For example, U+1F600 gives 0xF600, which
    // yields 0xD83D then 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace vnCertNames
