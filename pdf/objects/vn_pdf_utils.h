#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/vn_types.h"

// Small utilities of the document component: screen resolution and the
// conversions built on it, "."-separated number texts (std::to_chars /
// from_chars: no locale, no lock, safe from any thread), rectangles and
// text helpers.
namespace vnPDFUtils {

struct TvnRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TvnPoint {
 public:
  double X = 0;
  double Y = 0;
};

// Exceptions of the component's interface (derived from the platform's
// base exception, as EQuillwork is).
class EPDFException : public EQuillwork {
 public:
  using EQuillwork::EQuillwork;
  const char* ClassName() const noexcept override { return "EPDFException"; }
};
class EUnsupportedImage : public EQuillwork {
 public:
  using EQuillwork::EQuillwork;
  const char* ClassName() const noexcept override { return "EUnsupportedImage"; }
};

// The toolkit works at 96 dots per inch on Linux (the GUI scales).
double ScreenResolution();
int32_t GetMonitorDpi(const void* AHandle);

bool TryParseInt(std::string_view AText, int32_t& AValue);
// 1-based position of ASub in AText at or after AStart (1-based); 0 when none.
size_t PosFrom(std::string_view ASub, std::string_view AText, size_t AStart);
std::string ReplaceTextNoCase(std::string_view AText, std::string_view APattern, std::string_view AReplacement);
TvnRect MakeRect(double Left, double Top, double Right, double Bottom);
std::string RightText(std::string_view AText, size_t ACount);
std::string LeftText(std::string_view AText, size_t ACount);
double PointsToPixels(double AValue);
double PixelsToPoints(double AValue);
// Raises vnMethods::EConvertError for a text that is no number.
double StrToFloatDot(std::string_view AText);
std::string FloatToStrDot(double AValue);

}  // namespace vnPDFUtils
