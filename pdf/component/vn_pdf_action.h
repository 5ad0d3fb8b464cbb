#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/component/vn_pdf_destination.h"
#include "pdf/objects/vn_object.h"

class TvnPDAction;
class TvnPDGoToAction;
class TvnPDGoToRemoteAction;
class TvnPDLaunchAction;
class TvnPDURIAction;
class TvnPDJavaScriptAction;

// How a launch action opens its application's document.
enum TvnComponentLaunchActionType : uint8_t { atOpen, atPrint };

// What a reader does when an outline item, a page, the document or an
// annotation is used: the component's action objects, each wrapping an
// action of the document model. The five concrete kinds make a new model
// action and own it until it is handed over (ReleaseModelAction) or the
// object is destroyed; a wrapper made over a document's action
// (TvnPDFActionRef) never owns it.
//
// Texts are UTF-16 on this side and Windows-1252 bytes in the model: a
// character the code page lacks reads back as "?".
class TvnPDFAction : public TvnObject {
 public:
  ~TvnPDFAction() override;
  TvnPDFAction(const TvnPDFAction&) = delete;
  TvnPDFAction& operator=(const TvnPDFAction&) = delete;

  // The model action; null once its document is gone (see SetAlive).
  TvnPDAction* ModelAction() const { return FAdopted && FAlive.expired() ? nullptr : FAction; }
  // For a wrapper over a document's action: the document's liveness token.
  // Once the document is reset or replaced the wrapper reads empty values
  // and ignores writes.
  void SetAlive(const std::shared_ptr<const void>& AAlive) {
    FAlive = AAlive;
    FAdopted = AAlive != nullptr;
  }
  // False for every kind here.
  bool IsCompositeAction() const { return FisComposite; }
  // Hands the owned model action to a new owner (the document item it is
  // attached to); this object keeps referring to it. Null when it owns none.
  std::unique_ptr<TvnPDAction> ReleaseModelAction();
  // True once the component has readied the destination (converted it to
  // points): an action added to several items converts once.
  bool DestinationResolved() const { return FDestinationResolved; }
  void SetDestinationResolved() { FDestinationResolved = true; }

 protected:
  TvnPDFAction() = default;
  // Owns AAction.
  explicit TvnPDFAction(std::unique_ptr<TvnPDAction> AAction);
  // Refers to AAction without owning it.
  explicit TvnPDFAction(TvnPDAction* AAction);

  TvnPDAction* FAction = nullptr;
  bool FisComposite = false;

 private:
  std::unique_ptr<TvnPDAction> FOwned;
  std::weak_ptr<const void> FAlive;
  bool FAdopted = false;
  bool FDestinationResolved = false;
};

// A wrapper over an action read from a document; never owns it.
class TvnPDFActionRef : public TvnPDFAction {
 public:
  explicit TvnPDFActionRef(TvnPDAction* AAction) : TvnPDFAction(AAction) {}
};

class TvnPDFURIAction : public TvnPDFAction {
 public:
  TvnPDFURIAction();
  // Refers to a document's action without owning it.
  explicit TvnPDFURIAction(TvnPDURIAction* AModel);
  std::u16string GetURI() const;
  void SetURI(const std::u16string& AValue);

 private:
  TvnPDURIAction* Model() const;
};

// Go to a page of this document. Coordinates as TvnPDFDestination's:
// points from the top-left corner, the zoom of an XYZ view in Right.
class TvnPDFGoToAction : public TvnPDFAction {
 public:
  // Page 0 (not set), kind None (reads dtXYZ), every coordinate -1.
  TvnPDFGoToAction();
  // Refers to a document's action without owning it; APageNo is the page
  // its destination names.
  TvnPDFGoToAction(TvnPDGoToAction* AModel, int32_t APageNo);
  TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType);
  // dtFitH: the value is Top; dtFitV: Left; other types do not use it.
  TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft);
  // Left, Top and the zoom in Right; Bottom untouched.
  TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ATop, double AZoom);
  TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ABottom,
                   double ARight, double ATop);

  virtual int32_t GetPageNo() const { return ModelAction() ? FPageNo : 0; }
  virtual void SetPageNo(int32_t AValue) { FPageNo = AValue; }
  // Model kind k in 2..8 reads k - 1, anything else dtXYZ.
  TvnPDFDestinationType GetDestinationType() const;
  // Resets the kind to None, then a type dtXYZ..dtFitBV sets its kind;
  // others leave None.
  void SetDestinationType(TvnPDFDestinationType AValue);
  // 0 when the model action has no destination (writes then do nothing).
  double GetLeft() const;
  double GetTop() const;
  double GetRight() const;
  double GetBottom() const;
  double GetZoom() const { return GetRight(); }
  void SetLeft(double AValue);
  void SetTop(double AValue);
  void SetRight(double AValue);
  void SetBottom(double AValue);
  void SetZoom(double AValue) { SetRight(AValue); }

 protected:
  // A go-to-remote action's constructors set up their own model action.
  explicit TvnPDFGoToAction(std::unique_ptr<TvnPDAction> AAction);
  explicit TvnPDFGoToAction(TvnPDAction* AAction) : TvnPDFAction(AAction) {}
  void Init(int32_t APageNo, TvnPDFDestinationType ADestinationType);
  void InitTopOrLeft(TvnPDFDestinationType ADestinationType, double ATopOrLeft);
  void InitZoom(double ALeft, double ATop, double AZoom);
  void InitRect(double ALeft, double ABottom, double ARight, double ATop);

 private:
  int32_t FPageNo = 0;  // 1-based
};

// Go to a page of another file. The page is kept 0-based (as the written
// destination holds it); PageNo reads and writes it 1-based.
class TvnPDFGoToRAction : public TvnPDFGoToAction {
 public:
  TvnPDFGoToRAction();
  // Refers to a document's action without owning it.
  explicit TvnPDFGoToRAction(TvnPDGoToRemoteAction* AModel);
  TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType);
  TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft);
  TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ATop,
                    double AZoom);
  TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ABottom,
                    double ARight, double ATop);

  int32_t GetPageNo() const override { return ModelAction() ? FPageNo + 1 : 0; }
  // Stores AValue - 1 here and as the model action's page index.
  void SetPageNo(int32_t AValue) override;
  std::u16string GetFileName() const;
  void SetFileName(const std::u16string& AValue);
  bool GetOpenInNewWindow() const;
  void SetOpenInNewWindow(bool AValue);

 private:
  TvnPDGoToRemoteAction* Model() const;
  int32_t FPageNo = 0;  // 0-based
};

class TvnPDFLaunchAction : public TvnPDFAction {
 public:
  TvnPDFLaunchAction();
  // Refers to a document's action without owning it.
  explicit TvnPDFLaunchAction(TvnPDLaunchAction* AModel);
  std::u16string GetApplicationToLaunch() const;
  void SetApplicationToLaunch(const std::u16string& AValue);
  std::u16string GetParameterToApplication() const;
  void SetParameterToApplication(const std::u16string& AValue);
  TvnComponentLaunchActionType GetLaunchActionType() const;
  // atOpen and atPrint only; other values change nothing.
  void SetLaunchActionType(TvnComponentLaunchActionType AValue);
  bool GetOpenInNewWindow() const;
  void SetOpenInNewWindow(bool AValue);

 private:
  TvnPDLaunchAction* Model() const;
};

class TvnPDFJavaScriptAction : public TvnPDFAction {
 public:
  TvnPDFJavaScriptAction();
  // Refers to a document's action without owning it.
  explicit TvnPDFJavaScriptAction(TvnPDJavaScriptAction* AModel);
  std::u16string GetJavaScript() const;
  void SetJavaScript(const std::u16string& AValue);

 private:
  TvnPDJavaScriptAction* Model() const;
};
