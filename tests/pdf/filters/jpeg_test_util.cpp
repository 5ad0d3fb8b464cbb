/*
 * Makes JPEG test data with libjpeg and decodes it back with fixed settings. MakePicture builds
 * interleaved 8-bit pixels from a seed. EncodeJpeg compresses them into a memory buffer as a
 * JpegRecipe asks, and DecodeWithLibjpeg turns a buffer into a Decoded with the integer DCT so
 * results can be compared against it. Both coding functions follow libjpeg's create, start,
 * per-scanline, finish and destroy order, with errors going to libjpeg's standard error manager.
 */
#include "jpeg_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

namespace pdf_filters::test {

std::vector<uint8_t> MakePicture(int width, int height, int components, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // Horizontal gradient whose slope grows with the component, plus a vertical one, each
        // about 0 to 127; at x = width/2, y = 0, c = 0 this gives about 63.
        int v = (x * (c + 1) * 255) / std::max(1, width) / 2 + (y * 255) / std::max(1, height) / 2;
        // Inverts blocks 13 wide and 7 tall in a diagonal pattern, shifted per component, to add
        // hard edges.
        if (((x / 13) + (y / 7) + c) % 5 == 0) v = 255 - v;
        // Noise from -20 to 20 drawn from the seeded generator, so one seed always gives the same
        // picture; the clamp keeps 0 to 255.
        v += static_cast<int>(rng() % 41) - 20;
        px[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return px;
}

std::vector<uint8_t> EncodeJpeg(const JpegRecipe& s) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = static_cast<JDIMENSION>(s.width);
  cinfo.image_height = static_cast<JDIMENSION>(s.height);
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults must come after in_color_space because it chooses the stored colour space
  // from it; the recipe's choice below then overrides that.
  jpeg_set_defaults(&cinfo);
  if (s.color_space == 1) {
    jpeg_set_colorspace(&cinfo, JCS_RGB);
    // RGB component ids with no Adobe marker to say how the data is coded.
    cinfo.write_Adobe_marker = FALSE;
  } else if (s.color_space == 2) {
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
  } else if (s.color_space == 3) {
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
  }
  // A JFIF header is written only for grey or YCbCr data.
  cinfo.write_JFIF_header = s.jfif && s.components != 4 && s.color_space == 0 ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  // num_components is set by the calls above; only the first component gets h0 x v0 sampling.
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = c == 0 ? s.h0 : 1;
    cinfo.comp_info[c].v_samp_factor = c == 0 ? s.v0 : 1;
  }
  if (s.progressive) jpeg_simple_progression(&cinfo);
  jpeg_scan_info scans[4];
  // When progressive is also set, this script replaces the progression's script.
  if (s.separate_scans) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      scans[c].comps_in_scan = 1;
      scans[c].component_index[0] = c;
      scans[c].Ss = 0;
      scans[c].Se = 63;
      scans[c].Ah = 0;
      scans[c].Al = 0;
    }
    // scans is a local array, and it stays alive until jpeg_finish_compress below, which is where
    // libjpeg reads it.
    cinfo.scan_info = scans;
    cinfo.num_scans = cinfo.num_components;
  }
  // A nonzero restart_in_rows takes precedence over restart_interval in libjpeg; 0 in both means
  // no restart markers.
  cinfo.restart_in_rows = s.restart_rows;
  cinfo.restart_interval = static_cast<unsigned>(s.restart_mcus);
  jpeg_start_compress(&cinfo, TRUE);
  auto px = MakePicture(s.width, s.height, s.components, s.seed);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Each row is width * components interleaved bytes.
    JSAMPROW row = &px[static_cast<size_t>(cinfo.next_scanline) * s.width * s.components];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocates the buffer with malloc, so it is copied out and then released with
  // free.
  std::vector<uint8_t> out(buf, buf + size);
  std::free(buf);
  return out;
}

Decoded DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  // The integer DCT and plain upsampling make the output a fixed reference to compare against.
  cinfo.do_fancy_upsampling = FALSE;
  // Four-component data is asked for as CMYK, so YCCK files come out as CMYK too.
  if (cinfo.num_components == 4) cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  Decoded d;
  d.width = static_cast<int>(cinfo.output_width);
  d.height = static_cast<int>(cinfo.output_height);
  d.components = cinfo.output_components;
  d.samples.resize(static_cast<size_t>(d.width) * d.height * d.components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &d.samples[static_cast<size_t>(cinfo.output_scanline) * d.width * d.components];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

}  // namespace pdf_filters::test
