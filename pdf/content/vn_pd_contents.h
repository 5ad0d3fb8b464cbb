#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDContentStream;
class TvnPDExportDevice;
class TvnPDPage;
class TvnPDRect;
class TvnPDResource;

// The value of a page's "Contents": one content stream or an array of
// them. Runs the page (joins the streams, makes the page state, opens the
// page on the device, clips to the crop box, interprets, closes the page
// whatever happens) and hands out one content-stream object per stream.
// Owns the content-stream objects it made; never its PDF objects.
class TvnPDContents : public TvnPDElement {
 public:
  // ABaseObject: the resolved "Contents" value (stream or array), or none.
  TvnPDContents(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDContents() override;

  // The array's length, else 1.
  int32_t GetStreamCount() const;
  int32_t StreamCount() const { return GetStreamCount(); }
  // The content-stream object of the AIndex-th stream (elements that are
  // no streams are left out of the list), or none.
  TvnPDContentStream* GetStream(int32_t AIndex);
  // A new content-stream object over all streams joined in order, with
  // nothing put between them. Elements that are no streams, and streams
  // that cannot be decoded, are skipped.
  std::unique_ptr<TvnPDContentStream> GetJoinedStream();

  // The page run: StartPage, the crop clip (when ACropBox is valid),
  // SaveState, the interpreter with AResources, RestoreState; EndPage
  // whatever happens once the page has started. Errors of the content are
  // swallowed by the interpreter; a device error after StartPage passes
  // on after EndPage.
  void Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum, int ARotate,
               TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources);

  void Update() override {}

 private:
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDContentStream>>> FContentStrmList;
};

// The render entry of a page: the device box of the page (its crop box,
// else its media box; UseMediaBox takes the media box) at the resolution,
// the page's rotation added to ARotate, and the page run of its contents
// with its own or inherited resources. A page without "Contents" draws
// nothing. Annotation appearances are not drawn here.
void DisplayPage(TvnPDPage& APage, TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotate,
                 bool AUseMediaBox);
