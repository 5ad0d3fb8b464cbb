// Decoding speed of the JPEG and CCITT decoders against libjpeg-turbo and
// libtiff on the same data, in the same binary. The ratios to read are
// ours / reference for each pair (BM_Jpeg*_Ours vs BM_Jpeg*_Libjpeg, BM_G4_Ours
// vs BM_G4_Libtiff).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <tiffio.h>

#include "pdf/filters/ccitt_fax_decoder.h"
#include "pdf/filters/dct_image_decoder.h"

namespace {

// A photo-like picture: gradients, texture and edges.
std::vector<uint8_t> Picture(int w, int h) {
  // Interleaved RGB, three bytes a pixel, row after row. Widening w to size_t before the multiply
  // keeps the product out of int arithmetic.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  // A fixed seed makes the same noise, and so the same encoded JPEG, on every run.
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Each channel ramps along x at its own slope (c + 2) and rises slowly down y. It adds a
        // step of 0, 60 or 120 that changes every 40 columns and 30 rows, all wrapped to a byte.
        // Example: x = 48, y = 18, c = 0 gives 96 / 24 + 18 / 9 + (1 + 0) % 3 * 60 = 4 + 2 + 60 =
        // 66.
        int v = (x * (c + 2) / 24 + y / 9 + ((x / 40 + y / 30) % 3) * 60) % 256;
        // Noise of -8 to +8; the clamp below keeps a value pushed under 0 or over 255 in range.
        v += static_cast<int>(rng() % 17) - 8;
        px[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return px;
}

// Compresses Picture(w, h) with libjpeg into a memory buffer and returns a copy of it.
// jpeg_mem_dest allocates buf itself as the output grows, which is why std::free follows the copy.
std::vector<uint8_t> Encode(int w, int h, bool progressive) {
  auto px = Picture(w, h);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The TRUE argument limits the quantization tables to baseline (8-bit) values.
  jpeg_set_quality(&cinfo, 85, TRUE);  // 4:2:0 by default
  // Replaces the single sequential scan with libjpeg's standard multi-scan progressive script.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // next_scanline advances by one per jpeg_write_scanlines call, so each pass hands over the next
  // row of the packed picture.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &px[static_cast<size_t>(cinfo.next_scanline) * w * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buf, buf + size);
  std::free(buf);
  return out;
}

// Both statics are built on the first call, whichever argument it has. Every iteration then reuses
// them, so encoding never enters the timing; main calls this before any benchmark runs.
const std::vector<uint8_t>& Jpeg(bool progressive) {
  static const std::vector<uint8_t> base = Encode(3000, 2000, false);
  static const std::vector<uint8_t> prog = Encode(3000, 2000, true);
  return progressive ? prog : base;
}

// Decodes the whole image one scanline at a time into the same row buffer, each row overwriting
// the last, so only the decoding work remains.
void DecodeLibjpeg(const std::vector<uint8_t>& data, std::vector<uint8_t>& row) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Set after jpeg_read_header, which fills in the defaults, and before jpeg_start_decompress,
  // which fixes the method: integer DCT and no fancy upsampling.
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  // One interleaved output row, output_width * output_components bytes, known only after
  // jpeg_start_decompress.
  row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// The lambda is a pull source that copies up to cap bytes from where the last call stopped. It
// returns 0 once all the data has been handed over. The returned row count gives the benchmark a
// result to keep.
size_t DecodeOurs(const std::vector<uint8_t>& data, std::vector<uint8_t>& row) {
  pdf_filters::DctImageDecoder dec;
  size_t pos = 0;
  dec.Start([&](uint8_t* buf, size_t cap) {
    size_t n = std::min(cap, data.size() - pos);
    std::copy_n(data.data() + pos, n, buf);
    pos += n;
    return n;
  });
  // Sized from the decoder after Start and before the first ReadRow.
  row.resize(dec.RowBytes());
  size_t rows = 0;
  while (dec.ReadRow(row.data())) ++rows;
  return rows;
}

void BM_JpegBaseline_Libjpeg(benchmark::State& st) {
  std::vector<uint8_t> row;
  // Jpeg() returns the cached buffer, so each iteration only decodes, and the row buffer is reused
  // across iterations.
  for (auto _ : st) DecodeLibjpeg(Jpeg(false), row);
}
void BM_JpegBaseline_Ours(benchmark::State& st) {
  std::vector<uint8_t> row;
  // DoNotOptimize on the row count keeps the decode from being dropped as unused work.
  for (auto _ : st) benchmark::DoNotOptimize(DecodeOurs(Jpeg(false), row));
}
void BM_JpegProgressive_Libjpeg(benchmark::State& st) {
  std::vector<uint8_t> row;
  for (auto _ : st) DecodeLibjpeg(Jpeg(true), row);
}
void BM_JpegProgressive_Ours(benchmark::State& st) {
  std::vector<uint8_t> row;
  for (auto _ : st) benchmark::DoNotOptimize(DecodeOurs(Jpeg(true), row));
}

// A 2480 x 3508 page (A4 at 300 dpi) of text-like strokes, written by
// libtiff as one G4 strip.
struct G4Page {
  // Page size in pixels; strip holds the compressed bytes of the whole page.
  int w = 2480, h = 3508;
  // Temporary TIFF file that the libtiff benchmark reopens on every pass; main deletes it at the
  // end.
  std::string path;
  std::vector<uint8_t> strip;
};

const G4Page& Page() {
  // Built once: the page is written to the file through libtiff, then strip 0 is read back raw.
  // Our decoder thus gets exactly the G4 bytes libtiff wrote.
  static const G4Page page = [] {
    G4Page p;
    // The process id in the name keeps two runs at the same time from sharing one file.
    p.path = (std::filesystem::temp_directory_path() / ("bench_g4_" + std::to_string(getpid()) + ".tif")).string();
    TIFF* tif = TIFFOpen(p.path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // MINISWHITE: a set bit is black, so the strokes drawn below are black on white.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // All rows in one strip, so strip 0 is the whole page.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.h);
    std::mt19937 rng(3);
    // One bit per pixel, rounded up to whole bytes: (2480 + 7) / 8 = 310.
    std::vector<uint8_t> row((p.w + 7) / 8);
    for (int y = 0; y < p.h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      // Each 60-row band has 40 rows of strokes and 20 blank rows. The first and last 200 rows
      // stay blank.
      int line = y % 60;
      if (line < 40 && y > 200 && y < p.h - 200) {
        // glyph-like strokes along a text line
        for (int x = 150; x < p.w - 150; x += 14 + static_cast<int>(rng() % 6)) {
          // Stroke length of 2 to 7 pixels.
          int len = 2 + static_cast<int>((rng() + static_cast<unsigned>(line)) % 6);
          if ((x / 97 + y / 60) % 7 == 0) continue;  // word gaps
          // Leftmost pixel in the most significant bit: x + i = 10 sets 0x80 >> 2 = 0x20 in byte
          // 1.
          for (int i = 0; i < len; ++i) row[(x + i) / 8] |= static_cast<uint8_t>(0x80 >> ((x + i) % 8));
        }
      }
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(p.path.c_str(), "r");
    // The stored compressed size of strip 0, which becomes our decoder's input.
    p.strip.resize(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, p.strip.data(), static_cast<tmsize_t>(p.strip.size()));
    TIFFClose(tif);
    return p;
  }();
  return page;
}

// The file is opened on every iteration, so libtiff's time also includes opening it and reading
// its directory.
void BM_G4_Libtiff(benchmark::State& st) {
  const G4Page& p = Page();
  std::vector<uint8_t> row((p.w + 7) / 8);
  for (auto _ : st) {
    TIFF* tif = TIFFOpen(p.path.c_str(), "r");
    for (int y = 0; y < p.h; ++y) TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    TIFFClose(tif);
  }
}

void BM_G4_Ours(benchmark::State& st) {
  const G4Page& p = Page();
  for (auto _ : st) {
    pdf_filters::CcittParams params;
    // A negative k selects pure two-dimensional (G4) coding, as written by libtiff; columns and
    // rows match the page.
    params.k = -1;
    params.columns = p.w;
    params.rows = p.h;
    pdf_filters::CcittFaxDecoder dec(params);
    size_t pos = 0;
    // The same pull source as in DecodeOurs, over the raw strip.
    dec.Reset([&](uint8_t* buf, size_t cap) {
      size_t n = std::min(cap, p.strip.size() - pos);
      std::copy_n(p.strip.data() + pos, n, buf);
      pos += n;
      return n;
    });
    int rows = 0;
    while (dec.NextRow()) ++rows;
    benchmark::DoNotOptimize(rows);
  }
}

BENCHMARK(BM_JpegBaseline_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBaseline_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegProgressive_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegProgressive_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4_Libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4_Ours)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Make the test data before timing.
  Jpeg(false);
  Jpeg(true);
  Page();
  benchmark::RunSpecifiedBenchmarks();
  // Page() returns the page already built, so this only removes the temporary file.
  std::remove(Page().path.c_str());
  return 0;
}
