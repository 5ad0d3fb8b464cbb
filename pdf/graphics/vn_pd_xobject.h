#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/graphics/vn_pd_element.h"

// The kinds of XObject, by their /Subtype: "Image", "Form", "PS".
enum TvnXObjectType { xtImage, xtForm, xtPostScript };

// Base of the XObjects of a page (forms here; images and PostScript
// XObjects with the rendering code): the kind and the resource name it
// was found under. The kind tests answer false unless a subclass says
// otherwise.
class TvnPDXObject : public TvnPDElement {
 public:
  // The XObject of a stream by its /Subtype ("Image", "Form", "PS"; exact
  // case), tagged ATagName; none for anything else. A stream without
  // /Subtype is a form when AResourceElement is an appearance, else none.
  // The caller owns the result. (Made by the content code.)
  static std::unique_ptr<TvnPDXObject> MakeXObject(TvnObject* AParentDoc, TvnPDElement* AResourceElement,
                                                   TvnPDBaseObject* AXObjectDict, std::string_view ATagName);
  bool IsName(std::string_view ATagName) const { return FTagName == ATagName; }
  void Update() override { TvnPDElement::Update(); }
  virtual bool IsImage() const { return false; }
  virtual bool IsForm() const { return false; }
  virtual bool IsPostScript() const { return false; }

  TvnXObjectType GetSubType() const { return FSubType; }
  void SetSubType(TvnXObjectType AValue) { FSubType = AValue; }
  const std::string& TagName() const { return FTagName; }
  void SetTagName(const std::string& ATagName) { FTagName = ATagName; }

 protected:
  TvnPDXObject(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

  TvnXObjectType FSubType = xtImage;  // set by each kind
  std::string FTagName;  // the resource name
};
