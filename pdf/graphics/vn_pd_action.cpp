/*
 * Wraps PDF action dictionaries in typed objects. MakeAction picks a subclass by the /S name, and
 * each subclass reads and writes its keys through Dict, ReadString, ReadBool, WriteString,
 * WriteBool and WinDict. Each getter stores what it reads in its F field and returns that field
 * when the entry is missing or of the wrong kind, so an action without a dictionary works from its
 * fields alone. Destinations and file specs are built lazily from /D and /F and cached.
 */
#include "pdf/graphics/vn_pd_action.h"

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnGraphicsInternal;

namespace {

// Pairs an /S name with its action type. The table also covers the kinds MakeAction builds no
// class for, so GetActionType can still report them.
struct TActionName {
  const char* Name;
  TvnPDActionType Type;
};
constexpr TActionName kActionNames[] = {
    {"GoTo", actionGoTo},         {"GoToR", actionGoToR},           {"GoToE", actionGoToE},
    {"Launch", actionLaunch},     {"Thread", actionThread},         {"URI", actionURI},
    {"Sound", actionSound},       {"Movie", actionMovie},           {"Hide", actionHide},
    {"Named", actionNamed},       {"SubmitForm", actionSubmitForm}, {"ResetForm", actionResetForm},
    {"ImportData", actionImportData}, {"JavaScript", actionJavaScript}, {"SetOCGState", actionSetOCGState},
    {"Rendition", actionRendition}, {"Trans", actionTrans},         {"GoTo3DView", actionGoTo3DView},
};

const TvnPDName* NameOf(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsName() ? static_cast<const TvnPDName*>(AObject) : nullptr;
}

}  // namespace

// --- TvnPDAction -------------------------------------------------------------

std::unique_ptr<TvnPDAction> TvnPDAction::MakeAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                     TvnPDBaseObject* ABaseObject) {
  // Returns null without a dictionary or without a name under /S. Each known name maps to one
  // subclass, built over the same object, so the new action reads and writes ABaseObject directly.
  const TvnPDDictionary* d = DictOf(ABaseObject);
  const TvnPDName* s = d ? NameOf(d->LookUp("S")) : nullptr;
  if (!s) return nullptr;
  const std::string& n = s->GetValue();
  auto* doc = AParentDoc;
  auto* el = AParentElement;
  auto* o = ABaseObject;
  if (n == "GoTo") return std::make_unique<TvnPDGoToAction>(doc, el, o);
  if (n == "GoToR") return std::make_unique<TvnPDGoToRemoteAction>(doc, el, o);
  if (n == "GoToE") return std::make_unique<TvnPDGoToEmbeddedAction>(doc, el, o);
  if (n == "Launch") return std::make_unique<TvnPDLaunchAction>(doc, el, o);
  if (n == "Thread") return std::make_unique<TvnPDThreadAction>(doc, el, o);
  if (n == "URI") return std::make_unique<TvnPDURIAction>(doc, el, o);
  if (n == "Sound") return std::make_unique<TvnPDSoundAction>(doc, el, o);
  if (n == "Movie") return std::make_unique<TvnPDMovieAction>(doc, el, o);
  if (n == "Hide") return std::make_unique<TvnPDHideAction>(doc, el, o);
  if (n == "Named") return std::make_unique<TvnPDNamedAction>(doc, el, o);
  if (n == "SubmitForm") return std::make_unique<TvnPDSubmitFormAction>(doc, el, o);
  if (n == "ResetForm") return std::make_unique<TvnPDResetFormAction>(doc, el, o);
  if (n == "JavaScript") return std::make_unique<TvnPDJavaScriptAction>(doc, el, o);
  if (n == "Rendition") return std::make_unique<TvnPDRenditionAction>(doc, el, o);
  if (n == "Trans") return std::make_unique<TvnPDTransitionAction>(doc, el, o);
  if (n == "GoTo3DView") return std::make_unique<TvnPDGoTo3DViewAction>(doc, el, o);
  return nullptr;  // ImportData, SetOCGState and unknown kinds
}

TvnPDActionType TvnPDAction::GetActionType() {
  // actionNone marks an unresolved type. A known /S name is cached on the first call; an unknown
  // or absent one leaves actionNone, so the lookup runs again on every call.
  if (FActionType == actionNone) {
    if (const TvnPDDictionary* d = Dict()) {
      const TvnPDBaseObject* s = d->LookUp("S");
      // A present /S that is not a name throws, while an absent /S only leaves the type
      // unresolved.
      if (s && !s->IsName()) throw PDModelException::ExBadAction("Bad Action object");
      if (const TvnPDName* n = NameOf(s))
        for (const TActionName& a : kActionNames)
          if (n->GetValue() == a.Name) FActionType = a.Type;
    }
  }
  return FActionType;
}

TvnPDDictionary* TvnPDAction::Dict() const {
  // Every reader and writer goes through this, so an object that is not a dictionary makes them
  // fall back to the cached fields.
  return FBaseObject && FBaseObject->IsDict() ? static_cast<TvnPDDictionary*>(FBaseObject) : nullptr;
}

TvnPDObjectHolder* TvnPDAction::NewObjectsDoc() const {
  // New objects go to the model document's base document. Otherwise the parent itself is used when
  // it is an object holder, and null when it is neither.
  if (auto* m = dynamic_cast<TvnPDModelDocument*>(FParentDoc)) return m->GetBaseDoc();
  return dynamic_cast<TvnPDObjectHolder*>(FParentDoc);
}

std::unique_ptr<TvnPDString> TvnPDAction::TextString(std::string_view AText) {
  return TvnPDString::MakeText(vnMethods::AnsiOrUTF16ToWide(AText));
}

// URIs are stored as literal (non-hex) strings holding the URI encoding of the Ansi text, not as
// text strings.
std::unique_ptr<TvnPDString> TvnPDAction::URIString(std::string_view AText) {
  return std::make_unique<TvnPDString>(vnMethods::WideToURIString(vnMethods::AnsiToWide(AText)), false);
}

// Returns AKept when the dictionary is null, the key is absent or the value is not a string.
// Callers pass their cached field, so a read never loses an earlier set.
std::string TvnPDAction::ReadString(const TvnPDDictionary* ADict, const char* AKey, const std::string& AKept) const {
  const TvnPDBaseObject* o = ADict ? ADict->LookUp(AKey) : nullptr;
  return o && o->IsString() ? vnMethods::TextStringToAnsi(PDStringText(o)) : AKept;
}

bool TvnPDAction::ReadBool(const char* AKey, bool AKept) const {
  const TvnPDDictionary* d = Dict();
  const TvnPDBaseObject* o = d ? d->LookUp(AKey) : nullptr;
  return o && o->IsBoolean() ? static_cast<const TvnPDBoolean*>(o)->GetValue() : AKept;
}

void TvnPDAction::WriteString(TvnPDDictionary* ADict, const char* AKey, std::string_view AValue) {
  if (!ADict) return;
  // An existing string object is kept (whatever refers to it).
  TvnPDBaseObject* existing = ADict->LookUp(AKey);
  // Only the URI key gets the URI encoding; every other key is written as a text string.
  const bool uri = std::string_view(AKey) == "URI";
  if (existing && existing->IsString()) {
    auto* s = static_cast<TvnPDString*>(existing);
    if (uri) {
      s->SetString(URIString(AValue)->GetString());
      s->SetIsHex(false);
    } else {
      s->SetText(vnMethods::AnsiOrUTF16ToWide(AValue));
    }
    // Both the string and its dictionary are marked changed, since the dictionary entry still
    // points at the same object.
    s->SetIsChanged(true);
    ADict->SetIsChanged(true);
  } else {
    ADict->SetKeyValue(AKey, uri ? URIString(AValue) : TextString(AValue));
  }
}

void TvnPDAction::WriteBool(const char* AKey, bool AValue) {
  if (TvnPDDictionary* d = Dict()) d->SetKeyValue(AKey, std::make_unique<TvnPDBoolean>(AValue));
}

// With AMake false, a missing or non-dictionary /Win gives null, so readers fall back to cached
// fields. With AMake true, such a /Win is replaced by a new empty dictionary, which is fetched
// back by lookup because ownership moved into d.
TvnPDDictionary* TvnPDAction::WinDict(bool AMake) {
  TvnPDDictionary* d = Dict();
  if (!d) return nullptr;
  TvnPDBaseObject* w = d->LookUp("Win");
  if (w && w->IsDict()) return static_cast<TvnPDDictionary*>(w);
  if (!AMake) return nullptr;
  d->SetKeyValue("Win", std::make_unique<TvnPDDictionary>(NewObjectsDoc()));
  return static_cast<TvnPDDictionary*>(d->LookUp("Win"));
}

TvnPDDestination* TvnPDAction::GetDestination() {
  const TvnPDDictionary* d = Dict();
  // Without a dictionary the cached destination is returned unchanged, and it may be null.
  if (!d) return FViewDestination.get();
  const TvnPDBaseObject* dest = d->LookUp("D");
  using O = TvnPageDisplayOptions;
  // Array form [page /View n ...]. The page is resolved from the indirect reference in element 0,
  // and only when the parent is a model document; otherwise it is set to null.
  if (const TvnPDArray* a = ArrayOf(dest)) {
    if (!FViewDestination) FViewDestination = std::make_unique<TvnPDDestination>();
    TvnObject* page = nullptr;
    if (a->GetLength() > 0)
      if (auto* m = dynamic_cast<TvnPDModelDocument*>(FParentDoc)) page = m->GetPageByIndRef(a->GetRefObj(0));
    FViewDestination->SetPage(page);
    const TvnPDName* view = NameOf(a->Get(1));
    const O option = view ? DisplayOptionOfName(view->GetValue()) : O::None;
    // Gives element i as a number, or 0 when it is missing or not numeric, so a short array still
    // fills the rectangle.
    auto num = [&](size_t i) {
      double v = 0;
      return NumberOf(a->Get(i), v) ? v : 0.0;
    };
    TvnPDRect* r = FViewDestination->GetRect();
    switch (option) {
      // FitZoom takes elements 2, 3 and 4 as the first three values; 72, 720 and 1.5 there give
      // 72, 720, 1.5, 0.
      case O::FitZoom: r->SetValues(num(2), num(3), num(4), 0); break;
      case O::FitAll:
      case O::FitBoundingBox: r->SetValues(0, 0, 0, 0); break;
      case O::FitHeight:
      case O::FitBoundingBoxHeight: r->SetValues(0, num(2), 0, 0); break;
      case O::FitWidth:
      case O::FitBoundingBoxWidth: r->SetValues(num(2), 0, 0, 0); break;
      // Read through an action, FitR's fourth number is the top.
      case O::FitRect: r->SetValues(num(2), num(5), num(4), num(3)); break;
      case O::None: break;
    }
    // An unrecognised view name keeps the destination's previous display option and rectangle,
    // while the page is still overwritten.
    if (option != O::None) FViewDestination->SetDisplayOptions(option);
  } else if (const TvnPDName* name = NameOf(dest)) {
    // A named destination: not looked up in the document's name tables.
    if (!FViewDestination) FViewDestination = std::make_unique<TvnPDDestination>();
    // A named destination carries no page here. The name itself goes to DisplayOptionOfName, and
    // the rectangle is zeroed.
    FViewDestination->SetPage(nullptr);
    const O option = DisplayOptionOfName(name->GetValue());
    if (option != O::None) FViewDestination->SetDisplayOptions(option);
    FViewDestination->GetRect()->SetValues(0, 0, 0, 0);
  }
  // A /D that is absent or of another kind leaves the cached destination untouched.
  return FViewDestination.get();
}

// --- GoTo -------------------------------------------------------------------

TvnPDGoToAction::TvnPDGoToAction() {
  FActionType = actionGoTo;
  // Built without a file object, so an empty destination is ready for the setters. The
  // object-based constructors leave it to be built from /D.
  FViewDestination = std::make_unique<TvnPDDestination>();
}

TvnPDGoToAction::TvnPDGoToAction(std::unique_ptr<TvnPDDestination> ADestination) {
  FActionType = actionGoTo;
  FViewDestination = std::move(ADestination);
}

TvnPDGoToAction::TvnPDGoToAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionGoTo;
}

// --- GoToR ------------------------------------------------------------------

TvnPDGoToRemoteAction::TvnPDGoToRemoteAction() {
  FActionType = actionGoToR;
  FViewDestination = std::make_unique<TvnPDDestination>();
  FFileSpec = std::make_unique<TvnPDFileSpec>();
}

TvnPDGoToRemoteAction::TvnPDGoToRemoteAction(std::unique_ptr<TvnPDDestination> ADestination) {
  FActionType = actionGoToR;
  FViewDestination = std::move(ADestination);
  FFileSpec = std::make_unique<TvnPDFileSpec>();
}

TvnPDGoToRemoteAction::TvnPDGoToRemoteAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                             TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionGoToR;
}

namespace {

// The file reference (TvnPDFileSpec) of /F: a string gives one without object holding
// the name, a dictionary one over it; anything else none.
std::unique_ptr<TvnPDFileSpec> SpecOfF(TvnPDBaseObject* AF) {
  if (!AF) return nullptr;
  if (AF->IsString()) {
    auto fileSpec = std::make_unique<TvnPDFileSpec>();
    fileSpec->SetFileName(vnMethods::TextStringToModel(PDStringText(AF)));
    return fileSpec;
  }
  if (AF->IsDict()) return std::make_unique<TvnPDFileSpec>(AF);
  return nullptr;
}

}  // namespace

std::string TvnPDGoToRemoteAction::GetFileName() {
  // GoToR builds the spec once and keeps it, so a later change of /F in the dictionary is not read
  // again.
  if (!FFileSpec)
    if (TvnPDDictionary* d = Dict()) FFileSpec = SpecOfF(d->LookUp("F"));
  return FFileSpec ? FFileSpec->GetFileName() : std::string();
}

void TvnPDGoToRemoteAction::SetFileName(std::string_view AValue) {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* f = d->LookUp("F");
    // An absent or string /F is written as a string. A dictionary /F is wrapped once, and the name
    // below is set on a spec over it. Any other kind is left as it is.
    if (!f || f->IsString())
      WriteString(d, "F", AValue);
    else if (f->IsDict() && !FFileSpec)
      FFileSpec = std::make_unique<TvnPDFileSpec>(f);
  }
  // The cached spec always gets the name, so GetFileName returns it even when nothing could be
  // written to the dictionary.
  if (!FFileSpec) FFileSpec = std::make_unique<TvnPDFileSpec>();
  FFileSpec->SetFileName(AValue);
}

// Falls back to and updates the cached flag. For example, after SetOpenInNewWindow(true) on an
// action without a dictionary this returns true.
bool TvnPDGoToRemoteAction::GetOpenInNewWindow() { return FOpenInNewWindow = ReadBool("NewWindow", FOpenInNewWindow); }

void TvnPDGoToRemoteAction::SetOpenInNewWindow(bool AValue) {
  FOpenInNewWindow = AValue;
  WriteBool("NewWindow", AValue);
}

// --- GoToE ------------------------------------------------------------------

TvnPDGoToEmbeddedAction::TvnPDGoToEmbeddedAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                 TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionGoToE;
}

std::string TvnPDGoToEmbeddedAction::GetFileName() {
  // Unlike GoToR, the spec is rebuilt from /F on every call, so dictionary edits are seen. A
  // missing or unusable /F keeps the cached spec.
  if (TvnPDDictionary* d = Dict())
    if (auto fileSpec = SpecOfF(d->LookUp("F"))) FFileSpec = std::move(fileSpec);
  return FFileSpec ? FFileSpec->GetFileName() : std::string();
}

void TvnPDGoToEmbeddedAction::SetFileName(std::string_view AValue) {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* f = d->LookUp("F");
    // Unlike GoToR, an absent /F is not created. Only an existing string /F is rewritten;
    // otherwise the name reaches only the spec.
    if (f && f->IsString())
      WriteString(d, "F", AValue);
    else if (f && f->IsDict() && !FFileSpec)
      FFileSpec = std::make_unique<TvnPDFileSpec>(f);
  }
  if (!FFileSpec) FFileSpec = std::make_unique<TvnPDFileSpec>();
  FFileSpec->SetFileName(AValue);
}

bool TvnPDGoToEmbeddedAction::GetOpenInNewWindow() {
  return FOpenInNewWindow = ReadBool("NewWindow", FOpenInNewWindow);
}

void TvnPDGoToEmbeddedAction::SetOpenInNewWindow(bool AValue) {
  FOpenInNewWindow = AValue;
  WriteBool("NewWindow", AValue);
}

TvnTargetType TvnPDGoToEmbeddedAction::GetTargetType() {
  if (const TvnPDDictionary* d = Dict()) {
    // /R is read as a name, or else as string text. "C" gives ttChild and "P" gives ttParent; any
    // other value, or a missing /T, keeps the cached type.
    if (const TvnPDDictionary* t = DictOf(d->LookUp("T"))) {
      const TvnPDBaseObject* r = t->LookUp("R");
      std::string v = NameOf(r) ? NameOf(r)->GetValue() : PDStringText(r);
      if (v == "C") FTargetType = ttChild;
      if (v == "P") FTargetType = ttParent;
    }
  }
  return FTargetType;
}

void TvnPDGoToEmbeddedAction::SetTargetType(TvnTargetType AValue) {
  FTargetType = AValue;
  TvnPDDictionary* d = Dict();
  if (!d) return;
  auto r = std::make_unique<TvnPDName>(AValue == ttChild ? "C" : "P");
  TvnPDBaseObject* t = d->LookUp("T");
  // An existing /T dictionary keeps its other entries. Otherwise a fresh one holding only /R
  // replaces /T.
  if (t && t->IsDict()) {
    static_cast<TvnPDDictionary*>(t)->SetKeyValue("R", std::move(r));
  } else {
    auto nt = std::make_unique<TvnPDDictionary>(NewObjectsDoc());
    nt->Add("R", std::move(r));
    d->SetKeyValue("T", std::move(nt));
  }
}

// --- Launch -----------------------------------------------------------------

TvnPDLaunchAction::TvnPDLaunchAction() {
  FActionType = actionLaunch;
  FFileSpec = std::make_unique<TvnPDFileSpec>();
}

TvnPDLaunchAction::TvnPDLaunchAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionLaunch;
}

std::string TvnPDLaunchAction::GetApplicationToLaunch() {
  if (TvnPDDictionary* d = Dict())
    if (auto fileSpec = SpecOfF(d->LookUp("F"))) FFileSpec = std::move(fileSpec);
  return FFileSpec ? FFileSpec->GetFileName() : std::string();
}

void TvnPDLaunchAction::SetApplicationToLaunch(std::string_view AValue) {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* f = d->LookUp("F");
    if (f && f->IsString())
      WriteString(d, "F", AValue);
    else if (f && f->IsDict())
      FFileSpec = std::make_unique<TvnPDFileSpec>(f);
  }
  if (!FFileSpec) FFileSpec = std::make_unique<TvnPDFileSpec>();
  FFileSpec->SetFileName(AValue);
}

std::string TvnPDLaunchAction::GetApplicationParameter() {
  // Win parameters are read without creating /Win, so a missing /Win returns the cached value.
  return FApplicationParameter = ReadString(WinDict(false), "P", FApplicationParameter);
}

void TvnPDLaunchAction::SetApplicationParameter(std::string_view AValue) {
  FApplicationParameter = AValue;
  WriteString(WinDict(true), "P", AValue);
}

std::string TvnPDLaunchAction::GetDefaultDirectory() {
  return FDefaultDirectory = ReadString(WinDict(false), "D", FDefaultDirectory);
}

void TvnPDLaunchAction::SetDefaultDirectory(std::string_view AValue) {
  FDefaultDirectory = AValue;
  WriteString(WinDict(true), "D", AValue);
}

TvnLaunchActionType TvnPDLaunchAction::GetLaunchActionType() {
  // An absent or unrecognised /O keeps the cached type. ReadString only accepts strings, so a name
  // object under /O is not read.
  const std::string o = ReadString(WinDict(false), "O", "");
  if (o == "open") FLaunchActionType = ltOpen;
  if (o == "print") FLaunchActionType = ltPrint;
  return FLaunchActionType;
}

void TvnPDLaunchAction::SetLaunchActionType(TvnLaunchActionType AValue) {
  FLaunchActionType = AValue;
  WriteString(WinDict(true), "O", AValue == ltPrint ? "print" : "open");
}

bool TvnPDLaunchAction::GetOpenInNewWindow() { return FOpenInNewWindow = ReadBool("NewWindow", FOpenInNewWindow); }

void TvnPDLaunchAction::SetOpenInNewWindow(bool AValue) {
  FOpenInNewWindow = AValue;
  WriteBool("NewWindow", AValue);
}

// --- URI --------------------------------------------------------------------

TvnPDURIAction::TvnPDURIAction() { FActionType = actionURI; }

TvnPDURIAction::TvnPDURIAction(std::string_view AURI) : FURI(AURI) { FActionType = actionURI; }

TvnPDURIAction::TvnPDURIAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionURI;
}

std::string TvnPDURIAction::GetURI() { return FURI = ReadString(Dict(), "URI", FURI); }

void TvnPDURIAction::SetURI(std::string_view AValue) {
  FURI = AValue;
  WriteString(Dict(), "URI", AValue);
}

bool TvnPDURIAction::GetTrackMousePointer() { return FTrackMousePointer = ReadBool("IsMap", FTrackMousePointer); }

void TvnPDURIAction::SetTrackMousePointer(bool AValue) {
  FTrackMousePointer = AValue;
  WriteBool("IsMap", AValue);
}

// --- SubmitForm ---------------------------------------------------------------

TvnPDSubmitFormAction::TvnPDSubmitFormAction() { FActionType = actionSubmitForm; }

TvnPDSubmitFormAction::TvnPDSubmitFormAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                             TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionSubmitForm;
}

std::string TvnPDSubmitFormAction::GetURL() {
  // Any /F object is wrapped in a spec once and kept. FURL is refreshed from it on each call;
  // without a dictionary the cached URL is returned.
  if (TvnPDDictionary* d = Dict()) {
    if (!FFileSpec)
      if (TvnPDBaseObject* f = d->LookUp("F")) FFileSpec = std::make_unique<TvnPDFileSpec>(f);
    if (FFileSpec) FURL = FFileSpec->GetFileName();
  }
  return FURL;
}

void TvnPDSubmitFormAction::SetURL(std::string_view AValue) {
  FURL = AValue;
  if (TvnPDDictionary* d = Dict()) {
    // The spec is built over the current /F entry when none is cached. Without a dictionary only
    // FURL changes.
    if (!FFileSpec) FFileSpec = std::make_unique<TvnPDFileSpec>(d->LookUp("F"));
    FFileSpec->SetFileName(AValue);
  }
}

// --- ResetForm, JavaScript -----------------------------------------------------

TvnPDResetFormAction::TvnPDResetFormAction() { FActionType = actionResetForm; }

TvnPDResetFormAction::TvnPDResetFormAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                           TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionResetForm;
}

TvnPDJavaScriptAction::TvnPDJavaScriptAction() { FActionType = actionJavaScript; }

TvnPDJavaScriptAction::TvnPDJavaScriptAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                             TvnPDBaseObject* ABaseObject)
    : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
  FActionType = actionJavaScript;
}

// A /JS held as a stream rather than a string is not read, and the cached script is returned
// instead.
std::string TvnPDJavaScriptAction::GetJavaScript() { return FJavaScript = ReadString(Dict(), "JS", FJavaScript); }

void TvnPDJavaScriptAction::SetJavaScript(std::string_view AValue) {
  FJavaScript = AValue;
  // WriteString replaces any non-string /JS, such as a stream, with a new text string.
  WriteString(Dict(), "JS", AValue);
}
