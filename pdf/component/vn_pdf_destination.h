#pragma once

#include <cstdint>
#include <memory>

#include "pdf/objects/vn_object.h"

class TvnPDDestination;
class TvnPDRect;

// The component's view types; type n is the model view kind n + 1
// (XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV).
enum TvnPDFDestinationType : uint8_t { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };

// The component's view type of a model view kind: kind k in 1..8 gives
// k - 1; the kind None gives ANone.
TvnPDFDestinationType DestinationTypeOfKind(int AKind, TvnPDFDestinationType ANone);

// A place in a document as the component describes it: a 1-based page and
// a view of it. Wraps a destination of the document model, which holds the
// view kind and the view rectangle: XYZ uses Left and Top and keeps the
// zoom factor in Right; FitH/FitBH use Top; FitV/FitBV use Left; FitR all
// four. Coordinates are points from the page's top-left corner; the model
// turns them into user space when it writes the destination.
//
// A destination made by a constructor owns a new model destination whose
// rectangle reads -1 on every side. AttachModelDestination adopts a
// destination of a loaded document instead; the document's liveness token
// tells whether it is still there: once the document is reset or replaced
// the adopted destination reads neutral values (page 0, dtFit, 0) and
// ignores writes.
class TvnPDFDestination : public TvnObject {
 public:
  // Page 1, view Fit.
  TvnPDFDestination();
  // A type outside dtXYZ..dtFitBV leaves the view kind None (read as dtFit).
  TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType);
  // dtFitH: the value is Top; dtFitV: Left; other types do not use it.
  TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft);
  // Left, Top, Bottom -1 and the zoom factor in Right.
  TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ATop,
                    double AZoom);
  TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft, double ABottom,
                    double ARight, double ATop);
  ~TvnPDFDestination() override;
  TvnPDFDestination(const TvnPDFDestination&) = delete;
  TvnPDFDestination& operator=(const TvnPDFDestination&) = delete;

  int32_t GetPageNo() const;
  // Stores the number only; the operation that uses the destination binds
  // the page.
  void SetPageNo(int32_t AValue);
  TvnPDFDestinationType GetDestinationType() const;
  // Values above dtFitBV change nothing.
  void SetDestinationType(TvnPDFDestinationType AValue);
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

  // Releases the owned model destination and refers to ADestination of a
  // loaded document, which stays the document's. AAlive is the document's
  // liveness token (see above); null means "always there".
  void AttachModelDestination(TvnPDDestination* ADestination, const std::shared_ptr<const void>& AAlive);
  // The model destination; null once an adopted one is gone.
  TvnPDDestination* ModelDestination() const;

 private:
  TvnPDRect* Rect() const;

  std::unique_ptr<TvnPDDestination> FOwned;
  TvnPDDestination* FDestination = nullptr;  // FOwned, or the document's
  std::weak_ptr<const void> FAlive;
  bool FAdopted = false;
  int32_t FPageNo = 1;
};

// Font styles of an outline item (bit set).
enum TvnFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TvnFontStyles = uint8_t;

// The look of an outline item: its font styles and its colour (low byte
// red, then green, then blue).
class TvnBookmarkAttribute : public TvnObject {
 public:
  TvnBookmarkAttribute() = default;
  TvnBookmarkAttribute(TvnFontStyles AFontStyles, uint32_t AOutlineColor)
      : FFontStyles(AFontStyles), FOutlineColor(AOutlineColor) {}

  TvnFontStyles GetFontStyles() const { return FFontStyles; }
  void SetFontStyles(TvnFontStyles AValue) { FFontStyles = AValue; }
  uint32_t GetOutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(uint32_t AValue) { FOutlineColor = AValue; }

 private:
  TvnFontStyles FFontStyles = 0;
  uint32_t FOutlineColor = 0;
};
