#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/component/vn_image_properties.h"
#include "pdf/content/vn_bmp_writer.h"

// A baseline JFIF image, colour or grey; AQuality 1..100 (0: the default
// quality of TvnImageProperties).
void EncodeJpeg(const TvnRgbImage& AImage, TvnJPEGPixelFormat AFormat, int32_t AQuality, const TvnByteSink& AOut);
// Reads a BMP file image as the content writer's reader takes it; false for
// anything that reader refuses and for a page larger than a TIFF page may be.
bool DecodeBmp(std::string_view AData, TvnRgbImage& AImage);
