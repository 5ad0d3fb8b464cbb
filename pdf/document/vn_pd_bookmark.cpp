/*
 * Builds and edits a PDF document outline. Each TvnPDBookmark wraps one outline item dictionary
 * and reads its children lazily: following "First" and "Next" appends wrappers to FBookmarkList,
 * with guards against cycles, depth and size. Adding, linking or deleting an item rewrites the
 * Parent, First, Last, Prev and Next references in the dictionaries. It also keeps the cached list
 * and each FIndex in step, then passes the change in visible items up the "Count" entries.
 * Destination arrays and action dictionaries for items are built from model destinations and
 * actions. Title search walks siblings and children depth first, comparing lowercased titles.
 */
#include "pdf/document/vn_pd_bookmark.h"

#include <algorithm>
#include <cwctype>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// Makes a new reference object each call, because a dictionary or array takes ownership of the
// unique_ptr it is given.
std::unique_ptr<TvnPDIndirectRef> RefTo(const TvnPDBaseObject* AObject) {
  return std::make_unique<TvnPDIndirectRef>(AObject->GetObjNumber(), AObject->GetGenNumber());
}

// Lowercases each UTF-16 unit on its own through towlower, so surrogate pairs pass unchanged.
// Search compares titles folded this way with a name GetByTitle folded the same way, which makes
// the match case-insensitive.
std::u16string Folded(std::u16string AText) {
  for (char16_t& c : AText) c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  return AText;
}

// Used for the "C" color arrays. The values are stored as Real objects in the order given.
std::unique_ptr<TvnPDArray> Reals(TvnPDObjectHolder* ADoc, std::initializer_list<double> AValues) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : AValues) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

// Tolerates a null document, so callers can test the result instead of the argument.
TvnPDBaseDoc* BaseOf(TvnPDDocument* ADoc) { return ADoc ? ADoc->GetBaseDoc() : nullptr; }

}  // namespace

// Destination arrays: the outline's (FitR left top right bottom) or an
// action's (FitR left bottom right top).
static std::unique_ptr<TvnPDArray> DestArray(TvnPDDocument* ADoc, TvnPDDestination* ADest, bool AToPageSpace,
                                             bool AForAction) {
  TvnPDBaseDoc* base = BaseOf(ADoc);
  auto a = std::make_unique<TvnPDArray>(base);
  // With no destination the array is empty, so the caller still gets an object it can add under
  // "D" or "Dest".
  if (!ADest) return a;
  auto* page = dynamic_cast<TvnPDPage*>(ADest->GetPage());
  const TvnPageDisplayOptions option = ADest->GetDisplayOptions();
  // An action whose display option is None gets an empty array. The outline form still gets its
  // page entry.
  if (AForAction && option == TvnPageDisplayOptions::None) return a;
  // The page can only be referenced when its dictionary is indirect; otherwise a null stands in
  // its place.
  if (page && page->GetDict() && !page->GetDict()->IsDirect())
    a->Add(RefTo(page->GetDict()));
  else
    a->Add(std::make_unique<TvnPDNull>());
  // Converted on a copy: the caller's destination stays as given.
  TvnPDRect r;
  if (TvnPDRect* given = ADest->GetRect()) r.SetValues(given->Left(), given->Top(), given->Right(), given->Bottom());
  else r.SetValues(0, 0, 0, 0);
  // Flips the vertical coordinates against the page height. For example, with height 792, top 100
  // becomes 692 and bottom 200 becomes 592.
  if (AToPageSpace && page) {
    const double h = page->GetPageHeight();
    r.SetValues(r.Left(), h - r.Top(), r.Right(), h - r.Bottom());
  }
  auto name = [&](const char* n) { a->Add(std::make_unique<TvnPDName>(n)); };
  auto real = [&](double v) { a->Add(std::make_unique<TvnPDReal>(v)); };
  using O = TvnPageDisplayOptions;
  // Each display option writes its destination name followed by the coordinates that form takes.
  // XYZ is written with left, top and the rectangle's right.
  switch (option) {
    case O::FitZoom: name("XYZ"); real(r.Left()); real(r.Top()); real(r.Right()); break;
    case O::FitAll: name("Fit"); break;
    case O::FitHeight: name("FitH"); real(r.Top()); break;
    case O::FitWidth: name("FitV"); real(r.Left()); break;
    case O::FitRect:
      name("FitR");
      if (AForAction) {
        real(r.Left()); real(r.Bottom()); real(r.Right()); real(r.Top());
      } else {
        real(r.Left()); real(r.Top()); real(r.Right()); real(r.Bottom());
      }
      break;
    case O::FitBoundingBox: name("FitB"); break;
    case O::FitBoundingBoxHeight: name("FitBH"); real(r.Top()); break;
    case O::FitBoundingBoxWidth: name("FitBV"); real(r.Left()); break;
    case O::None: break;
  }
  return a;
}

// The outline form of a destination. FitR keeps top before bottom, and AToPageSpace decides
// whether the rectangle is flipped.
std::unique_ptr<TvnPDBaseObject> MakeOutlineDestArray(TvnPDDocument* ADoc, TvnPDDestination* ADest,
                                                      bool AToPageSpace) {
  return DestArray(ADoc, ADest, AToPageSpace, false);
}

// The dictionary always carries Type Action. A null action, or an action type not listed below,
// gets nothing more.
std::unique_ptr<TvnPDDictionary> MakeOutlineActionDict(TvnPDDocument* ADoc, TvnPDAction* AAction,
                                                       bool AToPageSpace) {
  TvnPDBaseDoc* base = BaseOf(ADoc);
  auto d = std::make_unique<TvnPDDictionary>(base);
  d->Add("Type", std::make_unique<TvnPDName>("Action"));
  if (!AAction) return d;
  auto str = [](const std::string& s) { return TvnPDAction::TextString(s); };
  switch (AAction->GetActionType()) {
    case actionGoTo:
      d->Add("S", std::make_unique<TvnPDName>("GoTo"));
      // A local GoTo converts its rectangle when AToPageSpace asks for it.
      d->Add("D", DestArray(ADoc, AAction->GetDestination(), AToPageSpace, true));
      break;
    case actionGoToR: {
      auto* a = dynamic_cast<TvnPDGoToRemoteAction*>(AAction);
      d->Add("S", std::make_unique<TvnPDName>("GoToR"));
      // A remote destination is never flipped, since no local page gives a height. Its first entry
      // becomes the action's page number, but only when the array is not empty.
      auto dest = DestArray(ADoc, AAction->GetDestination(), false, true);
      if (a && dest->GetLength() > 0) dest->SetValue(std::make_unique<TvnPDInteger>(a->GetPageNum()), 0);
      d->Add("D", std::move(dest));
      if (a) {
        d->Add("F", str(a->GetFileName()));
        d->Add("NewWindow", std::make_unique<TvnPDBoolean>(a->GetOpenInNewWindow()));
      }
      break;
    }
    case actionLaunch: {
      auto* a = dynamic_cast<TvnPDLaunchAction*>(AAction);
      d->Add("S", std::make_unique<TvnPDName>("Launch"));
      if (a) {
        d->Add("NewWindow", std::make_unique<TvnPDBoolean>(a->GetOpenInNewWindow()));
        auto win = std::make_unique<TvnPDDictionary>(base);
        win->Add("F", str(a->GetApplicationToLaunch()));
        // The launch operation is written as the text "print" for ltPrint and "Open" for
        // everything else.
        win->Add("O", str(a->GetLaunchActionType() == ltPrint ? "print" : "Open"));
        d->Add("Win", std::move(win));
      }
      break;
    }
    case actionURI: {
      auto* a = dynamic_cast<TvnPDURIAction*>(AAction);
      d->Add("S", std::make_unique<TvnPDName>("URI"));
      if (a) {
        d->Add("URI", TvnPDAction::URIString(a->GetURI()));
        d->Add("IsMap", std::make_unique<TvnPDBoolean>(a->GetTrackMousePointer()));
      }
      break;
    }
    case actionJavaScript: {
      auto* a = dynamic_cast<TvnPDJavaScriptAction*>(AAction);
      d->Add("S", std::make_unique<TvnPDName>("JavaScript"));
      if (a) d->Add("JS", str(a->GetJavaScript()));
      break;
    }
    default:
      break;
  }
  return d;
}

TvnPDBookmark::TvnPDBookmark() = default;

// The level is the parent bookmark's level plus one. When the parent element is not a bookmark,
// FParent stays null and the level is 0.
TvnPDBookmark::TvnPDBookmark(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {
  FParent = dynamic_cast<TvnPDBookmark*>(AParentElement);
  FLevel = FParent ? FParent->FLevel + 1 : 0;
}

TvnPDBookmark::~TvnPDBookmark() = default;

TvnPDDictionary* TvnPDBookmark::GetDict() const { return AsDict(FBaseObject); }

namespace {

// An indirect dictionary is keyed by its object number. A direct one is keyed by its address with
// bit 63 set, which no 32-bit object number can reach, so the two kinds never collide.
uint64_t LoadKey(const TvnPDBaseObject* ADict) {
  return ADict->IsDirect() ? reinterpret_cast<uintptr_t>(ADict) | (uint64_t{1} << 63) : ADict->GetObjNumber();
}

}  // namespace

bool TvnPDBookmark::Seen(const TvnPDBaseObject* ADict) const {
  // One of the items above (a cycle through "First"), or an item met
  // before below the same parent (a cycle through "Next").
  int depth = 0;
  for (const TvnPDBookmark* b = this; b && depth <= kMaxOutlineDepth; b = b->FParent, ++depth)
    if (b->FBaseObject && LoadKey(b->FBaseObject) == LoadKey(ADict)) return true;
  // FLoaded holds the keys of the children this item has loaded so far.
  return FLoaded.count(LoadKey(ADict)) > 0;
}

// Returns none for a non-dictionary, an item at the depth limit, a list already at
// kMaxOutlineItems, or a dictionary Seen reports. A negative AAt, or one past the end, appends.
// For example, with 3 loaded items and AAt 1, the new item lands at index 1 and indices 1 to 3 are
// renumbered.
TvnPDBookmark* TvnPDBookmark::LoadChild(TvnPDBaseObject* ADict, int32_t AAt) {
  if (!ADict || !ADict->IsDict() || FLevel + 1 >= kMaxOutlineDepth) return nullptr;
  if (!FBookmarkList) FBookmarkList = std::make_unique<TvnBookmarkList>();
  if (FBookmarkList->size() >= kMaxOutlineItems || Seen(ADict)) return nullptr;
  auto item = std::make_unique<TvnPDBookmark>(static_cast<TvnPDDocument*>(FParentDoc), this, ADict);
  TvnPDBookmark* raw = item.get();
  FLoaded.insert(LoadKey(ADict));
  const size_t at = AAt < 0 ? FBookmarkList->size() : std::min<size_t>(AAt, FBookmarkList->size());
  FBookmarkList->insert(FBookmarkList->begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  // Only the items from the new one on change place: a walk that appends
  // item after item numbers each once, not the whole list at every step.
  Renumber(at);
  return raw;
}

// Writes each item's list position into FIndex, which GetNext, GetPrev and the delete methods use
// as the index into the parent's list.
void TvnPDBookmark::Renumber(size_t AFrom) {
  if (!FBookmarkList) return;
  for (size_t i = AFrom; i < FBookmarkList->size(); ++i) (*FBookmarkList)[i]->FIndex = static_cast<int32_t>(i);
}

// Once the list holds an item, it is answered from the cache and "First" is not read again.
TvnPDBookmark* TvnPDBookmark::GetFirstChild() {
  if (FBookmarkList && !FBookmarkList->empty()) return (*FBookmarkList)[0].get();
  if (!FBookmarkList) FBookmarkList = std::make_unique<TvnBookmarkList>();
  TvnPDDictionary* d = GetDict();
  return d ? LoadChild(d->LookUp("First"), -1) : nullptr;
}

// A sibling already loaded is taken from the parent's list. Otherwise "Next" is followed and the
// result appended, which is right because this item is then the last one loaded. A root item has
// no parent and so no sibling.
TvnPDBookmark* TvnPDBookmark::GetNext() {
  if (!FParent || !FParent->FBookmarkList) return nullptr;
  auto& list = *FParent->FBookmarkList;
  if (static_cast<size_t>(FIndex) + 1 < list.size()) return list[FIndex + 1].get();
  TvnPDDictionary* d = GetDict();
  return d ? FParent->LoadChild(d->LookUp("Next"), -1) : nullptr;
}

// Reads only the cached list and never loads anything.
TvnPDBookmark* TvnPDBookmark::GetPrev() {
  if (!FParent || !FParent->FBookmarkList) return nullptr;
  auto& list = *FParent->FBookmarkList;
  // Items are loaded from the first on: the first has no previous one.
  if (FIndex > 0 && static_cast<size_t>(FIndex) < list.size()) return list[FIndex - 1].get();
  return nullptr;
}

TvnPDBookmark* TvnPDBookmark::GetLastChild() {
  // The walk goes on from the last child loaded: the ones before it are
  // known, and appending item after item stays linear.
  TvnPDBookmark* last = GetFirstChild();
  // The walk starts from the last wrapper loaded, not from the first child.
  if (last) last = FBookmarkList->back().get();
  while (last)
    if (TvnPDBookmark* n = last->GetNext()) last = n;
    else break;
  return last;
}

// Extends the list by asking the last loaded item for its next one until AIndex exists. For
// example, AIndex 4 with 2 items loaded calls GetNext three times. If the chain ends early, the
// answer is none.
TvnPDBookmark* TvnPDBookmark::GetChild(int32_t AIndex) {
  if (AIndex < 0 || !HasChildren()) return nullptr;
  while (FBookmarkList->size() <= static_cast<size_t>(AIndex)) {
    if (!FBookmarkList->back()->GetNext()) return nullptr;
  }
  return (*FBookmarkList)[AIndex].get();
}

// The decoded title is cached. An empty title is therefore read from the dictionary again on each
// call.
std::u16string TvnPDBookmark::GetTitle() {
  if (!FTitle.empty()) return FTitle;
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* t = d ? d->LookUp("Title") : nullptr;
  if (t && t->IsString()) {
    auto* s = static_cast<TvnPDString*>(t);
    FTitle = vnMethods::TextStringToWide(s->GetHexToString());
  }
  return FTitle;
}

// An existing title string is rewritten in place, and both it and the item are marked changed. A
// missing or non-string title is replaced by a new text string.
void TvnPDBookmark::SetTitle(const std::u16string& AText) {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  TvnPDBaseObject* t = d->LookUp("Title");
  if (t && t->IsString()) {
    static_cast<TvnPDString*>(t)->SetText(AText);
    static_cast<TvnPDString*>(t)->SetIsChanged(true);
    d->SetIsChanged(true);
  } else {
    d->SetKeyValue("Title", TvnPDString::MakeText(AText));
  }
  FTitle = AText;
}

// Bit 1 of "F" means italic and bit 2 means bold, so F = 3 gives both. A missing "F" clears both.
// A non-integer "F" leaves the flags cached earlier.
TvnPDOutlineFlag TvnPDBookmark::GetFlags() {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* f = d ? d->LookUp("F") : nullptr;
  if (!f) {
    FOutlineFlags.Italic = FOutlineFlags.Bold = false;
  } else if (f->IsInteger()) {
    const int64_t v = static_cast<TvnPDInteger*>(f)->GetValue();
    FOutlineFlags.Italic = v & 1;
    FOutlineFlags.Bold = v & 2;
  }
  return FOutlineFlags;
}

// Italic and bold are written as 1 + 2 = 3. An existing integer is changed in place; otherwise a
// new one is set.
void TvnPDBookmark::SetFlags(const TvnPDOutlineFlag& AFlags) {
  FOutlineFlags = AFlags;
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  const int32_t v = (AFlags.Italic ? 1 : 0) + (AFlags.Bold ? 2 : 0);
  TvnPDBaseObject* f = d->LookUp("F");
  if (f && f->IsInteger())
    static_cast<TvnPDInteger*>(f)->SetValue(v);
  else
    d->SetKeyValue("F", std::make_unique<TvnPDInteger>(v));
  d->SetIsChanged(true);
}

// Reads at most four entries. An entry that is neither Real nor Integer keeps the cached
// component. Any "C" array counts as DeviceRGB. Without the array, the cached color is given and
// the answer is false.
bool TvnPDBookmark::GetColor(TvnPDColorValue& AColor) {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* c = d ? d->LookUp("C") : nullptr;
  bool found = false;
  if (c && c->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(c);
    for (size_t i = 0; i < a->GetLength() && i < 4; ++i) {
      TvnPDBaseObject* v = a->Get(i);
      if (v && v->IsReal()) FColor.Value[i] = static_cast<TvnPDReal*>(v)->GetValue();
      else if (v && v->IsInteger()) FColor.Value[i] = static_cast<double>(static_cast<TvnPDInteger*>(v)->GetValue());
    }
    FColor.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
    found = true;
  }
  AColor = FColor;
  return found;
}

// Only the first three components are written to the dictionary, while the whole value is cached.
void TvnPDBookmark::SetColor(const TvnPDColorValue& AColor) {
  FColor = AColor;
  TvnPDDictionary* d = GetDict();
  if (d) d->SetKeyValue("C", Reals(d->GetParentDoc(), {AColor.Value[0], AColor.Value[1], AColor.Value[2]}));
}

// A missing or non-integer "Count" leaves the cached value.
int32_t TvnPDBookmark::GetCount() {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* c = d ? d->LookUp("Count") : nullptr;
  if (c && c->IsInteger()) FCount = static_cast<int32_t>(static_cast<TvnPDInteger*>(c)->GetValue());
  return FCount;
}

// Compares the object and generation numbers of the two dictionaries, not the wrappers, so two
// wrappers of one item compare equal.
bool TvnPDBookmark::IsSame(const TvnPDBookmark* ABookmark) const {
  return ABookmark && FBaseObject && ABookmark->FBaseObject &&
         FBaseObject->GetObjNumber() == ABookmark->FBaseObject->GetObjNumber() &&
         FBaseObject->GetGenNumber() == ABookmark->FBaseObject->GetGenNumber();
}

// Built once from "A" and cached. Later changes to "A" are seen only after SetAction or
// RemoveAction.
TvnPDAction* TvnPDBookmark::GetAction() {
  TvnPDDictionary* d = GetDict();
  if (!FAction && d)
    if (TvnPDBaseObject* a = d->LookUp("A")) FAction = TvnPDAction::MakeAction(FParentDoc, this, a);
  return FAction.get();
}

// An array gives a full destination. A name gives an empty destination whose display option comes
// from the name. Anything else gives none, and the next call looks again.
TvnPDDestination* TvnPDBookmark::GetDestination() {
  TvnPDDictionary* d = GetDict();
  if (FDestination || !d) return FDestination.get();
  TvnPDBaseObject* dest = d->LookUp("Dest");
  if (dest && dest->IsArray()) {
    FDestination = std::make_unique<TvnPDDestination>(FParentDoc, this, dest);
  } else if (dest && dest->IsName()) {
    FDestination = std::make_unique<TvnPDDestination>();
    FDestination->SetDisplayOptions(DisplayOptionOfName(static_cast<TvnPDName*>(dest)->GetValue()));
  }
  return FDestination.get();
}

// An item carries either a destination or an action, so "A" goes. The destination is written in
// page space.
void TvnPDBookmark::SetDestination(std::unique_ptr<TvnPDDestination> ADestination) {
  FDestination = std::move(ADestination);
  TvnPDDictionary* d = GetDict();
  if (!d || !FDestination) return;
  d->Remove("A");
  d->SetKeyValue("Dest", DestArray(static_cast<TvnPDDocument*>(FParentDoc), FDestination.get(), true, false));
}

// The action dictionary becomes a new indirect object with generation 0, referenced from "A", and
// "Dest" is removed. Without a document only the cached action changes.
void TvnPDBookmark::SetAction(std::unique_ptr<TvnPDAction> AAction) {
  FAction = std::move(AAction);
  TvnPDDictionary* d = GetDict();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (!d || !FAction || !BaseOf(doc)) return;
  d->Remove("A");
  d->Remove("Dest");
  auto action = MakeOutlineActionDict(doc, FAction.get(), true);
  const uint32_t number = BaseOf(doc)->NewObjectNumber();
  action->SetObjNumber(number);
  action->SetGenNumber(0);
  BaseOf(doc)->AddToCollection(std::move(action));
  d->Add("A", std::make_unique<TvnPDIndirectRef>(number, 0));
}

// Acts only when LookupRefObj finds "A". The entry and the cached action are dropped before
// ExBadAction is raised for a non-dictionary, so the item is already cleared when the exception
// arrives.
void TvnPDBookmark::RemoveAction() {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* a = d ? d->LookUp("A") : nullptr;
  if (!d || !d->LookupRefObj("A")) return;
  const bool isDict = a && a->IsDict();
  d->Remove("A");
  FAction.reset();
  if (!isDict) throw PDModelException::ExBadAction("Bad Action object");
}

// FAttachTo receives the "Outlines" reference once; clearing it makes later calls do nothing. A
// direct dictionary cannot be referenced, so it is not attached.
void TvnPDBookmark::Attach() {
  if (!FAttachTo || !FBaseObject || FBaseObject->IsDirect()) return;
  FAttachTo->SetKeyValue("Outlines", RefTo(FBaseObject));
  FAttachTo = nullptr;
}

// A closed item has a negative count and adds nothing visible, just like an item without a count.
int32_t TvnPDBookmark::VisibleBelow() {
  const int32_t c = GetCount();
  return c > 0 ? c : 0;
}

// Walks up from this item. For example, if an open parent's Count is 2 and ADelta is +1, the Count
// becomes 3 and the walk continues. If a closed parent's Count is -2, it becomes -3 and the walk
// stops. The root is clamped at 0 and ends the walk. A result of 0 removes "Count".
void TvnPDBookmark::AdjustCounts(int32_t ADelta) {
  int guard = 0;
  for (TvnPDBookmark* node = this; node && ADelta != 0 && guard < kMaxOutlineDepth; node = node->FParent, ++guard) {
    TvnPDDictionary* d = node->GetDict();
    if (!d) return;
    TvnPDBaseObject* c = d->LookUp("Count");
    const int32_t count = c && c->IsInteger() ? static_cast<int32_t>(static_cast<TvnPDInteger*>(c)->GetValue()) : 0;
    const bool root = !node->FParent;
    // A closed item counts its hidden items as a negative number; the items
    // above it do not see them.
    const bool closed = count < 0;
    int32_t value = closed ? count - ADelta : count + ADelta;
    if (root) value = std::max(value, 0);
    if (value == 0)
      d->Remove("Count");
    else
      d->SetKeyValue("Count", std::make_unique<TvnPDInteger>(value));
    node->FCount = value;
    if (closed || root) return;
  }
}

// Only an indirect item can be linked to. Child inserts below this item, while Next and Prev
// insert beside it, which needs a bookmark parent, so a root item gets none.
TvnPDBookmark* TvnPDBookmark::AddNew(TWhere AWhere, const std::string& Title, TvnPDDestination* ADestination,
                                     TvnPDAction* AAction, TvnPDOutlineFlag& AFlag) {
  TvnPDDictionary* self = GetDict();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = BaseOf(doc);
  if (!self || !base || self->IsDirect()) return nullptr;
  TvnPDBookmark* parent = AWhere == TWhere::Child ? this : FParent;
  if (!parent || !parent->GetDict()) return nullptr;
  TvnPDDictionary* parentDict = parent->GetDict();
  if (parent->FLevel + 1 >= kMaxOutlineDepth) return nullptr;

  // The new dictionary is numbered and added to the document before any reference to it is
  // written.
  const uint32_t number = base->NewObjectNumber();
  auto dict = std::make_unique<TvnPDDictionary>(number, 0, base);
  TvnPDDictionary* item = dict.get();
  base->AddToCollection(std::move(dict));
  item->Add("Parent", RefTo(parentDict));
  item->Add("Title", TvnPDString::MakeText(vnMethods::AnsiOrUTF16ToWide(Title)));

  int32_t at = 0;
  if (AWhere == TWhere::Child) {
    // Here parent is this item; it is attached first so that a new outline root gets its
    // "Outlines" entry.
    parent->Attach();
    TvnPDBookmark* last = GetLastChild();
    if (last) {
      item->SetKeyValue("Prev", RefTo(last->GetDict()));
      last->GetDict()->SetKeyValue("Next", std::make_unique<TvnPDIndirectRef>(number, 0));
    } else {
      self->SetKeyValue("First", std::make_unique<TvnPDIndirectRef>(number, 0));
    }
    self->SetKeyValue("Last", std::make_unique<TvnPDIndirectRef>(number, 0));
    // GetLastChild has loaded every child, so the new item's index is the end of the list.
    at = last ? last->FIndex + 1 : 0;
  } else if (AWhere == TWhere::Next) {
    TvnPDBookmark* next = GetNext();
    if (next) {
      next->GetDict()->SetKeyValue("Prev", std::make_unique<TvnPDIndirectRef>(number, 0));
      item->SetKeyValue("Next", RefTo(next->GetDict()));
    } else {
      parentDict->SetKeyValue("Last", std::make_unique<TvnPDIndirectRef>(number, 0));
    }
    item->SetKeyValue("Prev", RefTo(self));
    self->SetKeyValue("Next", std::make_unique<TvnPDIndirectRef>(number, 0));
    // The new item follows this one in the parent's list, and the items after it move up one
    // place.
    at = FIndex + 1;
  } else {
    TvnPDBookmark* prev = GetPrev();
    if (prev) {
      prev->GetDict()->SetKeyValue("Next", std::make_unique<TvnPDIndirectRef>(number, 0));
      item->SetKeyValue("Prev", RefTo(prev->GetDict()));
    } else {
      parentDict->SetKeyValue("First", std::make_unique<TvnPDIndirectRef>(number, 0));
    }
    item->SetKeyValue("Next", RefTo(self));
    self->SetKeyValue("Prev", std::make_unique<TvnPDIndirectRef>(number, 0));
    // The new item takes this item's index, which pushes this item one place on.
    at = FIndex;
  }
  // The new item copies this item's cached color.
  item->Add("C", Reals(base, {FColor.Value[0], FColor.Value[1], FColor.Value[2]}));
  item->Add("F", std::make_unique<TvnPDInteger>((AFlag.Italic ? 1 : 0) + (AFlag.Bold ? 2 : 0)));
  // A destination with a display option wins over an action; with neither, the item gets no
  // target.
  if (ADestination && ADestination->GetDisplayOptions() != TvnPageDisplayOptions::None) {
    item->Add("Dest", DestArray(doc, ADestination, true, false));
  } else if (AAction) {
    auto action = MakeOutlineActionDict(doc, AAction, true);
    const uint32_t an = base->NewObjectNumber();
    action->SetObjNumber(an);
    action->SetGenNumber(0);
    base->AddToCollection(std::move(action));
    item->Add("A", std::make_unique<TvnPDIndirectRef>(an, 0));
  }
  // Makes sure the parent's list exists before the insert at the index worked out above.
  if (!parent->FBookmarkList) parent->GetFirstChild();
  TvnPDBookmark* made = parent->LoadChild(item, at);
  // One new item, with nothing below it, is now visible under the parent.
  parent->AdjustCounts(1);
  return made;
}

TvnPDBookmark* TvnPDBookmark::AddNewChild(const std::string& Title, TvnPDDestination* ADestination,
                                          TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Child, Title, ADestination, nullptr, AFlag);
}
TvnPDBookmark* TvnPDBookmark::AddNewChild(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Child, Title, nullptr, AAction, AFlag);
}
TvnPDBookmark* TvnPDBookmark::AddNewNext(const std::string& Title, TvnPDDestination* ADestination,
                                         TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Next, Title, ADestination, nullptr, AFlag);
}
TvnPDBookmark* TvnPDBookmark::AddNewNext(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Next, Title, nullptr, AAction, AFlag);
}
TvnPDBookmark* TvnPDBookmark::AddNewPrev(const std::string& Title, TvnPDDestination* ADestination,
                                         TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Prev, Title, ADestination, nullptr, AFlag);
}
TvnPDBookmark* TvnPDBookmark::AddNewPrev(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag) {
  return AddNew(TWhere::Prev, Title, nullptr, AAction, AFlag);
}

// Links an existing item as the last child. The count grows by 1 plus its visible descendants. Its
// wrapper is not put in the cached list; a later walk loads it through the last child's "Next".
void TvnPDBookmark::AddChild(TvnPDBookmark* NewChild) {
  TvnPDDictionary* self = GetDict();
  TvnPDDictionary* n = NewChild ? NewChild->GetDict() : nullptr;
  if (!self || !n || self->IsDirect() || n->IsDirect() || NewChild == this) return;
  Attach();
  if (TvnPDBookmark* last = GetLastChild()) {
    last->GetDict()->SetKeyValue("Next", RefTo(n));
    n->SetKeyValue("Prev", RefTo(last->GetDict()));
  } else {
    self->SetKeyValue("First", RefTo(n));
  }
  self->SetKeyValue("Last", RefTo(n));
  n->SetKeyValue("Parent", RefTo(self));
  AdjustCounts(1 + NewChild->VisibleBelow());
}

// With no next sibling, the new item ends the chain: its "Next" is null and the parent's "Last"
// points to it.
void TvnPDBookmark::AddNext(TvnPDBookmark* NewNext) {
  TvnPDDictionary* self = GetDict();
  TvnPDDictionary* n = NewNext ? NewNext->GetDict() : nullptr;
  if (!self || !n || !FParent || !FParent->GetDict() || n->IsDirect() || NewNext == this) return;
  if (TvnPDBookmark* next = GetNext()) {
    next->GetDict()->SetKeyValue("Prev", RefTo(n));
    n->SetKeyValue("Next", RefTo(next->GetDict()));
  } else {
    n->SetKeyValue("Next", std::make_unique<TvnPDNull>());
    FParent->GetDict()->SetKeyValue("Last", RefTo(n));
  }
  self->SetKeyValue("Next", RefTo(n));
  n->SetKeyValue("Prev", RefTo(self));
  n->SetKeyValue("Parent", RefTo(FParent->GetDict()));
  FParent->AdjustCounts(1 + NewNext->VisibleBelow());
}

// With no previous sibling, the new item starts the chain: its "Prev" is null and the parent's
// "First" points to it.
void TvnPDBookmark::AddPrev(TvnPDBookmark* NewPrev) {
  TvnPDDictionary* self = GetDict();
  TvnPDDictionary* n = NewPrev ? NewPrev->GetDict() : nullptr;
  if (!self || !n || !FParent || !FParent->GetDict() || n->IsDirect() || NewPrev == this) return;
  if (TvnPDBookmark* prev = GetPrev()) {
    prev->GetDict()->SetKeyValue("Next", RefTo(n));
    n->SetKeyValue("Prev", RefTo(prev->GetDict()));
  } else {
    n->SetKeyValue("Prev", std::make_unique<TvnPDNull>());
    FParent->GetDict()->SetKeyValue("First", RefTo(n));
  }
  self->SetKeyValue("Prev", RefTo(n));
  n->SetKeyValue("Next", RefTo(self));
  n->SetKeyValue("Parent", RefTo(FParent->GetDict()));
  FParent->AdjustCounts(1 + NewPrev->VisibleBelow());
}

// Only the entries LookupRefObj finds become null. "Parent" and the neighbours' links stay as they
// are.
void TvnPDBookmark::UnLink() {
  TvnPDDictionary* d = GetDict();
  if (!d) return;
  if (d->LookupRefObj("Next")) d->SetKeyValue("Next", std::make_unique<TvnPDNull>());
  if (d->LookupRefObj("Prev")) d->SetKeyValue("Prev", std::make_unique<TvnPDNull>());
}

// Relinks the neighbours before dropping the wrapper. For example, deleting B from A, B, C points
// C's "Prev" at A and A's "Next" at C. Deleting the last item removes the previous one's "Next"
// and moves "Last" to it. Deleting the only child removes "First" and "Last".
bool TvnPDBookmark::DeleteChild(int32_t AIndex) {
  TvnPDBookmark* child = GetChild(AIndex);
  TvnPDDictionary* self = GetDict();
  if (!child || !self || !child->GetDict()) return false;
  // Taken before removal, so a next item that was not loaded yet is loaded while the chain is
  // intact.
  TvnPDBookmark* next = child->GetNext();
  if (AIndex > 0) {
    TvnPDBookmark* prev = child->GetPrev();
    if (next && prev) {
      next->GetDict()->SetKeyValue("Prev", RefTo(prev->GetDict()));
      prev->GetDict()->SetKeyValue("Next", RefTo(next->GetDict()));
    } else if (prev) {
      prev->GetDict()->Remove("Next");
      self->SetKeyValue("Last", RefTo(prev->GetDict()));
    }
  } else if (next) {
    self->SetKeyValue("First", RefTo(next->GetDict()));
    if (!next->GetNext()) self->SetKeyValue("Last", RefTo(next->GetDict()));
    next->GetDict()->Remove("Prev");
  } else {
    self->Remove("First");
    self->Remove("Last");
  }
  const int32_t removed = 1 + child->VisibleBelow();
  // Erasing the key lets the same dictionary be loaded again if it is linked back later.
  FLoaded.erase(LoadKey(child->FBaseObject));
  FBookmarkList->erase(FBookmarkList->begin() + AIndex);
  Renumber(static_cast<size_t>(AIndex));
  AdjustCounts(-removed);
  return true;
}

// Deleted through the parent by index, so the parent's list, numbering and counts stay consistent.
bool TvnPDBookmark::DeleteNext() {
  TvnPDBookmark* next = GetNext();
  if (!next || !FParent) return false;
  return FParent->DeleteChild(next->FIndex);
}

bool TvnPDBookmark::DeletePrev() {
  TvnPDBookmark* prev = GetPrev();
  if (!prev || !FParent) return false;
  return FParent->DeleteChild(prev->FIndex);
}

// Walks this item and every following sibling, going into each item's children before the next
// sibling, and stops at the first folded title that matches. With otdChildrenOnly, the search goes
// one level below ARootLevel: starting at level 2, children at level 3 are searched and their
// children at level 4 are skipped.
TvnPDBookmark* TvnPDBookmark::Search(const std::u16string& AName, TvnOutlineTraversalDepth AMaxDepth,
                                     int32_t ARootLevel, int ADepth) {
  size_t steps = 0;
  for (TvnPDBookmark* item = this; item && steps < kMaxOutlineItems; item = item->GetNext(), ++steps) {
    if (Folded(item->GetTitle()) == AName) {
      item->FTitleFound = true;
      return item;
    }
    if (AMaxDepth == otdSiblingsOnly || ADepth + 1 >= kMaxOutlineDepth) continue;
    TvnPDBookmark* child = item->GetFirstChild();
    if (!child || (AMaxDepth == otdChildrenOnly && child->FLevel > ARootLevel + 1)) continue;
    if (TvnPDBookmark* found = child->Search(AName, AMaxDepth, ARootLevel, ADepth + 1)) return found;
  }
  return nullptr;
}

// Only depth-first traversal is supported; any other type answers none. The search also covers the
// siblings after this item, not only the items below it.
TvnPDBookmark* TvnPDBookmark::GetByTitle(const std::string& Name, TvnOutlineTaversalType TraversalType,
                                         TvnOutlineTraversalDepth MaxDepth) {
  FTitleFound = false;
  if (TraversalType != ottDepthFirst) return nullptr;
  return Search(Folded(vnMethods::AnsiOrUTF16ToWide(Name)), MaxDepth, FLevel, 0);
}
