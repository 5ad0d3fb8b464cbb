// Pages whose box does not start at the origin (below y = 0, left of
// x = 0, across it), as media box and as crop box, at every rotation: the
// page shows the box's own area, where the reference renderers show it.
// The text and search devices place glyphs on such pages as on a page at
// the origin.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_search_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "tests/tools/render_harness.h"
#include "tests/tools/render_page.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDpi = 150;
constexpr double kScale = kDpi / 72;
constexpr double kWidth = 200, kHeight = 150;  // every box's size

struct TBox {
  const char* Name;
  double X1, Y1;  // lower-left corner
};

const TBox kBoxes[] = {
    {"at the origin", 0, 0},
    {"below zero", 0, -300},
    {"left of zero", -300, 0},
    {"across zero", -100, -80},
    {"below and left of zero", -260, -250},
};

std::string Num(double AValue) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", AValue);
  return b;
}

std::string StreamObj(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

struct TCase {
  TBox Box;
  int Rotate;
  bool Crop;
  std::string Name() const {
    return std::string(Crop ? "crop box " : "media box ") + Box.Name + ", rotated " + std::to_string(Rotate);
  }
};

// Every box at every rotation, as media box and as crop box.
std::vector<TCase> Cases() {
  std::vector<TCase> out;
  for (const bool crop : {false, true})
    for (const TBox& box : kBoxes)
      for (const int rotate : {0, 90, 180, 270}) out.push_back({box, rotate, crop});
  return out;
}

// One page per case, in order, each showing its box at (X1, Y1): a red
// 50 x 50 square in its middle, a blue 24 x 10 mark 6 points from its left
// and 4 from its bottom edge, a green band just below the box that must not
// show, and a square annotation at 150 .. 190 x 95 .. 135 whose appearance,
// drawn below its own origin, fills it cyan. As crop box the box lies
// inside a media box 1000 points wide around it. Objects: 1 catalog, 2 the
// pages, then four per page (page, contents, annotation, appearance).
std::string BoxPages(const std::vector<TCase>& ACases) {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const TCase& c : ACases) {
    const int n = int(o.size()) + 1;  // this page's object number
    const double x1 = c.Box.X1, y1 = c.Box.Y1;
    const double cx = x1 + kWidth / 2, cy = y1 + kHeight / 2;
    const std::string content = "0 1 0 rg " + Num(x1) + " " + Num(y1 - 40) + " " + Num(kWidth) + " 30 re f " +
                                "1 0 0 rg " + Num(cx - 25) + " " + Num(cy - 25) + " 50 50 re f " + "0 0 1 rg " +
                                Num(x1 + 6) + " " + Num(y1 + 4) + " 24 10 re f";
    const std::string box = "[" + Num(x1) + " " + Num(y1) + " " + Num(x1 + kWidth) + " " + Num(y1 + kHeight) + "]";
    const std::string boxes = c.Crop ? "/MediaBox [" + Num(x1 - 500) + " " + Num(y1 - 500) + " " + Num(x1 + 500) +
                                           " " + Num(y1 + 500) + "] /CropBox " + box
                                     : "/MediaBox " + box;
    const std::string annotRect =
        "[" + Num(x1 + 150) + " " + Num(y1 + 95) + " " + Num(x1 + 190) + " " + Num(y1 + 135) + "]";
    o.push_back("<< /Type /Page /Parent 2 0 R " + boxes + " /Rotate " + std::to_string(c.Rotate) + " /Contents " +
                std::to_string(n + 1) + " 0 R /Resources << >> /Annots [" + std::to_string(n + 2) + " 0 R] >>");
    o.push_back(StreamObj(content));
    o.push_back("<< /Type /Annot /Subtype /Square /F 4 /Rect " + annotRect + " /AP << /N " + std::to_string(n + 3) +
                " 0 R >> >>");
    o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 -40 40 0] /Length 25 >>\nstream\n"
                "0 1 1 rg 0 -40 40 40 re f\nendstream");
    kids += std::to_string(n) + " 0 R ";
  }
  o[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(ACases.size()) + " >>";
  return pdftest::BuildPdf(o);
}

// The pixel (column, row from the top) where page point (AX, AY) of the box
// lands on the page turned clockwise by ARotate.
void PixelOf(const TBox& ABox, int ARotate, double AX, double AY, int& ACol, int& ARow) {
  const double x1 = ABox.X1, y1 = ABox.Y1, x2 = x1 + kWidth, y2 = y1 + kHeight;
  double col = 0, row = 0;
  switch (ARotate) {
    case 90: col = AY - y1, row = AX - x1; break;
    case 180: col = x2 - AX, row = AY - y1; break;
    case 270: col = y2 - AY, row = x2 - AX; break;
    default: col = AX - x1, row = y2 - AY; break;
  }
  ACol = int(std::floor(col * kScale));
  ARow = int(std::floor(row * kScale));
}

uint32_t ColourAt(const render_metric::RgbImage& AImage, int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= AImage.Width || ARow >= AImage.Height) return 0xFFFFFFFF;  // off the page
  return uint32_t(AImage.At(ACol, ARow, 0)) << 16 | uint32_t(AImage.At(ACol, ARow, 1)) << 8 | AImage.At(ACol, ARow, 2);
}

// Every page of AFile drawn by pdftoppm (the crop box, as the reference
// renders are made) or else mutool at the test's resolution, in one run of
// the tool; empty when neither is installed or the run fails.
std::vector<render_metric::RgbImage> ReferencePages(const fs::path& AFile, int APages, std::string& ATool) {
  const fs::path prefix = AFile.parent_path() / "reference";
  const std::string res = std::to_string(int(kDpi));
  for (const char* tool : {"pdftoppm", "mutool"}) {
    if (!render_harness::HaveTool(tool)) continue;
    const std::string cmd =
        std::string(tool) == "pdftoppm"
            ? "timeout 120 pdftoppm -cropbox -r " + res + " " + render_harness::Quote(AFile.string()) + " " +
                  render_harness::Quote(prefix.string())
            : "timeout 120 mutool draw -q -r " + res + " -c rgb -o " +
                  render_harness::Quote(prefix.string() + "-%d.ppm") + " " + render_harness::Quote(AFile.string());
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) continue;
    std::vector<render_metric::RgbImage> pages(static_cast<size_t>(APages));
    bool all = true;
    for (int p = 1; p <= APages && all; ++p) {
      // pdftoppm pads the page number to the width of the last one.
      std::string number = std::to_string(p);
      if (std::string(tool) == "pdftoppm") number.insert(0, std::to_string(APages).size() - number.size(), '0');
      all = render_metric::ReadPnm(prefix.string() + "-" + number + ".ppm", pages[size_t(p - 1)]);
    }
    if (!all) continue;
    ATool = tool;
    return pages;
  }
  return {};
}

TEST(PageBoxOrigin, RenderedPageShowsTheBoxOwnArea) {
  const fs::path dir = fs::temp_directory_path() / ("sv_page_box_origin_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<TCase> cases = Cases();
  const fs::path file = dir / "boxes.pdf";
  std::ofstream(file, std::ios::binary) << BoxPages(cases);
  std::string tool;
  const std::vector<render_metric::RgbImage> reference = ReferencePages(file, int(cases.size()), tool);
  if (reference.empty()) std::printf("neither pdftoppm nor mutool drew the pages: compared with the boxes only\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name());
    render_metric::RgbImage ours;
    std::string error;
    ASSERT_TRUE(render_page::Render(file.string(), int(i) + 1, kDpi, "", ours, error)) << error;
    const bool turned = c.Rotate == 90 || c.Rotate == 270;
    EXPECT_NEAR(ours.Width, (turned ? kHeight : kWidth) * kScale, 1);
    EXPECT_NEAR(ours.Height, (turned ? kWidth : kHeight) * kScale, 1);
    struct TProbe {
      const char* What;
      double X, Y;  // page point, relative to the box's lower-left corner
      uint32_t Colour;
    } probes[] = {
        {"the square's middle", kWidth / 2, kHeight / 2, 0xFF0000},
        {"the square's lower left", kWidth / 2 - 23, kHeight / 2 - 23, 0xFF0000},
        {"the square's upper right", kWidth / 2 + 23, kHeight / 2 + 23, 0xFF0000},
        {"left of the square", kWidth / 2 - 30, kHeight / 2, 0xFFFFFF},
        {"above the square", kWidth / 2, kHeight / 2 + 30, 0xFFFFFF},
        {"below the square", kWidth / 2, kHeight / 2 - 30, 0xFFFFFF},
        {"the mark at the bottom edge", 18, 9, 0x0000FF},
        {"the box's bottom edge beside the mark", 50, 1, 0xFFFFFF},
        {"the annotation", 170, 115, 0x00FFFF},
        {"beside the annotation", 145, 115, 0xFFFFFF},
    };
    for (const TProbe& p : probes) {
      int col = 0, row = 0;
      PixelOf(c.Box, c.Rotate, c.Box.X1 + p.X, c.Box.Y1 + p.Y, col, row);
      EXPECT_EQ(ColourAt(ours, col, row), p.Colour) << p.What << " at pixel " << col << ", " << row;
    }
    if (reference.empty()) continue;
    const render_metric::Result m = render_metric::Compare(ours, reference[i]);
    EXPECT_TRUE(m.Pass) << "against " << tool << ": IoU " << m.IoU << ", mean diff " << m.MeanDiff
                        << ", bad share " << m.BadShare << (m.SizeOk ? "" : ", sizes differ");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Keeps each element's text and glyph boxes as they stand when the page
// ends.
class TBoxesDevice : public TvnSearchDevice {
 public:
  using TvnSearchDevice::TvnSearchDevice;
  std::vector<std::pair<std::u16string, std::vector<TvnFormatingRect>>> Elements;
  void EndPage() override {
    Elements.clear();
    for (const auto& e : TextItems()) Elements.push_back({e->Text, e->CharBoundingRect});
    TvnSearchDevice::EndPage();
  }
};

// A Type 3 glyph "a" whose box (0 0 7.5 7.5 at 10 points) the glyph itself
// declares: no installed font is needed. The text is placed 100 points
// from the box's left and 92 points below its top, by Td and by Tm.
TEST(PageBoxOrigin, GlyphBoxesFromTheBoxTopLeft) {
  for (const char* how : {"Td", "Tm"})
    for (const TBox& box : kBoxes) {
      SCOPED_TRACE(std::string(box.Name) + " by " + how);
      const double x = box.X1 + 100, y = box.Y1 + kHeight - 92;
      const std::string place = std::string(how) == "Td" ? Num(x) + " " + Num(y) + " Td"
                                                         : "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm";
      const std::string content = "BT /F3 10 Tf " + place + " (a) Tj ET";
      const std::string mediaBox =
          "[" + Num(box.X1) + " " + Num(box.Y1) + " " + Num(box.X1 + kWidth) + " " + Num(box.Y1 + kHeight) + "]";
      TvnPDDocument doc;
      doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
              " /Contents 4 0 R /Resources << /Font << /F3 5 0 R >> >> >>",
          StreamObj(content),
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0]"
          " /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
          " /Widths [1000] >>",
          StreamObj("1000 0 0 0 750 750 d1 0 0 750 750 re f"),
      }))));
      TvnWideStringList lines;
      TBoxesDevice device(&lines);
      doc.DisplayPage(&device, 1, 72, 72, 0, true, false, false, false);
      ASSERT_EQ(device.Elements.size(), 1u);
      EXPECT_EQ(device.Elements[0].first, u"a");
      ASSERT_EQ(device.Elements[0].second.size(), 1u);
      const TvnFormatingRect& g = device.Elements[0].second[0];
      EXPECT_NEAR(g.X(), 100, 1e-3);
      EXPECT_NEAR(g.Y(), 92 - 7.5, 1e-3);
      EXPECT_NEAR(g.Width(), 7.5, 1e-3);
      EXPECT_NEAR(g.Height(), 7.5, 1e-3);
      ASSERT_EQ(lines.GetCount(), 1);
      EXPECT_EQ(lines.Get(0), u"a");
    }
}

}  // namespace
