// pdf_probe commands over digital signatures, through the document
// component:
//   signatures FILE      one line per signature field of the document's
//     pages (pages and fields in order), read through the component's
//     signature field descriptions:
//     fullname  valid|invalid|unsigned  signer  signing-time  subfilter
//     valid-from  valid-till
//     (signer: the signer certificate's name, empty without one; signing
//     time "YYYY-MM-DD HH:MM:SS" from "M", empty when there is none; the
//     certificate's validity in local time, the same form, empty without
//     a certificate)
//   sign IN OUT --pfx F --password-file P [--field NAME]
//        [--rect x0,y0,x1,y1 --page N] [--reason R] [--location L]
//        [--no-date]
//     signs IN into OUT, saved through the component: without --field the
//     component's AddSignature makes a new signature field ("Signature",
//     else "Signature2", ... when the name is taken) on page N (default
//     1), visible with the name, reason, location and date lines when a
//     rectangle is given; with --field the signature field of that full
//     name is filled (its rectangle replaced when one is given). Dated now
//     unless --no-date. The password file's first line opens the PFX
//     file; it never reaches OUT or the output. Prints "signed BYTES".
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_form_field.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "tests/tools/probe/probe_command.h"

namespace {

// The component with its document model in reach: the probe fills an
// existing signature field through the model field's own Fill.
class TProbeDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// The full name of a model field: its qualified name, else its own.
std::string FullName(TvnPDFormField& AField) {
  const std::string& q = AField.GetFullQualifiedName();
  return q.empty() ? AField.GetFieldName() : q;
}

std::string DateText(double ADateTime) {
  if (ADateTime == 0) return {};
  std::string out = vnSignatureFields::DateDisplayText(ADateTime);  // "YYYY.MM.DD HH:MM:SS"
  if (out.size() >= 10) out[4] = out[7] = '-';
  return out;
}

int Signatures(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{"expected FILE"};
  TProbeDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDSignatureFields* fields = doc.PDDoc() ? doc.PDDoc()->GetSignatureFields() : nullptr;
  for (size_t i = 0; fields && i < fields->GetCount(); ++i) {
    TvnPDSignatureField* field = fields->GetItem(i);
    TvnPDFFormSignature description(field);
    std::string status = "unsigned", signer, time, subfilter, from, till;
    if (TvnPDFSignature* sig = description.GetSignature()) {
      status = sig->GetIsValid() ? "valid" : "invalid";
      if (TvnPDFSigCertificate* cert = sig->GetCertificate()) {
        signer = probe::Utf8(cert->GetSigner());
        from = DateText(cert->GetValidFrom());
        till = DateText(cert->GetValidTill());
      }
      time = DateText(sig->GetDateTime());
      subfilter = SubfilterText(sig->GetSubFilter());
    }
    probe::PrintRecord({probe::Field(FullName(*field)), status, probe::Field(signer), time, subfilter, from, till});
  }
  return 0;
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

// A name for a new signature field that no field of the document has.
std::string FreeFieldName(TvnPDDocument& ADoc) {
  std::set<std::string> taken;
  TvnPDSignatureFields* fields = ADoc.GetSignatureFields();
  for (size_t i = 0; i < fields->GetCount(); ++i) taken.insert(FullName(*fields->GetItem(i)));
  for (int32_t p = 1; p <= ADoc.GetPageCount(); ++p)
    if (TvnPDPage* page = ADoc.GetPage(p))
      for (int32_t i = 1, n = page->GetFormFieldCount(); i <= n; ++i)
        if (TvnPDFormField* f = page->GetFormField(i)) taken.insert(FullName(*f));
  std::string name = "Signature";
  for (int n = 2; taken.count(name); ++n) name = "Signature" + std::to_string(n);
  return name;
}

int Sign(probe::TProbeArgs& AArgs) {
  std::string pfx, fieldName, rectText, pageText, reason, location;
  if (!AArgs.TakeOption("pfx", pfx)) throw probe::TUsageError{"--pfx F is required"};
  const bool hasField = AArgs.TakeOption("field", fieldName);
  const bool hasRect = AArgs.TakeOption("rect", rectText);
  const bool hasPage = AArgs.TakeOption("page", pageText);
  AArgs.TakeOption("reason", reason);
  AArgs.TakeOption("location", location);
  const bool noDate = AArgs.TakeFlag("no-date");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{"expected IN OUT"};
  if (AArgs.Password().empty()) throw probe::TUsageError{"--password-file P is required"};
  const std::vector<double> rect = hasRect ? probe::NumbersArg(rectText, 4, "--rect") : std::vector<double>(4, 0.0);
  const int pageNo = hasPage ? probe::PageArg(pageText) : 1;
  const double date = noDate ? 0 : Now();

  TProbeDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), std::string());
  TvnPDDocument* model = doc.PDDoc();
  if (!model) throw PDBaseExceptions::ExInvalidObject("No document is loaded");
  // The password goes only where it is used and is wiped afterwards.
  std::string password = AArgs.Password();
  try {
    if (!hasField) {
      // The component takes the rectangle in its unit from the page's
      // top-left corner; the sides are handed so that the field's "Rect"
      // is stored as given. A page outside the document is the
      // component's error.
      TvnPDPage* page = pageNo <= model->GetPageCount() ? model->GetPage(pageNo) : nullptr;
      vnPDFUtils::TvnRect bounds;
      if (hasRect && page) {
        const double h = page->GetPageHeight();
        bounds = {rect[0], h - rect[1], rect[2], h - rect[3]};
      }
      using namespace vnExPDFDoc;
      const TvnDisplayTextOptions options = DisplayOption(dtoName) | DisplayOption(dtoReason) |
                                            DisplayOption(dtoLocation) | DisplayOption(dtoDate) |
                                            DisplayOption(dtoLabels);
      doc.SetMeasurementUnit(muPoints);
      doc.AddSignature(pfx, password, date, reason, location, std::string(), pageNo, FreeFieldName(*model), bounds,
                       options, 0xFFFFFF, nullptr);
    } else {
      TvnPDSignatureField* field = nullptr;
      TvnPDSignatureFields* fields = model->GetSignatureFields();
      for (size_t i = 0; i < fields->GetCount() && !field; ++i)
        if (FullName(*fields->GetItem(i)) == fieldName) field = fields->GetItem(i);
      if (!field) throw PDBaseExceptions::ExInvalidObject("No signature field " + fieldName);
      // A field that holds a signature is not signed again: saying so
      // beats writing a file that carries no new signature.
      if (field->IsSigned()) throw PDBaseExceptions::ExInvalidObject("The field is signed already");
      if (hasRect) {
        // The field takes y from the top of its page; stored as given.
        TvnPDPage* page = field->GetPage();
        const double h = page ? page->GetPageHeight() : 0;
        field->SetRect(page ? TvnPDRect(rect[0], h - rect[1], rect[2], h - rect[3])
                            : TvnPDRect(rect[0], rect[1], rect[2], rect[3]));
      }
      if (noDate) {
        field->Fill(pfx, password, reason, location, std::string());
      } else {
        field->Fill(pfx, password, date, reason, location, std::string());
      }
    }
  } catch (...) {
    SecureWipe(password);
    throw;
  }
  SecureWipe(password);
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("signed %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kSignatures("signatures", "signatures FILE", Signatures);
const probe::TProbeRegistrar kSign("sign",
                                   "sign IN OUT --pfx F --password-file P [--field NAME] [--rect x0,y0,x1,y1 "
                                   "--page N] [--reason R] [--location L] [--no-date]",
                                   Sign);

}  // namespace
