#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class TvnCanvas;

// A page bitmap: a canvas of 32-bit pixels that a page is drawn on,
// written out as a 24-bit BMP file. The resolution fields of the BMP
// header are kept with the bitmap. Not thread-safe; the canvas belongs to
// the bitmap.
class TvnBitmap {
 public:
  TvnBitmap();
  ~TvnBitmap();
  TvnBitmap(const TvnBitmap&) = delete;
  TvnBitmap& operator=(const TvnBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Sizes are applied by the next Canvas(); a size below 0 counts as 0.
  void SetWidth(int32_t AValue) { FWidth = AValue < 0 ? 0 : AValue; }
  void SetHeight(int32_t AValue) { FHeight = AValue < 0 ? 0 : AValue; }
  // The white canvas over the whole bitmap, made (or remade after a size
  // change) on request; null for an empty bitmap. Raises ExCanvasError
  // when the canvas cannot be made.
  TvnCanvas* Canvas();
  // Takes ACanvas as the bitmap's pixels when it has the bitmap's size;
  // false (and ACanvas is left alone) otherwise.
  bool Adopt(std::unique_ptr<TvnCanvas>& ACanvas);
  // The pixel at (X, Y) as 0xRRGGBB; 0 outside the bitmap or before Canvas.
  uint32_t Pixel(int32_t X, int32_t Y);

  // The pixels-per-metre fields of the BMP header (bytes 38 and 42).
  uint32_t XPelsPerMeter() const { return FXPelsPerMeter; }
  uint32_t YPelsPerMeter() const { return FYPelsPerMeter; }
  void SetPelsPerMeter(uint32_t AX, uint32_t AY) {
    FXPelsPerMeter = AX;
    FYPelsPerMeter = AY;
  }

  // Each pixel row from the top as R, G, B bytes (a row buffer lent for the
  // call); nothing for an empty bitmap.
  void ReadRgbRows(const std::function<void(int32_t ARow, const uint8_t* ARgb)>& AOut);

  // The BMP file image: 24 bits per pixel, bottom-up rows, no palette.
  std::string SaveToString();
  // Writes the BMP file image through TvnFileWriter (an existing file is
  // replaced, keeping its mode and its link). Raises EPDFException with the
  // system's reason when the file cannot be written.
  void SaveToFile(const std::filesystem::path& AFileName);

 private:
  // The 54 bytes of the file and information headers.
  std::string Header() const;
  // The pixel rows in file order (bottom-up, padded), block by block.
  void WriteRows(const std::function<void(const char*, size_t)>& AOut);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  uint32_t FXPelsPerMeter = 0;
  uint32_t FYPelsPerMeter = 0;
  std::unique_ptr<TvnCanvas> FCanvas;
};
