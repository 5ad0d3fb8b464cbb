/*
 * Implements the annotation wrapper: MakeAnnot picks the kind object for a dictionary by its
 * "Subtype", and the getters and setters work over that dictionary through the annot_internal
 * helpers (AsDict, StringText, ReadColor, WriteText, ReplaceEntry, Touch). Getters read an entry
 * and keep it in a field; setters write the entry first and then the field. The rectangle is kept
 * twice: FPDFRect in page space, bound to the "Rect" array, and FRect measured from the top,
 * derived with the page height that GetPage finds. GetPage therefore runs before any conversion,
 * and without a page the height is 0.
 */
#include "pdf/annotations/vn_pd_annot.h"

#include <array>
#include <string_view>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/document/vn_pd_appearance_stream.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_highlight_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_movie_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_pop_up_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_screen_annot.h"
#include "pdf/annotations/vn_pd_sound_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_squiggly_annot.h"
#include "pdf/annotations/vn_pd_strike_out_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/annotations/vn_pd_underline_annot.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_date.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

using namespace annot_internal;

namespace {

// The "Subtype" names in TvnPDAnnotType order.
constexpr std::array<const char*, 25> kTypeNames = {
    "Text",     "Link",      "FreeText",  "Line",        "Square",         "Circle", "Polygon",
    "PolyLine", "Highlight", "Underline", "Squiggly",    "StrikeOut",      "Stamp",  "Caret",
    "Ink",      "Popup",     "FileAttachment", "Sound", "Movie",          "Widget", "Screen",
    "PrinterMark", "TrapNet", "Watermark", "3D"};

// Indexed by the TvnAnnotBorderStyle value in both directions, so its order must match that enum.
constexpr std::array<const char*, 5> kBorderStyleNames = {"S", "D", "B", "I", "U"};

// Raised wherever an entry that must be read has the wrong kind; a missing entry never comes here.
[[noreturn]] void BadAnnotation() { throw PDModelException::ExBadAnnotation("Bad Annotation object"); }

// One instance per kind lets the table in MakeAnnot hold plain function pointers of a single type.
template <class T>
std::unique_ptr<TvnPDAnnot> Make(TvnObject* ADoc, TvnPDElement* AParent, TvnPDBaseObject* ABase) {
  return std::make_unique<T>(ADoc, AParent, ABase);
}

}  // namespace

// Owned is preferred when set; the header keeps at most one of the two filled.
TvnPDAnnot* TvnPDMadeAnnot::Get() const { return Owned ? Owned.get() : Lent; }

// Only this constructor sets a border width of 1; over a dictionary the width stays 0 until "BS"
// "W" is read.
TvnPDAnnot::TvnPDAnnot() : FRect(std::make_unique<TvnPDRect>()), FBorderWidth(1.0) {}

// FRect stays null here; GetRect builds it from "Rect" on first request.
TvnPDAnnot::TvnPDAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FOpacity(100.0) {}

TvnPDAnnot::TvnPDAnnot(TReferencesOnly, TvnObject* AParentDoc, TvnPDElement* AParentElement,
                       TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDAnnot::~TvnPDAnnot() = default;

// A linear search whose index is the enum value, because kTypeNames follows TvnPDAnnotType: "Line"
// is found at index 3 and gives annotLine. On a miss AType is left untouched.
bool TvnPDAnnot::AnnotTypeOfName(const std::string& AName, TvnPDAnnotType& AType) {
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    if (AName == kTypeNames[i]) {
      AType = static_cast<TvnPDAnnotType>(i);
      return true;
    }
  }
  return false;
}

// A value outside the table gives an empty name rather than reading past the array.
const char* TvnPDAnnot::NameOfAnnotType(TvnPDAnnotType AType) {
  const auto i = static_cast<size_t>(AType);
  return i < kTypeNames.size() ? kTypeNames[i] : "";
}

// A dictionary without "Subtype" is treated as a widget. The kinds in kTypeNames that are missing
// from kKinds (PrinterMark, TrapNet, Watermark, 3D) come back empty.
TvnPDMadeAnnot TvnPDAnnot::MakeAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                     TvnPDBaseObject* ABaseObject) {
  TvnPDMadeAnnot made;
  TvnPDDictionary* dict = AsDict(ABaseObject);
  if (!dict) return made;
  std::string kind = "Widget";
  if (TvnPDBaseObject* subtype = dict->LookUp("Subtype")) {
    // A "Subtype" of another kind names nothing we make.
    if (!subtype->IsName()) return made;
    kind = static_cast<TvnPDName*>(subtype)->GetValue();
  }
  using TMaker = std::unique_ptr<TvnPDAnnot> (*)(TvnObject*, TvnPDElement*, TvnPDBaseObject*);
  struct TKind {
    std::string_view Name;
    TMaker Maker;
  };
  // Built once on first call and shared by every later call.
  static const TKind kKinds[] = {
      {"Line", Make<TvnPDLineAnnot>},
      {"PolyLine", Make<TvnPDPolyLineAnnot>},
      {"Polygon", Make<TvnPDPolygonAnnot>},
      {"Square", Make<TvnPDSquareAnnot>},
      {"Circle", Make<TvnPDCircleAnnot>},
      {"Text", Make<TvnPDTextAnnot>},
      {"Link", Make<TvnPDLinkAnnot>},
      {"FreeText", Make<TvnPDFreeTextAnnot>},
      {"Ink", Make<TvnPDInkAnnot>},
      {"Stamp", Make<TvnPDRubberStampAnnot>},
      {"Caret", Make<TvnPDCaretAnnot>},
      {"Highlight", Make<TvnPDHighlightAnnot>},
      {"Underline", Make<TvnPDUnderlineAnnot>},
      {"Squiggly", Make<TvnPDSquigglyAnnot>},
      {"StrikeOut", Make<TvnPDStrikeOutAnnot>},
      {"FileAttachment", Make<TvnPDFileAttachmentAnnot>},
      {"Sound", Make<TvnPDSoundAnnot>},
      {"Movie", Make<TvnPDMovieAnnot>},
      {"Screen", Make<TvnPDScreenAnnot>},
      {"Popup", Make<TvnPDPopUpAnnot>},
  };
  for (const TKind& k : kKinds) {
    if (kind == k.Name) {
      made.Owned = k.Maker(AParentDoc, AParentElement, ABaseObject);
      return made;
    }
  }
  // Past the table, only "Widget" can still produce something.
  if (kind != "Widget") return made;
  // A widget is the document's form field for this dictionary: the
  // catalog keeps it, the caller only borrows it, now under AParentElement.
  auto* doc = dynamic_cast<TvnPDDocument*>(AParentDoc);
  // A parent document that is not a TvnPDDocument gives no field.
  TvnPDFormField* field = doc ? doc->GetFormFieldByRef(ABaseObject) : nullptr;
  if (!field) return made;
  // The field is the one the document holds, so a later MakeAnnot for the same dictionary moves it
  // to a new parent again.
  field->SetParentElement(AParentElement);
  made.Lent = field;
  return made;
}

TvnPDDictionary* TvnPDAnnot::Dict() const { return AsDict(FBaseObject); }

// Paints the appearance's form as one page of the device, sized by the form's bounding box.
void TvnPDAnnot::Display(TvnPDExportDevice* OutDev, double hDPI, double vDPI) {
  TvnPDAppearanceStream* ap = GetNormalAP();
  TvnPDForm* form = ap ? ap->FormXObject() : nullptr;
  if (!OutDev || !form) return;
  TvnPDState st(hDPI, vDPI, 0, form->GetBBox());
  // The translation of the state's matrix is cleared, so the form is placed by its own box alone.
  st.CTM().SetDx(0);
  st.CTM().SetDy(0);
  OutDev->StartPage(1, &st);
  // EndPage runs on the exception path too, so StartPage and EndPage always come in pairs before
  // the exception goes on.
  try {
    TvnPDContentStream::PaintForm(OutDev, &st, form);
  } catch (...) {
    OutDev->EndPage();
    throw;
  }
  OutDev->EndPage();
}

bool TvnPDAnnot::IsValid() const {
  TvnPDDictionary* d = Dict();
  return d && d->IsDict("Annot") && AsArray(d->LookUp("Rect"));
}

// Replaces "Parent" on every call, with a reference built from the parent's object and generation
// numbers.
void TvnPDAnnot::Update() {
  TvnPDDictionary* d = Dict();
  TvnPDBaseObject* parent = FParentElement ? FParentElement->BaseObject() : nullptr;
  // Only an indirect object can be pointed at.
  if (!d || !parent || parent->IsDirect()) return;
  ReplaceEntry(d, "Parent", std::make_unique<TvnPDIndirectRef>(parent->GetObjNumber(), parent->GetGenNumber()));
}

// Made only once; a parent document that is not a TvnPDDocument is passed as null.
TvnPDAppearanceStream* TvnPDAnnot::GetNormalAP() {
  if (!FNormalAP && Dict())
    FNormalAP = std::make_unique<TvnPDAppearanceStream>(dynamic_cast<TvnPDDocument*>(FParentDoc), Dict(), "");
  return FNormalAP.get();
}

// Only a found page is cached; a null result is worked out again on the next call.
TvnPDPage* TvnPDAnnot::GetPage() {
  if (FPage) return FPage;
  if (TvnPDDictionary* d = Dict()) {
    // When "P" is present but is not an indirect reference, or the document is not a
    // TvnPDDocument, the parent element is not tried and the answer is none.
    if (TvnPDBaseObject* p = d->LookupRefObj("P")) {
      auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
      if (doc && p->IsIndirectRef()) FPage = doc->GetPageByIndRef(p);
      return FPage;
    }
    FPage = dynamic_cast<TvnPDPage*>(FParentElement);
  }
  return FPage;
}

double TvnPDAnnot::PageHeight() {
  TvnPDPage* page = GetPage();
  return page ? page->GetPageHeight() : 0;
}

double TvnPDAnnot::PageHeightForWrite() {
  TvnPDPage* page = GetPage();
  if (Dict() && !page) BadAnnotation();
  return page ? page->GetPageHeight() : 0;
}

// Example: page height 792 and an array with Top 70 and Bottom 20 give FRect the values 792 - 70 =
// 722 and 792 - 20 = 772 in those places. Without a page h is 0 and the values just change sign.
// FRectIsPDFRect is cleared so that RectField answers the top-down copy.
void TvnPDAnnot::AdoptRect(TvnPDArray* AArray) {
  FRectIsPDFRect = false;
  FPDFRect = std::make_unique<TvnPDRect>(AArray);
  const double h = PageHeight();
  FRect = std::make_unique<TvnPDRect>(FPDFRect->Left(), h - FPDFRect->Top(), FPDFRect->Right(),
                                      h - FPDFRect->Bottom());
}

// Without a dictionary this answers whatever the field holds.
TvnPDRect* TvnPDAnnot::GetRect() {
  TvnPDDictionary* d = Dict();
  TvnPDRect* current = RectField();
  if (!d) return current;
  // -1 is the unset marker: a rectangle with any side equal to -1 is read again from the
  // dictionary each time.
  if (current && current->Left() != -1 && current->Top() != -1 && current->Right() != -1 && current->Bottom() != -1)
    return current;
  // When "Rect" is present but is not an array, nothing is adopted and the current field (possibly
  // null) is returned.
  if (TvnPDBaseObject* r = d->LookUp("Rect")) {
    if (TvnPDArray* a = AsArray(r)) AdoptRect(a);
    return RectField();
  }
  // A field whose widgets are its kids: the last kid on this page (or
  // without a page of its own) gives the rectangle.
  if (TvnPDArray* kids = AsArray(d->LookUp("Kids"))) {
    TvnPDPage* page = GetPage();
    const TvnPDBaseObject* pageObj = page ? page->BaseObject() : nullptr;
    // Walks from the end, so the last kid that qualifies wins and the loop stops there.
    for (size_t i = kids->GetLength(); i-- > 0;) {
      TvnPDDictionary* kid = AsDict(kids->Get(i));
      if (!kid) continue;
      // A kid whose "P" is another page, or is not an indirect reference, is skipped; a kid
      // without "P" is accepted.
      if (TvnPDBaseObject* p = kid->LookupRefObj("P")) {
        if (!pageObj || !p->IsIndirectRef() || p->GetObjNumber() != pageObj->GetObjNumber()) continue;
      }
      if (TvnPDArray* a = AsArray(kid->LookUp("Rect"))) {
        AdoptRect(a);
        break;
      }
    }
  }
  return RectField();
}

void TvnPDAnnot::SetRect(const TvnPDRect& ARect) {
  TvnPDDictionary* d = Dict();
  TvnPDPage* page = d ? GetPage() : nullptr;
  if (d) {
    // The rectangle is bound to "Rect" before it is written: a value set
    // before the first read would otherwise never reach the dictionary. A
    // dictionary without a "Rect" array gets one.
    if (!FPDFRect || !FPDFRect->GetArray()) {
      if (!AsArray(d->LookUp("Rect"))) {
        auto a = std::make_unique<TvnPDArray>(d->GetParentDoc());
        for (int i = 0; i < 4; ++i) a->Add(std::make_unique<TvnPDReal>(0.0));
        ReplaceEntry(d, "Rect", std::move(a));
      }
      AdoptRect(AsArray(d->LookUp("Rect")));
    }
  }
  // Example: height 792 and ARect with Top 722 and Bottom 772 write 70 and 20. Without a page the
  // values are written as given, with no flip.
  if (FPDFRect && page) {
    const double h = page->GetPageHeight();
    FPDFRect->SetValues(ARect.Left(), h - ARect.Top(), ARect.Right(), h - ARect.Bottom());
  } else if (FPDFRect) {
    FPDFRect->SetValues(ARect.Left(), ARect.Top(), ARect.Right(), ARect.Bottom());
  } else {
    // Without a dictionary the rectangle lives only in FPDFRect.
    FPDFRect = std::make_unique<TvnPDRect>(ARect.Left(), ARect.Top(), ARect.Right(), ARect.Bottom());
  }
  // The array and the dictionary are both marked changed so that the new values get written out.
  if (TvnPDArray* a = FPDFRect->GetArray()) a->SetIsChanged(true);
  Touch(d);
  // From here on RectField answers FPDFRect, which holds page-space values.
  FRect.reset();
  FRectIsPDFRect = true;
}

// The cache counts as unset while it is empty, so an empty "Contents" is read again on every call.
// The same holds for the name.
const std::string& TvnPDAnnot::GetContents() {
  if (FContents.empty())
    if (TvnPDDictionary* d = Dict()) FContents = StringText(d->LookUp("Contents"));
  return FContents;
}

void TvnPDAnnot::SetContents(const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteText(d, "Contents", AValue);
  FContents = AValue;
}

const std::string& TvnPDAnnot::GetName() {
  if (FName.empty())
    if (TvnPDDictionary* d = Dict()) FName = StringText(d->LookUp("NM"));
  return FName;
}

void TvnPDAnnot::SetName(const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteText(d, "NM", AValue);
  FName = AValue;
}

// The read flag is set only once a dictionary exists; a "M" that is not a string leaves the date
// none for good.
TvnPDDate* TvnPDAnnot::GetDate() {
  if (!FDateRead) {
    if (TvnPDDictionary* d = Dict()) {
      FDateRead = true;
      TvnPDBaseObject* m = d->LookUp("M");
      if (m && m->IsString()) FDate = std::make_unique<TvnPDDate>(StringText(m));
    }
  }
  return FDate.get();
}

// Read again on every call; without a "C" array the last cached or set colour is kept.
const TvnPDColorValue& TvnPDAnnot::GetColor() {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* c = AsArray(d->LookUp("C"))) ReadColor(c, FColor);
  return FColor;
}

void TvnPDAnnot::SetColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteColor(d, "C", AValue);
  FColor = AValue;
}

// The exception is raised before FOCMDRead is set, so each later call raises again. A
// non-dictionary "OC" gives a null ocd and raises as well.
TvnPDOCMD* TvnPDAnnot::GetOCMDL() {
  if (!FOCMDRead) {
    if (TvnPDDictionary* d = Dict()) {
      if (TvnPDBaseObject* oc = d->LookUp("OC")) {
        TvnPDDictionary* ocd = AsDict(oc);
        if (!ocd || !(ocd->IsDict("OCG") || ocd->IsDict("OCMD"))) BadAnnotation();
        FOCMD = std::make_unique<TvnPDOCMD>(FParentDoc, this, ocd);
      }
      FOCMDRead = true;
    }
  }
  return FOCMD.get();
}

// Read again each call; a name outside the table keeps the cached kind, which is annotText by
// default.
TvnPDAnnotType TvnPDAnnot::GetAnnotType() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* s = d->LookUp("Subtype");
    if (s && s->IsName()) AnnotTypeOfName(static_cast<TvnPDName*>(s)->GetValue(), FAnnotType);
  }
  return FAnnotType;
}

// Unlike Contents, the string's bytes are taken through GetString without StringText.
const std::string& TvnPDAnnot::GetTitle() {
  if (FTitle.empty()) {
    if (TvnPDDictionary* d = Dict()) {
      if (TvnPDBaseObject* t = d->LookUp("Title")) {
        if (!t->IsString()) BadAnnotation();
        FTitle = static_cast<TvnPDString*>(t)->GetString();
      }
    }
  }
  return FTitle;
}

void TvnPDAnnot::SetTitle(const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* t = d->LookUp("Title");
    if (t && t->IsString() && !static_cast<TvnPDString*>(t)->IsHexString()) {
      static_cast<TvnPDString*>(t)->SetString(AValue);
      t->SetIsChanged(true);
      Touch(d);
    } else {
      // The title is read back as it stands, so it is kept as a literal.
      ReplaceEntry(d, "Title", std::make_unique<TvnPDString>(AValue, false));
    }
  }
  FTitle = AValue;
}

// The flag is set before reading, so an "A" that makes no action is not tried again. "A" yields at
// most one action.
std::vector<std::unique_ptr<TvnPDAction>>& TvnPDAnnot::GetActions() {
  if (!FActionsRead) {
    FActionsRead = true;
    if (TvnPDDictionary* d = Dict())
      if (TvnPDBaseObject* a = d->LookUp("A"))
        if (auto action = TvnPDAction::MakeAction(FParentDoc, this, a)) FActions.push_back(std::move(action));
  }
  return FActions;
}

// Replaces the cached list only; "A" is not written.
void TvnPDAnnot::SetActions(std::vector<std::unique_ptr<TvnPDAction>> AValue) {
  FActions = std::move(AValue);
  FActionsRead = true;
}

TvnPDAction* TvnPDAnnot::GetAdditionalAction() {
  if (!FAdditionalActionRead) {
    if (TvnPDDictionary* d = Dict()) {
      FAdditionalActionRead = true;
      if (TvnPDBaseObject* aa = d->LookUp("AA")) FAdditionalAction = TvnPDAction::MakeAction(FParentDoc, this, aa);
    }
  }
  return FAdditionalAction.get();
}

// FromBits keeps bits 0 to 9: an "F" of 1028 (1024 + 4) gives 4, which is afPrint alone.
TvnPDAnnotFlags TvnPDAnnot::GetFlags() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* f = d->LookUp("F");
    if (f && f->IsInteger()) FFlags = TvnPDAnnotFlags::FromBits(static_cast<TvnPDInteger*>(f)->GetValue());
  }
  return FFlags;
}

void TvnPDAnnot::SetFlags(TvnPDAnnotFlags AValue) {
  FFlags = AValue;
  if (TvnPDDictionary* d = Dict()) WriteInteger(d, "F", AValue.Bits());
}

// An "S" name outside the table keeps the cached style, which is absSolid by default.
TvnAnnotBorderStyle TvnPDAnnot::GetBorderStyle() {
  if (TvnPDDictionary* d = Dict()) {
    if (TvnPDDictionary* bs = AsDict(d->LookUp("BS"))) {
      TvnPDBaseObject* s = bs->LookUp("S");
      if (s && s->IsName()) {
        for (size_t i = 0; i < kBorderStyleNames.size(); ++i)
          if (static_cast<TvnPDName*>(s)->GetValue() == kBorderStyleNames[i])
            FBorderStyle = static_cast<TvnAnnotBorderStyle>(i);
      }
    }
  }
  return FBorderStyle;
}

void TvnPDAnnot::SetBorderStyle(TvnAnnotBorderStyle AValue) {
  if (TvnPDDictionary* d = Dict()) {
    const char* name = kBorderStyleNames[static_cast<size_t>(AValue)];
    if (TvnPDDictionary* bs = AsDict(d->LookUp("BS"))) {
      WriteName(bs, "S", name);
      Touch(d);
    } else {
      auto nbs = std::make_unique<TvnPDDictionary>(d->GetParentDoc());
      nbs->Add("S", std::make_unique<TvnPDName>(name));
      ReplaceEntry(d, "BS", std::move(nbs));
    }
  }
  FBorderStyle = AValue;
}

// Read again each call; without a "BS" dictionary the cached width stands.
double TvnPDAnnot::GetBorderWidth() {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDDictionary* bs = AsDict(d->LookUp("BS"))) NumberOf(bs->LookUp("W"), FBorderWidth);
  return FBorderWidth;
}

void TvnPDAnnot::SetBorderWidth(double AValue) {
  if (TvnPDDictionary* d = Dict()) {
    if (TvnPDDictionary* bs = AsDict(d->LookUp("BS"))) {
      WriteReal(bs, "W", AValue, true);
      Touch(d);
    } else {
      // A new "BS" gets only "W"; its style is then answered from the cache.
      auto nbs = std::make_unique<TvnPDDictionary>(d->GetParentDoc());
      nbs->Add("W", std::make_unique<TvnPDReal>(AValue));
      ReplaceEntry(d, "BS", std::move(nbs));
    }
  }
  FBorderWidth = AValue;
}

int32_t TvnPDAnnot::GetRotate() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* r = d->LookUp("Rotate");
    if (r && r->IsInteger()) {
      const int64_t v = static_cast<TvnPDInteger*>(r)->GetValue();
      // A value outside 32 bits is damage; the cached value stays.
      if (v >= INT32_MIN && v <= INT32_MAX) FRotate = static_cast<int32_t>(v);
    }
  }
  return FRotate;
}

// Unlike most setters, the field is set before the dictionary is written.
void TvnPDAnnot::SetRotate(int32_t AValue) {
  FRotate = AValue;
  if (TvnPDDictionary* d = Dict()) WriteInteger(d, "Rotate", AValue);
}
