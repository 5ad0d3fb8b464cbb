#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TvnCanvas;
class TvnPDDocument;
class TvnPDImageDevice;

// The one page display every rendered page goes through (the component's
// bitmaps, so Leafpress and Stripvault, and the render tools): the
// document's display of page APageNum (1-based) on ADevice at AhDPI x
// AvDPI, showing the crop box (else the media box, else a US-letter sheet)
// turned by the page's own rotation; after the contents, inside the same
// page, the annotations that are to be printed (AAnnots) or only the
// signature fields (not AAnnots), each from its normal appearance. A page
// without "Contents" draws nothing. Errors of the content, the device and
// the annotations are kept inside the page run and noted on ADevice
// (DrawingErrors).
void DisplayRenderedPage(TvnPDDocument& ADoc, TvnPDImageDevice& ADevice, int32_t APageNum, double AhDPI,
                         double AvDPI, bool AAnnots);

// The errors a page was drawn with: how many, and the first one's message.
struct TvnPageDrawErrors {
  int Count = 0;
  std::string First;
};

// DisplayRenderedPage on a device of its own; the page picture is the
// caller's. None when the page does not exist or draws nothing. AErrors
// (optional) receives the errors the page was drawn with.
std::unique_ptr<TvnCanvas> RenderPage(TvnPDDocument& ADoc, int32_t APageNum, double AhDPI, double AvDPI,
                                      bool AAntiAlias, bool AAnnots, TvnPageDrawErrors* AErrors = nullptr);
