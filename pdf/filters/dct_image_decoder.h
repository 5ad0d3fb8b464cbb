#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pdf_filters {

// Largest frame decoded, in pixels. A progressive frame keeps 2 bytes per
// coefficient of every component, so this bounds memory at about 2 GiB for
// the worst (4 components, no subsampling) and far less for usual images.
constexpr uint64_t kMaxDctPixels = 1ull << 28;

// Largest whole-frame coefficient store (progressive and multi-scan
// images): 1 GiB holds a 4:4:4 colour frame of 13,000 x 13,000 pixels.
constexpr uint64_t kMaxDctCoefficientBytes = 1ull << 30;

// The sampling factors of one frame component (ITU-T T.81, B.2.2).
struct DctSampling {
  int h = 1, v = 1;
};

// Why a frame of `width` x `height` pixels whose components sample as
// `comps` is one the decoder declines for its size; empty when it takes
// it. Declined: more than `max_pixels` pixels, or, for a frame decoded
// whole (`whole`: progressive or multi-scan, every coefficient kept until
// the last scan), more than kMaxDctCoefficientBytes of coefficients on the
// MCU grid. Whichever JPEG decoder is to read a frame asks here first, so
// that a frame is refused alike on every road.
std::string DctFrameRefusal(int width, int height, std::span<const DctSampling> comps, bool whole,
                            uint64_t max_pixels = kMaxDctPixels);

// Huffman table with a 9-bit look-ahead (ITU-T T.81, C and F.2.2.3).
struct DctHuffTable {
  static constexpr int kLookBits = 9;
  bool defined = false;
  uint8_t look_len[1 << kLookBits] = {};  // 0: code longer than kLookBits
  uint8_t look_sym[1 << kLookBits] = {};
  int32_t maxcode[18] = {};    // largest code of each length, -1 for none
  int32_t valoffset[17] = {};  // symbol index minus first code, per length
  uint8_t symbols[256] = {};
};

// Decoder of JPEG images (ITU-T T.81) with 8-bit samples and Huffman coding:
// baseline and extended sequential (SOF0, SOF1) and progressive (SOF2)
// frames, restart intervals, JFIF and Adobe markers. It delivers rows of
// samples, components interleaved per pixel, top to bottom, converted from
// YCbCr (or YCCK) when the colour transform says so.
//
// An interleaved sequential image is decoded one MCU row at a time with one
// MCU row of samples per component; progressive and multi-scan images are
// decoded whole by Start into coefficient planes sized per component, then
// transformed one MCU row at a time as rows are asked for.
//
// Bad data never throws: a header fault, an unsupported frame (lossless,
// arithmetic coding, 12-bit) or a frame over the pixel budget gives no
// output (refusal() then tells a frame refused for its size); damaged
// entropy data ends the output (sequential) or leaves the rest of the frame
// as decoded so far (progressive). Not thread-safe.
class DctImageDecoder {
 public:
  using ReadFn = std::function<size_t(uint8_t* buf, size_t cap)>;

  // `color_transform`: the ColorTransform parameter, -1 when not given.
  explicit DctImageDecoder(int color_transform = -1);

  void set_max_pixels(uint64_t n) { max_pixels_ = n; }

  // Reads the headers from `source` (and, for progressive and multi-scan
  // images, all the scans). False when there is nothing to deliver.
  bool Start(ReadFn source);
  // Why the last Start delivers nothing when the frame is one the decoder
  // declines for its size (over max_pixels or the coefficient budget);
  // empty otherwise (a header fault is damage, not a refusal).
  const std::string& refusal() const { return refusal_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Components() const { return num_comps_; }
  bool Progressive() const { return progressive_; }
  int ColorTransform() const { return color_xform_; }
  size_t RowBytes() const { return static_cast<size_t>(width_) * static_cast<size_t>(num_comps_); }

  // Writes the next row (RowBytes() bytes); false at the end of the output.
  bool ReadRow(uint8_t* out);

 private:
  struct Component {
    int id = 0, h = 1, v = 1, tq = 0;
    int dc_pred = 0;
    int dc_table = 0, ac_table = 0;
    int blocks_w = 0, blocks_h = 0;  // blocks in the MCU grid
    int comp_blocks_w = 0, comp_blocks_h = 0;  // blocks a single-component scan covers
    int hsub = 1, vsub = 1;          // pixels per sample across and down
    std::vector<int16_t> coefs;      // whole frame (progressive / multi-scan)
    std::vector<uint8_t> samples;    // one MCU row: (blocks_w * 8) x (v * 8)
    size_t stride = 0;
  };
  struct Scan {
    int num = 0;
    std::array<int, 4> comp = {};  // frame component indexes in scan order
    int ss = 0, se = 63, ah = 0, al = 0;
  };

  // Input.
  int GetByte() { return in_pos_ < in_len_ ? in_buf_[in_pos_++] : RefillByte(); }
  int RefillByte();
  int Read16();
  int ReadMarker();
  bool Skip(int n);

  // Headers.
  bool ReadHeader();  // reads markers until a scan; false on failure / EOI
  bool ReadFrame(bool progressive);
  bool ReadHuffmanTables();
  bool ReadQuantTables();
  bool ReadRestartInterval();
  bool ReadScanHeader();
  bool ReadApp0();
  bool ReadApp14();
  bool SetUpFrame();

  // Entropy-coded data.
  void FillBits();
  int ReadHuffSym(const DctHuffTable& t);
  int GetBits(int n);
  static int Extend(int v, int n) { return v < (1 << (n - 1)) ? v - (1 << n) + 1 : v; }
  bool Overrun() const { return bits_ < pad_bits_; }
  void Restart();
  bool HandleRestart();
  bool ReadDataUnit(Component& c, int16_t* block);
  bool DecodeDcFirst(Component& c, int16_t* block);
  bool DecodeDcRefine(int16_t* block);
  bool DecodeAcFirst(const Component& c, int16_t* block);
  bool DecodeAcRefine(const Component& c, int16_t* block);
  bool DecodeScanBlock(Component& c, int16_t* block);
  void ReadScan();
  bool ReadMCURow();
  void TransformMcuRow(int mcu_row);
  void EmitRow(int dy, uint8_t* out);

  int param_color_transform_;
  uint64_t max_pixels_ = kMaxDctPixels;

  ReadFn source_;
  std::vector<uint8_t> in_buf_;
  size_t in_pos_ = 0, in_len_ = 0;  // in_pos_ <= in_len_
  uint64_t source_read_ = 0;        // bytes the source gave
  bool source_done_ = false;

  uint64_t acc_ = 0;
  int bits_ = 0;        // valid bits at the low end of acc_
  int pad_bits_ = 0;    // how many of them are zero padding past the data
  int pending_marker_ = -1;  // marker met inside entropy data

  bool got_frame_ = false;
  bool progressive_ = false;
  bool row_mode_ = false;  // interleaved sequential: decode per MCU row
  int width_ = 0, height_ = 0;
  int num_comps_ = 0;
  int hmax_ = 1, vmax_ = 1;
  int mcu_w_ = 8, mcu_h_ = 8, mcus_x_ = 0, mcus_y_ = 0;
  std::array<Component, 4> comps_;
  Scan scan_;
  int color_xform_ = -1;
  bool got_jfif_ = false, got_adobe_ = false;
  int restart_interval_ = 0;
  int restart_ctr_ = 0;
  int restart_marker_ = 0xD0;
  int eob_run_ = 0;
  bool ac_seen_ = false;  // the last sequential block had an AC coefficient

  std::array<std::array<uint16_t, 64>, 4> quant_ = {};
  std::array<bool, 4> quant_defined_ = {};
  std::array<DctHuffTable, 4> dc_tables_;
  std::array<DctHuffTable, 4> ac_tables_;

  // Output position.
  int out_y_ = 0;       // next output row
  int mcu_row_ = -1;    // MCU row held in the sample buffers
  bool failed_ = false;  // entropy data failed: no further MCU rows
  std::string refusal_;  // see refusal()
  std::vector<uint8_t> row_planes_;  // per component one upsampled row
};

}  // namespace pdf_filters
