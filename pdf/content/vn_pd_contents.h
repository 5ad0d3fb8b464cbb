#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
  // Adds AStream (over a numbered stream object of the document) to the
  // page: first (AtFirst), last, or at AtIndex when that is not -1. An array
  // takes a reference to it; a single stream becomes a new numbered array
  // of both, named by the page's "Contents". The object list keeps AStream
  // when it was built. Anything else changes nothing.
  void AddStream(std::unique_ptr<TvnPDContentStream> AStream, bool AtFirst, int32_t AtIndex);

  // The page run: StartPage, the crop clip (when ACropBox is valid),
  // SaveState, the interpreter with AResources, RestoreState, then, when
  // the parent element is a page, its annotations (ARenderAnnots) or its
  // signature fields (TvnPDPage::RenderAnnots / RenderSign); EndPage
  // whatever happens once the page has started. Errors of the content,
  // of the device and of the annotations end what they were drawing and
  // are noted on the device (NoteDrawingError): the page keeps what was
  // drawn and is known to be drawn with errors.
  void Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum, int ARotate,
               TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources, bool ARenderAnnots = false);

  void Update() override {}

 private:
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDContentStream>>> FContentStrmList;
  // Streams GetJoinedStream left out, and the first one's error.
  int FUnreadStreams = 0;
  std::string FUnreadError;
};

// The page run of a page's contents, with its own or inherited resources,
// into the device box ABox (already made by the page for this resolution and
// the rotation ARotation, the page's own included). A page without
// "Contents" draws nothing unless it has annotations to draw: then they
// are drawn on a blank page. After the contents the run draws the page's
// printable annotations (ARenderAnnots) or only its signature fields.
// Called by the page's display.
void RunPageContents(TvnPDPage& APage, TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation,
                     TvnPDRect& ABox, bool ARenderAnnots);
