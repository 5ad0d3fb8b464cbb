// "pdf_probe edit" on corpus files against poppler and qpdf: the pages'
// text after deletes, moves and inserts, the renders of moved and inserted
// pages, and a clean qpdf check of every output.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
using pdftest::Corpus;

// Tests skip rather than fail when the reference tools cannot be started. All output of these
// version calls is thrown away.
bool HaveTools() {
  return RunShell("pdftotext -v 2>/dev/null; qpdf --version >/dev/null 2>&1").Status == 0 &&
         RunShell("pdftoppm -v >/dev/null 2>&1").Status == 0;
}

class ProbeEditCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    if (!HaveTools()) GTEST_SKIP() << "pdftotext, pdftoppm or qpdf missing";
    FDir = fs::temp_directory_path() / ("sv_probe_edit_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // Runs the probe; answers its exit status.
  int Edit(const fs::path& AIn, const fs::path& AOut, const std::string& ASteps) {
    // ASteps is pasted into the command unquoted, so each space-separated step becomes its own
    // argument. Callers quote any path inside a step themselves, as the insert and append cases do
    // with ShellQuoted.
    return RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " edit " + ShellQuoted(AIn.string()) + " " +
                    ShellQuoted(AOut.string()) + " " + ASteps + " >/dev/null 2>&1")
        .Status;
  }

  fs::path FDir;
};

// The text of each page, blanks trimmed.
std::vector<std::string> PageTexts(const fs::path& AFile) {
  // pdftotext ends each page with a form feed. Splitting on it and dropping all blanks turns
  // "1\n\f2\n\f" into {"1", "2"}. Any text after the last form feed is not kept as a page.
  std::string out = RunShell("timeout 60 pdftotext " + ShellQuoted(AFile.string()) + " - 2>/dev/null").Out;
  std::vector<std::string> pages;
  std::string page;
  for (char c : out) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      page += c;
    }
  }
  return pages;
}

// Passes only on exit status 0, so qpdf warnings (status 3) fail this check, unlike the % 3 checks
// in the copy tests.
bool QpdfClean(const fs::path& AFile) {
  return RunShell("timeout 60 qpdf --check " + ShellQuoted(AFile.string()) + " >/dev/null 2>&1").Status == 0;
}

// With -singlefile, pdftoppm writes AOut plus ".ppm" with no page suffix, which is the name read
// back here. If no image was written the bytes come back empty, and the moved-page test asserts
// against that.
std::string Render(const fs::path& AFile, int APage, const fs::path& AOut) {
  RunShell("timeout 60 pdftoppm -r 150 -f " + std::to_string(APage) + " -l " + std::to_string(APage) +
           " -singlefile " + ShellQuoted(AFile.string()) + " " + ShellQuoted(AOut.string()) + " 2>/dev/null");
  std::ifstream in(AOut.string() + ".ppm", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Page texts as strings, matching what PageTexts yields for a fixture whose pages show only their
// number.
std::vector<std::string> Numbers(std::initializer_list<int> AList) {
  std::vector<std::string> v;
  for (int n : AList) v.push_back(std::to_string(n));
  return v;
}

// Inclusive at both ends: Range(3, 5) gives {"3", "4", "5"}, and AFrom greater than ATo gives an
// empty list.
std::vector<std::string> Range(int AFrom, int ATo) {
  std::vector<std::string> v;
  for (int n = AFrom; n <= ATo; ++n) v.push_back(std::to_string(n));
  return v;
}

// Takes A by value so it can append B and return the result without touching the caller's vector.
std::vector<std::string> Cat(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

}  // namespace

TEST_F(ProbeEditCorpus, DeleteMoveInsertKeepTheNumberedPages) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  // Every expectation below rests on page n showing just the text "n". This assert stops the test
  // early if the fixture is different.
  ASSERT_EQ(Range(1, 17), PageTexts(in)) << "the fixture's pages are not numbered 1 to 17";
  const std::string src = ShellQuoted(in.string());
  struct Case {
    std::string Steps;
    std::vector<std::string> Expected;
  };
  // Expected page orders, for example: "move=1:3" puts the first page after pages 2 and 3, giving
  // 2, 3, 1, 4…17. The last case deletes 2–17, which leaves page 1; it then appends all 17 pages,
  // giving 18 pages; finally it moves the first page to position 18, giving 1…17 followed by 1.
  const std::vector<Case> cases = {
      {"delete=2", Cat(Numbers({1}), Range(3, 17))},
      {"delete=1-3,17", Range(4, 16)},
      {"delete=-1", Range(2, 17)},
      {"extract=5,9", Numbers({5, 9})},
      {"move=1:3", Cat(Numbers({2, 3, 1}), Range(4, 17))},
      {"move=17:1", Cat(Numbers({17}), Range(1, 16))},
      {"move=5:5", Range(1, 17)},
      {"insert=" + src + ":0:5-6", Cat(Numbers({5, 6}), Range(1, 17))},
      {"insert=" + src + ":3:17", Cat(Cat(Range(1, 3), Numbers({17})), Range(4, 17))},
      {"append=" + src + ":2", Cat(Range(1, 17), Numbers({2}))},
      {"delete=2-17 append=" + src + " move=1:18", Cat(Range(1, 17), Numbers({1}))},
  };
  // Each case writes its own output file, so a failed case leaves its output for inspection and
  // cannot be confused with another case's output.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Steps);
    const fs::path out = FDir / ("out" + std::to_string(n++) + ".pdf");
    ASSERT_EQ(0, Edit(in, out, c.Steps));
    EXPECT_EQ(c.Expected, PageTexts(out));
    // Every edited file must also pass qpdf's check with no warnings.
    EXPECT_TRUE(QpdfClean(out));
  }
}

TEST_F(ProbeEditCorpus, MovedAndInsertedPagesRenderLikeTheirSources) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const fs::path moved = FDir / "moved.pdf";
  const fs::path inserted = FDir / "inserted.pdf";
  // Page 4 moved to the front becomes page 1. Page 9 inserted after page 1 becomes page 2. Those
  // are the pages rendered below.
  ASSERT_EQ(0, Edit(in, moved, "move=4:1"));
  ASSERT_EQ(0, Edit(in, inserted, "insert=" + ShellQuoted(in.string()) + ":1:9"));
  const std::string source4 = Render(in, 4, FDir / "s4");
  const std::string source9 = Render(in, 9, FDir / "s9");
  ASSERT_FALSE(source4.empty());
  // The renders must be byte-identical, not just close, because the moved and inserted pages
  // should draw exactly like their sources.
  EXPECT_EQ(source4, Render(moved, 1, FDir / "m1"));
  EXPECT_EQ(source9, Render(inserted, 2, FDir / "i2"));
}

TEST_F(ProbeEditCorpus, PagesOfAnotherFileKeepTextFontsAndSize) {
  const fs::path kids = Corpus() / "pdkids.pdf";
  const fs::path target = Corpus() / "issue4398.pdf";
  const fs::path aes = FDir / "pdkids-aes.pdf";
  // This builds an AES-128 copy of the same file with an empty user password, so that appending
  // must also work from an encrypted source.
  ASSERT_EQ(0, RunShell("qpdf --encrypt '' owner 128 --use-aes=y -- " + ShellQuoted(kids.string()) + " " +
                        ShellQuoted(aes.string()) + " >/dev/null 2>&1")
                   .Status);
  const std::vector<std::string> kidTexts = PageTexts(kids);
  const std::vector<std::string> targetTexts = PageTexts(target);
  // The fixture is known to have 55 pages. Each merged file must end with those 55 texts, after
  // the target's own pages.
  ASSERT_EQ(55u, kidTexts.size());
  for (const fs::path& source : {kids, aes}) {
    SCOPED_TRACE(source.filename().string());
    const fs::path out = FDir / ("merged-" + source.filename().string());
    ASSERT_EQ(0, Edit(target, out, "append=" + ShellQuoted(source.string())));
    EXPECT_TRUE(QpdfClean(out));
    std::vector<std::string> texts = PageTexts(out);
    ASSERT_EQ(targetTexts.size() + 55, texts.size());
    EXPECT_EQ(kidTexts, std::vector<std::string>(texts.end() - 55, texts.end()));
    // tail -n +3 drops pdffonts' two header lines, so the newline count below equals the number of
    // font rows.
    const std::string fonts = RunShell("pdffonts " + ShellQuoted(out.string()) + " 2>/dev/null | tail -n +3").Out;
    EXPECT_EQ(10, std::count(fonts.begin(), fonts.end(), '\n')) << fonts;
    // This bounds growth: the merged file must stay under 110% of the two plain inputs' sizes
    // added together. The AES source is measured against the unencrypted file's size.
    EXPECT_LT(static_cast<double>(fs::file_size(out)), 1.1 * (fs::file_size(kids) + fs::file_size(target)));
  }
}

namespace {

// ReadPnm reads from a path, so the PPM bytes are first written to a temporary file, which is
// removed after reading.
render_metric::RgbImage Image(const std::string& APpm) {
  render_metric::RgbImage img;
  std::string file = (fs::temp_directory_path() / ("sv_probe_img_" + std::to_string(::getpid()) + ".ppm")).string();
  std::ofstream(file, std::ios::binary) << APpm;
  render_metric::ReadPnm(file, img);
  fs::remove(file);
  return img;
}

// A beside B, tops aligned, white where one is shorter.
render_metric::RgbImage Beside(const render_metric::RgbImage& A, const render_metric::RgbImage& B) {
  // Example: a 100×50 A and an 80×70 B give a 180×70 result. In that result, rows 50–69 of the
  // left 100 columns stay white from the 255 fill.
  render_metric::RgbImage r;
  r.Width = A.Width + B.Width;
  r.Height = std::max(A.Height, B.Height);
  r.Pixels.assign(static_cast<size_t>(r.Width) * r.Height * 3, 255);
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x)
      for (int c = 0; c < 3; ++c) {
        const bool left = x < A.Width;
        const render_metric::RgbImage& s = left ? A : B;
        const int sx = left ? x : x - A.Width;
        // Pixels are stored row by row with three channels each, so pixel (x, y), channel c sits
        // at (y·Width + x)·3 + c. The same layout is read from the source image through At.
        if (y < s.Height) r.Pixels[(static_cast<size_t>(y) * r.Width + x) * 3 + c] = s.At(sx, y, c);
      }
  return r;
}

}  // namespace

TEST_F(ProbeEditCorpus, SideBySideRendersBothPagesJoined) {
  const fs::path in = Corpus() / "three_pages_with_number.pdf";
  // The second file: two pages that call different fonts by one name.
  const fs::path clash = FDir / "clash.pdf";
  // Both pages use /F1 but point at different font objects. A stitch that merged the two resource
  // dictionaries by name alone would draw one side in the wrong font, and the render comparison
  // below would catch it.
  std::ofstream(clash, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 8 0 R >> >> >>",
      "<< /Length 42 >>\nstream\nBT /F1 40 Tf 20 80 Td (Left side) Tj ET\n\nendstream",
      "<< /Length 43 >>\nstream\nBT /F1 40 Tf 20 80 Td (Right side) Tj ET\n\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
  });
  for (const fs::path& source : {in, clash}) {
    SCOPED_TRACE(source.filename().string());
    const fs::path out = FDir / ("sbs-" + source.filename().string());
    ASSERT_EQ(0, RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " stitch " + ShellQuoted(source.string()) +
                          " " + ShellQuoted(out.string()) + " 1 2 --side-by-side >/dev/null 2>&1")
                     .Status);
    EXPECT_TRUE(QpdfClean(out));
    // The media box is checked only for the corpus file, whose expected joined box is fixed in the
    // string below.
    if (source == in) {
      const std::string box = RunShell("pdfinfo -f 1 -l 1 -box " + ShellQuoted(out.string()) + " 2>/dev/null").Out;
      EXPECT_NE(std::string::npos, box.find("MediaBox:      0.00     0.00  1224.00   792.00")) << box;
    }
    render_metric::RgbImage joined =
        Beside(Image(Render(source, 1, FDir / "p1")), Image(Render(source, 2, FDir / "p2")));
    render_metric::RgbImage stitched = Image(Render(out, 1, FDir / "st"));
    // The stitched page is a new drawing, so it is judged by render_metric's tolerances rather
    // than by equal bytes.
    render_metric::Result r = render_metric::Compare(stitched, joined);
    EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare;
  }
}

namespace {

// mutool's outline listing with the open/closed marks dropped: one line per
// item, a tab per level, the title in quotes and the link.
std::string MutoolOutline(const fs::path& AFile) {
  std::string out = RunShell("timeout 60 mutool show " + ShellQuoted(AFile.string()) + " outline 2>/dev/null").Out;
  std::string norm;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Lines that do not start with one of these marks are kept whole.
    if (!line.empty() && (line[0] == '|' || line[0] == '-' || line[0] == '+')) line = line.substr(1);
    norm += line + "\n";
  }
  return norm;
}

}  // namespace

TEST_F(ProbeEditCorpus, OutlineEditsShowInMutool) {
  if (RunShell("mutool -v >/dev/null 2>&1; command -v mutool >/dev/null").Status != 0) GTEST_SKIP() << "no mutool";
  const fs::path withOutline = Corpus() / "issue15367.pdf";
  const fs::path without = Corpus() / "three_pages_with_number.pdf";
  const std::string listing =
      RunShell(ShellQuoted(Probe().string()) + " outline " + ShellQuoted(withOutline.string()) + " 2>/dev/null").Out;
  // The probe's own listing uses tab-separated fields with a level first. A file with no outline
  // must print nothing at all.
  EXPECT_EQ("0\tFirst Page\t0\n0\tPrevious Page\t0\n0\tNext Page\t0\n0\tLast Page\t0\n", listing);
  EXPECT_EQ("", RunShell(ShellQuoted(Probe().string()) + " outline " + ShellQuoted(without.string())).Out);

  struct Case {
    fs::path In;
    std::string Steps;
    std::string Expected;
  };
  // Trace of the first case: "New end" is added last; "Child" goes under item 0; item 1 is renamed
  // to a non-ASCII title and keeps its action, which mutool shows as (null); delete=2 then removes
  // "Next Page". The second case uses paths like 0/0 for a grandchild and deletes "Second".
  const std::vector<Case> cases = {
      {withOutline, "'add=:New end:2' 'add=0:Child:1' 'title=1:Renamed \xC3\xA9' delete=2",
       "\t\"First Page\"\t#page=1\n\t\t\"Child\"\t#page=1&view=Fit\n\t\"Renamed \xC3\xA9\"\t(null)\n"
       "\t\"Last Page\"\t#page=3\n\t\"New end\"\t#page=2&view=Fit\n"},
      {without, "'add=:First:3' 'add=:Second:1' 'add=0:Sub:2' 'add=0/0:Deep:1' delete=1",
       "\t\"First\"\t#page=3&view=Fit\n\t\t\"Sub\"\t#page=2&view=Fit\n\t\t\t\"Deep\"\t#page=1&view=Fit\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Steps);
    const fs::path out = FDir / ("outline" + std::to_string(n++) + ".pdf");
    // Steps are wrapped in single quotes because titles contain spaces.
    ASSERT_EQ(0, RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " outline-edit " +
                          ShellQuoted(c.In.string()) + " " + ShellQuoted(out.string()) + " " + c.Steps +
                          " >/dev/null 2>&1")
                     .Status);
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_EQ(c.Expected, MutoolOutline(out));
  }
}

TEST_F(ProbeEditCorpus, AttachmentsSaveLikePdfdetach) {
  const fs::path in = Corpus() / "annotation-fileattachment.pdf";
  const fs::path dir = FDir / "attached";
  fs::create_directories(dir);
  const std::string listing = RunShell(ShellQuoted(Probe().string()) + " attachments " + ShellQuoted(in.string()) +
                                       " --save " + ShellQuoted(dir.string()) + " 2>/dev/null")
                                  .Out;
  // A reference copy from pdfdetach is needed for the byte comparison; without that tool, the test
  // stops after the listing check.
  EXPECT_EQ("Test.txt\t15\n", listing);
  const fs::path ref = FDir / "ref.txt";
  if (RunShell("pdfdetach -save 1 -o " + ShellQuoted(ref.string()) + " " + ShellQuoted(in.string()) +
               " >/dev/null 2>&1")
          .Status != 0)
    GTEST_SKIP() << "no pdfdetach";
  // cmp -s exits 0 only when both files are identical.
  EXPECT_EQ(0, RunShell("cmp -s " + ShellQuoted(ref.string()) + " " + ShellQuoted((dir / "Test.txt").string())).Status);

  // Names that would leave the folder, and one name twice.
  auto stream = [](const std::string& d) {
    return "<< /Length " + std::to_string(d.size()) + " >>\nstream\n" + d + "\nendstream";
  };
  const fs::path names = FDir / "names.pdf";
  // The name tree lists four files: one with a parent-folder path, one with an absolute path, and
  // two that share the name a.txt.
  std::ofstream(names, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(1) << /F (../x) /EF << /F 4 0 R >> >> "
      "(2) << /F (/tmp/y) /EF << /F 5 0 R >> >> (3) << /F (a.txt) /EF << /F 6 0 R >> >> (4) << /F (a.txt) /EF << /F "
      "7 0 R >> >>] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      stream("x"),
      stream("y"),
      stream("a1"),
      stream("a2"),
  });
  const fs::path out = FDir / "names";
  fs::create_directories(out);
  // A file named y is made beforehand, so the attachment stored under /tmp/y collides with it and
  // must take a new name rather than overwrite it.
  std::ofstream(out / "y") << "kept";
  ASSERT_EQ(0, RunShell(ShellQuoted(Probe().string()) + " attachments " + ShellQuoted(names.string()) + " --save " +
                        ShellQuoted(out.string()) + " >/dev/null 2>&1")
                   .Status);
  std::set<std::string> made;
  for (auto& e : fs::directory_iterator(out)) made.insert(e.path().filename().string());
  // The component's clash names: "_Copy" and a counter before the extension.
  EXPECT_EQ((std::set<std::string>{"x", "y", "y_Copy1", "a.txt", "a_Copy1.txt"}), made);
  // The ../x attachment must land inside the output folder, not beside it.
  EXPECT_FALSE(fs::exists(FDir / "x"));
}

TEST_F(ProbeEditCorpus, FdfOfAFormReadsInQpdf) {
  const fs::path in = Corpus() / "issue17064_readonly.pdf";
  const fs::path out = FDir / "form.fdf";
  ASSERT_EQ(0, RunShell(ShellQuoted(Probe().string()) + " fdf " + ShellQuoted(in.string()) + " " +
                        ShellQuoted(out.string()) + " >/dev/null 2>&1")
                   .Status);
  // qpdf opens the FDF as a PDF object file. Object 1 must hold both fields with their values.
  const std::string object = RunShell("qpdf --show-object=1 " + ShellQuoted(out.string()) + " 2>/dev/null").Out;
  EXPECT_NE(std::string::npos, object.find("/Fields [ << /T (name) /V (Foo) >> << /T (option) /V /Yes >> ]")) << object;
  std::ifstream file(out, std::ios::binary);
  std::string head(10, '\0');
  file.read(head.data(), 10);
  // The header is eight characters followed by CR LF, ten bytes in all.
  EXPECT_EQ("%FDF-1.2\r\n", head);
}

TEST_F(ProbeEditCorpus, InheritedAttributesSurviveTheFlatTree) {
  // Boxes, rotation and resources on intermediate nodes; the pages carry
  // nothing of their own.
  auto text = [](const std::string& s) {
    const std::string body = "BT /F1 20 Tf 30 40 Td (" + s + ") Tj ET";
    return "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
  };
  const fs::path in = FDir / "nodes.pdf";
  // One intermediate node gives pages 1–2 their boxes, /Rotate 90 and the font. The other gives
  // page 3 a different media box. The pages themselves carry none of these.
  std::ofstream(in, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 400] /CropBox [10 10 290 390] "
      "/Rotate 90 /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 /MediaBox [0 0 500 200] "
      "/Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 3 0 R /Contents 10 0 R >>",
      "<< /Type /Page /Parent 4 0 R /Contents 11 0 R >>",
      text("Alpha"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      text("Beta"),
      text("Gamma"),
  });
  const fs::path out = FDir / "nodes-out.pdf";
  ASSERT_EQ(0, Edit(in, out, "move=3:1"));
  EXPECT_TRUE(QpdfClean(out));
  // Moving page 3 to the front must carry the inherited attributes with it, so each output page is
  // compared with its source page.
  EXPECT_EQ((std::vector<std::string>{"Gamma", "Alpha", "Beta"}), PageTexts(out));
  // pdfinfo's boxes and rotation of one page, without the page number.
  auto values = [](const fs::path& f, int p) {
    std::string b = RunShell("pdfinfo -f " + std::to_string(p) + " -l " + std::to_string(p) + " -box " +
                             ShellQuoted(f.string()) + " 2>/dev/null | grep -iE 'MediaBox|CropBox|rot:'")
                        .Out;
    std::string out;
    std::istringstream in(b);
    std::string line;
    while (std::getline(in, line)) out += line.substr(line.find(':')) + "\n";
    return out;
  };
  EXPECT_EQ(values(in, 3), values(out, 1));
  EXPECT_EQ(values(in, 1), values(out, 2));
  EXPECT_EQ(values(in, 2), values(out, 3));
  // The equality checks above would also pass if both sides showed no rotation. This check makes
  // sure the rotation of 90 really reaches the moved-away page.
  EXPECT_NE(std::string::npos, values(out, 2).find(":   90")) << values(out, 2);
}
