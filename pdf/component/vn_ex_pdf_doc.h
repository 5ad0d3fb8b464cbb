#pragma once

#include "pdf/component/vn_cst_pdf_doc.h"

// The component with text output, form fields, annotations and attachments;
// none of those operations is offered yet, so it adds nothing.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;
};
