#pragma once

// Decoding and encoding of page images through FreeImage, and the hand-over
// between FreeImage bitmaps and QImage. Keeps FreeImage out of the public
// headers. Thread-safe (FreeImage's load and save from memory keep no
// shared state).

#include <cstdint>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "engine/engine_settings.h"
#include "engine/storage_error.h"
#include "foundation/log.h"

// FreeImage format codes the engine names.
constexpr int32_t kFifUnknown = -1;
constexpr int32_t kFifBmp = 0;
constexpr int32_t kFifJpeg = 2;
constexpr int32_t kFifPng = 13;
constexpr int32_t kFifTiff = 18;
constexpr int32_t kFifGif = 25;
constexpr int32_t kFifJ2k = 30;
constexpr int32_t kFifJp2 = 31;
constexpr int32_t kFifWebp = 35;

// The format of the data, told by its signature; kFifUnknown when none.
int32_t DetectImageFormat(const QByteArray& Data);

// Decodes the data. nullopt when the format is known but the data cannot be
// decoded (damage, a size past kMaxPagePixels); an empty QImage when the
// format is not known at all.
std::optional<QImage> DecodeImage(const QByteArray& Data);

// Encodes through FreeImage's WebP writer (default settings, images of fewer
// than 24 bits widened first); nullopt when loading or saving fails or the
// output does not read back as WebP.
std::optional<QByteArray> FreeImageToWebp(const QByteArray& Data);

// Re-writes the image as PNG (for tools that cannot read the input format);
// nullopt when FreeImage cannot load it.
std::optional<QByteArray> ImageDataToPng(const QByteArray& Data);

// Encodes a QImage as PNG with light compression (fast to write, lossless).
QByteArray QImageToPng(const QImage& Image);

// Scales to exactly Width x Height with a box-like filter.
QImage ScaleImage(const QImage& Image, int Width, int Height);

// Whether the data is a complete-looking WebP file: a RIFF header whose size
// matches the data, the "WEBP" form type and a frame FreeImage can read the
// dimensions of.
bool LooksLikeWebp(const QByteArray& Data);

// ---- re-encoding to WebP (thread-safe) -------------------------------------

// WebP input is copied through; other images go through cwebp, then
// FreeImage. nullopt when no encoder succeeded (logged, never thrown).
// Settings gives cwebp's options.
std::optional<QByteArray> ConvertImageToStream(const QByteArray& aSrc, const QString& FTempPath,
                                               const std::shared_ptr<ILog>& FLog,
                                               const TEngineSettings& Settings = {});
// The same, telling through Report (optional) why it failed: the
// temporary files could not be written or read, or what cwebp said when
// it failed and the fallback encoder was tried.
std::optional<QByteArray> ConvertImageToStream(const QByteArray& aSrc, const QString& FTempPath,
                                               const std::shared_ptr<ILog>& FLog, TConvertReport* Report,
                                               const TEngineSettings& Settings = {});
std::optional<QByteArray> ConvertImageToStream(const QString& fimg, const QString& FTempPath,
                                               const std::shared_ptr<ILog>& FLog,
                                               const TEngineSettings& Settings = {});
std::optional<QByteArray> ConvertBitmapToStream(const QImage& fimg, const QString& FTempPath,
                                                const std::shared_ptr<ILog>& FLog,
                                                const TEngineSettings& Settings = {});
// The cwebp tool: beside the program, else on PATH; empty when absent.
QString CwebpPath();
// The cwebp tool the settings name (CwebpPath() when they name none);
// empty when that file is not an executable.
QString CwebpPath(const TEngineSettings& Settings);
