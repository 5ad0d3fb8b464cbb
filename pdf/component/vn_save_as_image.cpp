// The component's page images: BMP, JPEG and TIFF files or memory streams.
#include <algorithm>
#include <cctype>
#include <string>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_ex_pro_pdf_doc.h"
#include "pdf/component/vn_image_encoders.h"
#include "pdf/component/vn_safe_file.h"
#include "pdf/component/vn_tiff_processor.h"
#include "pdf/objects/vn_store.h"

namespace {

// Each type's extension; itSinglePageTIFF, itMultiPageTIFF and any other value fall to the default
// ".tiff".
const char* Extension(TvnImageType AType) {
  switch (AType) {
    case itBitmap: return ".bmp";
    case itJPEG: return ".jpeg";
    case itEMF: return ".emf";
    default: return ".tiff";
  }
}

// The file part of the document's name, every ".pdf" taken out in any
// letter case, blanks and control characters trimmed at both ends.
std::string BaseName(const std::filesystem::path& AFileName) {
  // Only the last path component counts: "/docs/Report.PDF" gives "Report", and "a.pdf.pdf" loses
  // both.
  std::string base = AFileName.filename().string();
  // p stays put after an erase, so the text that slides into place is checked again; p + 4 <= size
  // keeps p + 3 in range.
  for (size_t p = 0; p + 4 <= base.size();) {
    if (base[p] == '.' && std::tolower(static_cast<unsigned char>(base[p + 1])) == 'p' &&
        std::tolower(static_cast<unsigned char>(base[p + 2])) == 'd' &&
        std::tolower(static_cast<unsigned char>(base[p + 3])) == 'f')
      base.erase(p, 4);
    else
      ++p;
  }
  // Every byte up to and including space counts as blank; the unsigned cast keeps bytes above 0x7F
  // from reading as negative and being trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!base.empty() && blank(base.back())) base.pop_back();
  size_t start = 0;
  while (start < base.size() && blank(base[start])) ++start;
  return base.substr(start);
}

// For page 3: prefix "img" with JPEG gives "img_3.jpeg"; base "Report" with a bitmap gives
// "Report_Page_3.bmp"; an empty base gives "Page_3.bmp". A multi-page TIFF is named only when the
// processor opens it on the first page, so "Report.tiff", "TEMP_<first page>.tiff" or
// "<prefix>_<first page>.tiff" holds every page.
std::string FileNameFor(TvnImageType AType, const std::string& APrefix, const std::string& ABase, int32_t APage) {
  const std::string n = std::to_string(APage);
  if (!APrefix.empty()) return APrefix + "_" + n + Extension(AType);
  if (AType == itMultiPageTIFF) return ABase.empty() ? "TEMP_" + n + ".tiff" : ABase + ".tiff";
  return (ABase.empty() ? "Page_" : ABase + "_Page_") + n + Extension(AType);
}

}  // namespace

// Renders the page at the options' resolution and copies it into a packed 3-bytes-a-pixel RGB
// buffer; 100x50 pixels give 15000 bytes.
TvnRgbImage TvnExProPDFDocument::PageImage(int32_t APage, const TvnImageProperties& AOptions) {
  std::unique_ptr<TvnBitmap> bitmap = GetBitmap(APage, AOptions.xDPI(), AOptions.yDPI(), 0);
  TvnRgbImage image;
  image.Width = bitmap->Width();
  image.Height = bitmap->Height();
  image.XPelsPerMeter = bitmap->XPelsPerMeter();
  image.YPelsPerMeter = bitmap->YPelsPerMeter();
  // Sized before the callback so each row is copied straight to its offset without the buffer
  // growing.
  image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 3);
  const size_t rowBytes = size_t(image.Width) * 3;
  // ARow, not the order of the calls, decides where each row lands: row r starts at r * Width * 3.
  bitmap->ReadRgbRows([&](int32_t ARow, const uint8_t* ARgb) {
    std::copy(ARgb, ARgb + rowBytes, image.Pixels.begin() + static_cast<std::ptrdiff_t>(size_t(ARow) * rowBytes));
  });
  return image;
}

namespace {

// JPEG and bitmap follow the options; every other type becomes a plain 24-bit BMP, which the TIFF
// processor decodes back to RGB before writing its frame.
std::string Encode(const TvnRgbImage& AImage, TvnImageType AType, const TvnImageProperties& AOptions) {
  std::string out;
  // A bitmap's size is known before it is written (at most 4 bytes a pixel
  // and a palette): one allocation instead of a string grown row by row.
  if (AType != itJPEG && AImage.Width > 0 && AImage.Height > 0)
    out.reserve(size_t(AImage.Width) * size_t(AImage.Height) * 4 + 1200);
  // Every chunk the encoder hands over is appended in order.
  auto sink = [&](const char* AData, size_t ASize) { out.append(AData, ASize); };
  if (AType == itJPEG)
    EncodeJpeg(AImage, AOptions.JPEGpixelformat(), AOptions.JPEGCompressionQuality(), sink);
  else if (AType == itBitmap)
    EncodeBmp(AImage, AOptions.BMPpixelformat(), AOptions.BMPMonochrome(), sink);
  else  // the TIFF writer takes the page as a 24-bit bitmap
    EncodeBmp(AImage, pf24bit, false, sink);
  return out;
}

}  // namespace

// For each page in aPageRange: render, encode, ask OnSaving, then write under aLocation (the
// current directory when it is empty). BMP and JPEG go through WriteFileAtomically; TIFF pages go
// to the processor, which keeps a multi-page file open across iterations until SaveMultiPageTiff.
void TvnExProPDFDocument::SaveAsImage(const std::string& aPageRange, TvnImageType aImagetype,
                                      const std::filesystem::path& aLocation, const std::string& aFileNamePrefix,
                                      const TvnImageProperties* aImageProperties) {
  const TvnImageProperties defaults;
  // defaults lives for the whole call, so the reference stays valid when aImageProperties is null.
  const TvnImageProperties& options = aImageProperties ? *aImageProperties : defaults;
  // No metafile device on this platform: refused before anything is made.
  if (aImagetype == itEMF) throw EUnsupportedImageError("EMF");
  bool goOn = true, skip = false;
  const TvnPageNumbers pages = ParsePageRange(aPageRange, GetPageCount());
  const std::filesystem::path folder = aLocation.empty() ? std::filesystem::current_path() : aLocation;
  const std::string base = BaseName(FileName());
  TvnTiffProcessor tiff;
  tiff.InitialiseTiff();
  for (size_t k = 0; k < pages.size(); ++k) {
    const int32_t n = pages[k];
    std::string name = FileNameFor(aImagetype, aFileNamePrefix, base, n);
    // Only these four types produce output; any other type is passed over page by page.
    if (aImagetype != itBitmap && aImagetype != itJPEG && aImagetype != itSinglePageTIFF &&
        aImagetype != itMultiPageTIFF)
      continue;
    const std::string image = Encode(PageImage(n, options), aImagetype, options);
    // The handler is asked after the page is encoded and before anything for it is written.
    if (OnSaving) {
      OnSaving(this, name, goOn, skip);
      // The call ends here; a multi-page file keeps the frames it has.
      if (!goOn) break;
    }
    const std::filesystem::path path = folder / name;
    switch (aImagetype) {
      case itMultiPageTIFF:
        // k, not the page number, is the frame index: k 0 opens the file and later values append
        // frames to it.
        tiff.CreateMultiPageTiff(image, path, int32_t(k), n, options.xDPI(), options.yDPI());
        break;
      case itSinglePageTIFF:
        tiff.CreateSinglePageTiff(image, path, options.xDPI(), options.yDPI());
        break;
      default:
        WriteFileAtomically(path, image);
    }
  }
  // Runs after a break as after a normal end; an exception in the loop skips it, and the
  // processor's destructor then closes the file with the frames written so far.
  tiff.SaveMultiPageTiff();
}

// Same rendering as SaveAsImage, but each result goes to a new TvnMemStore appended to
// AOutputStreamList, with no OnSaving call; when the list is null the streams go to a local vector
// released at return.
void TvnExProPDFDocument::SaveImageAsStream(const std::string& aPageRange, TvnImageType aImagetype,
                                            const TvnImageProperties* aImageProperties,
                                            std::vector<RefPtr<TvnMemStore>>* AOutputStreamList) {
  const TvnImageProperties defaults;
  const TvnImageProperties& options = aImageProperties ? *aImageProperties : defaults;
  if (aImagetype == itEMF) throw EUnsupportedImageError("EMF");
  const TvnPageNumbers pages = ParsePageRange(aPageRange, GetPageCount());
  std::vector<RefPtr<TvnMemStore>> own;
  std::vector<RefPtr<TvnMemStore>>& list = AOutputStreamList ? *AOutputStreamList : own;
  TvnTiffProcessor tiff;
  tiff.InitialiseTiff();
  // One stream holds the whole multi-page TIFF: it is created and listed with the first page, and
  // each later page becomes a frame in it.
  RefPtr<TvnMemStore> multi;
  for (size_t k = 0; k < pages.size(); ++k) {
    if (aImagetype != itBitmap && aImagetype != itJPEG && aImagetype != itSinglePageTIFF &&
        aImagetype != itMultiPageTIFF)
      continue;
    const std::string image = Encode(PageImage(pages[k], options), aImagetype, options);
    if (aImagetype == itMultiPageTIFF) {
      if (!multi) {
        multi = MakeRef<TvnMemStore>();
        list.push_back(multi);
      }
      // The stream stays empty here; its bytes arrive only when the file is closed.
      tiff.CreateMultiPageTiff(image, *multi, int32_t(k), pages[k], options.xDPI(), options.yDPI());
      continue;
    }
    auto stream = MakeRef<TvnMemStore>();
    if (aImagetype == itSinglePageTIFF)
      tiff.CreateSinglePageTiff(image, *stream, options.xDPI(), options.yDPI());
    else
      stream->Data() = image;
    list.push_back(stream);
  }
  // Only now does the multi-page stream get its bytes: CloseTarget writes the finished TIFF at
  // offset 0.
  tiff.SaveMultiPageTiff();
}
