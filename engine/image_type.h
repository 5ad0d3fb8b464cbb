#pragma once

// The FreeImage format code of encoded image data (0 BMP, 35 WebP, ...),
// -1 when the data is no image format FreeImage knows. Thread-safe.

#include <cstdint>

#include <QByteArray>

int32_t GetImageTypeOf(const QByteArray& Data);
