#include "engine/image_codec.h"

#include <cstring>
#include <memory>

#include <FreeImage.h>

#include <QBuffer>

#include "engine/limits.h"

namespace {

struct MemoryCloser {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
struct BitmapUnloader {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using MemoryPtr = std::unique_ptr<FIMEMORY, MemoryCloser>;
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapUnloader>;

// FreeImage reads from the wrapped bytes without changing them; the cast
// only satisfies its C interface.
MemoryPtr WrapBytes(const QByteArray& Data) {
  return MemoryPtr(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(Data.constData())),
                                        DWORD(Data.size())));
}

FREE_IMAGE_FORMAT FormatOf(FIMEMORY* Memory, const QByteArray& Data) {
  if (Data.size() < 4 || Data.size() > kMaxPageBytes) return FIF_UNKNOWN;
  return FreeImage_GetFileTypeFromMemory(Memory, int(Data.size()));
}

// Loads the header first, so that a forged size never reaches the pixel
// allocation, then the whole image.
BitmapPtr LoadBounded(FREE_IMAGE_FORMAT Format, FIMEMORY* Memory) {
  if (!FreeImage_FIFSupportsReading(Format)) return nullptr;
  FreeImage_SeekMemory(Memory, 0, SEEK_SET);
  if (FreeImage_FIFSupportsNoPixels(Format)) {
    BitmapPtr header(FreeImage_LoadFromMemory(Format, Memory, FIF_LOAD_NOPIXELS));
    if (!header) return nullptr;
    const int64_t pixels = int64_t(FreeImage_GetWidth(header.get())) * FreeImage_GetHeight(header.get());
    if (pixels > kMaxPagePixels) return nullptr;
    FreeImage_SeekMemory(Memory, 0, SEEK_SET);
  }
  BitmapPtr bitmap(FreeImage_LoadFromMemory(Format, Memory, 0));
  if (!bitmap) return nullptr;
  const int64_t pixels = int64_t(FreeImage_GetWidth(bitmap.get())) * FreeImage_GetHeight(bitmap.get());
  if (pixels > kMaxPagePixels) return nullptr;
  return bitmap;
}

// 32 bits per pixel in FreeImage's little-endian B, G, R, A order, which is
// QImage's ARGB32 word layout.
BitmapPtr To32Bits(FIBITMAP* Bitmap) {
  BitmapPtr converted;
  if (FreeImage_GetImageType(Bitmap) != FIT_BITMAP) {
    BitmapPtr standard(FreeImage_ConvertToStandardType(Bitmap, TRUE));
    if (!standard) standard.reset(FreeImage_ConvertTo24Bits(Bitmap));
    if (!standard) return nullptr;
    converted.reset(FreeImage_ConvertTo32Bits(standard.get()));
  } else {
    converted.reset(FreeImage_ConvertTo32Bits(Bitmap));
  }
  return converted;
}

QImage ToQImage(FIBITMAP* Bitmap) {
  BitmapPtr bits = To32Bits(Bitmap);
  if (!bits) return QImage();
  const int w = int(FreeImage_GetWidth(bits.get()));
  const int h = int(FreeImage_GetHeight(bits.get()));
  const bool alpha = FreeImage_IsTransparent(Bitmap) != FALSE;
  QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  // FreeImage stores rows bottom-up.
  for (int y = 0; y < h; ++y) {
    const BYTE* src = FreeImage_GetScanLine(bits.get(), h - 1 - y);
    uchar* dst = image.scanLine(y);
    std::memcpy(dst, src, size_t(w) * 4);
    if (!alpha) {
      uint32_t* px = reinterpret_cast<uint32_t*>(dst);
      for (int x = 0; x < w; ++x) px[x] |= 0xFF000000u;
    }
  }
  return image;
}

std::optional<QByteArray> SaveToMemory(FREE_IMAGE_FORMAT Format, FIBITMAP* Bitmap, int Flags) {
  MemoryPtr out(FreeImage_OpenMemory(nullptr, 0));
  if (!out || !FreeImage_SaveToMemory(Format, Bitmap, out.get(), Flags)) return std::nullopt;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_AcquireMemory(out.get(), &data, &size) || size == 0) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

uint32_t ReadLe32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}

}  // namespace

int32_t DetectImageFormat(const QByteArray& Data) {
  MemoryPtr memory = WrapBytes(Data);
  if (!memory) return kFifUnknown;
  return int32_t(FormatOf(memory.get(), Data));
}

std::optional<QImage> DecodeImage(const QByteArray& Data) {
  MemoryPtr memory = WrapBytes(Data);
  if (!memory) return std::nullopt;
  const FREE_IMAGE_FORMAT format = FormatOf(memory.get(), Data);
  if (format == FIF_UNKNOWN) return QImage();
  BitmapPtr bitmap = LoadBounded(format, memory.get());
  if (!bitmap) return std::nullopt;
  QImage image = ToQImage(bitmap.get());
  if (image.isNull()) return std::nullopt;
  return image;
}

namespace {

// Decodes image data of a format FreeImage knows; null when the format is
// unknown or the data cannot be decoded. The bitmap holds its own pixels, so
// the memory wrapper can go at once.
BitmapPtr LoadKnownBitmap(const QByteArray& Data) {
  MemoryPtr memory = WrapBytes(Data);
  if (!memory) return nullptr;
  const FREE_IMAGE_FORMAT format = FormatOf(memory.get(), Data);
  if (format == FIF_UNKNOWN) return nullptr;
  return LoadBounded(format, memory.get());
}

}  // namespace

std::optional<QByteArray> FreeImageToWebp(const QByteArray& Data) {
  BitmapPtr bitmap = LoadKnownBitmap(Data);
  if (!bitmap) return std::nullopt;
  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP || FreeImage_GetBPP(bitmap.get()) < 24) {
    BitmapPtr wide(FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP
                       ? To32Bits(bitmap.get()).release()
                       : FreeImage_ConvertTo24Bits(bitmap.get()));
    if (!wide) return std::nullopt;
    bitmap = std::move(wide);
  }
  std::optional<QByteArray> webp = SaveToMemory(FIF_WEBP, bitmap.get(), 0);
  if (!webp || !LooksLikeWebp(*webp)) return std::nullopt;
  return webp;
}

std::optional<QByteArray> ImageDataToPng(const QByteArray& Data) {
  BitmapPtr bitmap = LoadKnownBitmap(Data);
  if (!bitmap) return std::nullopt;
  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
    BitmapPtr wide = To32Bits(bitmap.get());
    if (!wide) return std::nullopt;
    bitmap = std::move(wide);
  }
  // Z_BEST_SPEED: the PNG only lives until the encoder has read it.
  return SaveToMemory(FIF_PNG, bitmap.get(), PNG_Z_BEST_SPEED);
}

QByteArray QImageToPng(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A high quality value asks Qt for little or no compression: the PNG is a
  // short-lived hand-over to the encoder.
  Image.save(&buffer, "PNG", 90);
  return bytes;
}

QImage ScaleImage(const QImage& Image, int Width, int Height) {
  if (Image.width() == Width && Image.height() == Height) return Image;
  return Image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool LooksLikeWebp(const QByteArray& Data) {
  // RIFF container (RFC 9649, 2.4): "RIFF", little-endian size of what
  // follows, "WEBP".
  if (Data.size() < 20) return false;
  const char* p = Data.constData();
  if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WEBP", 4) != 0) return false;
  const uint64_t riffSize = ReadLe32(p + 4);
  if (riffSize + 8 > uint64_t(Data.size())) return false;
  MemoryPtr memory = WrapBytes(Data);
  if (!memory) return false;
  FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
  BitmapPtr header(FreeImage_LoadFromMemory(FIF_WEBP, memory.get(), FIF_LOAD_NOPIXELS));
  return header && FreeImage_GetWidth(header.get()) > 0 && FreeImage_GetHeight(header.get()) > 0;
}
