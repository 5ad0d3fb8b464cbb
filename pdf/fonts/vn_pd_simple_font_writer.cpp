// The simple font for new text: made from a font description, written into
// the document as a TrueType or Type 1 font dictionary with its descriptor.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/vn_face_metrics.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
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

std::string Hex2(unsigned AValue) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(AValue >> 4) & 0xF], kDigits[AValue & 0xF]};
}

std::string Hex4(unsigned AValue) { return Hex2(AValue >> 8) + Hex2(AValue & 0xFF); }

}  // namespace

bool TvnPDFont::IsStandardFaceName(std::string_view AName) {
  for (const char* n : kStandard14Names)
    if (AName == n) return true;
  return false;
}

std::unique_ptr<TvnBuiltInFont> TvnPDFont::SetStandardFace(const std::string& AName, const vnFont::TvnFont& AFont) {
  std::unique_ptr<TvnBuiltInFont> metrics = TvnBuiltInFont::MakeBuiltInFont(AName);
  if (!metrics) return nullptr;
  FName = AName;
  FBaseFont = AName;
  FFlags = ComputeFontFlags(AFont);
  const TvnPDRect* b = metrics->GetBBox();
  FFontBox = std::make_unique<TvnPDRect>(b->Left(), b->Top(), b->Right(), b->Bottom());
  FAscent = metrics->GetAscent();
  FDescent = metrics->GetDescent();
  return metrics;
}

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
  // The face that describes the font: the program it embeds, else the
  // installed face of a name that is not a standard name (the face
  // fontconfig answers, also when it only stands in for the name).
  std::shared_ptr<const TvnFaceReader> face;
  bool embeds = false;  // the program goes into the file (EmbedFontFile)
  if (FEmbeddedFontStream) {
    if (FEmbeddedFontStream->GetSize() <= static_cast<uint64_t>(kMaxFontProgramSize)) {
      std::string bytes;
      FEmbeddedFontStream->SetPosition(0, soBeginning);
      FEmbeddedFontStream->ReadAll(bytes);
      FEmbeddedFontStream->SetPosition(0, soBeginning);
      embeds = bytes.size() >= 4 && IsTrueTypeProgram(bytes);
      face = TvnFaceReader::OpenProgram(std::move(bytes));
    }
  } else if (!IsStandardFaceName(AFont.GetName())) {
    face = InstalledFace(
        FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic));
  }
  if (face && face->Metrics().PostScriptName.empty()) face.reset();
  // Without one, the metrics of the standard face of the name, or of
  // Helvetica.
  const std::string name = face || IsStandardFaceName(AFont.GetName()) ? AFont.GetName() : std::string("Helvetica");
  std::unique_ptr<TvnBuiltInFont> metrics = face ? nullptr : SetStandardFace(name, AFont);
  if (face) {
    FName = FBaseFont = face->Metrics().PostScriptName;
    TakeFaceMetrics(face->Metrics());
  }
  // A face with PostScript outlines (Type 1 or CFF, as the standard 14
  // are) that the file does not carry is declared a Type 1 font under its
  // PostScript name, which is what readers look for in such a font; only a
  // TrueType face, embedded or not, is a TrueType font.
  if (!embeds && (face ? face->Metrics().PostScriptOutlines : true)) FFontType = Type1;
  // Symbol and ZapfDingbats keep their own encoding: no other names have
  // widths in them.
  const bool symbolic = !face && (name == "Symbol" || name == "ZapfDingbats");
  FFontEncoding = symbolic ? std::string() : EncodingNameOf(AFont.GetEncoding());
  const TvnEncodingArray table = symbolic ? (name == "Symbol" ? SymbolEncoding() : ZapfDingbatsEncoding())
                                          : EncodingTable(AFont.GetEncoding());
  FFirstCharCode = 32;
  FLastCharCode = 255;
  FMissingWidth = 0;
  for (int c = 0; c < 256; ++c) {
    FEncoding[c] = table && table[c] ? table[c] : "";
    // The width of the glyph the declared encoding names for the code; a
    // code without a glyph in the face gets the missing width.
    double w = -1;
    if (!FEncoding[c].empty() && face) {
      const int32_t u = GlyphNameToUnicode(FEncoding[c], false);
      w = face->Advance(static_cast<uint32_t>(c), static_cast<uint32_t>(std::max(0, u)));
    } else if (!FEncoding[c].empty() && metrics) {
      w = metrics->GetWidth(FEncoding[c]);
    }
    FCharWidths[c] = w < 0 ? FMissingWidth : w;
    FWidths[c] = FCharWidths[c] * 0.001;
  }
  FUnderscorePosition = -100;
  FUnderscoreSize = 50;
}

void TvnPDFont::TakeFaceMetrics(const TvnFaceMetrics& AFace) {
  FFlags = AFace.Flags;
  FFontBox = std::make_unique<TvnPDRect>(AFace.BBox[0], AFace.BBox[1], AFace.BBox[2], AFace.BBox[3]);
  FItalicAngle = AFace.ItalicAngle;
  FAscent = AFace.Ascent;
  FDescent = AFace.Descent;
  FCapHeight = AFace.CapHeight;
  FStemV = AFace.StemV;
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
  if (FCapHeight > 0) descriptor->Add("CapHeight", std::make_unique<TvnPDReal>(FCapHeight));
  descriptor->Add("StemV", std::make_unique<TvnPDReal>(FStemV));
  descriptor->Add("MissingWidth", std::make_unique<TvnPDInteger>(FMissingWidth));
  TvnPDDictionary* fd = descriptor.get();
  const uint32_t fdNumber = fd->GetObjNumber();
  FDoc->AddToCollection(std::move(descriptor));
  if (FEmbeddedFontStream) EmbedFontFile(fd, FEmbeddedFontStream.get());

  auto font = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  font->Add("Type", std::make_unique<TvnPDName>("Font"));
  font->Add("Subtype", std::make_unique<TvnPDName>(FFontType == Type1 ? "Type1" : "TrueType"));
  font->Add("Name", std::make_unique<TvnPDName>(FTag));
  font->Add("BaseFont", std::make_unique<TvnPDName>(FName));
  if (!FFontEncoding.empty()) font->Add("Encoding", std::make_unique<TvnPDName>(FFontEncoding));
  font->Add("FirstChar", std::make_unique<TvnPDInteger>(FFirstCharCode));
  font->Add("LastChar", std::make_unique<TvnPDInteger>(FLastCharCode));
  auto widths = std::make_unique<TvnPDArray>(FDoc);
  for (int c = FFirstCharCode; c <= FLastCharCode; ++c) widths->Add(std::make_unique<TvnPDReal>(FCharWidths[c]));
  font->Add("Widths", std::move(widths));
  font->Add("FontDescriptor", std::make_unique<TvnPDIndirectRef>(fdNumber, 0));
  // Text extraction reads the characters back through this map: the codes
  // are the bytes the writer produced from the text.
  std::string cmap = ToUnicodeText();
  auto cmapDict = std::make_unique<TvnPDDictionary>(FDoc);
  cmapDict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(cmap.size())));
  auto cmapStream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(std::move(cmap))),
                                                  std::move(cmapDict), FDoc->NewObjectNumber(), 0);
  font->Add("ToUnicode", std::make_unique<TvnPDIndirectRef>(cmapStream->GetObjNumber(), 0));
  FDoc->AddToCollection(std::move(cmapStream));
  FBaseObject = font.get();
  FDoc->AddToCollection(std::move(font));
}

std::string TvnPD8bitFont::ToUnicodeText() const {
  // WinAnsiEncoding codes are the Windows-1252 bytes the text was written
  // in, so they map back through that code page (0xA0 and 0xAD stay the
  // no-break space and the soft hyphen they came from); other encodings
  // map through the glyph names they give each code.
  const bool winAnsi = FFontEncoding == "WinAnsiEncoding";
  const bool dingbats = FName == "ZapfDingbats";
  std::vector<std::pair<int, std::u16string>> entries;
  for (int c = std::max(0, FFirstCharCode); c <= std::min(255, FLastCharCode); ++c) {
    std::u16string text;
    if (FEncoding[c].empty()) continue;  // no glyph drawn for the code
    if (winAnsi) text = vnMethods::AnsiToWide(std::string(1, static_cast<char>(c)));
    // Codes Windows-1252 leaves undefined map through the glyph the
    // encoding draws for them.
    if (text.empty() || (text[0] >= 0x80 && text[0] < 0xA0)) {
      text.clear();
      const int32_t u = GlyphNameToUnicode(FEncoding[c], dingbats);
      if (u <= 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) continue;
      if (u >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
      } else {
        text += static_cast<char16_t>(u);
      }
    }
    if (text.empty() || (text.size() == 1 && text[0] == 0)) continue;
    entries.emplace_back(c, std::move(text));
  }
  std::string out =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo <</Registry (Adobe)/Ordering (UCS)/Supplement 0>> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<00><FF>\r\nendcodespacerange\r\n";
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t count = std::min<size_t>(100, entries.size() - i);
    out += std::to_string(count) + " beginbfchar\r\n";
    for (size_t j = i; j < i + count; ++j) {
      out += "<" + Hex2(static_cast<unsigned>(entries[j].first)) + "><";
      for (char16_t u : entries[j].second) out += Hex4(u);
      out += ">\r\n";
    }
    out += "endbfchar\r\n";
  }
  out += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end\r\n";
  return out;
}

void TvnPD8bitFont::EmbedFontFile(TvnPDDictionary* AFDDict, TvnStream* AStream) {
  if (!AFDDict || !AStream || !FDoc) return;
  std::string bytes;
  AStream->SetPosition(0, soBeginning);
  AStream->ReadAll(bytes);
  if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(kMaxFontProgramSize)) return;
  // FontFile2 holds TrueType programs only; anything else is left out
  // rather than written where a reader would take it for one.
  if (!IsTrueTypeProgram(bytes)) return;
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

// ---- The document's simple fonts for new text ----

struct TvnPDWriterFonts::TSimpleFont {
  TvnPDObjectHolder* Doc = nullptr;
  std::string Name;
  vnFont::TFontStyles Style = 0;  // bold and italic only
  vnFont::TvnFontEncoding Encoding = vnFont::feWinAnsiEncoding;
  std::string FileName;
  int Stream = 0;        // 0 none, 1 read into Program, 2 too large to be a program
  std::string Program;  // the stream's bytes
  std::unique_ptr<TvnPD8bitFont> Font;
};

TvnPDWriterFonts::TvnPDWriterFonts() = default;
TvnPDWriterFonts::~TvnPDWriterFonts() = default;

TvnPD8bitFont* TvnPDWriterFonts::SimpleFont(TvnPDObjectHolder* ADoc, const vnFont::TvnFont& AFont) {
  const vnFont::TFontStyles style = AFont.GetStyle() & (vnFont::fsBold | vnFont::fsItalic);
  // The constructor reads a file name before a stream, so a stream only
  // tells fonts apart when no file is named; one larger than a program may
  // be is neither read nor embedded, whatever it holds.
  int kind = 0;
  std::string program;
  if (TvnStream* stream = AFont.GetStream(); stream && AFont.GetFileName().empty()) {
    kind = stream->GetSize() <= static_cast<uint64_t>(kMaxFontProgramSize) ? 1 : 2;
    if (kind == 1) {
      const int64_t at = stream->GetPosition();
      stream->SetPosition(0, soBeginning);
      stream->ReadAll(program);
      stream->SetPosition(at, soBeginning);
    }
  }
  for (const auto& f : FSimpleFonts)
    if (f->Doc == ADoc && f->Name == AFont.GetName() && f->Style == style && f->Encoding == AFont.GetEncoding() &&
        f->FileName == AFont.GetFileName() && f->Stream == kind && f->Program == program)
      return f->Font.get();
  auto entry = std::make_unique<TSimpleFont>();
  entry->Doc = ADoc;
  entry->Name = AFont.GetName();
  entry->Style = style;
  entry->Encoding = AFont.GetEncoding();
  entry->FileName = AFont.GetFileName();
  entry->Stream = kind;
  entry->Program = std::move(program);
  entry->Font = std::make_unique<TvnPD8bitFont>(ADoc, nullptr, AFont);
  FSimpleFonts.push_back(std::move(entry));
  return FSimpleFonts.back()->Font.get();
}
