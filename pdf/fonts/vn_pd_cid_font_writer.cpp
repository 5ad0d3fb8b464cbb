// The composite font for shaped text: glyph ids of one installed face as
// codes (Identity-H), its program embedded (TrueType as /FontFile2 of a
// CIDFontType2 font, OpenType with CFF outlines as /FontFile3 /OpenType of
// a CIDFontType0 font), widths and ToUnicode from the glyphs drawn.
#include <cmath>
#include <cstdio>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/vn_face_metrics.h"
#include "pdf/fonts/vn_font_processor.h"
#include "pdf/fonts/engine/vn_otf_handler.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Whether a CIDFontType0 font with this OpenType-CFF program selects the
// glyph ids the writer puts in as codes: a plain CFF font takes CIDs as
// glyph ids; a CID-keyed one maps them through its charset, which must then
// be the identity (ISO 32000-2, 9.7.4.2).
bool CIDsSelectGlyphIds(const std::string& AProgram) {
  RefPtr<TvnStream> stream(TvnMemoryStream::Create(AProgram));
  TvnOTFHandler otf;
  try {
    if (!otf.Check(stream.get())) return false;
  } catch (const std::exception&) {
    return false;  // a face the font engine cannot read is not written
  }
  const TvnType1CFFHandler* cff = otf.GetCFFHandler();
  const TvnCFFDataLayout* layout = cff ? cff->Layout() : nullptr;
  if (!layout || !layout->GetCharset()) return false;
  if (!layout->FIsCID) return true;
  const auto& pairs = layout->GetCharset()->GetSIDNamePairs();
  for (size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].first != static_cast<int32_t>(i + 1)) return false;
  return true;
}

std::string Hex4(uint32_t AValue) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", AValue & 0xFFFF);
  return buf;
}

}  // namespace

TvnPDCIDFont::TvnPDCIDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, const vnFont::TvnFont& AFont,
                           const std::string& AFontFile, int32_t AFaceIndex)
    : TvnPDFont(AParentDoc, AParentElement, nullptr, "", "") {
  FFontType = TrueType;
  const bool standardName = IsStandardFaceName(AFont.GetName());
  TvnSystemFontFile own;
  if (AFontFile.empty() || standardName)
    own = FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic);
  const std::string file = AFontFile.empty() ? own.Path : AFontFile;
  const int32_t index = AFontFile.empty() ? own.FaceIndex : AFaceIndex;
  // A standard 14 name takes the built-in metrics, when the face is the
  // one that stands for the name (a fallback face shaping chose for other
  // characters is described by its own metrics).
  const bool standard = standardName && file == own.Path && index == own.FaceIndex;
  if (standard) {
    SetStandardFace(AFont.GetName(), AFont);
  } else {
    if (file.empty()) return;
    uint8_t error = 0;
    FFontProcObj =
        std::make_unique<TvnFontProcessor>(file, std::max(1, std::abs(AFont.GetSize())), 96, 96, error, index);
    if (error != TvnFontProcessor::kNoError) {
      FFontProcObj.reset();
      return;
    }
    FName = FFontProcObj->GetPostscriptName();
    FBaseFont = FName;
    // The descriptor describes the face as it is: its own flags, box,
    // italic angle, ascent, descent, cap height and stem.
    if (const std::shared_ptr<const TvnFaceReader> face = InstalledFace({file, index, {}})) {
      TakeFaceMetrics(face->Metrics());
    } else {
      FFlags = FFontProcObj->GetFlag();
      const double* b = FFontProcObj->GetGlobalBBox();
      FFontBox = std::make_unique<TvnPDRect>(b[0], b[1], b[2], b[3]);
      FItalicAngle = FFontProcObj->GetItalicAngle();
      FAscent = FFontProcObj->GetAscent();
      FDescent = FFontProcObj->GetDescent();
      FStemV = FFontProcObj->GetStemV();
    }
    FUnderscorePosition = FFontProcObj->GetUnderscorePosition();
    FUnderscoreSize = FFontProcObj->GetUnderscoreSize();
    FMissingWidth = FFontProcObj->GetMaxWidth();
  }
  // Glyph ids are codes: only the face's own program draws them right.
  if (!file.empty()) FProgram = ReadFaceProgram(file, index);
  FProgramIsCFF = IsOpenTypeCFFProgram(FProgram);
  if (FProgramIsCFF && !CIDsSelectGlyphIds(FProgram)) {
    // A CID-keyed face whose CIDs are not its glyph ids would need the
    // codes written as CIDs: it is written without its program.
    FProgram.clear();
    FProgramIsCFF = false;
  }
}

TvnPDCIDFont::~TvnPDCIDFont() { FreeUnicribeList(); }

void TvnPDCIDFont::CreateFontDict() {
  if (FBaseObject || !FDoc || FName.empty()) return;
  // The document owns every object from the start; the font keeps lent
  // pointers to the ones it fills later.
  auto owned = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  TvnPDDictionary* type0 = owned.get();
  FDoc->AddToCollection(std::move(owned));
  FBaseObject = type0;
  std::unique_ptr<TvnPDIndirectRef> descendant = WriteDescendentDict();
  auto toUnicodeDict = std::make_unique<TvnPDDictionary>(FDoc);
  toUnicodeDict->Add("Length", std::make_unique<TvnPDInteger>(0));
  auto toUnicode = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create()),
                                                 std::move(toUnicodeDict), FDoc->NewObjectNumber(), 0);
  EmbedFontProgram();

  type0->Add("Type", std::make_unique<TvnPDName>("Font"));
  type0->Add("Subtype", std::make_unique<TvnPDName>("Type0"));
  type0->Add("Name", std::make_unique<TvnPDName>(FTag));
  type0->Add("BaseFont", std::make_unique<TvnPDName>(FName));
  type0->Add("Encoding", std::make_unique<TvnPDName>("Identity-H"));
  auto descendants = std::make_unique<TvnPDArray>(FDoc);
  descendants->Add(std::move(descendant));
  type0->Add("DescendantFonts", std::move(descendants));
  type0->Add("ToUnicode", std::make_unique<TvnPDIndirectRef>(toUnicode->GetObjNumber(), 0));
  FToUnicodeStream = toUnicode.get();
  FDoc->AddToCollection(std::move(toUnicode));
}

std::unique_ptr<TvnPDIndirectRef> TvnPDCIDFont::WriteDescendentDict() {
  if (!FBaseObject || !FDoc) return nullptr;
  auto descendant = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  const uint32_t number = descendant->GetObjNumber();
  descendant->Add("Type", std::make_unique<TvnPDName>("Font"));
  // A CFF program makes a CIDFontType0 font, whose CIDs are the program's
  // glyph ids without a map (ISO 32000-1, 9.7.4.2).
  descendant->Add("Subtype", std::make_unique<TvnPDName>(FProgramIsCFF ? "CIDFontType0" : "CIDFontType2"));
  descendant->Add("BaseFont", std::make_unique<TvnPDName>(FName));
  descendant->Add("W", std::make_unique<TvnPDArray>(FDoc));
  descendant->Add("DW", std::make_unique<TvnPDInteger>(3240));
  if (!FProgramIsCFF) descendant->Add("CIDToGIDMap", std::make_unique<TvnPDName>("Identity"));
  auto info = std::make_unique<TvnPDDictionary>(FDoc);
  info->Add("Registry", std::make_unique<TvnPDString>("Adobe", false));
  info->Add("Ordering", std::make_unique<TvnPDString>("Identity", false));
  info->Add("Supplement", std::make_unique<TvnPDInteger>(0));
  descendant->Add("CIDSystemInfo", std::move(info));
  if (std::unique_ptr<TvnPDIndirectRef> descriptor = WriteFontDescriptor())
    descendant->Add("FontDescriptor", std::move(descriptor));
  FDescendant = descendant.get();
  FDoc->AddToCollection(std::move(descendant));
  return std::make_unique<TvnPDIndirectRef>(number, 0);
}

std::unique_ptr<TvnPDIndirectRef> TvnPDCIDFont::WriteFontDescriptor() {
  if (!FDoc || !FFontBox) return nullptr;
  auto descriptor = std::make_unique<TvnPDDictionary>(FDoc->NewObjectNumber(), 0, FDoc);
  const uint32_t number = descriptor->GetObjNumber();
  descriptor->Add("Type", std::make_unique<TvnPDName>("FontDescriptor"));
  descriptor->Add("FontName", std::make_unique<TvnPDName>(FName));
  descriptor->Add("Flags", std::make_unique<TvnPDInteger>(FFlags));
  descriptor->Add("Ascent", std::make_unique<TvnPDReal>(FAscent));
  descriptor->Add("Descent", std::make_unique<TvnPDReal>(FDescent));
  if (FCapHeight > 0) descriptor->Add("CapHeight", std::make_unique<TvnPDReal>(FCapHeight));
  descriptor->Add("MissingWidth", std::make_unique<TvnPDInteger>(FMissingWidth));
  descriptor->Add("StemV", std::make_unique<TvnPDReal>(FStemV));
  descriptor->Add("ItalicAngle", std::make_unique<TvnPDInteger>(FItalicAngle));
  auto box = std::make_unique<TvnPDArray>(FDoc);
  for (double v : {FFontBox->Left(), FFontBox->Top(), FFontBox->Right(), FFontBox->Bottom()})
    box->Add(std::make_unique<TvnPDReal>(v));
  descriptor->Add("FontBBox", std::move(box));
  FDescriptor = descriptor.get();
  FDoc->AddToCollection(std::move(descriptor));
  return std::make_unique<TvnPDIndirectRef>(number, 0);
}

void TvnPDCIDFont::EmbedFontProgram() {
  if (FProgram.empty() || !FDescriptor || !FDoc) return;
  auto programDict = std::make_unique<TvnPDDictionary>(FDoc);
  if (FProgramIsCFF) {
    programDict->Add("Subtype", std::make_unique<TvnPDName>("OpenType"));
  } else {
    programDict->Add("Length1", std::make_unique<TvnPDInteger>(static_cast<int32_t>(FProgram.size())));
  }
  programDict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(FProgram.size())));
  auto program = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(FProgram)),
                                               std::move(programDict), FDoc->NewObjectNumber(), 0);
  FProgramNumber = program->GetObjNumber();
  FDescriptor->Add(FProgramIsCFF ? "FontFile3" : "FontFile2", std::make_unique<TvnPDIndirectRef>(FProgramNumber, 0));
  FDoc->AddToCollection(std::move(program));
  FProgram.clear();
}

void TvnPDCIDFont::ProcessUniscribe(const std::u16string& AText, const TvnGlyphInfoList& ACIDGlyphList) {
  (void)AText;  // each glyph carries the characters of its cluster
  for (const auto& g : ACIDGlyphList) {
    if (!g || FRecorded.count(g->ID())) continue;
    FRecorded[g->ID()] = {PixelsToPoints(g->AdvWidth()), g->Text()};
  }
}

int32_t TvnPDCIDFont::GetRecordedWidth(uint16_t AGlyph) const {
  auto it = FRecorded.find(AGlyph);
  return it == FRecorded.end() ? 0 : it->second.Width;
}

void TvnPDCIDFont::Update() {
  TvnPDFont::Update();
  UpdateCIDFontDict();
}

void TvnPDCIDFont::UpdateCIDFontDict() {
  if (!FDescendant || !FToUnicodeStream || FRecorded.empty()) return;
  // Widths: runs of consecutive ids share one array.
  auto w = std::make_unique<TvnPDArray>(FDoc);
  TvnPDArray* current = nullptr;
  int32_t previous = -2;
  for (const auto& [id, glyph] : FRecorded) {
    if (static_cast<int32_t>(id) != previous + 1 || !current) {
      w->Add(std::make_unique<TvnPDInteger>(id));
      auto run = std::make_unique<TvnPDArray>(FDoc);
      current = run.get();
      w->Add(std::move(run));
    }
    current->Add(std::make_unique<TvnPDInteger>(glyph.Width));
    previous = id;
  }
  FDescendant->SetKeyValue("W", std::move(w));

  // ToUnicode: every id whose glyph stands for characters, at most 100
  // entries per block.
  std::vector<std::pair<uint16_t, const std::u16string*>> entries;
  for (const auto& [id, glyph] : FRecorded)
    if (!glyph.Text.empty()) entries.emplace_back(id, &glyph.Text);
  std::string text =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo <</Registry (Adobe)/Ordering (UCS)/Supplement 0>> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n";
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t count = std::min<size_t>(100, entries.size() - i);
    text += std::to_string(count) + " beginbfrange\r\n";
    for (size_t j = i; j < i + count; ++j) {
      std::string dst;
      for (char16_t c : *entries[j].second) dst += Hex4(c);
      text += "<" + Hex4(entries[j].first) + "><" + Hex4(entries[j].first) + "><" + dst + ">\r\n";
    }
    text += "endbfrange\r\n";
  }
  text += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end\r\n";
  FToUnicodeText = text;
  if (auto* data = dynamic_cast<TvnMemoryStream*>(FToUnicodeStream->GetStream())) {
    data->GetMemStore()->Data() = text;
    data->Reset();
    data->SetPosition(0, soBeginning);
  }
  FToUnicodeStream->GetDict()->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(text.size())));
  FToUnicodeStream->SetIsChanged(true);
  FDescendant->SetIsChanged(true);
}

double TvnPDCIDFont::GetWidth(const std::u16string& AText, const vnFont::TvnFont& AFont) {
  if (FFontProcObj && FFontProcObj->LastError() == TvnFontProcessor::kNoError) {
    std::u32string text(AText.begin(), AText.end());
    return FFontProcObj->GetTextWidth(text);
  }
  std::string bytes;
  for (char16_t c : AText) bytes += c < 256 ? static_cast<char>(c) : '?';
  return MeasureText(bytes, AFont).Width * 0.75;
}

double TvnPDCIDFont::GetHeight(const std::u16string& AText, const vnFont::TvnFont& AFont) {
  std::string bytes;
  for (char16_t c : AText) bytes += c < 256 ? static_cast<char>(c) : '?';
  if (FFontProcObj && FFontProcObj->LastError() == TvnFontProcessor::kNoError)
    return FFontProcObj->GetTextHeight(bytes);
  return MeasureText(bytes, AFont).Height * 0.75;
}
