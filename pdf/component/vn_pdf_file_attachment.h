#pragma once

#include <cstdint>
#include <string>

#include "pdf/component/vn_pdf_annotation.h"

class TvnPDAnnot;
class TvnStream;

namespace vnExPDFDoc {

// The model's icons, same names and ordinals.
enum TvnFileAttachmentIcon : uint8_t { faGraph, faPaperclip, faPushPin, faTag };

// The XMP schema a custom information entry goes into.
enum TvnCustomInfoSchema : uint8_t {
  scAdobePDF,
  scBasic,
  scDublinCore,
  scJobTicket,
  scRightsManagement,
  scPagedText
};

}  // namespace vnExPDFDoc

// The description of a file-attachment annotation: every property reads and
// writes the model annotation. A description made by the default
// constructor owns a fresh model annotation (for the component to insert);
// one made over a page's annotation only refers to it.
class TvnPDFFileAttachment : public TvnPDFAnnotation {
 public:
  TvnPDFFileAttachment();
  explicit TvnPDFFileAttachment(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}

  // The model's file name: a UTF-16BE text string as such, else widened
  // through Windows-1252 (and narrowed that way when written: other
  // characters become "?"). Empty without a model attachment; writes then
  // do nothing.
  std::u16string GetFileName() const;
  void SetFileName(const std::u16string& AValue);
  std::u16string GetAttachmentName() const;
  void SetAttachmentName(const std::u16string& AValue);
  // The model's icon (faPushPin for a new one). A value outside the
  // enumeration writes nothing.
  vnExPDFDoc::TvnFileAttachmentIcon GetFileAttachmentIcon() const;
  void SetFileAttachmentIcon(vnExPDFDoc::TvnFileAttachmentIcon AValue);
  // $00BBGGRR; written as DeviceRGB bytes over 255, system colours taken
  // as they are.
  TColor GetIconColor() const;
  void SetIconColor(TColor AValue);
  // Appends the embedded file's bytes to AStream; nothing without a model
  // attachment or an embedded file. Answers the bytes written.
  uint64_t SaveToStream(TvnStream* AStream);
};

// One custom metadata entry for the document's XMP packet: the schema
// chooses the namespace, Name is the element and Value its text.
class TvnCustomPDFInfo : public TvnObject {
 public:
  TvnCustomPDFInfo() = default;
  explicit TvnCustomPDFInfo(vnExPDFDoc::TvnCustomInfoSchema ASchema) : FSchema(ASchema) {}

  vnExPDFDoc::TvnCustomInfoSchema GetSchema() const { return FSchema; }
  void SetSchema(vnExPDFDoc::TvnCustomInfoSchema AValue) { FSchema = AValue; }
  const std::u16string& GetURI() const { return FURI; }
  void SetURI(std::u16string AValue) { FURI = std::move(AValue); }
  const std::u16string& GetName() const { return FName; }
  void SetName(std::u16string AValue) { FName = std::move(AValue); }
  const std::u16string& GetValue() const { return FValue; }
  void SetValue(std::u16string AValue) { FValue = std::move(AValue); }

 private:
  vnExPDFDoc::TvnCustomInfoSchema FSchema = vnExPDFDoc::scAdobePDF;
  std::u16string FURI;
  std::u16string FName;
  std::u16string FValue;
};
