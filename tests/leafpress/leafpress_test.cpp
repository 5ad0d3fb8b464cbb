// The leafpress program run as a process: its lines on standard output,
// its exit code and the bitmap files it leaves, over its argument forms.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

// This is the last of the three lines printed after an argument error.
const char* kUsage = "Syntaxe : leafpress PdfFile.pdf [Page] [outpath]";
// Every run writes this as its first line, whatever its arguments.
const char* kVersion = "Leafpress Version 0.9";

// ExitCode stays -1 when a signal ended the child or when no pipe could be made. In the second
// case Lines is empty too.
struct TRun {
  std::vector<std::string> Lines;
  int ExitCode = -1;
};

// Runs leafpress with AArgs in AFolder, with a file size limit of 0 when
// AFileSizeZero; the lines it wrote and its exit code (-1 when a signal
// ended it). SIGXFSZ is at its default action, as a shell leaves it: an
// ignored one would pass to the program and hide what it does itself.
TRun RunLeafpress(const std::vector<std::string>& AArgs, const fs::path& AFolder, bool AFileSizeZero = false) {
  int fds[2];
  // A pipe failure returns the default TRun at once: no lines and exit code -1.
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only standard output goes into the pipe. Standard error stays with the test process, so it
    // never appears in Lines.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // A failed chdir exits with 127, as a failed exec does, so a test expecting 0 or 1 then fails.
    if (chdir(AFolder.c_str()) != 0) _exit(127);
    signal(SIGXFSZ, SIG_DFL);
    if (AFileSizeZero) {
      const rlimit none{0, 0};
      // A limit of 0 makes any write to a regular file exceed it. The file-size test expects the
      // program to survive this and report EFBIG per page.
      setrlimit(RLIMIT_FSIZE, &none);
    }
    std::vector<char*> argv;
    static const std::string program = SV_BINARY_DIR "/bin/leafpress";
    argv.push_back(const_cast<char*>(program.c_str()));
    // The argv pointers refer into AArgs' strings, which stay alive until execv replaces the child
    // or it exits.
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv returns only when the program could not be started.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must close its copy of the write end. Otherwise the pipe keeps a writer and read
  // never returns 0.
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Reading stops at end of file (0). EINTR retries; any other error keeps what was read so far.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  // The wait comes only after the pipe is drained, so a child writing more than the pipe holds
  // cannot block while the parent waits for it.
  waitpid(pid, &status, 0);
  TRun r;
  // WEXITSTATUS is read only after a normal exit; any other end gives -1.
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t start = 0;
  // Lines are split on '\n' without it. "a\nb" gives {"a", "b"} and "a\n" gives {"a"}, with no
  // empty last line.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    r.Lines.push_back(out.substr(start, nl - start));
  // Text after the last newline is kept as a final line.
  if (start < out.size()) r.Lines.push_back(out.substr(start));
  return r;
}

// Pages of 612 x 792 points, except a given size for page 2.
std::string Book(int APages) {
  // Object 1 is the catalog, 2 the page tree and 3 on the pages. For APages 3 the kids are objects
  // 3, 4 and 5.
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < APages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  o.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) + " >>");
  // Page 2's 595.28 x 841.89 points come out at 150 dpi as 1240 x 1754 pixels. The other pages
  // have no MediaBox and are expected at 1275 x 1650.
  for (int i = 0; i < APages; ++i)
    o.push_back(i == 1 ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] >>"
                       : "<< /Type /Page /Parent 2 0 R >>");
  return pdftest::BuildPdf(o);
}

// One page below a chain of 300 page-tree nodes: deeper than the toolkit
// walks.
std::string DeepPageTree() {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // Node k is object k + 1 with the single kid k + 2. Objects 2 to 301 thus form the chain and
  // object 302 is the page.
  for (int k = 1; k <= 300; ++k) o.push_back("<< /Type /Pages /Kids [" + std::to_string(k + 2) + " 0 R] >>");
  o.push_back("<< /Type /Page >>");
  return pdftest::BuildPdf(o);
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  // The file is read as raw bytes. A file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t LE32(const std::string& s, size_t pos) {
  // Bytes are assembled little-endian: 00 05 00 00 gives 1280. Callers first assert that the data
  // holds the 54-byte header.
  return uint32_t(uint8_t(s[pos])) | uint32_t(uint8_t(s[pos + 1])) << 8 | uint32_t(uint8_t(s[pos + 2])) << 16 |
         uint32_t(uint8_t(s[pos + 3])) << 24;
}

// The names of the .bmp files in AFolder.
std::set<std::string> Bitmaps(const fs::path& AFolder) {
  std::set<std::string> out;
  // A folder whose name ends in .bmp is listed as well. The test that puts a folder in the way of
  // Page2.bmp relies on this.
  for (const auto& e : fs::directory_iterator(AFolder))
    if (e.path().extension() == ".bmp") out.insert(e.path().filename().string());
  return out;
}

class Leafpress : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and remove_all clears what an earlier
    // run with the same id left.
    FDir = fs::temp_directory_path() / ("sv_leafpress_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir / "books");
    fs::create_directories(FDir / "work");
    fs::create_directories(FDir / "out");
    // Each test starts with a three-page book in books, while work and out are empty.
    std::ofstream(FDir / "books" / "book.pdf", std::ios::binary) << Book(3);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string PdfPath() const { return (FDir / "books" / "book.pdf").string(); }
  fs::path FDir;
};

}  // namespace

TEST_F(Leafpress, ArgumentErrorsExitWithOne) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Message;
  };
  // Each case expects exit code 1, the lines version, message and usage, and no bitmap beside the
  // book. The run's folder is work, but the check is in books. "99999999999" is beyond 32 bits and
  // is rejected like text.
  const std::vector<Case> cases = {
      {"no argument", {}, "Wrong number of parameters"},
      {"missing file", {"nothere.pdf"}, "File not found : nothere.pdf"},
      {"a folder is not a file", {FDir.string()}, "File not found : " + FDir.string()},
      {"not an integer", {PdfPath(), "abc"}, "'abc' is not a valid integer value"},
      {"trailing text", {PdfPath(), "3x"}, "'3x' is not a valid integer value"},
      {"empty page", {PdfPath(), ""}, "'' is not a valid integer value"},
      {"beyond 32 bits", {PdfPath(), "99999999999"}, "'99999999999' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = RunLeafpress(c.Args, FDir / "work");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Lines, (std::vector<std::string>{kVersion, c.Message, kUsage}));
    EXPECT_TRUE(Bitmaps(FDir / "books").empty());
  }
}

TEST_F(Leafpress, ArgumentFormsChooseThePagesAndTheFolder) {
  const std::string work = (FDir / "work").string(), out = (FDir / "out").string();
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<int> Pages;
    std::string Folder;  // relative to FDir
  };
  // Pages lists the pages expected, in order. A non-integer second argument is taken as the
  // folder. A third folder that does not exist falls back to the folder of the PDF.
  const std::vector<Case> cases = {
      {"page and folder", {PdfPath(), "3", work}, {3}, "work"},
      {"folder with a delimiter", {PdfPath(), "2", work + "/"}, {2}, "work"},
      {"file alone: every page beside it", {PdfPath()}, {1, 2, 3}, "books"},
      {"negative page: every page", {PdfPath(), "-1", work}, {1, 2, 3}, "work"},
      {"folder as second argument", {PdfPath(), work}, {1, 2, 3}, "work"},
      {"two folders: the third wins", {PdfPath(), work, out}, {1, 2, 3}, "out"},
      {"missing third folder is ignored", {PdfPath(), "2", (FDir / "missing").string()}, {2}, "books"},
      {"signed page number", {PdfPath(), "+1", work}, {1}, "work"},
      {"page 0: nothing", {PdfPath(), "0", work}, {}, "work"},
      {"beyond the last page: nothing", {PdfPath(), "4", work}, {}, "work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Bitmaps left by the previous case are removed from all three folders, so each case sees only
    // its own.
    for (const char* f : {"books", "work", "out"})
      for (const auto& e : fs::directory_iterator(FDir / f))
        if (e.path().extension() == ".bmp") fs::remove(e.path());
    const TRun r = RunLeafpress(c.Args, FDir / "work");
    EXPECT_EQ(r.ExitCode, 0);
    std::vector<std::string> lines = {kVersion};
    std::set<std::string> files;
    for (int p : c.Pages) {
      lines.push_back("Generating Page " + std::to_string(p));
      files.insert("Page" + std::to_string(p) + ".bmp");
    }
    EXPECT_EQ(r.Lines, lines);
    EXPECT_EQ(Bitmaps(FDir / c.Folder), files);
    for (const char* f : {"books", "work", "out"})
      if (f != c.Folder) {
        EXPECT_TRUE(Bitmaps(FDir / f).empty()) << f;
      }
  }
}

TEST_F(Leafpress, RelativeFileNameWritesIntoTheCurrentFolder) {
  fs::copy_file(PdfPath(), FDir / "work" / "here.pdf");
  const TRun r = RunLeafpress({"here.pdf", "1"}, FDir / "work");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(Bitmaps(FDir / "work"), (std::set<std::string>{"Page1.bmp"}));
}

TEST_F(Leafpress, BitmapsHaveThePageSizeAndHeader) {
  // Any negative page renders every page. Only pages 1 and 2 are checked, since page 3 is laid out
  // like page 1.
  const TRun r = RunLeafpress({PdfPath(), "-5", (FDir / "work").string()}, FDir / "work");
  ASSERT_EQ(r.ExitCode, 0);
  struct Want {
    const char* File;
    uint32_t W, H;
  };
  // At 150 dpi, 612 x 792 points give 1275 x 1650 pixels (612 * 150 / 72 = 1275).
  for (const Want& w : {Want{"Page1.bmp", 1275, 1650}, Want{"Page2.bmp", 1240, 1754}}) {
    SCOPED_TRACE(w.File);
    const std::string bmp = ReadFile(FDir / "work" / w.File);
    // 54 bytes is the 14-byte file header plus the 40-byte info header. Width sits at offset 18,
    // height at 22, bits per pixel at 28 and resolutions at 38 and 42.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(LE32(bmp, 18), w.W);
    EXPECT_EQ(LE32(bmp, 22), w.H);  // positive height: bottom-up rows
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    EXPECT_EQ(LE32(bmp, 38), 5907u);
    EXPECT_EQ(LE32(bmp, 42), 5907u);
    // Rows are padded to a multiple of 4 bytes: 1275 * 3 = 3825 becomes 3828, and 1240 * 3 = 3720
    // stays.
    const size_t row = (w.W * 3 + 3) / 4 * 4;
    // The exact size proves that pixel data follows the header directly, with no palette. Pixel
    // (x, y) then starts at 54 + y * row + x * 3.
    ASSERT_EQ(bmp.size(), 54 + row * w.H);
    // The four corners are white.
    for (size_t y : {size_t(0), size_t(w.H - 1)})
      for (size_t x : {size_t(0), size_t(w.W - 1)})
        for (int k = 0; k < 3; ++k) EXPECT_EQ(uint8_t(bmp[54 + y * row + x * 3 + k]), 0xFF) << x << "," << y;
  }
}

TEST_F(Leafpress, ExistingBitmapIsOverwritten) {
  std::ofstream(FDir / "work" / "Page1.bmp") << "old";
  const TRun r = RunLeafpress({PdfPath(), "1", (FDir / "work").string()}, FDir / "work");
  EXPECT_EQ(r.ExitCode, 0);
  // 54 + 3828 * 1650 is a whole page-1 bitmap, so the three-byte "old" file was replaced, not
  // appended to.
  EXPECT_EQ(fs::file_size(FDir / "work" / "Page1.bmp"), 54u + 3828u * 1650u);  // rows padded to 4 bytes
}

TEST_F(Leafpress, DamagedFileReportsTheErrorClassAndExitsWithZero) {
  // A load that fails ends the run before the second argument is looked at.
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Line;
  };
  // The garbage case checks only the class-colon-message form, not the exact text.
  const std::vector<Case> cases = {
      {"empty file", "", "ExInvalidPDFFile: Invalid PDF Document"},
      {"no page tree", pdftest::BuildPdf({"<< /Type /Catalog >>"}), "ExNoPageTreeObj: No Page Entry in Catalog"},
      {"page tree nested too deep", DeepPageTree(), "ExPageTreeTooDeep: Page tree nested too deep (more than 256 levels)"},
      {"garbage", "%PDF-1.4\nthis is not a document", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(FDir / "work" / "bad.pdf", std::ios::binary | std::ios::trunc) << c.Bytes;
    // "abc" as the page would be an argument error with exit code 1. Exit code 0 with this output
    // shows the load failed first.
    const TRun r = RunLeafpress({(FDir / "work" / "bad.pdf").string(), "abc"}, FDir / "work");
    EXPECT_EQ(r.ExitCode, 0);
    // Exactly two lines are expected: the version and a single error line.
    ASSERT_EQ(r.Lines.size(), 2u);
    EXPECT_EQ(r.Lines[0], kVersion);
    if (!c.Line.empty()) {
      EXPECT_EQ(r.Lines[1], c.Line);
    }
    EXPECT_NE(r.Lines[1].find(": "), std::string::npos);
    EXPECT_TRUE(Bitmaps(FDir / "work").empty());
  }
}

TEST_F(Leafpress, ZeroPagesWritesOnlyTheVersion) {
  // A tree with no kids and Count 0 gives no "Generating" line at all, and the run still exits
  // with 0.
  std::ofstream(FDir / "work" / "empty.pdf", std::ios::binary)
      << pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  const TRun r = RunLeafpress({(FDir / "work" / "empty.pdf").string()}, FDir / "work");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Lines, (std::vector<std::string>{kVersion}));
}

TEST_F(Leafpress, APageThatCannotBeSavedDoesNotStopTheOthers) {
  // A folder in the way of the bitmap's name: the save fails for that page.
  fs::create_directories(FDir / "work" / "Page2.bmp");
  // With a folder as the second argument, all three pages are tried.
  const TRun r = RunLeafpress({PdfPath(), (FDir / "work").string()}, FDir / "work");
  EXPECT_EQ(r.ExitCode, 0);
  // The five lines are version, page 1, page 2, the save error and page 3, so the error sits
  // between pages 2 and 3.
  ASSERT_EQ(r.Lines.size(), 5u);
  EXPECT_EQ(r.Lines[2], "Generating Page 2");
  EXPECT_EQ(r.Lines[3].rfind("Leafpress Error : Cannot create file", 0), 0u) << r.Lines[3];
  EXPECT_EQ(r.Lines[4], "Generating Page 3");
  // Page2.bmp in this set is the blocking folder itself.
  EXPECT_EQ(Bitmaps(FDir / "work"), (std::set<std::string>{"Page1.bmp", "Page2.bmp", "Page3.bmp"}));
  // Page 3 is written as a real file after page 2 failed.
  EXPECT_TRUE(fs::is_regular_file(FDir / "work" / "Page3.bmp"));
}

// Under a file size limit every bitmap fails with the system's reason, as
// any page that cannot be saved, and nothing is left in the folder.
TEST_F(Leafpress, AFileSizeLimitFailsEachPageWithItsReason) {
  const TRun r = RunLeafpress({PdfPath(), (FDir / "work").string()}, FDir / "work", true);
  EXPECT_EQ(r.ExitCode, 0) << "ended by a signal";
  // Seven lines are expected: the version, then a "Generating" line and an error line for each
  // page. Page p's lines sit at 2p - 1 and 2p.
  ASSERT_EQ(r.Lines.size(), 7u);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(r.Lines[size_t(2 * page - 1)], "Generating Page " + std::to_string(page));
    const std::string& error = r.Lines[size_t(2 * page)];
    EXPECT_EQ(error.rfind("Leafpress Error : ", 0), 0u) << error;
    // The reason must contain the system's text for EFBIG, the error a write past the file-size
    // limit returns.
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  }
  // The folder must be wholly empty: no partial bitmap may be left behind.
  EXPECT_TRUE(fs::is_empty(FDir / "work"));
}

TEST_F(Leafpress, PrintableAnnotationsAreDrawnWithThePage) {
  // A US-letter page with a black square in its contents and three
  // annotations drawn from one red appearance: printable (F 4), printable
  // but hidden (F 6), not printable (F 0).
  const std::string content = "0 g 50 50 100 100 re f";
  const std::string ap = "1 0 0 rg 0 0 10 10 re f";
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [6 0 R 7 0 R 8 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(ap.size()) + " >>\nstream\n" +
          ap + "\nendstream"};
  // In the PDF annotation flags, 4 is Print and 2 is Hidden, so F 6 sets both. Each 100 x 100 Rect
  // shows the 10 x 10 appearance scaled up to fill it.
  for (const char* a : {"/F 4 /Rect [300 300 400 400]", "/F 6 /Rect [300 100 400 200]", "/F 0 /Rect [100 500 200 600]"})
    o.push_back(std::string("<< /Type /Annot /Subtype /Square ") + a + " /AP << /N 5 0 R >> >>");
  std::ofstream(FDir / "work" / "annots.pdf", std::ios::binary) << pdftest::BuildPdf(o);
  const TRun r = RunLeafpress({(FDir / "work" / "annots.pdf").string(), "1"}, FDir / "work");
  ASSERT_EQ(r.ExitCode, 0);
  const std::string bmp = ReadFile(FDir / "work" / "Page1.bmp");
  const size_t row = (1275 * 3 + 3) / 4 * 4;
  ASSERT_EQ(bmp.size(), 54 + row * 1650);
  // The colour at page point (x, y): rows run bottom-up, pixels are BGR.
  auto at = [&](double x, double y) {
    // Page points become pixels at 150 / 72. Since BMP rows run bottom-up, py counts from the page
    // bottom as PDF y does; (100, 100) is pixel (208, 208).
    const size_t px = size_t(x * 150 / 72), py = size_t(y * 150 / 72);
    const size_t off = 54 + py * row + px * 3;
    // Stored BGR bytes are put back together as 0xRRGGBB.
    return uint32_t(uint8_t(bmp[off + 2])) << 16 | uint32_t(uint8_t(bmp[off + 1])) << 8 | uint8_t(bmp[off]);
  };
  EXPECT_EQ(at(100, 100), 0x000000u);  // the contents
  EXPECT_EQ(at(350, 350), 0xFF0000u);  // printable
  // The Hidden flag keeps the annotation off the page even though its Print flag is set.
  EXPECT_EQ(at(350, 150), 0xFFFFFFu);  // hidden
  EXPECT_EQ(at(150, 550), 0xFFFFFFu);  // not to be printed
}

TEST_F(Leafpress, APageDrawnWithErrorsIsWrittenAndReported) {
  // Page 1: an image no decoder reads, then a black square that is still
  // drawn; page 2 is clean.
  const std::string content = "q 100 0 0 100 300 300 cm /Im1 Do Q 0 g 50 50 100 100 re f";
  // The length is given because the literal holds NUL bytes; without it the string would end at
  // the first one.
  const std::string jpx = std::string("\0\0\0\x0CjP  \r\n\x87\n garbage", 22);
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> "
      ">> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Filter /JPXDecode /Length " + std::to_string(jpx.size()) + " >>\nstream\n" + jpx + "\nendstream",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  std::ofstream(FDir / "work" / "damaged.pdf", std::ios::binary) << pdftest::BuildPdf(o);
  const TRun r = RunLeafpress({(FDir / "work" / "damaged.pdf").string()}, FDir / "work");
  ASSERT_EQ(r.ExitCode, 0);
  // The four lines are version, page 1, its error report and page 2. The clean page adds no
  // report.
  ASSERT_EQ(r.Lines.size(), 4u);
  EXPECT_EQ(r.Lines[1], "Generating Page 1");
  EXPECT_EQ(r.Lines[2].rfind("Leafpress Error : Page 1 drawn with 1 error(s): Image cannot be decoded", 0), 0u)
      << r.Lines[2];
  EXPECT_EQ(r.Lines[3], "Generating Page 2");
  EXPECT_EQ(Bitmaps(FDir / "work"), (std::set<std::string>{"Page1.bmp", "Page2.bmp"}));
  const std::string bmp = ReadFile(FDir / "work" / "Page1.bmp");
  const size_t row = (1275 * 3 + 3) / 4 * 4;
  ASSERT_EQ(bmp.size(), 54 + row * 1650);
  // Page point (100, 100) lies inside the square from 50 to 150 and maps to pixel (208, 208).
  const size_t off = 54 + size_t(100 * 150 / 72) * row + size_t(100 * 150 / 72) * 3;
  // Three zero bytes mean black, so drawing went on after the image failed.
  EXPECT_EQ(bmp.substr(off, 3), std::string(3, '\0'));  // the square after the image
}
