// Saves every corpus file that qpdf checks clean in five ways (full,
// incremental, RC4-40, RC4-128, AES-128) and checks each output with qpdf
// (structure, page count, encryption), renders page 1 with mutool and
// compares it with the render of the input, and checks that an incremental
// save begins with the input's bytes.
//
// Time: the files are independent, so they are checked in shards (every
// kWriterShards-th file in each, so that CTest spreads them over the cores
// and no one test runs long) and within a shard over worker threads (at
// most 4, at least 2), each with its own documents; renders are made at
// 36 dpi.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/crypt_test_util.h"

namespace {

namespace fs = std::filesystem;

struct TMode {
  const char* Name;
  bool Incremental;
  int Level;  // -1: not enciphered, else a TvnPDFEncryptionLevel
  const char* Revision;
};

const TMode kModes[] = {
    {"full", false, -1, nullptr},
    {"incremental", true, -1, nullptr},
    {"rc4-40", false, elRC4_40Bit, "R = 2"},
    {"rc4-128", false, elRC4_128Bit, "R = 3"},
    {"aes-128", false, elAES_128Bit, "R = 4"},
};
constexpr size_t kModeCount = std::size(kModes);

// Per mode: outputs that passed each check.
struct TCounts {
  std::atomic<int> Saved{0}, Checked{0}, Pages{0}, Rendered{0}, NearRender{0}, Encryption{0}, Prefix{0};
};

bool HaveTool(const char* ATool) {
  int rc = 0;
  RunCommand(std::string("command -v ") + ATool + " >/dev/null 2>&1", &rc);
  return rc == 0;
}

// qpdf --check passes without warnings.
bool CheckedClean(const fs::path& AFile, const std::string& APassword) {
  int rc = 0;
  const std::string pw = APassword.empty() ? "" : "--password=" + ShellQuote(APassword) + " ";
  const std::string out = RunCommand("qpdf " + pw + "--check " + ShellQuote(AFile.string()) + " 2>&1", &rc);
  return rc == 0 && out.find("WARNING") == std::string::npos;
}

std::string PageCount(const fs::path& AFile, const std::string& APassword) {
  const std::string pw = APassword.empty() ? "" : "--password=" + ShellQuote(APassword) + " ";
  return RunCommand("qpdf " + pw + "--show-npages " + ShellQuote(AFile.string()) + " 2>/dev/null");
}

std::string Render(const fs::path& AFile, const fs::path& AImage, const std::string& APassword) {
  const std::string pw = APassword.empty() ? "" : "-p " + ShellQuote(APassword) + " ";
  RunCommand("mutool draw -q " + pw + "-r 36 -o " + ShellQuote(AImage.string()) + " " + ShellQuote(AFile.string()) +
             " 1 >/dev/null 2>&1");
  return ReadFileBytes(AImage);
}

// The largest difference between two renders of the same size, or -1.
int MaxDifference(const std::string& A, const std::string& B) {
  if (A.size() != B.size() || A.empty()) return -1;
  int most = 0;
  for (size_t i = 0; i < A.size(); ++i)
    most = std::max(most, std::abs(static_cast<uint8_t>(A[i]) - static_cast<uint8_t>(B[i])));
  return most;
}

constexpr size_t kWriterShards = 8;

class DocumentWriterCorpusShard : public ::testing::TestWithParam<size_t> {};

TEST_P(DocumentWriterCorpusShard, SavesCheckRenderAndReopen) {
  const size_t shard = GetParam();
  const fs::path corpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus under " << corpus;
  if (!HaveQpdf() || !HaveTool("mutool")) GTEST_SKIP() << "qpdf or mutool is not installed";
  std::vector<fs::path> all;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.path().extension() == ".pdf") all.push_back(e.path());
  std::sort(all.begin(), all.end());
  std::vector<fs::path> files;
  for (size_t i = shard; i < all.size(); i += kWriterShards) files.push_back(all[i]);

  TempDir tmp;
  TCounts counts[kModeCount];
  std::atomic<int> clean{0};
  std::atomic<size_t> next{0};
  std::mutex failuresLock;
  std::vector<std::string> failures;
  auto fail = [&](const fs::path& AFile, const char* AMode, const std::string& AWhat) {
    std::lock_guard<std::mutex> lock(failuresLock);
    failures.push_back(AFile.filename().string() + " [" + AMode + "]: " + AWhat);
  };

  auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      const fs::path& file = files[i];
      if (!CheckedClean(file, "")) continue;
      ++clean;
      const fs::path dir = tmp.Path() / std::to_string(i);
      fs::create_directories(dir);
      const std::string pages = PageCount(file, "");
      const std::string reference = Render(file, dir / "in.ppm", "");
      const std::string input = ReadFileBytes(file);
      for (size_t m = 0; m < kModeCount; ++m) {
        const TMode& mode = kModes[m];
        TCounts& c = counts[m];
        const fs::path out = dir / (std::string(mode.Name) + ".pdf");
        try {
          TvnPDBaseDoc doc;
          doc.LoadDocument(file, "");
          if (mode.Level >= 0) {
            auto s = std::make_unique<TvnEncryptionSettings>();
            s->SetEnabled(true);
            s->SetLevel(static_cast<TvnPDFEncryptionLevel>(mode.Level));
            s->SetAlgorithm(mode.Level == elAES_128Bit ? cryptAES : cryptRC4);
            s->SetUserPassword("reader");
            s->SetOwnerPassword("keeper");
            s->SetUserPermissions(TvnUserPermissions::All());
            doc.SetUserEncryptionSettings(std::move(s));
          }
          doc.SetSaveOptions(mode.Level == elAES_128Bit ? "%PDF-1.6\r\n" : "%PDF-1.5\r\n", mode.Incremental,
                             !mode.Incremental, false, false, false, false, false, false);
          doc.SaveDocument(out);
          ++c.Saved;
        } catch (const std::exception& e) {
          fail(file, mode.Name, std::string("save: ") + e.what());
          continue;
        }
        const std::string password = mode.Level >= 0 ? "reader" : "";
        if (CheckedClean(out, password)) ++c.Checked;
        else fail(file, mode.Name, "qpdf --check");
        if (PageCount(out, password) == pages) ++c.Pages;
        else fail(file, mode.Name, "page count");
        const int diff = MaxDifference(reference, Render(out, dir / (std::string(mode.Name) + ".ppm"), password));
        if (diff == 0) ++c.Rendered;
        else if (diff > 0 && diff <= 4) ++c.NearRender;
        else fail(file, mode.Name, "render of page 1 differs by " + std::to_string(diff));
        if (mode.Incremental) {
          if (ReadFileBytes(out).compare(0, input.size(), input) == 0) ++c.Prefix;
          else fail(file, mode.Name, "does not begin with the input's bytes");
        }
        if (mode.Revision) {
          bool ok = true;
          for (const char* pw : {"reader", "keeper"}) {
            int rc = 0;
            const std::string shown = RunCommand("qpdf --password=" + std::string(pw) + " --show-encryption " +
                                                     ShellQuote(out.string()) + " 2>&1",
                                                 &rc);
            const std::string role = std::string(pw) == "reader" ? "user" : "owner";
            ok = ok && rc == 0 && shown.find(mode.Revision) != std::string::npos &&
                 shown.find("Supplied password is " + role + " password") != std::string::npos;
          }
          if (ok) ++c.Encryption;
          else fail(file, mode.Name, "qpdf --show-encryption");
        }
      }
      fs::remove_all(dir);
    }
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  std::ostringstream summary;
  summary << "shard " << shard << ": " << files.size() << " corpus files, " << clean << " checked clean by qpdf\n";
  for (size_t m = 0; m < kModeCount; ++m) {
    const TCounts& c = counts[m];
    summary << kModes[m].Name << ": saved " << c.Saved << ", qpdf --check " << c.Checked << ", pages " << c.Pages
            << ", render identical " << c.Rendered << " (within 4 levels " << c.NearRender << ")";
    if (kModes[m].Incremental) summary << ", input prefix " << c.Prefix;
    if (kModes[m].Revision) summary << ", encryption " << c.Encryption;
    summary << "\n";
  }
  std::cout << summary.str();
  ASSERT_GT(clean.load(), 0);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  // Reals are written with at most six decimals, which may move a colour
  // or an edge by a level on a few files; never more.
  for (size_t m = 0; m < kModeCount; ++m) EXPECT_LE(counts[m].NearRender.load(), 3) << kModes[m].Name;
}

INSTANTIATE_TEST_SUITE_P(Shards, DocumentWriterCorpusShard, ::testing::Range<size_t>(0, kWriterShards));

// One loaded document saved several times, in every mode, to a new file and
// over the file it saved before: every output is a sound file with all the
// pages (a save must leave the document as it found it).
TEST(DocumentWriterCorpus, SavingOneDocumentTwiceGivesTwoSoundFiles) {
  const fs::path file = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "page_with_number.pdf";
  if (!fs::is_regular_file(file)) GTEST_SKIP() << "no fixture " << file;
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempDir tmp;
  const std::string pages = PageCount(file, "");
  ASSERT_FALSE(pages.empty());
  for (const TMode& mode : kModes) {
    SCOPED_TRACE(mode.Name);
    TvnPDBaseDoc doc;
    doc.LoadDocument(file, "");
    if (mode.Level >= 0) {
      auto s = std::make_unique<TvnEncryptionSettings>();
      s->SetEnabled(true);
      s->SetLevel(static_cast<TvnPDFEncryptionLevel>(mode.Level));
      s->SetAlgorithm(mode.Level == elAES_128Bit ? cryptAES : cryptRC4);
      s->SetUserPassword("reader");
      s->SetOwnerPassword("keeper");
      doc.SetUserEncryptionSettings(std::move(s));
    }
    doc.SetSaveOptions("%PDF-1.6\r\n", mode.Incremental, !mode.Incremental, false, false, false, false, false, false);
    const std::string password = mode.Level >= 0 ? "reader" : "";
    const fs::path first = tmp.Path() / (std::string(mode.Name) + "-1.pdf");
    const fs::path second = tmp.Path() / (std::string(mode.Name) + "-2.pdf");
    for (const fs::path& out : {first, second, first}) {
      doc.SaveDocument(out);
      EXPECT_TRUE(CheckedClean(out, password)) << out.filename();
      EXPECT_EQ(pages, PageCount(out, password)) << out.filename();
    }
    if (mode.Level < 0 && !mode.Incremental) {
      EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
    }
  }
}

}  // namespace
