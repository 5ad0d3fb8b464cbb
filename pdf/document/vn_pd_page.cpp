/*
 * Wraps one page dictionary and answers its boxes, rotation, duration, transition, thumbnail,
 * visible area, resources, contents and additional actions. Each getter reads its entry on first
 * request and keeps the object, or a pointer into the dictionary, until FreeResources or SetDict
 * drops it. What the page lacks is asked of the shared TvnPDInheritedProperty chain given through
 * SetInheritedProp. Setters write straight into the page dictionary, and Update flags the
 * dictionary and rewrites its Parent before a save. Boxes that are not arrays and a Dur that is no
 * number raise ExBadPage, which GetVisibleBox catches and treats as missing.
 */
#include "pdf/document/vn_pd_page.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page_box.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_xobject.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

TvnPDPage::TvnPDPage(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDPage::~TvnPDPage() = default;

// Null when the page has no object or its object is not a dictionary; every reader below then
// answers its empty case.
TvnPDDictionary* TvnPDPage::GetDict() const {
  return FBaseObject && FBaseObject->IsDict() ? static_cast<TvnPDDictionary*>(FBaseObject) : nullptr;
}

// FRotate and FDuration point into the old dictionary and FreeResources keeps them, so they are
// cleared here as well; the inherited properties stay.
void TvnPDPage::SetDict(TvnPDDictionary* ADict) {
  FreeResources();
  FRotate = nullptr;
  FDuration = nullptr;
  FBaseObject = ADict;
}

TvnPDContents* TvnPDPage::GetContents() {
  if (FContents) return FContents.get();
  TvnPDDictionary* d = GetDict();
  if (!d) return nullptr;
  TvnPDBaseObject* c = d->LookUp("Contents");
  if (!c) {
    // Content added to a page without any goes into an empty array.
    d->SetKeyValue("Contents", std::make_unique<TvnPDArray>(d->GetParentDoc()));
    // Looked up again because the new array was moved into the dictionary; c then points at the
    // stored one.
    c = d->LookUp("Contents");
  }
  // Made once and kept; a Contents entry replaced later is not seen until FreeResources drops this
  // object.
  FContents = std::make_unique<TvnPDContents>(FParentDoc, this, c);
  return FContents.get();
}

void TvnPDPage::Update() {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  UpdateFormFieldChanges();
  // Marked changed and not yet written, so the next save writes the page dictionary out again.
  d->SetIsChanged(true);
  d->SetIsWritten(false);
  TvnPDElement* tree = FParentElement;
  TvnPDBaseObject* root = tree ? tree->BaseObject() : nullptr;
  // Any old Parent is dropped first and added back only as a reference, which needs a numbered
  // object; a direct parent leaves the page without one.
  d->Remove("Parent");
  // A page that is itself the root (a damaged tree) gets no Parent.
  if (root && root != d && !root->IsDirect())
    d->Add("Parent", std::make_unique<TvnPDIndirectRef>(root->GetObjNumber(), root->GetGenNumber()));
}

void TvnPDPage::SetInheritedProp(std::shared_ptr<TvnPDInheritedProperty> AValue) {
  FInheritedProp = std::move(AValue);
}

// Answers the kept rectangle, else binds a new one to the page's own array under AKey. An absent
// key is not remembered, so an entry added later is still found; an entry that is no array raises
// ExBadPage.
TvnPDRect* TvnPDPage::OwnBox(const char* AKey, std::unique_ptr<TvnPDRect>& AField) {
  if (AField) return AField.get();
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* v = d ? d->LookUp(AKey) : nullptr;
  if (!v) return nullptr;
  if (!v->IsArray()) throw PDDocExceptions::ExBadPage("Bad Page object");
  AField = std::make_unique<TvnPDRect>(static_cast<TvnPDArray*>(v));
  return AField.get();
}

TvnPDRect* TvnPDPage::GetMediabox() {
  if (TvnPDRect* own = OwnBox("MediaBox", FMediaBox)) return own;
  if (!FInheritedProp) return nullptr;
  // Set whenever the page falls back, even when the chain above has no MediaBox either;
  // SetMediaBox clears it again when it writes a new array.
  FIsInheritedMediaBox = true;
  return FInheritedProp->GetMediaBox();
}

TvnPDRect* TvnPDPage::GetCropbox() {
  if (TvnPDRect* own = OwnBox("CropBox", FCropBox)) return own;
  if (!FInheritedProp) return nullptr;
  FIsInheritedCropBox = true;
  return FInheritedProp->GetCropBox();
}

TvnPDRect* TvnPDPage::GetBleedbox() {
  if (TvnPDRect* own = OwnBox("BleedBox", FBleedBox)) return own;
  // Without an own entry an unset rectangle is kept, so a BleedBox written into the dictionary
  // later is not read until FreeResources.
  FBleedBox = std::make_unique<TvnPDRect>();
  return FBleedBox.get();
}

TvnPDRect* TvnPDPage::GetTrimBox() {
  if (TvnPDRect* own = OwnBox("TrimBox", FTrimBox)) return own;
  FTrimBox = std::make_unique<TvnPDRect>();
  return FTrimBox.get();
}

void TvnPDPage::SetBox(const char* AKey, std::unique_ptr<TvnPDRect>& AField, bool& AInherited, double ALeft,
                       double ATop, double ARight, double ABottom) {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  // A rectangle already bound to the page's own array is changed through its setters.
  if (AField && AField->GetArray()) {
    AField->SetLeft(ALeft);
    AField->SetRight(ARight);
    AField->SetTop(ATop);
    AField->SetBottom(ABottom);
    return;
  }
  // Otherwise a new array of four reals, in Left, Top, Right, Bottom order, becomes the page's own
  // entry and the kept rectangle is bound to it, so the box no longer counts as inherited.
  auto array = std::make_unique<TvnPDArray>(d->GetParentDoc());
  for (double v : {ALeft, ATop, ARight, ABottom}) array->Add(std::make_unique<TvnPDReal>(v));
  TvnPDArray* raw = array.get();
  d->Add(AKey, std::move(array));
  AField = std::make_unique<TvnPDRect>(raw);
  AInherited = false;
}

void TvnPDPage::SetMediaBox(double ALeft, double ATop, double ARight, double ABottom) {
  SetBox("MediaBox", FMediaBox, FIsInheritedMediaBox, ALeft, ATop, ARight, ABottom);
}

void TvnPDPage::SetCropBox(double ALeft, double ATop, double ARight, double ABottom) {
  SetBox("CropBox", FCropBox, FIsInheritedCropBox, ALeft, ATop, ARight, ABottom);
}

int32_t TvnPDPage::GetRotate() {
  // Only an own integer is kept; an inherited rotation is asked of the chain again on every call.
  if (!FRotate) {
    TvnPDDictionary* d = GetDict();
    TvnPDBaseObject* r = d ? d->LookUp("Rotate") : nullptr;
    // Rotate is inheritable (ISO 32000-1, table 30): a page without an
    // integer of its own turns as the nearest node above that has one.
    if (!r || !r->IsInteger()) return FInheritedProp ? FInheritedProp->GetRotate() : 0;
    FRotate = static_cast<TvnPDInteger*>(r);
  }
  // The stored value may lie outside 0 .. 359 (SetRotate keeps the sign of Value % 360), so it is
  // normalised on every read.
  return PageBox::NormalizeRotate(FRotate->GetValue());
}

// Example: Value 450 stores 90; Value -90 stores -90, which GetRotate answers normalised.
void TvnPDPage::SetRotate(int32_t Value) {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  TvnPDBaseObject* r = d->LookUp("Rotate");
  if (r && r->IsInteger())
    static_cast<TvnPDInteger*>(r)->SetValue(Value % 360);
  else
    d->SetKeyValue("Rotate", std::make_unique<TvnPDInteger>(Value % 360));
  // The cached integer is dropped so the next read looks the entry up again, whichever object now
  // holds it.
  FRotate = nullptr;
}

int32_t TvnPDPage::GetDuration() {
  if (!FDuration) {
    TvnPDDictionary* d = GetDict();
    TvnPDBaseObject* v = d ? d->LookUp("Dur") : nullptr;
    // Absence is not cached: 0 now, and a Dur added later is still found.
    if (!v) return 0;
    // A real is a duration too (ISO 32000-1, table 30): the transition
    // setter writes one.
    if (!v->IsInteger() && !v->IsReal()) throw PDDocExceptions::ExBadPage("Bad Page object");
    FDuration = v;
  }
  if (FDuration->IsInteger()) return static_cast<int32_t>(static_cast<TvnPDInteger*>(FDuration)->GetValue());
  const double seconds = static_cast<TvnPDReal*>(FDuration)->GetValue();
  // Clamped to plus or minus 2e9, inside the int32 range, before rounding so the cast cannot
  // overflow: 2.5 gives 3, 1e12 gives 2000000000, NaN or infinity gives 0.
  return std::isfinite(seconds) ? static_cast<int32_t>(std::lround(std::clamp(seconds, -2.0e9, 2.0e9))) : 0;
}

void TvnPDPage::SetDuration(int32_t Value) {
  // Only a Dur already found by GetDuration is written; without one, or after
  // SetPageTransitionEffect or SetDict dropped the cache, nothing changes until GetDuration runs
  // again.
  if (!FDuration) return;
  if (FDuration->IsInteger())
    static_cast<TvnPDInteger*>(FDuration)->SetValue(Value);
  else
    static_cast<TvnPDReal*>(FDuration)->SetValue(Value);
}

namespace {

// The /Trans entries of an effect after /D: style, dimension, motion,
// direction (ISO 32000-1, 12.4.4.1, table 162).
struct TTransition {
  const char* Style;
  const char* Dimension;  // null: none
  const char* Motion;     // null: none
  int32_t Direction;      // -1: none
};

// Indexed by the TvnPDTransitionEffect value; the static_assert below ties its 17 entries to the
// enumeration, so a new effect needs a row here at its enum position.
constexpr TTransition kTransitions[] = {
    {"R", nullptr, nullptr, -1},       {"Split", "H", "I", -1},           {"Split", "H", "O", -1},
    {"Split", "V", "I", -1},           {"Split", "V", "O", -1},           {"Blinds", "H", nullptr, -1},
    {"Blinds", "V", nullptr, -1},      {"Box", nullptr, "I", -1},         {"Box", nullptr, "O", -1},
    {"Wipe", nullptr, nullptr, 0},     {"Wipe", nullptr, nullptr, 90},    {"Wipe", nullptr, nullptr, 180},
    {"Wipe", nullptr, nullptr, 270},   {"Dissolve", nullptr, nullptr, -1}, {"Glitter", nullptr, nullptr, 0},
    {"Glitter", nullptr, nullptr, 270}, {"Glitter", nullptr, nullptr, 315},
};
static_assert(std::size(kTransitions) == size_t(TvnPDTransitionEffect::teGlitterTopLeftToBottomRight) + 1);

}  // namespace

void TvnPDPage::SetPageTransitionEffect(float ADuration, TvnPDTransitionEffect ATransitionEffect) {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  const auto index = static_cast<size_t>(ATransitionEffect);
  // An index past the table falls back to entry 0, a plain /S /R. Example: index 2 gives /S /Split
  // /Dm /H /M /O and no /Di.
  const TTransition& t = index < std::size(kTransitions) ? kTransitions[index] : kTransitions[0];
  // Entries are replaced: a dictionary holds each key once (ISO 32000-1,
  // 7.3.7), and a reader may take either of two.
  const bool timed = std::isfinite(ADuration) && ADuration >= 0;
  if (timed) {
    d->SetKeyValue("Dur", std::make_unique<TvnPDReal>(ADuration));
    // The Dur the cache may point at has just been replaced, so the cache is dropped and the next
    // GetDuration reads the new real.
    FDuration = nullptr;
  }
  auto trans = std::make_unique<TvnPDDictionary>(d->GetParentDoc());
  trans->Add("Type", std::make_unique<TvnPDName>("Trans"));
  if (timed) trans->Add("D", std::make_unique<TvnPDReal>(ADuration));
  trans->Add("S", std::make_unique<TvnPDName>(t.Style));
  if (t.Dimension) trans->Add("Dm", std::make_unique<TvnPDName>(t.Dimension));
  if (t.Motion) trans->Add("M", std::make_unique<TvnPDName>(t.Motion));
  if (t.Direction >= 0) trans->Add("Di", std::make_unique<TvnPDInteger>(t.Direction));
  // An existing Trans is replaced as a whole, so keys of an earlier effect, such as /Di, do not
  // linger.
  d->SetKeyValue("Trans", std::move(trans));
}

void TvnPDPage::AddThumbnail(std::string AImage, int32_t AImageWidth, int32_t AImageHeight) {
  TvnPDDictionary* page = GetDict();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  // Nothing is written without a page dictionary, a base document or a stream; NewStream declines
  // data of 2 GiB or more.
  TvnPDStream* stream = page && doc ? NewStream(*doc, std::move(AImage)) : nullptr;
  if (!stream) return;
  TvnPDDictionary* dict = stream->GetDict();
  dict->Add("Type", std::make_unique<TvnPDName>("XObject"));
  dict->Add("Subtype", std::make_unique<TvnPDName>("Image"));
  // Integers: an image's size is a whole number of samples (ISO 32000-1,
  // table 89).
  dict->Add("Width", std::make_unique<TvnPDInteger>(AImageWidth));
  dict->Add("Height", std::make_unique<TvnPDInteger>(AImageHeight));
  dict->Add("BitsPerComponent", std::make_unique<TvnPDInteger>(8));
  dict->Add("ColorSpace", std::make_unique<TvnPDName>("DeviceRGB"));
  page->SetKeyValue("Thumb", std::make_unique<TvnPDIndirectRef>(stream->GetObjNumber(), 0));
}

void TvnPDPage::GetVisibleBox(bool AUseMediaBox, TvnPDRect& ABox) {
  struct TBox {
    double L, T, R, B;
    // Finite with strictly positive width and height; a zero-area box counts as missing.
    bool Usable() const { return std::isfinite(L) && std::isfinite(T) && std::isfinite(R) && std::isfinite(B) && R > L && B > T; }
  };
  // Each box is read as the min and max of its opposite sides, so 612 792 0 0 reads as 0 0 612
  // 792; a missing box reads as zeros, which Usable rejects.
  auto read = [](TvnPDRect* ARect) {
    if (!ARect) return TBox{0, 0, 0, 0};
    return TBox{std::min(ARect->Left(), ARect->Right()), std::min(ARect->Top(), ARect->Bottom()),
                std::max(ARect->Left(), ARect->Right()), std::max(ARect->Top(), ARect->Bottom())};
  };
  // A page without a usable MediaBox is a US-letter sheet.
  TBox media{0, 0, 0, 0};
  try {
    media = read(GetMediabox());
  } catch (const PDDocExceptions::ExBadPage&) {
    // A MediaBox that is no array counts as missing.
  }
  if (!media.Usable()) media = {0, 0, 612, 792};
  TBox shown = media;
  if (!AUseMediaBox) {
    TBox crop{0, 0, 0, 0};
    try {
      crop = read(GetCropbox());
    } catch (const PDDocExceptions::ExBadPage&) {
      // A CropBox that is no array counts as missing.
    }
    // The CropBox clipped to the MediaBox. Example: MediaBox 0 0 612 792 and CropBox -10 50 700
    // 400 give 0 50 612 400; a CropBox wholly outside gives R <= L or B <= T, and the MediaBox is
    // shown.
    const TBox cut{std::max(crop.L, media.L), std::max(crop.T, media.T), std::min(crop.R, media.R),
                   std::min(crop.B, media.B)};
    if (crop.Usable() && cut.Usable()) shown = cut;
  }
  ABox.SetValues(shown.L, shown.T, shown.R, shown.B);
}

TvnPageSize TvnPDPage::GetPageSize() {
  TvnPDRect box;
  GetVisibleBox(false, box);
  // Width and height of the visible box: 612 x 792 for a page without usable boxes.
  return {box.Right() - box.Left(), box.Bottom() - box.Top()};
}

TvnPDDictionary* TvnPDPage::GetResourceDict() {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* r = d ? d->LookUp("Resources") : nullptr;
  // An own entry that is not a dictionary counts as absent, and the inherited one answers.
  if (r && r->IsDict()) return static_cast<TvnPDDictionary*>(r);
  return FInheritedProp ? FInheritedProp->GetResourceDict() : nullptr;
}

TvnPDResource* TvnPDPage::GetResource() {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* own = d ? d->LookUp("Resources") : nullptr;
  // Without resources of its own the page reads those in force above it,
  // the object its inherited properties share with the other pages there.
  if (!own || !own->IsDict()) return FInheritedProp ? FInheritedProp->GetResource() : nullptr;
  // A Resources entry added or replaced since the object was made gets a
  // new one.
  if (!FResource || FResourceDict != own) {
    FResourceDict = static_cast<TvnPDDictionary*>(own);
    // Made over the dictionary it was compared against, so a replaced Resources entry is never
    // read through the old object.
    FResource = std::make_unique<TvnPDResource>(FParentDoc, this, FResourceDict);
  }
  return FResource.get();
}

void TvnPDPage::AddResource(TvnPDResourceType AResType, const std::string& AName, TvnPDBaseObject* ABaseObject) {
  TvnPDDictionary* page = GetDict();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  // The entry written is a reference, so ABaseObject must be a numbered object; a direct one, like
  // a missing page dictionary or base document, adds nothing.
  if (!page || !doc || !ABaseObject || ABaseObject->IsDirect()) return;
  const char* key = nullptr;
  switch (AResType) {
    case resExtGState: key = "ExtGState"; break;
    case resColorSpace: key = "ColorSpace"; break;
    case resXObject: key = "XObject"; break;
    case resFont: key = "Font"; break;
    default: return;
  }
  // No resources anywhere: a new empty numbered dictionary is registered with the document and the
  // page refers to it; GetResource is then asked again to build the object over it.
  if (!GetResource()) {
    auto dict = std::make_unique<TvnPDDictionary>(doc->NewObjectNumber(), 0, doc);
    const uint32_t number = dict->GetObjNumber();
    doc->AddToCollection(std::move(dict));
    page->SetKeyValue("Resources", std::make_unique<TvnPDIndirectRef>(number, 0));
  }
  TvnPDResource* res = GetResource();
  TvnPDDictionary* resDict = GetResourceDict();
  if (!res || !resDict) return;
  TvnPDBaseObject* sub = resDict->LookUp(key);
  // The kind's sub-dictionary is made inside Resources when it is missing or of another type; an
  // entry of the same name is then replaced.
  if (!sub || !sub->IsDict()) {
    resDict->SetKeyValue(key, std::make_unique<TvnPDDictionary>(doc));
    sub = resDict->LookUp(key);
  }
  static_cast<TvnPDDictionary*>(sub)->SetKeyValue(
      AName, std::make_unique<TvnPDIndirectRef>(ABaseObject->GetObjNumber(), ABaseObject->GetGenNumber()));
  resDict->SetIsChanged(true);
  // The kind's list is read on first use (then it holds the new entry);
  // a list read before gets the model object appended.
  switch (AResType) {
    case resExtGState:
      if (!res->LookUpGState(AName))
        res->AddExtGState(std::make_unique<TvnPDGState>(FParentDoc, res, ABaseObject, AName));
      break;
    case resColorSpace:
      if (!res->LookUpColorSpace(AName)) res->AddColorSpace(TvnPDColorSpace::MakeColorSpace(ABaseObject, AName));
      break;
    case resXObject:
      if (!res->LookUpXObject(AName)) res->AddXObject(TvnPDXObject::MakeXObject(FParentDoc, res, ABaseObject, AName));
      break;
    case resFont:
      if (!res->LookUpFont(AName)) res->AddFont(TvnPDFont::MakeFont(doc, res, AName, ABaseObject));
      break;
    default:
      break;
  }
}

TvnPDAction* TvnPDPage::GetActions() {
  if (!FAdditionalAction) {
    TvnPDDictionary* d = GetDict();
    TvnPDBaseObject* aa = d ? d->LookUp("AA") : nullptr;
    // A missing AA is not remembered, so each call looks again; one found is made into an action
    // once and owned by the page.
    if (aa) FAdditionalAction = TvnPDAction::MakeAction(FParentDoc, this, aa);
  }
  return FAdditionalAction.get();
}

// Drops everything read from the page dictionary; FRotate and FDuration are not touched, so
// SetDict clears those itself.
void TvnPDPage::FreeResources() {
  FreeAnnots();
  FAdditionalAction.reset();
  FContents.reset();
  // The inherited properties stay: they cannot be read again from the page
  // dictionary alone.
  FMediaBox.reset();
  FCropBox.reset();
  FBleedBox.reset();
  FTrimBox.reset();
  // The resources object goes together with the dictionary pointer it was compared against, so
  // GetResource makes a fresh one on the next request.
  FResource.reset();
  FResourceDict = nullptr;
  LMemStream = nullptr;
}
