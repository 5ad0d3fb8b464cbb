/*
 * Builds tiling and shading pattern objects from the Pattern and Shading resource entries and
 * reads their entries on demand. MakePattern dispatches on PatternType: 1 gives a tiling pattern,
 * and 2 hands the Shading entry to MakeShaddingPattern and then replaces the identity matrix it
 * set with the pattern's own Matrix. Each getter reads through Dict and caches its result in a
 * member. Some of them (bounding box, spacing, resources, coordinates) stay unset when the entry
 * is absent and look it up again on the next call.
 */
#include "pdf/content/vn_pd_pattern.h"

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/vn_pd_function.h"

using namespace vnGraphicsInternal;

TvnPDPattern::TvnPDPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDPattern::~TvnPDPattern() = default;

// Every getter reads through this, so an object that yields no dictionary makes the getters return
// their defaults instead of failing.
const TvnPDDictionary* TvnPDPattern::Dict() const { return FunctionDictOf(FBaseObject); }

std::unique_ptr<TvnPDPattern> TvnPDPattern::MakePattern(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                        std::string_view ATag, TvnPDBaseObject* ABaseObject) {
  // A missing dictionary or a PatternType that is not an integer rejects the object before any
  // pattern is made, and the resource builder then skips the entry.
  const TvnPDDictionary* d = FunctionDictOf(ABaseObject);
  int64_t type = 0;
  if (!d || !IntegerOf(d->LookUp("PatternType"), type)) return nullptr;
  std::unique_ptr<TvnPDPattern> p;
  if (type == 1) {
    p = std::make_unique<TvnPDTilingPattern>(AParentDoc, AParentElement, ABaseObject);
  } else if (type == 2) {
    // If the Shading entry is missing or its ShadingType is outside 1..7, the whole pattern is
    // rejected.
    std::unique_ptr<TvnPDShadingPattern> s = MakeShaddingPattern(AParentDoc, AParentElement, ATag, d->LookUp("Shading"));
    if (!s) return nullptr;
    // The pattern's matrix, not the shading's own (a function-based
    // shading's Matrix maps its domain and is applied when it is painted).
    const TvnPDBaseObject* m = d->LookUp("Matrix");
    // A Matrix that is absent or not an array keeps the identity; a present array is read through
    // ReadMatrixfromArray.
    s->SetMatrix(m && m->IsArray() ? ReadMatrixfromArray(m) : std::make_unique<TvnPDMatrix>());
    p = std::move(s);
  } else {
    return nullptr;
  }
  p->SetTag(ATag);
  return p;
}

std::unique_ptr<TvnPDShadingPattern> TvnPDPattern::MakeShaddingPattern(TvnObject* AParentDoc,
                                                                       TvnPDElement* AParentElement,
                                                                       std::string_view ATag,
                                                                       TvnPDBaseObject* ABaseObject) {
  // Mesh shadings (types 4 to 7) are streams; the others dictionaries.
  const TvnPDDictionary* d = FunctionDictOf(ABaseObject);
  int64_t type = 0;
  // ShadingType maps to the enum by subtracting one: type 2 gives ptSHADING_TYPE_2_AXIAL (value
  // 1), and type 7 gives the tensor-product mesh (value 6). Type 0, type 8 or a non-integer yields
  // null.
  if (!d || !IntegerOf(d->LookUp("ShadingType"), type) || type < 1 || type > 7) return nullptr;
  auto s = std::make_unique<TvnPDShadingPattern>(AParentDoc, AParentElement, ABaseObject,
                                                 static_cast<TvnShadingPatternType>(type - 1));
  // A shading used by sh paints in user space: its pattern matrix is the
  // identity.
  s->SetMatrix(std::make_unique<TvnPDMatrix>());
  s->SetTag(ATag);
  return s;
}

std::unique_ptr<TvnPDMatrix> TvnPDPattern::ReadMatrixfromArray(const TvnPDBaseObject* AArrayObj) {
  double v[6] = {1, 0, 0, 1, 0, 0};
  if (const TvnPDArray* a = ArrayOf(AArrayObj))
    for (size_t i = 0; i < 6 && i < a->GetLength(); ++i) NumberOf(a->Get(i), v[i]);
  return std::make_unique<TvnPDMatrix>(v[0], v[1], v[2], v[3], v[4], v[5]);
}

TvnPDMatrix* TvnPDPattern::GetMatrix() {
  // For shadings SetMatrix has already filled the slot, so the shading dictionary's own Matrix is
  // never read here.
  if (!FMatrix) {
    const TvnPDDictionary* d = Dict();
    const TvnPDBaseObject* m = d ? d->LookUp("Matrix") : nullptr;
    FMatrix = m && m->IsArray() ? ReadMatrixfromArray(m) : std::make_unique<TvnPDMatrix>();
  }
  return FMatrix.get();
}

TvnPDContentStream* TvnPDPattern::GetContent() {
  // The pattern-stream flag is set on every call, not only when the object is created.
  if (!FContent) FContent = std::make_unique<TvnPDContentStream>(FParentDoc, this, FBaseObject);
  FContent->SetIsPatternStream(true);
  return FContent.get();
}

TvnPDResource* TvnPDPattern::GetResources() {
  // Only a stream can carry Resources. A dictionary, or a stream without that entry, leaves the
  // pointer null, and the lookup repeats on the next call.
  if (!FResources && FBaseObject && FBaseObject->IsStream()) {
    TvnPDBaseObject* r = static_cast<TvnPDStream*>(FBaseObject)->GetDict()->LookUp("Resources");
    if (r) FResources = std::make_unique<TvnPDResource>(FParentDoc, this, r);
  }
  return FResources.get();
}

TvnPDTilingPattern::TvnPDTilingPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDPattern(AParentDoc, AParentElement, ABaseObject) {}

TvnPDTilingPattern::~TvnPDTilingPattern() = default;

TvnPDRect* TvnPDTilingPattern::GetBBox() {
  if (!FBBox) {
    const TvnPDDictionary* d = Dict();
    TvnPDBaseObject* b = d ? d->LookUp("BBox") : nullptr;
    if (b && b->IsArray()) FBBox = std::make_unique<TvnPDRect>(static_cast<TvnPDArray*>(b));
  }
  return FBBox.get();
}

double TvnPDTilingPattern::GetCellXSpacing() {
  // -1 means not yet read. An XStep that is absent or not a number leaves -1, so the dictionary is
  // consulted again on every call; YStep below works the same way.
  if (FCellXSpacing == -1) {
    const TvnPDDictionary* d = Dict();
    if (d) NumberOf(d->LookUp("XStep"), FCellXSpacing);
  }
  return FCellXSpacing;
}

double TvnPDTilingPattern::GetCellYSpacing() {
  if (FCellYSpacing == -1) {
    const TvnPDDictionary* d = Dict();
    if (d) NumberOf(d->LookUp("YStep"), FCellYSpacing);
  }
  return FCellYSpacing;
}

int32_t TvnPDTilingPattern::GetPaintType() {
  // 0 means not yet read. Only 1 or 2 are ever stored, so the lookup happens once, and a PaintType
  // of 3 or -1 is stored as 1.
  if (FPaintType == 0) {
    int64_t v = 1;
    const TvnPDDictionary* d = Dict();
    if (!d || !IntegerOf(d->LookUp("PaintType"), v) || (v != 1 && v != 2)) v = 1;
    FPaintType = static_cast<int32_t>(v);
  }
  return FPaintType;
}

void TvnPDTilingPattern::SetProcessedBMTileStream(RefPtr<TvnStream> AValue) {
  FProcessedBMTileStream = std::move(AValue);
}

TvnPDShadingPattern::TvnPDShadingPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                         TvnPDBaseObject* ABaseObject, TvnShadingPatternType AType)
    : TvnPDPattern(AParentDoc, AParentElement, ABaseObject), FShadingPatternType(AType) {}

TvnPDShadingPattern::~TvnPDShadingPattern() = default;

TvnPDFunction* TvnPDShadingPattern::GetFunction() {
  if (!FFunction) {
    const TvnPDDictionary* d = Dict();
    const TvnPDBaseObject* f = d ? d->LookUp("Function") : nullptr;
    if (f) FFunction = TvnPDFunction::MakeFunction(f);
  }
  return FFunction.get();
}

TvnDoubleArray TvnPDShadingPattern::GetCoords() {
  // The flag becomes true only after at least one element is visited, so an absent or empty Coords
  // array is looked up again on each call. Elements beyond 32 are dropped.
  if (!FCoordsAssigned) {
    if (const TvnPDArray* a = ArrayOf(Dict() ? Dict()->LookUp("Coords") : nullptr)) {
      for (size_t i = 0; i < a->GetLength() && i < FCoords.size(); ++i) {
        NumberOf(a->Get(i), FCoords[i]);
        FCoordsAssigned = true;
      }
    }
  }
  return FCoords;
}

TvnDoubleArray TvnPDShadingPattern::GetDomain() {
  // The empty vector means not yet read, and the default is stored so that later calls skip the
  // lookup. A Domain of [0 10] gives out[0] = 0, out[1] = 10 and zeros in the other 30 slots.
  if (FDomain.empty()) {
    const TvnPDDictionary* d = Dict();
    if (const TvnPDArray* a = ArrayOf(d ? d->LookUp("Domain") : nullptr)) {
      for (size_t i = 0; i < a->GetLength() && i < 32; ++i) {
        double v = 0;
        NumberOf(a->Get(i), v);
        FDomain.push_back(v);
      }
    }
    if (FDomain.empty()) FDomain = {0, 1};
  }
  TvnDoubleArray out{};
  for (size_t i = 0; i < FDomain.size() && i < out.size(); ++i) out[i] = FDomain[i];
  return out;
}

const TvnBooleanArray& TvnPDShadingPattern::GetExtend() {
  // The cache is the optional, not emptiness, so an empty result (a present but empty Extend
  // array) is not read again. Any element that is not a boolean counts as false, so [true 1] gives
  // {true, false}.
  if (!FExtend) {
    FExtend.emplace();
    const TvnPDDictionary* d = Dict();
    if (const TvnPDArray* a = ArrayOf(d ? d->LookUp("Extend") : nullptr)) {
      for (size_t i = 0; i < a->GetLength() && i < 32; ++i) {
        const TvnPDBaseObject* e = a->Get(i);
        FExtend->push_back(e && e->IsBoolean() && static_cast<const TvnPDBoolean*>(e)->GetValue());
      }
    } else {
      *FExtend = {false, false};
    }
  }
  return *FExtend;
}

TvnPDBaseObject* TvnPDShadingPattern::GetColorSpaceObject() const {
  const TvnPDDictionary* d = Dict();
  return d ? d->LookUp("ColorSpace") : nullptr;
}

// This getter is not cached: the array is read again on every call, at most 32 numbers.
std::vector<double> TvnPDShadingPattern::GetBackground() const {
  std::vector<double> out;
  const TvnPDDictionary* d = Dict();
  if (const TvnPDArray* a = ArrayOf(d ? d->LookUp("Background") : nullptr)) {
    for (size_t i = 0; i < a->GetLength() && i < 32; ++i) {
      double v = 0;
      NumberOf(a->Get(i), v);
      out.push_back(v);
    }
  }
  return out;
}

TvnDoubleArray TvnPDShadingPattern::GetCoordsForAxisAcrossThePage() const {
  TvnDoubleArray out{};
  if (FStartPointTillPageBorder && FEndPointTillPageBorder) {
    out[0] = FStartPointTillPageBorder->X;
    out[1] = FStartPointTillPageBorder->Y;
    out[2] = FEndPointTillPageBorder->X;
    out[3] = FEndPointTillPageBorder->Y;
  }
  return out;
}
