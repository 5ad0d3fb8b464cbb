#pragma once

#include "pdf/objects/vn_object.h"

class TvnPDBaseObject;

// Base of every model element that wraps one PDF object (colour spaces,
// graphics states, forms, actions, destinations; pages, fonts, annotations
// elsewhere). An element never owns what it points to: the wrapped object
// belongs to the document's object cache or to the element's creator, the
// document and the parent element outlive it. Subclasses store the three
// references themselves and write FIsChanged directly. Not thread-safe: an
// element belongs to the thread working on its document.
class TvnPDElement : public TvnObject {
 public:
  ~TvnPDElement() override = default;

  TvnPDBaseObject* BaseObject() const { return FBaseObject; }
  TvnObject* ParentDoc() const { return FParentDoc; }
  TvnPDElement* ParentElement() const { return FParentElement; }
  bool Changed() const { return FIsChanged; }

  // Writes the element's changes back into its PDF object; the base does
  // nothing.
  virtual void Update() {}

 protected:
  TvnPDElement() = default;
  TvnPDElement(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : FBaseObject(ABaseObject), FParentDoc(AParentDoc), FParentElement(AParentElement) {}

  TvnPDBaseObject* FBaseObject = nullptr;  // not owned
  TvnObject* FParentDoc = nullptr;         // not owned; may be null (device colour spaces)
  TvnPDElement* FParentElement = nullptr;  // not owned; may be null
  bool FIsChanged = false;
};
