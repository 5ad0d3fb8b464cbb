#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/objects/vn_object.h"

class TvnPDBaseObject;

// Enumerations and records shared by the document model, the content and
// rendering code, the annotation and form-field code and the document
// component. Ordinals start at 0 in declaration order. The enumerations are
// scoped: several of their value names (haLeft, elRC4_40Bit, None ...) are
// taken elsewhere in the toolkit.

enum class TvnPDFormFieldOrientation { ffo0, ffo90, ffo180, ffo270 };
// The blend modes of the transparency model (ISO 32000-1, 11.3.5), in the
// order of its tables: the separable modes, then the non-separable ones.
enum class TvnBlendMode {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity
};
enum class TvnPDFFontEmbeddingType { etNone, etFull, etSubset };
enum class TvnPageDisplayOptions {
  None,
  FitZoom,
  FitAll,
  FitHeight,
  FitWidth,
  FitRect,
  FitBoundingBox,
  FitBoundingBoxHeight,
  FitBoundingBoxWidth
};
enum class TvnPDPageSpec { psAllPages, psEvenPagesOnly, psOddPagesOnly };
enum class TvnPDHorizAlign { haLeft, haCenter, haRight };
enum class TvnPDVertAlign { vaTop, vaCenter, vaBottom };
enum class TvnDocActionTrigger {
  atBeforeDocClose,
  atBeforeDocSave,
  atAfterDocSave,
  atBeforeDocPrint,
  atAfterDocPrint,
  atBeforeDocOpen
};
enum class TvnPDLayoutMode {
  lmNone,
  lmSinglePage,
  lmOneColumn,
  lmTwoColumnLeft,
  lmTwoColumnRight,
  lmTwoPageLeft,
  lmTwoPageRight
};
enum class TvnPDPageMode {
  pmNone,
  pmUseNone,
  pmUseThumbs,
  pmUseBookmarks,
  pmFullScreen,
  pmOCVisible,
  pmAttachmentsVisible
};
enum class TvnPDTrapped { trapFalse, trapTrue, trapUnknown };
enum class TvnPDColorSpaceType { Transparent, DeviceGray, DeviceRGB, DeviceCMYK };
enum class TvnEncryptionLevel { elRC4_40Bit, elRC4_128Bit, elAES_128Bit };
enum class TTextRenderMode { trmFill, trmStroke, trmFillStroke };
enum class TvnAcroFieldPreferencesType { afpdReadOnly, afpdRequired, afpdNoExport };
enum class TvnPDTransitionEffect {
  teNone,
  teSplitHorizontalInward,
  teSplitHorizontalOutward,
  teSplitVerticalInward,
  teSplitVerticalOutward,
  teBlindsHorizontal,
  teBlindsVertical,
  teBoxInward,
  teBoxOutward,
  teWipeLeftToRight,
  teWipeBottomToTop,
  teWipeRightToLeft,
  teWipeTopToBottom,
  teDissolve,
  teGlitterLeftToRight,
  teGlitterTopToBottom,
  teGlitterTopLeftToBottomRight
};

struct TvnPDPermissions {
  bool Print = false;
  bool PrintHighQuality = false;
  bool ModifyContents = false;
  bool CopyText = false;
  bool ModifyTextAnnots = false;
  bool FillForms = false;
  bool AssmbleDoc = false;
  bool PrintToDigitalCopy = false;
  std::string OwnerPassword;
  std::string UserPassword;
  TvnEncryptionLevel Level = TvnEncryptionLevel::elRC4_40Bit;
  bool Enable = false;
};

struct TvnPDPageRange {
  int32_t StartPage = 0;
  int32_t EndPage = 0;
  TvnPDPageSpec PageSpec = TvnPDPageSpec::psAllPages;
};

// Components in 0.0 .. 1.0: one for gray, three for RGB, four for CMYK.
struct TvnPDColorValue {
  TvnPDColorSpaceType ColorSpace = TvnPDColorSpaceType::Transparent;
  std::array<double, 4> Value{};
};

struct TvnPDAddWatermarkParams {
  TvnPDPageRange PageRange;
  bool FixedPrint = false;
  bool ZOrderTop = false;
  bool ShowOnScreen = false;
  bool ShowOnPrint = false;
  TvnPDHorizAlign HorizAlign = TvnPDHorizAlign::haLeft;
  TvnPDVertAlign VertAlign = TvnPDVertAlign::vaTop;
  double HorizValue = 0;
  double VertValue = 0;
  bool PercentValues = false;
  double Scale = 0;
  double Rotation = 0;
  double Opacity = 0;
};

struct TvnPDWatermarkTextParams {
  std::string SourceText;
  TvnPDHorizAlign TextAlign = TvnPDHorizAlign::haLeft;
  TvnObject* PDEFont = nullptr;  // a font of the document; not owned
  std::string SysFontName;
  double FontSize = 0;
  TvnPDColorValue Color;
};

struct TvnPageSize {
  double Width = 0;
  double Height = 0;
};

// Per-component decode lows or ranges of an image (indexes 0 .. 512).
using TvnImageDecodeArray = std::array<double, 513>;

// Colour components in 16.16 fixed point: 65536 is 1.0.
constexpr int64_t kColorOne = 65536;

struct TvnColor {
  std::array<int64_t, 32> Comps{};
};

struct TvnRGB {
  int64_t R = 0;
  int64_t G = 0;
  int64_t B = 0;
};

struct TvnCMYK {
  int64_t C = 0;
  int64_t M = 0;
  int64_t Y = 0;
  int64_t K = 0;
};

struct TvnFormFieldVals {
  std::string FieldName;
  std::string DAValue;
  std::string DefaultValue;
  TvnPDBaseObject* FontDict = nullptr;  // not owned
  int32_t FFlag = 0;
  int32_t FfFlag = 0;
};

struct TPDPoint {
  double X = 0;
  double Y = 0;
};
using TPDPoints = std::vector<TPDPoint>;
