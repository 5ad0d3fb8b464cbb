#pragma once

// Our render of one page into an RGB image, for pdf_probe and the render
// tests: the document is loaded, the page goes through the same display as
// the component's bitmaps (contents, then the printable annotations) on
// the image device at the resolution, and the canvas is read back.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "pdf/component/vn_page_render.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "tests/tools/render_metric.h"

namespace render_page {

inline void CanvasToRgb(const TvnCanvas& ACanvas, render_metric::RgbImage& AOut) {
  cairo_surface_t* s = ACanvas.Surface();
  cairo_surface_flush(s);
  AOut.Width = ACanvas.Width();
  AOut.Height = ACanvas.Height();
  AOut.Pixels.resize(size_t(AOut.Width) * AOut.Height * 3);
  const uint8_t* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < AOut.Height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d + size_t(y) * stride);
    for (int x = 0; x < AOut.Width; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      uint8_t* o = &AOut.Pixels[(size_t(y) * AOut.Width + x) * 3];
      // Premultiplied over white.
      o[0] = uint8_t(((p >> 16) & 0xFF) + (255 - a));
      o[1] = uint8_t(((p >> 8) & 0xFF) + (255 - a));
      o[2] = uint8_t((p & 0xFF) + (255 - a));
    }
  }
}

// False with AError set when the document cannot be loaded or the page
// does not exist; drawing errors inside the page are the page run's (the
// first goes to *ADrawingError when given).
inline bool Render(const std::string& AFile, int APage, double ADpi, const std::string& APassword,
                   render_metric::RgbImage& AOut, std::string& AError, std::string* ADrawingError = nullptr) {
  try {
    TvnPDDocument doc;
    doc.SetPassword(APassword);
    doc.LoadDocument(std::filesystem::path(AFile));
    if (APage < 1 || APage > doc.GetPageCount()) {
      AError = "no page " + std::to_string(APage);
      return false;
    }
    TvnPDPage* page = doc.GetPage(APage);
    if (!page) {
      AError = "no page " + std::to_string(APage);
      return false;
    }
    TvnPDImageDevice device(true);
    try {
      DisplayRenderedPage(doc, device, APage, ADpi, ADpi, true);
    } catch (const std::exception& e) {
      // The page keeps what was painted before the error.
      AError = e.what();
    }
    if (ADrawingError && device.DrawingErrors() > 0) *ADrawingError = device.FirstDrawingError();
    if (!device.Canvas()) {
      if (!AError.empty()) return false;
      // A page without contents is a blank page of its size.
      TvnPageSize size = page->GetPageSize();
      bool turned = (page->DisplayRotation(0) / 90) % 2 != 0;
      double w = turned ? size.Height : size.Width, h = turned ? size.Width : size.Height;
      TvnCanvas blank(std::max(1, int(std::nearbyint(w * ADpi / 72))), std::max(1, int(std::nearbyint(h * ADpi / 72))));
      CanvasToRgb(blank, AOut);
      return true;
    }
    CanvasToRgb(*device.Canvas(), AOut);
    return true;
  } catch (const EQuillwork& e) {
    AError = std::string(e.ClassName()) + ": " + e.what();
  } catch (const std::exception& e) {
    AError = e.what();
  }
  return false;
}

}  // namespace render_page
