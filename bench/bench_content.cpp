// The content-stream interpreter on a generated text-heavy page and a
// generated vector-heavy page, into a device that draws nothing: time per
// operator (ns_per_op). Beside it, the same content read token by token
// by the interpreter's tokenizer and by the object lexer of the reader
// (ns_per_token), which is what the interpreter would pay per token on
// the general lexer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_lexer.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_store.h"

namespace {

// A device that asks for every glyph and draws nothing.
class TNullDevice : public TvnPDExportDevice {
 public:
  TNullDevice() {
    // Both flags are set so that the timing covers glyph-by-glyph work as well as the operators.
    FUseDrawChar = true;
    FInterpretType3Chars = true;
  }
};

std::string Num(double v) {
  char b[32];
  // Two decimals, for example 123.456 gives "123.46". The values here lie between 0 and 600.
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// About 60 lines of 12 words per text block, 20 blocks: a dense book page
// several times over, written the way typesetters write it.
std::string TextPage() {
  std::string s;
  uint32_t x = 12345;
  // A fixed-seed linear congruential step, so each run builds the same page. The result has 15
  // bits, from 0 to 32767.
  auto rnd = [&x] {
    x = x * 1103515245 + 12345;
    return (x >> 16) & 0x7FFF;
  };
  static const char* words[] = {"the", "interpreter", "reads", "operators", "from", "a", "buffered",
                                "stream", "without", "allocation", "per", "token"};
  for (int block = 0; block < 20; ++block) {
    // Each block selects font F1, which the fixture's resources define, and sets the text matrix
    // and the leading.
    s += "BT /F1 10 Tf 1 0 0 1 72 720 Tm 12 TL\n";
    for (int line = 0; line < 60; ++line) {
      s += "[(";
      for (int w = 0; w < 12; ++w) {
        s += words[rnd() % 12];
        // After words 3, 7 and 11 the string closes, a kerning number from 0 to -299 follows, and
        // a new string opens. The last one opens right before ")]", so each array ends with an
        // empty string.
        if (w % 4 == 3) s += ") -" + std::to_string(rnd() % 300) + " (";
        else s += ' ';
      }
      s += ")] TJ T*\n";
      if (line % 10 == 0) s += "0.1 Tc (Heading) Tj 0 Tc T*\n";
    }
    s += "ET\n";
  }
  return s;
}

// Paths: polylines, curves and rectangles with colour and state changes.
std::string VectorPage() {
  std::string s;
  uint32_t x = 777;
  auto rnd = [&x] {
    x = x * 1103515245 + 12345;
    // Scaled to 0 to 600. Dividing by 600 again gives the 0 to 1 colour components.
    return static_cast<double>((x >> 16) & 0x7FFF) / 32767.0 * 600;
  };
  // Each shape is wrapped in q/Q, so colour and line-width changes do not build up across the 2000
  // shapes.
  for (int shape = 0; shape < 2000; ++shape) {
    s += "q " + Num(rnd() / 600) + " " + Num(rnd() / 600) + " " + Num(rnd() / 600) + " rg 0.5 w\n";
    s += Num(rnd()) + " " + Num(rnd()) + " m\n";
    for (int k = 0; k < 6; ++k) s += Num(rnd()) + " " + Num(rnd()) + " l\n";
    s += Num(rnd()) + " " + Num(rnd()) + " " + Num(rnd()) + " " + Num(rnd()) + " " + Num(rnd()) + " " +
         Num(rnd()) + " c h B\n";
    s += Num(rnd()) + " " + Num(rnd()) + " 20 10 re f Q\n";
  }
  return s;
}

// Builds a minimal PDF in memory whose object 3 is a resource dictionary mapping F1 to the font in
// object 4. The page tree is empty, since the content is handed to the interpreter directly.
struct TFixture {
  TvnPDBaseDoc Doc;
  std::unique_ptr<TvnPDResource> Resources;
  TFixture() {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                     "<< /Font << /F1 4 0 R >> >>", font};
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
      // Byte offsets for the cross-reference table. The first object starts at 9, the length of
      // "%PDF-1.4\n".
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
      std::string n = std::to_string(off);
      // Offsets are zero-padded to ten digits: 9 becomes "0000000009".
      pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    Doc.LoadDocument(MakeRef<TvnMemStore>(pdf), "");
    Resources = std::make_unique<TvnPDResource>(&Doc, nullptr, Doc.GetObject(3));
  }
};

TFixture& Fixture() {
  // Built once, on first use and before any timed loop, and shared by both interpret benchmarks,
  // so parsing the document is not timed.
  static TFixture f;
  return f;
}

void Interpret(benchmark::State& state, const std::string& AContent) {
  TFixture& f = Fixture();
  TNullDevice dev;
  uint64_t ops = 0;
  for (auto _ : state) {
    // A fresh content stream each iteration, so loading and interpreting the content are both
    // timed.
    TvnPDContentStream cs(&f.Doc, nullptr, nullptr);
    cs.SetContentData(AContent);
    cs.Display(&dev, 150, 150, 0, 0, nullptr, nullptr, f.Resources.get());
    ops += cs.OperatorCount();
  }
  state.counters["ops_per_page"] = static_cast<double>(ops) / static_cast<double>(state.iterations());
  // A rate turned upside down: time per operator over all iterations.
  state.counters["ns_per_op"] =
      benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Also gives content bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(AContent.size()) * state.iterations());
}

void BM_InterpretTextPage(benchmark::State& state) { Interpret(state, TextPage()); }
void BM_InterpretVectorPage(benchmark::State& state) { Interpret(state, VectorPage()); }

void BM_TokensContentLexer(benchmark::State& state) {
  // Both token benchmarks read the same combined content, so their per-token times can be
  // compared.
  const std::string page = TextPage() + VectorPage();
  uint64_t tokens = 0;
  TvnContentToken t;
  for (auto _ : state) {
    TvnContentLexer lexer(page);
    for (lexer.Next(t); t.Kind != TvnContentToken::tkEnd; lexer.Next(t)) ++tokens;
  }
  state.counters["ns_per_token"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TokensObjectLexer(benchmark::State& state) {
  const std::string page = TextPage() + VectorPage();
  uint64_t tokens = 0;
  for (auto _ : state) {
    TvnPDLexer lexer(TvnMemoryStream::Create(page), true);
    // Counts objects until the lexer returns nothing or an end-of-file object.
    for (TvnPDObjectPtr o = lexer.GetObject(); o && !o->IsEOF(); o = lexer.GetObject()) ++tokens;
  }
  state.counters["ns_per_token"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_InterpretTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretVectorPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokensContentLexer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokensObjectLexer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
