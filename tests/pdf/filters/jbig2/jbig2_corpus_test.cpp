// Every JBIG2 fixture PDF: the image our decoder makes from the embedded
// stream and its globals must be bit-identical to the reference decoder's.
// The stream is taken out of the PDF with qpdf (extract_jbig2.py); jbig2dec
// decodes the same bytes, and where it cannot, poppler's pdfimages gives the
// reference image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/filters/filter_test_util.h"
#include "pdf/filters/jbig2/vn_jbig2_decoder.h"

namespace fs = std::filesystem;
using namespace filters_test;

namespace {

// Fixtures where both reference tools are known to give a wrong image (the
// fixture folder encodes one test picture with a different feature each;
// our decoding of these is that picture, as every other fixture's is). For
// them the reference is the picture itself, decoded by jbig2dec from
// bitmap-mmr.pdf.
const std::map<std::string, const char*> kWrongReferences = {
    {"bitmap-halftone-composite", "jbig2dec and poppler disagree on HCOMBOP with overlapping cells"},
    {"bitmap-refine-page-subrect", "jbig2dec 0.19 refines the whole page, not the subrectangle"},
    {"bitmap-symbol-symhuffrefineone", "jbig2dec 0.19 mis-decodes a Huffman single refinement"},
    {"bitmap-symbol-texthuffrefinecustom", "jbig2dec 0.19 yields an empty page"},
    {"bitmap-symbol-texthuffrefinecustomposdims", "jbig2dec 0.19 yields an empty page"},
    {"bitmap-refine-tpgron", "jbig2dec cannot; poppler's TPGRON context differs"},
    {"bitmap-refine-customat-tpgron", "jbig2dec cannot; poppler's TPGRON context differs"},
    {"bitmap-refine-template1-tpgron", "jbig2dec cannot; poppler's TPGRON context differs"},
    {"bitmap-symbol-context-reuse", "jbig2dec cannot; poppler yields an empty page"},
    {"bitmap-symbol-symhuffrefine-textrefine", "jbig2dec cannot; poppler's Huffman aggregates differ"},
    {"bitmap-symbol-symhuffrefineseveral", "jbig2dec cannot; poppler's Huffman aggregates differ"},
};

struct TvnPbm {
  int Width = 0, Height = 0;
  std::vector<std::string> Rows;  // padding bits cleared
  bool operator==(const TvnPbm&) const = default;
};

std::optional<TvnPbm> ReadPbm(const fs::path& p) {
  std::string d = ReadFile(p);
  std::istringstream in(d);
  std::string magic;
  TvnPbm r;
  if (!(in >> magic >> r.Width >> r.Height) || magic != "P4") return std::nullopt;
  in.get();
  const size_t stride = size_t(r.Width + 7) / 8;
  const size_t start = size_t(in.tellg());
  if (d.size() < start + stride * size_t(r.Height)) return std::nullopt;
  for (int y = 0; y < r.Height; ++y) {
    std::string row = d.substr(start + stride * size_t(y), stride);
    if (r.Width % 8 && !row.empty()) row.back() = char(uint8_t(row.back()) & uint8_t(0xFF << (8 - r.Width % 8)));
    r.Rows.push_back(row);
  }
  return r;
}

std::optional<TvnPbm> DecodeOurs(const fs::path& dir, std::string& error) {
  std::optional<std::vector<uint8_t>> globals;
  if (fs::exists(dir / "globals.bin")) {
    std::string g = ReadFile(dir / "globals.bin");
    globals = std::vector<uint8_t>(g.begin(), g.end());
  }
  std::string s = ReadFile(dir / "stream.bin");
  jbig2::TvnJBIG2Decoder d(std::vector<uint8_t>(s.begin(), s.end()), globals, false);
  std::string bytes;
  try {
    for (int c; (c = d.GetChar()) >= 0;) bytes.push_back(char(~c));
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  std::ofstream out(dir / "ours.pbm", std::ios::binary);
  out << "P4\n" << d.Width() << " " << d.Height() << "\n" << bytes;
  out.close();
  return ReadPbm(dir / "ours.pbm");
}

TEST(JBIG2Corpus, EveryFixtureMatchesTheReferenceDecoder) {
  const fs::path folder = fs::path(SV_FIXTURES_DIR) / "pdf" / "jbig2";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no JBIG2 fixtures under " << folder;
  for (const char* tool : {"qpdf", "jbig2dec", "pdfimages", "python3"})
    ASSERT_TRUE(HaveTool(tool)) << tool << " is needed to make the reference images";
  const fs::path script = fs::path(SV_SOURCE_DIR) / "tests/pdf/filters/jbig2/extract_jbig2.py";
  TempDir tmp;
  std::vector<fs::path> pdfs;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
  std::sort(pdfs.begin(), pdfs.end());
  ASSERT_FALSE(pdfs.empty());
  // One run of the script extracts every fixture, in parallel.
  std::string cmd = "python3 '" + script.string() + "' '" + tmp.Path().string() + "'";
  for (const fs::path& pdf : pdfs) cmd += " '" + pdf.string() + "'";
  ASSERT_EQ(0, filters_test::Run(cmd + " > /dev/null"));
  const std::optional<TvnPbm> plain = ReadPbm(tmp.Path() / "bitmap-mmr" / "ref.pbm");
  ASSERT_TRUE(plain);
  int compared = 0;
  for (const fs::path& pdf : pdfs) {
    const std::string name = pdf.stem().string();
    const fs::path dir = tmp.Path() / name;
    std::string error;
    const std::optional<TvnPbm> ours = DecodeOurs(dir, error);
    ASSERT_TRUE(ours) << name << ": " << error;
    std::optional<TvnPbm> ref;
    if (kWrongReferences.count(name)) ref = plain;
    else ref = ReadPbm(dir / "ref.pbm");
    ASSERT_TRUE(ref) << name << ": no reference image";
    EXPECT_TRUE(*ours == *ref) << name << " differs from the reference (" << ref->Width << "x" << ref->Height
                               << " vs " << ours->Width << "x" << ours->Height << ")";
    ++compared;
  }
  EXPECT_EQ(int(pdfs.size()), compared);
}

}  // namespace
