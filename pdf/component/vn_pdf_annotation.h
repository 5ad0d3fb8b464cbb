#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/component/vn_measurement_unit.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/objects/vn_object.h"

class TvnPDAnnot;
class TvnPDFAction;
class TvnPDFDestination;

// The component's own enumerations for annotation descriptions. Several
// share their names with the document model's; they live in this
// namespace so both can be used side by side.
namespace vnExPDFDoc {

// The model's 25 kinds, same names and ordinals.
enum TvnPDAnnotType : uint8_t {
  annotText,
  annotLink,
  annotFreeText,
  annotLine,
  annotSquare,
  annotCircle,
  annotPolygon,
  annotPolyLine,
  annotHighlight,
  annotUnderline,
  annotSquiggly,
  annotStrikeOut,
  annotStamp,
  annotCaret,
  annotInk,
  annotPopup,
  annotFileAttachment,
  annotSound,
  annotMovie,
  annotWidget,
  annotScreen,
  annotPrinterMark,
  annotTrapNet,
  annotWatermark,
  annot3D
};
enum TvnAnnotBorderStyle : uint8_t { bsSolid, bsDashed, bsBeveled, bsInset, bsUnderline };
// The model's endings butt, reversed arrows and slash read as laNone.
enum TvnLineStyle : uint8_t { laSquare, laCircle, laDiamond, laOpenArrow, laClosedArrow, laNone };
enum TvnLinkHighlightType : uint8_t { laInvert, laOutline, laPush, laNoHighLight };
enum TvnCaretSymbol : uint8_t { caParagraph, caNoSymbol };
enum TvnFreeTextAllignment : uint8_t { ftaLeftJustified, ftaCentered, ftaRightJustified };
enum TvnAnnotationFlag : uint8_t {
  annotInvisible,
  annotHidden,
  annotPrint,
  annotNoZoom,
  annotNoRotate,
  annotNoView,
  annotReadOnly
};
enum TvnMarkUpType : uint8_t { maHighlight, maUnderline, maSquiggly, maStrikeOut };

}  // namespace vnExPDFDoc

// Colours of the component: $00BBGGRR.
using TColor = vnFont::TColor;
using vnFont::clNone;

// A model colour as $00BBGGRR: each component times 255, rounded half to
// even, low 8 bits kept. A gray colour gives its level in all three bytes;
// a CMYK colour is turned into RGB; no colour reads black.
TColor ModelColorToColor(const TvnPDColorValue& AValue);
// The red, green and blue bytes of AValue (taken as they are: system
// colours are not resolved), each over 255, as DeviceRGB.
TvnPDColorValue ColorToModelColor(TColor AValue);

// Splits a text by the comma-text rules of a string list: commas and
// blanks separate items, double quotes group (a doubled quote inside is
// one quote). A comma with nothing before the next gives an empty item.
std::vector<std::string> SplitCommaText(std::string_view AText);

// A description of one annotation for the document component's users: it
// wraps one model annotation and forwards its properties with the
// component's enumerations and colours.
//
// Coordinates: reads give the model's values (points) unchanged until the
// first MeasurementUnit write, then converted from points into that unit;
// writes always store the values unconverted. A description made to be
// inserted holds what the user set, in the component's unit; the
// MeasurementUnit write the insertion makes turns them into points once.
//
// Ownership: the default constructor makes a fresh model annotation of the
// kind and owns it; the constructor over a model annotation (one of a
// page) only refers to it, so writes change that annotation at once, and
// never frees it. A description owns what it makes and nothing else.
class TvnPDFAnnotation : public TvnObject {
 public:
  // Refers to AObject (may be null) without owning it.
  explicit TvnPDFAnnotation(TvnPDAnnot* AObject);
  ~TvnPDFAnnotation() override;
  TvnPDFAnnotation(const TvnPDFAnnotation&) = delete;
  TvnPDFAnnotation& operator=(const TvnPDFAnnotation&) = delete;

  // The model annotation (null when none).
  TvnPDAnnot* Annot() const { return FAnnot; }
  bool AnnotIsExternal() const { return FAnnotIsExternal; }
  int32_t GetPageNo() const { return FPageNo; }

  // 0 without a model rectangle.
  double GetRectLeft() const;
  double GetRectTop() const;
  double GetRectRight() const;
  double GetRectBottom() const;
  // Nothing without a model rectangle.
  void SetRectLeft(double AValue);
  void SetRectTop(double AValue);
  void SetRectRight(double AValue);
  void SetRectBottom(double AValue);
  void SetBounds(double ALeft, double ATop, double ARight, double ABottom);
  double GetBorderWidth() const;
  void SetBorderWidth(double AValue);
  vnExPDFDoc::TvnAnnotBorderStyle GetBorderStyle() const;
  // A value outside the enumeration writes nothing.
  void SetBorderStyle(vnExPDFDoc::TvnAnnotBorderStyle AValue);
  TColor GetBackgroundColor() const;
  void SetBackgroundColor(TColor AValue);
  // Texts are written to the model in Windows-1252 (other characters
  // become "?"); a text string the file holds in UTF-16BE reads as such.
  std::u16string GetContents() const;
  void SetContents(const std::u16string& AValue);
  std::u16string GetName() const;
  void SetName(const std::u16string& AValue);
  std::u16string GetAnnotTitle() const;
  void SetAnnotTitle(const std::u16string& AValue);
  vnExPDFDoc::TvnPDAnnotType GetAnnotType() const;
  double GetOpacity() const;
  void SetOpacity(double AValue);
  int32_t GetRotate() const;
  void SetRotate(int32_t AValue);

  TvnMeasurementUnit GetMeasurementUnit() const { return FMeasurementUnit; }
  // Converts the stored coordinates from AUnit into points (each read as
  // above, then written back through UnitToPoints) and makes later reads
  // report AUnit. A later write finds them in points already: it changes
  // the unit of the readings only, for the rectangle and the kinds' line
  // ends, vertices, ink and quadrilaterals alike. A kind checks its texts
  // of numbers before anything is written: a text with a non-number raises
  // vnMethods::EConvertError and leaves the annotation as it was.
  virtual void SetMeasurementUnit(TvnMeasurementUnit AUnit);

 protected:
  // Owns AOwned.
  explicit TvnPDFAnnotation(std::unique_ptr<TvnPDAnnot> AOwned);

  // The coordinate read rule.
  double Converted(double APoints) const;
  // The base steps of a MeasurementUnit write.
  void ConvertBase(TvnMeasurementUnit AUnit);
  // A text of numbers (comma-text items, "." as decimal separator), each
  // converted from AUnit into points; raises EConvertError for an item
  // that is no number. Empty for an empty text.
  static std::vector<double> ParseNumbers(std::string_view AText);
  static std::string JoinConverted(const std::vector<double>& ANumbers, TvnMeasurementUnit AUnit);

  TvnMeasurementUnit FMeasurementUnit = muPixels;
  int32_t FPageNo = 0;
  TvnPDAnnot* FAnnot = nullptr;
  bool FAnnotIsExternal = false;
  bool FIsSetMeasurementUnit = false;

 private:
  std::unique_ptr<TvnPDAnnot> FOwned;
};

class TvnPDFLineAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFLineAnnotation();
  explicit TvnPDFLineAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}

  double GetX1() const;
  double GetY1() const;
  double GetX2() const;
  double GetY2() const;
  void SetX1(double AValue);
  void SetY1(double AValue);
  void SetX2(double AValue);
  void SetY2(double AValue);
  void vnLine(double XX1, double YY1, double XX2, double YY2);
  vnExPDFDoc::TvnLineStyle GetLineBeginingStyle() const;
  void SetLineBeginingStyle(vnExPDFDoc::TvnLineStyle AValue);
  vnExPDFDoc::TvnLineStyle GetLineEndingStyle() const;
  void SetLineEndingStyle(vnExPDFDoc::TvnLineStyle AValue);
  TColor GetLineInteriorColor() const;
  // clNone stores white and makes the interior transparent.
  void SetLineInteriorColor(TColor AValue);
  void SetMeasurementUnit(TvnMeasurementUnit AUnit) override;
};

class TvnPDFCircleAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFCircleAnnotation();
  explicit TvnPDFCircleAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  TColor GetCircleInteriorColor() const;
  void SetCircleInteriorColor(TColor AValue);
  bool GetIsCloudy() const;
  void SetIsCloudy(bool AValue);
  double GetIntensity() const;
  void SetIntensity(double AValue);
};

class TvnPDFSquareAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFSquareAnnotation();
  explicit TvnPDFSquareAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  // $00FFFF without a model annotation.
  TColor GetInteriorColor() const;
  void SetInteriorColor(TColor AValue);
  bool GetIsCloudy() const;
  void SetIsCloudy(bool AValue);
  double GetIntensity() const;
  void SetIntensity(double AValue);
};

class TvnPDFLinkAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFLinkAnnotation();
  explicit TvnPDFLinkAnnotation(TvnPDAnnot* AObject);
  ~TvnPDFLinkAnnotation() override;

  // A wrapper over the link's own model action, made on the first read
  // (and again only when the link's action has changed since), kept and
  // freed with the description; it never frees the model action. The
  // action last written is answered while it still describes the link's
  // action. Null when the link has no action.
  TvnPDFAction* GetAction();
  // The link takes AValue's model action: AValue hands it over (it keeps
  // referring to it; the caller keeps AValue). Null removes the link's
  // action. Raises EPDFException when AValue refers to a model action it
  // does not own (one of another item): a model action has one owner.
  void SetAction(TvnPDFAction* AValue);
  // Made once from the link's destination when its page is known (page
  // number, XYZ, Left 0, Top 0, zoom 100), kept and freed with the
  // description; null otherwise.
  TvnPDFDestination* GetDestination();
  // The model's "no highlight" reads laNoHighLight; writing laNoHighLight
  // (or a value outside the enumeration) writes nothing.
  vnExPDFDoc::TvnLinkHighlightType GetLinkHighlightType() const;
  void SetLinkHighlightType(vnExPDFDoc::TvnLinkHighlightType AValue);

 private:
  TvnPDFAction* FLinkAction = nullptr;  // the one answered; owned only when it is FOwnedAction
  std::unique_ptr<TvnPDFAction> FOwnedAction;
  std::unique_ptr<TvnPDFDestination> FDestination;
};

class TvnPDFPolygonAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFPolygonAnnotation();
  explicit TvnPDFPolygonAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  bool GetIsCloudy() const;
  void SetIsCloudy(bool AValue);
  double GetIntensity() const;
  void SetIntensity(double AValue);
  // "x1,y1,x2,y2,..." with "." as decimal separator.
  void SetVertices(const std::u16string& AVerticesString);
  void SetMeasurementUnit(TvnMeasurementUnit AUnit) override;
};

class TvnPDFPolylineAnnotation : public TvnPDFAnnotation {
 public:
  // A new polyline has no line endings (laNone at both ends).
  TvnPDFPolylineAnnotation();
  explicit TvnPDFPolylineAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  vnExPDFDoc::TvnLineStyle GetPolyLineEndingStyle() const;
  void SetPolyLineEndingStyle(vnExPDFDoc::TvnLineStyle AValue);
  void SetVertices(const std::u16string& AVerticesString);
  void SetMeasurementUnit(TvnMeasurementUnit AUnit) override;
};

class TvnPDFCaretAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFCaretAnnotation();
  explicit TvnPDFCaretAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  vnExPDFDoc::TvnCaretSymbol GetCaretSymbol() const;
  void SetCaretSymbol(vnExPDFDoc::TvnCaretSymbol AValue);
};

class TvnPDFStampAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFStampAnnotation();
  explicit TvnPDFStampAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  std::string GetStampName() const;
  void SetStampName(const std::string& AValue);
};

class TvnPDFTextAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFTextAnnotation();
  explicit TvnPDFTextAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  bool GetOpen() const;
  void SetOpen(bool AValue);
  // The first of the seven flags (invisible .. read-only) the model has;
  // annotInvisible when it has none of them.
  vnExPDFDoc::TvnAnnotationFlag GetAnnotationFlag() const;
  // Adds the flag; never removes one. Outside the enumeration: nothing.
  void SetAnnotationFlag(vnExPDFDoc::TvnAnnotationFlag AValue);
  // Kept by the description only; they do not reach the model.
  int32_t GetBorderHorizontalCornerRadius() const { return FHorizontalCorner; }
  void SetBorderHorizontalCornerRadius(int32_t AValue) { FHorizontalCorner = AValue; }
  int32_t GetBorderVerticalCornerRadius() const { return FVerticalCorner; }
  void SetBorderVerticalCornerRadius(int32_t AValue) { FVerticalCorner = AValue; }

 private:
  int32_t FVerticalCorner = 0;
  int32_t FHorizontalCorner = 0;
};

class TvnPDFFreeTextAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFFreeTextAnnotation();
  explicit TvnPDFFreeTextAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  TColor GetBorderColor() const;
  void SetBorderColor(TColor AValue);
  vnExPDFDoc::TvnFreeTextAllignment GetFreeTextAllignment() const;
  void SetFreeTextAllignment(vnExPDFDoc::TvnFreeTextAllignment AValue);
  // The model annotation's font (lent), or null when it has none.
  vnFont::TvnFont* GetFreeTextFont() const;
  // Copies name, size, colour and style into the model's font, when it
  // has one.
  void SetFreeTextFont(const vnFont::TvnFont& AValue);
};

class TvnPDFInkAnnotation : public TvnPDFAnnotation {
 public:
  TvnPDFInkAnnotation();
  explicit TvnPDFInkAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  std::u16string GetInkList() const;
  void SetInkList(const std::u16string& AValue);
  void SetMeasurementUnit(TvnMeasurementUnit AUnit) override;
};

class TvnPDFMarkUpAnnotation : public TvnPDFAnnotation {
 public:
  // A new highlight.
  TvnPDFMarkUpAnnotation();
  explicit TvnPDFMarkUpAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
  // Any kind but the four reads maHighlight.
  vnExPDFDoc::TvnMarkUpType GetMarkUpType() const;
  void SetMarkUpType(vnExPDFDoc::TvnMarkUpType AValue);
  void SetQuad(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4);
  // Converts the last quadrilateral given through SetQuad as well; one
  // never given here is left as the model has it.
  void SetMeasurementUnit(TvnMeasurementUnit AUnit) override;

 private:
  double FQuad[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // X1, Y1 .. X4, Y4
  bool FQuadSet = false;
};

// The descriptions of a page's annotations; owns them.
class TvnAnnotationList {
 public:
  size_t Count() const { return FItems.size(); }
  TvnPDFAnnotation* Items(size_t I) const { return FItems.at(I).get(); }
  void Add(std::unique_ptr<TvnPDFAnnotation> AItem) { FItems.push_back(std::move(AItem)); }

 private:
  std::vector<std::unique_ptr<TvnPDFAnnotation>> FItems;
};
