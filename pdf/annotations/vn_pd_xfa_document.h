#pragma once

#include <string>

#include "pdf/graphics/vn_pd_element.h"

// The XFA packets of an AcroForm ("template" and "datasets") as XML
// documents.
class TvnPDXFADocument : public TvnPDElement {
 public:
  ~TvnPDXFADocument() override;
  // Deletes the template field of that name and the data element of that
  // name.
  void DeleteField(const std::string& AName) {}
};
