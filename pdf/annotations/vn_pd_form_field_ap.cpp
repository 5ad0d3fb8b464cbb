// Appearance generation of form fields: before a page is written or drawn
// every changed field gets new form XObjects drawing its box and its value
// (text, list and combo fields) or caption (push buttons).
#include <cmath>
#include <memory>
#include <string>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"

using namespace annot_internal;

namespace {

using vnMethods::FormatNumber;

// Rounds to the nearest integer, halves to the even neighbour.
double Nearest(double AValue) { return std::nearbyint(AValue); }

// Halves go to the even neighbour, so 10.5 gives "10" and 6.75 gives "7". Magnitudes of 1e15 or
// more give "0", which keeps the int64 cast in range.
std::string Int(double AValue) {
  const double r = Nearest(AValue);
  return std::fabs(r) < 1e15 ? vnMethods::IntToText(static_cast<int64_t>(r)) : "0";
}

// ColorToRGB packs red in the low byte, then green, then blue; the three bytes are split out in
// that order.
std::string TextColor(const vnFont::TvnFont& AFont) {
  const vnFont::TColor c = vnFont::ColorToRGB(AFont.GetColor());
  return vnMethods::RGBToPDFColor(static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                                  static_cast<uint8_t>((c >> 16) & 0xFF));
}

// Only the first three entries are read, whatever the colour space. For example, red gives "1 0
// 0", ready for "rg" or "RG".
std::string Components(const TvnPDColorValue& AColor) {
  return FormatNumber(AColor.Value[0]) + " " + FormatNumber(AColor.Value[1]) + " " + FormatNumber(AColor.Value[2]);
}

// The fill of the whole box in the background colour; nothing when /MK
// gives no background, as other readers draw none then (black, the colour
// of an unset value, would hide the text, which is black as well).
std::string BackgroundFill(const TvnPDColorValue& AColor, double AW, double AH) {
  if (AColor.ColorSpace == TvnPDColorSpaceType::Transparent) return {};
  return Components(AColor) + " rg 0 0 " + FormatNumber(AW) + " " + FormatNumber(AH) + " re f ";
}

// A literal string of the text in the single-byte code page: "(", ")", "\"
// and line ends escaped, so that no value can add operators.
std::string Literal(const std::string& AAnsi) { return TvnPDString::EscapeLiteral(AAnsi); }

// Builds the number arrays for "BBox" and "Matrix"; each entry becomes a PDF real.
std::unique_ptr<TvnPDArray> Reals(TvnPDObjectHolder* ADoc, std::initializer_list<double> AValues) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : AValues) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

}  // namespace

// Absolute differences keep the size positive even when the rect's corners are stored swapped;
// without a rect both are 0. For example, a 100 by 20 rect at ffo90 gives AW 20 and AH 100.
void TvnPDFormField::GetOrientedSize(double& AW, double& AH) {
  AW = AH = 0;
  if (TvnPDRect* r = GetRect()) {
    AW = std::fabs(r->Right() - r->Left());
    AH = std::fabs(r->Bottom() - r->Top());
  }
  const TvnPDFormFieldOrientation o = GetOrientation();
  if (o == TvnPDFormFieldOrientation::ffo90 || o == TvnPDFormFieldOrientation::ffo270) std::swap(AW, AH);
}

void TvnPDFormField::PrepareAP() {
  bool changed = FIsChanged;
  TvnPDDictionary* d = FieldDict();
  // A text field with a value but no "AP" counts as changed, so a field read from a file without
  // an appearance still gets one.
  if (FFieldType == TvnFormFieldType::ftText && !FValue.empty() && d && !d->LookUp("AP")) changed = true;
  if (!changed) return;
  // Check boxes and radio buttons keep their appearance, and a field with no page or no dictionary
  // gets none; NeedAppearances is still raised below for them.
  if (GetPage() && FFieldType != TvnFormFieldType::ftCheckBox && FFieldType != TvnFormFieldType::ftRadio && d) {
    // The tag starts as the font name and is replaced by the page resource name once AddFieldFont
    // succeeds.
    std::string tag = FFont->GetName();
    std::unique_ptr<TvnPDDictionary> ap = BuildAPDictionary(tag);
    // The old "AP" is removed before the new one is entered under the same key.
    d->Remove("AP");
    d->SetKeyValue("AP", std::move(ap));
  }
  if (!GetNeedAppearances()) SetNeedAppearances(true);
  // The XFA removal needs both a parent element and a document.
  if (FParentElement && Document())
    if (TvnPDCatalog* catalog = Catalog()) catalog->RemoveXFA();
  // Done: a later page update (every save) must not make the same
  // appearance again with new objects.
  FIsChanged = false;
}

// Push buttons get normal (0), down (2) and roll-over (1) states. Text uses layout 0 when
// multi-line and 1 otherwise. Lists and combos get one normal state, and any other kind gets an
// empty dictionary. A state whose stream cannot be made is simply left out.
std::unique_ptr<TvnPDDictionary> TvnPDFormField::BuildAPDictionary(std::string& AFontTag) {
  TvnPDDictionary* d = FieldDict();
  auto ap = std::make_unique<TvnPDDictionary>(d ? d->GetParentDoc() : nullptr);
  auto add = [&](const char* AKey, int32_t AState) {
    if (auto ref = MakeAPStream(AFontTag, AState)) ap->Add(AKey, std::move(ref));
  };
  switch (FFieldType) {
    case TvnFormFieldType::ftButton:
      add("N", 0);
      add("D", 2);
      add("R", 1);
      break;
    case TvnFormFieldType::ftText: {
      auto* text = dynamic_cast<TvnPDFormTextField*>(this);
      add("N", text && text->GetIsMultiLine() ? 0 : 1);
      break;
    }
    case TvnFormFieldType::ftListBox:
    case TvnFormFieldType::ftComboBox:
      add("N", 0);
      break;
    default:
      break;
  }
  return ap;
}

// AFontTag changes only on success, so callers keep the previous tag when this returns none.
TvnPDBaseObject* TvnPDFormField::AddFieldFont(std::string& AFontTag) {
  TvnPDPage* page = GetPage();
  if (!page || !TvnPDResource::BaseDocOf(FParentDoc)) return nullptr;
  // The document's font for the description, which every state of the
  // field and every other field in it shares; a page without resources
  // gets a dictionary of its own, so that the font can be named.
  std::string tag;
  TvnPDBaseObject* dict = page->AddTextFont(*FFont, tag);
  if (!dict) return nullptr;
  AFontTag = tag;
  return dict;
}

// The form is drawn upright in BBox 0 0 w h, and the Matrix turns it back into the rect. At ffo90,
// [0 1 -1 0 h 0] maps (x,y) to (h-y, x); with w 20 and h 100, the corner (20,100) lands on (0,20).
// The font is referenced by object number, so fontDict must be an indirect object. The finished
// stream gets a fresh object number, generation 0, and joins the document's collection. A kind
// with no content branch still gets an empty stream.
std::unique_ptr<TvnPDBaseObject> TvnPDFormField::MakeAPStream(std::string& AFontTag, int32_t AState) {
  TvnPDObjectHolder* base = TvnPDResource::BaseDocOf(FParentDoc);
  if (!base) return nullptr;
  if (FFont->GetName().empty()) FFont->SetName("Arial");
  double w = 0, h = 0;
  GetOrientedSize(w, h);
  TvnPDBaseObject* fontDict = AddFieldFont(AFontTag);
  if (!fontDict) return nullptr;

  auto dict = std::make_unique<TvnPDDictionary>(base);
  dict->Add("Subtype", std::make_unique<TvnPDName>("Form"));
  dict->Add("BBox", Reals(base, {0, 0, w, h}));
  switch (GetOrientation()) {
    case TvnPDFormFieldOrientation::ffo0: dict->Add("Matrix", Reals(base, {1, 0, 0, 1, 0, 0})); break;
    case TvnPDFormFieldOrientation::ffo90: dict->Add("Matrix", Reals(base, {0, 1, -1, 0, h, 0})); break;
    case TvnPDFormFieldOrientation::ffo180: dict->Add("Matrix", Reals(base, {-1, 0, 0, -1, w, h})); break;
    case TvnPDFormFieldOrientation::ffo270: dict->Add("Matrix", Reals(base, {0, -1, 1, 0, 0, w})); break;
  }
  auto resources = std::make_unique<TvnPDDictionary>(base);
  auto procSet = std::make_unique<TvnPDArray>(base);
  procSet->Add(std::make_unique<TvnPDName>("PDF"));
  procSet->Add(std::make_unique<TvnPDName>("Text"));
  resources->Add("ProcSet", std::move(procSet));
  auto fonts = std::make_unique<TvnPDDictionary>(base);
  fonts->Add(AFontTag, std::make_unique<TvnPDIndirectRef>(fontDict->GetObjNumber(), fontDict->GetGenNumber()));
  resources->Add("Font", std::move(fonts));
  dict->Add("Resources", std::move(resources));

  std::string content;
  switch (FFieldType) {
    case TvnFormFieldType::ftText:
      content = MakeTextStream(w, h, AFontTag, AState);
      break;
    case TvnFormFieldType::ftListBox:
      // A list box always uses the multi-line layout.
      content = MakeTextStream(w, h, AFontTag, 0);
      break;
    case TvnFormFieldType::ftButton: {
      auto* button = dynamic_cast<TvnPDFormPushButton*>(this);
      const double size = FFont->GetSize();
      TvnPD8bitFont measure(base, nullptr, *FFont);
      const double cw = button ? measure.GetWidth(button->GetNormalCaption(), *FFont) : 0;
      const double x = (w - cw) / 2;
      // Centres the caption. For example, h 20 and font size 12 give floor(8/2) + 9 = 13, so y is
      // 7.
      const double y = h - (std::floor(std::fabs(h - size) / 2) + 0.75 * size);
      content = MakePushButtonStream(x, y, w, h, AFontTag, AState);
      break;
    }
    case TvnFormFieldType::ftComboBox:
      content = MakeComboBoxStream(w, h, AFontTag);
      break;
    default:
      break;
  }
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(content.size())));
  dict->SetIsChanged(true);
  const uint32_t number = base->NewObjectNumber();
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(content)), std::move(dict),
                                              number, 0);
  stream->SetIsChanged(true);
  base->AddToCollection(std::move(stream));
  return std::make_unique<TvnPDIndirectRef>(number, 0);
}

// State 1 shows the roll-over caption, 2 the down caption, any other the normal one. The drawing
// stacks four layers: background, a border inset by 1, a white bevel top-left and a 0.502 grey
// bevel bottom-right. The caption is clipped to the box inset by 4 and drawn at 0.75 of the font
// size (12 gives 9 Tf).
std::string TvnPDFormField::MakePushButtonStream(double AX, double AY, double AW, double AH,
                                                 const std::string& AFontTag, int32_t AState) {
  auto* button = dynamic_cast<TvnPDFormPushButton*>(this);
  std::string caption;
  if (button) {
    caption = AState == 1 ? button->GetRollOverCaption() : AState == 2 ? button->GetDownCaption()
                                                                       : button->GetNormalCaption();
  }
  const std::string w2 = FormatNumber(AW - 2), h2 = FormatNumber(AH - 2);
  const std::string w4 = FormatNumber(AW - 4), h4 = FormatNumber(AH - 4);
  return BackgroundFill(GetBackGroundColor(), AW, AH) + Components(GetBorderColor()) + " RG 0 w 1 1 " + w2 + " " + h2 +
         " re s 1 g 2 2 m 2 " + h2 + " l " + w2 + " " + h2 + " l " + w4 + " " + h4 + " l 4 " + h4 +
         " l 4 4 l f 0.502 g " + w2 + " " + h2 + " m " + w2 + " 2 l 2 2 l 4 4 l " + w4 + " 4 l " + w4 + " " + h4 +
         " l f q 4 4 " + FormatNumber(AW - 8) + " " + FormatNumber(AH - 8) + " re W n BT /" + AFontTag + " " +
         Int(FFont->GetSize() * 0.75) + " Tf " + TextColor(*FFont) + " rg  1 0 0 1 " + FormatNumber(AX) + " " +
         FormatNumber(AY) + " Tm " + Literal(caption) + " Tj ET Q";
}

// Widths come from a screen font of size ASize. A carriage return ends the line and restarts the
// count. A space, comma, hyphen, period, colon or semicolon closes the word with that character
// kept at its end. Once the count reaches AMaxWidth, CR LF goes before the unfinished word (right
// after the break character when the word was just closed), and the count restarts at zero.
std::string TvnPDFormField::WrapText(const std::string& AValue, double AMaxWidth, int32_t ASize) {
  vnFont::TvnFont screen(FFont->GetName(), ASize, FFont->GetStyle(), FFont->GetColor());
  std::string result, word;
  int64_t width = 0;
  for (char c : AValue) {
    width += GetFontTextExtent(std::string_view(&c, 1), screen).Width;
    word.push_back(c);
    if (c == '\r') {
      result += word;
      word.clear();
      width = 0;
    } else if (c == ' ' || c == ',' || c == '-' || c == '.' || c == ':' || c == ';') {
      result += word;
      word.clear();
    }
    if (width >= AMaxWidth) {
      width = 0;
      result += "\r\n" + word;
      word.clear();
    }
  }
  return result + word;
}

std::string TvnPDFormField::MakeTextStream(double AW, double AH, const std::string& AFontTag, int32_t ALayout) {
  // An all-zero colour, as an unset value reads, becomes white, so an unset border or background
  // draws white.
  auto whiteWhenZero = [](TvnPDColorValue c) {
    if (c.Value[0] == 0 && c.Value[1] == 0 && c.Value[2] == 0) c.Value[0] = c.Value[1] = c.Value[2] = 1;
    return c;
  };
  const TvnPDColorValue bc = whiteWhenZero(GetBorderColor());
  const TvnPDColorValue bg = whiteWhenZero(GetBackGroundColor());
  // A zero zoom is stored as 100. The line height is then size×100/zoom, rounded: 12 at 100 gives
  // 12, at 200 gives 6.
  if (FZoomLevel == 0) FZoomLevel = 100;
  const double size = FFont->GetSize();
  const double lh = Nearest(size * 100 / FZoomLevel);
  const std::string value = vnMethods::WideToAnsi(GetValue());

  std::string out;
  const bool white = bg.Value[0] == 1 && bg.Value[1] == 1 && bg.Value[2] == 1;
  // Box and border are left out only when the background is white and the opacity is 0. The 0.5
  // inset keeps the 1-unit border line inside the box.
  if (!(white && GetOpacity() == 0)) {
    out = Components(bg) + " rg 0 0 " + FormatNumber(AW) + " " + FormatNumber(AH) + " re f " + Components(bc) +
          " RG 0.5 0.5 " + FormatNumber(AW - 1) + " " + FormatNumber(AH - 1) + " re S ";
  }
  out += "/Tx BMC q 1 1 " + FormatNumber(AW - 2) + " " + FormatNumber(AH - 2) + " re W n BT /" + AFontTag +
         " 9 Tf " + TextColor(*FFont) + " rg ";
  if (ALayout != 0) {
    // The baseline sits one font size plus 2 below the top: AH 20 and size 12 give y 6. Centring
    // measures the value at 0.75 of the font size on both axes.
    double x = 2, y = Nearest(AH - size - 2);
    if (GetJustification() == TvnFieldJustification::fjCentered) {
      vnFont::TvnFont screen(FFont->GetName(), static_cast<int32_t>(Nearest(size * 0.75)), FFont->GetStyle(),
                             FFont->GetColor());
      const TvnTextExtent e = GetFontTextExtent(value, screen);
      x = Nearest((AW - e.Width) / 2);
      y = Nearest((AH - e.Height) / 2);
    }
    out += Int(x) + " " + Int(y) + "  Td " + Literal(value) + " Tj ET Q EMC";
    return out;
  }
  // Multi-line: wrapped, then one line per line break.
  const std::string wrapped = WrapText(value, AW, static_cast<int32_t>(lh));
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < wrapped.size(); ++i) {
    const char c = wrapped[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one break.
      if (c == '\r' && i + 1 < wrapped.size() && wrapped[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  lines.push_back(line);
  // The first line starts 2 in from the left and one line height below the top.
  out += " 2 " + FormatNumber(AH - lh) + " TD ";
  double running = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    running += lh;
    // Lines stop once their total height exceeds the box. For example, AH 40 with lh 12 fits three
    // lines (36); the fourth would reach 48.
    if (running > AH) break;
    out += Literal(lines[i]) + " Tj ";
    if (i + 1 < lines.size()) out += "0 " + Int(-lh) + " TD ";
  }
  out += "ET Q EMC";
  return out;
}

// No border is drawn. The value is clipped to the box inset by 2 and set at the fixed origin 4,
// 4.59, at 0.75 of the font size.
std::string TvnPDFormField::MakeComboBoxStream(double AW, double AH, const std::string& AFontTag) {
  const std::string value = vnMethods::WideToAnsi(GetValue());
  return BackgroundFill(GetBackGroundColor(), AW, AH) + "/Tx BMC q 2 2 " + FormatNumber(AW - 4) + " " +
         FormatNumber(AH - 4) + " re W n BT /" + AFontTag + " " + Int(FFont->GetSize() * 0.75) + " Tf " +
         TextColor(*FFont) + " rg  1 0 0 1 4 4.59 Tm " + Literal(value) + " Tj ET Q EMC";
}
