// pdf_probe command of the document component's page-element enumerator:
//   elements FILE PAGE [--unit pt|px|in|mm|twips] [--dump DIR]
//     per element, images as they are drawn, then the text runs:
//       text   x0 y0 x1 y1  STRING
//       image  x0 y0 x1 y1  WIDTHxHEIGHT  jpeg|bmp
//     the box measured from the top-left corner of the page (crop box,
//     /Rotate not applied), y downwards, in the unit (points by default;
//     a text box is the component's rounded Rect); WIDTHxHEIGHT in pixels;
//     an image too large to hand out shows "-" for its kind.
//     --dump writes each image's data into DIR as image-K.jpg or .bmp
//     (K from 1 in drawing order).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_page_elements.h"
#include "pdf/objects/vn_base_stream.h"
#include "tests/tools/probe/probe_command.h"

namespace {

std::string Utf8(const std::u16string& AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TvnMeasurementUnit Unit(const std::string& AText) {
  if (AText == "px") return muPixels;
  if (AText == "pt") return muPoints;
  if (AText == "in") return muInches;
  if (AText == "mm") return muMM;
  if (AText == "twips") return muTwips;
  throw probe::TUsageError{"unknown unit " + AText};
}

int Elements(probe::TProbeArgs& AArgs) {
  std::string v, dump;
  TvnMeasurementUnit unit = muPoints;
  if (AArgs.TakeOption("unit", v)) unit = Unit(v);
  const bool dumping = AArgs.TakeOption("dump", dump);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  const int page = probe::PageArg(AArgs[1]);
  TvnPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  std::unique_ptr<TvnPDFPageElementList> list = doc.GetPageElements(page, {etText, etImage}, unit);
  if (dumping) std::filesystem::create_directories(dump);
  int images = 0;
  for (size_t i = 0; i < list->Count(); ++i) {
    TvnPDFPageElement* e = list->GetItem(i);
    if (auto* text = dynamic_cast<TvnPDFTextElement*>(e)) {
      probe::PrintRecord({"text", probe::Rect(text->Rect.Left, text->Rect.Top, text->Rect.Right, text->Rect.Bottom),
                          probe::Field(Utf8(text->Text))});
    } else if (auto* image = dynamic_cast<TvnPDFImageElement*>(e)) {
      std::string data;
      image->GetImage()->SetPosition(0, soBeginning);
      image->GetImage()->ReadAll(data);
      const char* kind = data.empty() ? "-" : image->isJPEG ? "jpeg" : "bmp";
      probe::PrintRecord({"image",
                          probe::Rect(image->X, image->Y, image->X + image->ScaledWidth,
                                      image->Y + image->ScaledHeight),
                          probe::Number(image->Width) + "x" + probe::Number(image->Height), kind});
      ++images;
      if (dumping && !data.empty()) {
        const std::filesystem::path file =
            std::filesystem::path(dump) / ("image-" + std::to_string(images) + (image->isJPEG ? ".jpg" : ".bmp"));
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
      }
    }
  }
  return 0;
}

const probe::TProbeRegistrar kElements("elements", "elements FILE PAGE [--unit U] [--dump DIR]", Elements);

}  // namespace
