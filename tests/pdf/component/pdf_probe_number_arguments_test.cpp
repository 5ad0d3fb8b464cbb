// pdf_probe reads every number it is given with one parser: the whole
// argument, in range, else a usage error (exit 2) that names the argument,
// and nothing is written.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the number tests: it makes a fresh temporary directory holding a one-page PDF with
// one outline item, used as IN by every case, and skips the test when the probe binary is absent.
class ProbeNumberArguments : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(pdftest::Probe())) GTEST_SKIP() << "pdf_probe is not built";
    std::string tmpl = (fs::temp_directory_path() / "sv_probe_numbers_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer; a
    // null return means no directory exists, and the assertion stops SetUp there.
    ASSERT_NE(nullptr, ::mkdtemp(tmpl.data()));
    // FDir is set only after mkdtemp succeeds, so TearDown's empty check removes nothing when
    // SetUp skipped or failed first.
    FDir = tmpl;
    // The references expect the strings to become objects 1 to 5 in list order: catalog, page
    // tree, page 3, outline root 4, and item 5 pointing at page 3.
    std::ofstream(FDir / "in.pdf", std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
        "<< /Title (a) /Parent 4 0 R /Dest [3 0 R /Fit] >>",
    });
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path FDir;
};

}  // namespace

TEST_F(ProbeNumberArguments, BadNumbersAreUsageErrorsNamingTheArgument) {
  const struct {
    const char* Args;  // IN stands for the input file, OUT for the output
    const char* Name;  // what the message names
  } cases[] = {
      // The colour of a mask, six hexadecimal digits.
      {"edit IN OUT mask=1:0,0,10,10:zzzzzz", "mask colour"},
      {"edit IN OUT mask=1:0,0,10,10:12345g", "mask colour"},
      {"edit IN OUT mask=1:0,0,10,10:-12345", "mask colour"},
      {"edit IN OUT mask=1x:0,0,10,10:FF0000", "mask page"},
      {"edit IN OUT mask=1:0,0,10:FF0000", "mask rectangle"},
      {"edit IN OUT rotate=1:90x", "rotate degrees"},
      {"edit IN OUT move=1:1.5", "move position"},
      {"edit IN OUT cropbox=1:0,0,10,1e999", "cropbox"},
      {"edit IN OUT mediabox=1:0,0,10,", "mediabox"},
      {"edit IN OUT thumb=1:99999999999x2", "thumb width"},
      {"edit IN OUT trans=1:Dissolve:nan", "trans seconds"},
      {"annotate IN OUT 1 FreeText 0,0,10,10 FontColor=zz", "FontColor"},
      {"annotate IN OUT 1 FreeText 0,0,10,10 FontColor=12zz34", "FontColor"},
      {"annotate IN OUT 1 FreeText 0,0,10,10 Size=12.5", "Size"},
      {"annotate IN OUT 1 FreeText 0,0,10,10 Q=3", "Q"},
      {"annotate IN OUT 1 Square 0,0,10,abc", "rectangle"},
      {"annotate IN OUT 1 Square 0,0,10,10 Opacity=0.5x", "Opacity"},
      {"annotate IN OUT 1 Square 0,0,10,10 Color=1,0", "Color"},
      {"annotate IN OUT 1x Square 0,0,10,10", "page"},
      {"annot-set IN 1 0 Contents=x OUT", "annotation number"},
      {"save IN OUT --permissions abc", "--permissions"},
      {"save IN OUT --permissions 12x", "--permissions"},
      {"save IN OUT --permissions 99999999999", "--permissions"},
      {"region IN 1 10abc 0 100 100", "L"},
      {"region IN 1 0 0 100 1e999", "B"},
      {"region IN +1 0 0 100 100", "page"},
      {"render IN 1 OUT --dpi 150dpi", "--dpi"},
      {"images IN DIR --type bmp --dpi 96 x", "--dpi Y"},
      {"object IN 3x", "object number"},
      {"stitch IN OUT 1 0", "page"},
      {"textout IN OUT 1 1x 2 T", "X"},
      {"blank IN OUT --after 0.5", "--after"},
      {"blank IN OUT --width 10,5", "--width"},
      {"watermark IN OUT --text T --size 1e3", "--size"},
      {"watermark IN OUT --text T --color 12345g", "--color"},
      {"watermark IN OUT --rect 1,2,3,x", "--rect"},
      {"watermark IN OUT --polygon 1,2,3.5,4", "--polygon sides"},
      {"addfield IN OUT 1 text f 0,0,10,10 maxlen=5.5", "maxlen"},
      {"addfield IN OUT 1 text f 0,0,10,10 color=notacolour", "color"},
      {"addfield IN OUT 1 checkbox f 0,0,10,10 symbol=6", "symbol"},
      {"addfield IN OUT 1 text f 0,0,10,x", "rectangle"},
      {"sign IN OUT --pfx P --password p --rect 1,2,3", "--rect"},
      {"outline-edit IN OUT delete=0/x", "outline path 0/x"},
  };
  // The path is shell-quoted here, so the substitution below inserts it already quoted into a
  // command line run by the shell.
  const std::string in = pdftest::ShellQuoted((FDir / "in.pdf").string());
  const fs::path out = FDir / "out";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string args = c.Args;
    for (const auto& [word, path] : {std::pair<std::string, std::string>{"IN", in},
                                     {"OUT", pdftest::ShellQuoted(out.string())},
                                     {"DIR", pdftest::ShellQuoted(FDir.string())}}) {
      // Padding args with spaces lets a word at either end match as a whole token, and the padded
      // index equals the word's index in args: for "edit IN OUT", " IN " is found at 5, where IN
      // starts. Only the first occurrence is replaced, and a longer token such as INDEX never
      // matches.
      const size_t at = (" " + args + " ").find(" " + word + " ");
      if (at != std::string::npos) args.replace(at, word.size(), path);
    }
    // 2>&1 merges standard error into r.Out, so the usage message can be searched there.
    const pdftest::CommandOutput r = pdftest::RunShell(pdftest::Probe().string() + " " + args + " 2>&1");
    EXPECT_EQ(2, r.Status) << r.Out;
    EXPECT_NE(std::string::npos, r.Out.find(std::string(c.Name) + ": not ")) << r.Out;
    // out is not removed between cases, so a file written by one case would also fail this check
    // in every later case.
    EXPECT_FALSE(fs::exists(out));
  }
}
