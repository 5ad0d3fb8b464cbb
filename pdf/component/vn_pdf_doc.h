#pragma once

#include "pdf/component/vn_ex_pro_pdf_doc.h"

// The document component both programs create: the whole chain, nothing
// added.
class TvnPDFDocument : public TvnExProPDFDocument {
 public:
  TvnPDFDocument() = default;
};
