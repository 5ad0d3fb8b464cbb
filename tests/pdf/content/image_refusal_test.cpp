// Decoders that refuse their data (a JPEG frame of 40000 x 40000 pixels, CCITT
// rows of two million columns, predictor rows of gigabytes) make the reader
// of the decoded bytes fail with the reason; the page renderer draws the rest
// of the page around such an image and tells the error. A JPEG frame the DCT
// decoder refuses is refused alike where libjpeg would have drawn it at a
// reduced scale, by every program that draws or exports the image.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/command_support.h"
#include "tests/pdf/filters/filter_test_util.h"
#include "tests/pdf/filters/jpeg_test_util.h"
#include "tests/pdf/graphics/graphics_test_util.h"
#include "tests/tools/render_metric.h"

namespace {

// SOI, then a baseline frame header of 40000 x 40000 pixels in three
// components, then EOI: the frame is refused before any table is needed.
std::string HugeJpeg() {
  const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x9C, 0x40, 0x9C, 0x40, 0x03, 0x01,
                                 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xD9};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string Stream(const std::string& AEntries, const std::string& AData) {
  return "<< " + AEntries + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// Page 1 paints a blue square, the CCITT image (object 6) and a green square;
// objects 5 to 7 are the three refused streams.
std::string RefusedImages() {
  const std::string content = "0 0 1 rg 10 110 80 80 re f q 60 0 0 60 100 100 cm /Im1 Do Q 0 1 0 rg 110 10 80 80 re f";
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 6 0 R >> >> "
      "/Contents 4 0 R >>",
      Stream("", content),
      Stream("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Filter /DCTDecode",
             HugeJpeg()),
      Stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1 "
             "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2000000 /Rows 64 >>",
             std::string(64, '\0')),
      Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 100000000 /Colors 4 /BitsPerComponent 16 >>",
             pdftest::Deflate(std::string(4096, '\1'))),
  });
}

std::string Be16(int AValue) { return {char(AValue >> 8), char(AValue & 0xFF)}; }

// A JPEG of AWidth x AHeight pixels in AComps components sampled 1 x 1
// (SOF0, or SOF2 when AProgressive), with every table libjpeg needs, a first
// scan (the DC band of a progressive frame) and a few bytes of entropy data:
// libjpeg decodes it, grey where the data ends, unless the frame is refused
// before.
std::string JpegOfFrame(bool AProgressive, int AWidth, int AHeight, int AComps) {
  std::string j = "\xFF\xD8";
  j += "\xFF\xDB" + Be16(67) + '\0' + std::string(64, '\1');  // quantisation table 0, all ones
  j += (AProgressive ? "\xFF\xC2" : "\xFF\xC0") + Be16(8 + 3 * AComps) + '\x08' + Be16(AHeight) + Be16(AWidth) +
       char(AComps);
  for (int c = 1; c <= AComps; ++c) j += std::string{char(c), '\x11', '\0'};
  // DC table 0 and AC table 0: one code of one bit, symbol 0.
  for (char tableClass : {'\x00', '\x10'})
    j += "\xFF\xC4" + Be16(20) + tableClass + '\x01' + std::string(15, '\0') + '\0';
  j += "\xFF\xDA" + Be16(6 + 2 * AComps) + char(AComps);
  for (int c = 1; c <= AComps; ++c) j += std::string{char(c), '\0'};
  j += std::string{'\0', AProgressive ? '\0' : '\x3F', '\0'};
  return j + std::string(8, '\0') + "\xFF\xD9";
}

const std::string kFrameRefusal =
    "DCTDecode: JPEG frame of 40000 x 40000 pixels is larger than the decoder takes (268435456 pixels)";

struct TRefusal {
  uint32_t Object;
  const char* Reason;  // a part of the message
};
const TRefusal kRefusals[] = {
    {5, "DCTDecode: JPEG frame of 40000 x 40000 pixels"},
    {6, "CCITTFaxDecode: rows of 2000000 columns"},
    {7, "predictor rows of 4 x 16 bits x 100000000 columns"},
};

}  // namespace

TEST(ImageRefusal, ReadingARefusedStreamFailsWithTheReason) {
  TvnPDBaseDoc doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(RefusedImages())), "");
  for (const TRefusal& r : kRefusals) {
    SCOPED_TRACE(r.Reason);
    auto* s = static_cast<TvnPDStream*>(doc.GetObject(r.Object));
    ASSERT_TRUE(s && s->IsStream());
    s->Reset();  // starting over is no read: it does not fail
    try {
      s->ReadAllData();
      ADD_FAILURE() << "read without an error";
    } catch (const StreamExceptions::ExDecodeRefused& e) {
      EXPECT_NE(std::string(e.what()).find(r.Reason), std::string::npos) << e.what();
    }
  }
}

TEST(ImageRefusal, ProbeStreamFailsWithTheReason) {
  filters_test::TempDir dir;
  const std::string file = (dir.Path() / "refused.pdf").string();
  filters_test::WriteFile(file, RefusedImages());
  for (const TRefusal& r : kRefusals) {
    SCOPED_TRACE(r.Reason);
    const pdftest::CommandOutput run = pdftest::RunShell(pdftest::ShellQuoted(pdftest::Probe().string()) +
                                                         " stream " + pdftest::ShellQuoted(file) + " " +
                                                         std::to_string(r.Object) + " 2>&1");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out.rfind("error: ", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find(r.Reason), std::string::npos) << run.Out;
  }
}

TEST(ImageRefusal, PageDrawsAroundARefusedImageAndTellsIt) {
  filters_test::TempDir dir;
  const std::string file = (dir.Path() / "refused.pdf").string();
  filters_test::WriteFile(file, RefusedImages());
  const std::string probe = pdftest::ShellQuoted(pdftest::Probe().string()) + " ";
  // The render keeps the squares before and after the image.
  const std::string ppm = (dir.Path() / "page.ppm").string();
  const pdftest::CommandOutput render =
      pdftest::RunShell(probe + "render " + pdftest::ShellQuoted(file) + " 1 " + pdftest::ShellQuoted(ppm) + " 2>&1");
  ASSERT_EQ(render.Status, 0) << render.Out;
  EXPECT_NE(render.Out.find("page error: Image cannot be decoded: CCITTFaxDecode: rows of 2000000 columns"),
            std::string::npos)
      << render.Out;
  render_metric::RgbImage img;
  ASSERT_TRUE(render_metric::ReadPnm(ppm, img));
  auto pixel = [&](double AX, double AY) {  // points, PDF space
    const int x = int(AX * img.Width / 200), y = int((200 - AY) * img.Height / 200);
    const uint8_t* p = &img.Pixels[(size_t(y) * img.Width + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(50, 150), (std::vector<int>{0, 0, 255}));  // blue, before the image
  EXPECT_EQ(pixel(150, 50), (std::vector<int>{0, 255, 0}));  // green, after it
  EXPECT_EQ(pixel(130, 130), (std::vector<int>{255, 255, 255}));  // the image drew nothing

  // Page images tell the page's error beside the file; the image export of
  // the page's XObjects fails with it.
  const pdftest::CommandOutput images = pdftest::RunShell(probe + "images " + pdftest::ShellQuoted(file) + " " +
                                                          pdftest::ShellQuoted(dir.Path().string()) +
                                                          " --type bmp 2>&1");
  EXPECT_EQ(images.Status, 0) << images.Out;
  EXPECT_NE(images.Out.find("\tpage error: Image cannot be decoded: CCITTFaxDecode"), std::string::npos)
      << images.Out;
  const std::string out = (dir.Path() / "xobjects").string();
  const pdftest::CommandOutput xobjects = pdftest::RunShell(probe + "xobjects " + pdftest::ShellQuoted(file) +
                                                            " 1 " + pdftest::ShellQuoted(out) + " 2>&1");
  EXPECT_EQ(xobjects.Status, 1) << xobjects.Out;
  EXPECT_NE(xobjects.Out.find("CCITTFaxDecode: rows of 2000000 columns"), std::string::npos) << xobjects.Out;
}

// A frame over the decoder's budget is the image's error whether libjpeg
// (no /Decode: the JPEG data drawn at a reduced scale) or the DCT decoder
// (/Decode: the samples read as rows) would decode it, with one reason: for
// its pixels, or for the coefficients a progressive frame keeps whole,
// which libjpeg would have allocated.
TEST(ImageRefusal, AFrameOverTheBudgetIsRefusedOnBothDecodingRoads) {
  struct TFrame {
    const char* Name;
    std::string Jpeg, Entries, Decode, Reason;
  };
  const TFrame frames[] = {
      {"baseline grey", JpegOfFrame(false, 40000, 40000, 1),
       "/Width 40000 /Height 40000 /ColorSpace /DeviceGray", "/Decode [0 1]", kFrameRefusal},
      {"progressive colour", JpegOfFrame(true, 15000, 15000, 3),
       "/Width 15000 /Height 15000 /ColorSpace /DeviceRGB", "/Decode [0 1 0 1 0 1]",
       "DCTDecode: JPEG frame of 15000 x 15000 pixels needs 1350000000 bytes of coefficients, more than the "
       "decoder takes (1073741824)"},
  };
  for (const TFrame& f : frames) {
    for (const std::string& decode : {std::string(), f.Decode}) {
      SCOPED_TRACE(std::string(f.Name) + (decode.empty() ? " through libjpeg" : " through the DCT decoder"));
      TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
          f.Entries + " /BitsPerComponent 8 /Filter /DCTDecode " + decode, f.Jpeg)});
      TvnPDImage image(&pdf.Doc(), nullptr, pdf.Obj(3));
      try {
        cairo_surface_destroy(image.DecodeToSurface(100, 100));
        ADD_FAILURE() << "decoded without an error";
      } catch (const ExImageError& e) {
        EXPECT_EQ(std::string(e.what()), f.Reason);
      }
    }
  }
}

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Page 1 (200 x 200 points): a blue square, the JPEG (Im1, at 100 100 size
// 60 x 60), a 2 x 1 image (Im2) and a green square.
std::string PageWithJpeg(const std::string& AColorSpace, const std::string& AJpeg) {
  const std::string content =
      "0 0 1 rg 10 110 80 80 re f q 60 0 0 60 100 100 cm /Im1 Do Q q 40 0 0 20 10 10 cm /Im2 Do Q "
      "0 1 0 rg 110 10 80 80 re f";
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> "
      "/Contents 4 0 R >>",
      Stream("", content),
      Stream("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 /ColorSpace " + AColorSpace +
                 " /BitsPerComponent 8 /Filter /DCTDecode",
             AJpeg),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\xFF\x00\x00\x00\x00\xFF", 6)),
  });
}

// A drawn page as RGB rows from the top: PPM, BMP or JPEG by its name.
bool ReadPicture(const fs::path& AFile, render_metric::RgbImage& AOut) {
  const std::string ext = AFile.extension().string();
  if (ext == ".ppm") return render_metric::ReadPnm(AFile.string(), AOut);
  if (ext == ".bmp") {
    TvnRgbImage bmp;
    if (!DecodeBmp(ReadFile(AFile), bmp)) return false;
    AOut = {bmp.Width, bmp.Height, bmp.Pixels};
    return true;
  }
  const std::string jpeg = ReadFile(AFile);
  const pdf_filters::test::Decoded d =
      pdf_filters::test::DecodeWithLibjpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  if (d.components != 3) return false;
  AOut = {d.width, d.height, d.samples};
  return true;
}

// Runs a program of the build (pdf_probe, leafpress) with AArgs, its
// standard error joined to its output.
pdftest::CommandOutput RunProgram(const char* AProgram, const std::string& AArgs) {
  const fs::path program = fs::path(SV_BINARY_DIR) / "bin" / AProgram;
  return pdftest::RunShell(pdftest::ShellQuoted(program.string()) + " " + AArgs + " 2>&1");
}

}  // namespace

// A grey JPEG whose frame the decoder refuses, through every program that
// draws or exports it: the page is drawn around it (nothing grey where it
// stands) and the refusal is told as each tells an error; what could be
// written is written.
TEST(ImageRefusal, EveryProgramThatDrawsOrExportsARefusedJpegTellsIt) {
  for (const char* program : {"pdf_probe", "leafpress"})
    if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / program)) GTEST_SKIP() << program << " is not built";
  filters_test::TempDir dir;
  const fs::path file = dir.Path() / "refused.pdf";
  filters_test::WriteFile(file, PageWithJpeg("/DeviceGray", JpegOfFrame(false, 40000, 40000, 1)));
  const std::string told = "Image cannot be decoded: " + kFrameRefusal;
  struct TRoad {
    const char* Name;
    const char* Program;
    std::string Args;  // {PDF} and {OUT} stand for the file and a new folder
    int Status;
    std::string Told;
    const char* Picture;  // the drawn page in {OUT}, or none
    std::vector<std::string> Written, NotWritten;
  };
  const TRoad roads[] = {
      {"render", "pdf_probe", "render {PDF} 1 {OUT}/page.ppm --dpi 72", 0, "200 x 200 page error: " + told,
       "page.ppm", {}, {}},
      {"page images as BMP", "pdf_probe", "images {PDF} {OUT} --type bmp", 0,
       "refused_Page_1.bmp\tpage error: " + told, "refused_Page_1.bmp", {}, {}},
      {"page images as JPEG", "pdf_probe", "images {PDF} {OUT} --type jpeg", 0,
       "refused_Page_1.jpeg\tpage error: " + told, "refused_Page_1.jpeg", {}, {}},
      {"Leafpress", "leafpress", "{PDF} 1 {OUT}", 0, "Leafpress Error : Page 1 drawn with 1 error(s): " + told,
       "Page1.bmp", {}, {}},
      {"elements", "pdf_probe", "elements {PDF} 1 --dump {OUT}", 1, "error: page 1: " + told, nullptr,
       {"image-2.bmp"}, {"image-1.bmp", "image-1.jpg"}},
      {"xobjects", "pdf_probe", "xobjects {PDF} 1 {OUT}", 1, "error: Im1: " + kFrameRefusal, nullptr, {"Im2.bmp"},
       {"Im1.bmp", "Im1.jpg"}},
  };
  for (const TRoad& r : roads) {
    SCOPED_TRACE(r.Name);
    const fs::path out = dir.Path() / r.Name;
    fs::create_directories(out);
    std::string args = r.Args;
    for (auto [key, value] : {std::pair{"{PDF}", file}, {"{OUT}", out}})
      for (size_t at; (at = args.find(key)) != std::string::npos;)
        args.replace(at, 5, pdftest::ShellQuoted(value.string()));
    const pdftest::CommandOutput run = RunProgram(r.Program, args);
    EXPECT_EQ(run.Status, r.Status) << run.Out;
    EXPECT_NE(run.Out.find(r.Told + "\n"), std::string::npos) << run.Out;
    for (const std::string& name : r.Written) EXPECT_TRUE(fs::exists(out / name)) << name;
    for (const std::string& name : r.NotWritten) EXPECT_FALSE(fs::exists(out / name)) << name;
    if (!r.Picture) continue;
    render_metric::RgbImage page;
    ASSERT_TRUE(ReadPicture(out / r.Picture, page)) << r.Picture;
    auto near = [&](double AX, double AY, std::vector<int> ARgb) {  // points, PDF space
      const int x = int(AX * page.Width / 200), y = int((200 - AY) * page.Height / 200);
      const uint8_t* p = &page.Pixels[(size_t(y) * page.Width + x) * 3];
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - ARgb[size_t(c)]) > 16) return false;
      return true;
    };
    EXPECT_TRUE(near(50, 150, {0, 0, 255}));      // blue, before the image
    EXPECT_TRUE(near(150, 50, {0, 255, 0}));      // green, after it
    EXPECT_TRUE(near(130, 130, {255, 255, 255}));  // no grey where the image stands
  }
}

// The JPEG data of a colour image is handed out as the file holds it: no
// decoding, so no refusal, even for a frame the decoder would refuse.
TEST(ImageRefusal, JpegDataHandedOutAsItStandsIsNoDecoding) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  filters_test::TempDir dir;
  const fs::path file = dir.Path() / "colour.pdf";
  const std::string jpeg = JpegOfFrame(false, 40000, 40000, 3);
  filters_test::WriteFile(file, PageWithJpeg("/DeviceRGB", jpeg));
  const std::string in = pdftest::ShellQuoted(file.string()) + " ";
  const std::string out = pdftest::ShellQuoted(dir.Path().string());
  const pdftest::CommandOutput xobjects = RunProgram("pdf_probe", "xobjects " + in + "1 " + out);
  EXPECT_EQ(xobjects.Status, 0) << xobjects.Out;
  EXPECT_EQ(ReadFile(dir.Path() / "Im1.jpg"), jpeg);
  const pdftest::CommandOutput elements = RunProgram("pdf_probe", "elements " + in + "1 --dump " + out);
  EXPECT_EQ(elements.Status, 0) << elements.Out;
  EXPECT_NE(elements.Out.find("\t40000x40000\tjpeg\n"), std::string::npos) << elements.Out;
  EXPECT_EQ(ReadFile(dir.Path() / "image-1.jpg"), jpeg);
}
