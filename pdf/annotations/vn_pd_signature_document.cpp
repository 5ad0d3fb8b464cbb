// The document's signatures: its signature fields in page order, their
// signatures, and a new signature field added to a page.
#include <algorithm>
#include <cmath>
#include <set>

#include "pdf/annotations/vn_crypt_api.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pkcs7.h"

TvnPDSignatureFields* TvnPDDocument::GetSignatureFields() {
  if (FSignatureFields) return FSignatureFields.get();
  auto list = std::make_shared<TvnPDSignatureFields>();
  // Listed once each: a field with widgets on several pages, and a field
  // the model holds two objects for (one made by the catalog's walk, one
  // by the page that added it).
  std::vector<TvnPDSignatureField*> seen;
  std::set<const TvnPDBaseObject*> dicts;
  auto take = [&](TvnPDSignatureField* AField) {
    if (!AField || std::find(seen.begin(), seen.end(), AField) != seen.end()) return;
    seen.push_back(AField);
    const TvnPDBaseObject* d = AField->BaseObject();
    if (d && !dicts.insert(d).second) return;
    list->Add(AField);
  };
  for (int32_t p = 1, n = GetPageCount(); p <= n; ++p) {
    TvnPDPage* page = GetPage(p);
    if (!page) continue;
    for (int32_t i = 1, m = page->GetFormFieldCount(); i <= m; ++i) {
      take(dynamic_cast<TvnPDSignatureField*>(page->GetFormField(i)));
    }
  }
  // The signature fields that no page lists as a form field follow: one
  // the form lists without a widget on a page, and a signature widget of a
  // page that the form does not reach (as other signing tools leave one
  // behind), which the catalog then keeps as a field of its own.
  TvnPDBaseDoc* base = GetBaseDoc();
  TvnPDCatalog* catalog = GetCatalog();
  if (base && catalog) {
    for (const vnSignatureFields::TSignatureFieldRef& ref : vnSignatureFields::Find(*base, this)) {
      TvnPDFormField* known = catalog->GetAcroFormField(ref.Dict);
      auto* field = dynamic_cast<TvnPDSignatureField*>(known);
      if (!known) {
        auto made = std::make_unique<TvnPDSignatureField>(this, catalog, ref.Dict);
        made->SetFullQualifiedName(ref.FullName);
        field = made.get();
        catalog->AddFormFieldObject(std::move(made));
      }
      take(field);
    }
  }
  FSignatureFields = std::move(list);
  return FSignatureFields.get();
}

TvnPDSignatures* TvnPDDocument::GetSignatures() {
  if (FSignatures) return FSignatures.get();
  auto list = std::make_shared<TvnPDSignatures>();
  TvnPDSignatureFields* fields = GetSignatureFields();
  for (size_t i = 0; i < fields->GetCount(); ++i)
    if (TvnPDSignature* s = fields->GetItem(i)->GetSignature()) list->Add(s);
  FSignatures = std::move(list);
  return FSignatures.get();
}

bool TvnPDDocument::GetIsSigned() {
  TvnPDSignatureFields* fields = GetSignatureFields();
  for (size_t i = 0; i < fields->GetCount(); ++i) {
    TvnPDSignature* s = fields->GetItem(i)->GetSignature();
    if (s && !s->Contents.empty()) return true;
  }
  return false;
}

int32_t TvnPDDocument::GetSignatureCount() { return int32_t(GetSignatureFields()->GetCount()); }

int32_t TvnPDDocument::GetSignatureFieldCount() { return int32_t(GetSignatures()->GetCount()); }

int32_t TvnPDDocument::AddSignature(const std::string& APFXFileName, const std::string& APFXPassword,
                                    int32_t APageNumber, const TvnPDRect& APosition, const std::string& AFieldName,
                                    const std::string& AReason, const std::string& ALocation,
                                    const std::string& AContactInfo, double ADateTime, uint8_t ATextDisplayOptions,
                                    const TvnPDColorValue& ABackGroundColor, const vnFont::TvnFont* AFont) {
  TvnPDBaseDoc* base = GetBaseDoc();
  TvnPDPage* page = APageNumber >= 1 && APageNumber <= GetPageCount() ? GetPage(APageNumber) : nullptr;
  if (!base || !page) throw PDDocExceptions::ExBadPage("Bad Page object");
  // The certificate is opened before anything changes: a save must not
  // find out later that it cannot sign.
  std::string signerName;
  if (!APFXFileName.empty()) {
    TvnPKCS7 pkcs7;
    TvnCertificatePtr cert = pkcs7.GetPFXCertWithPvtKey(APFXFileName, APFXPassword);
    if (!cert)
      throw PDBaseExceptions::ExInvalidObject("The certificate file holds no certificate with its private key");
    signerName = vnMethods::WideToAnsi(vnCertNames::Utf8ToWide(pkcs7.GetCertificateName(*cert)));
  }
  const bool visible = APosition.Left() != APosition.Right() && APosition.Top() != APosition.Bottom();
  TvnPDSignatureField field(true);
  field.SetFieldName(AFieldName);
  field.SetRect(APosition);
  field.SetBackGroundColor(ABackGroundColor);
  if (AFont) {
    field.SetFont(std::make_unique<vnFont::TvnFont>(AFont->GetName(), AFont->GetSize(), AFont->GetStyle(),
                                                    AFont->GetColor()));
  } else {
    field.Font().SetName("Arial");
  }
  field.SetVisible(visible);
  TvnPDSignature* signature = field.GetSignature();
  signature->Reason = AReason;
  signature->Location = ALocation;
  signature->ContactInfo = AContactInfo;
  signature->PFXFileName = APFXFileName;
  signature->PFXPassword = APFXPassword;
  signature->DateTime = ADateTime;
  signature->SigDispOptions = ATextDisplayOptions;
  signature->Visible = visible;
  // What the page writes the field and its placeholder from.
  TvnPDSignatureFieldSettings& settings = field.Settings();
  settings.Reason = AReason;
  settings.Location = ALocation;
  settings.ContactInfo = AContactInfo;
  settings.PFXFileName = APFXFileName;
  settings.PFXPassWord = APFXPassword;
  settings.DateTime = ADateTime;
  settings.Visible = visible;
  settings.ShowReason = HasOption(ATextDisplayOptions, sdoReason);
  settings.ShowName = HasOption(ATextDisplayOptions, sdoName);
  settings.ShowDate = HasOption(ATextDisplayOptions, sdoDate);
  settings.ShowLogo = HasOption(ATextDisplayOptions, sdoLogo);
  settings.ShowLabels = HasOption(ATextDisplayOptions, sdoLabels);
  settings.ShowLocation = HasOption(ATextDisplayOptions, sdoLocation);
  settings.SignerName = signerName;

  // Sets IsSigned from the earlier signatures and makes the signature
  // lists again with the new field.
  AddFormField(&field, APageNumber);
  return 0;
}
