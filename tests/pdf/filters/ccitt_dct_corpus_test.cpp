// Every DCT and CCITT image of the shared PDF corpus, decoded through the
// filter factory from the stream's dictionary and raw data, against the
// reference decoders: djpeg (integer DCT, no fancy upsampling) on the same
// JPEG data, and the bitmap pdfimages extracts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/filters/ccitt_dct_test_util.h"
#include "pdf/filters/vn_pd_filter_manager.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command; its standard output.
std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

struct ImageInfo {
  int page = 0, num = 0, width = 0, height = 0, comps = 0, bpc = 0, object = -1;
  std::string enc;
};

// The images pdfimages lists (not inline ones: they have no object).
// Files that never name either filter are passed over unopened.
std::vector<ImageInfo> ListImages(const fs::path& pdf) {
  std::vector<ImageInfo> out;
  auto bytes = pdf_filters::test::ReadFileBytes(pdf);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find("/DCT") == std::string_view::npos && text.find("/CCF") == std::string_view::npos &&
      text.find("/CCITTFax") == std::string_view::npos)
    return out;
  std::istringstream in(Capture("timeout 30 pdfimages -list " + Quote(pdf.string()) + " 2>/dev/null"));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n <= 2) continue;
    std::istringstream ls(line);
    ImageInfo i;
    std::string type, color, interp, object;
    ls >> i.page >> i.num >> type >> i.width >> i.height >> color >> i.comps >> i.bpc >> i.enc >> interp >> object;
    if (object == "[inline]") continue;
    i.object = std::atoi(object.c_str());
    if (i.enc == "jpeg" || i.enc == "ccitt") out.push_back(i);
  }
  return out;
}

// Samples of a binary PNM (P4, P5, P6), rows packed for P4.
bool ReadPnm(const std::vector<uint8_t>& f, char& kind, int& w, int& h, std::vector<uint8_t>& data) {
  if (f.size() < 3 || f[0] != 'P') return false;
  kind = static_cast<char>(f[1]);
  size_t pos = 2;
  int vals[3] = {0, 0, 1};
  int need = kind == '4' ? 2 : 3;
  for (int k = 0; k < need; ++k) {
    while (pos < f.size() && (isspace(f[pos]) || f[pos] == '#')) {
      if (f[pos] == '#')
        while (pos < f.size() && f[pos] != '\n') ++pos;
      else
        ++pos;
    }
    int v = 0;
    while (pos < f.size() && isdigit(f[pos])) v = v * 10 + (f[pos++] - '0');
    vals[k] = v;
  }
  ++pos;  // one whitespace byte
  w = vals[0];
  h = vals[1];
  data.assign(f.begin() + static_cast<std::ptrdiff_t>(std::min(pos, f.size())), f.end());
  return true;
}

// zlib data inflated (empty when damaged).
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  uint8_t buf[65536];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (rc == Z_OK);
  inflateEnd(&z);
  return out;
}

// The raw data of stream object `num` and the same data decoded by the
// filter factory from the stream's own dictionary.
bool RawAndDecoded(const fs::path& pdf, int num, std::vector<uint8_t>& raw, std::vector<uint8_t>& decoded) {
  TvnPDReader reader(nullptr);
  if (!reader.LoadFromFile(pdf)) return false;
  TvnPDObjectPtr o = reader.Fetch(static_cast<uint32_t>(num));
  if (!o || !o->IsStream()) return false;
  auto& s = static_cast<TvnPDStream&>(*o);
  TvnStream* window = s.GetStream() ? s.GetStream()->GetBaseStream() : nullptr;
  if (!window || !s.GetDict()) return false;
  std::string bytes;
  window->Reset();
  window->ReadAll(bytes);
  raw.assign(bytes.begin(), bytes.end());
  TvnPDObjectPtr d = s.GetDict()->Clone();
  std::unique_ptr<TvnPDDictionary> dict(static_cast<TvnPDDictionary*>(d.release()));
  auto chain = TvnPDFilterManager::GetFilter(std::move(dict), RefPtr<TvnStream>(window));
  if (!chain) return false;
  std::string out = chain->ReadAllData();
  decoded.assign(out.begin(), out.end());
  return true;
}

class CcittDctCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
    if (!fs::is_directory(corpus_)) GTEST_SKIP() << "fixtures folder absent: " << corpus_;
    if (!pdf_filters::test::ToolExists("pdfimages") || !pdf_filters::test::ToolExists("djpeg"))
      GTEST_SKIP() << "pdfimages or djpeg missing";
  }

  fs::path corpus_;
  pdf_filters::test::TempDir dir_;
};

TEST_F(CcittDctCorpus, DctImagesMatchDjpeg) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(corpus_)) {
    if (entry.path().extension() != ".pdf") continue;
    for (const auto& img : ListImages(entry.path())) {
      if (img.enc != "jpeg") continue;
      SCOPED_TRACE(entry.path().filename().string() + " object " + std::to_string(img.object));
      std::vector<uint8_t> jpeg, got;
      ASSERT_TRUE(RawAndDecoded(entry.path(), img.object, jpeg, got));
      if (jpeg.size() >= 2 && jpeg[0] == 0x78) jpeg = Inflate(jpeg);  // FlateDecode first
      if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) continue;  // other filters first
      auto raw = dir_.path() / "raw.jpg";
      pdf_filters::test::WriteFileBytes(raw, jpeg);
      auto pnm = dir_.path() / "ref.pnm";
      std::string cmd = "djpeg -dct int -nosmooth -pnm " + Quote(raw.string()) + " > " + Quote(pnm.string()) +
                        " 2>/dev/null";
      if (std::system(cmd.c_str()) != 0) continue;  // djpeg refuses it too
      char kind;
      int w, h;
      std::vector<uint8_t> ref;
      ASSERT_TRUE(ReadPnm(pdf_filters::test::ReadFileBytes(pnm), kind, w, h, ref));
      if (img.comps == 4) continue;  // djpeg writes no CMYK PNM
      ASSERT_EQ(got.size(), ref.size());
      int worst = 0;
      for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - ref[i]));
      EXPECT_LE(worst, 2);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(CcittDctCorpus, CcittImagesMatchPdfimages) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(corpus_)) {
    if (entry.path().extension() != ".pdf") continue;
    for (const auto& img : ListImages(entry.path())) {
      if (img.enc != "ccitt") continue;
      SCOPED_TRACE(entry.path().filename().string() + " object " + std::to_string(img.object));
      std::vector<uint8_t> coded, got;
      ASSERT_TRUE(RawAndDecoded(entry.path(), img.object, coded, got));
      auto prefix = dir_.path() / "img";
      std::string cmd = "pdfimages -f " + std::to_string(img.page) + " -l " + std::to_string(img.page) + " " +
                        Quote(entry.path().string()) + " " + Quote(prefix.string()) + " 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      // Find the image of this object among the page's images by size.
      std::vector<uint8_t> ref;
      char kind = 0;
      int w = 0, h = 0;
      for (const auto& f : fs::directory_iterator(dir_.path())) {
        if (f.path().extension() != ".pbm") continue;
        std::vector<uint8_t> data;
        if (ReadPnm(pdf_filters::test::ReadFileBytes(f.path()), kind, w, h, data) && w == img.width && h == img.height) {
          ref = data;
          break;
        }
      }
      for (const auto& f : fs::directory_iterator(dir_.path()))
        if (f.path().filename().string().rfind("img-", 0) == 0) fs::remove(f.path());
      ASSERT_FALSE(ref.empty()) << "no bitmap from pdfimages";
      size_t row_bytes = (static_cast<size_t>(img.width) + 7) / 8;
      ASSERT_GE(got.size(), row_bytes * img.height);
      ASSERT_GE(ref.size(), row_bytes * img.height);
      // PBM has 1 for black; compare the pixels, allowing the polarity of
      // the whole image to differ (the Decode array is not the filter's).
      uint8_t pad = static_cast<uint8_t>(img.width % 8 ? 0xFF << (8 - img.width % 8) : 0xFF);
      size_t same = 0, inverse = 0, total = 0;
      for (int y = 0; y < img.height; ++y)
        for (size_t b = 0; b < row_bytes; ++b) {
          uint8_t m = b + 1 == row_bytes ? pad : 0xFF;
          uint8_t g = got[y * row_bytes + b] & m, r = ref[y * row_bytes + b] & m;
          same += __builtin_popcount(static_cast<unsigned>(g ^ r));
          inverse += __builtin_popcount(static_cast<unsigned>((g ^ m) ^ r));
          ++total;
        }
      EXPECT_TRUE(same == 0 || inverse == 0) << "differing pixels: " << std::min(same, inverse);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
