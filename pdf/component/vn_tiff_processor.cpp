/*
 * Builds TIFF images with libtiff entirely in memory, then publishes the finished bytes to a file
 * or a TvnMemStore. libtiff is opened with client callbacks over a TMemoryFile, and its errors are
 * captured in that object's Error instead of being printed. A single-page write opens, writes one
 * frame and closes within one call. A multi-page write keeps its target in FMulti, adds one
 * directory a call, and publishes only when SaveMultiPageTiff or the destructor closes it. Each
 * page arrives as BMP bytes, is decoded to RGB and written as 8-bit LZW scanlines.
 */
#include "pdf/component/vn_tiff_processor.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include <tiffio.h>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/component/vn_safe_file.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_store.h"

namespace {

// The TIFF is built in memory through these callbacks and written out
// whole when it is closed.
struct TMemoryFile {
  // The whole TIFF written so far; MemRead reads from it too.
  std::string Data;
  // May point past the end after a seek; a later write fills the gap with zero bytes through
  // resize.
  uint64_t Pos = 0;
  // Only the first error is kept.
  std::string Error;
};

tmsize_t MemRead(thandle_t AHandle, void* ABuffer, tmsize_t ASize) {
  auto* f = static_cast<TMemoryFile*>(AHandle);
  if (ASize <= 0 || f->Pos >= f->Data.size()) return 0;
  // Data of 100 bytes, Pos 90, ASize 20: 10 bytes are copied and 10 returned.
  const size_t n = std::min<uint64_t>(uint64_t(ASize), f->Data.size() - f->Pos);
  std::memcpy(ABuffer, f->Data.data() + f->Pos, n);
  f->Pos += n;
  return tmsize_t(n);
}

tmsize_t MemWrite(thandle_t AHandle, void* ABuffer, tmsize_t ASize) {
  auto* f = static_cast<TMemoryFile*>(AHandle);
  if (ASize <= 0) return 0;
  const uint64_t end = f->Pos + uint64_t(ASize);
  // -1 makes libtiff treat the write as failed instead of producing offsets it cannot store.
  if (end > uint64_t(std::numeric_limits<uint32_t>::max())) return -1;  // classic TIFF offsets are 32-bit
  if (end > f->Data.size()) f->Data.resize(size_t(end));
  std::memcpy(f->Data.data() + f->Pos, ABuffer, size_t(ASize));
  f->Pos = end;
  return ASize;
}

toff_t MemSeek(thandle_t AHandle, toff_t AOffset, int AWhence) {
  auto* f = static_cast<TMemoryFile*>(AHandle);
  // SEEK_END measures from the current size of Data.
  const uint64_t base = AWhence == SEEK_SET ? 0 : AWhence == SEEK_CUR ? f->Pos : f->Data.size();
  const uint64_t target = base + AOffset;
  if (target > uint64_t(std::numeric_limits<uint32_t>::max())) return toff_t(-1);
  f->Pos = target;
  return target;
}

// Nothing to release: the bytes live in the TTarget that owns this TMemoryFile.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t AHandle) { return static_cast<TMemoryFile*>(AHandle)->Data.size(); }
// Returning 0 refuses mapping, so libtiff reads through MemRead and MemSeek.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// The message is cut at 511 characters; returning 1 marks it handled, so libtiff's default
// handlers stay silent.
int KeepError(TIFF*, void* AUserData, const char* AModule, const char* AFormat, va_list AArgs) {
  auto* f = static_cast<TMemoryFile*>(AUserData);
  char text[512];
  std::vsnprintf(text, sizeof text, AFormat, AArgs);
  if (f->Error.empty()) f->Error = std::string(AModule ? AModule : "TIFF") + ": " + text;
  return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] void Fail(const std::string& AWhat) { throw vnPDFUtils::EPDFException(AWhat); }

}  // namespace

// The object sits behind a unique_ptr and is never moved, so &File handed to libtiff and Path
// pointing at PathCopy stay valid for its whole life.
struct TvnTiffProcessor::TTarget {
  TMemoryFile File;
  TIFF* Tiff = nullptr;
  const std::filesystem::path* Path = nullptr;
  std::filesystem::path PathCopy;
  TvnMemStore* Store = nullptr;
};

TvnTiffProcessor::TvnTiffProcessor() = default;

TvnTiffProcessor::~TvnTiffProcessor() {
  try {
    SaveMultiPageTiff();
  } catch (...) {
    // A destructor reports nothing; the caller closes the file itself when
    // it wants to know.
  }
}

std::unique_ptr<TvnTiffProcessor::TTarget> TvnTiffProcessor::OpenTarget(const std::filesystem::path* AFile,
                                                                       TvnMemStore* AStore) {
  auto target = std::make_unique<TTarget>();
  if (AFile) {
    target->PathCopy = *AFile;
    target->Path = &target->PathCopy;
  }
  target->Store = AStore;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &target->File);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
  // "page.tiff" is only the name libtiff uses in its messages; "w" writes a classic TIFF, matching
  // the 32-bit limit in MemWrite and MemSeek.
  target->Tiff = TIFFClientOpenExt("page.tiff", "w", &target->File, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                                   MemMap, MemUnmap, options);
  TIFFOpenOptionsFree(options);
  // Any error captured during the open is added to the message.
  if (!target->Tiff) Fail("Cannot start a TIFF image. " + target->File.Error);
  return target;
}

// TIFFClose flushes the last directory, so errors are checked only after it and a failed image is
// never published. Tiff is nulled first, so a second call does nothing.
void TvnTiffProcessor::CloseTarget(TTarget& ATarget) {
  if (!ATarget.Tiff) return;
  TIFFClose(ATarget.Tiff);
  ATarget.Tiff = nullptr;
  if (!ATarget.File.Error.empty()) Fail("Cannot write the TIFF image. " + ATarget.File.Error);
  if (ATarget.Path) WriteFileAtomically(*ATarget.Path, ATarget.File.Data);
  if (ATarget.Store) ATarget.Store->WriteAt(0, reinterpret_cast<const uint8_t*>(ATarget.File.Data.data()),
                                            ATarget.File.Data.size());
}

void TvnTiffProcessor::WriteFrame(TIFF* ATiff, const TvnRgbImage& AImage, int32_t DPIX, int32_t DPIY, bool APage) {
  TIFFSetField(ATiff, TIFFTAG_IMAGEWIDTH, uint32_t(AImage.Width));
  TIFFSetField(ATiff, TIFFTAG_IMAGELENGTH, uint32_t(AImage.Height));
  TIFFSetField(ATiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(ATiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(ATiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(ATiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(ATiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(ATiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(ATiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // A resolution of zero or below is written as 96.
  TIFFSetField(ATiff, TIFFTAG_XRESOLUTION, float(DPIX > 0 ? DPIX : 96));
  TIFFSetField(ATiff, TIFFTAG_YRESOLUTION, float(DPIY > 0 ? DPIY : 96));
  // Marks each frame of a multi-page file as one page of the document.
  if (APage) TIFFSetField(ATiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  // A requested size of 0 leaves the rows per strip to libtiff.
  TIFFSetField(ATiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(ATiff, 0));
  const size_t rowBytes = size_t(AImage.Width) * 3;
  for (int32_t y = 0; y < AImage.Height; ++y) {
    // TIFFWriteScanline takes a non-const buffer; rows go top to bottom, as scanline writing
    // requires.
    auto* row = const_cast<uint8_t*>(AImage.Pixels.data() + size_t(y) * rowBytes);
    if (TIFFWriteScanline(ATiff, row, uint32_t(y), 0) < 0) Fail("Cannot write a TIFF row");
  }
  // Ends this directory; fields set afterwards belong to the next frame.
  if (!TIFFWriteDirectory(ATiff)) Fail("Cannot write a TIFF frame");
}

namespace {

TvnRgbImage ReadPage(std::string_view AImageStream) {
  TvnRgbImage image;
  if (!DecodeBmp(AImageStream, image)) Fail("The page image is not a readable bitmap");
  return image;
}

}  // namespace

void TvnTiffProcessor::WriteSingle(std::string_view AImageStream, const std::filesystem::path* AFile,
                                   TvnMemStore* AStore, int32_t DPIX, int32_t DPIY) {
  const TvnRgbImage image = ReadPage(AImageStream);
  std::unique_ptr<TTarget> target = OpenTarget(AFile, AStore);
  // On failure libtiff is closed without publishing anything, and the target is freed when the
  // exception leaves.
  try {
    WriteFrame(target->Tiff, image, DPIX, DPIY, false);
  } catch (...) {
    TIFFClose(target->Tiff);
    throw;
  }
  CloseTarget(*target);
}

void TvnTiffProcessor::WriteMulti(std::string_view AImageStream, const std::filesystem::path* AFile,
                                  TvnMemStore* AStore, int32_t AIndexNo, int32_t DPIX, int32_t DPIY) {
  const TvnRgbImage image = ReadPage(AImageStream);
  // AIndexNo 0 or no open file: the previous file is closed and published first, then a new one
  // opens at this call's target. Frames 0,1,2 to A and then 0 to B leave A closed with 3 frames.
  if (AIndexNo == 0 || !FMulti) {
    SaveMultiPageTiff();
    FMulti = OpenTarget(AFile, AStore);
    FFrames = 0;
  }
  WriteFrame(FMulti->Tiff, image, DPIX, DPIY, true);
  // Counts only frames that WriteFrame finished.
  ++FFrames;
}

void TvnTiffProcessor::CreateSinglePageTiff(std::string_view AImageStream, const std::filesystem::path& ATFilename,
                                            int32_t DPIX, int32_t DPIY) {
  WriteSingle(AImageStream, &ATFilename, nullptr, DPIX, DPIY);
}

void TvnTiffProcessor::CreateSinglePageTiff(std::string_view AImageStream, TvnMemStore& AOutStream, int32_t DPIX,
                                            int32_t DPIY) {
  WriteSingle(AImageStream, nullptr, &AOutStream, DPIX, DPIY);
}

void TvnTiffProcessor::CreateMultiPageTiff(std::string_view AImageStream, const std::filesystem::path& ATFilename,
                                           int32_t AIndexNo, int32_t, int32_t DPIX, int32_t DPIY) {
  WriteMulti(AImageStream, &ATFilename, nullptr, AIndexNo, DPIX, DPIY);
}

void TvnTiffProcessor::CreateMultiPageTiff(std::string_view AImageStream, TvnMemStore& AOutStream, int32_t AIndexNo,
                                           int32_t, int32_t DPIX, int32_t DPIY) {
  WriteMulti(AImageStream, nullptr, &AOutStream, AIndexNo, DPIX, DPIY);
}

void TvnTiffProcessor::SaveMultiPageTiff() {
  if (!FMulti) return;
  // Moved out first, so FMulti is empty even when CloseTarget throws, and neither a later call nor
  // the destructor tries again.
  std::unique_ptr<TTarget> target = std::move(FMulti);
  if (FFrames == 0) {
    // Nothing to keep: no empty file is published.
    TIFFClose(target->Tiff);
    return;
  }
  FFrames = 0;
  CloseTarget(*target);
}
