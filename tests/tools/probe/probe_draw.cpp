// pdf_probe command of the content writer:
//   draw OUT             writes a test card of eight pages (Rotate 0, 90,
//                        180, 270 on a 612 x 792 media box, then the same
//                        with a crop box 100 100 500 700): shapes, a dashed
//                        line, a 50 % opaque square, TextOut of "()\ÄÖÜ"
//                        underlined, UniCodeTextOut of Latin, Greek,
//                        Hebrew, Arabic and CJK text, and images (RGB
//                        XObject and inline, CCITT G3 and G4 XObjects,
//                        G4 inline). Marks are placed relative to the
//                        lower-left corner of the page as shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"
#include "tests/tools/probe/probe_command.h"

namespace {

std::string Objects(const std::vector<std::string>& AObjects) {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < AObjects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + AObjects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(AObjects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", off);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(AObjects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A 24-bit BMP file; APixel(x, y) gives 0xRRGGBB, y from the top.
template <typename F>
std::string Bmp(int AWidth, int AHeight, F APixel) {
  const int stride = (AWidth * 3 + 3) / 4 * 4;
  std::string s(54 + static_cast<size_t>(stride) * AHeight, '\0');
  s[0] = 'B', s[1] = 'M';
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(AWidth));
  Put32(s, 22, static_cast<uint32_t>(AHeight));
  s[26] = 1, s[28] = 24;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t c = APixel(x, y);
      const size_t at = 54 + static_cast<size_t>(AHeight - 1 - y) * stride + static_cast<size_t>(x) * 3;
      s[at] = static_cast<char>(c), s[at + 1] = static_cast<char>(c >> 8), s[at + 2] = static_cast<char>(c >> 16);
    }
  return s;
}

// The card on one page, in the coordinates of the page as shown.
void DrawCard(TvnPDContentStream& w, const std::string& ARgb, const std::string& ABilevel) {
  // A red square 20..80 x 300..360.
  w.SetBrushColor(255, 0, 0);
  w.Rectangle(20, 360, 80, 300);
  w.FillPath();
  // A green triangle with a black outline.
  w.SetBrushColor(0, 160, 0);
  w.SetPenColor(0, 0, 0);
  w.SetPenWidth(1);
  w.MoveTo(100, 300);
  w.LineTo(160, 300);
  w.LineTo(130, 360);
  w.ClosePath();
  w.FillAndStrokePath();
  // A dashed blue line, round joins, flat caps.
  w.SetPenColor(0, 0, 255);
  w.SetPenWidth(3);
  w.SetPenStyle(psDash);
  w.SetPenJoinStyle(pjsRound);
  w.SetPenCapStyle(pcsFlat);
  w.SetDashPattern();
  w.MoveTo(180, 330);
  w.LineTo(300, 330);
  w.StrokePath();
  w.SetPenStyle(psSolid);
  w.SetDashPattern();
  // A curve.
  w.SetPenColor(128, 0, 128);
  w.MoveTo(310, 300);
  w.CurveTo(330, 370, 350, 290, 370, 360);
  w.StrokePath();
  // A half-opaque blue square over a black bar.
  w.SetBrushColor(0, 0, 0);
  w.Rectangle(200, 380, 300, 370);
  w.FillPath();
  w.SetOpacity(50, 50);
  w.SetBrushColor(0, 0, 255);
  w.Rectangle(240, 390, 280, 350);
  w.FillPath();
  w.SetOpacity(100, 100);
  // Text.
  w.SetBrushColor(0, 0, 0);
  // Times metrics, the program of its installed TrueType stand-in embedded.
  vnFont::TvnFont times("Times-Roman", 16, vnFont::fsUnderline, 0);
  const TvnSystemFontFile serif = FindSystemFont("Times New Roman");
  if (serif.FaceIndex == 0) times.SetFileName(serif.Path);
  w.TextOut(u"()\\\u00C4\u00D6\u00DC", times, 20, 290, wmHorizontal, 0);
  w.UniCodeTextOut(u"Latin \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u05E9\u05DC\u05D5\u05DD "
                   u"\u0645\u0631\u062D\u0628\u0627 \u65E5\u672C\u8A9E",
                   vnFont::TvnFont("Arial", 16, 0, 0), 20, 250, wmHorizontal, 0);
  // Images: RGB, G3 and G4 XObjects, RGB and G4 inline.
  auto rgb = TvnMemoryStream::Create(ARgb);
  auto bilevel = TvnMemoryStream::Create(ABilevel);
  w.InsertImage(20, 200, rgb.get(), ofBMP, false, 60, 45, 0, iofBMP);
  w.InsertImage(100, 200, bilevel.get(), ofBMP, false, 64, 48, 0, iofCCITT3);
  w.InsertImage(180, 200, bilevel.get(), ofBMP, false, 64, 48, 0, iofCCITT4);
  w.InsertImage(260, 200, rgb.get(), ofBMP, true, 60, 45, 0, iofBMP);
  w.InsertImage(20, 130, bilevel.get(), ofBMP, true, 64, 48, 0, iofCCITT4);
}

int Draw(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{"draw takes one file"};
  const int rotations[] = {0, 90, 180, 270};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < 8; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 8 >>");
  for (int i = 0; i < 8; ++i) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
    if (i >= 4) page += " /CropBox [100 100 500 700]";
    page += " /Rotate " + std::to_string(rotations[i % 4]) + " >>";
    objects.push_back(page);
  }
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(Objects(objects))));
  TvnPDBaseDoc& base = *doc.GetBaseDoc();
  const std::string rgb = Bmp(40, 30, [](int x, int y) {
    return static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 | 0x80;
  });
  const std::string bilevel = Bmp(64, 48, [](int x, int y) {
    const bool black = ((x / 8 + y / 8) & 1) || x == y;
    return black ? 0x000000u : 0xFFFFFFu;
  });
  auto fonts = std::make_shared<TvnPDWriterFonts>();
  std::vector<TvnPDStream*> streams;
  std::vector<std::unique_ptr<TvnPDContentStream>> writers;
  for (int i = 0; i < 8; ++i) {
    auto dict = std::make_unique<TvnPDDictionary>(&base);
    dict->Add("Length", std::make_unique<TvnPDInteger>(0));
    auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create()), std::move(dict),
                                                base.NewObjectNumber(), 0);
    TvnPDStream* raw = stream.get();
    base.AddToCollection(std::move(stream));
    TvnPDPage* page = doc.GetPage(i + 1);
    page->GetDict()->SetKeyValue("Contents", std::make_unique<TvnPDIndirectRef>(raw->GetObjNumber(), 0));
    auto writer = std::make_unique<TvnPDContentStream>(&doc, page, raw);
    writer->SetWriterFonts(fonts);
    DrawCard(*writer, rgb, bilevel);
    streams.push_back(raw);
    writers.push_back(std::move(writer));
  }
  fonts->Update();
  for (TvnPDStream* s : streams) {
    TvnStream* data = s->GetStream();
    s->GetDict()->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(data->GetSize())));
    s->SetIsChanged(true);
  }
  base.SetSaveOptions("%PDF-1.4\r\n", false, true, false, false, false, false, false, false);
  base.SaveDocument(std::filesystem::path(AArgs[0]));
  return 0;
}

const probe::TProbeRegistrar kDraw("draw", "draw OUT", Draw);

}  // namespace
