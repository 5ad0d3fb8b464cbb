#pragma once

#include "pdf/graphics/vn_pd_element.h"

// The XFA packets of an AcroForm ("template" and "datasets") as XML
// documents.
class TvnPDXFADocument : public TvnPDElement {
 public:
  ~TvnPDXFADocument() override;
};
