#pragma once

class TvnObject;
class TvnPDBaseObject;
class TvnPDObjectHolder;

// What destinations and actions need of the model-level document, which
// implements this beside its TvnObject base (an element's ParentDoc is
// cross-cast to it). Elements whose document does not implement it find
// no pages, and make new dictionaries in their ParentDoc when that is a
// base document.
class TvnPDModelDocument {
 public:
  virtual ~TvnPDModelDocument() = default;
  // The page whose indirect reference has APageRef's object number (the
  // generation is not compared), or null; a direct object matches none.
  virtual TvnObject* GetPageByIndRef(const TvnPDBaseObject* APageRef) = 0;
  // The reader-level document new objects are made in.
  virtual TvnPDObjectHolder* GetBaseDoc() const = 0;
};
