// Images of the content writer: a bitmap file placed as an inline image or
// an image XObject, as 8-bit RGB samples or CCITT fax-coded bilevel data.
#include <cmath>
#include <numbers>

#include "pdf/content/vn_bmp_reader.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/content/vn_pd_writable_page.h"
#include "pdf/filters/ccitt_encode.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

using vnContentWriter::Fixed;

namespace {

std::string F3(double v) { return Fixed(v, 3); }

// The matrix that takes points relative to the visible box to the page,
// turned by the page's rotation; empty for an unturned page.
std::string RotationMatrix(int32_t ARotate, double AL, double AB, double AW, double AH) {
  double e = 0, f = 0;
  switch (ARotate) {
    case 90: e = AL + AW, f = AB; break;
    case 180: e = AL + AW, f = AB + AH; break;
    case 270: e = AL, f = AB + AH; break;
    default: return {};
  }
  const double r = ARotate * std::numbers::pi / 180;
  return F3(std::cos(r)) + " " + F3(std::sin(r)) + " " + F3(-std::sin(r)) + " " + F3(std::cos(r)) + " " + F3(e) +
         " " + F3(f) + " cm\r\n";
}

}  // namespace

void TvnPDContentStream::InsertImage(double AX, double AY, TvnStream* AStream, TvnOutFormat AImageFormat, bool AInLine,
                                     double AWidth, double AHeight, int32_t AAngle, TvnImageOutFormat AOutFormat) {
  (void)AImageFormat;  // the data are always read as a bitmap file and written as samples
  TvnPDWritablePage* page = Page();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  if (!page || !doc || !AStream) return;
  std::string file;
  AStream->SetPosition(0, soBeginning);
  AStream->ReadAll(file, TvnStream::kNoReadLimit);  // the caller's bitmap file
  const TvnRGBBitmap bitmap = ReadBMP(file);
  file.clear();
  std::string samples;
  if (AOutFormat == iofBMP) {
    samples.assign(reinterpret_cast<const char*>(bitmap.RGB.data()), bitmap.RGB.size());
  } else {
    const std::vector<uint8_t> bits = BinarizeBitmap(bitmap);
    samples = pdf_filters::CcittEncode(bits, bitmap.Width, bitmap.Height, AOutFormat == iofCCITT4);
  }
  EnsureResources();

  // The placement: the page's rotation (inside q ... Q, so that it ends
  // with the image), then the image's own angle about its upper-left
  // corner, then its size.
  double l = 0, b = 0;
  BoxOrigin(l, b);
  const int32_t rotate = PageRotate();
  std::string text = "q\r\n";
  double x = AX, y = AY;
  if (rotate != 0) {
    text += RotationMatrix(rotate, l, b, page->GetPageWidth(), page->GetPageHeight());
  } else {
    x += l;
    y += b;
  }
  text += "0 g 0 G\r\n";
  const double w = std::fabs(AWidth), h = std::fabs(AHeight);
  const int32_t angle = ((AAngle % 360) + 360) % 360;
  if (angle != 0) {
    const double a = angle * std::numbers::pi / 180;
    text += "1 0 0 1 " + F3(x + h * std::sin(a)) + " " + F3(y - h * std::cos(a)) + " cm\r\n";
    text += F3(std::cos(a)) + " " + F3(std::sin(a)) + " " + F3(-std::sin(a)) + " " + F3(std::cos(a)) + " 0 0 cm\r\n";
    text += F3(w) + " " + F3(0) + " " + F3(0) + " " + F3(h) + " 0 0 cm\r\n";
  } else {
    text += F3(w) + " " + F3(0) + " " + F3(0) + " " + F3(h) + " " + F3(x) + " " + F3(y - h) + " cm\r\n";
  }
  const int32_t k = AOutFormat == iofCCITT4 ? -1 : 0;
  const std::string width = std::to_string(bitmap.Width), height = std::to_string(bitmap.Height);
  if (AInLine) {
    text += "BI\r\n/W " + width + "\r\n/H " + height + "\r\n";
    if (AOutFormat == iofBMP) {
      text += "/CS /RGB\r\n/BPC 8\r\n";
    } else {
      text += "/BPC 1\r\n/CS /G\r\n/F /CCF\r\n/DP << /K " + std::to_string(k) + " /Columns " + width + " /Rows " +
              height + " >>\r\n";
    }
    // One white-space character after ID: the data start right after it.
    text += "ID ";
    text += samples;
    text += "\r\nEI\r\nQ\r\n";
    Emit(text);
    return;
  }
  TvnPDResource* res = page->GetResource();
  if (!res) return;
  const std::string name = res->GetResourceName(resXObject);
  auto dict = std::make_unique<TvnPDDictionary>(doc);
  dict->Add("Type", std::make_unique<TvnPDName>("XObject"));
  dict->Add("Subtype", std::make_unique<TvnPDName>("Image"));
  dict->Add("Name", std::make_unique<TvnPDName>(name));
  dict->Add("Width", std::make_unique<TvnPDInteger>(bitmap.Width));
  dict->Add("Height", std::make_unique<TvnPDInteger>(bitmap.Height));
  dict->Add("ColorSpace", std::make_unique<TvnPDName>(AOutFormat == iofBMP ? "DeviceRGB" : "DeviceGray"));
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(samples.size())));
  if (AOutFormat == iofBMP) {
    dict->Add("BitsPerComponent", std::make_unique<TvnPDInteger>(8));
  } else {
    dict->Add("BitsPerComponent", std::make_unique<TvnPDInteger>(1));
    dict->Add("Filter", std::make_unique<TvnPDName>("CCITTFaxDecode"));
    auto parms = std::make_unique<TvnPDDictionary>(doc);
    parms->Add("K", std::make_unique<TvnPDInteger>(k));
    parms->Add("Columns", std::make_unique<TvnPDInteger>(bitmap.Width));
    parms->Add("Rows", std::make_unique<TvnPDInteger>(bitmap.Height));
    dict->Add("DecodeParms", std::move(parms));
  }
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(std::move(samples))),
                                              std::move(dict), doc->NewObjectNumber(), 0);
  TvnPDStream* raw = stream.get();
  doc->AddToCollection(std::move(stream));
  page->AddResource(resXObject, name, raw);
  Emit(text + "/" + name + " Do\r\nQ\r\n");
}
