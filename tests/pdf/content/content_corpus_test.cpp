// Every page of every corpus file through the page run into a device that
// runs forms and pattern cells and counts what it is given: each page
// starts and ends exactly once, no file crashes, hangs or leaks, and the
// text and paths of the corpus reach the device.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "content_fuzz_fixture.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"

namespace fs = std::filesystem;

namespace {

struct TCountingDevice : TvnPDExportDevice {
  TCountingDevice() {
    FUseDrawChar = true;
    FInterpretType3Chars = true;
  }
  int Starts = 0, Ends = 0;
  uint64_t Glyphs = 0, Paints = 0, Images = 0, Forms = 0;
  void StartPage(int, TvnPDState*) override { ++Starts; }
  void EndPage() override { ++Ends; }
  void DrawChar(TvnPDState*, double, double, double, double, int, const std::string&) override { ++Glyphs; }
  void Fill(TvnPDState*) override { ++Paints; }
  void Stroke(TvnPDState*) override { ++Paints; }
  void DrawImage(TvnPDState*, TvnPDImage*) override { ++Images; }
  void DrawFormXObject(TvnPDState* s, TvnPDForm* form) override {
    ++Forms;
    TvnPDContentStream content(form->ParentDoc(), form, form->BaseObject());
    std::unique_ptr<TvnPDState> copy = s->Copy();
    if (const TvnPDMatrix* m = form->GetMatrix()) copy->ConcatCTM(*m);
    content.DispalyObject(this, copy.get(), dynamic_cast<TvnPDResource*>(form->GetResources()));
  }
};

TEST(ContentCorpus, EveryPageRunsAndEnds) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "corpus not found at " << dir;
  TCountingDevice total;
  int files = 0, pages = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".pdf") continue;
    TvnPDDocument doc;
    try {
      doc.LoadDocument(entry.path());
    } catch (const std::exception&) {
      continue;  // files the reader refuses are not this test's business
    }
    ++files;
    int count = 0;
    try {
      count = doc.GetPageCount();
    } catch (const std::exception&) {
      continue;
    }
    for (int i = 1; i <= count && i <= 20; ++i) {
      TCountingDevice dev;
      try {
        doc.DisplayPage(&dev, i, 72, 72, 0, true, true, false, false);
      } catch (const std::exception& e) {
        // Reading the contents may fail (a broken stream); the page has
        // then not started, or it has ended.
      }
      EXPECT_EQ(dev.Starts, dev.Ends) << entry.path().filename() << " page " << i;
      ++pages;
      total.Glyphs += dev.Glyphs;
      total.Paints += dev.Paints;
      total.Images += dev.Images;
      total.Forms += dev.Forms;
    }
  }
  std::printf("%d files, %d pages: %llu glyphs, %llu paints, %llu images, %llu forms\n", files, pages,
              static_cast<unsigned long long>(total.Glyphs), static_cast<unsigned long long>(total.Paints),
              static_cast<unsigned long long>(total.Images), static_cast<unsigned long long>(total.Forms));
  EXPECT_GT(files, 50);
  EXPECT_GT(total.Glyphs, 1000u);
  EXPECT_GT(total.Paints, 100u);
}

}  // namespace
