#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/content/vn_pd_writable_page.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_types.h"

struct TvnPageAppearance;
class TvnPDAction;
class TvnPDAnnot;
class TvnPDFileAttachmentAnnot;
class TvnPDIndirectRef;
class TvnPDContentStream;
class TvnStream;
class TvnPDContents;
class TvnPDArray;
class TvnPDExportDevice;
class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDFormField;
class TvnPDInheritedProperty;
class TvnPDInteger;
class TvnPDResource;
class TvnPDStream;
class TvnPDObjectHolder;
class TvnMemoryStream;
class TvnPDMatrix;

// Called with each resource of a kind by the resource enumerations (which
// the model does not implement).
using TvnPDResourceEnumEvent = std::function<bool(TvnPDBaseObject*)>;

// Where a copied object stands, for the few keys whose meaning ties them
// to the source document: the copied page's "Annots" array, one of its
// annotations, or anywhere else (the page itself is told by identity).
enum class TvnPDCopyRole : uint8_t { Plain, Annots, Annot };

// What one copy of pages from another document has copied so far: the
// source's object numbers and the numbers of their copies, so that an object
// reached twice is copied once and a cycle ends.
struct TvnPDCopyTable {
  std::unordered_map<uint32_t, uint32_t> Copied;
  // Numbered objects whose copies have their numbers but not their content
  // yet: copied from this list, not by recursion, so that a chain of
  // references of any length is copied whole.
  struct TPending {
    const TvnPDBaseObject* Source;  // belongs to the source document
    uint32_t Number;                // of the copy
    TvnPDCopyRole Role;
  };
  std::vector<TPending> Pending;
};

// An annotation appearance a display draws, with the appearance state to
// draw it in.
struct TvnPDAnnotDraw {
  TvnPDDictionary* Annot = nullptr;  // lent
  std::string State;
};

// When a page action runs: before the page opens ("AA" "O"), after it
// closes ("C").
enum class TvnPageActionTrigger { atBeforePageOpen, atAfterPageClose };

// One page of a document: wraps the page dictionary and answers its boxes,
// rotation, duration and resources, each read on first request and kept.
// What the page lacks comes from its inherited-property object (MediaBox,
// CropBox, Rotate, Resources). Boxes are TvnPDRect in array order (Left,
// Top, Right, Bottom = elements 0 to 3), not normalised. Box setters write
// into the dictionary at once. Pages are made and owned by the page tree;
// the rectangles and dictionaries answered are lent. Raises
// PDDocExceptions::ExBadPage "Bad Page object" for a box that is not an
// array or a "Dur" that is not an integer. One thread at a time.
class TvnPDPage : public TvnPDElement, public TvnPDWritablePage {
 public:
  TvnPDPage(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDPage() override;

  // Own, else inherited; none when no node carries the box.
  TvnPDRect* GetMediabox() override;
  TvnPDRect* GetCropbox() override;
  // Own only; an unset rectangle (all -1, not valid) when absent.
  TvnPDRect* GetBleedbox();
  TvnPDRect* GetTrimBox();
  void SetMediaBox(double ALeft, double ATop, double ARight, double ABottom);
  void SetCropBox(double ALeft, double ATop, double ARight, double ABottom);

  // 0 .. 359: the page's own integer "Rotate", else the inherited one.
  int32_t GetRotate() override;
  // Stores Value mod 360 (sign kept) into the page's "Rotate".
  void SetRotate(int32_t Value);
  // The page's own "Dur" (seconds; a real is rounded), 0 without one.
  int32_t GetDuration();
  // Writes Value into the "Dur" the getter found; nothing without one.
  void SetDuration(int32_t Value);
  // The page's display duration "Dur" = ADuration and its transition
  // "Trans" << /Type /Trans /D ADuration /S ... >> (style, dimension,
  // motion and direction of the effect; any other value /S /R), replacing
  // entries of those keys. A duration that is not a finite number of at
  // least 0 is left out of both.
  void SetPageTransitionEffect(float ADuration, TvnPDTransitionEffect ATransitionEffect);
  // The page's thumbnail: a new image stream of AImageWidth x AImageHeight
  // 8-bit DeviceRGB samples, the bytes of AImage as they are (no filter),
  // referred to from "Thumb" (replacing one there).
  void AddThumbnail(std::string AImage, int32_t AImageWidth, int32_t AImageHeight);
  // Kept for callers of the page's interface: they do nothing.
  void GetDefaultCTM(TvnPDMatrix& ACTM) {}
  void ReplaceContents() {}
  void EnumColorSpaceResources(const TvnPDResourceEnumEvent& AEvent) {}
  void EnumFontResources(const TvnPDResourceEnumEvent& AEvent) {}
  void EnumProcSetResources(const TvnPDResourceEnumEvent& AEvent) {}
  void EnumXObjectResources(const TvnPDResourceEnumEvent& AEvent) {}
  // A new numbered stream of ADoc over AData (no filter; its dictionary
  // holds "Length"), registered with ADoc, which owns it; none for data of
  // 2 GiB or more.
  static TvnPDStream* NewStream(TvnPDObjectHolder& ADoc, std::string AData);
  // A memory stream the page owns; nothing in the model fills it, and
  // FreeResources releases it.
  RefPtr<TvnMemoryStream> LMemStream;

  // The part of the page shown, in page units, normalised (Left < Right,
  // Top < Bottom): the MediaBox, or 0 0 612 792 when it is missing, empty
  // or not finite; with AUseMediaBox false the CropBox clipped to it (the
  // MediaBox when the CropBox is missing or lies outside it).
  void GetVisibleBox(bool AUseMediaBox, TvnPDRect& ABox);
  // The size of the visible CropBox (GetVisibleBox); rotation not applied.
  TvnPageSize GetPageSize();
  double GetPageWidth() override { return GetPageSize().Width; }
  double GetPageHeight() override { return GetPageSize().Height; }

  // The page's additional actions ("AA"), made once; none without.
  TvnPDAction* GetActions();

  // The Resources dictionary: own, else inherited; none without.
  TvnPDDictionary* GetResourceDict() override;
  // The page's resources: an object over its own Resources (made once,
  // owned by the page), else the inherited one (shared with the other pages
  // under the same node, owned by the inherited properties); none without
  // resources.
  TvnPDResource* GetResource() override;
  // Registers ABaseObject (a numbered object) under AName in the
  // resources of its kind (ExtGState, ColorSpace, XObject, Font; other
  // kinds are ignored). A page without resources gets a new numbered
  // Resources dictionary; inherited resources receive the entry.
  void AddResource(TvnPDResourceType AResType, const std::string& AName, TvnPDBaseObject* ABaseObject) override;

  // Releases what the page has read; it is read again on demand.
  void FreeResources();

  // The page's contents, made on first request; a page without "Contents"
  // gets an empty array first. None without a page dictionary.
  TvnPDContents* GetContents();
  // Before a save: the page dictionary is flagged changed and its "Parent"
  // names the root of the page tree (when the root is a numbered object).
  void Update() override;
  // Copies ASource, and every object it reaches, into this page's document
  // (vn_pd_page_copy.cpp): a direct object gives a direct copy, a numbered
  // one a reference to a new numbered copy, made once per ATable. Never
  // changes the source. Left out of the copy (none answered): page-tree
  // nodes, other pages, the copied page's "Parent", "B" (beads) and
  // "DPart", its annotations' "P", its links' "Dest" and go-to "A" (places
  // of the source), and arrays and dictionaries nested deeper than
  // kMaxCopyDepth inside one object (references are followed to any
  // length). The same
  // keys elsewhere (resource and appearance names, a widget's field
  // "Parent", a button's action) are copied.
  TvnPDObjectPtr DuplicateObject(const TvnPDBaseObject* ASource, TvnPDCopyTable& ATable);
  // Turns this page (made without a dictionary) into a copy of Page: its
  // dictionary with what it reaches, the MediaBox, CropBox and Resources it
  // inherited written into the copy, and the fields of its widgets (the top
  // of each widget's field tree) entered in this document's AcroForm.
  void Assign(TvnPDPage* Page, TvnPDCopyTable& ATable);

  // Displays the page on OutDev at hDPI x vDPI, turned by Rotate degrees
  // on top of the page's own rotation, showing the MediaBox or the CropBox;
  // Printing and RenderAnnots choose the annotations drawn after the
  // contents. A device that declines the page (CheckPageSlice) gets no
  // other call. Resolutions are lowered to the display caps first.
  void Display(TvnPDExportDevice* OutDev, double hDPI, double vDPI, int32_t Rotate, bool UseMediaBox, bool Crop,
               bool Printing, bool RenderAnnots);
  // The same for a slice of the device (pixels); a negative width or height
  // is the whole page.
  void DisplaySlice(TvnPDExportDevice* OutDev, double hDPI, double vDPI, int32_t Rotate, bool UseMediaBox,
                    bool Crop, int32_t SliceX, int32_t SliceY, int32_t SliceW, int32_t SliceH, bool Printing,
                    bool RenderAnnots);
  // The rotation a display uses: ARotate plus the page's rotation, brought
  // into 0 .. 359.
  int32_t DisplayRotation(int32_t ARotate);
  // The part of the page, in page units, that a device slice shows; without
  // a slice (ASliceW or ASliceH < 0) the whole box, and ACrop becomes true.
  // A missing box leaves ABox unset.
  void MakeBox(double hDPI, double vDPI, int32_t ARotate, bool UseMediaBox, bool UpsideDown, int32_t SliceX,
               int32_t SliceY, int32_t SliceW, int32_t SliceH, TvnPDRect& ABox, bool& ACrop);
  // The appearances drawn after the page contents, in order: annotations
  // flagged for printing, and the widgets below printable fields (a field
  // draws its kids, in the field's value as state; hidden and invisible
  // widgets are left out). The walk over Kids stops at a depth limit and at
  // a kid met again below itself.
  std::vector<TvnPDAnnotDraw> GetAnnotsToRender();
  // The same for signature fields (/FT /Sig) only, whatever their flags:
  // what a display without annotations still draws.
  std::vector<TvnPDAnnotDraw> GetSignaturesToRender();
  // The appearances the page run draws over the contents: those of
  // GetAnnotsToRender (ARenderAnnots) or of GetSignaturesToRender, each an
  // annotation's normal appearance in its state with the annotation's
  // "Rect"; annotations without an appearance or a "Rect" are left out.
  std::vector<TvnPageAppearance> AppearancesToDraw(bool ARenderAnnots);
  // The value (a string's bytes or a name) of the field that is, or holds
  // as a kid, the annotation with that object number; empty without an
  // AcroForm, an Annots array or a match.
  std::string GetFieldValueText(uint32_t AObjNumber);
  // Lowers hDPI and vDPI together so that a page of AWidth x AHeight points
  // fits the display caps (side and area in device pixels); answers whether
  // it had to. Every display of a page goes through it, and so does the
  // caller that sizes the bitmap, so both agree.
  static bool LimitResolution(double AWidth, double AHeight, double& hDPI, double& vDPI);

  // ---- Drawing (vn_pd_page_drawing.cpp) ----
  // New graphics, text and images put onto the page: each SetRenderMode
  // adds a content stream under (rmUnderLay: q, new, Q, q, old, Q) or over
  // (rmOverLay: q, old, Q, q, new, Q) what the page shows; the operations
  // write into the last one, and any of them starts an overlay stream when
  // there is none yet. Coordinates are points from the top-left corner of
  // the page as shown, y downwards; isNative takes y upwards from the
  // bottom. Colours of the shapes are TColor, opacities percentages.
  void SetRenderMode(TRenderMode ARenderMode);
  void SetPenWidth(double AValue);
  void SetPenColor(uint8_t AR, uint8_t AG, uint8_t AB);
  void SetBrushColor(uint8_t AR, uint8_t AG, uint8_t AB);
  void SetOpacity(int32_t AStrokeValue, int32_t AFillValue);
  void SetTextRenderMode(TTextRenderMode AValue);
  void SetDashPattern(TPenStyle aPenStyle, TvnPenJoinStyle aPenJoinStyle, TvnPenCapStyle aPenCapStyle);
  void SetBrushStyle(const TBrush& aBrush);
  void SetEvenOddFillMode(bool AValue);
  void MoveTo(double AX, double AY, bool isNative = false);
  void LineTo(double AX, double AY, bool isNative = false);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3, bool isNative = false);
  void Rectangle(double X1, double Y1, double X2, double Y2);
  void ClosePath();
  void EndPath();
  void StrokePath();
  void FillPath();
  void FillAndStrokePath();
  void CloseAndStrokePath();
  void CloseFillAndStrokePath();
  void DrawLine(double aX1, double aY1, double aX2, double aY2, double aPenWidth, TColor aPenColor,
                int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawLine(double aX1, double aY1, double aX2, double aY2, const TPen* APen, int32_t aOpacityStroke = 100,
                int32_t aOpacityFill = 100);
  void DrawRectangle(double aX1, double aY1, double aX2, double aY2, double aPenWidth, TColor aPenColor,
                     TColor aBrushColor, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawRectangle(double aX1, double aY1, double aX2, double aY2, const TPen* APen, const TBrush* aBrush,
                     int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawEllipse(double aCenterX, double aCenterY, double aMajorRadius, double aMinorRadius, double aPenWidth,
                   TColor aPenColor, TColor aBrushColor, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawEllipse(double aCenterX, double aCenterY, double aMajorRadius, double aMinorRadius, const TPen* APen,
                   const TBrush* aBrush, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  // A regular polygon, vertex 0 straight above the centre.
  void DrawPolygon(double aCenterX, double aCenterY, double aSideLength, int32_t aNumOfSides, double aPenWidth,
                   TColor aPenColor, TColor aFillColor, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  // The first aNumOfSides points (at most as many as given), closed.
  void DrawPolygon(const TPDPoints& aCoordinates, int32_t aNumOfSides, double aPenWidth, TColor aPenColor,
                   TColor aFillColor, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawPolygon(const TPDPoints& aCoordinates, int32_t aNumOfSides, const TPen* APen, const TBrush* aBrush,
                   int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawPolyline(const TPen* APen, const TBrush* aBrush, const TPDPoints& aPoints, int32_t aOpacityStroke = 100,
                    int32_t aOpacityFill = 100);
  // Elliptic arcs in the box (X1, Y1)-(X2, Y2) from the direction of
  // (X3, Y3) to that of (X4, Y4); equal directions give a full turn.
  void DrawArc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
               const TPen* APen);
  void DrawChord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                 const TPen* APen, const TBrush* aBrush, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  void DrawPie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
               const TPen* APen, const TBrush* aBrush, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  // Corners of width X3 and height Y3.
  void DrawRoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3, const TPen* APen,
                     const TBrush* aBrush, int32_t aOpacityStroke = 100, int32_t aOpacityFill = 100);
  // Point 0, then one curve per three further points (a short tail is left out).
  void DrawPolyBezier(const TPDPoints& aPoints, const TPen* APen);
  void PolyDraw(const TvnPolyDrawItem& AObject);
  void DrawPolyPolygon(const TvnPolyPolygonItem& AObject);
  void DrawPolyPolyline(const TvnPolyShapeItem& AObject, bool IsClosed);
  // Text in a simple font (the font's colour as fill), AY the top of the
  // first line; the clipped form clips to aClipRect (x, y, width, height
  // operands; y taken from the page's bottom) and writes no colour.
  void TextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
               TvnWritingMode AWritingMode, int32_t AAngle);
  void TextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
               const TvnPDRect& aClipRect, TvnWritingMode AWritingMode, int32_t AAngle);
  // Shaped Unicode text in composite fonts shared across the document.
  void UniCodeTextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
                      TvnWritingMode AWritingMode, int32_t AAngle);
  // The justified, aligned and rotated form: starts a stream when there is
  // none and writes nothing.
  void TextOut(const std::u16string& Text, const TvnPDRect& aClipRect, double AX, double AY,
               const vnFont::TvnFont& AFont, bool aJustify, bool aJustifyLastLine, double aPointOfRotationX,
               double aPointOfRotationY, TvnWritingMode AWritingMode, TvnHAlignment aHAlign, TvnVAlignment aVAlign,
               int32_t AAngle);
  // The dictionary of the document's simple font for text in AFont (the
  // one TextOut writes in, shared by every page), named in this page's
  // font resources under ATag; null, ATag empty, when none can be made.
  TvnPDBaseObject* AddTextFont(const vnFont::TvnFont& AFont, std::string& ATag);
  // Writes the font's colour as fill and no text.
  void TextOutU(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
                TvnWritingMode AWritingMode, int32_t AAngle);
  void InsertImage(double AX, double AY, TvnStream* AStream, TvnOutFormat AImageFormat, bool AInLine, double AWidth,
                   double AHeight, int32_t AAngle, TvnImageOutFormat OutFormat);
  // Top-left y into user space of the page as shown: |H - Y| with H the
  // page height (the width at Rotate 90 or 270); 0 when H is 0.
  double FlipY(double Y);
  // The stream new drawing goes into; none before the first drawing.
  TvnPDContentStream* CurrentContentStream() const { return FCurrentCS.get(); }

  int32_t GetPageNum() const { return FPageNum; }
  void SetPageNum(int32_t AValue) { FPageNum = AValue; }
  bool GetIsInheritedCropBox() const { return FIsInheritedCropBox; }
  bool GetIsInheritedMediaBox() const { return FIsInheritedMediaBox; }
  TvnPDInheritedProperty* GetInheritedProp() const { return FInheritedProp.get(); }
  void SetInheritedProp(std::shared_ptr<TvnPDInheritedProperty> AValue);
  TvnPDDictionary* GetDict() const override;
  // Puts the page over another dictionary of the document; what was read
  // from the old one is released.
  void SetDict(TvnPDDictionary* ADict);

  // ---- Annotations and page actions (vn_pd_page_annots.cpp) ----
  // Writes a new annotation dictionary of Annot's kind into the page, with
  // a generated normal appearance, and lists it in "Annots"; the page
  // keeps nothing of Annot itself. Values are top-left page values (y
  // becomes H - y, H the page height). A kind the page does not write adds
  // nothing. Raises vnMethods::EConvertError for a point list item that is
  // no number (before anything is written), and ExFileOpenError for a file
  // attachment whose file cannot be read (the dictionary then stays out of
  // "Annots").
  void InsertAnnotation(TvnPDAnnot* Annot);
  // The annotation objects of "Annots", made once in array order
  // (duplicates of a numbered dictionary left out; kinds we do not make
  // skipped); none without "Annots", empty when it is no array. Lent: the
  // page owns them until FreeResources.
  const std::vector<TvnPDAnnot*>* GetAnnots();
  int32_t GetAttachmentCount();
  // 0-based; none outside 0 .. count - 1. Lent.
  TvnPDFileAttachmentAnnot* GetAttachment(int32_t Index);
  // Takes the annotation out of "Annots" (and out of the list of
  // GetAnnots); a field's widget kids go with it. The dictionary stays in
  // the document. Raises std::out_of_range for an index outside GetAnnots.
  void RemoveAnnot(int32_t AnnotIndex);
  void RemoveAnnot(TvnPDAnnot* AnnotObject);
  // A new direct action dictionary for AAction (GoTo, GoToR, Launch, URI,
  // SubmitForm, ResetForm, JavaScript; other kinds only "Type"). The
  // action itself is not changed.
  std::unique_ptr<TvnPDDictionary> MakeActionDict(TvnPDAction* AAction);
  // Embeds the file of Annot's FileName as a new file reference and
  // answers a new reference to it.
  std::unique_ptr<TvnPDIndirectRef> MakeEmbeddedFileSpec(TvnPDFileAttachmentAnnot* Annot);
  void WriteAnnotCommonKeys(TvnPDAnnot* Annot, TvnPDDictionary* D);
  // << /N reference to a new appearance stream >> for Annot.
  std::unique_ptr<TvnPDDictionary> MakeAnnotAPDict(TvnPDAnnot* Annot);
  std::unique_ptr<TvnPDIndirectRef> MakeAnnotAppearance(TvnPDAnnot* Annot);
  // The content of Annot's appearance: drawn for Line, Square, Polygon,
  // PolyLine and Stamp, CR LF for the other kinds.
  std::string MakeAnnotAppearanceContent(TvnPDAnnot* Annot);
  // Kept for callers of the page's interface: they do nothing or answer
  // none.
  void AddAnnot() {}
  void ProcessLinks() {}
  TvnPDAnnot* AddNewAnnot() { return nullptr; }
  TvnPDAnnot* CreateAnnot() { return nullptr; }
  // Page actions ("AA" "O" before the page opens, "C" after it closes).
  void AddAction(TvnPDAction* AAction, TvnPageActionTrigger ATriggerType);
  void RemoveAction(TvnPageActionTrigger ATriggerType);

 private:
  struct TvnPDPageAnnots;
  struct TvnPDPageAnnotsDeleter {
    void operator()(TvnPDPageAnnots* AValue) const;
  };
  TvnPDPageAnnots& AnnotData();
  void FreeAnnots() { FAnnots.reset(); }
  void LinkAnnotDict(TvnPDDictionary* D);
  bool RemoveAnnotFromArray(TvnPDArray* A, TvnPDArray* A0, uint32_t n, TvnPDDictionary* T, int ADepth,
                            std::unordered_set<const TvnPDBaseObject*>& AVisited);
  std::unique_ptr<TvnPDPageAnnots, TvnPDPageAnnotsDeleter> FAnnots;

 private:
  TvnPDRect* OwnBox(const char* AKey, std::unique_ptr<TvnPDRect>& AField);
  TvnPDArray* Annots() const;
  // What the annotations AWanted accepts draw, in /Annots order.
  std::vector<TvnPDAnnotDraw> AppearancesOf(bool (*AWanted)(TvnPDDictionary*));
  // Adds what AAnnot draws in AState; AInProgress holds the fields above.
  void AddAppearance(TvnPDDictionary* AAnnot, const std::string& AState, int ADepth,
                     std::unordered_set<const TvnPDBaseObject*>& AInProgress, std::vector<TvnPDAnnotDraw>& AOut);
  TvnPDObjectPtr CopyValue(const TvnPDBaseObject* AStored, const TvnPDBaseObject* AResolved, TvnPDCopyTable& ATable,
                           int ADepth, TvnPDCopyRole ARole = TvnPDCopyRole::Plain);
  TvnPDObjectPtr CopyContainer(const TvnPDBaseObject* ASource, uint32_t ANumber, TvnPDCopyTable& ATable,
                               int ADepth, TvnPDCopyRole ARole);
  // Copies the content of the numbered objects that CopyValue has given
  // numbers, and of those their content reaches, into the document.
  void CopyPending(TvnPDCopyTable& ATable);
  // Enters the fields of the copied page's widgets in this document's
  // AcroForm (made when missing, with the source form's DA and DR).
  void EnterCopiedFields(TvnPDPage* ASource, TvnPDCopyTable& ATable);
  void SetBox(const char* AKey, std::unique_ptr<TvnPDRect>& AField, bool& AInherited, double ALeft, double ATop,
              double ARight, double ABottom);

  // Drawing.
  TvnPDContentStream& CS();
  void UpdateStreamLength();
  TvnPDStream* NewContentStream(const std::string& AText);
  void ApplyPen(const TPen& APen, bool AWidthFirst);
  void DrawArcFamily(int AKind, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                     double Y4);
  std::unique_ptr<TvnPDContentStream> FCurrentCS;
  bool FFirstPoint = false;
  std::unique_ptr<TvnPDAction> FAdditionalAction;
  std::unique_ptr<TvnPDRect> FMediaBox;
  std::unique_ptr<TvnPDRect> FCropBox;
  std::unique_ptr<TvnPDRect> FBleedBox;
  std::unique_ptr<TvnPDRect> FTrimBox;
  TvnPDBaseObject* FDuration = nullptr;  // an integer or a real; belongs to the dictionary
  TvnPDInteger* FRotate = nullptr;    // belongs to the dictionary
  int32_t FPageNum = 0;
  bool FIsInheritedCropBox = false;
  bool FIsInheritedMediaBox = false;
  std::shared_ptr<TvnPDInheritedProperty> FInheritedProp;
  std::unique_ptr<TvnPDResource> FResource;
  TvnPDDictionary* FResourceDict = nullptr;  // what FResource stands on
  std::unique_ptr<TvnPDContents> FContents;
  // The page being copied by Assign (its own dictionary may be copied, no
  // other page).
  const TvnPDBaseObject* FCopySource = nullptr;

  // ---- Form fields (vn_pd_page_fields.cpp) ----
 public:
  // The page's form fields: the fields (the catalog's objects, lent) of
  // the widgets in "Annots", in their order, each field once. Counted on
  // first use; AddFormField and RemoveFormField keep the list.
  int32_t GetFormFieldCount();
  // 1-based; none out of range.
  TvnPDFormField* GetFormField(int32_t Index);
  // The first field whose name is AFieldName (exact bytes); none without.
  TvnPDFormField* GetFormField(const std::string& AFieldName);
  // Regenerates the appearance of every changed field of the page.
  void UpdateFormFieldChanges();
  // Writes a field made without a dictionary into the document: its field
  // and widget dictionaries (a radio group gets one widget per item), their
  // appearances, the AcroForm entries and the page's "Annots"; a copy of
  // the field over the new dictionary joins the page's and the catalog's
  // lists. AFormField stays the caller's.
  void AddFormField(TvnPDFormField* AFormField);
  // Takes the field out of the AcroForm's field tree and its widgets out of
  // "Annots"; by name also out of the XFA packets. Nothing when absent.
  void RemoveFormField(int32_t Index);
  void RemoveFormField(const std::string& AFieldName);

 private:
  void BuildFormFields();
  std::vector<TvnPDFormField*> FFormFields;  // lent by the catalog
  bool FFormFieldsBuilt = false;
};
