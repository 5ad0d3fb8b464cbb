// The simple font for new text: made from a font description, written into
// the document as a TrueType font dictionary with its descriptor.
#include <cmath>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

const char* EncodingNameOf(vnFont::TvnFontEncoding AEncoding) {
  switch (AEncoding) {
    case vnFont::feMacRomanEncoding: return "MacRomanEncoding";
    case vnFont::feMacExpertEncoding: return "MacExpertEncoding";
    case vnFont::feStandardEncoding: return "StandardEncoding";
    // PDFDocEncoding is no font encoding; its text codes are those of
    // WinAnsiEncoding in the range fonts use.
    case vnFont::fePDFDocEncoding:
    case vnFont::feWinAnsiEncoding:
    default: return "WinAnsiEncoding";
  }
}

TvnEncodingArray EncodingTable(vnFont::TvnFontEncoding AEncoding) {
  switch (AEncoding) {
    case vnFont::feMacRomanEncoding: return MacRomanEncoding();
    case vnFont::feMacExpertEncoding: return MacExpertEncoding();
    case vnFont::feStandardEncoding: return StandardEncoding();
    default: return WinAnsiEncoding();
  }
}

bool IsStandardName(std::string_view AName) {
  for (const char* n : kStandard14Names)
    if (AName == n) return true;
  return false;
}

}  // namespace

TvnPD8bitFont::TvnPD8bitFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, const vnFont::TvnFont& AFont)
    : TvnPDFont(AParentDoc, AParentElement, nullptr, "", AFont.GetName()) {
  FFontType = TrueType;
  if (!AFont.GetFileName().empty()) {
    RefPtr<TvnStream> file;
    try {
      std::string bytes;
      FILE* f = std::fopen(AFont.GetFileName().c_str(), "rb");
      if (f) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 &&
               bytes.size() + n <= static_cast<size_t>(kMaxFontProgramSize))
          bytes.append(buf, n);
        std::fclose(f);
        file = TvnMemoryStream::Create(std::move(bytes));
        SetEmbeddedFontStream(file.get());
      }
    } catch (const std::exception&) {
      // No program: the font is written without one.
    }
  } else if (AFont.GetStream()) {
    SetEmbeddedFontStream(AFont.GetStream());
  }
  const std::string name = IsStandardName(AFont.GetName()) ? AFont.GetName() : std::string("Helvetica");
  std::unique_ptr<TvnBuiltInFont> metrics = TvnBuiltInFont::MakeBuiltInFont(name);
  FName = name;
  FBaseFont = name;
  FFlags = ComputeFontFlags(AFont);
  // Symbol and ZapfDingbats keep their own encoding: no other names have
  // widths in them.
  const bool symbolic = name == "Symbol" || name == "ZapfDingbats";
  FFontEncoding = symbolic ? std::string() : EncodingNameOf(AFont.GetEncoding());
  const TvnEncodingArray table = symbolic ? (name == "Symbol" ? SymbolEncoding() : ZapfDingbatsEncoding())
                                          : EncodingTable(AFont.GetEncoding());
  FFirstCharCode = 32;
  FLastCharCode = 255;
  FMissingWidth = 0;
  if (metrics) {
    const TvnPDRect* b = metrics->GetBBox();
    FFontBox = std::make_unique<TvnPDRect>(b->Left(), b->Top(), b->Right(), b->Bottom());
    FAscent = metrics->GetAscent();
    FDescent = metrics->GetDescent();
  }
  for (int c = 0; c < 256; ++c) {
    FEncoding[c] = table && table[c] ? table[c] : "";
    // The width of the glyph the declared encoding names for the code; a
    // code without a glyph in the face gets the missing width.
    const double w = metrics && !FEncoding[c].empty() ? metrics->GetWidth(FEncoding[c]) : -1;
    FCharWidths[c] = w < 0 ? FMissingWidth : w;
    FWidths[c] = FCharWidths[c] * 0.001;
  }
  FUnderscorePosition = -100;
  FUnderscoreSize = 50;
}

void TvnPD8bitFont::CreateFontDict() {
  if (FBaseObject || !FDoc) return;
  auto descriptor = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  descriptor->Add("Type", std::make_unique<TvnPDName>("FontDescriptor"));
  descriptor->Add("FontName", std::make_unique<TvnPDName>(FName));
  descriptor->Add("Flags", std::make_unique<TvnPDInteger>(FFlags));
  auto box = std::make_unique<TvnPDArray>(FDoc);
  for (double v : {FFontBox->Left(), FFontBox->Top(), FFontBox->Right(), FFontBox->Bottom()})
    box->Add(std::make_unique<TvnPDReal>(v));
  descriptor->Add("FontBBox", std::move(box));
  descriptor->Add("ItalicAngle", std::make_unique<TvnPDInteger>(FItalicAngle));
  descriptor->Add("Ascent", std::make_unique<TvnPDReal>(FAscent));
  descriptor->Add("Descent", std::make_unique<TvnPDReal>(FDescent));
  descriptor->Add("StemV", std::make_unique<TvnPDReal>(FStemV));
  descriptor->Add("MissingWidth", std::make_unique<TvnPDInteger>(FMissingWidth));
  TvnPDDictionary* fd = descriptor.get();
  const uint32_t fdNumber = fd->GetObjNumber();
  FDoc->AddToCollection(std::move(descriptor));
  if (FEmbeddedFontStream) EmbedFontFile(fd, FEmbeddedFontStream.get());

  auto font = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  font->Add("Type", std::make_unique<TvnPDName>("Font"));
  font->Add("Subtype", std::make_unique<TvnPDName>("TrueType"));
  font->Add("Name", std::make_unique<TvnPDName>(FTag));
  font->Add("BaseFont", std::make_unique<TvnPDName>(FName));
  if (!FFontEncoding.empty()) font->Add("Encoding", std::make_unique<TvnPDName>(FFontEncoding));
  font->Add("FirstChar", std::make_unique<TvnPDInteger>(FFirstCharCode));
  font->Add("LastChar", std::make_unique<TvnPDInteger>(FLastCharCode));
  auto widths = std::make_unique<TvnPDArray>(FDoc);
  for (int c = FFirstCharCode; c <= FLastCharCode; ++c) widths->Add(std::make_unique<TvnPDReal>(FCharWidths[c]));
  font->Add("Widths", std::move(widths));
  font->Add("FontDescriptor", std::make_unique<TvnPDIndirectRef>(fdNumber, 0));
  FBaseObject = font.get();
  FDoc->AddToCollection(std::move(font));
}

void TvnPD8bitFont::EmbedFontFile(TvnPDDictionary* AFDDict, TvnStream* AStream) {
  if (!AFDDict || !AStream || !FDoc) return;
  std::string bytes;
  AStream->SetPosition(0, soBeginning);
  AStream->ReadAll(bytes);
  if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(kMaxFontProgramSize)) return;
  // FontFile2 holds TrueType programs only; anything else is left out
  // rather than written where a reader would take it for one.
  if (bytes.compare(0, 4, std::string("\0\1\0\0", 4)) != 0 && bytes.compare(0, 4, "true") != 0) return;
  auto dict = std::make_unique<TvnPDDictionary>(FDoc);
  dict->Add("Length1", std::make_unique<TvnPDInteger>(static_cast<int32_t>(bytes.size())));
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(bytes.size())));
  auto data = TvnMemoryStream::Create(bytes);
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(data), std::move(dict), FDoc->NewObjectNumber(), 0);
  const uint32_t number = stream->GetObjNumber();
  FDoc->AddToCollection(std::move(stream));
  AFDDict->SetKeyValue("FontFile2", std::make_unique<TvnPDIndirectRef>(number, 0));
  SetEmbeddedFontStream(data.get());
}

double TvnPD8bitFont::GetWidth(const std::string& AText, const vnFont::TvnFont& AFont) const {
  return MeasureText(AText, AFont).Width * 0.75;
}

double TvnPD8bitFont::GetHeight(const std::string& AText, const vnFont::TvnFont& AFont) const {
  return MeasureText(AText, AFont).Height * 0.75;
}

double TvnPD8bitFont::GetPDFCharSpacing(const std::string& AText, const vnFont::TvnFont& AFont) const {
  if (AText.empty()) return 0;
  double sum = 0;
  for (unsigned char c : AText) sum += FCharWidths[c];
  const double pdfWidth = sum * AFont.GetSize() / 1000.0;
  const double d = GetWidth(AText, AFont) - pdfWidth;
  if (std::fabs(d) < 0.0001) return 0;
  return d / static_cast<double>(AText.size());
}
