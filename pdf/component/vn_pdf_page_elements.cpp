// The page-element enumerator: text runs measured from the font metrics
// through the text and current transforms, images placed by their unit
// square, both in points from the top-left corner of a 72-dpi page.
#include "pdf/component/vn_pdf_page_elements.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "pdf/component/limits.h"
#include "pdf/component/vn_ex_pro_pdf_doc.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

void Apply(const TvnPDMatrix& M, double x, double y, double& ox, double& oy) {
  ox = M.M11() * x + M.M21() * y + M.Dx();
  oy = M.M12() * x + M.M22() * y + M.Dy();
}

// Appends the UTF-16 units of a ToUnicode value (one or two units packed
// in the value, a ligature or a surrogate pair).
void AppendUnicode(std::u16string& AText, int64_t AValue) {
  if (AValue <= 0) return;
  if (AValue > 0xFFFF) {
    const auto high = static_cast<char16_t>((AValue >> 16) & 0xFFFF);
    if (high) AText += high;
  }
  AText += static_cast<char16_t>(AValue & 0xFFFF);
}

}  // namespace

const std::unordered_map<uint32_t, char32_t>& TvnEnumElementsDev::ProgramUnicode(TvnPDFont* AFont) {
  auto [it, fresh] = FProgramUnicode.try_emplace(AFont);
  if (!fresh) return it->second;
  TvnStream* program = AFont->GetEmbeddedFontStream();
  if (!program) return it->second;
  std::string data;
  program->Reset();
  program->ReadAll(data);
  program->Reset();
  if (data.empty() || static_cast<int64_t>(data.size()) > kMaxFontProgramSize) return it->second;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()), 0,
                         &face) == 0) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      FT_UInt gid = 0;
      // The first character of each glyph stands for it.
      for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid))
        it->second.try_emplace(gid, static_cast<char32_t>(c));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return it->second;
}

TvnEnumElementsDev::TvnEnumElementsDev(TvnElementTypes AElementTypes, TvnPDFTextType ATextType,
                                       TvnMeasurementUnit AUnit, TvnEnumPageElementCallBack ACallBack)
    : FElementTypes(std::move(AElementTypes)),
      FTextType(ATextType),
      FMMUnit(AUnit),
      FCallBackEvent(std::move(ACallBack)) {
  FUseShadedFill = true;
  FNeedNonText = true;
  FInterpretType3Chars = false;
  FUseDrawChar = true;
  FUseDrawForm = true;
  FUseTillingPatternFill = true;
  // Forms and soft-mask groups run through the interpreter; their text and
  // images are the page's elements.
  FUseNestedContent = true;
  FUpsideDown = true;
  FCIDToGIDNeeded = false;  // raw codes, for the ToUnicode map
}

void TvnEnumElementsDev::StartPage(int AnPage, TvnPDState* AState) {
  FPageNo = AnPage;
  FPageHeight = AState ? std::fabs(AState->PageHeight()) : 0;
  FTextList.clear();
  FInString = false;
}

void TvnEnumElementsDev::BeginString(TvnPDState*, std::string AStr) {
  FRun = TRun();
  FInString = true;
  FIgnoreString = AStr.size() == 1 && AStr[0] == '\x03';
}

void TvnEnumElementsDev::DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                                  const std::string& ACharName) {
  if (!FInString || FIgnoreString || !Wants(etText) || !AState) return;
  TvnPDFont* font = AState->Font();
  if (!font) return;
  if (font->IsCIDFont()) {
    if (ACode == 0) return;
    TvnPDCMapParser* map = font->GetToUnicode();
    int64_t u = map ? map->GetCode(ACode) : -1;
    if (u <= 0 && !map) {
      // No ToUnicode map: the embedded program's own character map, the
      // code taken as the glyph (Identity encodings).
      const auto& program = ProgramUnicode(font);
      uint32_t gid = static_cast<uint32_t>(ACode);
      if (auto* cid = dynamic_cast<TvnPDCIDFont*>(font); cid && cid->HasCIDToGID())
        gid = gid < cid->GetCIDToGID().size() ? cid->GetCIDToGID()[gid] : 0;
      const auto found = program.find(gid);
      if (found != program.end()) u = found->second;
    }
    if (u <= 0) {
      // Still none: the CID through the Unicode map of the font's
      // character collection (Adobe-Japan1 and the like).
      if (auto* cid = dynamic_cast<TvnPDCIDFont*>(font); cid && cid->GetCMap() && ACode > 0 && ACode <= 0xFFFFFF) {
        const TvnPDCMap* cmap = cid->GetCMap();
        const int bytes = cmap->CMapParser() && cmap->IsSingleByteCodeRange(ACode) ? 1
                          : ACode > 0xFFFF                                          ? 3
                                                                                    : 2;
        std::string code;
        for (int i = bytes - 1; i >= 0; --i) code += static_cast<char>((ACode >> (8 * i)) & 0xFF);
        u = cid->CharUnicode(code, 0);
      }
    }
    if (u > 0) {
      if (u > 0xFFFF && u <= 0x10FFFF && !map) {
        u -= 0x10000;
        FRun.Text += static_cast<char16_t>(0xD800 + (u >> 10));
        FRun.Text += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
      } else {
        AppendUnicode(FRun.Text, u);
      }
    } else if (ACode == 32) {
      FRun.Text += u' ';
    } else {
      return;
    }
  } else if (TvnPDCMapParser* map = font->GetToUnicode(); map && map->GetCode(ACode) > 0) {
    AppendUnicode(FRun.Text, map->GetCode(ACode));
  } else {
    // No ToUnicode value: the character the encoding's glyph name stands
    // for (a TrueType font's code is its byte, which is not Unicode above
    // 127: WinAnsi 0x88 is the circumflex), else the code.
    const int32_t named = ACharName.empty() ? 0 : GlyphNameToUnicode(ACharName, false);
    const int32_t u = named > 0 ? named : ACode;
    if (u <= 0) return;
    AppendUnicode(FRun.Text, u);
  }
  // The glyph's box in text space: its advance across, the font's descent
  // to ascent (with the rise) up, then through the text matrix and the CTM.
  const double size = AState->FontSize();
  double ascent = font->GetAscent(), descent = font->GetDescent();
  if (ascent <= 0 || ascent > 2) ascent = 0.8;
  if (descent >= 0 || descent < -1) descent = -0.2;
  double x0 = AX, x1 = AX + ADx, y0 = AY + AState->Rise() + descent * size, y1 = AY + AState->Rise() + ascent * size;
  if (font->WritingMode() == wmVertical) {
    x0 = AX - size / 2, x1 = AX + size / 2;
    y0 = AY + ADy, y1 = AY;
  }
  const TvnPDMatrix& tm = AState->TextMatrix();
  const TvnPDMatrix& ctm = AState->CTM();
  const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (double x : xs)
    for (double y : ys) {
      double ux, uy, dx, dy;
      Apply(tm, x, y, ux, uy);
      Apply(ctm, ux, uy, dx, dy);
      dy = FPageHeight - dy;  // device space has y upwards
      if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
      if (!FRun.Any) {
        FRun.Left = FRun.Right = dx;
        FRun.Top = FRun.Bottom = dy;
        FRun.Any = true;
      }
      FRun.Left = std::min(FRun.Left, dx), FRun.Right = std::max(FRun.Right, dx);
      FRun.Top = std::min(FRun.Top, dy), FRun.Bottom = std::max(FRun.Bottom, dy);
    }
}

void TvnEnumElementsDev::EndString(TvnPDState*) {
  if (FInString && !FIgnoreString && !FRun.Text.empty() && FTextList.size() < kMaxElementTextRuns)
    FTextList.push_back(std::move(FRun));
  FRun = TRun();
  FInString = false;
}

void TvnEnumElementsDev::EndPage() {
  if (!Wants(etText)) return;
  std::vector<TRun> runs = std::move(FTextList);
  FTextList.clear();
  for (TRun& run : runs) {
    auto element = std::make_unique<TvnPDFTextElement>();
    element->Text = std::move(run.Text);
    auto conv = [&](double v) { return PointsToUnit(FMMUnit, v); };
    auto round = [&](double v) {
      const double r = std::round(conv(v));
      return static_cast<int32_t>(std::clamp(r, -2.0e9, 2.0e9));
    };
    element->Rect = {round(run.Left), round(run.Top), round(run.Right), round(run.Bottom)};
    element->X = conv(run.Left);
    element->Y = conv(run.Top);
    element->PageNum = FPageNo;
    if (FCallBackEvent) FCallBackEvent(this, std::move(element), etText, FPageNo);
  }
}

void TvnEnumElementsDev::DrawImage(TvnPDState* AState, TvnPDImage* AImage) {
  if (!Wants(etImage) || !AState || !AImage) return;
  // The unit square of image space through the CTM.
  const TvnPDMatrix& ctm = AState->CTM();
  double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
  for (double x : {0.0, 1.0})
    for (double y : {0.0, 1.0}) {
      double dx, dy;
      Apply(ctm, x, y, dx, dy);
      dy = FPageHeight - dy;
      left = std::min(left, dx), right = std::max(right, dx);
      top = std::min(top, dy), bottom = std::max(bottom, dy);
    }
  auto element = std::make_unique<TvnPDFImageElement>();
  auto conv = [&](double v) { return PointsToUnit(FMMUnit, v); };
  element->X = conv(left);
  element->Y = conv(top);
  element->ScaledWidth = conv(right - left);
  element->ScaledHeight = conv(bottom - top);
  element->Rect = {static_cast<int32_t>(std::lround(std::clamp(element->X, -2.0e9, 2.0e9))),
                   static_cast<int32_t>(std::lround(std::clamp(element->Y, -2.0e9, 2.0e9))),
                   static_cast<int32_t>(std::lround(std::clamp(conv(right), -2.0e9, 2.0e9))),
                   static_cast<int32_t>(std::lround(std::clamp(conv(bottom), -2.0e9, 2.0e9)))};
  element->PageNum = FPageNo;
  // Pixel counts, not lengths.
  const int w = AImage->GetWidth(), h = AImage->GetHeight();
  element->Width = w;
  element->Height = h;
  AImage->SetState(AState);
  TvnMemoryStream* data = element->GetImage();
  try {
    // DCT data goes out as it is (when it is a colour or bilevel JPEG),
    // everything else as a BMP of the decoded image, which the image
    // samples down to its surface cap.
    if (AImage->GetImageType() == stDCT) {
      TvnOutFormat format = ofBMP;
      AImage->SaveToStream(data, true, format);
      element->isJPEG = format == ofJPEG;
    } else {
      AImage->SaveToStream(data);
    }
  } catch (const ExImageError& e) {
    // An image that cannot be decoded is reported without data (the
    // writers write nothing before the image has been decoded) and the
    // page is read with an error, as a drawing of it would be.
    element->isJPEG = false;
    NoteImageError(e.what());
  }
  data->SetPosition(0, soBeginning);
  if (FCallBackEvent) FCallBackEvent(this, std::move(element), etImage, FPageNo);
}

// ---- The component ----

void TvnExProPDFDocument::EnumPageElements(int32_t aPageNumber, const TvnElementTypes& aElementTypes,
                                           TvnMeasurementUnit aMUnit, TvnPDFTextType TextType,
                                           const TvnEnumPageElementCallBack& CallBackEvent) {
  if (!IsLoaded() || !PDDoc()) return;
  CheckPage(aPageNumber);
  TvnEnumElementsDev device(aElementTypes, TextType, aMUnit, CallBackEvent);
  PDDoc()->DisplayPage(&device, aPageNumber, 72.0, 72.0, 0, false, false, false, false);
  NotePageReadErrors(aPageNumber, device);
}

std::unique_ptr<TvnPDFPageElementList> TvnExProPDFDocument::GetPageElements(int32_t APageNo,
                                                                            const TvnElementTypes& ElementTypes,
                                                                            TvnMeasurementUnit MMUnit) {
  auto list = std::make_unique<TvnPDFPageElementList>();
  EnumPageElements(APageNo, ElementTypes, MMUnit, ttLine,
                   [&](TvnEnumElementsDev*, std::unique_ptr<TvnPDFPageElement> AElement, TvnPDFElementType, int32_t) {
                     list->Add(std::move(AElement));
                   });
  return list;
}
