#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_file_reference.h"

class TvnPDObjectHolder;
class TvnPDDictionary;
class TvnPDString;

// Ordinals from 0; each but actionNone is the action's /S name.
enum TvnPDActionType {
  actionNone,
  actionGoTo,
  actionGoToR,
  actionGoToE,
  actionLaunch,
  actionThread,
  actionURI,
  actionSound,
  actionMovie,
  actionHide,
  actionNamed,
  actionSubmitForm,
  actionResetForm,
  actionImportData,
  actionJavaScript,
  actionSetOCGState,
  actionRendition,
  actionTrans,
  actionGoTo3DView
};

enum TvnLaunchActionType { ltOpen, ltPrint };
enum TvnFormSubmitFormat { fsfHTML, fsfFDF, fsfXML };
enum TvnTargetType { ttParent, ttChild };

// An action dictionary (ISO 32000-1, 12.6) wrapped by one class per kind.
// Entries are read lazily and kept; setters write into the dictionary at
// once (new dictionaries in the action's document). Texts are held in the
// model's 8-bit code page and stored as text strings (TextString, URIs as
// URIString); strings are read back as text strings. An action owns its
// destination, its file
// reference and its next actions; the caller owns the action. Not
// thread-safe.
class TvnPDAction : public TvnPDElement {
 public:
  // The action of the kind /S names, or null (ImportData, SetOCGState, a
  // missing or unknown /S, a /S that is no name).
  static std::unique_ptr<TvnPDAction> MakeAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                 TvnPDBaseObject* ABaseObject);
  // Makes nothing.
  static std::unique_ptr<TvnPDAction> MakeAction(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                 TvnPDActionType AActionType) {
    return nullptr;
  }
  // The kind, read from /S once while actionNone; raises
  // PDModelException::ExBadAction "Bad Action object" for a /S that is no
  // name.
  TvnPDActionType GetActionType();
  void SetActionType(TvnPDActionType AValue) { FActionType = AValue; }
  // The destination of /D, read again on every call into the same object
  // (a named destination gives only its view name); without a dictionary
  // the kept one. Lent; may be null.
  TvnPDDestination* GetDestination();

  void Update() override {}

  // An action's text (in the model's 8-bit code page, or UTF-16BE behind
  // FE FF) as the string its dictionary holds: a text string (PDFDocEncoding, else UTF-16BE behind
  // FE FF); a URI or URL 7-bit ASCII, other characters percent-encoded
  // UTF-8.
  static std::unique_ptr<TvnPDString> TextString(std::string_view AText);
  static std::unique_ptr<TvnPDString> URIString(std::string_view AText);

  // Stores the references only; the kind is read from /S on demand.
  TvnPDAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

 protected:
  TvnPDAction() = default;

  TvnPDDictionary* Dict() const;
  // The document new dictionaries are made in (may be null).
  TvnPDObjectHolder* NewObjectsDoc() const;
  std::string ReadString(const TvnPDDictionary* ADict, const char* AKey, const std::string& AKept) const;
  bool ReadBool(const char* AKey, bool AKept) const;
  void WriteString(TvnPDDictionary* ADict, const char* AKey, std::string_view AValue);
  void WriteBool(const char* AKey, bool AValue);
  // The /Win dictionary, made and added when AMake and missing.
  TvnPDDictionary* WinDict(bool AMake);

  TvnPDActionType FActionType = actionNone;
  TvnObject* FDestDoc = nullptr;  // not used here
  std::vector<std::unique_ptr<TvnObject>> FNextActions;
  std::unique_ptr<TvnPDDestination> FViewDestination;
  std::unique_ptr<TvnPDFileSpec> FFileSpec;
};

class TvnPDGoToAction : public TvnPDAction {
 public:
  TvnPDGoToAction();
  explicit TvnPDGoToAction(std::unique_ptr<TvnPDDestination> ADestination);
  TvnPDGoToAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};

class TvnPDGoToRemoteAction : public TvnPDAction {
 public:
  TvnPDGoToRemoteAction();
  explicit TvnPDGoToRemoteAction(std::unique_ptr<TvnPDDestination> ADestination);
  TvnPDGoToRemoteAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  std::string GetFileName();
  void SetFileName(std::string_view AValue);
  bool GetOpenInNewWindow();
  void SetOpenInNewWindow(bool AValue);
  // The 0-based page in the other file; the field only.
  int32_t GetPageNum() const { return FPAgeNum; }
  void SetPageNum(int32_t AValue) { FPAgeNum = AValue; }

  bool FOpenInNewWindow = false;
  int32_t FPAgeNum = 0;
};

class TvnPDGoToEmbeddedAction : public TvnPDAction {
 public:
  TvnPDGoToEmbeddedAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  std::string GetFileName();
  void SetFileName(std::string_view AValue);
  bool GetOpenInNewWindow();
  void SetOpenInNewWindow(bool AValue);
  TvnTargetType GetTargetType();
  void SetTargetType(TvnTargetType AValue);

 private:
  bool FOpenInNewWindow = false;
  TvnTargetType FTargetType = ttParent;
};

class TvnPDLaunchAction : public TvnPDAction {
 public:
  TvnPDLaunchAction();
  TvnPDLaunchAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  std::string GetApplicationToLaunch();
  void SetApplicationToLaunch(std::string_view AValue);
  std::string GetApplicationParameter();
  void SetApplicationParameter(std::string_view AValue);
  std::string GetDefaultDirectory();
  void SetDefaultDirectory(std::string_view AValue);
  TvnLaunchActionType GetLaunchActionType();
  void SetLaunchActionType(TvnLaunchActionType AValue);
  bool GetOpenInNewWindow();
  void SetOpenInNewWindow(bool AValue);

 private:
  bool FOpenInNewWindow = false;
  TvnLaunchActionType FLaunchActionType = ltOpen;
  std::string FApplicationParameter;
  std::string FDefaultDirectory;
};

class TvnPDURIAction : public TvnPDAction {
 public:
  TvnPDURIAction();
  explicit TvnPDURIAction(std::string_view AURI);
  TvnPDURIAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  std::string GetURI();
  void SetURI(std::string_view AValue);
  bool GetTrackMousePointer();
  void SetTrackMousePointer(bool AValue);

 private:
  std::string FURI;
  bool FTrackMousePointer = false;
};

class TvnPDSubmitFormAction : public TvnPDAction {
 public:
  TvnPDSubmitFormAction();
  TvnPDSubmitFormAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  std::string GetURL();
  void SetURL(std::string_view AValue);
  TvnFormSubmitFormat GetFormat() const { return FFormat; }
  void SetFormat(TvnFormSubmitFormat AValue) { FFormat = AValue; }

 private:
  std::string FURL;
  TvnFormSubmitFormat FFormat = fsfHTML;
};

class TvnPDResetFormAction : public TvnPDAction {
 public:
  TvnPDResetFormAction();
  TvnPDResetFormAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};

class TvnPDJavaScriptAction : public TvnPDAction {
 public:
  TvnPDJavaScriptAction();
  TvnPDJavaScriptAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  // /JS as a string (a /JS stream is not read).
  std::string GetJavaScript();
  void SetJavaScript(std::string_view AValue);

 private:
  std::string FJavaScript;
};

// Kinds that are recognised but offer nothing of their own; they keep
// their dictionary and report their kind.
class TvnPDOtherAction : public TvnPDAction {
 public:
  TvnPDOtherAction(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                   TvnPDActionType AType)
      : TvnPDAction(AParentDoc, AParentElement, ABaseObject) {
    FActionType = AType;
  }
};
#define SV_PD_OTHER_ACTION(Name, Type)                                                               \
  class Name : public TvnPDOtherAction {                                                           \
   public:                                                                                         \
    Name(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)        \
        : TvnPDOtherAction(AParentDoc, AParentElement, ABaseObject, Type) {}                       \
  }
SV_PD_OTHER_ACTION(TvnPDThreadAction, actionThread);
SV_PD_OTHER_ACTION(TvnPDSoundAction, actionSound);
SV_PD_OTHER_ACTION(TvnPDMovieAction, actionMovie);
SV_PD_OTHER_ACTION(TvnPDHideAction, actionHide);
SV_PD_OTHER_ACTION(TvnPDNamedAction, actionNamed);
SV_PD_OTHER_ACTION(TvnPDRenditionAction, actionRendition);
SV_PD_OTHER_ACTION(TvnPDTransitionAction, actionTrans);
SV_PD_OTHER_ACTION(TvnPDGoTo3DViewAction, actionGoTo3DView);
#undef SV_PD_OTHER_ACTION

// Optional-content elements: carriers of their dictionary only.
class TvnPDOCMD : public TvnPDElement {
 public:
  TvnPDOCMD(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}
};
class TvnPDOCContext : public TvnPDElement {
 public:
  TvnPDOCContext(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}
};
