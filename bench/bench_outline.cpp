// Reading a flat outline (every item a child of the root) at 10,000 and at
// 100,000 items in one run: the model's items walked one after the other
// with their titles and destination pages (as `pdf_probe outline` does),
// and the component's outline tree (what a bookmark view shows). The
// counter "growth" is the time at 100,000 over the time at 10,000: about 10
// for work that grows with the items, about 100 for work that grows with
// their square. The target is at most 12; a run above it is reported as an
// error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/objects/test_support.h"

namespace {

constexpr int kSmall = 10'000;
constexpr int kLarge = 100'000;
constexpr int kPages = 10;
constexpr double kTargetGrowth = 12;

// AItems outline items below the root, each opening one of kPages pages
// in turn. Objects: 1 catalog, 2 pages, 3 the outline root, the pages from
// 4 on, then the items.
std::string FlatOutline(int AItems) {
  const int firstPage = 4, firstItem = firstPage + kPages;
  std::vector<std::string> objects(size_t(firstItem - 1 + AItems));
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    objects[size_t(firstPage - 1 + p)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>";
    kids += std::to_string(firstPage + p) + " 0 R ";
  }
  for (int i = 0; i < AItems; ++i) {
    const int n = firstItem + i;
    std::string item = "<< /Title (Item " + std::to_string(i) + ") /Parent 3 0 R /Dest [" +
                       std::to_string(firstPage + i % kPages) + " 0 R /Fit]";
    if (i > 0) item += " /Prev " + std::to_string(n - 1) + " 0 R";
    if (i + 1 < AItems) item += " /Next " + std::to_string(n + 1) + " 0 R";
    objects[size_t(n - 1)] = item + " >>";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  objects[2] = "<< /Type /Outlines /First " + std::to_string(firstItem) + " 0 R /Last " +
               std::to_string(firstItem + AItems - 1) + " 0 R /Count " + std::to_string(AItems) + " >>";
  return pdftest::BuildPdf(objects);
}

const std::string& Fixture(int AItems) {
  static const std::string small = FlatOutline(kSmall), large = FlatOutline(kLarge);
  return AItems == kSmall ? small : large;
}

// The walks load the file into the document they are given and answer how
// many items they read with a title and a page. The document is freed
// after the clock stops: freeing a few hundred thousand objects is the
// allocator's work, whose cost with the heap's size is not the outline's.

// The model's items walked one after the other.
int64_t ModelWalk(const std::string& APdf, std::unique_ptr<TvnPDDocument>& ADoc, std::unique_ptr<TvnExPDFDocument>&) {
  ADoc = std::make_unique<TvnPDDocument>();
  ADoc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(APdf)));
  int64_t n = 0;
  for (TvnPDBookmark* item = ADoc->GetCatalog()->GetBookmarkRoot()->GetFirstChild(); item; item = item->GetNext()) {
    TvnPDDestination* dest = item->GetDestination();
    auto* page = dest ? dynamic_cast<TvnPDPage*>(dest->GetPage()) : nullptr;
    if (!item->GetTitle().empty() && page && page->GetPageNum() >= 1) ++n;
  }
  return n;
}

// The component's outline tree.
int64_t ComponentTree(const std::string& APdf, std::unique_ptr<TvnPDDocument>&,
                      std::unique_ptr<TvnExPDFDocument>& ADoc) {
  ADoc = std::make_unique<TvnExPDFDocument>();
  ADoc->LoadFromStream(APdf, "");
  std::vector<TvnBookmarkTreeNode> tree;
  ADoc->GetBookMarks(tree);
  int64_t n = 0;
  for (const TvnBookmarkTreeNode& entry : tree) n += entry.PageNo >= 1 ? 1 : 0;
  return n;
}

using TWalk = int64_t (*)(const std::string&, std::unique_ptr<TvnPDDocument>&, std::unique_ptr<TvnExPDFDocument>&);

double Seconds(TWalk AWalk, int AItems, benchmark::State& AState) {
  std::unique_ptr<TvnPDDocument> model;
  std::unique_ptr<TvnExPDFDocument> component;
  const auto start = std::chrono::steady_clock::now();
  const int64_t listed = AWalk(Fixture(AItems), model, component);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (listed != AItems) AState.SkipWithError("not every item was read");
  return s;
}

void Growth(benchmark::State& AState, const char* AName, TWalk AWalk) {
  // The files are made, and the memory the large walk takes is touched
  // once, before anything is timed.
  Seconds(AWalk, kLarge, AState);
  // The best of five runs of each size, taken in turns: a busy machine
  // slows single runs at random, hardly the best of several.
  double small = 1e30, large = 1e30;
  for (auto _ : AState) {
    for (int run = 0; run < 5; ++run) {
      small = std::min(small, Seconds(AWalk, kSmall, AState));
      large = std::min(large, Seconds(AWalk, kLarge, AState));
    }
  }
  AState.counters["small_s"] = small;
  AState.counters["large_s"] = large;
  AState.counters["growth"] = large / small;
  // Also printed: a run over the target shows no counters.
  std::fprintf(stderr, "%s: %d items %.3f s, %d items %.3f s, growth %.1f (target <= %.0f)\n", AName, kSmall, small,
               kLarge, large, large / small, kTargetGrowth);
  if (large / small > kTargetGrowth) AState.SkipWithError("reading the outline grows faster than its items");
}

void BM_ModelOutlineGrowth(benchmark::State& AState) { Growth(AState, "model walk", ModelWalk); }
void BM_ComponentOutlineGrowth(benchmark::State& AState) { Growth(AState, "component tree", ComponentTree); }

}  // namespace

BENCHMARK(BM_ModelOutlineGrowth)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ComponentOutlineGrowth)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
