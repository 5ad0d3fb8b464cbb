// pdf_probe command of the document component's page-element enumerator:
//   elements FILE PAGE [--unit pt|px|in|mm|twips] [--dump DIR]
//     per element, images as they are drawn, then the text runs:
//       text   x0 y0 x1 y1  STRING
//       image  x0 y0 x1 y1  WIDTHxHEIGHT  jpeg|bmp
//     the box measured from the top-left corner of the page (crop box,
//     /Rotate not applied), y downwards, in the unit (points by default;
//     a text box is the component's rounded Rect); WIDTHxHEIGHT in pixels;
//     an image that cannot be decoded shows "-" for its kind (its reason
//     is the page's error, told after the listing).
//     --dump writes each image's data into DIR as image-K.jpg or .bmp
//     (K from 1 in drawing order); a file that cannot be written is an
//     error ("cannot write FILE: " and the reason).
//     A page that cannot be read whole is told after the listing as text
//     tells it ("error: page N: ", exit 1).
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_page_elements.h"
#include "pdf/objects/vn_base_stream.h"
#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

using probe::Utf8;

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
        probe::WriteOutputFile(file, data);
      }
    }
  }
  return probe::PageReadResult(doc.PageReadErrors());
}

const probe::TProbeRegistrar kElements("elements", "elements FILE PAGE [--unit U] [--dump DIR]", Elements);

}  // namespace
