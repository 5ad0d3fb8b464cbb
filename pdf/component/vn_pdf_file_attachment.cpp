/*
 * Connects the component's file-attachment description to the model annotation held in FAnnot.
 * Each accessor first downcasts FAnnot to the model attachment type; when that fails, reads give
 * empty or default values and writes do nothing. Texts are widened from the model's bytes
 * according to their byte-order mark and narrowed back through Windows-1252. Icons and colours are
 * converted at the boundary, and icons are range-checked in both directions.
 */
#include "pdf/component/vn_pdf_file_attachment.h"

#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/objects/vn_methods.h"

namespace {

// dynamic_cast yields null for an annotation of another kind, and every accessor treats that as
// having no attachment.
TvnPDFileAttachmentAnnot* Model(TvnPDAnnot* AAnnot) { return dynamic_cast<TvnPDFileAttachmentAnnot*>(AAnnot); }

// A text of the model: UTF-16BE after its byte-order mark, else
// Windows-1252 bytes.
std::u16string Widened(const std::string& AText) {
  // Both mark bytes are compared as unsigned so the signedness of char does not matter. The mark
  // itself is dropped before conversion.
  if (AText.size() >= 2 && static_cast<unsigned char>(AText[0]) == 0xFE &&
      static_cast<unsigned char>(AText[1]) == 0xFF)
    return vnMethods::UTF16BEToWide(std::string_view(AText).substr(2));
  return vnMethods::AnsiToWide(AText);
}

}  // namespace

TvnPDFFileAttachment::TvnPDFFileAttachment() : TvnPDFAnnotation(std::make_unique<TvnPDFileAttachmentAnnot>()) {}

std::u16string TvnPDFFileAttachment::GetFileName() const {
  auto* a = Model(FAnnot);
  return a ? Widened(a->GetFileName()) : std::u16string();
}

void TvnPDFFileAttachment::SetFileName(const std::u16string& AValue) {
  if (auto* a = Model(FAnnot)) a->SetFileName(vnMethods::WideToAnsi(AValue));
}

std::u16string TvnPDFFileAttachment::GetAttachmentName() const {
  auto* a = Model(FAnnot);
  return a ? Widened(a->GetAttachmentName()) : std::u16string();
}

void TvnPDFFileAttachment::SetAttachmentName(const std::u16string& AValue) {
  if (auto* a = Model(FAnnot)) a->SetAttachmentName(vnMethods::WideToAnsi(AValue));
}

vnExPDFDoc::TvnFileAttachmentIcon TvnPDFFileAttachment::GetFileAttachmentIcon() const {
  auto* a = Model(FAnnot);
  if (!a) return vnExPDFDoc::faGraph;
  const auto n = static_cast<unsigned>(a->GetAttachmentIcon());
  // Model ordinals above faTag read as faGraph rather than being cast into a value the enumeration
  // lacks.
  return n <= vnExPDFDoc::faTag ? static_cast<vnExPDFDoc::TvnFileAttachmentIcon>(n) : vnExPDFDoc::faGraph;
}

void TvnPDFFileAttachment::SetFileAttachmentIcon(vnExPDFDoc::TvnFileAttachmentIcon AValue) {
  auto* a = Model(FAnnot);
  if (!a || AValue > vnExPDFDoc::faTag) return;
  a->SetAttachmentIcon(static_cast<TvnFileAttachmentIcon>(AValue));
}

TColor TvnPDFFileAttachment::GetIconColor() const {
  auto* a = Model(FAnnot);
  return a ? ModelColorToColor(a->GetIconColor()) : 0;
}

void TvnPDFFileAttachment::SetIconColor(TColor AValue) {
  if (auto* a = Model(FAnnot)) a->SetIconColor(ColorToModelColor(AValue));
}

uint64_t TvnPDFFileAttachment::SaveToStream(TvnStream* AStream) {
  auto* a = Model(FAnnot);
  // Both a model attachment and a stream are required; otherwise 0 bytes are reported.
  return a && AStream ? a->SaveToStream(AStream) : 0;
}
