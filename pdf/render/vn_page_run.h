#pragma once

#include <string>
#include <vector>

#include "pdf/content/vn_pd_run_guard.h"

class TvnObject;
class TvnPDBaseObject;
class TvnPDElement;
class TvnPDExportDevice;
class TvnPDRect;
class TvnPDResource;

// One annotation appearance drawn over the page: its form stream and the
// rectangle of the page it fills.
struct TvnPageAppearance {
  TvnPDBaseObject* Stream = nullptr;  // lent
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What a page hands to its run: the resolved "Contents" (a stream, an array
// of them, or none), the resources dictionary, and the appearances to draw
// after the contents. Everything is lent by the page and outlives the run.
struct TvnPageRunSource {
  TvnObject* Doc = nullptr;
  TvnPDElement* Page = nullptr;  // parent element of the contents and resources
  TvnPDBaseObject* Contents = nullptr;
  TvnPDBaseObject* Resources = nullptr;
  int PageNum = 0;
  std::vector<TvnPageAppearance> Appearances;
};

// The drawing of one page onto a device: StartPage, the crop clip, the
// contents through the interpreter, the annotation appearances on the
// page's default matrix, EndPage whatever happens once the page has
// started. It owns the run context that every nested run of the page
// (forms, patterns, soft masks, Type 3 glyphs) shares: nesting depth,
// objects in progress, the operator budget and the decoded streams.
// Errors of the content, of the device and of the appearances end what
// they were drawing and are noted on the device (NoteDrawingError): the
// page keeps what was drawn. One page run per thread at a time; runs on
// different threads share nothing.
class TvnPageRun {
 public:
  explicit TvnPageRun(TvnPageRunSource ASource);
  ~TvnPageRun();
  TvnPageRun(const TvnPageRun&) = delete;
  TvnPageRun& operator=(const TvnPageRun&) = delete;

  // The run into the device box ABox (made by the page for this resolution
  // and ARotation, the page's own rotation included), clipped to ACropBox
  // when that is valid. A run with neither contents nor appearances draws
  // nothing, not even an empty page.
  void Draw(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation, TvnPDRect* ABox,
            TvnPDRect* ACropBox);

  const vnContentRun::TRunContext& Context() const { return FContext; }

 private:
  void DrawContents(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation, TvnPDRect* ABox,
                    TvnPDRect* ACropBox, TvnPDResource* AResources);
  void DrawAppearance(const TvnPageAppearance& AAppearance, TvnPDExportDevice* AExportDev,
                      TvnPDResource* APageResources);

  TvnPageRunSource FSource;
  vnContentRun::TRunContext FContext;
};
