/*
 * Implements the filters. Brightness and contrast, gamma and negative build a 256-entry table that
 * ApplyTable uses on each colour channel. Greyscale and hue/saturation work pixel by pixel, and
 * sharpen and soften go through Convolve with a five-point kernel. Each path works on Working's
 * 32-bit copy, alpha is passed through untouched, and a null source gives a null image.
 */
#include "app/image_filters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QColor>

namespace {
// Rounds, then limits to 0..255, e.g. 255.6 becomes 256 and then 255, and -3.2 becomes 0.
uint8_t Clamp255(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A working copy in a 32-bit format that keeps alpha when there is one.
QImage Working(const QImage& Source) {
  // The non-const scanLine calls below detach this copy, so the source image is never written.
  return Source.convertToFormat(Source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Applies one lookup table to the three colour channels.
QImage ApplyTable(const QImage& Source, const std::array<uint8_t, 256>& Table) {
  QImage img = Working(Source);
  for (int y = 0; y < img.height(); ++y) {
    // Both 32-bit formats hold one QRgb per pixel, which is what lets the row be read as a QRgb
    // array.
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x];
      line[x] = qRgba(Table[qRed(c)], Table[qGreen(c)], Table[qBlue(c)], qAlpha(c));
    }
  }
  return img;
}

// A 3 x 3 convolution: Center for the pixel, Side for each of the four
// direct neighbours, divided by Divisor. Edge pixels repeat.
QImage Convolve(const QImage& Source, double Center, double Side, double Divisor) {
  // Reads come from src and writes go to out, so each pixel is computed from original neighbours,
  // never from already-filtered ones.
  const QImage src = Working(Source);
  QImage out = src;
  const int w = src.width();
  const int h = src.height();
  for (int y = 0; y < h; ++y) {
    // Rows are clamped at the edges: the first row is its own upper neighbour and the last row its
    // own lower one.
    const auto* up = reinterpret_cast<const QRgb*>(src.constScanLine(std::max(0, y - 1)));
    const auto* mid = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    const auto* down = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(h - 1, y + 1)));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb l = mid[std::max(0, x - 1)];
      const QRgb r = mid[std::min(w - 1, x + 1)];
      const QRgb c = mid[x];
      auto channel = [&](int (*get)(QRgb)) {
        // Both kernels' weights sum to one, so flat areas keep their value; e.g. sharpen at
        // strength 50 (Center 3, Side -0.5) turns 100 with four neighbours of 80 into 300 - 160 =
        // 140.
        return Clamp255((Center * get(c) + Side * (get(l) + get(r) + get(up[x]) + get(down[x]))) / Divisor);
      };
      dst[x] = qRgba(channel(qRed), channel(qGreen), channel(qBlue), qAlpha(c));
    }
  }
  return out;
}
}  // namespace

QString ImageFilterName(TImageFilter Filter) {
  switch (Filter) {
    case ifBrightnessContrast: return QStringLiteral("Brightness / Contrast");
    case ifHueSaturation: return QStringLiteral("Hue / Saturation");
    case ifGamma: return QStringLiteral("Gamma");
    case ifGreyscale: return QStringLiteral("Greyscale");
    case ifInvert: return QStringLiteral("Negative");
    case ifSharpen: return QStringLiteral("Sharpen");
    case ifSoften: return QStringLiteral("Soften");
  }
  // Reached only for a value outside the enum.
  return QString();
}

// For two-parameter filters, any Which other than 1 gives the second parameter; for the others it
// gives an empty label.
TFilterParam ImageFilterParam(TImageFilter Filter, int Which) {
  switch (Filter) {
    case ifBrightnessContrast:
      return Which == 1 ? TFilterParam{QStringLiteral("Brightness"), -100, 100, 0}
                        : TFilterParam{QStringLiteral("Contrast"), -100, 100, 0};
    case ifHueSaturation:
      return Which == 1 ? TFilterParam{QStringLiteral("Hue"), -180, 180, 0}
                        : TFilterParam{QStringLiteral("Saturation"), -100, 100, 0};
    case ifGamma:
      return Which == 1 ? TFilterParam{QStringLiteral("Gamma (x100)"), 10, 400, 100} : TFilterParam{};
    case ifSharpen:
    case ifSoften:
      return Which == 1 ? TFilterParam{QStringLiteral("Strength"), 0, 100, 50} : TFilterParam{};
    case ifGreyscale:
    case ifInvert:
      return TFilterParam{};
  }
  return TFilterParam{};
}

QImage ApplyImageFilter(const QImage& Source, TImageFilter Filter, int Param1, int Param2) {
  if (Source.isNull()) return QImage();
  std::array<uint8_t, 256> table{};
  switch (Filter) {
    case ifBrightnessContrast: {
      // Slider units from -100..100 are scaled to -255..255 pixel levels.
      const double b = std::clamp(Param1, -100, 100) * 2.55;
      const double c = std::clamp(Param2, -100, 100) * 2.55;
      // At contrast 0, f is 1 and the table only adds b; at -100, c is -255 and f is 0, so every
      // level becomes 128 + b.
      const double f = (259.0 * (c + 255.0)) / (255.0 * (259.0 - c));
      // Contrast stretches or squeezes around level 128.
      for (int v = 0; v < 256; ++v) table[size_t(v)] = Clamp255(f * (v - 128) + 128 + b);
      return ApplyTable(Source, table);
    }
    case ifGamma: {
      const double g = std::clamp(Param1, 10, 400) / 100.0;
      // A gamma of 1 gives the identity table; e.g. at 200, g is 2 and level 64 becomes 255 x
      // (64/255)^0.5, about 128.
      for (int v = 0; v < 256; ++v) table[size_t(v)] = Clamp255(255.0 * std::pow(v / 255.0, 1.0 / g));
      return ApplyTable(Source, table);
    }
    case ifInvert: {
      for (int v = 0; v < 256; ++v) table[size_t(v)] = uint8_t(255 - v);
      return ApplyTable(Source, table);
    }
    case ifGreyscale: {
      QImage img = Working(Source);
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
          // qGray's weighted average of the three channels goes into all three.
          const int g = qGray(line[x]);
          line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
      }
      return img;
    }
    case ifHueSaturation: {
      const int shift = std::clamp(Param1, -180, 180);
      // A factor from 0 (-100, fully grey) to 2 (100, doubled saturation).
      const double sat = 1.0 + std::clamp(Param2, -100, 100) / 100.0;
      QImage img = Working(Source);
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
          QColor c = QColor::fromRgba(line[x]);
          int h, s, l, a;
          c.getHsl(&h, &s, &l, &a);
          // getHsl gives -1 as the hue of grey pixels, and those are not shifted; adding 360 keeps
          // the result positive, e.g. hue 10 shifted by -180 gives 190.
          if (h >= 0) h = (h + shift + 360) % 360;
          s = std::clamp(int(std::lround(s * sat)), 0, 255);
          line[x] = QColor::fromHsl(h < 0 ? 0 : h, s, l, a).rgba();
        }
      }
      return img;
    }
    case ifSharpen: {
      const double a = std::clamp(Param1, 0, 100) / 100.0;
      return Convolve(Source, 1.0 + 4.0 * a, -a, 1.0);
    }
    case ifSoften: {
      const double a = std::clamp(Param1, 0, 100) / 100.0;
      return Convolve(Source, 1.0, a, 1.0 + 4.0 * a);
    }
  }
  // An out-of-range filter value gives an unfiltered 32-bit copy.
  return Working(Source);
}
