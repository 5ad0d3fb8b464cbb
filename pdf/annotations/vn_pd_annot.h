#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_rect.h"

class TvnPDAction;
class TvnPDAppearanceStream;
class TvnPDDate;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDExportDevice;
class TvnPDInheritedProperty;
class TvnPDOCContext;
class TvnPDOCMD;
class TvnPDPage;

// Annotation kinds, in the order of their "Subtype" names (ISO 32000-1,
// 12.5.6, table 169) as this toolkit numbers them.
enum class TvnPDAnnotType {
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

// The "F" bits 0 to 9 (ISO 32000-1, 12.5.3): flag n is bit n.
enum class TvnPDAnnotFlag {
  afInvisible,
  afHidden,
  afPrint,
  afNoZoom,
  afNoRotate,
  afNoView,
  afReadOnly,
  afLocked,
  afToggleNoView,
  afLockedContents
};

// A set of annotation flags; its bits are those of "F".
class TvnPDAnnotFlags {
 public:
  TvnPDAnnotFlags() = default;
  TvnPDAnnotFlags(std::initializer_list<TvnPDAnnotFlag> AFlags) {
    for (TvnPDAnnotFlag f : AFlags) Include(f);
  }
  static TvnPDAnnotFlags FromBits(int64_t ABits) {
    TvnPDAnnotFlags s;
    s.FBits = static_cast<uint16_t>(ABits & kMask);
    return s;
  }
  uint16_t Bits() const { return FBits; }
  bool Has(TvnPDAnnotFlag AFlag) const { return FBits & Bit(AFlag); }
  void Include(TvnPDAnnotFlag AFlag) { FBits |= Bit(AFlag); }
  void Exclude(TvnPDAnnotFlag AFlag) { FBits &= static_cast<uint16_t>(~Bit(AFlag)); }
  bool operator==(const TvnPDAnnotFlags&) const = default;

 private:
  static constexpr uint16_t kMask = 0x3FF;  // bits 0 to 9; higher bits are not flags of ours
  static uint16_t Bit(TvnPDAnnotFlag AFlag) { return static_cast<uint16_t>(1u << static_cast<unsigned>(AFlag)); }
  uint16_t FBits = 0;
};

// "BS" "S": S, D, B, I, U.
enum class TvnAnnotBorderStyle { absSolid, absDashed, absBeveled, absInset, absUnderline };
// Line endings ("LE", ISO 32000-1, table 176).
enum class TvnLineStyle {
  laSquare,
  laCircle,
  laDiamond,
  laOpenArrow,
  laClosedArrow,
  laNone,
  laButt,
  laROpenArrow,
  laRClosedArrow,
  laSlash
};

class TvnPDAnnot;

// What MakeAnnot answers, saying who owns it: a kind object made for the
// dictionary belongs to the caller (Owned); a form field belongs to the
// document's catalog and is only lent (Lent). At most one is set; both
// empty means the dictionary has no object of ours.
struct TvnPDMadeAnnot {
  std::unique_ptr<TvnPDAnnot> Owned;
  TvnPDAnnot* Lent = nullptr;

  TvnPDAnnot* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
};

// One annotation of a page: wraps its dictionary. Getters read the
// dictionary on request (each as its comment says: every time, once, or
// while the cached value is unset) and keep what they read; setters write
// the dictionary at once and then the cached value. An annotation made
// without a dictionary (a new one, for the page to write out) keeps its
// values in fields only. Vertical coordinates handed in and out of Rect
// are measured from the top of the page (H - y, H the page height, 0
// without a page).
//
// Owns its rectangles, actions, date and appearance; the dictionary, the
// document and the parent element are borrowed and outlive it. Raises
// PDModelException::ExBadAnnotation "Bad Annotation object" where an entry
// it must read has the wrong kind; a missing entry is never an error. One
// thread at a time.
class TvnPDAnnot : public TvnPDElement {
 public:
  // A new annotation without a dictionary: Rect all -1, BorderWidth 1.
  TvnPDAnnot();
  // Over an existing annotation dictionary: Opacity 100.
  TvnPDAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDAnnot() override;
  TvnPDAnnot(const TvnPDAnnot&) = delete;
  TvnPDAnnot& operator=(const TvnPDAnnot&) = delete;

  // The object of the dictionary's kind by its "Subtype" (none: "Widget"),
  // the caller's; for a widget the document's form field, lent and
  // re-parented to AParentElement. Nothing for a null or non-dictionary
  // object, a kind we do not make, or a widget the document has no field
  // for.
  static TvnPDMadeAnnot MakeAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  void SetParentDoc(TvnObject* AParentDoc) { FParentDoc = AParentDoc; }
  void SetParentElement(TvnPDElement* AParentElement) { FParentElement = AParentElement; }
  void SetBaseObject(TvnPDBaseObject* ABaseObject) { FBaseObject = ABaseObject; }

  // Draws the normal appearance through OutDev as a page of its own (the
  // appearance's bounding box); nothing without an appearance.
  void Display(TvnPDExportDevice* OutDev, double hDPI, double vDPI);
  // A dictionary of type "Annot" with a "Rect" array.
  bool IsValid() const;
  bool IsCurrentlyVisible(TvnPDOCContext* OCContext) const { return false; }
  void RemoveOCMD() {}
  // Points "Parent" at the parent element's (indirect) dictionary.
  void Update() override;

  // Made on first request over the dictionary; none without one. Lent.
  TvnPDAppearanceStream* GetNormalAP();
  // Lent; none for a dictionary without a usable "Rect".
  TvnPDRect* GetRect();
  void SetRect(const TvnPDRect& ARect);
  const std::string& GetContents();
  void SetContents(const std::string& AValue);
  const std::string& GetName();
  void SetName(const std::string& AValue);
  // "M", read once; none without. Lent.
  TvnPDDate* GetDate();
  const TvnPDColorValue& GetColor();
  void SetColor(const TvnPDColorValue& AValue);
  // "OC", read once; raises ExBadAnnotation when it is not an optional
  // content dictionary (type OCG or OCMD). Lent.
  TvnPDOCMD* GetOCMDL();
  TvnPDAnnotType GetAnnotType();
  // Changes the cached kind only: "Subtype" is not written.
  void SetAnnotType(TvnPDAnnotType AValue) { FAnnotType = AValue; }
  // Raises ExBadAnnotation for a "Title" that is not a string.
  const std::string& GetTitle();
  void SetTitle(const std::string& AValue);
  // The actions of "A", made once. Lent.
  std::vector<std::unique_ptr<TvnPDAction>>& GetActions();
  void SetActions(std::vector<std::unique_ptr<TvnPDAction>> AValue);
  TvnPDAction* GetAdditionalAction();
  // The annotation's page: "P", else the parent element when it is a page.
  TvnPDPage* GetPage();
  TvnPDAnnotFlags GetFlags();
  void SetFlags(TvnPDAnnotFlags AValue);
  TvnAnnotBorderStyle GetBorderStyle();
  void SetBorderStyle(TvnAnnotBorderStyle AValue);
  double GetBorderWidth();
  void SetBorderWidth(double AValue);
  double GetOpacity() const { return FOpacity; }
  void SetOpacity(double AValue) { FOpacity = AValue; }
  bool GetPDFCord() const { return FPDFCord; }
  void SetPDFCord(bool AValue) { FPDFCord = AValue; }
  int32_t GetRotate();
  void SetRotate(int32_t AValue);
  TvnPDInheritedProperty* GetInheritedProp() const { return FInheritedProp; }

  // The kind a "Subtype" name stands for; false for a name outside the
  // table.
  static bool AnnotTypeOfName(const std::string& AName, TvnPDAnnotType& AType);
  static const char* NameOfAnnotType(TvnPDAnnotType AType);

 protected:
  // Only stores the three references: the kinds whose constructors over a
  // dictionary do not run the base's (Opacity 0, no rectangle).
  struct TReferencesOnly {};
  TvnPDAnnot(TReferencesOnly, TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  TvnPDDictionary* Dict() const;
  // The page height for turning top-down values into page space; 0
  // without a page.
  double PageHeight();
  // The height of the page for a setter that writes H - v into the
  // dictionary: raises ExBadAnnotation over a dictionary without a page
  // (the written value would be -v).
  double PageHeightForWrite();

 private:
  void AdoptRect(TvnPDArray* AArray);
  TvnPDRect* RectField() const { return FRectIsPDFRect ? FPDFRect.get() : FRect.get(); }

  std::unique_ptr<TvnPDRect> FPDFRect;  // page space; bound to "Rect" once read
  TvnPDColorValue FColor;
  std::unique_ptr<TvnPDDate> FDate;
  bool FDateRead = false;
  TvnPDAnnotFlags FFlags;
  std::unique_ptr<TvnPDRect> FRect;  // top-down; unused while FRectIsPDFRect
  bool FRectIsPDFRect = false;       // Rect answers FPDFRect (after a write)
  TvnPDAnnotType FAnnotType = TvnPDAnnotType::annotText;
  std::vector<std::unique_ptr<TvnPDAction>> FActions;
  bool FActionsRead = false;
  std::unique_ptr<TvnPDAction> FAdditionalAction;
  bool FAdditionalActionRead = false;
  std::string FTitle;
  std::unique_ptr<TvnPDOCMD> FOCMD;
  bool FOCMDRead = false;
  std::string FContents;
  std::string FName;
  TvnPDPage* FPage = nullptr;  // not owned
  double FBorderWidth = 0;
  TvnAnnotBorderStyle FBorderStyle = TvnAnnotBorderStyle::absSolid;
  double FOpacity = 0;
  bool FPDFCord = false;
  std::unique_ptr<TvnPDAppearanceStream> FNormalAP;
  int32_t FRotate = 0;
  TvnPDInheritedProperty* FInheritedProp = nullptr;  // for the form-field kinds; not owned
};
