// pdf_probe commands over digital signatures:
//   signatures FILE      one line per signature field of the form (fields
//     reached from the AcroForm "Fields" through "Kids"):
//     fullname  valid|invalid|unsigned  signer  signing-time  subfilter
//     (signer: the signer certificate's name, empty without one; signing
//     time "YYYY-MM-DD HH:MM:SS" from "M", empty when there is none)
//   sign IN OUT --pfx F --password-file P [--field NAME]
//        [--rect x0,y0,x1,y1 --page N] [--reason R] [--location L]
//        [--no-date] [--detached]
//     signs IN into OUT: the signature value of field NAME (a top-level
//     signature field without a value), else of a new signature field;
//     dated now unless --no-date; "adbe.pkcs7.sha1" unless --detached.
//     The password file's first line opens the PFX file; it never reaches
//     OUT or the output. Prints "signed BYTES".
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/annotations/vn_crypt_api.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "tests/tools/probe/probe_command.h"

namespace {

std::string DateText(double ADateTime) {
  if (ADateTime == 0) return {};
  const std::string d = vnSignatureFields::DateDisplayText(ADateTime);  // "YYYY.MM.DD HH:MM:SS"
  std::string out = d;
  if (out.size() >= 10) out[4] = out[7] = '-';
  return out;
}

int Signatures(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{"expected FILE"};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDBaseDoc* base = doc.GetBaseDoc();
  for (const vnSignatureFields::TSignatureFieldRef& f : vnSignatureFields::Find(*base, &doc)) {
    std::unique_ptr<TvnPDSignature> sig = TvnPDSignature::ReadFromField(base, nullptr, f.Dict);
    std::string status = "unsigned", signer, time, subfilter;
    if (sig) {
      status = sig->GetIsValid() ? "valid" : "invalid";
      signer = vnMethods::WideToUtf8(sig->GetCertificate().GetSigner());
      time = DateText(sig->DateTime);
      subfilter = SubfilterText(sig->SubFilter);
    }
    probe::PrintRecord({probe::Field(f.FullName), status, probe::Field(signer), time, subfilter});
  }
  return 0;
}

// The four numbers of "x0,y0,x1,y1".
bool ParseRect(const std::string& AText, double (&ARect)[4]) {
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? AText.find(',', pos) : AText.size();
    if (comma == std::string::npos) return false;
    try {
      ARect[i] = vnMethods::StrToFloatDot(AText.substr(pos, comma - pos));
    } catch (const vnMethods::EConvertError&) {
      return false;
    }
    pos = comma + 1;
  }
  return true;
}

double Now() {
  const time_t t = std::time(nullptr);
  struct tm local {};
  localtime_r(&t, &local);
  char text[96];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return TvnPDSignature::ParseDate(text);
}

int Sign(probe::TProbeArgs& AArgs) {
  std::string pfx, field, rectText, pageText, reason, location;
  if (!AArgs.TakeOption("pfx", pfx)) throw probe::TUsageError{"--pfx F is required"};
  AArgs.TakeOption("field", field);
  const bool hasRect = AArgs.TakeOption("rect", rectText);
  const bool hasPage = AArgs.TakeOption("page", pageText);
  AArgs.TakeOption("reason", reason);
  AArgs.TakeOption("location", location);
  const bool noDate = AArgs.TakeFlag("no-date");
  const bool detached = AArgs.TakeFlag("detached");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{"expected IN OUT"};
  if (AArgs.Password().empty()) throw probe::TUsageError{"--password-file P is required"};
  double rect[4] = {0, 0, 0, 0};
  if (hasRect && !ParseRect(rectText, rect)) throw probe::TUsageError{"not a rectangle: " + rectText};
  const int pageNo = hasPage ? probe::PageArg(pageText) : 1;

  TvnPDDocument doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDPage* page = doc.GetPage(pageNo);
  if (!page) throw probe::TUsageError{"no page " + std::to_string(pageNo)};

  vnSignatureFields::TSignRequest request;
  request.FieldName = field;
  request.PFXFileName = pfx;
  request.PFXPassword = AArgs.Password();
  request.Reason = reason;
  request.Location = location;
  request.DateTime = noDate ? 0 : Now();
  request.SubFilter = detached ? sfPkcs7Detached : sfPkcs7Sha1;
  request.HasRect = hasRect;
  for (int i = 0; i < 4; ++i) request.Rect[i] = rect[i];
  try {
    vnSignatureFields::PrepareSigning(doc, *page, request);
  } catch (...) {
    SecureWipe(request.PFXPassword);
    throw;
  }
  SecureWipe(request.PFXPassword);
  TvnPDBaseDoc* base = doc.GetBaseDoc();
  base->SetSaveOptions("%PDF-1.5\r\n", false, true, false, false, false, false, false, false);
  base->SaveDocument(std::filesystem::path(AArgs[1]));
  std::printf("signed %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kSignatures("signatures", "signatures FILE", Signatures);
const probe::TProbeRegistrar kSign("sign",
                                   "sign IN OUT --pfx F --password-file P [--field NAME] [--rect x0,y0,x1,y1 "
                                   "--page N] [--reason R] [--location L] [--no-date] [--detached]",
                                   Sign);

}  // namespace
