#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_ex_pdf_fields.h"

// The component with text output, form fields, annotations and attachments.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;

  // ---- Form-field access (vn_ex_pdf_fields.cpp) and flattening (vn_ex_pdf_flatten.cpp) ----
  // Fields are numbered from 1 in page order and, within a page, in the
  // page's field order. Every result is new and the caller's; it refers to
  // the document's field and must not outlive the document or the field.
  // By number: none without a document or when no field has the number.
  std::unique_ptr<TvnFormField> GetFormField(int32_t FieldNo);
  // The first field whose name matches, letter case ignored; raises
  // EFieldNotFound when none does (none without a document).
  std::unique_ptr<TvnFormField> GetFormField(const std::string& FieldName);
  // A description of the field's kind.
  std::unique_ptr<TvnPDFFormField> GetPDFFormField(int32_t FieldNo);
  // Matches the name or, failing that, the fully qualified name.
  std::unique_ptr<TvnPDFFormField> GetPDFFormField(const std::string& FieldName);
  // Every match in field-number order; EFieldNotFound when none.
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDFFormField>>> GetPDFFormFieldsByName(const std::string& FieldName);
  // Adds the described new field to page APageNumber: the description's
  // unit is set to points first (which converts its rectangle and border
  // width from pixels). The description keeps its model field.
  void AddFormField(TvnPDFFormField* AFormField, int32_t APageNumber);
  // Draws the field's value onto its page and removes the field. A number
  // that names no field raises EFieldNotFound; a value the page's 8-bit
  // font cannot show raises EAcroFormError and keeps the field.
  void FlattenFormFields(int32_t FieldNo);
  void FlattenFormFields(const std::string& FieldName);
  // Every field of every page of the range, each page's last field first.
  void FlattenFormFieldsOnPage(const std::string& APageRange);

 private:
  void FlattenFormField(TvnFormField& AField);
  void FlattenPageFormFields(int32_t APageNo);
  // Draws every field of the pages (each page once), then removes them.
  void FlattenPages(const TvnPageNumbers& APages);
  // Raises EAcroFormError when the field's value cannot be drawn.
  void CheckFlattenable(TvnFormField& AField);
  // Places one line of AText for AField in AFont inside (ALeft..ARight),
  // on the base line derived from ATop and ABottom.
  void PlaceFlattenedLine(TvnFormField& AField, const std::u16string& AText, const vnFont::TvnFont& AFont,
                          double ALeft, double ATop, double ARight, double ABottom);
  // ---- end of form fields ----
};
