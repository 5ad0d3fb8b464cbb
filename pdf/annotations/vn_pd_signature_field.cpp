#include "pdf/annotations/vn_pd_signature_field.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDSignatureField::TvnPDSignatureField() { FFieldType = TvnFormFieldType::ftSignature; }

TvnPDSignatureField::TvnPDSignatureField(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                         TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}

bool TvnPDSignatureField::IsSigned() {
  TvnPDDictionary* d = FieldDict();
  return d && AsDict(d->LookUp("V")) != nullptr;
}

TvnPDSignatureFieldSettings::~TvnPDSignatureFieldSettings() {
  // The password must not outlive its use in freed memory.
  volatile char* p = PFXPassWord.data();
  for (size_t i = 0; i < PFXPassWord.size(); ++i) p[i] = 0;
}
