/*
 * Draws one page through the document onto an image device. RenderPage wraps this with a device of
 * its own, copies the drawing errors out and hands the device's canvas to the caller.
 */
#include "pdf/component/vn_page_render.h"

#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"

void DisplayRenderedPage(TvnPDDocument& ADoc, TvnPDImageDevice& ADevice, int32_t APageNum, double AhDPI,
                         double AvDPI, bool AAnnots) {
  ADoc.DisplayPage(&ADevice, APageNum, AhDPI, AvDPI, 0, false, true, AAnnots, AAnnots);
}

std::unique_ptr<TvnCanvas> RenderPage(TvnPDDocument& ADoc, int32_t APageNum, double AhDPI, double AvDPI,
                                      bool AAntiAlias, bool AAnnots, TvnPageDrawErrors* AErrors) {
  // A missing page gives null before any device is made.
  if (!ADoc.GetPage(APageNum)) return nullptr;
  TvnPDImageDevice device(AAntiAlias);
  DisplayRenderedPage(ADoc, device, APageNum, AhDPI, AvDPI, AAnnots);
  // The errors are read from the device before its canvas is taken out.
  if (AErrors) {
    AErrors->Count = device.DrawingErrors();
    AErrors->First = device.FirstDrawingError();
  }
  return device.TakeCanvas();
}
