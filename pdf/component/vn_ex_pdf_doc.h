#pragma once

#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"

// The component with text output, form fields, annotations and attachments;
// none of those operations is offered yet, so it adds nothing.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;

  // ---- Tagged text output (vn_ex_pdf_textout.cpp) ----
  // Writes HTMLStr, text with the tags B, I, U, S and FONT (SIZE, COLOR,
  // FACE, CHARSET), on every page of PageRange: each stretch in one font
  // becomes one overlay text watermark, laid out left to right from XPos,
  // YPos (MeasurementUnit, from the page's top-left corner) with no line
  // breaking. Unknown tags are text. Starts in Arial 12 pt black. Raises
  // EInvalidPageError for a bad range and EConvertError for a SIZE that is
  // no integer; runs placed before stay. MeasurementUnit is as before on
  // every exit.
  virtual void TextOut(const std::u16string& HTMLStr, const std::string& PageRange, double XPos, double YPos);
  // The same on every page.
  virtual void TextOut(const std::u16string& HTMLStr, double XPos, double YPos);
  // ---- end ----
};
