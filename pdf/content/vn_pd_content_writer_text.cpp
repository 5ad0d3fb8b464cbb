// Text of the content writer: simple-font text (Windows-1252 bytes) and
// shaped Unicode text in composite fonts, one text object per line.
#include <cmath>
#include <numbers>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/content/vn_pd_writable_page.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using vnContentWriter::Fixed;

namespace {

// Three number forms for the operators: N (vnMethods::FormatNumber) for Td positions and the clip
// rectangle, F3 with three decimals for matrix entries, F8 with eight decimals for the Tc spacing.
std::string N(double v) { return vnMethods::FormatNumber(v); }
std::string F3(double v) { return Fixed(v, 3); }
std::string F8(double v) { return Fixed(v, 8); }

// Raw gives the bytes that are measured (widths, character spacing, decoration); Escaped goes
// between the parentheses of the Tj string.
struct TLine {
  std::u16string Raw;      // as shown
  std::u16string Escaped;  // with "\(", "\)" and "\\"
};

// Lines of a text: BS, LF, FF and CR dropped, a tab as eight spaces; a line
// ends at LF, at a CR not followed by LF, and at the end (a text ending in
// LF has a last, empty line; an empty text has none).
std::vector<TLine> SplitTextLines(const std::u16string& AText) {
  // An empty text never enters the loop, so it yields no lines at all.
  std::vector<TLine> lines;
  TLine line;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    // A line is pushed at the end of the loop only when its last character is seen; a case that
    // ends with continue has to push for itself.
    const bool last = i + 1 == AText.size();
    switch (c) {
      // A tab adds eight spaces to both forms, so widths and decoration count all eight of them.
      case 9:
        line.Raw += u"        ";
        line.Escaped += u"        ";
        break;
      // BS and FF break instead of continuing, so a text such as "a\b" still pushes its pending
      // line "a" at the end.
      case 8:
      case 12:
        break;
      case 10:
        lines.push_back(std::move(line));
        line = {};
        // The continue skips the push at the loop's end, so a final LF pushes the extra empty line
        // here: "ab\n" gives "ab" and "".
        if (last) lines.push_back({});
        continue;
      case 13:
        // In a CR LF pair the CR adds nothing and the LF ends the line: "a\r\nb" gives "a" and
        // "b".
        if (i + 1 < AText.size() && AText[i + 1] == 10) break;
        lines.push_back(std::move(line));
        line = {};
        // A final CR ends its line without an empty one after it: "a\r" gives only "a", unlike
        // "a\n".
        continue;
      case '(':
      case ')':
      case '\\':
        line.Raw += c;
        line.Escaped += u'\\';
        line.Escaped += c;
        break;
      default:
        line.Raw += c;
        line.Escaped += c;
        break;
    }
    if (last) lines.push_back(std::move(line));
  }
  return lines;
}

// Each piece of text for the simple font is turned into bytes here, both for the Tj strings and
// for measuring.
std::string Ansi(const std::u16string& AText) { return vnMethods::WideToAnsi(AText); }

// The face key of a composite font: the file and face index.
std::string FaceKey(const std::string& AFile, int32_t AIndex) { return AFile + "#" + std::to_string(AIndex); }

// Returns the text form of an integer or real object; null or any other object gives empty, which
// the width check treats as a mismatch.
std::string Number(const TvnPDBaseObject* AObject) {
  if (!AObject) return {};
  if (AObject->IsInteger()) return std::to_string(static_cast<const TvnPDInteger*>(AObject)->GetValue());
  if (AObject->IsReal()) return N(static_cast<const TvnPDReal*>(AObject)->GetValue());
  return {};
}

// A font of the page that writes text exactly as AFont would: same base
// font, WinAnsiEncoding without differences, no program, the same widths.
// Its widths are never changed: text already on the page uses them.
std::string EquivalentPageFont(TvnPDDictionary* AResources, const TvnPD8bitFont& AFont) {
  TvnPDBaseObject* fonts = AResources ? AResources->LookUp("Font") : nullptr;
  // Only a writer font that uses WinAnsiEncoding can match; otherwise, and when the page has no
  // Font dictionary, there is no equivalent.
  if (!fonts || !fonts->IsDict() || AFont.GetFontEncoding() != "WinAnsiEncoding") return {};
  auto* d = static_cast<TvnPDDictionary*>(fonts);
  for (size_t i = 0; i < d->GetLength(); ++i) {
    TvnPDBaseObject* v = d->GetValue(i);
    if (!v || !v->IsDict()) continue;
    auto* f = static_cast<TvnPDDictionary*>(v);
    TvnPDBaseObject* base = f->LookUp("BaseFont");
    TvnPDBaseObject* enc = f->LookUp("Encoding");
    TvnPDBaseObject* sub = f->LookUp("Subtype");
    // The candidate must have the same BaseFont name and an Encoding that is the name
    // WinAnsiEncoding; an encoding of any other form is skipped.
    if (!base || !base->IsName(AFont.GetName()) || !enc || !enc->IsName("WinAnsiEncoding")) continue;
    if (!sub || !(sub->IsName("TrueType") || sub->IsName("Type1"))) continue;
    TvnPDBaseObject* fdo = f->LookUp("FontDescriptor");
    if (fdo && fdo->IsDict()) {
      auto* fd = static_cast<TvnPDDictionary*>(fdo);
      // A descriptor that carries any font program rules the candidate out; a missing descriptor,
      // or one that is not a dictionary, does not.
      if (fd->LookUp("FontFile") || fd->LookUp("FontFile2") || fd->LookUp("FontFile3")) continue;
    }
    // FirstChar 32 through LastChar 255 means 255 - 32 + 1 = 224 widths, the length the next check
    // requires.
    if (f->LookUpInt("FirstChar", -1) != 32 || f->LookUpInt("LastChar", -1) != 255) continue;
    TvnPDBaseObject* wo = f->LookUp("Widths");
    if (!wo || !wo->IsArray() || static_cast<TvnPDArray*>(wo)->GetLength() != 224) continue;
    auto* w = static_cast<TvnPDArray*>(wo);
    bool same = true;
    // Each width from code 32 to 255 must lie within 0.5 of the writer font's width: 278 against
    // 278.4 passes, 277 against 278 ends the loop.
    for (int c = 32; c <= 255 && same; ++c) {
      TvnPDBaseObject* e = w->Get(static_cast<size_t>(c - 32));
      const std::string text = Number(e);
      if (text.empty()) {
        same = false;
        break;
      }
      same = std::fabs(vnMethods::StrToFloatDot(text) - AFont.GetWrittenWidth(c)) < 0.5;
    }
    // The first matching entry in dictionary order is used.
    if (same) return d->GetKey(i);
  }
  return {};
}

// The resource name under which the page refers to object ANumber, or empty.
std::string PageFontTag(TvnPDDictionary* AResources, uint32_t ANumber) {
  TvnPDBaseObject* fonts = AResources ? AResources->LookUp("Font") : nullptr;
  if (!fonts || !fonts->IsDict()) return {};
  auto* d = static_cast<TvnPDDictionary*>(fonts);
  for (size_t i = 0; i < d->GetLength(); ++i) {
    // Only entries that are stored as indirect references are compared; a font dictionary written
    // straight into the resources is never found.
    TvnPDBaseObject* ref = d->GetValueRefObj(i);
    if (ref && ref->IsIndirectRef() && ref->GetObjNumber() == ANumber) return d->GetKey(i);
  }
  return {};
}

template <class TFont>
std::string NameFont(TvnPDWritablePage& APage, TFont& AFont) {
  TvnPDResource* res = APage.GetResource();
  // The font dictionary is built on first use, under a fresh resource name of this page, or
  // "PPFnt1" if the page has no resource object.
  if (!AFont.BaseObject()) {
    AFont.SetTag(res ? res->GetResourceName(resFont) : std::string("PPFnt1"));
    AFont.CreateFontDict();
  }
  TvnPDBaseObject* dict = AFont.BaseObject();
  // A dictionary with no object number cannot be referenced from the page, so the empty tag makes
  // the callers write nothing.
  if (!dict || dict->IsDirect()) return {};
  // If the page already refers to this object, its existing name is reused and no second entry is
  // added.
  std::string tag = PageFontTag(APage.GetResourceDict(), dict->GetObjNumber());
  if (!tag.empty()) return tag;
  tag = AFont.GetTag();
  TvnPDDictionary* resources = APage.GetResourceDict();
  TvnPDBaseObject* fonts = resources ? resources->LookUp("Font") : nullptr;
  // The font's own tag is kept on a later page unless that name is already in use there; in that
  // case a fresh name is taken.
  if (tag.empty() || (fonts && fonts->IsDict() && static_cast<TvnPDDictionary*>(fonts)->LookupRefObj(tag)))
    tag = res ? res->GetResourceName(resFont) : std::string("PPFnt1");
  APage.AddResource(resFont, tag, dict);
  return tag;
}

}  // namespace

std::string NameWriterFont(TvnPDWritablePage& APage, TvnPD8bitFont& AFont) { return NameFont(APage, AFont); }
std::string NameWriterFont(TvnPDWritablePage& APage, TvnPDCIDFont& AFont) { return NameFont(APage, AFont); }

// Made on first use; both text paths take their fonts from this one set, so a description or face
// seen before reuses its existing font object.
const std::shared_ptr<TvnPDWriterFonts>& TvnPDContentStream::WriterFonts() {
  if (!FWriterFonts) FWriterFonts = std::make_shared<TvnPDWriterFonts>();
  return FWriterFonts;
}

void TvnPDContentStream::DrawDecorationLine(double AX, double AY, double AOffset, double AThickness, double AWidth,
                                            vnFont::TColor AColor) {
  const vnFont::TColor rgb = vnFont::ColorToRGB(AColor);
  // The colour is split into its low, middle and third bytes as red, green and blue: 0x0000FF
  // gives 255, 0, 0.
  SetPenColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  SetPenWidth(AThickness);
  MoveTo(AX, AY + AOffset);
  LineTo(AX + AWidth, AY + AOffset);
  StrokePath();
}

// The text objects of TextOut and of its clipped form.
void TvnPDContentStream::WriteText(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                                   const TvnPDRect* AClipRect, TvnWritingMode AWritingMode, int32_t AAngle) {
  TvnPDWritablePage* page = Page();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  if (!page || !doc) return;
  // One font for the description in the whole document: a page of its
  // own would write the font, and its program, once per page.
  TvnPD8bitFont& font = *WriterFonts()->SimpleFont(doc, AFont);
  // A font with no name could not be made, and nothing is written.
  if (font.GetName().empty()) return;
  EnsureResources();
  std::string tag;
  // Only unclipped text may borrow an equivalent font already on the page; clipped text always
  // uses the writer's own font.
  if (!AClipRect) tag = EquivalentPageFont(page->GetResourceDict(), font);
  if (tag.empty()) tag = NameWriterFont(*page, font);
  if (tag.empty()) return;
  const int32_t s = AFont.GetSize();
  // h, measured over the whole text, is the step between characters in vertical text and between
  // lines in angled text.
  const double h = font.GetHeight(Ansi(AText), AFont);
  const int32_t angle = vnMethods::NormalizeAngle(AAngle);
  const int32_t rotate = PageRotate();
  const double a = angle * std::numbers::pi / 180;
  std::string clip;
  // The clip opens a q for each text object; the "ET Q" in end closes it, so one object's clip
  // never reaches the next.
  if (AClipRect)
    clip = "q " + N(AClipRect->Left()) + " " + N(AClipRect->Top()) + " " + N(AClipRect->Right()) + " " +
           N(AClipRect->Bottom()) + " re W n\r\n";
  const std::string end = AClipRect ? "ET Q\r\n" : "ET\r\n";
  // Where a line object stands: on an unturned page its own position; on a
  // turned one a rotation matrix to it (kept inside q ... Q with the
  // object), and the object at 0 0.
  auto open = [&](double x, double y, std::string& pos) {
    // With a clip, the rotation matrix goes inside the clip's own q, which is why close adds a Q
    // only for unclipped text.
    std::string text = AClipRect ? clip : std::string();
    double px, py;
    // MapPoint gives the point in page space; on a turned page that point becomes the translation
    // of the cm, and the text starts at 0 0.
    MapPoint(x, y, px, py);
    if (rotate != 0) {
      if (!AClipRect) text += "q\r\n";
      const double r = rotate * std::numbers::pi / 180;
      text += F3(std::cos(r)) + " " + F3(std::sin(r)) + " " + F3(-std::sin(r)) + " " + F3(std::cos(r)) + " " +
              F3(px) + " " + F3(py) + " cm\r\n";
      px = py = 0;
    }
    pos = N(px) + " " + N(py);
    return text;
  };
  auto close = [&] { return std::string(rotate != 0 && !AClipRect ? "Q\r\n" : ""); };
  // The baseline lies 0.75 of the size below AY: with AY 100 and size 12 it is 91.
  const double x0 = AX, y0 = std::fabs(AY - 0.75 * s);
  const bool underline = AFont.GetStyle() & vnFont::fsUnderline, strike = AFont.GetStyle() & vnFont::fsStrikeOut;
  auto decorate = [&](double x, double y, double width) {
    // The underline lies 0.1 of the size below the baseline and the strike-out 0.28 above it, both
    // 0.05 thick: at size 12 that is 1.2 below and 0.6 thick.
    if (underline) DrawDecorationLine(x, y, -0.1 * s, 0.05 * s, width, AFont.GetColor());
    if (strike) DrawDecorationLine(x, y, 0.28 * s, 0.05 * s, width, AFont.GetColor());
  };

  // Every character's object, with Tc at 0, is gathered in pending and emitted in one call after
  // the loop.
  if (AWritingMode == wmVertical) {
    // One object per character, downwards.
    std::string pending;
    double x = x0, y = y0;
    for (char16_t c : AText) {
      std::u16string one(1, c);
      std::u16string escaped = (c == '(' || c == ')' || c == '\\') ? u"\\" + one : one;
      std::string pos;
      pending += open(x, y, pos) + "BT\r\n" + F8(0) + " Tc\r\n0 Tw 100 Tz " + std::to_string(s) + " TL\r\n/" + tag +
                 " " + std::to_string(s) + " Tf\r\n" + pos + " Td\r\n(" + Ansi(escaped) + ") Tj\r\n" + end + close();
      // Spaces get no underline or strike-out.
      if (c != 32) decorate(x, y, font.GetWidth(Ansi(one), AFont));
      // At angle 0 the step is straight down by h; any other angle moves along the turned downward
      // direction.
      x += h * std::sin(a);
      y -= h * std::cos(a);
    }
    Emit(pending);
    return;
  }
  const std::vector<TLine> lines = SplitTextLines(AText);
  if (angle != 0) {
    // Angled lines: the baseline turned about the text's upper-left corner.
    double x = AX + 0.75 * s * std::sin(a), y = AY - 0.75 * s * std::cos(a);
    for (const TLine& line : lines) {
      std::string pos;
      std::string text = open(x, y, pos);
      // The "x y" position text is split back into its two numbers so that they can be the
      // translation part of the Tm matrix.
      std::string at = pos.substr(0, pos.find(' ')), at2 = pos.substr(pos.find(' ') + 1);
      text += "BT\r\n/" + tag + " " + std::to_string(s) + " Tf\r\n" + F3(std::cos(a)) + " " + F3(std::sin(a)) + " " +
              F3(-std::sin(a)) + " " + F3(std::cos(a)) + " " + F3(vnMethods::StrToFloatDot(at)) + " " +
              F3(vnMethods::StrToFloatDot(at2)) + " Tm \r\n(" + Ansi(line.Escaped) + ") Tj\r\n" + end + close();
      Emit(text);
      y -= h * std::cos(a);
      x += h * std::sin(a);
    }
    return;
  }
  double y = y0;
  // Unturned lines sit s points apart, starting from the baseline y0.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) y -= s;
    const std::string bytes = Ansi(lines[i].Raw);
    // Tc is half of what GetPDFCharSpacing gives for the line's raw bytes.
    const double tc = font.GetPDFCharSpacing(bytes, AFont) / 2;
    std::string pos;
    std::string text = open(x0, y, pos);
    text += "BT\r\n" + F8(tc) + " Tc\r\n0 Tw 100 Tz " + std::to_string(s) + " TL\r\n/" + tag + " " +
            std::to_string(s) + " Tf\r\n" + pos + " Td\r\n(" + Ansi(lines[i].Escaped) + ") Tj\r\n" + end + close();
    Emit(text);
    // The decoration is measured on the unescaped bytes, so an added backslash never widens it;
    // empty lines get none.
    if (!lines[i].Raw.empty()) decorate(x0, y, font.GetWidth(bytes, AFont));
  }
}

void TvnPDContentStream::TextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                                 TvnWritingMode AWritingMode, int32_t AAngle) {
  // Without a clip rectangle the text may reuse an equivalent font of the page.
  WriteText(AText, AFont, AX, AY, nullptr, AWritingMode, AAngle);
}

void TvnPDContentStream::TextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                                 const TvnPDRect& AClipRect, TvnWritingMode AWritingMode, int32_t AAngle) {
  // A clipped call always uses the writer's font and wraps each object in its own q ... Q.
  WriteText(AText, AFont, AX, AY, &AClipRect, AWritingMode, AAngle);
}

void TvnPDContentStream::TextOutEx(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                                   bool AIsComplex, const TvnGlyphInfoList& AGlyphInfoList,
                                   TvnWritingMode AWritingMode, int32_t AAngle) {
  (void)AIsComplex;
  TvnPDWritablePage* page = Page();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  // An empty glyph list writes nothing; the face is taken from the first glyph.
  if (!page || !doc || AGlyphInfoList.empty()) return;
  std::string file = AGlyphInfoList[0]->FontFile();
  int32_t index = AGlyphInfoList[0]->FaceIndex();
  // Glyphs that name no font file fall back to the system font that matches the name and the bold
  // and italic style.
  if (file.empty()) {
    const TvnSystemFontFile found =
        FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic);
    file = found.Path;
    index = found.FaceIndex;
  }
  // One font per face in the document, whatever page it is first used on.
  const std::string key = FaceKey(file, index);
  TvnPDCIDFont* font = WriterFonts()->Find(key);
  // The AFont passed here is used only when the face is first seen; later calls for the same key
  // reuse that object as it is.
  if (!font) font = WriterFonts()->Add(key, std::make_unique<TvnPDCIDFont>(doc, nullptr, AFont, file, index));
  if (font->GetName().empty()) return;
  EnsureResources();
  const std::string tag = NameWriterFont(*page, *font);
  if (tag.empty()) return;
  // The page's resource object is stored before the glyphs are recorded and the CID font
  // dictionary is brought up to date.
  FPageResource = page->GetResource();
  font->ProcessUniscribe(AText, AGlyphInfoList);
  font->UpdateCIDFontDict();

  std::string hex;
  // Each glyph ID becomes four hex digits, 0x2A giving "002A"; vertical mode cuts the string back
  // into four-digit pieces.
  for (const auto& g : AGlyphInfoList) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", g->ID());
    hex += buf;
  }
  const int32_t s = AFont.GetSize();
  const int32_t angle = vnMethods::NormalizeAngle(AAngle);
  const int32_t rotate = PageRotate();
  const double a = angle * std::numbers::pi / 180;
  // Unlike WriteText, every object here has its own q ... Q on a turned page, since there is no
  // clip to share.
  auto object = [&](double x, double y, const std::string& AHex, bool AAngled) {
    double px, py;
    MapPoint(x, y, px, py);
    std::string text;
    if (rotate != 0) {
      const double r = rotate * std::numbers::pi / 180;
      text += "q\r\n" + F3(std::cos(r)) + " " + F3(std::sin(r)) + " " + F3(-std::sin(r)) + " " + F3(std::cos(r)) +
              " " + F3(px) + " " + F3(py) + " cm\r\n";
      px = py = 0;
    }
    if (AAngled) {
      text += "BT\r\n/" + tag + " " + std::to_string(s) + " Tf\r\n" + F3(std::cos(a)) + " " + F3(std::sin(a)) + " " +
              F3(-std::sin(a)) + " " + F3(std::cos(a)) + " " + F3(px) + " " + F3(py) + " Tm \r\n<" + AHex +
              "> Tj\r\nET\r\n";
    } else {
      text += "BT\r\n" + F8(0) + " Tc\r\n0 Tw 100 Tz " + std::to_string(s) + " TL\r\n/" + tag + " " +
              std::to_string(s) + " Tf\r\n" + N(px) + " " + N(py) + " Td\r\n<" + AHex + "> Tj\r\nET\r\n";
    }
    if (rotate != 0) text += "Q\r\n";
    return text;
  };
  if (AWritingMode == wmVertical) {
    // One glyph per object, downwards by the line height.
    std::string pending;
    // Vertical glyphs start a whole size below AY and step down by s; x stays fixed and the angle
    // is not applied.
    double x = AX, y = std::fabs(AY - s);
    for (size_t i = 0; i < AGlyphInfoList.size(); ++i) {
      pending += object(x, y, hex.substr(i * 4, 4), false);
      y -= s;
    }
    Emit(pending);
    return;
  }
  if (angle != 0) {
    // The whole glyph run is one object whose origin lies s along the turned downward direction;
    // at 90 degrees it is (AX + s, AY).
    Emit(object(AX + s * std::sin(a), AY - s * std::cos(a), hex, true));
    return;
  }
  Emit(object(AX, std::fabs(AY - s), hex, false));
}

void TvnPDContentStream::UniCodeTextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX,
                                        double AY, TvnWritingMode AWritingMode, int32_t AAngle) {
  // The caller's font stays as it is; the runs are written in a copy.
  vnFont::TvnFont font = AFont;
  // Shaping at size 1000 gives advances per 1000 units, which flush scales to the real size.
  vnFont::TvnFont shaping = AFont;
  shaping.SetSize(1000);
  double x = AX, y = AY;
  const double a = vnMethods::NormalizeAngle(AAngle) * std::numbers::pi / 180;
  std::u16string pendingText;
  TvnGlyphInfoList pending;
  std::string pendingKey;
  bool pendingComplex = false;
  auto flush = [&] {
    if (pending.empty()) return;
    TextOutEx(pendingText, font, x, y, pendingComplex, pending, AWritingMode, AAngle);
    // Advance by what was drawn: the widths written for the glyphs.
    double w = 0;
    // Each advance is converted to points and scaled by size/1000: an advance of 500 points at
    // size 12 moves 6 points.
    for (const auto& g : pending) w += PixelsToPoints(g->AdvWidth()) * font.GetSize() / 1000.0;
    // The pen moves along the text's angle, so the next run starts where this one ended.
    x += w * std::cos(a);
    y += w * std::sin(a);
    pending.clear();
    pendingText.clear();
    pendingComplex = false;
  };
  TvnGlyphInfo::StringAnalyze(AText, shaping,
                              [&](const std::u16string& ARunText, int32_t, int32_t, bool AIsComplex,
                                  std::unique_ptr<TvnGlyphInfoList> AGlyphs) {
                                if (!AGlyphs || AGlyphs->empty()) return;
                                const std::string key = FaceKey((*AGlyphs)[0]->FontFile(), (*AGlyphs)[0]->FaceIndex());
                                // A run in another face first writes the gathered runs; runs in
                                // the same face are joined and written as one object.
                                if (key != pendingKey) flush();
                                pendingKey = key;
                                // The name is set only after the flush, so the runs already
                                // gathered were written under their own face's name.
                                font.SetName((*AGlyphs)[0]->FontName());
                                pendingText += ARunText;
                                pendingComplex |= AIsComplex;
                                for (auto& g : *AGlyphs) pending.push_back(std::move(g));
                              });
  // The last gathered group is written here, since no later face change will flush it.
  flush();
}
