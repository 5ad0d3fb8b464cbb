// The document component: loading, the password rounds, page geometry in
// every unit and page bitmaps (size, resolution fields, BMP layout).
#include "pdf/component/vn_pdf_doc.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include "pdf/component/limits.h"
#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_xml_document.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;

namespace {

// A one-page document whose page dictionary holds APageEntries.
std::string OnePage(const std::string& APageEntries, const std::string& ATreeEntries = "") {
  // Objects are numbered from 1 in the order given, so the catalog is 1 0, the page tree 2 0 and
  // the page 3 0. ATreeEntries go in the tree node, so the page can inherit them, as the inherited
  // media box case below does.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 " + ATreeEntries + " >>",
                   "<< /Type /Page /Parent 2 0 R " + APageEntries + " >>"});
}

// Reads the four bytes at pos as a little-endian unsigned 32-bit value, the byte order of the BMP
// header fields. pos + 3 must lie inside s.
uint32_t LE32(const std::string& s, size_t pos) {
  // Each char passes through uint8_t first, so a byte of 0x80 or above is not sign-extended into
  // the upper bits; e.g. the bytes 36 00 00 00 give 54.
  return uint32_t(uint8_t(s[pos])) | uint32_t(uint8_t(s[pos + 1])) << 8 | uint32_t(uint8_t(s[pos + 2])) << 16 |
         uint32_t(uint8_t(s[pos + 3])) << 24;
}

}  // namespace

// A component that has loaded nothing answers queries with neutral values instead of raising. The
// bitmap is the exception, since it needs a real page.
TEST(PDFDocument, NewComponentAnswersNeutralValues) {
  TvnPDFDocument doc;
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_FALSE(doc.IsLoaded());
  const TvnPageSize size = doc.GetPageSize(1, muPoints);
  EXPECT_EQ(size.Width, 0);
  EXPECT_EQ(size.Height, 0);
  // -1 stands apart from the 0, 90, 180 and 270 that a loaded page reports.
  EXPECT_EQ(doc.GetPageRotate(1), -1);
  EXPECT_THROW(doc.GetBitmap(1, 150, 150, 0), EInvalidPageError);
}

// The about and version strings cannot be changed: their setters take a value and the getters keep
// returning the first strings.
TEST(PDFDocument, AboutAndVersionIgnoreWrites) {
  TvnPDFDocument doc;
  const std::string about = doc.GetAbout(), version = doc.GetVersion();
  EXPECT_FALSE(about.empty());
  EXPECT_FALSE(version.empty());
  doc.SetAbout("other");
  doc.SetVersion("9.9");
  EXPECT_EQ(doc.GetAbout(), about);
  EXPECT_EQ(doc.GetVersion(), version);
}

// A missing path raises EFileNotFound, whose message and class name are both checked, and leaves
// the component unloaded.
TEST(PDFDocument, MissingFileRaisesFileNotFound) {
  TvnPDFDocument doc;
  try {
    doc.LoadFromFile("/nonexistent/book.pdf", "");
    // Reached only if LoadFromFile returns normally, which fails the test.
    FAIL() << "no exception";
  } catch (const EFileNotFound& e) {
    EXPECT_STREQ(e.what(), "File Not Found");
    EXPECT_STREQ(e.ClassName(), "EFileNotFound");
  }
  EXPECT_FALSE(doc.IsLoaded());
}

// Empty input raises, of whatever type, and the component stays unloaded with no pages.
TEST(PDFDocument, EmptyFileIsNotLoaded) {
  TvnPDFDocument doc;
  EXPECT_ANY_THROW(doc.LoadFromStream("", ""));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetPageCount(), 0);
}

// Each case checks rotation, size in points and bitmap size at 150 dpi, where a point is 150/72
// pixels. US letter 612 x 792 gives 1275 x 1650; A4's 841.89 gives 1753.94, rounded to 1754; the
// inherited 200 x 100 gives 416.67 and 208.33, rounded to 417 and 208; a 300 x 400 crop box gives
// 625 x 833.
TEST(PDFDocument, PageSizesBitmapSizesAndRotation) {
  struct Case {
    const char* Name;
    std::string Page, Tree;
    double W, H;       // points
    int32_t BW, BH;    // pixels at 150 dpi
    int32_t Rotate;
  };
  // In the clipped case, the crop box [-50 -50 400 150] meets the media box [0 0 300 200] in [0 0
  // 300 150], 625 x 312.5 pixels. A crop box that misses the media box entirely leaves the full
  // media box, 625 x 416.67, rounded to 417.
  const std::vector<Case> cases = {
      {"no box at all is US letter", "", "", 612, 792, 1275, 1650, 0},
      {"A4 media box", "/MediaBox [0 0 595.28 841.89]", "", 595.28, 841.89, 1240, 1754, 0},
      {"crop box before media box", "/MediaBox [0 0 612 792] /CropBox [10 20 310 420]", "", 300, 400, 625, 833, 0},
      {"inherited media box", "", "/MediaBox [0 0 200 100]", 200, 100, 417, 208, 0},
      {"rotate 90 swaps", "/MediaBox [0 0 612 792] /Rotate 90", "", 792, 612, 1650, 1275, 90},
      {"rotate 270 swaps", "/MediaBox [0 0 612 792] /Rotate 270", "", 792, 612, 1650, 1275, 270},
      {"rotate -90 is 270", "/MediaBox [0 0 612 792] /Rotate -90", "", 792, 612, 1650, 1275, 270},
      {"rotate 180 keeps", "/MediaBox [0 0 612 792] /Rotate 180", "", 612, 792, 1275, 1650, 180},
      // Not a quarter turn: no rotation, as pdftoppm reads it (mutool turns
      // 45 to 90 but -45 to 0).
      {"rotate 45 reads 0", "/MediaBox [0 0 612 792] /Rotate 45", "", 612, 792, 1275, 1650, 0},
      {"rotate -45 reads 0", "/MediaBox [0 0 612 792] /Rotate -45", "", 612, 792, 1275, 1650, 0},
      {"rotate 135 reads 0", "/MediaBox [0 0 612 792] /Rotate 135", "", 612, 792, 1275, 1650, 0},
      {"reversed corners", "/MediaBox [612 792 0 0]", "", 612, 792, 1275, 1650, 0},
      {"empty media box is US letter", "/MediaBox [0 0 0 0]", "", 612, 792, 1275, 1650, 0},
      {"media box of no numbers is US letter", "/MediaBox []", "", 612, 792, 1275, 1650, 0},
      {"crop box clipped to the media box", "/MediaBox [0 0 300 200] /CropBox [-50 -50 400 150]", "", 300, 150, 625,
       312, 0},  // 312.5 rounds to even
      {"crop box outside the media box", "/MediaBox [0 0 300 200] /CropBox [400 400 500 500]", "", 300, 200, 625,
       417, 0},
  };
  for (const Case& c : cases) {
    // All cases share one loop, so this tags any failure with the case name.
    SCOPED_TRACE(c.Name);
    // A fresh component for each case, so nothing from an earlier page carries over.
    TvnPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(OnePage(c.Page, c.Tree), ""));
    ASSERT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(doc.GetPageRotate(1), c.Rotate);
    const TvnPageSize size = doc.GetPageSize(1, muPoints);
    EXPECT_NEAR(size.Width, c.W, 1e-9);
    EXPECT_NEAR(size.Height, c.H, 1e-9);
    auto bitmap = doc.GetBitmap(1, 150, 150, 0);
    EXPECT_EQ(bitmap->Width(), c.BW);
    EXPECT_EQ(bitmap->Height(), c.BH);
  }
}

TEST(PDFDocument, BitmapIsDrawnAtItsOwnSize) {
  // An A4 page is 1240.16 x 1753.94 pixels at 150 dpi: the bitmap and the
  // picture drawn for it round alike, so an edge on a pixel boundary stays
  // sharp (a picture one pixel wider, scaled down, blurs it).
  const std::string content = "0 g 0 0 72 841.89 re f";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 4 0 R >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}),
      ""));
  // The filled rectangle is 72 points wide, exactly 72 * 150 / 72 = 150 pixels, so column 149 is
  // the last black one and column 150 the first white one. Row 1752, near the bottom of the 1754
  // rows, still lies inside the full-height fill.
  auto bitmap = doc.GetBitmap(1, 150, 150, 0);
  ASSERT_EQ(bitmap->Width(), 1240);
  EXPECT_EQ(bitmap->Pixel(149, 800), 0u);
  // Pixel reports colour as 0xRRGGBB: black is 0, white 0xFFFFFF.
  EXPECT_EQ(bitmap->Pixel(150, 800), 0xFFFFFFu);
  EXPECT_EQ(bitmap->Pixel(0, 1752), 0u);
}

// Sizes in other units are converted from points. The 612-point width is 612 / 72 = 8.5 inches,
// 8.5 * 96 = 816 pixels at the 96 dpi pixel unit, and 612 * 20 = 12240 twips.
TEST(PDFDocument, UnitsOfPageSize) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
  TvnPageSize s = doc.GetPageSize(1, muInches);
  EXPECT_DOUBLE_EQ(s.Width, 8.5);
  EXPECT_DOUBLE_EQ(s.Height, 11);
  s = doc.GetPageSize(1, muPixels);
  EXPECT_DOUBLE_EQ(s.Width, 816);  // 96 dpi
  s = doc.GetPageSize(1, muTwips);
  EXPECT_DOUBLE_EQ(s.Width, 12240);
  // The 1e-12 tolerance pins the millimetre factor to exactly the five-place value 2.83464.
  EXPECT_NEAR(UnitToPoints(muMM, 1), 2.83464, 1e-12);
  EXPECT_DOUBLE_EQ(UnitToPoints(muPixels, 96), 72);
  EXPECT_DOUBLE_EQ(PointsToUnit(muTwips, 1), 20);
  EXPECT_DOUBLE_EQ(PointsToUnit(muInches, 72), 1);
  // Points convert to themselves in both directions.
  EXPECT_DOUBLE_EQ(PointsToUnit(muPoints, 13.5), 13.5);
  EXPECT_DOUBLE_EQ(UnitToPoints(muPoints, 13.5), 13.5);
}

// Page numbers start at 1. Zero, one past the last page and a negative number each raise
// EInvalidPageError from every page query, and the message carries the number as it was given.
TEST(PDFDocument, PageNumbersOutsideTheDocumentRaise) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
  for (int32_t n : {0, 2, -1}) {
    SCOPED_TRACE(n);
    try {
      doc.GetPageSize(n, muPoints);
      FAIL() << "no exception";
    } catch (const EInvalidPageError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid page number (" + std::to_string(n) + ")");
    }
    EXPECT_THROW(doc.GetPageRotate(n), EInvalidPageError);
    EXPECT_THROW(doc.GetPageCropBox(n, muPoints), EInvalidPageError);
    EXPECT_THROW(doc.GetPageMediaBox(n), EInvalidPageError);
    EXPECT_THROW(doc.GetBitmap(n, 150, 150, 0), EInvalidPageError);
  }
}

// The /Count of 5000 is ignored. The count comes from the two page objects reached through /Kids,
// so page 3 is out of range.
TEST(PDFDocument, PageCountIsThePagesFoundNotTheClaim) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5000 >>",
                                           "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"}),
                                 ""));
  EXPECT_EQ(doc.GetPageCount(), 2);
  EXPECT_THROW(doc.GetBitmap(3, 150, 150, 0), EInvalidPageError);
}

// The two resolutions differ here: the 72 x 36 point page gives 72 * 96 / 72 = 96 pixels across
// and 36 * 150 / 72 = 75 rows. A page with no content comes out all white.
TEST(PDFDocument, BitmapIsWhiteWithResolutionFields) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage("/MediaBox [0 0 72 36]"), ""));
  auto bitmap = doc.GetBitmap(1, 96, 150, 0);
  ASSERT_EQ(bitmap->Width(), 96);
  ASSERT_EQ(bitmap->Height(), 75);
  for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 74}, {95, 74}, {48, 37}})
    EXPECT_EQ(bitmap->Pixel(x, y), 0xFFFFFFu) << x << "," << y;
  // The offsets read below follow the BMP layout. A 14-byte file header holds the signature, the
  // file size at 2 and the pixel offset at 10. A 40-byte info header then holds its size at 14,
  // width at 18, height at 22, bit count at 28, compression at 30 and resolutions at 38 and 42, 54
  // bytes in all.
  const std::string bmp = bitmap->SaveToString();
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(LE32(bmp, 2), bmp.size());
  EXPECT_EQ(LE32(bmp, 10), 54u);            // pixels right after the headers: no palette
  EXPECT_EQ(LE32(bmp, 14), 40u);            // BITMAPINFOHEADER
  EXPECT_EQ(LE32(bmp, 18), 96u);
  EXPECT_EQ(LE32(bmp, 22), 75u);            // positive: bottom-up
  EXPECT_EQ(uint8_t(bmp[28]), 24);          // bits per pixel
  EXPECT_EQ(LE32(bmp, 30), 0u);             // uncompressed
  // Both resolution fields hold the pels-per-metre of the vertical 150 dpi, not of the horizontal
  // 96.
  EXPECT_EQ(LE32(bmp, 38), 5907u);          // the vertical resolution wins
  EXPECT_EQ(LE32(bmp, 42), 5907u);
  EXPECT_EQ(bmp.size(), 54u + 288u * 75u);  // rows of 96 * 3 bytes, already a multiple of 4
  // Every pixel byte after the headers is 0xFF, so the blank page is written as pure white.
  for (size_t i = 54; i < bmp.size(); ++i) ASSERT_EQ(uint8_t(bmp[i]), 0xFF) << i;
}

// PelsPerMeter is checked against fixed results for four common resolutions.
TEST(PDFDocument, PixelsPerMetre) {
  for (auto [dpi, want] : {std::pair{150, 5907}, {96, 3781}, {72, 2836}, {300, 11812}})
    EXPECT_EQ(TvnExProPDFDocument::PelsPerMeter(dpi), want) << dpi;
}

// At 24 bits a pixel, a 3-pixel row takes 9 bytes, padded up to the next multiple of 4, 12. Two
// rows then give 24 pixel bytes after the 54 header bytes.
TEST(PDFDocument, BmpRowsArePaddedAndBottomUp) {
  TvnBitmap b;
  b.SetWidth(3);
  b.SetHeight(2);
  // Setting width and height gives the bitmap a canvas to draw on.
  ASSERT_NE(b.Canvas(), nullptr);
  const std::string bmp = b.SaveToString();
  EXPECT_EQ(bmp.size(), 54u + 12u * 2u);  // 9 bytes a row, padded to 12
  // Offset 34 is the image size field, 12 * 2 = 24 bytes.
  EXPECT_EQ(LE32(bmp, 34), 24u);
}

// A 1e9-point square page would be about 2.08e9 pixels a side at 150 dpi. The bitmap is held to at
// most 200 million pixels but is still not empty.
TEST(PDFDocument, AbsurdPageBoxIsBoundedNotAllocated) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage("/MediaBox [0 0 1e9 1e9]"), ""));
  auto bitmap = doc.GetBitmap(1, 150, 150, 0);
  EXPECT_LE(double(bitmap->Width()) * bitmap->Height(), 200'000'000.0);
  EXPECT_GT(bitmap->Width(), 0);
}

// Encrypted files are made by qpdf from a plain two-page file.
class EncryptedComponent : public ::testing::Test {
 protected:
  // Skips every test of the fixture when qpdf cannot be run; that return comes before FDir is set,
  // so TearDown then finds it empty. Otherwise writes an unencrypted two-page file into a
  // directory named by the process id, so concurrent test processes keep apart.
  void SetUp() override {
    if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
    FDir = fs::temp_directory_path() / ("sv_component_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    std::ofstream(FDir / "plain.pdf", std::ios::binary)
        << BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"});
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  // Encrypts plain.pdf with 128-bit RC4 (AES turned off) under the given user and owner passwords.
  // The output file is named after the user password, so each password gets its own file.
  fs::path Encrypt(const std::string& user, const std::string& owner) {
    fs::path out = FDir / ("enc_" + user + ".pdf");
    const std::string cmd = "qpdf --allow-weak-crypto --encrypt '" + user + "' '" + owner + "' 128 --use-aes=n -- '" +
                            (FDir / "plain.pdf").string() + "' '" + out.string() + "' >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    // Counts as done only when qpdf exits normally with status 0 or 3; any other status fails the
    // test and prints the command.
    EXPECT_TRUE(WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 3)) << cmd;
    return out;
  }
  // Per-process scratch directory. It stays empty when SetUp skipped.
  fs::path FDir;
};

// With no OnPassword handler, an empty password against a non-empty user password raises
// ExPasswordRequired and leaves no pages and no bitmap. The same component can then load the file
// with the right password.
TEST_F(EncryptedComponent, WithoutHandlerANeededPasswordDoesNotLoad) {
  const fs::path file = Encrypt("secret", "owner");
  TvnPDFDocument doc;
  EXPECT_THROW(doc.LoadFromFile(file, ""), PDDocExceptions::ExPasswordRequired);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_THROW(doc.GetBitmap(1, 150, 150, 0), EInvalidPageError);
  // The right password given up front needs no handler.
  EXPECT_TRUE(doc.LoadFromFile(file, "secret"));
  EXPECT_EQ(doc.GetPageCount(), 2);
  EXPECT_TRUE(doc.IsEncrypted());
}

// A file with an empty user password opens on the first attempt. The handler is set but never
// called.
TEST_F(EncryptedComponent, EmptyUserPasswordLoadsWithoutAsking) {
  const fs::path file = Encrypt("", "owner");
  TvnPDFDocument doc;
  int asked = 0;
  doc.OnPassword = [&](TvnCustomPDFDocument*, std::string&, bool&, int32_t) { ++asked; };
  EXPECT_TRUE(doc.LoadFromFile(file, ""));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(doc.IsEncrypted());
  EXPECT_TRUE(doc.Encryption().GetEnabled());
  // Tries counts password attempts, here the single empty password.
  EXPECT_EQ(doc.Tries(), 1);
  EXPECT_EQ(doc.GetPageCount(), 2);
}

// The component publishes the settings record that wipes its passwords;
// Reset wipes the passwords the component copied from it and empties the
// permission record, the settings themselves stay for the next load.
TEST_F(EncryptedComponent, ResetWipesThePasswordsItHolds) {
  // Encryption returns a reference to the component's own settings, so the setters below change
  // what the next load copies.
  static_assert(std::is_same_v<decltype(std::declval<TvnPDFDocument&>().Encryption()),
                               vnCrypt::TvnPDFEncryptionSettings&>);
  const fs::path file = Encrypt("secret", "owner");
  TvnPDFDocument doc;
  // Both passwords are too long for a std::string's inline buffer. data() then points at separate
  // storage whose bytes can be checked after Reset.
  const std::u16string owner = u"an owner password long enough for the heap";
  const std::u16string user = u"a user password long enough for the heap too";
  doc.Encryption().SetOwnerPassword(owner);
  doc.Encryption().SetUserPassword(user);
  doc.Encryption().SetLevel(vnCrypt::el128bit);
  ASSERT_TRUE(doc.LoadFromFile(file, "secret"));
  const TvnPDPermissions& p = doc.Permissions();
  // The UTF-16 settings reach the permission record as 8-bit strings; these ASCII passwords
  // compare equal byte for byte.
  ASSERT_EQ(p.OwnerPassword, "an owner password long enough for the heap");
  ASSERT_EQ(p.UserPassword, "a user password long enough for the heap too");
  EXPECT_TRUE(p.Enable);
  // Pointers and sizes are kept so the same memory can be inspected after Reset.
  const char* ownerBytes = p.OwnerPassword.data();
  const char* userBytes = p.UserPassword.data();
  const size_t ownerSize = p.OwnerPassword.size(), userSize = p.UserPassword.size();
  doc.Reset();
  EXPECT_TRUE(p.OwnerPassword.empty());
  EXPECT_TRUE(p.UserPassword.empty());
  EXPECT_FALSE(p.Enable);
  EXPECT_FALSE(p.Print);
  // The strings keep their buffers, which hold zeros only now.
  ASSERT_EQ(ownerBytes, p.OwnerPassword.data());
  ASSERT_EQ(userBytes, p.UserPassword.data());
  EXPECT_EQ(std::string(ownerSize, '\0'), std::string(ownerBytes, ownerSize));
  EXPECT_EQ(std::string(userSize, '\0'), std::string(userBytes, userSize));
  // The settings still hold both passwords after Reset.
  EXPECT_EQ(owner, doc.Encryption().GetOwnerPassword());
  EXPECT_EQ(user, doc.Encryption().GetUserPassword());
}

// The handler sees rounds 0, 1 and 2, answering wrong twice and right on round 2. It never sets
// go, yet the rounds continue, so the load ends at the right password.
TEST_F(EncryptedComponent, HandlerIsAskedUntilTheRightPassword) {
  const fs::path file = Encrypt("secret", "owner");
  TvnPDFDocument doc;
  std::vector<int32_t> tries;
  doc.OnPassword = [&](TvnCustomPDFDocument*, std::string& pw, bool& go, int32_t n) {
    tries.push_back(n);
    pw = n < 2 ? "wrong" : "secret";
  };
  EXPECT_TRUE(doc.LoadFromFile(file, ""));
  EXPECT_EQ(tries, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(doc.GetPageCount(), 2);
}

TEST_F(EncryptedComponent, GivingUpOrAlwaysWrongEndsTheLoad) {
  const fs::path file = Encrypt("secret", "owner");
  {
    TvnPDFDocument doc;
    // go = n < 1 continues after round 0, whose password stays empty and fails, and gives up on
    // round 1. The load returns false with two tries counted.
    doc.OnPassword = [](TvnCustomPDFDocument*, std::string&, bool& go, int32_t n) { go = n < 1; };
    EXPECT_FALSE(doc.LoadFromFile(file, ""));
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(doc.Tries(), 2);
  }
  {
    TvnPDFDocument doc;
    int32_t asked = 0;
    // A handler that always continues with a wrong password is asked exactly kMaxPasswordTries
    // times before the load returns false.
    doc.OnPassword = [&](TvnCustomPDFDocument*, std::string& pw, bool& go, int32_t) {
      ++asked;
      pw = "wrong";
      go = true;
    };
    EXPECT_FALSE(doc.LoadFromFile(file, ""));
    EXPECT_EQ(asked, kMaxPasswordTries);
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(doc.GetPageCount(), 0);
  }
}

// A second load replaces the first. The stream load clears the file name, the page count becomes
// that of the new, empty tree, and OnEndRead fires once for each load.
TEST(PDFDocument, SecondLoadResetsTheFirst) {
  const fs::path dir = fs::temp_directory_path() / ("sv_component_reload_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.pdf", std::ios::binary) << OnePage("");
  TvnPDFDocument doc;
  int reads = 0;
  doc.OnEndRead = [&](TvnCustomPDFDocument*) { ++reads; };
  ASSERT_TRUE(doc.LoadFromFile(dir / "a.pdf", ""));
  EXPECT_EQ(doc.FileName(), dir / "a.pdf");
  EXPECT_GT(doc.FileSize(), 0);
  ASSERT_TRUE(doc.LoadFromStream(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
                                 ""));
  EXPECT_TRUE(doc.FileName().empty());
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(reads, 2);
  // Clearing the file name alone does not unload the document.
  doc.SetFileName("");
  EXPECT_TRUE(doc.IsLoaded());
  fs::remove_all(dir);
}

namespace {

// The component with its model in reach.
class TModelDoc : public TvnPDFDocument {
 public:
  using TvnPDFDocument::PDDoc;
};

// A CMap of one-byte codes, A to Z as CIDs 100 to 125.
const char* kTestCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
    "/CMapName /SvTest-H def /CMapType 1 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 begincidrange <41> <5A> 100 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// One page whose font F1 is a composite font over the CMap SvTest-H.
std::string CMapPage() {
  // Object 4 is a Type0 font whose encoding names the CMap SvTest-H, and object 5 is its
  // descendant CID font. The CMap lives only in the folder the test writes, not in the file.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 4 0 R >> >> >>",
                   "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /SvTest-H /DescendantFonts [5 0 R] >>",
                   "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial "
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"});
}

}  // namespace

// The CMap file is named SvTest-H so the encoding name finds it in the folder. cmapOf walks page
// 1's resource to font F1 and returns its CMap, or null when the resource is missing or F1 is no
// CID font.
TEST(PDFDocument, CMapPathDefaultsAndReachesTheFonts) {
  const fs::path dir = fs::temp_directory_path() / ("sv_component_cmaps_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "SvTest-H", std::ios::binary) << kTestCMap;
  auto cmapOf = [](TModelDoc& ADoc) {
    TvnPDResource* res = ADoc.PDDoc()->GetPage(1)->GetResource();
    auto* font = dynamic_cast<TvnPDCIDFont*>(res ? res->LookUpFont("F1") : nullptr);
    return font ? font->GetCMap() : nullptr;
  };
  TModelDoc doc;
  // No model exists until the path is set.
  EXPECT_EQ(doc.GetCMapPath(), ".\\CMAPS\\");
  EXPECT_EQ(doc.PDDoc(), nullptr);
  // Setting it makes the model; the next load reads the folder.
  doc.SetCMapPath(dir.string() + "/");
  ASSERT_NE(doc.PDDoc(), nullptr);
  EXPECT_EQ(doc.GetCMapPath(), dir.string() + "/");
  ASSERT_TRUE(doc.LoadFromStream(CMapPage(), ""));
  // With the path on the folder, F1 gets its CMap.
  EXPECT_NE(cmapOf(doc), nullptr);
  // A second load resets the component, and the default comes back.
  ASSERT_TRUE(doc.LoadFromStream(CMapPage(), ""));
  EXPECT_EQ(doc.GetCMapPath(), ".\\CMAPS\\");
  EXPECT_EQ(cmapOf(doc), nullptr);
  fs::remove_all(dir);
}

// A file load sets the work file name to the file's path. Each successful load sends
// kMsgDocumentLoaded, and destroying the component sends kMsgDocumentClosed.
TEST(PDFDocument, WorkFileNameAndTheLinkedControlMessages) {
  const fs::path dir = fs::temp_directory_path() / ("sv_component_linked_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.pdf", std::ios::binary) << OnePage("");
  std::vector<uint32_t> messages;
  {
    TvnPDFDocument doc;
    doc.OnLinkedControlMessage = [&](TvnCustomPDFDocument*, uint32_t AMsg) { messages.push_back(AMsg); };
    doc.SetWorkFileName("work.pdf");
    EXPECT_EQ(doc.WorkFileName(), "work.pdf");
    // Input that is no PDF raises and sends no message.
    EXPECT_ANY_THROW(doc.LoadFromStream("no pdf", ""));
    ASSERT_TRUE(doc.LoadFromFile(dir / "a.pdf", ""));
    EXPECT_EQ(doc.WorkFileName(), dir / "a.pdf");
    ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
    // Only the loads that got through were told.
    EXPECT_EQ(messages, (std::vector<uint32_t>{kMsgDocumentLoaded, kMsgDocumentLoaded}));
  }
  // Leaving the scope destroyed doc, which sent the closing message.
  EXPECT_EQ(messages, (std::vector<uint32_t>{kMsgDocumentLoaded, kMsgDocumentLoaded, kMsgDocumentClosed}));
  fs::remove_all(dir);
}

// The catalog's /Metadata stream is parsed into an XML document. libxml gives the root element's
// local name, without its x: prefix.
TEST(PDFDocument, MetadataAsAnXmlDocument) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><a>1</a></x:xmpmeta>";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                                           "<< /Type /Pages /Kids [] /Count 0 >>",
                                           "<< /Type /Metadata /Subtype /XML /Length " +
                                               std::to_string(xmp.size()) + " >>\nstream\n" + xmp + "\nendstream"}),
                                 ""));
  std::unique_ptr<TvnXMLDocument> xml = doc.GetMetaDataXMLDocument();
  ASSERT_TRUE(xml && xml->DocumentElement());
  // name is libxml's xmlChar string, cast for the comparison.
  EXPECT_STREQ(reinterpret_cast<const char*>(xml->DocumentElement()->name), "xmpmeta");
  // No metadata, or metadata that is no XML: the component's error.
  for (const std::string& bad : {std::string(), std::string("<a><b></a>")}) {
    TvnPDFDocument other;
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    if (!bad.empty()) {
      objs[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>";
      objs.push_back("<< /Length " + std::to_string(bad.size()) + " >>\nstream\n" + bad + "\nendstream");
    }
    ASSERT_TRUE(other.LoadFromStream(BuildPdf(objs), ""));
    try {
      other.GetMetaDataXMLDocument();
      ADD_FAILURE() << "no exception for " << bad;
    } catch (const EQuillwork& e) {
      EXPECT_STREQ(e.what(), "Unable to Load XML Document.");
    }
  }
}

namespace {

// A US-letter page whose content fills a black square at (50, 50) 100 x 100
// and whose annotations each paint their whole rectangle from a normal
// appearance: AAnnots lists "F Rect" pairs.
std::string AnnotatedPage(const std::vector<std::pair<int, std::string>>& AAnnots) {
  // The page object is left blank here and filled last, once the annotation references are known.
  // The content fills points 50 to 150 on both axes.
  std::string content = "0 g 50 50 100 100 re f";
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "", "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                        "\nendstream"};
  // Object 5: the appearance, a red box over its BBox.
  const std::string ap = "1 0 0 rg 0 0 10 10 re f";
  // The form's 10 x 10 BBox is mapped onto each annotation's Rect, so the red fill covers the
  // whole rectangle.
  o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(ap.size()) +
              " >>\nstream\n" + ap + "\nendstream");
  std::string refs;
  for (size_t i = 0; i < AAnnots.size(); ++i) {
    // Annotations take object numbers 6 onward, in AAnnots order, after the appearance at 5.
    refs += std::to_string(6 + i) + " 0 R ";
    o.push_back("<< /Type /Annot /Subtype /Square /F " + std::to_string(AAnnots[i].first) + " /Rect [" +
                AAnnots[i].second + "] /AP << /N 5 0 R >> >>");
  }
  // Written last because /Annots needs the numbers assigned in the loop.
  o[2] = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [" + refs + "] >>";
  return BuildPdf(o);
}

// The pixel at (x, y) points from the page's lower left corner, at 150 dpi.
uint32_t PixelAt(TvnBitmap& ABitmap, double AX, double AY) {
  // Scales points by 150 / 72 and flips y, since bitmap row 0 is the top. On a 1650-row bitmap,
  // (100, 100) gives column 208 and row int(1650 - 208.33) = 1441, truncated toward zero.
  return ABitmap.Pixel(int32_t(AX * 150 / 72), int32_t(ABitmap.Height() - AY * 150 / 72));
}

}  // namespace

// Only annotations that are printable and not hidden appear in the bitmap. Each check samples the
// centre of one rectangle.
TEST(PDFDocumentRender, ContentAndPrintableAnnotationsAreDrawn) {
  TvnPDFDocument doc;
  // Printable (4), printable but hidden (4 + 2), not printable (0).
  ASSERT_TRUE(doc.LoadFromStream(AnnotatedPage({{4, "300 300 400 400"}, {6, "300 100 400 200"},
                                                {0, "100 500 200 600"}}),
                                 ""));
  auto bitmap = doc.GetBitmap(1, 150, 150, 0);
  ASSERT_EQ(bitmap->Width(), 1275);
  EXPECT_EQ(PixelAt(*bitmap, 100, 100), 0x000000u);  // the content
  EXPECT_EQ(PixelAt(*bitmap, 350, 350), 0xFF0000u);  // the printable annotation
  EXPECT_EQ(PixelAt(*bitmap, 350, 150), 0xFFFFFFu);  // hidden
  EXPECT_EQ(PixelAt(*bitmap, 150, 550), 0xFFFFFFu);  // not to be printed
  // The four corner pixels stay white, outside both the square and the drawn annotation.
  for (auto [x, y] : {std::pair{0, 0}, {1274, 0}, {0, 1649}, {1274, 1649}})
    EXPECT_EQ(bitmap->Pixel(x, y), 0xFFFFFFu) << x << "," << y;
}

// Rotate 90 turns the 612 x 792 page into a 1650 x 1275 bitmap. The black square is 100 points,
// 208 pixels, at the page's origin.
TEST(PDFDocumentRender, RotatedPageIsTurned) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /Rotate 90 /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                "<< /Length 22 >>\nstream\n0 g 0 0 100 100 re f\nendstream"}),
      ""));
  auto bitmap = doc.GetBitmap(1, 150, 150, 0);
  ASSERT_EQ(bitmap->Width(), 1650);
  ASSERT_EQ(bitmap->Height(), 1275);
  // The lower left corner of the page turns to the upper left of the view.
  EXPECT_EQ(bitmap->Pixel(20, 20), 0x000000u);
  EXPECT_EQ(bitmap->Pixel(20, 1255), 0xFFFFFFu);
  EXPECT_EQ(bitmap->Pixel(1630, 1255), 0xFFFFFFu);
}

// At 72 dpi one pixel is one point, so the 200 x 200 crop box gives a 200 x 200 bitmap with page
// coordinates shifted by -100. The square then covers columns 0 to 99 and rows 100 to 199 from the
// top.
TEST(PDFDocumentRender, CropBoxIsThePicture) {
  TvnPDFDocument doc;
  // The black square fills the crop box's lower left quarter.
  ASSERT_TRUE(doc.LoadFromStream(
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [100 100 300 300] /Contents 4 0 R >>",
                "<< /Length 26 >>\nstream\n0 g 100 100 100 100 re f\nendstream"}),
      ""));
  auto bitmap = doc.GetBitmap(1, 72, 72, 0);
  ASSERT_EQ(bitmap->Width(), 200);
  ASSERT_EQ(bitmap->Height(), 200);
  // (50, 150) lies in the lower left quarter, (150, 50) in the upper right and (150, 150) in the
  // lower right.
  EXPECT_EQ(bitmap->Pixel(50, 150), 0x000000u);
  EXPECT_EQ(bitmap->Pixel(150, 50), 0xFFFFFFu);
  EXPECT_EQ(bitmap->Pixel(150, 150), 0xFFFFFFu);
}
