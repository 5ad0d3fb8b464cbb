// The catalog's outline root and first bookmark, document actions and XMP
// metadata.
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Answers AObject as a dictionary, or null when AObject is null or any other kind of object, so
// each caller below tests one pointer instead of checking the kind.
TvnPDDictionary* CatalogDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

}  // namespace

// The root is built once and cached in FBookmarkRoot, so every later call returns the same
// bookmark. There are three cases. If the catalog's Outlines entry is a dictionary, that
// dictionary is wrapped. If the document, base document or catalog dictionary is missing, the root
// wraps no dictionary. Otherwise a fresh Outlines dictionary is registered with the base document
// and the root is given the catalog to attach to.
TvnPDBookmark* TvnPDCatalog::GetBookmarkRoot() {
  if (FBookmarkRoot) return FBookmarkRoot.get();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDDictionary* d = CatalogDict(FBaseObject);
  TvnPDBaseObject* outlines = d ? d->LookUp("Outlines") : nullptr;
  if (outlines && outlines->IsDict()) {
    FBookmarkRoot = std::make_unique<TvnPDBookmark>(doc, nullptr, outlines);
    return FBookmarkRoot.get();
  }
  // Reading a document without an outline adds nothing: the new root's
  // dictionary is named by the catalog once an item is added to it.
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  if (!base || !d) {
    FBookmarkRoot = std::make_unique<TvnPDBookmark>(doc, nullptr, nullptr);
    return FBookmarkRoot.get();
  }
  // The number is drawn before the dictionary is built so the dictionary carries it. The base
  // document then takes ownership, and raw remains a lent pointer to that dictionary.
  const uint32_t number = base->NewObjectNumber();
  auto root = std::make_unique<TvnPDDictionary>(number, 0, base);
  root->Add("Type", std::make_unique<TvnPDName>("Outlines"));
  TvnPDDictionary* raw = root.get();
  base->AddToCollection(std::move(root));
  FBookmarkRoot = std::make_unique<TvnPDBookmark>(doc, nullptr, raw);
  FBookmarkRoot->SetAttachTo(d);
  return FBookmarkRoot.get();
}

namespace {

// This is the shared body of both CreateNewBookmark overloads. Without a catalog dictionary or
// base document it changes nothing and returns the current root, which may be null. When
// LookupRefObj finds Outlines in the catalog, it defers to GetBookmarkRoot. Otherwise it builds an
// item and an outline dictionary that point at each other, names the outline in the catalog, and
// replaces the root with a bookmark over the item.
TvnPDBookmark* NewOutline(TvnPDCatalog& ACatalog, TvnPDDictionary* ADict, TvnPDDocument* ADoc,
                          std::unique_ptr<TvnPDBookmark>& ARoot, const std::string& Title,
                          TvnPDDestination* ADestination, TvnPDAction* AAction, const TvnPDOutlineFlag& AFlag) {
  TvnPDBaseDoc* base = ADoc ? ADoc->GetBaseDoc() : nullptr;
  if (!ADict || !base) return ARoot.get();
  if (ADict->LookupRefObj("Outlines")) return ACatalog.GetBookmarkRoot();
  const uint32_t itemNumber = base->NewObjectNumber();
  auto item = std::make_unique<TvnPDDictionary>(itemNumber, 0, base);
  item->Add("Title", TvnPDString::MakeText(vnMethods::AnsiOrUTF16ToWide(Title)));
  // Bold counts 2 and Italic counts 1, so bold italic gives 3, bold alone gives 2 and neither
  // gives 0.
  item->Add("F", std::make_unique<TvnPDInteger>((AFlag.Bold ? 2 : 0) + (AFlag.Italic ? 1 : 0)));
  // A destination is used only when its display options are not None; otherwise the action is
  // used. Each overload passes only one of the two, so a destination whose options are None leaves
  // the item with neither Dest nor A.
  if (ADestination && ADestination->GetDisplayOptions() != TvnPageDisplayOptions::None)
    item->Add("Dest", MakeOutlineDestArray(ADoc, ADestination, true));
  else if (AAction)
    item->Add("A", MakeOutlineActionDict(ADoc, AAction, true));
  // The item's number was drawn first, so the outline gets the later number. Both numbers must
  // exist before First, Last and Parent can refer across.
  const uint32_t outlineNumber = base->NewObjectNumber();
  auto outline = std::make_unique<TvnPDDictionary>(outlineNumber, 0, base);
  outline->Add("First", std::make_unique<TvnPDIndirectRef>(itemNumber, 0));
  outline->Add("Last", std::make_unique<TvnPDIndirectRef>(itemNumber, 0));
  outline->Add("Count", std::make_unique<TvnPDInteger>(1));
  item->Add("Parent", std::make_unique<TvnPDIndirectRef>(outlineNumber, 0));
  TvnPDDictionary* itemRaw = item.get();
  // Both objects go to the base document before the catalog names the outline. itemRaw keeps
  // pointing at the item after ownership moves.
  base->AddToCollection(std::move(item));
  base->AddToCollection(std::move(outline));
  // Outlines now refers to the new outline dictionary, whose First and Last are the single item
  // and whose Count is 1.
  ADict->SetKeyValue("Outlines", std::make_unique<TvnPDIndirectRef>(outlineNumber, 0));
  // ARoot is the caller's FBookmarkRoot passed by reference. The cached root is destroyed here,
  // and later GetBookmarkRoot calls return this bookmark over the item.
  ARoot = std::make_unique<TvnPDBookmark>(ADoc, &ACatalog, itemRaw);
  return ARoot.get();
}

// Maps document triggers to keys of the catalog's AA dictionary. Any trigger not listed,
// atBeforeDocOpen included, answers null.
const char* TriggerKey(TvnDocActionTrigger ATrigger) {
  switch (ATrigger) {
    case TvnDocActionTrigger::atBeforeDocClose: return "WC";
    case TvnDocActionTrigger::atBeforeDocSave: return "WS";
    case TvnDocActionTrigger::atAfterDocSave: return "DS";
    case TvnDocActionTrigger::atBeforeDocPrint: return "WP";
    case TvnDocActionTrigger::atAfterDocPrint: return "DP";
    default: return nullptr;
  }
}

}  // namespace

// The destination form: no action is passed, so the item gets Dest only when the destination has
// display options.
TvnPDBookmark* TvnPDCatalog::CreateNewBookmark(const std::string& Title, TvnPDDestination* ADestination,
                                               const TvnPDOutlineFlag& AOutlineFlag) {
  return NewOutline(*this, CatalogDict(FBaseObject), static_cast<TvnPDDocument*>(FParentDoc), FBookmarkRoot, Title, ADestination,
                    nullptr, AOutlineFlag);
}

// The action form: no destination is passed, so the item's A entry is built from Action.
TvnPDBookmark* TvnPDCatalog::CreateNewBookmark(const std::string& Title, TvnPDAction* Action,
                                               const TvnPDOutlineFlag& AOutlineFlag) {
  return NewOutline(*this, CatalogDict(FBaseObject), static_cast<TvnPDDocument*>(FParentDoc), FBookmarkRoot, Title, nullptr, Action,
                    AOutlineFlag);
}

// atBeforeDocOpen sets OpenAction and accepts any action kind. Every other trigger needs a
// JavaScript action and throws ExJavaScriptRequired otherwise; the throw comes before the
// catalog-dictionary check. Each call replaces the entry stored under its trigger's key.
void TvnPDCatalog::AddAction(TvnPDAction* AAction, TvnDocActionTrigger ATriggerType) {
  TvnPDDictionary* d = CatalogDict(FBaseObject);
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (ATriggerType == TvnDocActionTrigger::atBeforeDocOpen) {
    if (d) d->SetKeyValue("OpenAction", MakeOutlineActionDict(doc, AAction, false));
    return;
  }
  auto* js = dynamic_cast<TvnPDJavaScriptAction*>(AAction);
  if (!js) throw PDDocExceptions::ExJavaScriptRequired("Java Script Action required");
  if (!d) return;
  TvnPDBaseObject* aa = d->LookUp("AA");
  if (!aa || !aa->IsDict()) {
    d->SetKeyValue("AA", std::make_unique<TvnPDDictionary>(doc ? doc->GetBaseDoc() : nullptr));
    // The new AA dictionary is fetched back from the catalog because ownership moved into
    // SetKeyValue.
    aa = d->LookUp("AA");
  }
  auto entry = std::make_unique<TvnPDDictionary>(doc ? doc->GetBaseDoc() : nullptr);
  entry->Add("S", std::make_unique<TvnPDName>("JavaScript"));
  // Only the script text is copied, widened from ANSI. The entry holds no reference to AAction.
  entry->Add("JS", TvnPDString::MakeText(vnMethods::AnsiToWide(js->GetJavaScript())));
  static_cast<TvnPDDictionary*>(aa)->SetKeyValue(TriggerKey(ATriggerType), std::move(entry));
}

// Does nothing when the catalog, its AA dictionary or the trigger's key is missing.
// atBeforeDocOpen has no key, so this never clears OpenAction.
void TvnPDCatalog::RemoveAction(TvnDocActionTrigger ATriggerType) {
  TvnPDDictionary* d = CatalogDict(FBaseObject);
  TvnPDBaseObject* aa = d ? d->LookUp("AA") : nullptr;
  const char* key = TriggerKey(ATriggerType);
  if (aa && aa->IsDict() && key) static_cast<TvnPDDictionary*>(aa)->Remove(key);
}

// Without a catalog dictionary or base document nothing changes, FMetadata included. Each call
// adds a new stream under a new number and points Metadata at it, so an earlier metadata stream is
// no longer named by the catalog. Length is the byte count, so a 1200-byte packet gives Length
// 1200.
void TvnPDCatalog::SetXMPMetadata(const std::string& Metadata) {
  TvnPDDictionary* d = CatalogDict(FBaseObject);
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  if (!d || !base) return;
  auto dict = std::make_unique<TvnPDDictionary>(base);
  dict->Add("Type", std::make_unique<TvnPDName>("Metadata"));
  dict->Add("Subtype", std::make_unique<TvnPDName>("XML"));
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(Metadata.size())));
  dict->SetIsChanged(true);
  const uint32_t number = base->NewObjectNumber();
  auto stream =
      std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(Metadata)), std::move(dict), number, 0);
  stream->SetIsChanged(true);
  base->AddToCollection(std::move(stream));
  d->SetKeyValue("Metadata", std::make_unique<TvnPDIndirectRef>(number, 0));
  // What is read next is what was set.
  FMetadata = Metadata;
}

