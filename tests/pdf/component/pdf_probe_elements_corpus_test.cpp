// "pdf_probe elements" on corpus files against poppler: a scanned book
// page's JPEG handed out byte for byte at its place, and the characters of
// text pages against pdftotext.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
// Root of the fixture tree, given at build time through SV_FIXTURES_DIR.
fs::path Fixtures() { return fs::path(SV_FIXTURES_DIR); }

// SetUp skips each test when the corpus, the probe or poppler's tools are missing. Otherwise it
// gives the test a folder named by process id, which TearDown removes.
class ProbeElementsCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Fixtures() / "pdf" / "corpus")) GTEST_SKIP() << "no corpus at " << Fixtures();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    if (RunShell("pdfimages -v >/dev/null 2>&1 && pdftotext -v >/dev/null 2>&1").Status != 0)
      GTEST_SKIP() << "pdfimages or pdftotext missing";
    FDir = fs::temp_directory_path() / ("sv_probe_elements_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // FDir stays empty when SetUp skipped before creating it, so nothing is removed in that case.
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path FDir;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Getline on tabs: an empty line gives no fields, and a trailing tab adds no empty last field.
std::vector<std::string> Fields(const std::string& ALine) {
  std::vector<std::string> out;
  std::istringstream in(ALine);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

// Non-blank characters (UTF-8 sequences) and how often they occur.
std::map<std::string, int> Characters(const std::string& AText) {
  std::map<std::string, int> out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<uint8_t>(AText[i]);
    // The lead byte decides the sequence length, so "é" (C3 A9) counts as one two-byte character.
    // A stray continuation byte counts alone as one character. A sequence cut off at the end of
    // the text is taken as the bytes that remain.
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::string c = AText.substr(i, n);
    i += n;
    // Only these five ASCII blanks are dropped; other space characters are counted.
    if (c == " " || c == "\n" || c == "\r" || c == "\t" || c == "\f") continue;
    ++out[c];
  }
  return out;
}

// The text of the "text" lines of an elements listing.
std::string RunText(const std::string& AListing) {
  // Joins the third field of each line whose first field is "text". Other elements are ignored.
  std::string text;
  std::istringstream lines(AListing);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() >= 3 && f[0] == "text") text += f[2];
  }
  return text;
}

// F1 of the non-blank characters of AText against those of ARef (as
// multisets); ANonBlank gets the reference's count.
double CharacterF1(const std::string& AText, const std::string& ARef, int& ANonBlank) {
  // The score is 2 × common / (na + nb), where common is the size of the multiset intersection.
  // For example, text {x:2, y:1} against reference {x:1, z:1} gives common 1, na 3 and nb 2, so
  // the score is 0.4. Two empty texts score 1.0.
  const std::map<std::string, int> a = Characters(AText), b = Characters(ARef);
  int na = 0, nb = 0, common = 0;
  for (const auto& [c, n] : a) na += n;
  for (const auto& [c, n] : b) {
    nb += n;
    const auto it = a.find(c);
    if (it != a.end()) common += std::min(n, it->second);
  }
  ANonBlank = nb;
  return na + nb == 0 ? 1.0 : 2.0 * common / (na + nb);
}

struct TPageScore {
  std::string Page;
  double F1 = 0;
};

// Every page of AFile with more than 20 non-blank characters in pdftotext's
// text, scored against the page's text runs.
std::vector<TPageScore> ScoreFile(const fs::path& AFile) {
  std::vector<TPageScore> out;
  const std::string all = RunShell("timeout 60 pdftotext -q " + ShellQuoted(AFile.string()) + " - 2>/dev/null").Out;
  std::istringstream pages(all);
  int page = 0;
  // pdftotext ends each page with a form feed, so splitting on it gives the pages in order. The
  // counter then gives each page's 1-based number.
  for (std::string ref; std::getline(pages, ref, '\f');) {
    ++page;
    int nonBlank = 0;
    // This call uses empty text only to count the reference page's non-blank characters; its score
    // is discarded.
    CharacterF1("", ref, nonBlank);
    // Pages with 20 or fewer non-blank characters are not scored, so near-empty or image-only
    // pages do not change the share.
    if (nonBlank <= 20) continue;
    const std::string listing = RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " elements " +
                                         ShellQuoted(AFile.string()) + " " + std::to_string(page) + " 2>/dev/null")
                                    .Out;
    // The label "file page" identifies the page in the report of pages below the threshold.
    out.push_back({AFile.filename().string() + " " + std::to_string(page), CharacterF1(RunText(listing), ref, nonBlank)});
  }
  return out;
}

}  // namespace

TEST_F(ProbeElementsCorpus, BookPageImageIsTheJpeg) {
  const fs::path book = Fixtures() / "books" / "test.pdf";
  if (!fs::exists(book)) GTEST_SKIP() << "no " << book;
  const fs::path dump = FDir / "dump";
  const std::string listing = RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " elements " +
                                       ShellQuoted(book.string()) + " 1 --dump " + ShellQuoted(dump.string()))
                                  .Out;
  // Only the first line of the listing is split.
  const std::vector<std::string> f = Fields(listing.substr(0, listing.find('\n')));
  // The line has four fields: kind, bounding box, pixel size and encoding.
  ASSERT_EQ(f.size(), 4u) << listing;
  EXPECT_EQ(f[0], "image");
  EXPECT_EQ(f[2], "1240x1754");
  EXPECT_EQ(f[3], "jpeg");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The box reads as x0 y0 x1 y1. Only its width is checked, against 595.2 points within 1.
  std::istringstream(f[1]) >> x0 >> y0 >> x1 >> y1;
  EXPECT_NEAR(x1 - x0, 595.2, 1);
  // A newline as the last character, and nowhere before, means the listing has exactly one line.
  EXPECT_EQ(listing.find('\n'), listing.size() - 1) << "one element only: " << listing;
  // pdfimages -j writes JPEG images as JPEG files. The first image of page 1 becomes ref-000.jpg.
  ASSERT_EQ(RunShell("pdfimages -j -f 1 -l 1 " + ShellQuoted(book.string()) + " " +
                     ShellQuoted((FDir / "ref").string()))
                .Status,
            0);
  const std::string ours = ReadFile(dump / "image-1.jpg"), theirs = ReadFile(FDir / "ref-000.jpg");
  EXPECT_FALSE(ours.empty());
  // Comparing with == keeps the binary contents out of the failure message; only the two sizes are
  // printed.
  EXPECT_TRUE(ours == theirs) << ours.size() << " vs " << theirs.size();
}

TEST_F(ProbeElementsCorpus, TextRunsHoldThePageCharacters) {
  const fs::path file = Fixtures() / "pdf" / "corpus" / "tracemonkey_with_annotations.pdf";
  // The score is computed inline, the same way CharacterF1 does it. The reference page must hold
  // more than 100 non-blank characters.
  for (int page : {1, 2, 5}) {
    const std::string listing = RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " elements " +
                                         ShellQuoted(file.string()) + " " + std::to_string(page))
                                    .Out;
    std::string text;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() >= 3 && f[0] == "text") text += f[2];
    }
    const std::string ref = RunShell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                     ShellQuoted(file.string()) + " -")
                                .Out;
    const std::map<std::string, int> a = Characters(text), b = Characters(ref);
    int na = 0, nb = 0, common = 0;
    for (const auto& [c, n] : a) na += n;
    for (const auto& [c, n] : b) {
      nb += n;
      const auto it = a.find(c);
      if (it != a.end()) common += std::min(n, it->second);
    }
    ASSERT_GT(nb, 100) << page;
    // The F1 of the probe's text-run characters against pdftotext's characters must be at least
    // 0.97.
    EXPECT_GE(2.0 * common / (na + nb), 0.97) << "page " << page << ": " << na << " vs " << nb;
  }
}

TEST_F(ProbeElementsCorpus, CidTextWithoutToUnicodeComesFromTheFontProgram) {
  // Identity-H codes, a /CIDToGIDMap and no /ToUnicode: the characters come
  // from the embedded TrueType program's own character map.
  const fs::path file = Fixtures() / "pdf" / "corpus" / "javauninstall-7r.pdf";
  const std::string listing =
      RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " elements " + ShellQuoted(file.string()) + " 1").Out;
  // The expected run is a tab, then this exact UTF-8 byte sequence, then the end of the line, so
  // the whole last field of a listing line must equal it.
  EXPECT_NE(listing.find("\t\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB\n"),
            std::string::npos)
      << listing.substr(0, 300);
}

// Every corpus page with enough text is scored with ScoreFile, and at least nine tenths of them
// must reach 0.97.
TEST_F(ProbeElementsCorpus, TextRunsMatchPdftotextOnNineTenthsOfTextPages) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Fixtures() / "pdf" / "corpus"))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  // Sorting fixes the file order, so the scores and the report come out in the same order on every
  // run.
  std::sort(files.begin(), files.end());
  std::vector<TPageScore> scores;
  // A few files at a time: each page runs two processes.
  for (size_t i = 0; i < files.size(); i += 4) {
    std::vector<std::future<std::vector<TPageScore>>> batch;
    // Up to four files are scored at once on their own threads. Every future's get() finishes
    // before the next batch starts.
    for (size_t j = i; j < std::min(files.size(), i + 4); ++j)
      batch.push_back(std::async(std::launch::async, ScoreFile, files[j]));
    for (auto& f : batch)
      for (TPageScore& s : f.get()) scores.push_back(std::move(s));
  }
  // More than 50 pages must be scored, so a thin corpus cannot pass on a few pages.
  ASSERT_GT(scores.size(), 50u);
  size_t good = 0;
  std::string below;
  for (const TPageScore& s : scores) {
    if (s.F1 >= 0.97)
      ++good;
    else
      below += "  " + s.Page + " " + std::to_string(s.F1) + "\n";
  }
  // The failure message lists each page below 0.97 with its score.
  EXPECT_GE(double(good) / scores.size(), 0.90) << good << " of " << scores.size() << "; below 0.97:\n" << below;
}
