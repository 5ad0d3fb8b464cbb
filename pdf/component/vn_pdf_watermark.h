#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_measurement_unit.h"
#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/content/vn_pd_content_writer.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_writing_mode.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_types.h"

// Watermark templates: what InsertWatermark of the document component
// stamps onto pages. Plain value holders; lengths are taken in the
// component's measurement unit when they are stamped. The caller creates
// and frees templates; the component keeps none after a stamping.

enum TvnHorizontalPosition : uint8_t { hpLeft, hpCenter, hpRight, hpCustom };
enum TvnVerticalPosition : uint8_t { vpTop, vpMiddle, vpBottom, vpCustom };
enum TvnRenderMode : uint8_t { rmFill, rmStroke, rmFillStroke };
using TvnWrtMode = TvnWritingMode;
enum TvnImageWatermarkOutputFormat : uint8_t { iwoBMP, iwoCCITT3, iwoCCITT4 };

// "No colour" for the stroke and fill of the shapes.
constexpr uint32_t kWatermarkNoColor = 0x1FFFFFFF;

using TvnPoint = vnPDFUtils::TvnPoint;

// An image an image template can hold. Bitmaps and JPEG images are taken;
// any other kind (a class of the caller's) is refused by the template with
// its ClassName.
class TvnGraphic {
 public:
  virtual ~TvnGraphic() = default;
  virtual const char* ClassName() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // The image as a 24-bit BMP file image; empty when it cannot be made.
  virtual std::string ToBitmapFile() const = 0;
};

// A bitmap held as the bytes of a BMP file.
class TvnBitmapGraphic : public TvnGraphic {
 public:
  TvnBitmapGraphic() = default;
  // Raises ExBitmapError when AFile is not a BMP file the reader takes.
  explicit TvnBitmapGraphic(std::string AFile);
  const char* ClassName() const override { return "TBitmap"; }
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  std::string ToBitmapFile() const override { return FFile; }
  const std::string& FileData() const { return FFile; }

 private:
  std::string FFile;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

// A JPEG image held as its file bytes; the size comes from its frame
// header (0 x 0 when the data is not a JPEG image the decoder takes).
class TvnJPEGGraphic : public TvnGraphic {
 public:
  TvnJPEGGraphic() = default;
  explicit TvnJPEGGraphic(std::string AData);
  const char* ClassName() const override { return "TJPEGImage"; }
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  // The decoded samples (gray, RGB or CMYK) as RGB.
  std::string ToBitmapFile() const override;
  const std::string& Data() const { return FData; }

 private:
  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

class TvnWatermarkTemplate : public TvnObject {
 public:
  TvnWatermarkTemplate() = default;
  ~TvnWatermarkTemplate() override = default;
  TvnWatermarkTemplate(const TvnWatermarkTemplate&) = delete;
  TvnWatermarkTemplate& operator=(const TvnWatermarkTemplate&) = delete;

  std::u16string Name;
};

// The base of the templates placed by position (text and image).
class TvnCustomWatermarkTemplate : public TvnWatermarkTemplate {
 public:
  // Where an object of AWidth x AHeight points goes on a page of W x H
  // points, turned by AAngle degrees (not normalised): X and Y (in/out,
  // points from the top-left corner) by HorizPos and VertPos; the custom
  // positions take the template's X and Y converted from AUnit.
  void CalcPosition(double W, double H, double& AX, double& AY, double AWidth, double AHeight,
                    TvnMeasurementUnit AUnit, int32_t AAngle) const;

  int32_t Angle = 0;
  bool Overlay = false;  // over (true) or under (false) the page content
  double X = 0;
  double Y = 0;
  TvnHorizontalPosition HorizPos = hpCustom;
  TvnVerticalPosition VertPos = vpCustom;
};

class TvnTextWatermarkTemplate : public TvnCustomWatermarkTemplate {
 public:
  // The font description is a copy: changing the caller's font afterwards
  // does not change the template.
  const vnFont::TvnFont& Font() const { return FFont; }
  void SetFont(const vnFont::TvnFont& AFont);

  std::u16string Text;  // may hold variables and line breaks
  vnFont::TvnFontEncoding FontEncoding = vnFont::feWinAnsiEncoding;
  TvnFontEmbedding EmbedTrueTypeFonts = tfeNone;
  uint32_t StrokeColor = 0;
  TvnRenderMode RenderMode = rmFill;
  TvnWrtMode WritingMode = wmHorizontal;
  int32_t OpacityStroke = 100;

 private:
  vnFont::TvnFont FFont;
};

class TvnImageWatermarkTemplate : public TvnCustomWatermarkTemplate {
 public:
  // The template's own copy, or null.
  const TvnGraphic* Image() const { return FImage.get(); }
  // Keeps a copy of AImage: a bitmap (or a class derived from one) as a
  // plain bitmap, a JPEG image likewise as a JPEG image; the previous copy
  // is released. Any other kind raises EUnsupportedImageError naming its
  // class and keeps the previous image. Null releases the image.
  void SetImage(const TvnGraphic* AImage);

  double Width = 0;   // 0: the image's own width
  double Height = 0;  // 0: the image's own height
  int32_t OpacityFill = 100;
  TvnOutFormat ImageFormat = ofBMP;
  bool FInLine = false;
  TvnImageWatermarkOutputFormat OutputImageFormat = iwoBMP;

 private:
  std::unique_ptr<TvnGraphic> FImage;
};

class TvnShapeWatermark : public TvnWatermarkTemplate {
 public:
  uint32_t StrokeColor = 0;
  double PenWidth = 1.0;  // points
  int32_t OpacityStroke = 100;
};

class TvnOpenShapeWatermark : public TvnShapeWatermark {
 public:
  TvnPoint InitialPoint;
  TvnPoint EndPoint;
};

class TvnLineWatermarkTemplate : public TvnOpenShapeWatermark {};

class TvnCurveWaterMarkTemplate : public TvnOpenShapeWatermark {
 public:
  TvnPoint FirstControlPoint;
  TvnPoint SecondControlPoint;
};

class TvnClosedShapeWatermark : public TvnShapeWatermark {
 public:
  uint32_t Fillcolor = kWatermarkNoColor;
  int32_t OpacityFill = 100;
};

class TvnRectangleWatermarkTemplate : public TvnClosedShapeWatermark {
 public:
  TvnPoint InitialPoint;  // one corner
  TvnPoint EndPoint;      // the opposite corner
};

class TvnCircleWaterMarkTemplate : public TvnClosedShapeWatermark {
 public:
  double Radius = 0;
  TvnPoint Center;
};

class TvnEllipseWaterMarkTemplate : public TvnClosedShapeWatermark {
 public:
  TvnPoint Center;
  double MajorRadius = 0;  // horizontal
  double MinorRadius = 0;  // vertical
};

class TvnPolygonWatermark : public TvnClosedShapeWatermark {
 public:
  TvnPoint Center;
  int32_t NoOfSides = 0;
  double SideLength = 0;
};

// Templates stamped in list order. The list does not own them: they stay
// the caller's and must outlive every stamping that uses the composite.
class TvnCompositeWatermarkTemplate : public TvnWatermarkTemplate {
 public:
  // Appends ATemplate; its index.
  int32_t AddWatermark(TvnWatermarkTemplate* ATemplate);
  // Raise EListError for an index outside the list.
  TvnWatermarkTemplate* GetWatermarkAt(int32_t AIndex) const;
  void SetWatermarkAt(int32_t AIndex, TvnWatermarkTemplate* AValue);
  int32_t Count() const { return static_cast<int32_t>(FWatermarkTemplates.size()); }

 private:
  std::vector<TvnWatermarkTemplate*> FWatermarkTemplates;
};

// The platform list's index error.
class EListError : public EQuillwork {
 public:
  explicit EListError(int32_t AIndex) : EQuillwork("List index out of bounds (" + std::to_string(AIndex) + ")") {}
  const char* ClassName() const noexcept override { return "EListError"; }
};

// The lines of a text: LF ends a line, so does a CR not followed by LF;
// CR LF counts as one break. The last line is added even when empty; an
// empty text gives none. AHadBreak: a line ended at a break.
std::vector<std::string> SplitTextLines(const std::string& AText, bool& AHadBreak);

// The width of one line of text as a text watermark writes it, in 96-dpi
// pixels: measured in the simple font when Windows-1252 holds the text,
// else by its shaped advances (and refused, as the watermark refuses it,
// when no installed face has a glyph for one of its characters).
double WatermarkTextWidth(const std::u16string& AText, const vnFont::TvnFont& AFont);

// The fixed forms the date variables take (the process locale is not
// used): "<%ShortDate%>" 2026-12-13, "<%ShortTime%>" 14:05,
// "<%LongDate%>" Sunday, 13 December 2026, "<%LongTime%>" 14:05:09.
struct TvnWatermarkDateTexts {
  std::string ShortDate, ShortTime, LongDate, LongTime;
};
TvnWatermarkDateTexts WatermarkDateTexts(const std::tm& ATime);
