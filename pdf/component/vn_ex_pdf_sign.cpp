// Signing through the component: a new signature field on a page, made by
// the document model and signed when the document is saved.
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_rect.h"

namespace vnExPDFDoc {

// Builds the model's display bit set from the component's option set: for each pair in the table,
// when the component option is in AOptions, bit n of the result is set, where n is the paired
// model option. An empty set gives 0, so no texts are shown.
uint8_t ToSigDisplayOptions(TvnDisplayTextOptions AOptions) {
  static constexpr struct {
    TvnDisplayTextOption Component;
    TvnSigDisplayOption Model;
  } kMap[] = {{dtoReason, sdoReason}, {dtoName, sdoName}, {dtoDate, sdoDate}, {dtoLabels, sdoLabels},
              {dtoLocation, sdoLocation}};
  uint8_t out = 0;
  for (const auto& m : kMap)
    if (AOptions & DisplayOption(m.Component)) out |= static_cast<uint8_t>(1u << m.Model);
  return out;
}

// Splits a $00BBGGRR colour into three DeviceRGB components from 0 to 1. For example, the default
// 0xFFFFFF gives 1, 1, 1 (white), and 0x0000FF gives red 1, green 0, blue 0.
TvnPDColorValue ToSigBackground(vnFont::TColor AColor) {
  TvnPDColorValue out;
  out.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  out.Value[0] = (AColor & 0xFF) / 255.0;
  out.Value[1] = ((AColor >> 8) & 0xFF) / 255.0;
  out.Value[2] = ((AColor >> 16) & 0xFF) / 255.0;
  return out;
}

}  // namespace vnExPDFDoc

// The shortest form. It uses time stamp 0, all-zero bounds, no display texts, a white background
// and no font.
void TvnExPDFDocument::AddSignature(const std::string& APFXFileName, const std::string& APFXPassword,
                                    const std::string& AReason, const std::string& ALocation,
                                    const std::string& AContactInfo, int32_t APageNumber,
                                    const std::string& AFieldName) {
  AddSignature(APFXFileName, APFXPassword, 0, AReason, ALocation, AContactInfo, APageNumber, AFieldName,
               vnPDFUtils::TvnRect{}, 0, 0xFFFFFF, nullptr);
}

// Takes the field's bounds and appearance but no time stamp, and passes 0 in its place.
void TvnExPDFDocument::AddSignature(const std::string& APFXFileName, const std::string& APFXPassword,
                                    const std::string& AReason, const std::string& ALocation,
                                    const std::string& AContactInfo, int32_t APageNumber,
                                    const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions,
                                    vnFont::TColor ABackgroundColor, const vnFont::TvnFont* AFont) {
  AddSignature(APFXFileName, APFXPassword, 0, AReason, ALocation, AContactInfo, APageNumber, AFieldName,
               AFieldBounds, ADisplayTextOptions, ABackgroundColor, AFont);
}

// Takes a time stamp but keeps the shortest form's appearance: all-zero bounds, no texts, white
// and no font.
void TvnExPDFDocument::AddSignature(const std::string& APFXFileName, const std::string& APFXPassword,
                                    double ATimeStamp, const std::string& AReason, const std::string& ALocation,
                                    const std::string& AContactInfo, int32_t APageNumber,
                                    const std::string& AFieldName) {
  AddSignature(APFXFileName, APFXPassword, ATimeStamp, AReason, ALocation, AContactInfo, APageNumber, AFieldName,
               vnPDFUtils::TvnRect{}, 0, 0xFFFFFF, nullptr);
}

// Every other overload ends here. The options and colour are converted first, then the model adds
// the field on APageNumber and signs it when the document is saved. Without a loaded document it
// returns with no change.
void TvnExPDFDocument::AddSignature(const std::string& APFXFileName, const std::string& APFXPassword,
                                    double ATimeStamp, const std::string& AReason, const std::string& ALocation,
                                    const std::string& AContactInfo, int32_t APageNumber,
                                    const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions,
                                    vnFont::TColor ABackgroundColor, const vnFont::TvnFont* AFont) {
  const uint8_t options = vnExPDFDoc::ToSigDisplayOptions(ADisplayTextOptions);
  const TvnPDColorValue background = vnExPDFDoc::ToSigBackground(ABackgroundColor);
  TvnPDDocument* doc = PDDoc();
  if (!doc) return;
  CheckPage(APageNumber);
  TvnPDRect position;
  const vnPDFUtils::TvnRect& b = AFieldBounds;
  // Only bounds with all four sides zero take this branch. A single nonzero side sends all four
  // sides through the conversion from the component's unit to points.
  if (b.Left == 0 && b.Top == 0 && b.Right == 0 && b.Bottom == 0) {
    // No width: the model makes the signature invisible.
    const double h = PointsToUnit(MeasurementUnit(), doc->GetPage(APageNumber)->GetPageHeight());
    position.SetValues(0, h, 0, h);
  } else {
    const TvnMeasurementUnit u = MeasurementUnit();
    position.SetValues(UnitToPoints(u, b.Left), UnitToPoints(u, b.Top), UnitToPoints(u, b.Right),
                       UnitToPoints(u, b.Bottom));
  }
  // An empty AFieldName makes the model name the field "Signature".
  doc->AddSignature(APFXFileName, APFXPassword, APageNumber, position, AFieldName.empty() ? "Signature" : AFieldName,
                    AReason, ALocation, AContactInfo, ATimeStamp, options, background, AFont);
}

// True only when a model document exists, has a base document, and reports itself as signed.
// Without a loaded document it reads false.
bool TvnExPDFDocument::IsDocumentSigned() {
  TvnPDDocument* doc = PDDoc();
  return doc && doc->GetBaseDoc() && doc->GetIsSigned();
}
