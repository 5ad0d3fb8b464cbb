#include "pdf/content/vn_search_device.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_cff_handler.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_type1_handler.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// Removes the first occurrence of AWord (case sensitive); true when found.
bool EraseFirst(std::string& AText, const std::string& AWord) {
  size_t p = AText.find(AWord);
  if (p == std::string::npos) return false;
  AText.erase(p, AWord.size());
  return true;
}

bool Finite(double AV) { return std::isfinite(AV) && std::fabs(AV) < 1e9; }

// Measures an element font in the installed font the font list names for
// it; other names go to the measurer as they are.
class TMappedMeasurer : public TvnTextMeasurer {
 public:
  TMappedMeasurer(TvnTextMeasurer& AMeasurer, const std::map<std::string, std::string>& AFontList)
      : FMeasurer(AMeasurer), FFontList(AFontList) {}
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) override {
    auto it = FFontList.find(AFont.GetName());
    if (it == FFontList.end() || it->second == AFont.GetName()) return FMeasurer.TextWidthOf(AText, AFont);
    vnFont::TvnFont font = AFont;
    font.SetName(it->second);
    return FMeasurer.TextWidthOf(AText, font);
  }

 private:
  TvnTextMeasurer& FMeasurer;
  const std::map<std::string, std::string>& FFontList;
};

// The name an embedded Type 1 or CFF program's own encoding gives ACode
// (a TeX font's "fi" at 12, which the PDF's encoding leaves unnamed); empty
// when it names none.
std::string ProgramGlyphName(TvnBaseFontHandler* AProgram, uint32_t ACode) {
  if (auto* cff = dynamic_cast<TvnType1CFFHandler*>(AProgram)) {
    const int32_t gid = cff->GlyphIdOfCode(ACode);
    if (gid <= 0) return {};
    const TvnGlyphIdNameDict& names = cff->GetGlyphIdNameDict();
    auto it = names.find(gid);
    return it == names.end() ? std::string() : it->second;
  }
  if (auto* type1 = dynamic_cast<TvnType1PFBHandler*>(AProgram)) return type1->GetGlyphName(ACode);
  return {};
}

// The text of a glyph name the glyph list does not hold, by the rules
// producers name glyphs with: "Gxx" (two hex digits) is code xx of the
// Windows code page; a name with a suffix ("one.oldstyle") is its part
// before the first period; a ligature's name joins its parts with "_"
// ("f_f_i"). Empty when the name is in the list or follows no rule.
std::u16string GlyphNameText(const std::string& AName) {
  std::u16string out;
  if (AName.empty() || GlyphNameToUnicode(AName, false) != 0) return out;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (AName.size() == 3 && AName[0] == 'G' && hex(AName[1]) >= 0 && hex(AName[2]) >= 0) {
    const int byte = hex(AName[1]) * 16 + hex(AName[2]);
    return byte > 0 ? vnMethods::AnsiToWide(std::string(1, char(byte))) : out;
  }
  const std::string base = AName.substr(0, AName.find('.'));
  // At most a handful of parts: a name is no text.
  constexpr size_t kMaxParts = 8;
  size_t parts = 0;
  for (size_t from = 0; from <= base.size(); ++parts) {
    const size_t to = std::min(base.find('_', from), base.size());
    const int32_t u = parts < kMaxParts ? GlyphNameToUnicode(base.substr(from, to - from), false) : 0;
    if (u <= 0 || u > 0xFFFF) return {};
    out.push_back(char16_t(u));
    from = to + 1;
  }
  return out;
}

}  // namespace

TvnSearchDevice::TvnSearchDevice(TvnWideStringList* ALines)
    : FLines(ALines), FGlyphResolver(std::make_shared<TvnGlyphResolver>()) {
  FUseShadedFill = true;
  FNeedNonText = true;
  // Type 3 glyphs reach DrawChar with their codes and names: their text
  // is what the device is after, never their drawings.
  FInterpretType3Chars = false;
  FUseDrawChar = true;
  FUseDrawForm = true;
  FUseTillingPatternFill = true;
  // Forms run through the interpreter; a soft mask's group is no text of
  // the page.
  FUseNestedContent = true;
  FSkipSoftMaskGroups = true;
  FUpsideDown = true;
  // CID fonts hand over their raw codes: the ToUnicode map is keyed by them.
  FCIDToGIDNeeded = false;
}

TvnSearchDevice::~TvnSearchDevice() = default;

void TvnSearchDevice::SetGlyphResolver(std::shared_ptr<TvnGlyphResolver> AResolver) {
  FOwnResolver = !AResolver;
  FGlyphResolver = AResolver ? std::move(AResolver) : std::make_shared<TvnGlyphResolver>();
}

void TvnSearchDevice::StartPage(int AnPage, TvnPDState* AState) {
  FWidth = std::fabs(AState->PageWidth());
  FHeight = std::fabs(AState->PageHeight());
  FPageHeight = FHeight;
  FTextItems.clear();
  FNewTJ = false;
  FSingleString = false;
  FString.clear();
  FStringPos = 0;
  FOuterStrings.clear();
}

void TvnSearchDevice::EndPage() {
  if (FLines) {
    // Lines of earlier pages keep their text; entries without a line go.
    for (int i = FLines->GetCount() - 1; i >= 0; --i) {
      if (auto* line = dynamic_cast<TvnLine*>(FLines->vnGetObject(i)))
        FLines->Put(i, line->Text());
      else
        FLines->Delete(i);
    }
    FLines->CustomSort(CompareLinesByStartY);
    std::unique_ptr<TvnFreeTypeTextMeasurer> own;
    std::unique_ptr<TMappedMeasurer> mapped;
    TvnTextMeasurer* measurer = FMeasurer;
    if (FFontList) {
      if (!measurer) {
        own = std::make_unique<TvnFreeTypeTextMeasurer>();
        measurer = own.get();
      }
      mapped = std::make_unique<TMappedMeasurer>(*measurer, *FFontList);
      measurer = mapped.get();
    }
    TvnLineAnalyzer analyzer(FTextItems, *FLines, measurer);
    analyzer.SetNeedFormatting(FMaintainTableAndColumn);
    analyzer.Analyze();
  }
  // The list stays, empty, for the next page.
  FTextItems.clear();
  FString.clear();
  FStringPos = 0;
  if (FOwnResolver) FGlyphResolver->Clear();
}

void TvnSearchDevice::UpdateTextMatrix(TvnPDState*) { FNewTJ = true; }

void TvnSearchDevice::UpdateTextPos(TvnPDState*) { FNewTJ = true; }

void TvnSearchDevice::BeginString(TvnPDState*, std::string AStr) {
  FSingleString = false;
  FString = std::move(AStr);
  FStringPos = 0;
}

void TvnSearchDevice::EndString(TvnPDState*) { FSingleString = true; }

vnFont::TvnFont TvnSearchDevice::FontFromState(TvnPDState* AState) {
  TvnPDFont* font = AState->Font();
  std::string name;
  vnFont::TFontStyles style = 0;
  if (font) {
    name = font->GetName().empty() ? font->GetBaseFont() : font->GetName();
    bool italic = font->IsItalic() || name.find("Italic") != std::string::npos;
    bool bold = font->IsBold() || name.find("Bold") != std::string::npos;
    if (size_t plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ',' || c == '-'; }), name.end());
    for (const char* w : {"PS", "MT", "Bold", "Italic"}) EraseFirst(name, w);
    if (bold) style |= vnFont::fsBold;
    if (italic) style |= vnFont::fsItalic;
  }
  double size = AState->GetTransformedFontSize();
  int32_t isize = Finite(size) ? int32_t(std::lround(std::min(std::fabs(size), 1e6))) : 0;
  return vnFont::TvnFont(name, isize, style, 0);
}

TvnFormatingRect TvnSearchDevice::GlyphBox(TvnPDState* AState, double AX, double AY, int ACode,
                                           const std::string& ACharName) {
  TvnPDFont* font = AState->Font();
  if (!font) return {};
  TvnResolvedGlyph g = FGlyphResolver->Resolve(font, ACode, ACharName);
  if (!g.Outline && font->GetFontType() != Type3) return {};
  // Glyph units (y downwards) -> text space -> user space -> device space
  // (y upwards) -> the page, y downwards from its top.
  const double fs = AState->FontSize() / TvnGlyphResolver::kGlyphSize;
  const double th = AState->HorizScaling();
  const double rise = AState->Rise();
  const TvnPDMatrix& tm = AState->TextMatrix();
  const TvnPDMatrix& ctm = AState->CTM();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto add = [&](double AGx, double AGy) {
    double tx = AGx * fs * th + AX, ty = -AGy * fs + AY + rise;
    double ux = tm.M11() * tx + tm.M21() * ty + tm.Dx(), uy = tm.M12() * tx + tm.M22() * ty + tm.Dy();
    double dx = ctm.M11() * ux + ctm.M21() * uy + ctm.Dx(), dy = ctm.M12() * ux + ctm.M22() * uy + ctm.Dy();
    double px = dx, py = FPageHeight - dy;
    x0 = std::min(x0, px), x1 = std::max(x1, px);
    y0 = std::min(y0, py), y1 = std::max(y1, py);
  };
  if (!g.Outline) {
    // A Type 3 glyph is a content stream, not an outline: its box is the
    // font's bounding box through the font matrix.
    const TvnPDMatrix* fm = font->GetFontMatrix();
    auto* dict = dynamic_cast<TvnPDDictionary*>(font->BaseObject());
    TvnPDBaseObject* box = dict ? dict->LookUp("FontBBox") : nullptr;
    if (!fm || !box || !box->IsArray() || static_cast<TvnPDArray*>(box)->GetLength() != 4) return {};
    const TvnPDRect bound(static_cast<TvnPDArray*>(box));
    const TvnPDRect* bb = &bound;
    for (double bx : {bb->Left(), bb->Right()})
      for (double by : {bb->Top(), bb->Bottom()}) {
        const double gx = fm->M11() * bx + fm->M21() * by + fm->Dx(), gy = fm->M12() * bx + fm->M22() * by + fm->Dy();
        // In the units of an outline: kGlyphSize an em, y downwards.
        add(gx * TvnGlyphResolver::kGlyphSize, -gy * TvnGlyphResolver::kGlyphSize);
      }
  } else {
    const TvnGlyphDrawingData& d = *g.Outline;
    // Points of shapes with a transform of their own go through it first.
    std::unique_ptr<TvnGlyphDrawingData> flat;
    const TvnGlyphDrawingData* src = &d;
    for (size_t i = 0; i < d.Count(); ++i)
      if (d.Get(i).Command == otTransform) {
        flat = FlattenGlyphTransforms(d);
        src = flat.get();
        break;
      }
    for (size_t i = 0; i < src->Count(); ++i) {
      const TvnGlyphDrawingInstruction& in = src->Get(i);
      int n = in.Command == otMoveTo ? 1 : in.Command == otLineTo ? 2 : in.Command == otCurveTo ? 4 : 0;
      for (int k = 0; k < n; ++k)
        if (Finite(in.Arguments[2 * k]) && Finite(in.Arguments[2 * k + 1]))
          add(in.Arguments[2 * k], in.Arguments[2 * k + 1]);
    }
  }
  if (!(x0 <= x1) || !(y0 <= y1) || !Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) return {};
  // Single precision, as the boxes are kept.
  return TvnFormatingRect(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
}

void TvnSearchDevice::DrawChar(TvnPDState* AState, double AX, double AY, double, double, int ACode,
                               const std::string& ACharName) {
  TvnPDFont* font = AState->Font();
  if (!font) return;
  // The code as the string holds it (the ToUnicode key) and the one the
  // glyph is looked up by.
  uint32_t stringCode = uint32_t(ACode);
  int glyphCode = ACode;
  size_t charPos = FStringPos;
  if (font->IsCIDFont()) {
    if (FStringPos < FString.size()) {
      int processed = 1;
      int32_t code = 0;
      std::string name;
      double w0 = 0, w1 = 0, ox = 0, oy = 0;
      font->GetNextChar(FString, FStringPos, processed, code, name, w0, w1, ox, oy);
      FStringPos += size_t(std::max(processed, 1));
      glyphCode = code;
    }
  } else if (FStringPos < FString.size()) {
    stringCode = uint8_t(FString[FStringPos++]);
  }
  std::u16string text;
  if (font->IsCIDFont()) {
    // Without a ToUnicode value: the collection's map of the CID, else the
    // embedded program's Unicode character map of the glyph, else the code.
    if (ACode != 0) text = TvnGlyphResolver::MappedText(font, stringCode);
    if (text.empty() && ACode != 0) {
      uint32_t u = 0;
      auto* cid = static_cast<TvnPDCIDFont*>(font);
      if (charPos < FString.size()) u = uint32_t(std::max(cid->CharUnicode(FString, charPos), 0));
      if (!u && font->GetEmbeddedFontStream()) u = FGlyphResolver->ProgramUnicode(font, uint32_t(glyphCode));
      text = TvnGlyphResolver::TextOf(nullptr, 0xFFFFFFFFu, u ? int(u) : ACode, std::string());
    }
  } else {
    std::string name = ACharName;
    if (TvnGlyphResolver::MappedText(font, stringCode).empty()) {
      // No name from the PDF's encoding: the program's own encoding may
      // name the glyph, which then gives its text.
      if (name.empty() && font->GetEmbeddedFontStream())
        name = ProgramGlyphName(FGlyphResolver->ProgramFor(font), stringCode);
      text = GlyphNameText(name);
    }
    if (text.empty()) text = TvnGlyphResolver::TextOf(font, stringCode, ACode, name);
  }
  if (text.empty()) return;
  if (FTrimSpaces && stringCode == 32) return;
  Collect(AState, text, GlyphBox(AState, AX, AY, glyphCode, ACharName));
}

void TvnSearchDevice::Collect(TvnPDState* AState, const std::u16string& AText, const TvnFormatingRect& ABox) {
  const bool hasBox = ABox.Width() != 0 && ABox.Height() != 0;
  if (FNewTJ || FTextItems.empty()) {
    ++FTJCount;
    FNewTJ = false;
    if (!FTextItems.empty()) FTextItems.back()->CompleteBoundingRect();
    auto e = std::make_unique<TvnFormatingTextElement>();
    e->Text = AText;
    e->Font = FontFromState(AState);
    if (hasBox) {
      e->BoundingRect = TvnFormatingRect(ABox.X(), ABox.Y() + ABox.Height(), 0, 0);
      e->CharBoundingRect.push_back(ABox);
    } else {
      if (!FTextItems.empty()) {
        const TvnFormatingRect& prev = FTextItems.back()->BoundingRect;
        e->BoundingRect = TvnFormatingRect(prev.Right(), prev.Y(), 0, 0);
      }
      e->CharBoundingRect.emplace_back(e->BoundingRect.X(), e->BoundingRect.Y() - 7, 3.6, 7);
    }
    FTextItems.push_back(std::move(e));
  } else {
    TvnFormatingTextElement& e = *FTextItems.back();
    e.Text += AText;
    e.Font = FontFromState(AState);
    if (hasBox) {
      e.CharBoundingRect.push_back(ABox);
    } else {
      const TvnFormatingRect last = e.CharBoundingRect.back();
      e.CharBoundingRect.emplace_back(last.X() + last.Width(), last.Y(), 3.6, last.Height());
    }
  }
  // A character of several units (a surrogate pair, a ligature) has one
  // box per unit, so the boxes follow the text.
  TvnFormatingTextElement& e = *FTextItems.back();
  while (e.CharBoundingRect.size() < e.Text.size()) e.CharBoundingRect.push_back(e.CharBoundingRect.back());
  FSingleString = true;
}

bool TvnSearchDevice::BeginGroup(TvnPDState*, const TvnGroupParams&) {
  FOuterStrings.emplace_back(std::move(FString), FStringPos);
  FString.clear();
  FStringPos = 0;
  return false;
}

void TvnSearchDevice::EndGroup(TvnPDState*, bool) {
  if (!FOuterStrings.empty()) {
    FString = std::move(FOuterStrings.back().first);
    FStringPos = FOuterStrings.back().second;
    FOuterStrings.pop_back();
  }
  FNewTJ = true;
}
