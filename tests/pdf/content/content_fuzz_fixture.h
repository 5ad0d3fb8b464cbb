#pragma once

// A small document whose resources offer every kind the interpreter can
// meet (fonts of each kind, a Type 3 font whose glyph shows itself, forms
// that paint themselves and each other, patterns whose cell uses itself,
// a soft mask applying its own graphics state, shadings, colour spaces),
// and a device that runs forms, soft masks and pattern cells the way the
// image device does. Content bytes from a fuzzer or a random generator
// run against it.

#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_store.h"

class TContentFuzzFixture {
 public:
  TContentFuzzFixture() {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "<< /Font << /F1 4 0 R /T3 5 0 R /F0 9 0 R >> /XObject << /Fm 7 0 R /Fm2 8 0 R /Im 10 0 R >>"
        "   /ExtGState << /G 11 0 R /A << /CA 0.5 /ca 0.2 >> >> /Pattern << /P 13 0 R /S 14 0 R >>"
        "   /Shading << /Sh 15 0 R /R << /ShadingType 3 /Coords [0 0 0 1 1 1] >> >>"
        "   /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] /CS1 [/Pattern /DeviceRGB] >> >>",  // 3
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                              // 4
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1]"
        "   /FirstChar 0 /LastChar 255 /Encoding << /Differences [0 /a 65 /a /b 32 /b] >>"
        "   /CharProcs << /a 6 0 R /b 7 0 R >> /Resources 3 0 R >>",                                          // 5
        Stream("", "0 0 d0 BT /T3 1 Tf (AB) Tj ET 0 0 m 1 1 l f /Fm Do"),                                        // 6
        Stream("/Subtype /Form /BBox [0 0 1 1] /Resources 3 0 R", "/Fm2 Do /P scn 0 0 m 1 1 l S Q Q"),      // 7
        Stream("/Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 0 0] /Resources 3 0 R", "/Fm Do /G gs (x) Tj"),  // 8
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Subtype"
        "   /CIDFontType2 /BaseFont /X /W [0 [500 600]] >>] >>",                                              // 9
        Stream("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"),  // 10
        "<< /SMask << /S /Luminosity /G 12 0 R >> >>",                                                       // 11
        Stream("/Subtype /Form /BBox [0 0 1 1] /Resources 3 0 R", "/G gs /Fm Do 0 0 m 1 1 l f"),          // 12
        Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources 3 0 R",
               "/Pattern cs /P scn 0 0 1 1 re f /T3 1 Tf BT (A) Tj ET"),                                     // 13
        "<< /PatternType 2 /Shading 15 0 R >>",                                                             // 14
        "<< /ShadingType 2 /Coords [0 0 1 1] /ColorSpace /DeviceRGB /Function << /FunctionType 2"
        "   /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >>",                                                  // 15
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
      std::string n = std::to_string(off);
      pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    FDoc.LoadDocument(MakeRef<TvnMemStore>(pdf), "");
    FResources = std::make_unique<TvnPDResource>(&FDoc, nullptr, FDoc.GetObject(3));
  }

  static std::string Stream(const std::string& ADict, const std::string& AData) {
    return "<< /Length " + std::to_string(AData.size()) + " " + ADict + " >>\nstream\n" + AData + "\nendstream";
  }

  // Runs AContent as a page; answers the operators handled.
  uint64_t Run(const std::string& AContent) {
    TDevice dev;
    TvnPDContentStream cs(&FDoc, nullptr, nullptr);
    cs.SetContentData(AContent);
    cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, FResources.get());
    return cs.OperatorCount();
  }

  // Runs AContent as a 200 x 200 point page drawn by the image device at
  // ADpi, as a page run does (start, crop clip, content, end); answers the
  // operators handled.
  uint64_t RunOnImageDevice(const std::string& AContent, double ADpi) {
    TvnPDImageDevice dev(true);
    TvnPDRect crop(0, 0, 200, 200);
    TvnPDContentStream cs(&FDoc, nullptr, nullptr);
    cs.SetContentData(AContent);
    cs.SetState(std::make_unique<TvnPDState>(ADpi, ADpi, 0, &crop));
    dev.StartPage(0, cs.State());
    try {
      cs.Display(&dev, ADpi, ADpi, 0, 0, nullptr, &crop, FResources.get());
      dev.RestoreState(cs.State());
    } catch (const EQuillwork&) {
      // A device error after the content: the page still ends.
    }
    dev.EndPage();
    return cs.OperatorCount();
  }

 private:
  // Runs forms and pattern cells like the image device; reads every
  // path and text value it is given.
  struct TDevice : TvnPDExportDevice {
    TDevice() {
      FUseDrawChar = true;
      FInterpretType3Chars = true;
      FUseDrawForm = true;
    }
    double Sink = 0;
    void Walk(TvnPDState* s) {
      const TvnPDPath& p = s->Path();
      for (int i = 0; i < p.SubPathCount(); ++i) {
        const TvnPDSubPath* sp = p.GetSubPath(i);
        for (int k = 0; k < sp->NumPoints() + 3; ++k) Sink += sp->X(k) + sp->Y(k) + sp->Curve(k);
      }
      TvnRGB rgb;
      s->GetFillRGB(rgb);
      s->GetStrokeRGB(rgb);
      Sink += static_cast<double>(rgb.R);
    }
    void Fill(TvnPDState* s) override {
      Walk(s);
      if (TvnPDPattern* fp = s->FillPattern(); fp && fp->GetPatternType() == ptTiling) {
        std::unique_ptr<TvnPDState> copy = s->Copy();
        copy->ConcatCTM(*fp->GetMatrix());
        fp->GetContent()->DispalyObject(this, copy.get(), fp->GetResources());
      }
    }
    void Stroke(TvnPDState* s) override { Walk(s); }
    void Clip(TvnPDState* s) override { Walk(s); }
    void DrawChar(TvnPDState* s, double x, double y, double dx, double dy, int, const std::string&) override {
      Sink += x + y + dx + dy + s->GetTransformedFontSize();
    }
    void DrawFormXObject(TvnPDState* s, TvnPDForm* form) override {
      std::unique_ptr<TvnPDState> copy = s->Copy();
      if (const TvnPDMatrix* m = form->GetMatrix()) copy->ConcatCTM(*m);
      TvnPDContentStream::DisplayForm(this, copy.get(), form);
    }
  };

  TvnPDBaseDoc FDoc;
  std::unique_ptr<TvnPDResource> FResources;
};
