#pragma once

#include <memory>
#include <string>

#include "pdf/graphics/vn_pd_xobject.h"

class TvnPDDictionary;
class TvnPDStream;

// An image XObject, or an inline image (BI .. ID .. EI) with its keys
// already expanded to their full names ("W" -> "Width", "/RGB" ->
// "/DeviceRGB" ...). This class carries what the interpreter knows of
// the image: its dictionary and where its data is. Decoding the samples
// (size, colour space, masks, filters) belongs to the image code, which
// extends this class.
class TvnPDImage : public TvnPDXObject {
 public:
  // An image XObject over its stream object (not owned).
  TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement, TvnPDBaseObject* ABaseObject);
  // An inline image: its expanded dictionary and its still-encoded data,
  // both owned.
  TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement, std::unique_ptr<TvnPDDictionary> AInlineDict,
             std::string AInlineData);
  ~TvnPDImage() override;

  bool IsImage() const override { return true; }
  bool IsInline() const { return FInlineDict != nullptr; }
  // The image dictionary: the stream's, or the inline image's. Lent.
  TvnPDDictionary* GetImageDict() const;
  // The stream of an image XObject; none for an inline image.
  TvnPDStream* GetImageStream() const;
  // The encoded bytes between ID and EI of an inline image.
  const std::string& GetInlineData() const { return FInlineData; }

 protected:
  std::unique_ptr<TvnPDDictionary> FInlineDict;
  std::string FInlineData;
};

// A PostScript XObject: made, never painted.
class TvnPDPostScript : public TvnPDXObject {
 public:
  TvnPDPostScript(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDXObject(AParentDoc, AParentElement, ABaseObject) {
    FSubType = "PS";
  }
  bool IsPostScript() const override { return true; }
};
