// "pdf_probe xobjects" on a built page: every image gets a file of its
// own within the file name limit, and a write that fails fails the
// command.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::Probe;
using pdftest::RunShell;
using pdftest::ShellQuoted;

std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An 8 x 1 one-bit image whose only row is the byte AByte.
std::string Bilevel(char AByte) {
  return "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /BitsPerComponent 1 /ColorSpace /DeviceGray "
         "/Length 1 >> stream\n" +
         std::string(1, AByte) + "\nendstream";
}

class ProbeXObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    FBase = fs::temp_directory_path() / ("sv_probe_xobjects_unit_" + std::to_string(::getpid()));
    fs::remove_all(FBase);
    fs::create_directories(FBase / "out");
    FIn = FBase / "in.pdf";
    // "/a#2Fb" reads "a/b", whose file name is that of "/a_b"; the third
    // name is longer than a file name may be.
    std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /a#2Fb 4 0 R /a_b 5 0 R /" +
            kLong + " 6 0 R >> >> >>",
        Bilevel('\x0F'),
        Bilevel('\xF0'),
        Bilevel('\x55'),
    });
  }
  void TearDown() override { fs::remove_all(FBase); }
  pdftest::CommandOutput XObjects() {
    return RunShell(ShellQuoted(Probe().string()) + " xobjects " + ShellQuoted(FIn.string()) + " 1 " +
                    ShellQuoted((FBase / "out").string()) + " 2>&1");
  }
  const std::string kLong = std::string(300, 'x');
  fs::path FBase, FIn;
};

}  // namespace

TEST_F(ProbeXObjects, EveryImageHasAFileOfItsOwnWithinTheNameLimit) {
  const pdftest::CommandOutput r = XObjects();
  ASSERT_EQ(r.Status, 0) << r.Out;
  const std::string cut(251, 'x');  // 255 bytes with ".pbm"
  EXPECT_EQ(r.Out, "a_b\tpbm\t8\t1\na_b_2\tpbm\t8\t1\n" + cut + "\tpbm\t8\t1\n");
  // Each file holds its own image (PBM's 1 is black: the rows inverted).
  const struct {
    std::string File;
    char Row;
  } files[] = {{"a_b.pbm", '\xF0'}, {"a_b_2.pbm", '\x0F'}, {cut + ".pbm", '\xAA'}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.File);
    EXPECT_EQ(ReadFile(FBase / "out" / f.File), "P4\r8 1\r" + std::string(1, f.Row));
  }
}

TEST_F(ProbeXObjects, AWriteThatFailsFailsTheCommand) {
  // The file is a full disk, or cannot be opened (a folder stands there).
  const struct {
    const char* What;
    void (*Make)(const fs::path&);
  } cases[] = {
      {"full disk", [](const fs::path& AFile) { fs::create_symlink("/dev/full", AFile); }},
      {"no file", [](const fs::path& AFile) { fs::create_directory(AFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (std::string(c.What) == "full disk" && !fs::exists("/dev/full")) continue;
    fs::remove_all(FBase / "out");
    fs::create_directories(FBase / "out");
    c.Make(FBase / "out" / "a_b.pbm");
    const pdftest::CommandOutput r = XObjects();
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_EQ(r.Out.rfind("error: ", 0), 0u) << r.Out;
    EXPECT_EQ(r.Out.find("\tpbm\t"), std::string::npos) << r.Out;
  }
}
