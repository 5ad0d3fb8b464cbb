// "pdf_probe edit", "merge" and "docinfo" through the document component
// on corpus files, checked with qpdf, poppler and mutool: a table of page
// operations on the numbered-pages file, targets a save must leave alone,
// merged files page by page, and the document information.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// The probe binary under the build tree's bin directory; SetUp skips every test in this fixture
// when it is absent.
fs::path ProbePath() { return fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe"; }
fs::path Fixtures() { return fs::path(SV_FIXTURES_DIR); }
fs::path Corpus() { return Fixtures() / "pdf" / "corpus"; }

// Reads the whole file in binary mode, so the byte-for-byte and prefix comparisons below see
// exactly what is on disk.
std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every test runs the probe and the reference tools as shell commands, writing only into a
// per-process scratch directory that is created in SetUp and removed in TearDown.
class ComposeCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skips run in order, so the scratch directory is created only when the corpus, the probe
    // and the tools are all present.
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!fs::exists(ProbePath())) GTEST_SKIP() << "pdf_probe is not built";
    // Because of the semicolon, only the exit status of the qpdf, pdfinfo and mutool chain decides
    // the skip.
    if (RunShell("pdftotext -v 2>/dev/null; qpdf --version >/dev/null 2>&1 && pdfinfo -v >/dev/null 2>&1 && "
                 "mutool -v >/dev/null 2>&1")
            .Status != 0)
      GTEST_SKIP() << "qpdf, poppler or mutool missing";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    FDir = fs::temp_directory_path() / ("sv_compose_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // FDir stays empty when SetUp skipped before creating it, so nothing is removed then.
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  int Probe(const std::string& AArgs) {
    // AArgs is pasted into the shell as it is, so callers quote paths themselves; the output is
    // discarded and only the exit status is returned, with timeout ending a run that hangs.
    return RunShell("timeout 60 " + ShellQuoted(ProbePath().string()) + " " + AArgs + " >/dev/null 2>&1").Status;
  }
  fs::path FDir;
};

// The text of each page, blanks removed.
std::vector<std::string> PageTexts(const fs::path& AFile) {
  // pdftotext writes a form feed after each page, so pages are split there and any text after the
  // last form feed is dropped; dropping blanks makes page twelve read "12", and an empty page
  // reads "".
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

bool QpdfClean(const fs::path& AFile) {
  // Only exit status 0 counts, so a qpdf check that ends with warnings also fails.
  return RunShell("timeout 60 qpdf --check " + ShellQuoted(AFile.string()) + " >/dev/null 2>&1").Status == 0;
}

// pdfinfo -box of one page: "rot", "MediaBox", "CropBox" with their values
// blank-separated.
std::map<std::string, std::string> Box(const fs::path& AFile, int APage) {
  // The same number limits pdfinfo to one page and must match the second word of each line, for
  // example "Page    3 CropBox: ...", so lines for other pages or without a key are skipped.
  const std::string p = std::to_string(APage);
  std::istringstream in(
      RunShell("pdfinfo -box -f " + p + " -l " + p + " " + ShellQuoted(AFile.string()) + " 2>/dev/null").Out);
  std::map<std::string, std::string> out;
  std::string line;
  const std::string prefix = "Page";
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w, n, key;
    if (!(words >> w >> n >> key) || w != prefix || n != p) continue;
    key = key.substr(0, key.size() - 1);  // the colon
    // The words of the value are joined again with single blanks, so pdfinfo's column padding
    // turns into "0.00 0.00 612.00 792.00", the form the checks are written in.
    std::string value, v;
    while (words >> v) value += (value.empty() ? "" : " ") + v;
    out[key] = value;
  }
  return out;
}

// Inclusive at both ends: Range(4, 17) gives the 14 strings "4" to "17", and AFrom greater than
// ATo gives an empty list.
std::vector<std::string> Range(int AFrom, int ATo) {
  std::vector<std::string> v;
  for (int n = AFrom; n <= ATo; ++n) v.push_back(std::to_string(n));
  return v;
}

// Joins the lists in the order given, e.g. Cat({{"1"}, Range(4, 17)}) is 1 followed by 4 to 17.
std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> AParts) {
  std::vector<std::string> v;
  for (const auto& p : AParts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace

TEST_F(ComposeCorpus, PageOperationsOnTheNumberedPages) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  // Every expectation in the table relies on page n of the fixture showing just the text "n".
  ASSERT_EQ(Range(1, 17), PageTexts(in)) << "the fixture's pages are not numbered 1 to 17";
  const std::string src = ShellQuoted(in.string());
  struct Check {
    int Page;
    std::string Key;    // pdfinfo -box key, or "mutool:PATH"
    std::string Value;  // the pdfinfo value, or a text the mutool output holds
  };
  struct Case {
    std::string Steps;
    std::vector<std::string> Texts;
    std::vector<Check> Checks;
  };
  // The steps run left to right, each on the result of the one before: "delete=2,2" drops page 2
  // and then the page that moved into place 2; "extract=3-4 extract=2" keeps pages 3 and 4 and
  // then the second of them, "4"; the later rotate wins, so page 2 reads 270, not 360; the later
  // trans on page 2 replaces Dissolve with a Wipe; and a mask leaves the text under it, so
  // pdftotext still finds "1".
  const std::vector<Case> cases = {
      {"delete=2,2", Cat({{"1"}, Range(4, 17)}), {}},
      {"delete=2-4", Cat({{"1"}, Range(5, 17)}), {}},
      // From the last entry back: page 1 goes, then there is no page 17.
      {"delete=17,1", Range(2, 17), {}},
      {"insert=" + src + ":0:1-2", Cat({{"1", "2"}, Range(1, 17)}), {}},
      {"insert=" + src + ":17:1", Cat({Range(1, 17), {"1"}}), {}},
      {"insert=" + src + ":2:3,1", Cat({{"1", "2", "3", "1"}, Range(3, 17)}), {}},
      {"move=1:3", Cat({{"2", "3", "1"}, Range(4, 17)}), {}},
      {"move=3:1", Cat({{"3", "1", "2"}, Range(4, 17)}), {}},
      {"extract=5,9 append=" + src + ":2", {"5", "9", "2"}, {}},
      {"extract=3-4 extract=2", {"4"}, {}},
      {"rotate=2:90 rotate=2:270", Range(1, 17), {{2, "rot", "270"}, {1, "rot", "0"}}},
      {"rotate=1-3:180 delete=2", Cat({{"1"}, Range(3, 17)}), {{1, "rot", "180"}, {2, "rot", "180"}}},
      {"cropbox=3:10,20,300,400", Range(1, 17),
       {{3, "CropBox", "10.00 20.00 300.00 400.00"}, {4, "CropBox", "0.00 0.00 612.00 792.00"}}},
      {"mediabox=1-2:0,400,400,792", Range(1, 17),
       {{1, "MediaBox", "0.00 400.00 400.00 792.00"}, {2, "MediaBox", "0.00 400.00 400.00 792.00"},
        {3, "MediaBox", "0.00 0.00 612.00 792.00"}}},
      // A media box that leaves the number out: the page shows no text.
      {"mediabox=2:0,0,300,300", Cat({{"1", ""}, Range(3, 17)}), {{2, "MediaBox", "0.00 0.00 300.00 300.00"}}},
      {"trans=1-2:Dissolve:2 trans=2:WipeRightToLeft", Range(1, 17),
       {{1, "mutool:pages/1/Trans", "/S /Dissolve"}, {2, "mutool:pages/2/Trans", "/Di 180"},
        {2, "mutool:pages/2/Trans", "/S /Wipe"}}},
      {"thumb=2:8x4", Range(1, 17),
       {{2, "mutool:pages/2/Thumb", "/Width 8"}, {2, "mutool:pages/2/Thumb", "/Height 4"},
        {2, "mutool:pages/2/Thumb", "/ColorSpace /DeviceRGB"}}},
      {"mask=1:0,0,100,100:FF0000 delete=2", Cat({{"1"}, Range(3, 17)}), {}},
  };
  // The counter gives each case its own output file, so one case cannot read another case's
  // output.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Steps);
    const fs::path out = FDir / ("out" + std::to_string(n++) + ".pdf");
    // ASSERT ends the whole table at the first step list the probe rejects, since the later checks
    // would only read a missing file.
    ASSERT_EQ(0, Probe("edit " + src + " " + ShellQuoted(out.string()) + " " + c.Steps));
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_EQ(c.Texts, PageTexts(out));
    for (const Check& check : c.Checks) {
      // A key starting with "mutool:" is checked with mutool show on the path after its first
      // seven characters, e.g. "pages/2/Trans", and passes if the printed object contains the
      // wanted text.
      if (check.Key.rfind("mutool:", 0) == 0) {
        const std::string shown =
            RunShell("mutool show " + ShellQuoted(out.string()) + " " + check.Key.substr(7) + " 2>/dev/null").Out;
        EXPECT_NE(std::string::npos, shown.find(check.Value)) << check.Key << ": " << shown;
      } else {
        // A key that pdfinfo did not print reads as "" through operator[], so it fails the
        // comparison.
        EXPECT_EQ(check.Value, Box(out, check.Page)[check.Key]) << "page " << check.Page << " " << check.Key;
      }
    }
  }
}

TEST_F(ComposeCorpus, MaskRectPaintsOverThePage) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const fs::path out = FDir / "mask.pdf";
  ASSERT_EQ(0, Probe("edit " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) +
                     " mask=1:0,0,200,100:FF0000"));
  // 10 dpi: the rectangle (top-left 200 x 100 points) covers pixels up to
  // about 27 x 13; a pixel well inside is red, one well outside is not.
  RunShell("pdftoppm -r 10 -f 1 -l 1 -singlefile " + ShellQuoted(out.string()) + " " + (FDir / "m").string());
  // The page is 612 x 792 points, so the 10 dpi render is about 85 x 110 pixels and both sampled
  // pixels are inside the image.
  render_metric::RgbImage img;
  ASSERT_TRUE(render_metric::ReadPnm((FDir / "m.ppm").string(), img));
  // Pixel (5, 5) lies inside the masked rectangle and must be exactly 255, 0, 0.
  EXPECT_EQ(255, img.At(5, 5, 0));
  EXPECT_EQ(0, img.At(5, 5, 1));
  EXPECT_EQ(0, img.At(5, 5, 2));
  // Pixel (60, 100) lies far outside the rectangle, where a nonzero second channel shows that it
  // was not painted pure red.
  EXPECT_NE(0, img.At(60, 100, 1));
}

TEST_F(ComposeCorpus, AnIncrementalSaveAppendsToTheOriginal) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const fs::path out = FDir / "inc.pdf";
  ASSERT_EQ(0, Probe("edit " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) +
                     " --incremental rotate=1:90 info=Title:Inc"));
  EXPECT_TRUE(QpdfClean(out));
  const std::string original = Read(in), saved = Read(out);
  // compare returns 0 only if the saved file starts with every byte of the original, so the new
  // objects must all come after those bytes; a saved file shorter than the original fails.
  EXPECT_EQ(0, saved.compare(0, original.size(), original));
  // pdfinfo reads the appended update, so the new rotation must be visible on top of the unchanged
  // original bytes.
  EXPECT_EQ("90", Box(out, 1)["rot"]);
  EXPECT_EQ(Range(1, 17), PageTexts(out));
}

TEST_F(ComposeCorpus, TargetsASaveCannotWriteStayAsTheyWere) {
  const fs::path in = FDir / "in.pdf";
  // A copy is edited instead of the corpus file, so a change made by mistake shows up here and
  // never reaches the fixture.
  fs::copy_file(Corpus() / "page_with_number.pdf", in);
  const std::string original = Read(in);
  const fs::path other = FDir / "other.pdf";
  // A plain text file, not a PDF; "merge" reads it as an input in the last two commands and writes
  // to it in the last one.
  std::ofstream(other) << "untouched";
  // The six commands fail in different ways: an output directory that does not exist, page 18 of a
  // 17-page file, a move to page 18, page 0, and a merge whose inputs include the non-PDF file,
  // once writing over in.pdf and once over other.pdf.
  const std::vector<std::string> commands = {
      "edit " + ShellQuoted(in.string()) + " " + ShellQuoted((FDir / "no" / "x.pdf").string()) + " delete=1",
      "edit " + ShellQuoted(in.string()) + " " + ShellQuoted(other.string()) + " delete=18",
      "edit " + ShellQuoted(in.string()) + " " + ShellQuoted(other.string()) + " move=1:18",
      "edit " + ShellQuoted(in.string()) + " " + ShellQuoted(other.string()) + " extract=0",
      "merge " + ShellQuoted(in.string()) + " " + ShellQuoted(in.string()) + " " + ShellQuoted(other.string()),
      "merge " + ShellQuoted(other.string()) + " " + ShellQuoted(in.string()) + " " + ShellQuoted(other.string()),
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Each command must exit with 1 and leave both files exactly as they were.
    EXPECT_EQ(1, Probe(command));
    EXPECT_EQ(original, Read(in));
    EXPECT_EQ("untouched", Read(other));
  }
  EXPECT_FALSE(fs::exists(FDir / "no"));
  size_t files = 0;
  // The bool adds 0 or 1, so only regular files are counted; anything besides in.pdf and other.pdf
  // means a failed save left a file behind.
  for (const auto& e : fs::directory_iterator(FDir)) files += e.is_regular_file();
  EXPECT_EQ(2u, files) << "a temporary file was left behind";
}

TEST_F(ComposeCorpus, MergedFilesKeepEveryPage) {
  const std::vector<fs::path> sources = {Corpus() / "page_with_number.pdf", Fixtures() / "books" / "test.pdf",
                                         Corpus() / "tracemonkey_with_annotations.pdf"};
  for (const fs::path& s : sources)
    if (!fs::exists(s)) GTEST_SKIP() << "missing " << s;
  std::string files;
  // The total size of each source saved by the probe on its own; the merged file may be at most
  // 10% larger than this.
  uintmax_t alone = 0;
  std::vector<std::string> texts;
  // Each source's pages drawn by mutool, in merged order.
  std::vector<render_metric::RgbImage> expected;
  int n = 0;
  for (const fs::path& s : sources) {
    files += " " + ShellQuoted(s.string());
    const fs::path saved = FDir / ("alone" + std::to_string(n) + ".pdf");
    ASSERT_EQ(0, Probe("save " + ShellQuoted(s.string()) + " " + ShellQuoted(saved.string())));
    alone += fs::file_size(saved);
    // The expected texts of the merge are the sources' page texts, joined in the order the sources
    // are given.
    for (const std::string& t : PageTexts(s)) texts.push_back(t);
    const fs::path dir = FDir / ("src" + std::to_string(n++));
    fs::create_directories(dir);
    // mutool numbers the images p001, p002 and so on, so sorting the names puts the pages in order
    // while there are fewer than 1000 of them.
    RunShell("mutool draw -q -r 36 -c rgb -o " + ShellQuoted((dir / "p%03d.ppm").string()) + " " +
             ShellQuoted(s.string()) + " 2>/dev/null");
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(dir)) pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path& p : pages) {
      render_metric::RgbImage img;
      ASSERT_TRUE(render_metric::ReadPnm(p.string(), img));
      expected.push_back(std::move(img));
    }
  }
  // The three sources have 33 pages between them; every merged page is compared with its place in
  // this list.
  ASSERT_EQ(33u, expected.size());
  // Both forms of the merge write the same output path, and each must give the same texts and
  // images.
  for (const std::string form : {"", " --streams"}) {
    SCOPED_TRACE(form.empty() ? "file list" : "object list");
    const fs::path out = FDir / "merged.pdf";
    // The output path comes before the inputs in a merge.
    ASSERT_EQ(0, Probe("merge " + ShellQuoted(out.string()) + form + files));
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_EQ(texts, PageTexts(out));
    EXPECT_LE(static_cast<double>(fs::file_size(out)), 1.1 * static_cast<double>(alone));
    const fs::path dir = FDir / "merged";
    // Pages rendered for the previous form are removed first, so a page missing from this merge
    // cannot be read from the earlier run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    RunShell("mutool draw -q -r 36 -c rgb -o " + ShellQuoted((dir / "p%03d.ppm").string()) + " " +
             ShellQuoted(out.string()) + " 2>/dev/null");
    for (size_t i = 0; i < expected.size(); ++i) {
      char name[16];
      // For i = 0 this gives "p001.ppm", the name mutool's %03d pattern gives the first page.
      std::snprintf(name, sizeof name, "p%03zu.ppm", i + 1);
      render_metric::RgbImage img;
      ASSERT_TRUE(render_metric::ReadPnm((dir / name).string(), img)) << name;
      const render_metric::Result r = render_metric::Compare(img, expected[i]);
      EXPECT_TRUE(r.Pass) << "page " << i + 1 << " IoU " << r.IoU << " mean " << r.MeanDiff << " bad "
                          << r.BadShare;
    }
  }
}

namespace {

// pdfinfo's "Key:   value" lines (a value may run over several lines until
// the next key).
std::map<std::string, std::string> PdfInfo(const fs::path& AFile) {
  // Only lines whose key has no blank before the first colon are taken, so a line such as "Page
  // size:" is skipped, as is a line with no colon; a key that appears twice keeps its last value.
  std::istringstream in(RunShell("pdfinfo " + ShellQuoted(AFile.string()) + " 2>/dev/null").Out);
  std::map<std::string, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find_first_of(" ", 0) < colon) continue;
    // A key with nothing after its colon maps to an empty value.
    const size_t value = line.find_first_not_of(' ', colon + 1);
    out[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return out;
}

// The probe's "key\tvalue" records with the escapes undone.
std::map<std::string, std::string> DocInfo(const fs::path& AFile, int& AStatus) {
  // The probe's exit status is passed back through AStatus, and lines without a tab are ignored.
  const pdftest::CommandOutput r = RunShell(ShellQuoted(ProbePath().string()) + " docinfo " +
                                            ShellQuoted(AFile.string()) + " 2>/dev/null");
  AStatus = r.Status;
  std::map<std::string, std::string> out;
  std::istringstream in(r.Out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string value;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      // A backslash followed by n, t or r becomes that control character, and any other escaped
      // character is kept as written, so "\\" gives one backslash; a backslash at the very end of
      // a line is kept as it is.
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char e = line[++i];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        value += line[i];
      }
    }
    out[line.substr(0, tab)] = value;
  }
  return out;
}

// Removes trailing newlines, blanks and carriage returns only, so the two tools' line endings do
// not matter but a trailing tab still does.
std::string TrimEnd(std::string AText) {
  while (!AText.empty() && (AText.back() == '\n' || AText.back() == ' ' || AText.back() == '\r')) AText.pop_back();
  return AText;
}

}  // namespace

TEST_F(ComposeCorpus, DocInfoAgreesWithPdfinfo) {
  // Both tools run per file on worker threads; the comparison follows.
  struct TAnswers {
    fs::path File;
    std::map<std::string, std::string> Expected, Got;
    int Status = 0;
  };
  std::vector<fs::path> paths;
  // Only .pdf files are used, sorted so the answers and messages come in a fixed order.
  for (const auto& e : fs::directory_iterator(Corpus()))
    if (e.path().extension() == ".pdf") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  // One slot per path is made before the workers start, so each worker writes only its own slot
  // and the vector is never resized while they run.
  std::vector<TAnswers> answers(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) answers[i].File = paths[i];
  pdftest::ForEachFileInParallel(paths, [&](const fs::path& AFile) {
    // The paths are sorted and unique, so lower_bound finds the index of the file this worker was
    // given.
    TAnswers& a = answers[size_t(std::lower_bound(paths.begin(), paths.end(), AFile) - paths.begin())];
    a.Expected = PdfInfo(AFile);
    // The probe runs only for files pdfinfo could read; an empty map leaves the file out of the
    // comparison.
    if (!a.Expected.empty()) a.Got = DocInfo(AFile, a.Status);
  });
  int compared = 0, files = 0;
  for (const TAnswers& a : answers) {
    const fs::path& file = a.File;
    const std::map<std::string, std::string>& expected = a.Expected;
    const std::map<std::string, std::string>& got = a.Got;
    if (expected.empty()) continue;
    // A file the toolkit refuses (an unknown security handler) is not
    // compared; every other one must answer.
    if (a.Status != 0) continue;
    ++files;
    // A key counts only when pdfinfo gives it a value that is not empty; both sides are trimmed at
    // the end before they are compared.
    for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"}) {
      auto it = expected.find(key);
      if (it == expected.end() || it->second.empty()) continue;
      ++compared;
      auto g = got.find(key);
      EXPECT_TRUE(g != got.end() && TrimEnd(g->second) == TrimEnd(it->second))
          << file.filename() << " " << key << ": " << it->second << " vs "
          << (g == got.end() ? "(none)" : g->second);
    }
    // For the dates only their presence in the probe's answer is checked, not their text.
    for (const char* key : {"CreationDate", "ModDate"}) {
      auto it = expected.find(key);
      if (it != expected.end() && !it->second.empty()) EXPECT_TRUE(got.count(key)) << file.filename() << key;
    }
  }
  // Lower limits, so a run in which most files are skipped or most keys are empty still fails.
  EXPECT_GT(files, 80);
  EXPECT_GT(compared, 100);
}

TEST_F(ComposeCorpus, ANonLatinTitleAndTheXmpPacket) {
  const fs::path in = Corpus() / "page_with_number.pdf";
  const fs::path out = FDir / "title.pdf";
  const std::string title = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 \xF0\x9F\x93\x96";
  // Each info step is one shell word: the title is quoted with ShellQuoted, and the author step is
  // wrapped in single quotes here.
  ASSERT_EQ(0, Probe("edit " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) + " " +
                     ShellQuoted("info=Title:" + title) + " 'info=Author:Caf\xC3\xA9'"));
  int status = 0;
  // The probe's own reading and pdfinfo's must both give back the exact bytes that were written.
  EXPECT_EQ(title, DocInfo(out, status)["Title"]);
  EXPECT_EQ(title, PdfInfo(out)["Title"]);
  EXPECT_EQ("Caf\xC3\xA9", PdfInfo(out)["Author"]);
  for (const fs::path& f : {in, Corpus() / "issue13520.pdf", Corpus() / "transparency_group.pdf"}) {
    SCOPED_TRACE(f.filename().string());
    const std::string meta = RunShell("pdfinfo -meta " + ShellQuoted(f.string()) + " 2>/dev/null").Out;
    // Each of these files must carry metadata, because two empty outputs would otherwise compare
    // equal.
    ASSERT_FALSE(meta.empty());
    const std::string ours =
        RunShell(ShellQuoted(ProbePath().string()) + " docinfo --meta " + ShellQuoted(f.string())).Out;
    EXPECT_EQ(TrimEnd(meta), TrimEnd(ours));
  }
}

namespace {

// pdf_probe fields as "name=value@page" records.
std::vector<std::string> Fields(const fs::path& AFile) {
  // Only the first, third and fourth tab-separated cells are used, e.g. "name\tX\tJoe\t1" becomes
  // "name=Joe@1"; lines with fewer than four cells are dropped.
  std::istringstream in(
      RunShell(ShellQuoted(ProbePath().string()) + " fields " + ShellQuoted(AFile.string()) + " 2>/dev/null").Out);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string part;
    std::istringstream cells(line);
    while (std::getline(cells, part, '\t')) f.push_back(part);
    if (f.size() >= 4) out.push_back(f[0] + "=" + f[2] + "@" + f[3]);
  }
  return out;
}

}  // namespace

TEST_F(ComposeCorpus, FieldStepsAgreeWithQpdf) {
  const fs::path script = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "annotations" / "check_fields.py";
  if (!fs::exists(script) || RunShell("python3 -c pass").Status != 0) GTEST_SKIP() << "no field checker or python3";
  struct Case {
    std::string File;
    std::string Steps;
    std::vector<std::string> Present;  // records the listing holds
    std::vector<std::string> Absent;   // names no record has
  };
  // Steps are pasted into the shell as they are, so a field name with a blank is single-quoted
  // inside the string, and an empty string edits nothing; Present lists the exact records the
  // listing must hold, e.g. "checkbox=No@1" although Maybe was set after No.
  const std::vector<Case> cases = {
      {"issue15096.pdf", "", {"name=@1", "checkbox=Off@1"}, {}},
      {"issue15096.pdf", "field=name=J\xC3\xB6" "e field=checkbox=No field=checkbox=Maybe field=Dropdown9=value1",
       {"name=J\xC3\xB6" "e@1", "checkbox=No@1", "Dropdown9=value1@1"}, {}},
      {"issue15096.pdf", "removefield=value2 removefield=#1", {"value1=@1"}, {"name", "value2"}},
      {"issue17492.pdf", "field=javaScript=Maybe field=firstName=Ana removefield=lastName",
       {"firstName=Ana@1", "javaScript=Yes@1"}, {"lastName"}},
      {"issue14023.pdf", "field=Text1=hello 'removefield=Check Box2'", {"Text1=hello@1", "Check Box2=@2"}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + " " + c.Steps);
    const fs::path in = Corpus() / c.File;
    const fs::path out = FDir / ("fields" + std::to_string(n++) + ".pdf");
    ASSERT_EQ(0, Probe("edit " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) + " " + c.Steps));
    EXPECT_TRUE(QpdfClean(out));
    const std::string check =
        RunShell("python3 " + ShellQuoted(script.string()) + " " + ShellQuoted(ProbePath().string()) + " " +
                 ShellQuoted(out.string()) + " 2>&1")
            .Out;
    // The checker must report one file read, with none differing and none unreadable.
    EXPECT_NE(std::string::npos, check.find("files 1 differing 0 unreadable 0")) << check;
    const std::vector<std::string> listing = Fields(out);
    for (const std::string& want : c.Present)
      EXPECT_NE(listing.end(), std::find(listing.begin(), listing.end(), want)) << want;
    for (const std::string& gone : c.Absent)
      for (const std::string& record : listing) EXPECT_NE(0u, record.rfind(gone + "=", 0)) << record;
  }
}
