// pdf_probe draw: the content writer's test card checked with the reference
// tools (qpdf, poppler, mutool) where they are installed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs ACommand through the shell with standard error folded into standard output, and returns the
// exit status with everything printed. A command ended by a signal gives -1, so callers comparing
// with {0, ""} require a normal exit and silence on both streams.
std::pair<int, std::string> Shell(const std::string& ACommand) {
  FILE* p = popen((ACommand + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// "command -v" exits with 0 only when the shell can find the tool; every test uses this to decide
// whether to skip.
bool Have(const char* ATool) { return Shell(std::string("command -v ") + ATool).first == 0; }

struct TPpm {
  int Width = 0, Height = 0;
  std::string Pixels;
};

// Expects a binary header of magic, width, height and maximum value. The single get() eats the one
// whitespace byte after the maximum, so Pixels starts at the first sample, three bytes per pixel
// as RedBox indexes it.
TPpm ReadPpm(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  TPpm p;
  std::string magic;
  int max = 0;
  in >> magic >> p.Width >> p.Height >> max;
  in.get();
  p.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

// The ink box of the pure red pixels: x0 y0 x1 y1, top-left origin.
std::array<int, 4> RedBox(const TPpm& AImage) {
  // The box starts inverted (x0 = Width, x1 = -1), so an image without red keeps x1 below x0. Each
  // hit widens it, with exclusive right and bottom edges: a single red pixel at (20, 5) gives {20,
  // 5, 21, 6}.
  std::array<int, 4> box{AImage.Width, AImage.Height, -1, -1};
  for (int y = 0; y < AImage.Height; ++y)
    for (int x = 0; x < AImage.Width; ++x) {
      const size_t i = 3 * (static_cast<size_t>(y) * AImage.Width + x);
      const auto r = static_cast<uint8_t>(AImage.Pixels[i]), g = static_cast<uint8_t>(AImage.Pixels[i + 1]),
                 b = static_cast<uint8_t>(AImage.Pixels[i + 2]);
      // Thresholds instead of exact 255, 0, 0 also count near-red pixels, such as blended edge
      // pixels of the red fill.
      if (r > 200 && g < 60 && b < 60) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
      }
    }
  return box;
}

class ProbeDraw : public ::testing::Test {
 protected:
  // Each test gets a fresh card in a folder named after the process id. The draw must exit 0 with
  // no output at all. TearDown removes the folder only when SetUp got far enough to name it.
  void SetUp() override {
    if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
    FDir = fs::temp_directory_path() / ("sv_draw_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    FCard = (FDir / "card.pdf").string();
    ASSERT_EQ(Shell(std::string(SV_BINARY_DIR) + "/bin/pdf_probe draw " + FCard), std::make_pair(0, std::string()));
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path FDir;
  std::string FCard;
};

TEST_F(ProbeDraw, CardIsCleanAndReadable) {
  if (!Have("qpdf") || !Have("pdftotext") || !Have("pdffonts") || !Have("pdfimages"))
    GTEST_SKIP() << "reference tools are not installed";
  const auto check = Shell("qpdf --check " + FCard);
  EXPECT_EQ(check.first, 0) << check.second;
  EXPECT_EQ(check.second.find("WARNING"), std::string::npos) << check.second;
  // The card has eight pages, and each must yield all these strings when extracted alone with -f
  // and -l.
  for (int page = 1; page <= 8; ++page) {
    const auto text = Shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + FCard + " -");
    // Parentheses and backslash are the characters a PDF literal string must escape, so this
    // checks that they come back unescaped next to the non-ASCII text.
    EXPECT_NE(text.second.find("()\\\xC3\x84\xC3\x96\xC3\x9C"), std::string::npos) << text.second;
    for (const char* part : {"Latin", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
                             "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
                             "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"})
      EXPECT_NE(text.second.find(part), std::string::npos) << page << ": " << part << "\n" << text.second;
  }
  // Every composite font embedded and with a ToUnicode map.
  const auto fonts = Shell("pdffonts " + FCard);
  std::istringstream lines(fonts.second);
  std::string line;
  int composite = 0;
  while (std::getline(lines, line)) {
    if (line.find("CID TrueType") == std::string::npos) continue;
    ++composite;
    // In the emb, sub and uni columns of pdffonts this demands: embedded, not a subset, and with a
    // ToUnicode map.
    EXPECT_TRUE(std::regex_search(line, std::regex("Identity-H +yes +no +yes"))) << line;
  }
  EXPECT_EQ(composite, 3) << fonts.second;  // Liberation Sans, DejaVu Sans, IPAGothic
  // The simple fonts of TextOut carry a ToUnicode map too.
  std::istringstream simpleLines(fonts.second);
  int simple = 0;
  while (std::getline(simpleLines, line)) {
    if (line.find("WinAnsi") == std::string::npos) continue;
    ++simple;
    EXPECT_TRUE(std::regex_search(line, std::regex("WinAnsi +yes +no +yes"))) << line;
  }
  EXPECT_GT(simple, 0) << fonts.second;
  // Five images per page, three of them XObjects.
  const auto images = Shell("pdfimages -list " + FCard);
  // pdfimages -list prints two header lines and then one line per image, so eight pages of five
  // images give 42 newlines.
  EXPECT_EQ(std::count(images.second.begin(), images.second.end(), '\n'), 2 + 8 * 5) << images.second;
}

TEST_F(ProbeDraw, EveryFontIsEmbeddedAndPopplerDrawsQuietly) {
  if (!Have("pdffonts") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const auto fonts = Shell("pdffonts " + FCard);
  ASSERT_EQ(fonts.first, 0) << fonts.second;
  std::istringstream lines(fonts.second);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    // Skips blank lines, the column-title line and the dashed separator, so only font rows are
    // counted.
    if (line.empty() || line.rfind("name ", 0) == 0 || line.rfind("---", 0) == 0) continue;
    ++rows;
    // The emb column must read yes for every font. The sub and uni columns may read either, and
    // they are followed by the object number and generation.
    EXPECT_TRUE(std::regex_search(line, std::regex(" yes +(yes|no) +(yes|no) +[0-9]+ +[0-9]+$"))) << line;
  }
  EXPECT_GT(rows, 3) << fonts.second;
  // Nothing on standard error (Shell folds it into the output).
  const auto drawn = Shell("pdftoppm -r 36 " + FCard + " " + (FDir / "q").string());
  EXPECT_EQ(drawn, std::make_pair(0, std::string()));
}

TEST_F(ProbeDraw, MarksStandWhereTheyWereDrawnOnEveryPage) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // With -cropbox at 72 dpi one pixel is one point, so box coordinates compare directly with the
  // points the card drew at.
  ASSERT_EQ(Shell("pdftoppm -cropbox -r 72 " + FCard + " " + (FDir / "p").string()).first, 0);
  for (int page = 1; page <= 8; ++page) {
    const TPpm image = ReadPpm(FDir / ("p-" + std::to_string(page) + ".ppm"));
    ASSERT_GT(image.Width, 0);
    const auto box = RedBox(image);
    // The red square: 20 .. 80 across, 300 .. 360 up from the lower-left
    // corner of the page as shown.
    EXPECT_NEAR(box[0], 20, 1) << page;
    EXPECT_NEAR(box[2], 80, 1) << page;
    // Page y counts up from the bottom and image rows count down from the top. The square's top at
    // 360 points is therefore row Height - 360, e.g. row 432 for a page 792 points high.
    EXPECT_NEAR(box[1], image.Height - 360, 1) << page;
    EXPECT_NEAR(box[3], image.Height - 300, 1) << page;
  }
  // mutool is optional: without it the pdftoppm check alone decides the test.
  if (!Have("mutool")) return;
  for (int page = 1; page <= 8; ++page) {
    const fs::path out = FDir / ("m-" + std::to_string(page) + ".ppm");
    ASSERT_EQ(Shell("mutool draw -q -r 72 -o " + out.string() + " " + FCard + " " + std::to_string(page)).first, 0);
    const TPpm image = ReadPpm(out);
    const auto box = RedBox(image);
    EXPECT_NEAR(box[0], 20, 1) << page;
    // Against mutool only the left and top edges of the square are checked.
    EXPECT_NEAR(box[1], image.Height - 360, 1) << page;
  }
}

}  // namespace
