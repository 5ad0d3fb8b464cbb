// Throughput of the stream filters against zlib's inflate() on the same
// buffers, in the same binary. Compare the rates (bytes_per_second), not
// the absolute times.
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pdf/filters/bulk_decoder.h"
#include "pdf/filters/inflater.h"
#include "pdf/filters/vn_flate_stream.h"
#include "pdf/filters/vn_lzw_stream.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

// 50 << 20 = 52,428,800 uncompressed bytes for each kind of data.
constexpr size_t kSize = 50u << 20;

// Kind 0 is content-stream tokens picked at random; any other kind gives the image-like bytes.
// Both fill exactly kSize bytes, and the last token is cut short if it does not fit.
std::vector<uint8_t> MakeData(int kind) {
  std::vector<uint8_t> v(kSize);
  uint32_t x = 2463534242u;
  // A xorshift generator with a fixed start, so the data and its compressed size are the same on
  // every run.
  auto rnd = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  static const char* words[] = {"BT /F1 12 Tf ", "(Hello world) Tj ", "ET\n", "0 0 1 rg ", "q 1 0 0 1 72 720 cm ",
                                "Q\n", "/Type /Page ", "endobj\n", "72.5 640.25 Td "};
  size_t i = 0;
  while (i < kSize) {
    if (kind == 0) {
      // rnd() % 9 picks one of the nine tokens.
      const char* w = words[rnd() % 9];
      while (*w && i < kSize) v[i++] = static_cast<uint8_t>(*w++);
    } else {
      // A photographic-like RGB image: smooth gradients and noise.
      size_t row = i / 7200, col = i % 7200;
      // Rows are 7200 bytes (2400 RGB pixels). The value climbs by 3 a row and by 1 every 9
      // columns, with low bits flipped by 0 to 5. Example: i = 7209 is row 1, col 9, giving 4 ^
      // noise.
      v[i++] = static_cast<uint8_t>((row * 3 + col / 9) ^ (rnd() % 6));
    }
  }
  return v;
}

// compress2 writes a zlib stream into a buffer of compressBound size; the vector is then trimmed
// to the n bytes it wrote.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, int level = 6) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), level);
  out.resize(n);
  return out;
}

// Built on first request for each kind. The benchmarks call it before their timing loop, so
// generating and compressing is never timed.
const std::vector<uint8_t>& Packed(int kind) {
  static std::map<int, std::vector<uint8_t>> cache;
  auto it = cache.find(kind);
  if (it == cache.end()) it = cache.emplace(kind, Deflate(MakeData(kind))).first;
  return it->second;
}

void BM_ZlibInflate(benchmark::State& state) {
  // range(0) is the data kind given by the registration's Arg.
  const auto& packed = Packed(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (auto _ : state) {
    // Value-initialized so zalloc, zfree and opaque are null, which makes inflateInit use zlib's
    // default allocator.
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    total = 0;
    int rc;
    // Output is drained 64 KiB at a time into the same buffer. inflate returns Z_OK while it makes
    // progress; Z_STREAM_END or any error ends the loop.
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&zs, Z_NO_FLUSH);
      // Bytes produced this call: the buffer size minus what is left unused.
      total += out.size() - zs.avail_out;
    } while (rc == Z_OK);
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  // total is the decompressed size of one pass, so the rate counts output bytes over all
  // iterations.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

void BM_OurInflate(benchmark::State& state) {
  const auto& packed = Packed(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (auto _ : state) {
    // A fresh source and inflater each iteration, so each pass decodes the buffer from its start.
    pdf_filters::SpanSource src(packed);
    pdf_filters::Inflater inf(&src);
    total = 0;
    while (size_t n = inf.Decode(out.data(), out.size())) total += n;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

// The whole filter stream over a memory window, read in blocks.
void BM_FlateStreamRead(benchmark::State& state) {
  const auto& packed = Packed(static_cast<int>(state.range(0)));
  // Copied into a memory stream once, outside the loop; each iteration's filter reads this same
  // stream.
  auto mem = TvnMemoryStream::Create(std::string(packed.begin(), packed.end()));
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (auto _ : state) {
    TvnFlateStream fs(RefPtr<TvnStream>(mem.get()), 1, 1, 1, 8, false);
    fs.Reset();
    total = 0;
    while (size_t n = fs.Read(out.data(), out.size())) total += n;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

// PNG "Up" rows (2400 RGB pixels) through Flate plus the predictor.
void BM_FlatePngPredictor(benchmark::State& state) {
  // Built once from the first 16 MiB of image-like data. Each 7200-byte row is preceded by a PNG
  // filter-type byte cycling 1, 2, 3, 4, and the rows are then deflated.
  static const std::string packed = [] {
    const size_t row = 7200;
    std::vector<uint8_t> img = MakeData(1);
    std::vector<uint8_t> rows;
    // Room for every row plus one tag byte per row.
    rows.reserve(img.size() + img.size() / row);
    // Only whole rows fit: 16,777,216 / 7200 = 2330.2, so 2330 rows.
    for (size_t r = 0; r + row <= 16 * 1024 * 1024; r += row) {
      rows.push_back(static_cast<uint8_t>(1 + (r / row) % 4));
      rows.insert(rows.end(), img.begin() + static_cast<ptrdiff_t>(r), img.begin() + static_cast<ptrdiff_t>(r + row));
    }
    auto p = Deflate(rows);
    return std::string(p.begin(), p.end());
  }();
  auto mem = TvnMemoryStream::Create(packed);
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (auto _ : state) {
    TvnFlateStream fs(RefPtr<TvnStream>(mem.get()), 15, 2400, 3, 8, false);
    fs.Reset();
    total = 0;
    while (size_t n = fs.Read(out.data(), out.size())) total += n;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

// LZW codes (EarlyChange 1, clearing the table when it is full).
std::string LzwEncode(const std::vector<uint8_t>& data) {
  // Dictionary as a flat table: entry [code * 256 + byte] holds the code of that string extended
  // by that byte, or -1. 4096 * 256 entries cover every 12-bit code.
  std::vector<int> next(4096 * 256, -1);  // (code, byte) -> code
  std::string out;
  // Codes are packed most significant bit first. Whole bytes are flushed at once, so at most 7
  // bits wait between calls.
  uint64_t buf = 0;
  int bits = 0, width = 9, nextCode = 258;
  auto put = [&](int code) {
    buf = (buf << width) | static_cast<uint64_t>(code);
    bits += width;
    while (bits >= 8) {
      // The cast keeps the 8 bits just above the unflushed ones; higher bits, already written, are
      // dropped.
      out.push_back(static_cast<char>(buf >> (bits - 8)));
      bits -= 8;
    }
  };
  // Starts with the clear-table code 256; 257 ends the data and 258 is the first free code.
  put(256);
  // w is the code of the current string, starting with the first byte's own code. For empty input
  // it is -1, so only the clear and end codes are written.
  int w = data.empty() ? -1 : data[0];
  for (size_t i = 1; i < data.size(); ++i) {
    int c = data[i];
    int& slot = next[static_cast<size_t>(w) * 256 + static_cast<size_t>(c)];
    // The string extended by c is already known: continue with it.
    if (slot >= 0) {
      w = slot;
      continue;
    }
    // Otherwise the current string is emitted and its extension takes the next free code.
    put(w);
    slot = nextCode++;
    // The decoder adds its entry one code later, so with EarlyChange 1 it
    // widens when this side's next code is 512 (1024, 2048).
    if (nextCode == 512) width = 10;
    else if (nextCode == 1024) width = 11;
    else if (nextCode == 2048) width = 12;
    // At 4094 the table is reset: a clear code in the current width, then 9-bit codes again from
    // 258.
    if (nextCode == 4094) {
      put(256);
      std::fill(next.begin(), next.end(), -1);
      nextCode = 258;
      width = 9;
    }
    w = c;
  }
  // Emits the last pending string, then the end code.
  if (w >= 0) put(w);
  put(257);
  // Pads the final partial byte with zero bits on the right.
  if (bits) out.push_back(static_cast<char>(buf << (8 - bits)));
  return out;
}

void BM_LZWStreamRead(benchmark::State& state) {
  // 16 MiB of text-like data, LZW-encoded once.
  static const std::string packed = [] {
    std::vector<uint8_t> d = MakeData(0);
    d.resize(16 << 20);
    return LzwEncode(d);
  }();
  auto mem = TvnMemoryStream::Create(packed);
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (auto _ : state) {
    TvnLZWStream s(RefPtr<TvnStream>(mem.get()), false, 1, 1, 1, 8, 1);
    s.Reset();
    total = 0;
    while (size_t n = s.Read(out.data(), out.size())) total += n;
    benchmark::DoNotOptimize(out.data());
  }
  // Checked after timing: the last pass must yield all 16 MiB, or the reported rate would not
  // describe a whole decode.
  if (total != 16u << 20) state.SkipWithError("LZW data did not decode whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

}  // namespace

// Argument: 0 = text-like content streams, 1 = image-like samples.
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateStreamRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatePngPredictor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZWStreamRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
