#pragma once

#include <memory>

#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/graphics/vn_pd_xobject.h"

class TvnPDColorSpace;

// Scoped: "none" is too common a name for the global namespace.
enum class TGrouptype { transparency, none };

// The group attributes dictionary of a form (ISO 32000-1, 11.6.6): its
// subtype and the isolated and knockout flags. The group colour space is
// not read. Owns nothing.
class TvnPDGroup : public TvnPDElement {
 public:
  TvnPDGroup(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  // transparency when /S is /Transparency, else none; kept once found.
  TGrouptype GetGroupSubtype();
  // Never built: null.
  TvnPDColorSpace* GroupColorSpace() const { return nullptr; }
  bool IsIsolatedGroup() const { return FIsIsolatedGroup; }
  bool IsKnockoutGroup() const { return FIsKnockoutGroup; }

 private:
  TGrouptype FGroupSubtype = TGrouptype::none;
  bool FIsIsolatedGroup = false;  // /I, a boolean
  bool FIsKnockoutGroup = false;  // /K, a boolean
};

// A form XObject: a content stream with its bounding box, matrix,
// resources and transparency group, each read from the stream dictionary
// on first use and kept. The form owns what it makes (rectangle, matrix,
// group, its own resources element) and lends it; resources set from
// outside stay the caller's. Not thread-safe.
class TvnPDForm : public TvnPDXObject {
 public:
  // ABaseObject: the form's stream; AResourceElement: the resources owner
  // it was found in (the parent element).
  TvnPDForm(TvnObject* AParentDoc, TvnPDElement* AResourceElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDForm() override;

  void Update() override { TvnPDXObject::Update(); }
  bool IsForm() const override { return true; }

  // Bound to the /BBox array; null without one.
  TvnPDRect* GetBBox();
  // /FormType, -1 when absent.
  int GetFormType();
  // From /Matrix; null when absent (the caller applies the identity).
  TvnPDMatrix* GetMatrix();
  // A resources element (TvnPDResource) over /Resources with the form as
  // parent; null while there is none (looked up again on the next call).
  TvnPDElement* GetResources();
  // Uses AResources (not owned) from now on.
  void SetResources(TvnPDElement* AResources);
  // From a /Group dictionary; null without one.
  TvnPDGroup* GetGroup();

 protected:
  // Makes the resources element over AResourcesObject: a TvnPDResource
  // with the form as parent.
  virtual std::unique_ptr<TvnPDElement> CreateResources(TvnPDBaseObject* AResourcesObject);

 private:
  TvnPDBaseObject* Entry(const char* AKey) const;

  int FFormType = -1;
  std::unique_ptr<TvnPDRect> FBBox;
  std::unique_ptr<TvnPDMatrix> FMatrix;
  TvnPDElement* FResources = nullptr;  // FOwnResources, or one set from outside
  std::unique_ptr<TvnPDElement> FOwnResources;
  bool FResourcesInherited = false;
  std::unique_ptr<TvnPDGroup> FGroup;
};
