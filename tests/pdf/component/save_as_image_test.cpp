// Pages saved as images: file names in the three naming cases, BMP pixel
// formats and resolution fields, JPEG, single and multi-page TIFF (frames,
// resolution, no temporary files), OnSaving renames and stops, streams,
// and the errors raised before anything is written.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_tiff_processor.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;

namespace {

// All three pages inherit the 612 x 792 MediaBox from the Pages node. Only page 3 is turned, by
// /Rotate 90.
std::string ThreePages() {
  return pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
                            "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
                            "<< /Type /Page /Parent 2 0 R /Rotate 90 >>"});
}

class SaveAsImage : public testing::Test {
 protected:
  // The folder name joins the process id and the test name, so each test gets its own folder.
  // remove_all first clears anything a crashed earlier run left behind.
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("sv_images_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir / "out");
    // The source is named Report.PDF, so the naming checks show the stem "Report" being kept and
    // the upper-case extension being dropped.
    FSource = FDir / "Report.PDF";
    std::ofstream(FSource, std::ios::binary) << ThreePages();
  }
  void TearDown() override { fs::remove_all(FDir); }

  // Only file names from "out" are collected, and the set makes comparisons independent of
  // directory order.
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir / "out")) names.insert(e.path().filename().string());
    return names;
  }

  fs::path FDir, FSource;
};

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each byte goes through uint8_t before widening, so a byte of 0x80 or more is not sign-extended
// into the higher bits.
uint32_t LE32(const std::string& s, size_t pos) {
  return uint32_t(uint8_t(s[pos])) | uint32_t(uint8_t(s[pos + 1])) << 8 | uint32_t(uint8_t(s[pos + 2])) << 16 |
         uint32_t(uint8_t(s[pos + 3])) << 24;
}

struct TFrame {
  uint32_t Width = 0, Height = 0;
  uint16_t Bits = 0, Samples = 0, Compression = 0;
  float XRes = 0, YRes = 0;
};

// If the file cannot be opened, an empty vector is returned, so a missing file shows up as a frame
// count of 0. The loop reads the tags of each directory in file order.
std::vector<TFrame> Frames(const fs::path& APath) {
  std::vector<TFrame> frames;
  TIFF* tiff = TIFFOpen(APath.c_str(), "r");
  if (!tiff) return frames;
  do {
    TFrame f;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &f.Width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &f.Height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &f.Bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.Samples);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &f.Compression);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &f.XRes);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &f.YRes);
    frames.push_back(f);
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return frames;
}

}  // namespace

TEST_F(SaveAsImage, NamesFollowPrefixDocumentOrPattern) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  // With an empty prefix and a loaded file, the names take the form "<stem>_Page_<n>.<ext>".
  doc.SaveAsImage("1-2", itBitmap, FDir / "out", "", nullptr);
  EXPECT_EQ(Written(), (std::set<std::string>{"Report_Page_1.bmp", "Report_Page_2.bmp"}));
  const std::string bmp = ReadFile(FDir / "out" / "Report_Page_1.bmp");
  ASSERT_GT(bmp.size(), 54u);
  // These are the BMP info header fields: width at 18, height at 22, bits per pixel at 28, and
  // horizontal and vertical pixels per metre at 38 and 42. 816 x 1056 is 612 x 792 points at 96
  // dpi.
  EXPECT_EQ(LE32(bmp, 18), 816u);
  EXPECT_EQ(LE32(bmp, 22), 1056u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(LE32(bmp, 38), 3781u);
  EXPECT_EQ(LE32(bmp, 42), 3781u);

  fs::remove_all(FDir / "out");
  fs::create_directories(FDir / "out");
  // With the prefix "scan", names become "<prefix>_<n>.<ext>" with no "Page" part.
  doc.SaveAsImage("1-2", itJPEG, FDir / "out", "scan", nullptr);
  EXPECT_EQ(Written(), (std::set<std::string>{"scan_1.jpeg", "scan_2.jpeg"}));
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ(ReadFile(FDir / "out" / "scan_1.jpeg").substr(0, 2), "\xFF\xD8");

  TvnPDFDocument unnamed;
  ASSERT_TRUE(unnamed.LoadFromStream(ThreePages(), ""));
  fs::remove_all(FDir / "out");
  fs::create_directories(FDir / "out");
  // A document loaded from a stream has no file name, so the name falls back to "Page_<n>".
  unnamed.SaveAsImage("3", itSinglePageTIFF, FDir / "out", "", nullptr);
  EXPECT_EQ(Written(), (std::set<std::string>{"Page_3.tiff"}));
  const std::vector<TFrame> frames = Frames(FDir / "out" / "Page_3.tiff");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Width, 1056u);  // turned by the page's rotation
  EXPECT_EQ(frames[0].Height, 816u);
}

TEST_F(SaveAsImage, MultiPageTiffHoldsEveryFrameAndLeavesNoTemporaryFile) {
  // TMPDIR points at a fresh folder, so any temporary file the TIFF writer makes lands there and
  // can be seen by the is_empty check. It is restored right after the save.
  const fs::path temp = FDir / "tmp";
  fs::create_directories(temp);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  TvnImageProperties options;
  // The x and y values differ, so the checks show each is stored in its own tag.
  options.SetxDPI(96);
  options.SetyDPI(72);
  doc.SaveAsImage("1-3", itMultiPageTIFF, FDir / "out", "", &options);
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  EXPECT_EQ(Written(), (std::set<std::string>{"Report.tiff"}));
  EXPECT_TRUE(fs::is_empty(temp));
  const std::vector<TFrame> frames = Frames(FDir / "out" / "Report.tiff");
  ASSERT_EQ(frames.size(), 3u);
  for (const TFrame& f : frames) {
    EXPECT_EQ(f.Bits, 8);
    EXPECT_EQ(f.Samples, 3);
    EXPECT_EQ(f.Compression, COMPRESSION_LZW);
    EXPECT_FLOAT_EQ(f.XRes, 96);
    EXPECT_FLOAT_EQ(f.YRes, 72);
  }
  // The width is 612 * 96 / 72 = 816 and the height is 792 * 72 / 72 = 792, so each axis is scaled
  // by its own DPI.
  EXPECT_EQ(frames[0].Width, 816u);
  EXPECT_EQ(frames[0].Height, 792u);
}

TEST_F(SaveAsImage, OnSavingRenamesAndStops) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  int calls = 0;
  // The handler runs once per file with the proposed name. A name it writes back is the one used.
  doc.OnSaving = [&](TvnCustomPDFDocument*, std::string& AName, bool& AContinue, bool& ASkip) {
    ++calls;
    if (AName == "Report_Page_2.bmp") AName = "second.bmp";
    ASkip = true;  // changes nothing
  };
  doc.SaveAsImage("1-2", itBitmap, FDir / "out", "", nullptr);
  EXPECT_EQ(Written(), (std::set<std::string>{"Report_Page_1.bmp", "second.bmp"}));
  EXPECT_EQ(calls, 2);

  // Stopping at the second page of a multi-page TIFF keeps a valid file of
  // the first frame.
  fs::remove_all(FDir / "out");
  fs::create_directories(FDir / "out");
  calls = 0;
  // On the first call, calls becomes 1 and saving continues. On the second call, calls becomes 2
  // and AContinue is false, so page 2 is never added to the TIFF.
  doc.OnSaving = [&](TvnCustomPDFDocument*, std::string&, bool& AContinue, bool&) { AContinue = ++calls < 2; };
  doc.SaveAsImage("1-3", itMultiPageTIFF, FDir / "out", "", nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Frames(FDir / "out" / "Report.tiff").size(), 1u);
}

TEST_F(SaveAsImage, ErrorsComeBeforeAnyWrite) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  // The document has three pages, so "2-9" runs past the end.
  EXPECT_THROW(doc.SaveAsImage("2-9", itBitmap, FDir / "out", "", nullptr), EInvalidPageError);
  try {
    doc.SaveAsImage("1", itEMF, FDir / "out", "", nullptr);
    FAIL() << "no exception";
  } catch (const EUnsupportedImageError& e) {
    EXPECT_STREQ(e.what(), "Unsupported image format (EMF)");
  }
  // The range error and the format error were both raised before any page was written.
  EXPECT_TRUE(Written().empty());
  // A folder that does not exist: the write fails and leaves nothing.
  EXPECT_THROW(doc.SaveAsImage("1", itBitmap, FDir / "missing", "", nullptr), vnPDFUtils::EPDFException);
  EXPECT_FALSE(fs::exists(FDir / "missing"));
}

TEST_F(SaveAsImage, EmptyFolderMeansTheCurrentDirectory) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  const fs::path before = fs::current_path();
  fs::current_path(FDir / "out");
  doc.SaveAsImage("1", itBitmap, "", "here", nullptr);
  // The working directory is restored before the checks, so a failing expectation does not leave
  // later tests in "out".
  fs::current_path(before);
  EXPECT_EQ(Written(), (std::set<std::string>{"here_1.bmp"}));
}

TEST_F(SaveAsImage, StreamsAreAppendedAfterTheCallersOwn) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FSource, ""));
  std::vector<RefPtr<TvnMemStore>> list;
  list.push_back(MakeRef<TvnMemStore>("mine"));
  // The caller's store stays first, and one store per page is appended: 1 + 2 = 3.
  doc.SaveImageAsStream("1-2", itBitmap, nullptr, &list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Data(), "mine");
  EXPECT_EQ(list[1]->Data().substr(0, 2), "BM");
  // A multi-page TIFF adds a single store holding every frame, giving 4. "II" is the little-endian
  // TIFF byte-order mark.
  doc.SaveImageAsStream("1-3", itMultiPageTIFF, nullptr, &list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3]->Data().substr(0, 2), "II");
  doc.SaveImageAsStream("2", itSinglePageTIFF, nullptr, &list);
  doc.SaveImageAsStream("2", itJPEG, nullptr, &list);
  // The single-page TIFF and the JPEG add one store each: 4 + 2 = 6.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[5]->Data().substr(0, 2), "\xFF\xD8");
  // A null list is accepted without throwing.
  EXPECT_NO_THROW(doc.SaveImageAsStream("1", itBitmap, nullptr, nullptr));
  EXPECT_THROW(doc.SaveImageAsStream("1", itEMF, nullptr, &list), EUnsupportedImageError);
  // An unsupported format is rejected before anything is appended.
  EXPECT_EQ(list.size(), 6u);
}

TEST(ImageEncoders, BmpPixelFormats) {
  TvnRgbImage image;
  image.Width = 5;
  image.Height = 2;
  // The image is 5 x 2 pixels, stored as 30 bytes of RGB, row by row.
  image.Pixels = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                  10,  20,  30,  200, 100, 50, 128, 128, 128, 1, 2, 3, 250, 250, 250};
  struct TCase {
    TvnPixelFormat Format;
    bool Mono;
    uint16_t Bits;
    uint32_t Compression;
  };
  // The cases show that pfDevice writes 24 bits and that pf24bit with Mono set writes 1 bit.
  // pf15bit writes 16 bits uncompressed, while pf16bit writes 16 bits with compression 3, the
  // bit-field mode.
  for (const TCase& c : {TCase{pfDevice, false, 24, 0}, TCase{pf1bit, false, 1, 0}, TCase{pf24bit, true, 1, 0},
                         TCase{pf4bit, false, 4, 0}, TCase{pf8bit, false, 8, 0}, TCase{pf15bit, false, 16, 0},
                         TCase{pf16bit, false, 16, 3}, TCase{pf24bit, false, 24, 0}, TCase{pf32bit, false, 32, 0}}) {
    SCOPED_TRACE(testing::Message() << c.Format << " " << c.Mono);
    std::string out;
    EncodeBmp(image, c.Format, c.Mono, [&](const char* d, size_t n) { out.append(d, n); });
    ASSERT_GE(out.size(), 54u);
    EXPECT_EQ(uint8_t(out[28]) | uint8_t(out[29]) << 8, c.Bits);
    EXPECT_EQ(LE32(out, 30), c.Compression);
    // Rows are padded to a multiple of 4 bytes. At 24 bits, (120 + 31) / 32 = 4 words, which is 16
    // bytes. At 1 bit, (5 + 31) / 32 = 1 word, which is 4 bytes.
    const size_t rowBytes = ((5 * size_t(c.Bits) + 31) / 32) * 4;
    // The file is the pixel-data offset (read at 10) plus two padded rows. The size field at 2
    // must agree with it.
    EXPECT_EQ(out.size(), LE32(out, 10) + 2 * rowBytes);
    EXPECT_EQ(LE32(out, 2), out.size());
    // Only the 24- and 32-bit depths keep every colour exactly, so only they are decoded and
    // compared byte for byte.
    if (c.Bits == 24 || c.Bits == 32) {
      TvnRgbImage back;
      ASSERT_TRUE(DecodeBmp(out, back));
      EXPECT_EQ(back.Pixels, image.Pixels);
    }
    if (c.Bits == 1) {
      // White stays white (bit set), black black: the first pixels of the
      // top row, which is written last.
      const uint8_t topRow = uint8_t(out[LE32(out, 10) + rowBytes]);
      // 0xC0 keeps the first two pixels' bits, and 0x80 means the first is set and the second
      // clear. These come from the row's (255,255,255) and (0,0,0) pixels.
      EXPECT_EQ(topRow & 0xC0, 0x80);
    }
  }
}

TEST(ImageEncoders, DecodeRefusesWhatItCannotHold) {
  TvnRgbImage image;
  image.Width = 2;
  image.Height = 2;
  // 2 x 2 pixels at 3 bytes each is 12 bytes, all of value 7.
  image.Pixels.assign(12, 7);
  std::string bmp;
  EncodeBmp(image, pf24bit, false, [&](const char* d, size_t n) { bmp.append(d, n); });
  TvnRgbImage back;
  EXPECT_TRUE(DecodeBmp(bmp, back));
  // The input is one byte short of the pixel data.
  EXPECT_FALSE(DecodeBmp(bmp.substr(0, bmp.size() - 1), back));
  // 40 bytes do not reach the end of the 54-byte header.
  EXPECT_FALSE(DecodeBmp(bmp.substr(0, 40), back));
  std::string huge = bmp;
  // These bytes set the width field to 0x7FFFFFFF, little-endian.
  huge[18] = huge[19] = huge[20] = char(0xFF);
  huge[21] = 0x7F;
  EXPECT_FALSE(DecodeBmp(huge, back));
  std::string rle = bmp;  // run-length compressed rows are not taken
  // The bit count is set to 8 and the compression to 1, the 8-bit run-length mode.
  rle[28] = 8;
  rle[30] = 1;
  EXPECT_FALSE(DecodeBmp(rle, back));
  // A picture whose pixels do not fill its size is refused, not read past.
  TvnRgbImage truncated = image;
  // 11 bytes is one short of the 12 that 2 x 2 x 3 needs.
  truncated.Pixels.resize(11);
  EXPECT_THROW(EncodeBmp(truncated, pf24bit, false, [](const char*, size_t) {}), vnPDFUtils::EPDFException);
  TvnTiffProcessor tiff;
  auto store = MakeRef<TvnMemStore>();
  // Input that is not a BMP throws, and the store is left with no bytes.
  EXPECT_THROW(tiff.CreateSinglePageTiff("not a bitmap", *store, 96, 96), vnPDFUtils::EPDFException);
  EXPECT_EQ(store->Size(), 0);
}
