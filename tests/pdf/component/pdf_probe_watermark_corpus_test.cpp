// The outline listing against qpdf and mutool on every corpus file with an
// outline, and watermarks stamped on corpus pages as poppler and mutool
// see them: page variables in the text, centred ink, shape geometry, text
// under and over a page image, and clean qpdf checks.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
// The fixture root comes from the SV_FIXTURES_DIR build definition; the corpus and the books file
// both sit under it.
fs::path Fixtures() { return fs::path(SV_FIXTURES_DIR); }
fs::path Corpus() { return Fixtures() / "pdf" / "corpus"; }

// qpdf's outline as "depth TAB title TAB page" lines (title escaped as
// the probe escapes it, page 0 when none).
constexpr const char* kQpdfOutline = R"py(import json,subprocess,sys
def esc(t): return t.replace('\\','\\\\').replace('\t','\\t').replace('\r','\\r').replace('\n','\\n')
def walk(items,d):
    for it in items:
        print('%d\t%s\t%d' % (d, esc(it.get('title','')), it.get('destpageposfrom1') or 0))
        walk(it.get('kids',[]),d+1)
from concurrent.futures import ThreadPoolExecutor
def run(f): return subprocess.run(['timeout','60','qpdf','--json','--json-key=outlines',f],capture_output=True).stdout
with ThreadPoolExecutor(4) as pool: outs=list(pool.map(run, sys.argv[1:]))
for f,o in zip(sys.argv[1:],outs):
    print('#FILE ' + f)
    try: j=json.loads(o)
    except Exception: continue
    walk(j.get('outlines',[]),0)
)py";

// mutool's outline as "depth TAB title" lines; mutool writes control
// characters of titles as \xNN, which are decoded back.
constexpr const char* kMutoolOutline = R"py(import subprocess,sys,re
from concurrent.futures import ThreadPoolExecutor
def run(f): return subprocess.run(['timeout','60','mutool','show',f,'outline'],capture_output=True).stdout
with ThreadPoolExecutor(4) as pool: outs=list(pool.map(run, sys.argv[1:]))
for f,o in zip(sys.argv[1:],outs):
    print('#FILE ' + f)
    out=o.decode('utf-8','replace')
    for line in out.splitlines():
        if line[:1] in '|+-': line=line[1:]
        d=len(line)-len(line.lstrip('\t'))-1
        m=re.match(r'"(.*)"\t',line.lstrip('\t'))
        if not m: continue
        t=re.sub(r'\\x([0-9a-fA-F]{2})',lambda x: chr(int(x.group(1),16)),m.group(1))
        t=t.replace('\\"','"')
        print('%d\t%s' % (d, t.replace('\\','\\\\').replace('\t','\\t').replace('\r','\\r').replace('\n','\\n')))
)py";

class ProbeWatermarkCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    // Each tool is asked for its version, and python3 runs the one-statement program 1; the &&
    // chain makes the whole command fail, and the test skip, when any of them is missing.
    if (RunShell("qpdf --version >/dev/null 2>&1 && mutool -v >/dev/null 2>&1 && pdftotext -v >/dev/null 2>&1 && "
                 "python3 -c 1")
            .Status != 0)
      GTEST_SKIP() << "qpdf, mutool, pdftotext or python3 missing";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    FDir = fs::temp_directory_path() / ("sv_probe_wmc_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // The script file is written only when it does not exist yet, so repeated calls in one test
  // reuse the same file.
  fs::path Script(const char* AName, const char* AText) {
    const fs::path p = FDir / AName;
    if (!fs::exists(p)) std::ofstream(p) << AText;
    return p;
  }

  // True only on exit status 0; output is discarded, and a run that timeout kills after 60 seconds
  // returns nonzero, giving false.
  bool Stamp(const fs::path& AIn, const fs::path& AOut, const std::string& AArgs) {
    return RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " watermark " + ShellQuoted(AIn.string()) + " " +
                    ShellQuoted(AOut.string()) + " " + AArgs + " >/dev/null 2>&1")
               .Status == 0;
  }

  // At 72 dpi one pixel is one point, so the pixel boxes below compare directly with PDF
  // coordinates. The old file is removed first so a failed render is not read back from an earlier
  // call; a failed read is recorded, and the image returned empty.
  render_metric::RgbImage Draw(const fs::path& AFile, int APage) {
    const fs::path out = FDir / "draw.pnm";
    fs::remove(out);
    RunShell("timeout 60 mutool draw -q -r 72 -o " + ShellQuoted(out.string()) + " " + ShellQuoted(AFile.string()) +
             " " + std::to_string(APage) + " >/dev/null 2>&1");
    render_metric::RgbImage image;
    EXPECT_TRUE(render_metric::ReadPnm(out.string(), image)) << AFile;
    return image;
  }

  fs::path FDir;
};

bool QpdfClean(const fs::path& AFile) {
  return RunShell("timeout 60 qpdf --check " + ShellQuoted(AFile.string()) + " >/dev/null 2>&1").Status == 0;
}

// The box of the pixels that differ by more than 40 in a channel: x0 y0
// x1 y1 (x1, y1 past the last); all 0 when none differ.
struct TBox {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  // A counted pixel always sets X1 to at least 1, so X1 and Y1 both being zero means no pixel
  // differed.
  bool Empty() const { return X1 == 0 && Y1 == 0; }
};
TBox InkDifference(const render_metric::RgbImage& A, const render_metric::RgbImage& B) {
  // X0 and Y0 start at the largest int, so the first differing pixel's coordinates replace them
  // through std::min.
  TBox box{INT32_MAX, INT32_MAX, 0, 0};
  // Images of different sizes give the all-zero box, which Empty reports as no difference.
  if (A.Width != B.Width || A.Height != B.Height) return {};
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      int d = 0;
      // d is the largest difference over the three channels: (255,255,255) against (200,255,255)
      // gives 55, which counts as ink.
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(A.At(x, y, c) - B.At(x, y, c)));
      if (d <= 40) continue;
      box.X0 = std::min(box.X0, x), box.Y0 = std::min(box.Y0, y);
      // The far edges are one past the pixel: a single differing pixel at (5,7) gives the box
      // 5,7,6,8.
      box.X1 = std::max(box.X1, x + 1), box.Y1 = std::max(box.Y1, y + 1);
    }
  // With no ink the INT32_MAX starting corner is dropped, and the all-zero box is returned
  // instead.
  return box.X1 == 0 ? TBox{} : box;
}

}  // namespace

// The "#FILE path" sections of a script's output, by path.
std::map<std::string, std::string> Sections(const std::string& AOut) {
  // Lines before the first header have no section and are dropped; a repeated path appends to the
  // same entry, and a header with no lines after it still gets an empty entry.
  std::map<std::string, std::string> out;
  std::string* current = nullptr;
  std::istringstream in(AOut);
  for (std::string line; std::getline(in, line);) {
    // 6 is the length of "#FILE ", so the rest of the line is the path.
    if (line.rfind("#FILE ", 0) == 0) current = &out[line.substr(6)];
    else if (current) *current += line + "\n";
  }
  return out;
}

TEST_F(ProbeWatermarkCorpus, OutlineAgreesWithQpdfAndMutool) {
  // Each path is quoted and preceded by a space, so the string can be appended to the python3
  // command as its argument list.
  std::string files;
  for (const auto& entry : fs::directory_iterator(Corpus()))
    if (entry.path().extension() == ".pdf") files += " " + ShellQuoted(entry.path().string());
  // One interpreter for all files: starting one per file is slow.
  const std::map<std::string, std::string> qpdf =
      Sections(RunShell("python3 " + ShellQuoted(Script("qpdf_outline.py", kQpdfOutline).string()) + files).Out);
  const std::map<std::string, std::string> mutool =
      Sections(RunShell("python3 " + ShellQuoted(Script("mutool_outline.py", kMutoolOutline).string()) + files).Out);
  int compared = 0;
  for (const auto& [file, expected] : qpdf) {
    // A file with no outline, or whose qpdf JSON failed to parse, has an empty section and is not
    // compared.
    if (expected.empty()) continue;
    const pdftest::CommandOutput probe =
        RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " outline " + ShellQuoted(file) + " 2>&1");
    // Files the toolkit cannot open (an encryption it does not read) say so.
    if (probe.Status == 1 && probe.Out.find("ExUnsupportedEncryption") != std::string::npos) continue;
    ++compared;
    // The probe's listing must equal qpdf's lines exactly, including the escapes and page 0 for
    // items without a page.
    EXPECT_EQ(probe.Out, expected) << file;
    // mutool resolves named actions to pages as well: titles and depths only.
    std::string titles;
    std::istringstream lines(probe.Out);
    // Cutting at the last tab drops the page field: "1\tIntro\t5" becomes "1\tIntro", which is the
    // shape mutool's lines have.
    for (std::string line; std::getline(lines, line);) titles += line.substr(0, line.rfind('\t')) + "\n";
    const auto m = mutool.find(file);
    EXPECT_EQ(titles, m == mutool.end() ? std::string() : m->second) << file;
  }
  // At least ten files must actually be compared, so skipped or unreadable files cannot leave the
  // test passing with nothing checked.
  EXPECT_GE(compared, 10);
}

TEST_F(ProbeWatermarkCorpus, PageNumbersAndCentredText) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const fs::path out = FDir / "numbers.pdf";
  // Only pages 2 and 3 are stamped; the check for "of 17" below takes 17 as the corpus file's page
  // count.
  ASSERT_TRUE(Stamp(in, out, "--range 2-3 --text 'Page <%PageNo%> of <%totpage%>' --x 40 --y 40 --size 18"));
  EXPECT_TRUE(QpdfClean(out));
  for (int page : {2, 3}) {
    const std::string text = RunShell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                      ShellQuoted(out.string()) + " -")
                                 .Out;
    EXPECT_NE(text.find("Page " + std::to_string(page) + " of 17"), std::string::npos) << text;
  }
  // grep -c prints the count of matching lines, and "0" shows that page 1, outside the range, got
  // no stamp.
  EXPECT_EQ(RunShell("pdftotext -f 1 -l 1 " + ShellQuoted(out.string()) + " - | grep -c 'of 17'").Out, "0\n");

  const fs::path centred = FDir / "centred.pdf";
  ASSERT_TRUE(Stamp(in, centred, "--range 1 --text 'CENTRED TEXT' --halign center --valign middle --size 30"));
  EXPECT_TRUE(QpdfClean(centred));
  const render_metric::RgbImage before = Draw(in, 1), after = Draw(centred, 1);
  const TBox ink = InkDifference(before, after);
  ASSERT_FALSE(ink.Empty());
  // The midpoint of the horizontal ink extent must lie within 2 pixels of the page's centre; the
  // vertical position is not checked.
  EXPECT_NEAR((ink.X0 + ink.X1) / 2.0, before.Width / 2.0, 2);
}

TEST_F(ProbeWatermarkCorpus, ShapesMatchTheirGeometry) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const render_metric::RgbImage before = Draw(in, 1);
  // Pen width 2: the ink reaches 1 point outside the path.
  struct TCase {
    std::string Args;
    // The expected ink box in pixels, far edges exclusive. For the circle, 300-80-1 gives 219 and
    // 300+80+1 gives 381; the line has no ink past its ends, only 1 above and below y 60.
    double X0, Y0, X1, Y1;
  } cases[] = {
      {"--rect 100,150,300,250", 99, 149, 301, 251},
      {"--circle 300,400,80", 219, 319, 381, 481},
      {"--ellipse 300,400,120,50", 179, 349, 421, 451},
      // Four sides of 100: vertices 50 from the centre, vertex 0 on top.
      {"--polygon 300,400,4,100", 249, 349, 351, 451},
      {"--line 50,60,500,60", 50, 59, 500, 61},
  };
  for (const TCase& c : cases) {
    const fs::path out = FDir / "shape.pdf";
    // Every case writes the same output file, so each run replaces the previous shape.
    ASSERT_TRUE(Stamp(in, out, "--range 1 --pen 2 --shape-stroke 0000ff --fill ff0000 " + c.Args)) << c.Args;
    EXPECT_TRUE(QpdfClean(out)) << c.Args;
    const TBox ink = InkDifference(before, Draw(out, 1));
    EXPECT_NEAR(ink.X0, c.X0, 1) << c.Args;
    EXPECT_NEAR(ink.Y0, c.Y0, 1) << c.Args;
    EXPECT_NEAR(ink.X1, c.X1, 1) << c.Args;
    EXPECT_NEAR(ink.Y1, c.Y1, 1) << c.Args;
  }
}

TEST_F(ProbeWatermarkCorpus, TextUnderAPageImageIsHidden) {
  const fs::path in = Fixtures() / "books" / "test.pdf";
  if (!fs::exists(in)) GTEST_SKIP() << "no " << in;
  const render_metric::RgbImage before = Draw(in, 1);
  const fs::path over = FDir / "over.pdf", under = FDir / "under.pdf";
  // Both stamps use the same text and differ only by --under.
  const std::string text = "--range 1 --text 'STAMPED' --halign center --valign middle --size 40 --color ff0000";
  ASSERT_TRUE(Stamp(in, over, text));
  ASSERT_TRUE(Stamp(in, under, text + " --under"));
  EXPECT_TRUE(QpdfClean(over));
  EXPECT_TRUE(QpdfClean(under));
  EXPECT_FALSE(InkDifference(before, Draw(over, 1)).Empty());
  // Placed under the content, the red text is covered by the page image, so no pixel differs by
  // more than 40 from the unstamped render.
  EXPECT_TRUE(InkDifference(before, Draw(under, 1)).Empty());
}
