// libFuzzer harness: a PDF object (text up to the first 0 byte) made into a
// colour space, a function and an image colour map, then evaluated over a
// few colours. The bytes after the 0 are the data of a stream object made
// from the object when it is a dictionary (sampled functions, ICC
// profiles, palettes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_function.h"
#include "pdf/graphics/vn_pd_image_color_map.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

TvnPDObjectPtr Parse(const std::string& AText) {
  auto lexer = std::make_unique<TvnPDLexer>(TvnMemoryStream::Create(AText + " "), true);
  TvnPDParser parser(nullptr, std::move(lexer), false);
  return parser.GetObject();
}

void Exercise(const TvnPDColorSpace& ACS) {
  // Components are 16.16 values made through vnGraphicsMath::ToFixed, which
  // keeps them within +-2^40: the extremes of that range are tried.
  const int64_t kValues[] = {0, 1, 32768, 65536, 70000, -65536, int64_t(1) << 40, -(int64_t(1) << 40)};
  for (int64_t v : kValues) {
    TvnColor c{};
    for (auto& comp : c.Comps) comp = v;
    int64_t g;
    TvnRGB rgb;
    TvnCMYK cmyk;
    ACS.GetGray(c, g);
    ACS.GetRGB(c, rgb);
    ACS.GetCMYK(c, cmyk);
  }
  TvnColor def{};
  ACS.GetDefaultColor(def);
  TvnImageDecodeArray low{}, range{};
  ACS.GetDefaultRanges(low, range, 255);
  ACS.Copy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(std::memchr(text, 0, size));
  const size_t textLen = zero ? static_cast<size_t>(zero - text) : size;
  const std::string rest = zero ? std::string(zero + 1, text + size) : std::string();
  try {
    TvnPDObjectPtr obj = Parse(std::string(text, textLen));
    if (!obj) return 0;
    if (obj->IsDict() && !rest.empty()) {
      auto dict = std::unique_ptr<TvnPDDictionary>(static_cast<TvnPDDictionary*>(obj.release()));
      obj = std::make_unique<TvnPDStream>(TvnMemoryStream::Create(rest), std::move(dict));
    }
    if (auto f = TvnPDFunction::MakeFunction(obj.get())) {
      for (double x : {0.0, 0.5, 1.0, -1e300, 1e300, 1e-9}) {
        TvnDoubleArray in{}, out{};
        in.fill(x);
        f->Transform(in, out);
      }
    }
    if (auto cs = TvnPDColorSpace::MakeColorSpace(obj.get(), "CS0")) {
      Exercise(*cs);
      const std::vector<uint8_t> row(64, 0xA5);
      for (int bits : {1, 8}) {
        TvnPDImageColorMap map(bits, nullptr, cs.get());
        int64_t g = 0;
        TvnRGB rgb;
        map.GetGray(row, 0, g);
        map.GetRGB(row, 3, rgb);
      }
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
