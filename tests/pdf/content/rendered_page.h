#pragma once

// A one-page PDF made in the test, drawn by the image device through the
// page display every rendered page goes through, read back by page point.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_page_render.h"
#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

struct TRenderedPage {
  std::unique_ptr<TvnPDDocument> Doc;
  TvnPDImageDevice Device;
  double Scale = 1;  // device pixels per point
  // The colour at page point (x, y) (y up from the page's bottom), as
  // 0xRRGGBB.
  uint32_t At(double AX, double AY) const {
    const TvnCanvas& c = *Device.Canvas();
    cairo_surface_flush(c.Surface());
    const uint8_t* d = cairo_image_surface_get_data(c.Surface());
    const int stride = cairo_image_surface_get_stride(c.Surface());
    const int x = int(AX * Scale), y = c.Height() - 1 - int(AY * Scale);
    return reinterpret_cast<const uint32_t*>(d + size_t(y) * size_t(stride))[x] & 0xFFFFFF;
  }
};

inline std::string StreamObj(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A page of AWidth x AHeight points showing AContent with AResources
// (objects 1 catalog, 2 pages, 3 the page, 4 its content, AExtra from 5
// on; APageExtra goes into the page dictionary), drawn at ADpi with its
// annotations.
inline std::unique_ptr<TRenderedPage> RenderPdfPage(const std::string& AContent, const std::string& AResources,
                                                    const std::vector<std::string>& AExtra, double ADpi = 144,
                                                    double AWidth = 100, double AHeight = 100,
                                                    const std::string& APageExtra = "") {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(AWidth) + " " +
                                    std::to_string(AHeight) + "] /Contents 4 0 R /Resources << " + AResources +
                                    " >> " + APageExtra + " >>",
                                StreamObj("", AContent)};
  o.insert(o.end(), AExtra.begin(), AExtra.end());
  auto r = std::make_unique<TRenderedPage>();
  r->Scale = ADpi / 72;
  r->Doc = std::make_unique<TvnPDDocument>();
  r->Doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(o))));
  DisplayRenderedPage(*r->Doc, r->Device, 1, ADpi, ADpi, true);
  return r;
}
