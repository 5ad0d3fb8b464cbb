// Watermark templates and their stamping onto pages through the page
// drawing API: text with page and date variables, images and vector
// shapes, over or under the page content.
#include "pdf/component/vn_pdf_watermark.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <unordered_set>

#include "pdf/component/limits.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/content/limits.h"
#include "pdf/content/vn_bmp_reader.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/filters/dct_image_decoder.h"
#include "pdf/fonts/vn_face_metrics.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_text_shaping.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pdf_utils.h"

// ---- Graphics ----

TvnBitmapGraphic::TvnBitmapGraphic(std::string AFile) : FFile(std::move(AFile)) {
  // Only the width and height of the decoded bitmap are kept here; the graphic stores the file
  // name, not the pixels.
  const TvnRGBBitmap bitmap = ReadBMP(FFile);
  FWidth = bitmap.Width;
  FHeight = bitmap.Height;
}

namespace {

// A decoder over AData; false when the data is no JPEG image it takes.
bool StartJpeg(pdf_filters::DctImageDecoder& ADecoder, const std::string& AData) {
  // The decoder pulls its data through the callback: at counts the bytes handed over, each call
  // gives at most cap more, and 0 once all of AData is used. The pixel cap makes oversized images
  // fail to start.
  size_t at = 0;
  ADecoder.set_max_pixels(static_cast<uint64_t>(kMaxImageSamples));
  return ADecoder.Start([&](uint8_t* buf, size_t cap) {
    const size_t n = std::min(cap, AData.size() - at);
    std::memcpy(buf, AData.data() + at, n);
    at += n;
    return n;
  });
}

// Writes v little-endian into the four bytes at at, as BMP header fields are stored; 54 becomes 36
// 00 00 00.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

// Data that does not decode leaves width and height as the members were initialised; the data
// itself is kept either way.
TvnJPEGGraphic::TvnJPEGGraphic(std::string AData) : FData(std::move(AData)) {
  pdf_filters::DctImageDecoder decoder;
  if (StartJpeg(decoder, FData)) {
    FWidth = decoder.Width();
    FHeight = decoder.Height();
  }
}

// Converts the JPEG into an in-memory 24-bit BMP file; an empty string means it could not be
// decoded or has a component count other than 1, 3 or 4.
std::string TvnJPEGGraphic::ToBitmapFile() const {
  pdf_filters::DctImageDecoder decoder;
  if (!StartJpeg(decoder, FData)) return {};
  const int w = decoder.Width(), h = decoder.Height(), n = decoder.Components();
  if (w <= 0 || h <= 0 || (n != 1 && n != 3 && n != 4)) return {};
  // An Adobe CMYK JPEG stores its samples inverted.
  const bool inverted = n == 4 && decoder.ColorTransform() >= 0;
  // BMP rows are padded to four bytes: w = 5 gives 15 bytes of pixels and a stride of 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  // The 54 bytes are the 14-byte file header plus the 40-byte info header; the zero fill leaves
  // compression and the other unset header fields at 0.
  std::string bmp(54 + stride * static_cast<size_t>(h), '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  // The file size field is clamped to what 32 bits can hold.
  Put32(bmp, 2, static_cast<uint32_t>(std::min<size_t>(bmp.size(), UINT32_MAX)));
  Put32(bmp, 10, 54);
  Put32(bmp, 14, 40);
  Put32(bmp, 18, static_cast<uint32_t>(w));
  Put32(bmp, 22, static_cast<uint32_t>(h));
  bmp[26] = 1, bmp[28] = 24;
  std::vector<uint8_t> row(decoder.RowBytes());
  // A failing row read ends the loop, leaving the rest of the image zero, that is black.
  for (int y = 0; y < h && decoder.ReadRow(row.data()); ++y) {
    // BMP rows run bottom-up, so decoded row y lands in file row h - 1 - y.
    char* out = bmp.data() + 54 + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * n;
      uint8_t r, g, b;
      if (n == 1) {
        r = g = b = p[0];
      } else if (n == 3) {
        r = p[0], g = p[1], b = p[2];
      } else {
        int c = p[0], m = p[1], ye = p[2], k = p[3];
        if (inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        // Plain CMYK to RGB: C 0, M 255, Y 255, K 0 gives R 255, G 0, B 0; any K scales all three
        // down.
        r = static_cast<uint8_t>((255 - c) * (255 - k) / 255);
        g = static_cast<uint8_t>((255 - m) * (255 - k) / 255);
        b = static_cast<uint8_t>((255 - ye) * (255 - k) / 255);
      }
      // Pixels are stored blue, green, red, as 24-bit BMP requires.
      out[3 * x] = static_cast<char>(b), out[3 * x + 1] = static_cast<char>(g), out[3 * x + 2] = static_cast<char>(r);
    }
  }
  return bmp;
}

// ---- Templates ----

void TvnTextWatermarkTemplate::SetFont(const vnFont::TvnFont& AFont) {
  // Copies the eight attributes one by one into the template's own font, the stream pointer
  // included.
  FFont.SetName(AFont.GetName());
  FFont.SetSize(AFont.GetSize());
  FFont.SetStyle(AFont.GetStyle());
  FFont.SetColor(AFont.GetColor());
  FFont.SetEncoding(AFont.GetEncoding());
  FFont.SetFileName(AFont.GetFileName());
  FFont.SetAutoSize(AFont.GetAutoSize());
  FFont.SetStream(AFont.GetStream());
}

// Keeps a copy of its own, of the same kind, so the caller's graphic may go; null clears the image
// and any other kind throws.
void TvnImageWatermarkTemplate::SetImage(const TvnGraphic* AImage) {
  if (!AImage) {
    FImage.reset();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TvnBitmapGraphic*>(AImage)) {
    FImage = std::make_unique<TvnBitmapGraphic>(*bitmap);
  } else if (const auto* jpeg = dynamic_cast<const TvnJPEGGraphic*>(AImage)) {
    FImage = std::make_unique<TvnJPEGGraphic>(*jpeg);
  } else {
    throw EUnsupportedImageError(AImage->ClassName());
  }
}

int32_t TvnCompositeWatermarkTemplate::AddWatermark(TvnWatermarkTemplate* ATemplate) {
  FWatermarkTemplates.push_back(ATemplate);
  // The index of the entry just added; the template is stored as given.
  return Count() - 1;
}

TvnWatermarkTemplate* TvnCompositeWatermarkTemplate::GetWatermarkAt(int32_t AIndex) const {
  // Indexes run 0..Count() - 1; anything else throws EListError.
  if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
  return FWatermarkTemplates[static_cast<size_t>(AIndex)];
}

void TvnCompositeWatermarkTemplate::SetWatermarkAt(int32_t AIndex, TvnWatermarkTemplate* AValue) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
  FWatermarkTemplates[static_cast<size_t>(AIndex)] = AValue;
}

// AX and AY are outputs only: each named position overwrites them, and a position that is not
// named reads the member X or Y converted from AUnit to points. Angles above 270 give the same
// results as 0.
void TvnCustomWatermarkTemplate::CalcPosition(double W, double H, double& AX, double& AY, double AWidth,
                                              double AHeight, TvnMeasurementUnit AUnit, int32_t AAngle) const {
  const double Wd = AWidth, Ht = AHeight;
  const int32_t A = AAngle;
  // The angle bands of both tables: 0, up to 90 (negatives included),
  // 91..180, 181..270, above 270.
  enum { b0, bUpTo90, b180, b270, bAbove } band;
  if (A == 0) band = b0;
  else if (A <= 90) band = bUpTo90;
  else if (A <= 180) band = b180;
  else if (A <= 270) band = b270;
  else band = bAbove;

  switch (HorizPos) {
    case hpLeft:
      switch (band) {
        case b0: AX = 0; break;
        case bUpTo90: AX = 2 * Ht; break;
        case b180: AX = 1.4 * Wd; break;
        case b270: AX = Ht; break;
        case bAbove: AX = 0; break;
      }
      break;
    case hpCenter:
      switch (band) {
        // Example at angle 0: page width 612 and watermark width 100 give AX = 306 - 50 = 256.
        case b0: AX = W / 2 - Wd / 2; break;
        // Exactly 45 and exactly 270 have cases of their own within their bands.
        case bUpTo90: AX = A == 45 ? W / 2 - Wd / 4.5 : W / 2 - Ht / 4; break;
        case b180: AX = W / 2 + Wd / 2; break;
        case b270: AX = A == 270 ? W / 2 + Ht / 2 : W / 2 - Wd / 2; break;
        case bAbove: AX = W / 2 - Wd / 2; break;
      }
      break;
    case hpRight:
      switch (band) {
        case b0: AX = W - Wd; break;
        case bUpTo90: AX = W - Ht; break;
        case b180: case b270: AX = W; break;
        case bAbove: AX = W - Wd; break;
      }
      break;
    default:
      AX = UnitToPoints(AUnit, X);
      break;
  }
  switch (VertPos) {
    case vpTop:
      switch (band) {
        case b0: AY = 0; break;
        case bUpTo90: AY = 2.8 * Ht; break;
        case b180: case b270: AY = -Ht; break;
        case bAbove: AY = 0; break;
      }
      break;
    case vpMiddle:
      switch (band) {
        case b0: AY = H / 2 - Ht / 2; break;
        case bUpTo90: AY = H / 2 + Ht / 2; break;
        case b180: AY = H / 2 - Ht; break;
        case b270: AY = A == 270 ? H / 2 - Wd : H / 2 - Ht / 2; break;
        case bAbove: AY = H / 2 - Ht / 2; break;
      }
      break;
    case vpBottom:
      // Bottom ignores the band except at exactly 270.
      AY = band == b270 && A == 270 ? -Ht : H - Ht;
      break;
    default:
      AY = UnitToPoints(AUnit, Y);
      break;
  }
}

// ---- Text helpers ----

std::vector<std::string> SplitTextLines(const std::string& AText, bool& AHadBreak) {
  // A CR LF pair counts as one break, so "a", CR, LF, "b" gives the lines a and b. A trailing
  // break adds an empty last line, and empty text gives no lines at all.
  AHadBreak = false;
  std::vector<std::string> lines;
  if (AText.empty()) return lines;
  std::string line;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      line.clear();
      AHadBreak = true;
      continue;
    }
    line += c;
  }
  lines.push_back(std::move(line));
  return lines;
}

namespace {

// The lines of a text: breaks at CR LF, LF and CR.
std::vector<std::u16string> SplitUnicodeLines(const std::u16string& AText) {
  // Unlike SplitTextLines, the list starts with one line, so empty text gives one empty line.
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') continue;
    if (c == u'\n' || c == u'\r') {
      lines.emplace_back();
      continue;
    }
    lines.back() += c;
  }
  return lines;
}

// The advance of a shaped line in points. A character that no installed
// face has a glyph for is refused with its code: written, it would show
// as an empty box and read back as nothing.
double ShapedWidth(const std::u16string& ALine, const vnFont::TvnFont& AFont) {
  vnFont::TvnFont shaping = AFont;
  // Shaping runs at size 1000 and is scaled back: advances summing to 5000 pixels for a 12-point
  // font give 5000 x 0.75 x 12 / 1000 = 45 points, 0.75 being 72/96.
  shaping.SetSize(1000);
  double pixels = 0;
  uint32_t missing = 0;
  TvnGlyphInfo::StringAnalyze(ALine, shaping,
                              [&](const std::u16string&, int32_t, int32_t, bool,
                                  std::unique_ptr<TvnGlyphInfoList> AGlyphs) {
                                if (!AGlyphs) return;
                                for (const auto& g : *AGlyphs) {
                                  pixels += g->AdvWidth();
                                  const std::u16string& t = g->Text();
                                  // Only the first glyph with ID 0 is recorded, and only when its
                                  // text starts at or above 0x20, so control characters never
                                  // cause a refusal.
                                  if (g->ID() != 0 || t.empty() || t[0] < 0x20 || missing != 0) continue;
                                  missing = t[0];
                                  // A surrogate pair gives its full code point: D83D DE00 gives
                                  // 0x1F600.
                                  if (t[0] >= 0xD800 && t[0] < 0xDC00 && t.size() > 1)
                                    missing = 0x10000 + ((t[0] - 0xD800u) << 10) + (t[1] - 0xDC00u);
                                }
                              });
  if (missing != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(missing));
    throw vnPDFUtils::EPDFException(std::string("No installed font has a glyph for ") + hex);
  }
  return pixels * 0.75 * AFont.GetSize() / 1000.0;
}

}  // namespace

double WatermarkTextWidth(const std::u16string& AText, const vnFont::TvnFont& AFont) {
  const std::string ansi = vnMethods::WideToAnsi(AText);
  // Text that survives the round trip through the code page is measured by GetFontTextExtent;
  // other text is shaped, and its point width is multiplied by 96/72 to undo the 0.75 in
  // ShapedWidth.
  if (vnMethods::AnsiToWide(ansi) == AText) return GetFontTextExtent(ansi, AFont).Width;
  return ShapedWidth(AText, AFont) * 96 / 72;
}

TvnWatermarkDateTexts WatermarkDateTexts(const std::tm& ATime) {
  static constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
  char buf[96];
  TvnWatermarkDateTexts out;
  // The date is year-month-day with zero padding; the times are 24-hour hh:mm and hh:mm:ss.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ATime.tm_year + 1900, ATime.tm_mon + 1, ATime.tm_mday);
  out.ShortDate = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d", ATime.tm_hour, ATime.tm_min);
  out.ShortTime = buf;
  // The modulo keeps an out-of-range weekday or month field inside the name tables instead of
  // reading past them.
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d", kDays[static_cast<size_t>(ATime.tm_wday) % 7], ATime.tm_mday,
                kMonths[static_cast<size_t>(ATime.tm_mon) % 12], ATime.tm_year + 1900);
  out.LongDate = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", ATime.tm_hour, ATime.tm_min, ATime.tm_sec);
  out.LongTime = buf;
  return out;
}

namespace {

// Only ASCII a to z are folded, so other letters match only in the same case.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// 0-based position of APattern in AText at or after AFrom, letter case
// ignored; npos when none.
size_t FindNoCase(const std::u16string& AText, const std::u16string& APattern, size_t AFrom) {
  // An empty pattern matches nowhere, which keeps ReplaceNoCase from looping on it.
  if (APattern.empty() || AText.size() < APattern.size()) return std::u16string::npos;
  for (size_t i = AFrom; i + APattern.size() <= AText.size(); ++i) {
    size_t k = 0;
    while (k < APattern.size() && Fold(AText[i + k]) == Fold(APattern[k])) ++k;
    if (k == APattern.size()) return i;
  }
  return std::u16string::npos;
}

std::u16string ReplaceNoCase(const std::u16string& AText, const std::u16string& APattern,
                             const std::u16string& AValue) {
  std::u16string out;
  size_t from = 0;
  // The search resumes in AText after each match, so a value that contains the pattern is never
  // searched again.
  for (size_t at; (at = FindNoCase(AText, APattern, from)) != std::u16string::npos; from = at + APattern.size())
    out.append(AText, from, at - from).append(AValue);
  out.append(AText, from, std::u16string::npos);
  return out;
}

// Widens byte by byte, which is right only for ASCII; the callers pass digits and texts built from
// ASCII tables.
std::u16string Wide(const std::string& AAscii) { return std::u16string(AAscii.begin(), AAscii.end()); }

// 1-based position of ASub in AText at or after AStart (1-based); 0 when none.
size_t Pos(const std::u16string& ASub, const std::u16string& AText, size_t AStart) {
  // A start of 0 is taken as 1. Example: Pos(u"<%", u"a<%b", 1) is 2.
  if (AStart < 1) AStart = 1;
  const size_t at = AText.find(ASub, AStart - 1);
  return at == std::u16string::npos ? 0 : at + 1;
}

// Colours hold red in the low byte, then green, then blue.
uint8_t R(uint32_t c) { return static_cast<uint8_t>(c); }
uint8_t G(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t B(uint32_t c) { return static_cast<uint8_t>(c >> 16); }

// W and H of the page as shown for text: exchanged at Rotate 90 and 270.
void PageExtent(TvnPDPage* APage, bool ASwapAnyTurn, double& W, double& H) {
  const TvnPageSize size = APage->GetPageSize();
  W = size.Width;
  H = size.Height;
  const int32_t rotate = APage->GetRotate();
  // With ASwapAnyTurn every rotation but 0 and 360 swaps, 180 included (images); otherwise only 90
  // and 270 swap (text).
  const bool swap = ASwapAnyTurn ? rotate != 0 && rotate != 360 : rotate == 90 || rotate == 270;
  if (swap) std::swap(W, H);
}

// Fill and stroke, stroke only or fill only, by which colours are set.
void PaintByColours(TvnPDPage* APage, bool AStroke, bool AFill) {
  // With neither colour set, the path is still stroked.
  if (AStroke && AFill) APage->FillAndStrokePath();
  else if (AFill) APage->FillPath();
  else APage->StrokePath();
}

void EllipsePath(TvnPDPage* APage, double cx, double cy, double rx, double ry) {
  constexpr double k = 0.5522847498;
  // Four cubic arcs go from (cx, cy + ry) through (cx + rx, cy), (cx, cy - ry) and (cx - rx, cy)
  // back to the start.
  APage->MoveTo(cx, cy + ry);
  APage->CurveTo(cx + rx * k, cy + ry, cx + rx, cy + ry * k, cx + rx, cy);
  APage->CurveTo(cx + rx, cy - ry * k, cx + rx * k, cy - ry, cx, cy - ry);
  APage->CurveTo(cx - rx * k, cy - ry, cx - rx, cy - ry * k, cx - rx, cy);
  APage->CurveTo(cx - rx, cy + ry * k, cx - rx * k, cy + ry, cx, cy + ry);
}

// Pen width, opacity, colours, even-odd rule and painting of a closed
// shape whose path is drawn.
void PaintClosedShape(TvnPDPage* APage, const TvnClosedShapeWatermark& AShape) {
  // A colour equal to kWatermarkNoColor turns that part of the painting off; the even-odd rule is
  // set for every shape.
  const bool stroke = AShape.StrokeColor != kWatermarkNoColor, fill = AShape.Fillcolor != kWatermarkNoColor;
  APage->SetPenWidth(AShape.PenWidth);
  APage->SetOpacity(AShape.OpacityStroke, AShape.OpacityFill);
  if (stroke) APage->SetPenColor(R(AShape.StrokeColor), G(AShape.StrokeColor), B(AShape.StrokeColor));
  if (fill) APage->SetBrushColor(R(AShape.Fillcolor), G(AShape.Fillcolor), B(AShape.Fillcolor));
  APage->SetEvenOddFillMode(true);
  PaintByColours(APage, stroke, fill);
}

}  // namespace

std::u16string TvnCustomPDFDocument::ReplaceVariables(const std::u16string& AText, int32_t APageNo) {
  if (AText.empty()) return AText;
  const int32_t total = PDDoc() ? PDDoc()->GetPageCount() : 0;
  // The built-in variables go first, matched in any case; the clock is read once, so every date
  // variable in one text agrees.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const TvnWatermarkDateTexts dates = WatermarkDateTexts(local);
  std::u16string text = AText;
  text = ReplaceNoCase(text, u"<%PageNo%>", Wide(std::to_string(APageNo)));
  text = ReplaceNoCase(text, u"<%TotPage%>", Wide(std::to_string(total)));
  text = ReplaceNoCase(text, u"<%ShortDate%>", Wide(dates.ShortDate));
  text = ReplaceNoCase(text, u"<%ShortTime%>", Wide(dates.ShortTime));
  text = ReplaceNoCase(text, u"<%LongDate%>", Wide(dates.LongDate));
  text = ReplaceNoCase(text, u"<%LongTime%>", Wide(dates.LongTime));
  if (!OnCalcVariables) return text;

  // Positions are 1-based. A handler whose values hold further variables
  // could grow the text for ever: the scan stops at a call and a length cap.
  int64_t p = -1;
  int32_t calls = 0;
  // Example: in "a<%X%>b" the scan finds f = 2 and e = 5; e - f = 3, so the name is the one
  // character X, the handler's value replaces every <%X%>, and the scan restarts at f to read the
  // value it inserted.
  while (p < static_cast<int64_t>(text.size())) {
    const size_t f = Pos(u"<%", text, static_cast<size_t>(p + 2));
    if (f == 0) break;
    const size_t e = Pos(u"%>", text, f);
    if (e == 0) break;
    // An e - f below 3 means an empty name, as in <%%>; it is stepped over.
    if (e - f < 3) {
      p = static_cast<int64_t>(e);
      continue;
    }
    const size_t inner = Pos(u"<%", text, f + 2);
    // Another opening before the close, as in <%a<%b%>, moves the scan on without a handler call.
    if (inner != 0 && inner < e) {
      p = static_cast<int64_t>(f + 2);
      continue;
    }
    const std::u16string name = text.substr(f + 1, e - f - 2);
    const std::u16string variable = u"<%" + name + u"%>";
    // The two page variables are not offered to the handler; one brought in by a handler's value
    // is left in the text.
    if (variable == u"<%PageNo%>" || variable == u"<%TotPage%>") {
      p = static_cast<int64_t>(e);
      continue;
    }
    if (++calls > kMaxWatermarkVariableCalls || text.size() > kMaxWatermarkTextLength) break;
    std::u16string value;
    OnCalcVariables(this, name, value, APageNo);
    // One call serves every occurrence of the same variable, in any case.
    text = ReplaceNoCase(text, variable, value);
    p = static_cast<int64_t>(f);
  }
  return text;
}

void TvnCustomPDFDocument::InsertWatermark(TvnWatermarkTemplate* ATemplate) {
  if (!PDDoc()) return;
  // All pages, as the range from 1 to the page count.
  InsertWatermark(ATemplate, "1-" + std::to_string(PDDoc()->GetPageCount()));
}

namespace {

// Stamps one template on one page; AOpen holds the composites being
// stamped (a composite listed inside itself is skipped).
class TvnWatermarkPainter {
 public:
  TvnWatermarkPainter(TvnCustomPDFDocument& ADoc, TvnPDDocument& AModel, TvnMeasurementUnit AUnit)
      : FDoc(ADoc), FModel(AModel), FUnit(AUnit) {}

  void Stamp(TvnWatermarkTemplate* ATemplate, int32_t APageNo, int ADepth) {
    if (!ATemplate) return;
    if (auto* composite = dynamic_cast<TvnCompositeWatermarkTemplate*>(ATemplate)) {
      // A composite already being stamped, or one beyond the nesting cap, adds nothing; it is
      // erased afterwards, so the same composite may still appear twice side by side.
      if (ADepth >= kMaxWatermarkNesting || !FOpen.insert(composite).second) return;
      for (int32_t i = 0; i < composite->Count(); ++i) Stamp(composite->GetWatermarkAt(i), APageNo, ADepth + 1);
      FOpen.erase(composite);
      return;
    }
    TvnPDPage* page = FModel.GetPage(APageNo);
    if (!page) return;
    if (auto* text = dynamic_cast<TvnTextWatermarkTemplate*>(ATemplate)) return DrawText(*text, page, APageNo);
    if (auto* image = dynamic_cast<TvnImageWatermarkTemplate*>(ATemplate)) return DrawImage(*image, page);
    if (dynamic_cast<TvnLineWatermarkTemplate*>(ATemplate) || dynamic_cast<TvnCurveWaterMarkTemplate*>(ATemplate) ||
        dynamic_cast<TvnRectangleWatermarkTemplate*>(ATemplate) ||
        dynamic_cast<TvnCircleWaterMarkTemplate*>(ATemplate) ||
        dynamic_cast<TvnEllipseWaterMarkTemplate*>(ATemplate) || dynamic_cast<TvnPolygonWatermark*>(ATemplate)) {
      auto* polygon = dynamic_cast<TvnPolygonWatermark*>(ATemplate);
      if (polygon && polygon->NoOfSides < 3) return;  // no figure to draw
      // Shapes are always drawn over the content; a polygon with fewer than three sides returns
      // before the page's render mode is touched.
      page->SetRenderMode(rmOverLay);
      if (auto* line = dynamic_cast<TvnLineWatermarkTemplate*>(ATemplate)) return DrawLine(*line, page);
      if (auto* curve = dynamic_cast<TvnCurveWaterMarkTemplate*>(ATemplate)) return DrawCurve(*curve, page);
      if (auto* rect = dynamic_cast<TvnRectangleWatermarkTemplate*>(ATemplate)) return DrawRectangle(*rect, page);
      if (auto* circle = dynamic_cast<TvnCircleWaterMarkTemplate*>(ATemplate)) {
        const double r = Pt(circle->Radius);
        EllipsePath(page, Pt(circle->Center.X), Pt(circle->Center.Y), r, r);
        return PaintClosedShape(page, *circle);
      }
      if (auto* ellipse = dynamic_cast<TvnEllipseWaterMarkTemplate*>(ATemplate)) {
        EllipsePath(page, Pt(ellipse->Center.X), Pt(ellipse->Center.Y), Pt(ellipse->MajorRadius),
                    Pt(ellipse->MinorRadius));
        return PaintClosedShape(page, *ellipse);
      }
      // Every other shape has returned, so only a polygon reaches this line.
      DrawPolygon(*polygon, page);
    }
  }

 private:
  double Pt(double AValue) const { return UnitToPoints(FUnit, AValue); }

  void DrawText(const TvnTextWatermarkTemplate& T, TvnPDPage* APage, int32_t APageNo) {
    vnFont::TvnFont font;
    font.SetName(vnMethods::WideToAnsi(vnMethods::AnsiToWide(T.Font().GetName())));
    font.SetSize(T.Font().GetSize());
    font.SetStyle(T.Font().GetStyle());
    font.SetColor(T.Font().GetColor());
    font.SetEncoding(T.FontEncoding);
    const std::u16string text = FDoc.ReplaceVariables(T.Text, APageNo);
    const std::string ansi = vnMethods::WideToAnsi(text);
    // Text that does not come back unchanged from the code page is drawn through composite fonts.
    const bool unicode = vnMethods::AnsiToWide(ansi) != text;
    // The simple font embeds its face's TrueType program; a face it cannot
    // embed is refused before the page changes. (Text outside the code page
    // goes into composite fonts, which embed their faces themselves.)
    if (T.EmbedTrueTypeFonts == tfeFull && !unicode) {
      RefPtr<TvnMemoryStream> program = TvnMemoryStream::Create(EmbeddableTrueTypeProgram(font));
      font.SetStream(program.get());
    }

    OpenTextLayer(APage, APageNo, T.Overlay ? rmOverLay : rmUnderLay);
    // The pen takes StrokeColor and the brush the font's colour; the text render mode is clamped
    // to 0..2.
    APage->SetPenColor(R(T.StrokeColor), G(T.StrokeColor), B(T.StrokeColor));
    const vnFont::TColor textColor = vnFont::ColorToRGB(font.GetColor());
    APage->SetBrushColor(R(textColor), G(textColor), B(textColor));
    APage->SetOpacity(T.OpacityStroke, T.OpacityStroke);
    APage->SetTextRenderMode(static_cast<TTextRenderMode>(std::clamp<int>(T.RenderMode, 0, 2)));
    double W = 0, H = 0;
    PageExtent(APage, false, W, H);

    // The font that measures the text: the document's font for the
    // description, which the page's writer then writes in.
    TvnPD8bitFont& measure = *FModel.GetWriterFonts()->SimpleFont(FModel.GetBaseDoc(), font);
    if (unicode) return DrawUnicodeText(T, font, APage, text, measure, W, H);
    bool hadBreak = false;
    const std::vector<std::string> lines = SplitTextLines(ansi, hadBreak);
    double width = 0;
    // With line breaks the width is that of the widest line; the height is the number of lines
    // times the height of the whole text.
    if (hadBreak) {
      for (const std::string& line : lines) width = std::max(width, measure.GetWidth(line, font));
    } else {
      width = measure.GetWidth(ansi, font);
    }
    const double height = static_cast<double>(lines.size()) * measure.GetHeight(ansi, font);
    double x = T.X, y = T.Y;
    T.CalcPosition(W, H, x, y, width, height, FUnit, T.Angle);
    // With FFlag set, the computed position is discarded for the template's X and Y moved by fixed
    // offsets.
    if (FDoc.FFlag) {
      x = T.X + 20;
      y = T.Y + 18;
    }
    APage->TextOut(text, font, x, y, T.WritingMode, T.Angle);
  }

  // Opens the layer a text watermark draws in: a layer of its own, or, while
  // the document shares layers (a form being flattened), the one opened on
  // the page before when it has the same render mode. Every text sets the
  // colours, opacity and text mode it draws with, and leaves the graphics
  // state as it found it, so texts can follow one another in one layer.
  void OpenTextLayer(TvnPDPage* APage, int32_t APageNo, TRenderMode AMode) {
    if (FDoc.FShareWatermarkLayers) {
      // The first text on a page records its mode; a later text with the same mode stays in that
      // layer, while a different mode opens a new layer and records it. Example on page 2:
      // overlay, overlay, underlay opens two layers.
      auto [it, opened] = FDoc.FWatermarkLayers.try_emplace(APageNo, static_cast<int32_t>(AMode));
      if (!opened && it->second == static_cast<int32_t>(AMode)) return;
      it->second = static_cast<int32_t>(AMode);
    }
    APage->SetRenderMode(AMode);
  }

  // Text the simple font's code page cannot hold: each line written in
  // composite fonts of the faces that cover its characters (the font's
  // own face, else fontconfig's fallbacks), so that it reads back.
  void DrawUnicodeText(const TvnTextWatermarkTemplate& T, const vnFont::TvnFont& AFont, TvnPDPage* APage,
                       const std::u16string& AText, TvnPD8bitFont& AMeasure, double W, double H) {
    const std::vector<std::u16string> lines = SplitUnicodeLines(AText);
    double width = 0;
    // The widest shaped line sets the width, and ShapedWidth throws on an uncovered character
    // before any line is written; every line is as high as the measuring font's A.
    for (const std::u16string& line : lines) width = std::max(width, ShapedWidth(line, AFont));
    const double lineHeight = AMeasure.GetHeight("A", AFont);
    double x = T.X, y = T.Y;
    T.CalcPosition(W, H, x, y, width, static_cast<double>(lines.size()) * lineHeight, FUnit, T.Angle);
    if (FDoc.FFlag) {
      x = T.X + 20;
      y = T.Y + 18;
    }
    // Later lines go down the page, turned with the text.
    const double a = vnMethods::NormalizeAngle(T.Angle) * std::numbers::pi / 180;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Line i is i font sizes further along the turned vertical: at angle 0 with a 12-point font
      // the second line sits at y + 12, at 90 at x + 12. An empty line draws nothing but keeps its
      // step.
      const double step = static_cast<double>(i) * AFont.GetSize();
      if (!lines[i].empty())
        APage->UniCodeTextOut(lines[i], AFont, x + step * std::sin(a), y + step * std::cos(a), T.WritingMode, T.Angle);
    }
  }

  void DrawImage(const TvnImageWatermarkTemplate& T, TvnPDPage* APage) {
    const TvnGraphic* image = T.Image();
    if (!image) return;  // nothing to place
    std::string bmp = image->ToBitmapFile();
    // A graphic that cannot be turned into a bitmap file draws nothing.
    if (bmp.empty()) return;
    APage->SetRenderMode(T.Overlay ? rmOverLay : rmUnderLay);
    // Strokes stay opaque; only the fill opacity comes from the template.
    APage->SetOpacity(100, T.OpacityFill);
    double W = 0, H = 0;
    PageExtent(APage, true, W, H);
    // A size of 0 means the image's own pixel size converted to points.
    const double width = T.Width != 0 ? Pt(T.Width) : UnitToPoints(muPixels, image->Width());
    const double height = T.Height != 0 ? Pt(T.Height) : UnitToPoints(muPixels, image->Height());
    double x = T.X, y = T.Y;
    T.CalcPosition(W, H, x, y, width, height, FUnit, T.Angle);
    RefPtr<TvnMemoryStream> stream = TvnMemoryStream::Create(std::move(bmp));
    // The stream is a bitmap file whatever kind the template holds: JPEG
    // images are decoded into one.
    APage->InsertImage(x, y, stream.get(), ofBMP, T.FInLine, width, height, T.Angle,
                       static_cast<TvnImageOutFormat>(std::clamp<int>(T.OutputImageFormat, 0, 2)));
  }

  void DrawLine(const TvnLineWatermarkTemplate& T, TvnPDPage* APage) {
    APage->SetPenColor(R(T.StrokeColor), G(T.StrokeColor), B(T.StrokeColor));
    APage->SetOpacity(T.OpacityStroke, 100);
    APage->SetPenWidth(T.PenWidth);
    APage->MoveTo(Pt(T.InitialPoint.X), Pt(T.InitialPoint.Y));
    APage->LineTo(Pt(T.EndPoint.X), Pt(T.EndPoint.Y));
    APage->StrokePath();
  }

  void DrawCurve(const TvnCurveWaterMarkTemplate& T, TvnPDPage* APage) {
    // A control point at (0, 0) counts as unset: the first falls back to the start point, else the
    // second to the end point; when both are zero only the first is replaced.
    auto zero = [](const TvnPoint& p) { return p.X == 0 && p.Y == 0; };
    const TvnPoint *c1 = &T.FirstControlPoint, *c2 = &T.SecondControlPoint;
    if (zero(T.FirstControlPoint)) c1 = &T.InitialPoint;
    else if (zero(T.SecondControlPoint)) c2 = &T.EndPoint;
    APage->MoveTo(Pt(T.InitialPoint.X), Pt(T.InitialPoint.Y));
    APage->CurveTo(Pt(c1->X), Pt(c1->Y), Pt(c2->X), Pt(c2->Y), Pt(T.EndPoint.X), Pt(T.EndPoint.Y));
    // Pen width, opacity and colour are set after the path is built but before it is stroked.
    APage->SetPenWidth(T.PenWidth);
    APage->SetOpacity(T.OpacityStroke, 100);
    APage->SetPenColor(R(T.StrokeColor), G(T.StrokeColor), B(T.StrokeColor));
    APage->StrokePath();
  }

  void DrawRectangle(const TvnRectangleWatermarkTemplate& T, TvnPDPage* APage) {
    // Always filled and stroked: without a fill colour the brush takes the
    // colour bytes of "no colour", white.
    APage->SetPenColor(R(T.StrokeColor), G(T.StrokeColor), B(T.StrokeColor));
    APage->SetBrushColor(R(T.Fillcolor), G(T.Fillcolor), B(T.Fillcolor));
    APage->SetOpacity(T.OpacityStroke, T.OpacityFill);
    APage->SetPenWidth(T.PenWidth);
    APage->Rectangle(Pt(T.InitialPoint.X), Pt(T.InitialPoint.Y), Pt(T.EndPoint.X), Pt(T.EndPoint.Y));
    APage->FillAndStrokePath();
  }

  void DrawPolygon(const TvnPolygonWatermark& T, TvnPDPage* APage) {
    // Sides are capped at kMaxWatermarkPolygonSides; each vertex lies SideLength / 2 / tan(pi / n)
    // points from the centre.
    const int32_t n = std::min(T.NoOfSides, kMaxWatermarkPolygonSides);
    const double radius = Pt(T.SideLength) / 2 / std::tan(std::numbers::pi / n);
    const double cx = Pt(T.Center.X), cy = Pt(T.Center.Y);
    // The first vertex is at angle 90 degrees, offset (0, -radius) from the centre, and i = n
    // repeats it to close the outline; n = 4 gives vertices at 90, 180, 270 and 360 degrees.
    for (int32_t i = 0; i <= n; ++i) {
      const double t = (i % n) * 2 * std::numbers::pi / n + std::numbers::pi / 2;
      const double x = cx + radius * std::cos(t), y = cy - radius * std::sin(t);
      if (i == 0) APage->MoveTo(x, y);
      else APage->LineTo(x, y);
    }
    PaintClosedShape(APage, T);
  }

  TvnCustomPDFDocument& FDoc;
  TvnPDDocument& FModel;
  TvnMeasurementUnit FUnit;
  std::unordered_set<const TvnCompositeWatermarkTemplate*> FOpen;
};

}  // namespace

void TvnCustomPDFDocument::InsertWatermark(TvnWatermarkTemplate* ATemplate, const std::string& APageRange) {
  TvnPDDocument* model = PDDoc();
  if (!model) return;
  // The range is parsed before the null-template check; all listed pages share one painter and are
  // stamped in list order.
  const TvnPageNumbers pages = ParsePageRange(APageRange, model->GetPageCount());
  if (!ATemplate) return;
  TvnWatermarkPainter painter(*this, *model, FMeasurementUnit);
  for (int32_t pageNo : pages) painter.Stamp(ATemplate, pageNo, 0);
}
