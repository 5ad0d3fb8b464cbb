#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/ref_ptr.h"

class TvnMemStore;
struct TvnRgbImage;
typedef struct tiff TIFF;

// Writes page images (BMP file images from the component's page bitmaps)
// as TIFF: RGB, 8 bits a sample, LZW, the given resolution in dots per
// inch. One TIFF per page, or one multi-page TIFF built frame by frame and
// closed by SaveMultiPageTiff. Frames go straight into the open file: no
// temporary file per page. A file is written under a temporary name beside
// its target and renamed when it is complete, so a failed write leaves no
// file behind; a multi-page file closed early (the caller stopped, or a
// page failed) still holds every frame written so far.
// Raises EPDFException for an image it cannot read or a file it cannot
// write. One object writes at most one multi-page file; one thread at a
// time.
class TvnTiffProcessor {
 public:
  TvnTiffProcessor();
  // Closes an open multi-page file as SaveMultiPageTiff does, silently.
  ~TvnTiffProcessor();
  TvnTiffProcessor(const TvnTiffProcessor&) = delete;
  TvnTiffProcessor& operator=(const TvnTiffProcessor&) = delete;

  void InitialiseTiff() {}

  void CreateSinglePageTiff(std::string_view AImageStream, const std::filesystem::path& ATFilename, int32_t DPIX,
                            int32_t DPIY);
  void CreateSinglePageTiff(std::string_view AImageStream, TvnMemStore& AOutStream, int32_t DPIX, int32_t DPIY);
  // AIndexNo 0 starts the file; any other value appends a frame to it.
  // APageNum is not needed: no temporary file is named after it.
  void CreateMultiPageTiff(std::string_view AImageStream, const std::filesystem::path& ATFilename, int32_t AIndexNo,
                           int32_t APageNum, int32_t DPIX, int32_t DPIY);
  void CreateMultiPageTiff(std::string_view AImageStream, TvnMemStore& AOutStream, int32_t AIndexNo,
                           int32_t APageNum, int32_t DPIX, int32_t DPIY);
  // Closes the multi-page file (nothing when none is open).
  void SaveMultiPageTiff();
  // Frames written to the open multi-page file.
  int32_t FrameCount() const { return FFrames; }

  // Writes an RGB picture as one directory of ATiff.
  static void WriteFrame(TIFF* ATiff, const TvnRgbImage& AImage, int32_t DPIX, int32_t DPIY, bool APage);

 private:
  struct TTarget;
  std::unique_ptr<TTarget> OpenTarget(const std::filesystem::path* AFile, TvnMemStore* AStore);
  void CloseTarget(TTarget& ATarget);
  // One file or one stream (the other null).
  void WriteSingle(std::string_view AImageStream, const std::filesystem::path* AFile, TvnMemStore* AStore,
                   int32_t DPIX, int32_t DPIY);
  void WriteMulti(std::string_view AImageStream, const std::filesystem::path* AFile, TvnMemStore* AStore,
                  int32_t AIndexNo, int32_t DPIX, int32_t DPIY);

  std::unique_ptr<TTarget> FMulti;
  int32_t FFrames = 0;
};
