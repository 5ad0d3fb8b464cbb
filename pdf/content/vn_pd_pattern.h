#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_stream.h"

class TvnPDContentStream;
class TvnPDDictionary;
class TvnPDFunction;
class TvnPDResource;
class TvnPDShadingPattern;
class TvnStream;

enum TvnPatternType { ptTiling, ptShading };

enum TvnShadingPatternType {
  ptSHADING_TYPE_1_FUNCTION_BASED,
  ptSHADING_TYPE_2_AXIAL,
  ptSHADING_TYPE_3_RADIAL,
  ptSHADING_TYPE_4_FREE_FORM_GOURAUD_SHADED_TRIANGLE_MESH,
  ptSHADING_TYPE_5_LATTICE_FORM_GOURAUD_SHADED_TRIANGLE_MESH,
  ptSHADING_TYPE_6_COONS_PATCH_MESH,
  ptSHADING_TYPE_7_TENSOR_PRODUCT_PATCH_MESH
};

using TvnDoubleArray = std::array<double, 32>;
using TvnDoubleArrayDynamic = std::vector<double>;
using TvnBooleanArray = std::vector<bool>;

// A pattern resource (ISO 32000-1, 8.7): a tiling pattern (a cell drawn by
// its own content stream and repeated) or a shading pattern. Made by the
// resources through MakePattern / MakeShaddingPattern from the "Pattern"
// and "Shading" entries; the entries are read on first request and kept.
// The pattern owns its content-stream object, its resources, its matrix;
// never its PDF objects. The resource object that made it owns it.
class TvnPDPattern : public TvnPDElement {
 public:
  ~TvnPDPattern() override;

  // A tiling or shading pattern for a pattern dictionary or stream, or
  // none (PatternType not 1 or 2, no usable shading).
  static std::unique_ptr<TvnPDPattern> MakePattern(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                   std::string_view ATag, TvnPDBaseObject* ABaseObject);
  // A shading pattern of the shading's kind for a shading dictionary or
  // stream (ShadingType 1 .. 7), or none.
  static std::unique_ptr<TvnPDShadingPattern> MakeShaddingPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                           std::string_view ATag, TvnPDBaseObject* ABaseObject);
  // Six numbers in order; a missing or non-number element takes its
  // identity value.
  static std::unique_ptr<TvnPDMatrix> ReadMatrixfromArray(const TvnPDBaseObject* AArrayObj);

  virtual TvnPatternType GetPatternType() const = 0;
  const std::string& Tag() const { return FTag; }
  void SetTag(std::string_view AValue) { FTag = AValue; }
  // The pattern matrix ("Matrix", else the identity), made once.
  TvnPDMatrix* GetMatrix();
  void SetMatrix(std::unique_ptr<TvnPDMatrix> AValue) { FMatrix = std::move(AValue); }
  // The pattern's own resources (a stream with "Resources"), or none.
  TvnPDResource* GetResources();
  // The content-stream object over the pattern's stream (a tiling cell),
  // made once and flagged as a pattern stream; run it with
  // DispalyObject (a cell that fills with its own pattern ends there).
  TvnPDContentStream* GetContent();

  const TvnColor& FillColor() const { return FFillColor; }
  void SetFillColor(const TvnColor& AValue) { FFillColor = AValue; }
  const TvnColor& StrokeColor() const { return FStrokeColor; }
  void SetStrokeColor(const TvnColor& AValue) { FStrokeColor = AValue; }
  bool IsInnerPattern() const { return FIsInnerPattern; }
  void SetIsInnerPattern(bool AValue) { FIsInnerPattern = AValue; }

 protected:
  TvnPDPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  // The dictionary of the object (a stream's dictionary), or none.
  const TvnPDDictionary* Dict() const;

  std::string FTag;
  std::unique_ptr<TvnPDContentStream> FContent;
  TvnColor FFillColor;
  TvnColor FStrokeColor;
  std::unique_ptr<TvnPDResource> FResources;
  bool FIsInnerPattern = false;
  std::unique_ptr<TvnPDMatrix> FMatrix;
};

// A tiling pattern (PatternType 1).
class TvnPDTilingPattern : public TvnPDPattern {
 public:
  TvnPDTilingPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDTilingPattern() override;
  TvnPatternType GetPatternType() const override { return ptTiling; }
  // Bound to "BBox"; none when absent (asked again next time).
  TvnPDRect* GetBBox();
  // "XStep"/"YStep"; -1 while absent.
  double GetCellXSpacing();
  double GetCellYSpacing();
  // "PaintType": 1 coloured, 2 uncoloured; 1 when absent or no integer.
  int32_t GetPaintType();
  // A slot for a rendered tile. Nothing fills it: the image device keeps
  // its drawn cells itself (per pattern and colour), so this stays empty.
  TvnStream* ProcessedBMTileStream() const { return FProcessedBMTileStream.get(); }
  void SetProcessedBMTileStream(RefPtr<TvnStream> AValue);

 private:
  int32_t FPaintType = 0;  // 0: not read yet
  std::unique_ptr<TvnPDRect> FBBox;
  double FCellXSpacing = -1;
  double FCellYSpacing = -1;
  RefPtr<TvnStream> FProcessedBMTileStream;
};

// A shading (ShadingType 1 .. 7), also as the shading of a PatternType 2
// pattern. The getters read the shading dictionary on first request. The
// sample arrays below stay empty: the painter (vn_shading_paint.h) turns
// the dictionary straight into a cairo pattern and keeps nothing here.
class TvnPDShadingPattern : public TvnPDPattern {
 public:
  TvnPDShadingPattern(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                      TvnShadingPatternType AType);
  ~TvnPDShadingPattern() override;
  TvnPatternType GetPatternType() const override { return ptShading; }
  TvnShadingPatternType GetShadingPatternType() const { return FShadingPatternType; }
  // "Function", made once; none without.
  TvnPDFunction* GetFunction();
  // The first 32 numbers of "Coords" (0 for others).
  TvnDoubleArray GetCoords();
  bool CoordsAssigned() const { return FCoordsAssigned; }
  // "Domain", else 0 1; zeros after.
  TvnDoubleArray GetDomain();
  // "Extend", else false false.
  const TvnBooleanArray& GetExtend();
  // "ColorSpace" of the shading dictionary (lent), or none.
  TvnPDBaseObject* GetColorSpaceObject() const;
  // The shading dictionary (a mesh shading stream's dictionary); lent.
  const TvnPDDictionary* GetShadingDict() const { return Dict(); }
  // "Background" numbers (empty without).
  std::vector<double> GetBackground() const;

  // Sample arrays of an earlier painter; nothing fills them.
  std::optional<TPDPoint>& StartPointTillPageBorder() { return FStartPointTillPageBorder; }
  std::optional<TPDPoint>& EndPointTillPageBorder() { return FEndPointTillPageBorder; }
  bool ColorsAssigned() const { return FColorsAssigned; }
  void SetColorsAssigned(bool AValue) { FColorsAssigned = AValue; }
  TvnDoubleArrayDynamic& Colors() { return FColors; }
  TvnDoubleArrayDynamic& ColorsAccordPage() { return FColorsAccordPage; }
  TvnDoubleArray& CoordsAccTounitTransform() { return FCoordsAccTounitTransform; }
  TvnDoubleArrayDynamic& ParametricVariables() { return FParametricVariablesArray; }
  TvnDoubleArrayDynamic& ParametricVariablesAccordPage() { return FParametricVariablesArrayAccordPage; }
  // Radial shadings.
  std::vector<TPDPoint>& CentersOfCircles() { return FCentersOfCircles; }
  TvnDoubleArray& RadXYofTwoCirclesAccTounitTransform() { return FRadXYofTwoCirclesAccTounitTransform; }
  TvnDoubleArray& RadialTransform() { return FRadialTransform; }
  // Start x, y, end x, y of the axis extended to the page; zeros while
  // either end is unset (always, since nothing sets them).
  TvnDoubleArray GetCoordsForAxisAcrossThePage() const;

 private:
  std::optional<TPDPoint> FStartPointTillPageBorder;
  std::optional<TPDPoint> FEndPointTillPageBorder;
  TvnShadingPatternType FShadingPatternType;
  std::unique_ptr<TvnPDFunction> FFunction;
  std::optional<TvnBooleanArray> FExtend;
  std::vector<double> FDomain;
  TvnDoubleArray FCoords{};
  bool FCoordsAssigned = false;
  bool FColorsAssigned = false;
  TvnDoubleArrayDynamic FColors;
  TvnDoubleArrayDynamic FColorsAccordPage;
  TvnDoubleArray FCoordsAccTounitTransform{};
  TvnDoubleArrayDynamic FParametricVariablesArray;
  TvnDoubleArrayDynamic FParametricVariablesArrayAccordPage;
  std::vector<TPDPoint> FCentersOfCircles;
  TvnDoubleArray FRadXYofTwoCirclesAccTounitTransform{};
  TvnDoubleArray FRadialTransform{};
};
