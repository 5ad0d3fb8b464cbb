// The line analyser against its literal, quadratic form (the oracle) on the
// text elements the search device reads from the corpus pages: both modes
// must give the same lines, texts and rectangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_search_device.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "tests/pdf/content/line_analyzer_oracle.h"

namespace fs = std::filesystem;

namespace {

// Keeps the elements of every page it reads; no lines are made.
class TElementsDevice : public TvnSearchDevice {
 public:
  TElementsDevice() : TvnSearchDevice(nullptr) {}
  std::vector<TvnFormatingTextElement> Elements;
  void EndPage() override {
    Elements.clear();
    for (const auto& e : TextItems()) Elements.push_back(*e);
    TvnSearchDevice::EndPage();
  }
};

// The oracle is quadratic: larger pages are left to the unit tests.
constexpr size_t kMaxElements = 3000;
constexpr int kMaxPagesPerFile = 3;

TEST(LineAnalyzerCorpusTest, SameLinesAsTheLiteralAnalysis) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  TvnFreeTypeTextMeasurer measurer;
  int pages = 0, lines = 0;
  for (const fs::path& f : files) {
    TvnPDDocument doc;
    try {
      doc.LoadDocument(f);
    } catch (const std::exception&) {
      continue;  // files the model refuses are other tests' business
    }
    const int count = std::min(doc.GetPageCount(), kMaxPagesPerFile);
    for (int n = 1; n <= count; ++n) {
      TElementsDevice dev;
      try {
        doc.DisplayPage(&dev, n, 72, 72, 0, true, false, false, false);
      } catch (const std::exception&) {
        continue;
      }
      if (dev.Elements.empty() || dev.Elements.size() > kMaxElements) continue;
      ++pages;
      for (bool formatting : {false, true}) {
        SCOPED_TRACE(testing::Message() << f.filename().string() << " page " << n << (formatting ? " formatted" : ""));
        TvnFormatingTextElements a, b;
        for (const auto& e : dev.Elements) {
          a.push_back(std::make_unique<TvnFormatingTextElement>(e));
          b.push_back(std::make_unique<TvnFormatingTextElement>(e));
        }
        TvnWideStringList list;
        TvnLineAnalyzer analyzer(a, list, &measurer);
        analyzer.SetNeedFormatting(formatting);
        analyzer.Analyze();
        std::vector<TvnFormatingTextElement*> raw;
        for (auto& e : b) raw.push_back(e.get());
        // The analyser completes the last element's box before it starts.
        raw.back()->CompleteBoundingRect();
        TvnWideStringList scratch;
        TvnLineAnalyzer spaces(b, scratch, &measurer);
        const auto expected = line_oracle::Analyze(
            raw, formatting, [&](const TvnFormatingTextElement& e) { return spaces.SpacePoints(e); },
            [&](const TvnFormatingTextElement& e) { return spaces.WordGapPoints(e); });
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < list.GetCount(); ++i) {
          const auto& want = expected[static_cast<size_t>(i)];
          EXPECT_EQ(list.Get(i), want.Text) << "line " << i;
          auto* line = dynamic_cast<TvnLine*>(list.vnGetObject(i));
          ASSERT_NE(line, nullptr);
          ASSERT_EQ(line->GetRectSize(), static_cast<int>(want.Rects.size())) << "line " << i;
          for (int r = 0; r < line->GetRectSize(); ++r) {
            EXPECT_DOUBLE_EQ(line->GetRect(r)->Left(), want.Rects[static_cast<size_t>(r)].X());
            EXPECT_DOUBLE_EQ(line->GetRect(r)->Top(), want.Rects[static_cast<size_t>(r)].Y());
          }
        }
        lines += list.GetCount();
      }
    }
  }
  std::printf("line analysis: %d pages, %d lines, equal to the literal analysis\n", pages, lines);
  EXPECT_GT(pages, 0);
}

}  // namespace
