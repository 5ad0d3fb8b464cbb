#pragma once

#include "pdf/component/vn_cst_pdf_doc.h"

// ---- Signing: display options (vn_ex_pdf_sign.cpp) ----
#include "pdf/fonts/vn_glyph_names.h"

namespace vnExPDFDoc {

// What a visible signature shows.
enum TvnDisplayTextOption : uint8_t { dtoReason, dtoName, dtoDate, dtoLabels, dtoLocation };
// A set of TvnDisplayTextOption: bit n stands for ordinal n.
using TvnDisplayTextOptions = uint8_t;
constexpr TvnDisplayTextOptions DisplayOption(TvnDisplayTextOption AOption) {
  return static_cast<TvnDisplayTextOptions>(1u << AOption);
}
// The document model's display options (a TvnSigDisplayOptions set) for a
// set: each option to the model's option of the same name (labels are
// ordinal 4 there, location 5); the model's logo option is never set.
uint8_t ToSigDisplayOptions(TvnDisplayTextOptions AOptions);
// A colour (red in the low byte) as the model's DeviceRGB colour value,
// each component divided by 255; system colours are not resolved.
TvnPDColorValue ToSigBackground(vnFont::TColor AColor);

}  // namespace vnExPDFDoc
// ---- end ----

// The component with text output, form fields, annotations and attachments.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;

  // ---- Signing (vn_ex_pdf_sign.cpp) ----
  // Adds a new signature field named AFieldName ("Signature" when empty)
  // to page APageNumber, signed with the certificate of the PFX file when
  // the document is saved. AFieldBounds (MeasurementUnit, from the page's
  // top-left corner) all 0 make the signature invisible; otherwise it
  // shows the display options' lines in AFont (Arial when none) over
  // ABackgroundColor. Without ATimeStamp (or with 0) the signature has no
  // date. The file name and password are handed on, not kept. Nothing
  // happens without a document; a page outside the document raises
  // EInvalidPageError, a wrong password ExInvalidPassword "Invalid
  // password!", a file without a certificate that has its private key
  // ExInvalidObject: the document is then unchanged.
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
                    const std::string& ALocation, const std::string& AContactInfo, int32_t APageNumber,
                    const std::string& AFieldName);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
                    const std::string& ALocation, const std::string& AContactInfo, int32_t APageNumber,
                    const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions, vnFont::TColor ABackgroundColor,
                    const vnFont::TvnFont* AFont);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, double ATimeStamp,
                    const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo,
                    int32_t APageNumber, const std::string& AFieldName);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, double ATimeStamp,
                    const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo,
                    int32_t APageNumber, const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions, vnFont::TColor ABackgroundColor,
                    const vnFont::TvnFont* AFont);
  // True when a signature field of the document has a signature with
  // contents; false without a document.
  bool IsDocumentSigned();
  // ---- end ----
};
