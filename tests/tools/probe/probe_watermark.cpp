// pdf_probe command of the document component's watermark stamping:
//   watermark IN OUT [--range R] [--text T] [--x X --y Y --size S --angle A
//             --under] [OPTIONS...]
//     stamps a composite of the templates the options describe on the
//     pages of R (every page by default), in this order: image, text, line,
//     curve, rectangle, circle, ellipse, polygon; prints "saved BYTES".
//     Lengths are points unless --unit says px, pt, in, mm or twips.
//     Text:    --font NAME --color RRGGBB --stroke RRGGBB --opacity N
//              --render fill|stroke|fillstroke --halign left|center|right
//              --valign top|middle|bottom --vertical --embed
//              (text <%PageNo%>, <%TotPage%>, date variables expanded;
//              a font name no installed face has is noted on standard
//              error with the face that stands in; --embed refuses a face
//              whose program is no TrueType program)
//     Image:   --image FILE (BMP or JPEG; other kinds are refused)
//              --width W --height H --image-opacity N --inline
//              --ccitt 3|4, placed with --x/--y/--angle/--halign/--valign
//              and --under like the text
//     Shapes:  --line X1,Y1,X2,Y2  --curve X1,Y1,C1X,C1Y,C2X,C2Y,X2,Y2
//              --rect X1,Y1,X2,Y2  --circle CX,CY,R  --ellipse CX,CY,RX,RY
//              --polygon CX,CY,SIDES,LENGTH, with --pen W (points)
//              --shape-stroke RRGGBB|none --fill RRGGBB|none
//              --shape-opacity STROKE,FILL
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/vn_methods.h"
#include "tests/tools/probe/probe_command.h"

namespace {

// The component with its model in reach, for saving.
class TProbeDocument : public TvnCustomPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

std::u16string Utf16(const std::string& AText) {
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<uint8_t>(AText[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) n = 4, c = b & 0x07;
    else if (b >= 0xE0) n = 3, c = b & 0x0F;
    else if (b >= 0xC0) n = 2, c = b & 0x1F;
    for (size_t k = 1; k < n && i + k < AText.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(AText[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// RRGGBB (or "none") as a colour with red in the low byte.
uint32_t Colour(const std::string& AText, const char* AName) {
  if (AText == "none") return kWatermarkNoColor;
  const uint32_t v = probe::ColourArg(AText, AName);
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// An image of a kind the templates do not take, named by its kind.
class TProbeOtherGraphic : public TvnGraphic {
 public:
  explicit TProbeOtherGraphic(std::string AKind) : FKind(std::move(AKind)) {}
  const char* ClassName() const override { return FKind.c_str(); }
  int32_t Width() const override { return 0; }
  int32_t Height() const override { return 0; }
  std::string ToBitmapFile() const override { return {}; }

 private:
  std::string FKind;
};

std::unique_ptr<TvnGraphic> LoadGraphic(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  if (!in) throw probe::TUsageError{"cannot read " + AFile};
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return std::make_unique<TvnBitmapGraphic>(data);
  if (data.size() >= 2 && static_cast<uint8_t>(data[0]) == 0xFF && static_cast<uint8_t>(data[1]) == 0xD8)
    return std::make_unique<TvnJPEGGraphic>(data);
  if (data.size() >= 4 && data.compare(1, 3, "PNG") == 0) return std::make_unique<TProbeOtherGraphic>("PNG");
  return std::make_unique<TProbeOtherGraphic>("unknown");
}

TvnMeasurementUnit Unit(const std::string& AText) {
  if (AText == "px") return muPixels;
  if (AText == "pt") return muPoints;
  if (AText == "in") return muInches;
  if (AText == "mm") return muMM;
  if (AText == "twips") return muTwips;
  throw probe::TUsageError{"unknown unit " + AText};
}

int Watermark(probe::TProbeArgs& AArgs) {
  std::string v;
  std::string range;
  AArgs.TakeOption("range", range);
  TvnMeasurementUnit unit = muPoints;
  if (AArgs.TakeOption("unit", v)) unit = Unit(v);

  // Placement shared by the text and the image.
  double x = 0, y = 0;
  int32_t angle = 0;
  if (AArgs.TakeOption("x", v)) x = probe::NumberArg(v, "--x");
  if (AArgs.TakeOption("y", v)) y = probe::NumberArg(v, "--y");
  if (AArgs.TakeOption("angle", v)) angle = probe::IntArg(v, "--angle");
  const bool under = AArgs.TakeFlag("under");
  TvnHorizontalPosition hpos = hpCustom;
  TvnVerticalPosition vpos = vpCustom;
  if (AArgs.TakeOption("halign", v)) {
    if (v == "left") hpos = hpLeft;
    else if (v == "center") hpos = hpCenter;
    else if (v == "right") hpos = hpRight;
    else throw probe::TUsageError{"unknown --halign " + v};
  }
  if (AArgs.TakeOption("valign", v)) {
    if (v == "top") vpos = vpTop;
    else if (v == "middle") vpos = vpMiddle;
    else if (v == "bottom") vpos = vpBottom;
    else throw probe::TUsageError{"unknown --valign " + v};
  }
  auto place = [&](TvnCustomWatermarkTemplate& t) {
    t.X = x, t.Y = y, t.Angle = angle, t.Overlay = !under, t.HorizPos = hpos, t.VertPos = vpos;
  };

  std::vector<std::unique_ptr<TvnWatermarkTemplate>> owned;
  TvnCompositeWatermarkTemplate composite;
  auto add = [&](std::unique_ptr<TvnWatermarkTemplate> t) {
    composite.AddWatermark(t.get());
    owned.push_back(std::move(t));
  };

  if (AArgs.TakeOption("image", v)) {
    auto t = std::make_unique<TvnImageWatermarkTemplate>();
    place(*t);
    t->SetImage(LoadGraphic(v).get());
    if (AArgs.TakeOption("width", v)) t->Width = probe::NumberArg(v, "--width");
    if (AArgs.TakeOption("height", v)) t->Height = probe::NumberArg(v, "--height");
    if (AArgs.TakeOption("image-opacity", v)) t->OpacityFill = probe::IntArg(v, "--image-opacity");
    t->FInLine = AArgs.TakeFlag("inline");
    if (AArgs.TakeOption("ccitt", v)) t->OutputImageFormat = v == "4" ? iwoCCITT4 : iwoCCITT3;
    add(std::move(t));
  }
  if (AArgs.TakeOption("text", v)) {
    auto t = std::make_unique<TvnTextWatermarkTemplate>();
    place(*t);
    t->Text = Utf16(v);
    vnFont::TvnFont font;
    font.SetName("Arial");
    font.SetSize(24);
    const bool named = AArgs.TakeOption("font", v);
    if (named) font.SetName(v);
    if (AArgs.TakeOption("size", v)) font.SetSize(probe::IntArg(v, "--size"));
    if (AArgs.TakeOption("color", v)) font.SetColor(Colour(v, "--color"));
    t->SetFont(font);
    // The text is written in the installed face fontconfig answers, under
    // that face's own name; a face of another family than the one asked
    // for (fontconfig's default, an alias's face) is told. A standard 14
    // name is written as itself, for the reader to draw.
    if (named && !TvnBuiltInFont::MakeBuiltInFont(font.GetName())) {
      const TvnSystemFontFile face = FindSystemFont(font.GetName());
      if (face.StandIn)
        std::fprintf(stderr, "note: no installed face is named \"%s\"; %s stands in\n", font.GetName().c_str(),
                     face.Family.empty() ? "Helvetica" : face.Family.c_str());
    }
    if (AArgs.TakeOption("stroke", v)) t->StrokeColor = Colour(v, "--stroke");
    if (AArgs.TakeOption("opacity", v)) t->OpacityStroke = probe::IntArg(v, "--opacity");
    if (AArgs.TakeOption("render", v)) {
      if (v == "fill") t->RenderMode = rmFill;
      else if (v == "stroke") t->RenderMode = rmStroke;
      else if (v == "fillstroke") t->RenderMode = rmFillStroke;
      else throw probe::TUsageError{"unknown --render " + v};
    }
    if (AArgs.TakeFlag("vertical")) t->WritingMode = wmVertical;
    if (AArgs.TakeFlag("embed")) t->EmbedTrueTypeFonts = tfeFull;
    add(std::move(t));
  }

  // Shape settings.
  double pen = 1;
  uint32_t stroke = 0, fill = kWatermarkNoColor;
  int32_t strokeOpacity = 100, fillOpacity = 100;
  if (AArgs.TakeOption("pen", v)) pen = probe::NumberArg(v, "--pen");
  if (AArgs.TakeOption("shape-stroke", v)) stroke = Colour(v, "--shape-stroke");
  if (AArgs.TakeOption("fill", v)) fill = Colour(v, "--fill");
  if (AArgs.TakeOption("shape-opacity", v)) {
    const size_t comma = v.find(',');
    if (comma == std::string::npos) throw probe::TUsageError{"--shape-opacity: not STROKE,FILL: '" + v + "'"};
    strokeOpacity = probe::IntArg(v.substr(0, comma), "--shape-opacity");
    fillOpacity = probe::IntArg(v.substr(comma + 1), "--shape-opacity");
  }
  auto shape = [&](TvnShapeWatermark& t) {
    t.PenWidth = pen, t.StrokeColor = stroke, t.OpacityStroke = strokeOpacity;
    if (auto* closed = dynamic_cast<TvnClosedShapeWatermark*>(&t)) closed->Fillcolor = fill, closed->OpacityFill = fillOpacity;
  };
  if (AArgs.TakeOption("line", v)) {
    const std::vector<double> n = probe::NumbersArg(v, 4, "--line");
    auto t = std::make_unique<TvnLineWatermarkTemplate>();
    shape(*t);
    t->InitialPoint = {n[0], n[1]}, t->EndPoint = {n[2], n[3]};
    add(std::move(t));
  }
  if (AArgs.TakeOption("curve", v)) {
    const std::vector<double> n = probe::NumbersArg(v, 8, "--curve");
    auto t = std::make_unique<TvnCurveWaterMarkTemplate>();
    shape(*t);
    t->InitialPoint = {n[0], n[1]}, t->FirstControlPoint = {n[2], n[3]};
    t->SecondControlPoint = {n[4], n[5]}, t->EndPoint = {n[6], n[7]};
    add(std::move(t));
  }
  if (AArgs.TakeOption("rect", v)) {
    const std::vector<double> n = probe::NumbersArg(v, 4, "--rect");
    auto t = std::make_unique<TvnRectangleWatermarkTemplate>();
    shape(*t);
    t->InitialPoint = {n[0], n[1]}, t->EndPoint = {n[2], n[3]};
    add(std::move(t));
  }
  if (AArgs.TakeOption("circle", v)) {
    const std::vector<double> n = probe::NumbersArg(v, 3, "--circle");
    auto t = std::make_unique<TvnCircleWaterMarkTemplate>();
    shape(*t);
    t->Center = {n[0], n[1]}, t->Radius = n[2];
    add(std::move(t));
  }
  if (AArgs.TakeOption("ellipse", v)) {
    const std::vector<double> n = probe::NumbersArg(v, 4, "--ellipse");
    auto t = std::make_unique<TvnEllipseWaterMarkTemplate>();
    shape(*t);
    t->Center = {n[0], n[1]}, t->MajorRadius = n[2], t->MinorRadius = n[3];
    add(std::move(t));
  }
  if (AArgs.TakeOption("polygon", v)) {
    std::vector<std::string> p;
    for (size_t start = 0;;) {
      const size_t end = v.find(',', start);
      p.push_back(v.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (p.size() != 4) throw probe::TUsageError{"--polygon: not X,Y,SIDES,LENGTH: '" + v + "'"};
    auto t = std::make_unique<TvnPolygonWatermark>();
    shape(*t);
    t->Center = {probe::NumberArg(p[0], "--polygon"), probe::NumberArg(p[1], "--polygon")};
    t->NoOfSides = probe::IntArg(p[2], "--polygon sides");
    t->SideLength = probe::NumberArg(p[3], "--polygon");
    add(std::move(t));
  }
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  if (composite.Count() == 0) throw probe::TUsageError{"nothing to stamp"};

  TProbeDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  doc.SetMeasurementUnit(unit);
  if (range.empty()) doc.InsertWatermark(&composite);
  else doc.InsertWatermark(&composite, range);
  doc.PDDoc()->SaveDocument(std::filesystem::path(AArgs[1]), sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kWatermark(
    "watermark",
    "watermark IN OUT [--range R] [--text T] [--x X --y Y --size S --angle A --under] [--unit U] [--font F] "
    "[--color C] [--stroke C] [--opacity N] [--render M] [--halign H] [--valign V] [--vertical] [--embed] "
    "[--image FILE [--width W] [--height H] [--image-opacity N] [--inline] [--ccitt 3|4]] [--line ..] [--curve ..] "
    "[--rect ..] [--circle ..] [--ellipse ..] [--polygon ..] [--pen W] [--shape-stroke C] [--fill C] "
    "[--shape-opacity S,F]",
    Watermark);

}  // namespace
