#pragma once

#include <cstdint>
#include <memory>

#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_rect.h"

class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDResource;

// The page attributes a page-tree node or page inherits from the nodes above
// it (ISO 32000-1, 7.7.3.4): MediaBox, CropBox, Rotate and Resources. The
// page-tree walk makes one per node and one per page, each holding the one
// of the node above by shared ownership, so a chain lives as long as a page
// below it does. The inherited boxes and rotation are taken when the object
// is made, the resources asked of the node above; the node's own entries
// are read on first request and win. A node's box that is not an array of
// four numbers counts as absent. The dictionaries answered belong to the
// document, the resources objects to the property object that made them.
// One thread at a time.
class TvnPDInheritedProperty : public TvnPDElement {
 public:
  TvnPDInheritedProperty(TvnPDDocument* AParentDoc, std::shared_ptr<TvnPDInheritedProperty> AParent,
                         TvnPDDictionary* AInheritedObj);
  ~TvnPDInheritedProperty() override;

  // Lent; none when neither the node nor a node above carries the box.
  TvnPDRect* GetMediaBox();
  TvnPDRect* GetCropBox();
  // The rotation in force, normalised to 0 .. 359; 0 when none.
  int32_t GetRotate();
  // The resources in force: an object over the node's own Resources (made
  // once, owned here), else the one in force for the node above (shared:
  // every page under a node without resources of its own reads the same
  // object); none when no node carries Resources.
  TvnPDResource* GetResource();
  // The Resources dictionary in force (the node's own, else the one in
  // force above), or none.
  TvnPDDictionary* GetResourceDict();

  // The node's own form-field entries (never inherited), or none.
  TvnPDBaseObject* GetFormFieldType() const;
  TvnPDBaseObject* GetFormFieldFlag() const;
  TvnPDBaseObject* GetFormFieldValue();
  TvnPDBaseObject* GetFormFieldDefaultValue();
  TvnPDBaseObject* GetFormFiledName();

  // The number of property objects below that name this one as parent.
  int32_t GetRef() const { return FRef; }

 private:
  TvnPDDictionary* Dict() const;
  TvnPDRect* OwnBox(const char* AKey, std::unique_ptr<TvnPDRect>& AOwn, bool& ALooked);

  std::shared_ptr<TvnPDInheritedProperty> FParent;  // keeps the chain above alive
  int32_t FRef = 0;
  std::unique_ptr<TvnPDRect> FMediaBox;  // inherited copy, or none
  std::unique_ptr<TvnPDRect> FCropBox;
  std::unique_ptr<TvnPDRect> FOwnMediaBox;  // bound to the node's own array
  std::unique_ptr<TvnPDRect> FOwnCropBox;
  bool FLookedMediaBox = false, FLookedCropBox = false;
  int32_t FRotate = 0;
  // The resources made over the node's own Resources, freed with this
  // object; FFreeResourceDict is the dictionary it stands on.
  std::unique_ptr<TvnPDResource> FFreeResource;
  TvnPDDictionary* FFreeResourceDict = nullptr;
  TvnPDBaseObject* FFormFieldValue = nullptr;  // not owned
  TvnPDBaseObject* FFormFieldDefaultValu = nullptr;
  TvnPDBaseObject* FFormFieldName = nullptr;
};
