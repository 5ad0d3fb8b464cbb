#pragma once

#include <memory>

#include "pdf/annotations/vn_pd_form_field.h"

// A signature field ("FT" /Sig). The field model knows its kind, name and
// value; the signature it holds (reading, signing, validating) is built on
// top of this class by the signing code.
class TvnPDSignatureField : public TvnPDFormField {
 public:
  TvnPDSignatureField();
  TvnPDSignatureField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDSignatureField>(); }

  // Whether "V" holds a signature dictionary (a field that was signed).
  bool IsSigned();
};
