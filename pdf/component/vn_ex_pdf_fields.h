#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/component/vn_pdf_form_field.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace vnExPDFDoc {

using TvnPDFFieldJustification = TvnFieldJustification;

}  // namespace vnExPDFDoc

// A record over one form field of a loaded document, handed out by the
// component's look-ups. It refers to the document's model field without
// owning it: it is valid only while the component keeps the same document
// and the field is not removed (flattening removes it). Texts of the model
// are Windows-1252 bytes.
class TvnFormField : public TvnObject {
 public:
  TvnFormField() = default;
  TvnFormField(TvnPDFormField* AField, int32_t APageNum) : FPageNum(APageNum), FFormField(AField) {}
  TvnFormField(const TvnFormField&) = delete;
  TvnFormField& operator=(const TvnFormField&) = delete;

  TvnPDFormField* FormField() const { return FFormField; }
  int32_t PageNum() const { return FPageNum; }
  void SetPageNum(int32_t AValue) { FPageNum = AValue; }

  std::string GetFieldName() const;
  void SetFieldName(const std::string& AValue);
  std::string GetQualifiedName() const;
  void SetQualifiedName(const std::string& AValue);
  std::u16string GetFieldValue() const;
  void SetFieldValue(const std::u16string& AValue);
  std::string GetDefaultValue() const;
  void SetDefaultValue(const std::string& AValue);
  // ftText for a record without a model field.
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const;
  // Text fields only; other kinds read 0 / false and ignore writes.
  int32_t GetMaxLen() const;
  void SetMaxLen(int32_t AValue);
  bool GetIsComb() const;
  void SetIsComb(bool AValue);
  bool GetMultiLine() const;
  void SetMultiLine(bool AValue);
  std::string GetFieldDescription() const;
  void SetFieldDescription(const std::string& AValue);
  // A copy of the list for choice boxes (their options) and radio buttons
  // (their export values); null for other kinds. The record keeps the list
  // it answers until the next read.
  const std::vector<std::string>* GetAllowedValues();
  // Value i becomes option i of a choice or radio field (the given values
  // are copied, so a list read from this record may be written back).
  void SetAllowedValues(const std::vector<std::string>& AValue);
  // Name, whole-number size and colour text of the model field's font.
  TvnFontInfo& GetDefaultFont();
  vnExPDFDoc::TvnPDFFieldJustification GetJustification() const;
  void SetJustification(vnExPDFDoc::TvnPDFFieldJustification AValue);
  bool GetReadOnly() const;
  void SetReadOnly(bool AValue);
  // False when the field is flagged invisible; a write sets or clears both
  // the invisible and the hidden flags.
  bool GetVisible() const;
  void SetVisible(bool AValue);
  bool GetPrintable() const;
  void SetPrintable(bool AValue);
  // The URL of the first action when that action submits the form.
  std::string GetSubmitURL() const;
  void SetSubmitURL(const std::string& AValue);
  // The model rectangle as held (points, measured from the page's top).
  vnPDFUtils::TvnRect GetFieldRect() const;
  vnExPDFDoc::TvnAdditionalPreferences GetAdditionalPreferences() const;
  void SetAdditionalPreferences(vnExPDFDoc::TvnAdditionalPreferences AValue);
  bool GetTransparent() const;
  void SetTransparent(bool AValue);
  // $00BBGGRR from the first three background components.
  TColor GetBackgroundColor() const;
  void SetBackgroundColor(TColor AValue);
  // Filled from the model field at each read; the record owns it.
  TvnBorderAttribute& GetBorderAttribute();
  void SetBorderAttribute(const TvnBorderAttribute& AValue);
  bool GetRequired() const;
  void SetRequired(bool AValue);
  TvnPDFormFieldOrientation GetOrientation() const;
  // Radio buttons: the number of items; other kinds 0.
  int32_t GetOptionCount() const;

  // Check boxes only; other kinds read false and ignore the write.
  bool GetIsChecked() const;
  void SetIsChecken(bool AValue);
  // Radio buttons: the export value of option AIndex; others empty.
  std::string GetOptions(int32_t AIndex) const;
  void SetOptions(int32_t, const std::string&) {}

  // Signs a signature field when the document is saved; any other kind
  // raises EAcroFormError.
  void Fill(const std::string& APFXFileName, const std::string& APFXPassword, double ADateTime,
            const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo);
  void Fill(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
            const std::string& ALocation, const std::string& AContactInfo);

 private:
  int32_t FPageNum = 0;
  TvnBorderAttribute FBorderAttribute;
  TvnFontInfo FDefaultFont;
  std::unique_ptr<std::vector<std::string>> FAllowedValues;
  TvnPDFormField* FFormField = nullptr;  // the document's; not owned
};
