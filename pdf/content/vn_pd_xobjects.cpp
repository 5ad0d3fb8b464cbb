/*
 * Builds the XObjects that a page's resources name. MakeXObject reads the /Subtype of a stream or
 * dictionary and makes an image, form or PostScript object tagged with its resource name. An image
 * made from an inline dictionary keeps that dictionary and its data itself, and lends the
 * dictionary as its base object.
 */
#include "pdf/content/vn_pd_image.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

TvnPDImage::TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement, TvnPDBaseObject* ABaseObject)
    : TvnPDXObject(AParentDoc, AResourceElement, ABaseObject) {
  FSubType = xtImage;
  Decode.fill(-1.0);
}

TvnPDImage::TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement,
                       std::unique_ptr<TvnPDDictionary> AInlineDict, std::string AInlineData)
    : TvnPDXObject(AParentDoc, AResourceElement, nullptr),
      FInlineDict(std::move(AInlineDict)),
      FInlineData(std::move(AInlineData)) {
  FSubType = xtImage;
  // The base object points into the owned inline dictionary, so it lives exactly as long as this
  // image. GetImageStream tells the two kinds apart by FInlineDict, not by the base object.
  FBaseObject = FInlineDict.get();
  Decode.fill(-1.0);
}

TvnPDImage::~TvnPDImage() = default;

TvnPDDictionary* TvnPDImage::GetImageDict() const {
  if (FInlineDict) return FInlineDict.get();
  if (FBaseObject && FBaseObject->IsStream()) return static_cast<TvnPDStream*>(FBaseObject)->GetDict();
  return nullptr;
}

TvnPDStream* TvnPDImage::GetImageStream() const {
  if (!FInlineDict && FBaseObject && FBaseObject->IsStream()) return static_cast<TvnPDStream*>(FBaseObject);
  return nullptr;
}

std::unique_ptr<TvnPDXObject> TvnPDXObject::MakeXObject(TvnObject* AParentDoc, TvnPDElement* AResourceElement,
                                                        TvnPDBaseObject* AXObjectDict, std::string_view ATagName) {
  if (!AXObjectDict) return nullptr;
  const TvnPDDictionary* dict = nullptr;
  if (AXObjectDict->IsStream())
    dict = static_cast<TvnPDStream*>(AXObjectDict)->GetDict();
  else if (AXObjectDict->IsDict())
    dict = static_cast<TvnPDDictionary*>(AXObjectDict);
  // A dictionary without /Subtype, or a base object that is neither a stream nor a dictionary,
  // leaves subtype null.
  const TvnPDBaseObject* subtype = dict ? dict->LookUp("Subtype") : nullptr;
  // Appearance streams (which may omit /Subtype) are made as forms by the
  // annotation code itself; here a missing or odd /Subtype gives none.
  if (!subtype || !subtype->IsName()) return nullptr;
  const std::string& name = static_cast<const TvnPDName*>(subtype)->GetValue();
  std::unique_ptr<TvnPDXObject> x;
  // Only streams carry image or form data.
  if (!AXObjectDict->IsStream() && name != "PS") return nullptr;
  if (name == "Image")
    x = std::make_unique<TvnPDImage>(AParentDoc, AResourceElement, AXObjectDict);
  else if (name == "Form")
    x = std::make_unique<TvnPDForm>(AParentDoc, AResourceElement, AXObjectDict);
  else if (name == "PS")
    x = std::make_unique<TvnPDPostScript>(AParentDoc, AResourceElement, AXObjectDict);
  else
    return nullptr;
  // The tag is the name the resources give the XObject, copied out of the view so it need not
  // outlive the call.
  x->SetTagName(std::string(ATagName));
  return x;
}
