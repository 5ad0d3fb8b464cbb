#pragma once

// Image filters of the filters dialog, over QImage: brightness and
// contrast, hue and saturation, gamma, greyscale, negative, sharpen and
// soften. Each returns a new image in a 32-bit format and leaves the source
// alone. Thread-safe (no shared state).

#include <QImage>
#include <QString>
#include <QStringList>

enum TImageFilter {
  ifBrightnessContrast,  // Param1 brightness -100..100, Param2 contrast -100..100
  ifHueSaturation,       // Param1 hue shift -180..180 degrees, Param2 saturation -100..100
  ifGamma,               // Param1 gamma x 100 (10..400; 100 leaves the image)
  ifGreyscale,
  ifInvert,
  ifSharpen,             // Param1 strength 0..100
  ifSoften,              // Param1 strength 0..100
};
constexpr int kImageFilterCount = 7;

// The filter's name as the dialog lists it.
QString ImageFilterName(TImageFilter Filter);

// What the filter's parameters mean, their ranges and neutral values; a
// filter without a parameter has an empty label.
struct TFilterParam {
  QString Label;
  int Min = 0;
  int Max = 0;
  int Neutral = 0;
};
TFilterParam ImageFilterParam(TImageFilter Filter, int Which);  // Which 1 or 2

QImage ApplyImageFilter(const QImage& Source, TImageFilter Filter, int Param1 = 0, int Param2 = 0);
