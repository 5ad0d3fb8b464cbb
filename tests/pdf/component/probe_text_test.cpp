// pdf_probe text, search and region through the binary, on a two-page file
// set in Helvetica.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

std::pair<int, std::string> Probe(const std::string& AArgs) {
  std::string cmd = std::string(SV_BINARY_DIR) + "/bin/pdf_probe " + AArgs + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A two-page file in Helvetica 12 whose pages hold AFirst and ASecond (the
// second a content stream object as it stands).
void WriteTwoPages(const std::string& AFile, const std::string& AFirst, const std::string& ASecond) {
  const std::string page = " /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> >>";
  std::ofstream(AFile, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R" + page, Stream(AFirst),
       "<< /Type /Page /Parent 2 0 R /Contents 6 0 R" + page, ASecond,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

TEST(PdfProbeText, TextSearchAndRegion) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  if (FindSystemFont("Helvetica").Path.empty()) GTEST_SKIP() << "no installed face for Helvetica";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "t.pdf").string();
  WriteTwoPages(file, "BT /F1 12 Tf 72 700 Td (Hello world) Tj 0 -20 Td (second line) Tj ET",
                Stream("BT /F1 12 Tf 72 700 Td (world) Tj ET"));
  EXPECT_EQ(Probe("text " + file), std::make_pair(0, std::string("Hello world\nsecond line\nworld\n")));
  EXPECT_EQ(Probe("text " + file + " 2 --pagebreak"), std::make_pair(0, std::string("world\n\f\n")));
  // --trim --rects: the line, then one rectangle per glyph.
  auto [rc, rects] = Probe("text " + file + " 2 --trim --rects");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(rects.substr(0, 6), "world\t");
  EXPECT_EQ(std::count(rects.begin(), rects.end(), '\t'), 5);
  // search: page, then the hit's box in points from the top-left corner.
  auto [src, hits] = Probe("search " + file + " WORLD");
  EXPECT_EQ(src, 0);
  ASSERT_EQ(std::count(hits.begin(), hits.end(), '\n'), 2);
  EXPECT_EQ(hits.substr(0, 2), "1\t");
  EXPECT_NE(hits.find("\n2\t"), std::string::npos);
  EXPECT_EQ(Probe("search " + file + " WORLD --case").second, "");
  // region: the second line only.
  EXPECT_EQ(Probe("region " + file + " 1 0 95 612 125"), std::make_pair(0, std::string("second line\n")));
  EXPECT_EQ(Probe("text " + file + " --bogus").first, 2);
  fs::remove_all(dir);
}

// A page whose content decodes past the bound of a stream read whole: text,
// search, region and elements list what the other pages hold, savetext
// writes it, and they tell the page's error (the one render tells) on
// standard error; replace saves nothing.
TEST(PdfProbeText, APageThatCannotBeReadIsTold) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  if (FindSystemFont("Helvetica").Path.empty()) GTEST_SKIP() << "no installed face for Helvetica";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_unread_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "t.pdf").string();
  WriteTwoPages(file, "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET",
                pdftest::FlateBombStream(kMaxDecodedStreamBytes + 1, 1));
  const std::string error = "page 2: Stream data larger than 64 MiB when decoded: the stream is damaged\n";
  const std::string out = (dir / "out.pdf").string();
  const std::string saved = (dir / "saved.txt").string();
  struct Case {
    std::string Args, Out, Error;
  };
  const Case cases[] = {
      {"text " + file, "Hello world\n", "error: " + error},
      {"text " + file + " --trim", "Hello", "error: " + error},
      {"search " + file + " world", "1\t", "error: " + error},
      {"replace " + file + " " + out + " world earth", "", "error: EPDFException: " + error},
      {"region " + file + " 2 0 0 612 792", "", "error: " + error},
      {"elements " + file + " 2", "", "error: " + error},
      {"savetext " + file + " " + saved, "", "error: " + error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    const std::string errors = (dir / "stderr.txt").string();
    const pdftest::CommandOutput run = pdftest::RunShell(pdftest::Probe().string() + " " + c.Args + " 2>" + errors);
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ(c.Out, run.Out.substr(0, c.Out.size()));
    std::ifstream in(errors);
    EXPECT_EQ(c.Error, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_FALSE(fs::exists(out));
  // savetext's file holds what could be read (UTF-16LE).
  std::ifstream text(saved, std::ios::binary);
  std::string utf16(std::istreambuf_iterator<char>(text), {}), ascii;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) ascii += utf16[i + 1] == 0 ? utf16[i] : '?';
  EXPECT_EQ(0u, ascii.rfind("Page 1\r\nHello world", 0)) << ascii;
  EXPECT_NE(std::string::npos, ascii.find("Page 2\r\n")) << ascii;
  // render tells the same error with the page it drew.
  const auto [status, rendered] = Probe("render " + file + " 2 " + (dir / "p.ppm").string() + " --dpi 10");
  EXPECT_EQ(0, status);
  EXPECT_NE(std::string::npos, rendered.find("page error: " + error.substr(8))) << rendered;
  fs::remove_all(dir);
}

}  // namespace
