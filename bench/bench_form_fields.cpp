// Listing the form fields of a document with many widgets, at 10,000 and at
// 100,000 widgets in one run: the pages' field lists (each widget looked up
// in the catalog) and the component's fields asked for by number one after
// another (as `pdf_probe fields` does); and flattening every field, saved
// to memory (as `pdf_probe flatten` does). The counter "growth" is the time at
// 100,000 over the time at 10,000: about 10 for work that grows with the
// widgets, about 100 for work that grows with their square. The target is
// at most 20; a run above it is reported as an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_form_field.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/objects/test_support.h"

namespace {

constexpr int kSmall = 10'000;
constexpr int kLarge = 100'000;
constexpr double kTargetGrowth = 20;

// AWidgets text fields, each its own widget, 1,000 to a page; the fields
// are numbered from object 3 on, the pages after them.
std::string ManyFields(int AWidgets) {
  const int perPage = 1'000, pages = (AWidgets + perPage - 1) / perPage;
  const int firstPage = 3 + AWidgets;
  std::vector<std::string> objects(size_t(firstPage - 1 + pages));
  std::string fields, kids;
  for (int i = 0; i < AWidgets; ++i) {
    const int x = (i % 20) * 28, y = (i / 20) % 35 * 22;
    objects[size_t(2 + i)] = "<< /FT /Tx /T (f" + std::to_string(i) + ") /V (v) /Type /Annot /Subtype /Widget /Rect [" +
                             std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 26) + " " +
                             std::to_string(y + 20) + "] >>";
    fields += std::to_string(3 + i) + " 0 R ";
  }
  for (int p = 0; p < pages; ++p) {
    std::string annots;
    for (int i = p * perPage; i < std::min(AWidgets, (p + 1) * perPage); ++i) annots += std::to_string(3 + i) + " 0 R ";
    objects[size_t(firstPage - 1 + p)] = "<< /Type /Page /Parent 2 0 R /Annots [" + annots + "] >>";
    kids += std::to_string(firstPage + p) + " 0 R ";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) >> >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
               " /MediaBox [0 0 600 800] >>";
  return pdftest::BuildPdf(objects);
}

const std::string& Fixture(int AWidgets) {
  static const std::string small = ManyFields(kSmall), large = ManyFields(kLarge);
  return AWidgets == kSmall ? small : large;
}

// Loads the file and lists every page's fields; answers how many.
int64_t PageListing(const std::string& APdf) {
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(APdf)));
  int64_t n = 0;
  for (int32_t p = 1; p <= doc.GetPageCount(); ++p) {
    TvnPDPage* page = doc.GetPage(p);
    for (int32_t i = 1; i <= page->GetFormFieldCount(); ++i) n += page->GetFormField(i) ? 1 : 0;
  }
  return n;
}

// Loads the file into the component and asks for the fields by number.
int64_t NumberedListing(const std::string& APdf) {
  TvnExPDFDocument doc;
  doc.LoadFromStream(APdf, "");
  int64_t n = 0;
  while (doc.GetPDFFormField(int32_t(n + 1))) ++n;
  return n;
}

// Loads the file into the component, flattens every page and saves the
// result; answers how many fields there were.
int64_t Flattening(const std::string& APdf) {
  TvnExPDFDocument doc;
  doc.LoadFromStream(APdf, "");
  const int64_t n = doc.GetFormFieldCount();
  doc.FlattenFormFieldsOnPage("");
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  return doc.GetFormFieldCount() == 0 ? n : -1;
}

double Seconds(int64_t (*AListing)(const std::string&), int AWidgets, benchmark::State& AState) {
  const auto start = std::chrono::steady_clock::now();
  const int64_t listed = AListing(Fixture(AWidgets));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (listed != AWidgets) AState.SkipWithError("not every field was listed");
  return s;
}

void Growth(benchmark::State& AState, const char* AName, int64_t (*AListing)(const std::string&)) {
  // The files are made, and the memory the large listing takes is touched
  // once, before anything is timed: the first touch of fresh pages would
  // be charged to the large listing alone.
  AListing(Fixture(kLarge));
  double small = 0, large = 0;
  for (auto _ : AState) {
    small = Seconds(AListing, kSmall, AState);
    large = Seconds(AListing, kLarge, AState);
  }
  AState.counters["small_s"] = small;
  AState.counters["large_s"] = large;
  AState.counters["growth"] = large / small;
  // Also printed: a run over the target shows no counters.
  std::fprintf(stderr, "%s: %d widgets %.3f s, %d widgets %.3f s, growth %.1f (target <= %.0f)\n",
               AName, kSmall, small, kLarge, large, large / small, kTargetGrowth);
  if (large / small > kTargetGrowth) AState.SkipWithError("listing grows faster than the widgets");
}

void BM_PageFieldListingGrowth(benchmark::State& AState) { Growth(AState, "page lists", PageListing); }
void BM_NumberedFieldListingGrowth(benchmark::State& AState) { Growth(AState, "fields by number", NumberedListing); }
void BM_FlatteningGrowth(benchmark::State& AState) { Growth(AState, "flattening", Flattening); }

}  // namespace

BENCHMARK(BM_PageFieldListingGrowth)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_NumberedFieldListingGrowth)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FlatteningGrowth)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
