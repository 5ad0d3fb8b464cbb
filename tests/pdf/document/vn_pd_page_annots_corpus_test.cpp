// The annotation API on a real page through pdf_probe annotate: the 13
// kinds and every action written, then checked with qpdf, pdfinfo,
// pdfdetach and mutool, and rendered by mutool and by us.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "tests/tools/render_metric.h"
#include "tests/tools/render_page.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Corpus;
using pdftest::Probe;

// Skips rather than fails when the corpus, the built probe or any outside tool is absent, and
// gives each run its own scratch directory.
class PageAnnotsCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    for (const char* tool : {"qpdf", "pdfinfo", "pdfdetach", "mutool", "python3"})
      if (RunShell(std::string("command -v ") + tool + " >/dev/null 2>&1").Status != 0) GTEST_SKIP() << tool << " missing";
    // The process id in the name keeps parallel runs from sharing files.
    FDir = fs::temp_directory_path() / ("sv_page_annots_corpus_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // FDir stays empty when SetUp skipped before creating it, so nothing is removed then.
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  std::string Path(const char* AName) const { return (FDir / AName).string(); }
  fs::path FDir;
};

// Points become pixels at ADpi, with a point being 1/72 inch: at 150 dpi, (150, 125) is pixel
// (312, 260), counted from the top-left. Positions off the image return 0xFFFFFFFF, which no
// packed 0xRRGGBB color equals, so such a check fails.
uint32_t PixelAt(const render_metric::RgbImage& AImage, double AX, double AY, double ADpi) {
  const int x = static_cast<int>(AX * ADpi / 72), y = static_cast<int>(AY * ADpi / 72);
  if (x < 0 || y < 0 || x >= AImage.Width || y >= AImage.Height) return 0xFFFFFFFF;
  return static_cast<uint32_t>(AImage.At(x, y, 0)) << 16 | static_cast<uint32_t>(AImage.At(x, y, 1)) << 8 |
         AImage.At(x, y, 2);
}

}  // namespace

TEST_F(PageAnnotsCorpus, EveryKindAndActionOnAPageReadsInTheReferenceTools) {
  const fs::path in = Corpus() / "three_pages_with_number.pdf";
  if (!fs::exists(in)) GTEST_SKIP() << "missing " << in;
  // The explicit length keeps the embedded NUL and the bytes after it in the string, which a plain
  // literal would end at.
  const std::string attachment = std::string("attached\r\n\0\x01\xFF(bytes)\\", 20);
  std::ofstream(Path("report.txt"), std::ios::binary) << attachment;
  // Each line gives page, kind, rectangle and options. The render check below reads only the first
  // six lines: the comment and the five drawn kinds.
  std::ofstream(Path("script.txt")) << "# the five drawn kinds\n"
                                       "1 Square 100,642,200,692 IC=1,0,0 Flags=print+nozoom\n"
                                       "1 Line 10,672,110,772 Color=1,0,0 BorderStyle=D BorderWidth=2\n"
                                       "1 Polygon 300,712,400,772 Vertices=300,20,400,20,350,80 IC=0,1,0\n"
                                       "1 PolyLine 300,632,400,692 Vertices=300,100,350,160,400,100\n"
                                       "1 Stamp 100,412,250,492 Color=0.5,0,0.5\n"
                                       "# the others\n"
                                       "1 Circle 300,412,400,492 Flags=1023\n"
                                       "1 Text 50,322,70,342 Contents=\"a note\" Open=true\n"
                                       "1 FreeText 100,312,300,342 Font=Arial Size=12 Italic FontColor=FF0000 Q=1\n"
                                       "1 Ink 320,292,420,342 InkList=320,450,370,500,420,460\n"
                                       "1 Highlight 100,272,200,292\n"
                                       "1 Underline 100,242,200,262\n"
                                       "1 Squiggly 100,212,200,232\n"
                                       "1 StrikeOut 100,182,200,202\n"
                                       "1 Caret 250,282,260,292 Sy=P\n"
                                       "1 FileAttachment 500,122,520,142 File=" +
                                           Path("report.txt") +
                                           " Author=me\n"
                                           "1 FileAttachment 530,122,550,142 File=" +
                                           Path("report.txt") +
                                           "\n"
                                           "# each action\n"
                                           "1 Link 50,122,150,142 URI=http://example.com/x\n"
                                           "1 Link 50,92,150,112 GoTo=3:FitR:50,100,300,200\n"
                                           "1 Link 160,122,260,142 GoToR=other.pdf:2:Fit NewWindow=true\n"
                                           "1 Link 160,92,260,112 Launch=viewer Print=true\n"
                                           "1 Link 270,122,370,142 SubmitForm=http://example.com/s Format=XML\n"
                                           "1 Link 270,92,370,112 ResetForm=1\n"
                                           "1 Link 380,122,480,142 JavaScript=\"app.alert(1)\"\n"
                                           "1 PageOpen 0,0,0,0 URI=http://example.com/open\n";
  const std::string out = Path("out.pdf");
  // Without --incremental the probe writes a whole new file, which qpdf --check must pass.
  ASSERT_EQ(RunShell(ShellQuoted(Probe().string()) + " annotate " + ShellQuoted(in.string()) + " " +
                     ShellQuoted(out) + " " + ShellQuoted(Path("script.txt")) + " >/dev/null")
                .Status,
            0);
  EXPECT_EQ(RunShell("qpdf --check " + ShellQuoted(out) + " >/dev/null 2>&1").Status, 0);

  // An incremental save keeps the original bytes and is as clean.
  const std::string inc = Path("inc.pdf");
  ASSERT_EQ(RunShell(ShellQuoted(Probe().string()) + " annotate " + ShellQuoted(in.string()) + " " +
                     ShellQuoted(inc) + " " + ShellQuoted(Path("script.txt")) + " --incremental >/dev/null")
                .Status,
            0);
  EXPECT_EQ(RunShell("qpdf --check " + ShellQuoted(inc) + " >/dev/null 2>&1").Status, 0);
  // cmp -n compares only as many bytes as the input holds, so the incremental file must begin with
  // the input unchanged.
  EXPECT_EQ(RunShell("cmp -n " + std::to_string(fs::file_size(in)) + " " + ShellQuoted(in.string()) + " " +
                     ShellQuoted(inc))
                .Status,
            0);

  // What qpdf reads of the edge cases, one line per annotation.
  std::ofstream(Path("show.py")) << R"(import json, sys
j = json.load(open(sys.argv[1]))
objs = j["qpdf"][1]
def num(v):
    return ("%g" % v) if isinstance(v, (int, float)) else str(v)
def show(v):
    if isinstance(v, list): return "[" + " ".join(show(x) for x in v) + "]"
    if isinstance(v, dict): return "<<" + " ".join(k + " " + show(v[k]) for k in sorted(v)) + ">>"
    return num(v)
for k in sorted(objs, key=lambda s: int(s.split(":")[1].split()[0]) if s.startswith("obj:") else 0):
    v = objs[k].get("value")
    if isinstance(v, dict) and v.get("/Type") == "/Annot":
        keys = [x for x in ("/Rect", "/F", "/L", "/Vertices", "/QuadPoints", "/A", "/FS") if x in v]
        print(v["/Subtype"], " ".join(x + " " + show(v[x]) for x in keys))
)";
  // show.py prints one line per annotation in object-number order, with a fixed set of keys and
  // numbers in %g form, so expected text can be matched as substrings.
  ASSERT_EQ(RunShell("qpdf --json " + ShellQuoted(out) + " > " + ShellQuoted(Path("out.json"))).Status, 0);
  const std::string shown = RunShell("python3 " + ShellQuoted(Path("show.py")) + " " + ShellQuoted(Path("out.json"))).Out;
  // Rect keeps the script's values but lists the upper y first (100,642,200,692 reads [100 692 200
  // 642]). Vertices and the FitR rectangle are measured from the top and become 792 - y: 20
  // becomes 772, and 100..200 becomes 592..692. print+nozoom gives F 12, 1023 stays, and the
  // default is 4.
  for (const char* expected : {
           "/Square /Rect [100 692 200 642] /F 12\n",
           "/Line /Rect [10 772 110 672] /F 4 /L [10 772 110 672]\n",
           "/Polygon /Rect [300 772 400 712] /F 4 /Vertices [300 772 400 772 350 712]\n",
           "/Circle /Rect [300 492 400 412] /F 1023\n",
           "/StrikeOut /Rect [100 202 200 182] /F 4 /QuadPoints [100 202 200 202 100 182 200 182]\n",
           "/FitR 50 592 300 692]",
           "/Flags 32 /S /SubmitForm",
           "/O u:print",
           "/JS u:app.alert(1)",
       })
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << "\nin\n" << shown;

  // The URI link's target must be among the links pdfinfo lists.
  EXPECT_NE(RunShell("pdfinfo -url " + ShellQuoted(out) + " 2>/dev/null").Out.find("http://example.com/x"),
            std::string::npos);
  // The file comes back byte for byte.
  ASSERT_EQ(RunShell("pdfdetach -save 1 -o " + ShellQuoted(Path("back.bin")) + " " + ShellQuoted(out) +
                     " >/dev/null 2>&1")
                .Status,
            0);
  std::ifstream back(Path("back.bin"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), attachment);

  // The page renders in mutool as in ours, the drawn kinds where their
  // values put them. (Poppler draws borders of its own for links and free
  // text, whose appearances are empty: the page of the five drawn kinds
  // alone is compared with it.)
  const std::string drawn = Path("drawn.pdf");
  ASSERT_EQ(RunShell("head -6 " + ShellQuoted(Path("script.txt")) + " > " + ShellQuoted(Path("drawn.txt")) + " && " +
                     ShellQuoted(Probe().string()) + " annotate " + ShellQuoted(in.string()) + " " +
                     ShellQuoted(drawn) + " " + ShellQuoted(Path("drawn.txt")) + " >/dev/null")
                .Status,
            0);
  struct TRender {
    std::string File;
    const char* Command;
  };
  // mutool renders both the full output and drawn.pdf, pdftoppm only drawn.pdf; each reference
  // image goes to ref.ppm and is compared with ours at the same 150 dpi.
  for (const TRender& t : {TRender{out, "mutool draw -q -r 150 -c rgb -o REF FILE 1"},
                           TRender{drawn, "mutool draw -q -r 150 -c rgb -o REF FILE 1"},
                           TRender{drawn, "pdftoppm -cropbox -r 150 -f 1 -l 1 FILE > REF"}}) {
    std::string command = t.Command;
    // REF and FILE are replaced with quoted paths, and timeout ends a renderer still running after
    // 60 seconds.
    command.replace(command.find("REF"), 3, ShellQuoted(Path("ref.ppm")));
    command.replace(command.find("FILE"), 4, ShellQuoted(t.File));
    ASSERT_EQ(RunShell("timeout 60 " + command + " 2>/dev/null").Status, 0) << command;
    render_metric::RgbImage ref, ours;
    ASSERT_TRUE(render_metric::ReadPnm(Path("ref.ppm"), ref));
    std::string error;
    ASSERT_TRUE(render_page::Render(t.File, 1, 150, "", ours, error)) << error;
    // Only Pass is asserted; IoU, mean difference and bad share go into the failure message.
    const render_metric::Result r = render_metric::Compare(ours, ref);
    EXPECT_TRUE(r.Pass) << command << ": IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare;
    for (const auto* image : {&ref, &ours}) {
      // Both images are probed, so a fill that is misplaced in both still fails. From the top, the
      // square spans y 100..150 (792 - 692 to 792 - 642), and the triangle's vertices sit at y 20,
      // 20 and 80, so (150, 125) and (350, 40) fall inside their fills.
      EXPECT_EQ(PixelAt(*image, 150, 125, 150), 0xFF0000u) << command;  // the square's fill
      EXPECT_EQ(PixelAt(*image, 350, 40, 150), 0x00FF00u) << command;   // the polygon's fill
    }
  }
}
