#include "pdf/filters/dct_image_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdf/filters/dct_transform.h"
#include "pdf/filters/limits.h"
#include "pdf/objects/limits.h"

namespace pdf_filters {

std::string DctFrameRefusal(int width, int height, std::span<const DctSampling> comps, bool whole,
                            uint64_t max_pixels) {
  const uint64_t w = static_cast<uint64_t>(std::max(width, 0)), h = static_cast<uint64_t>(std::max(height, 0));
  const std::string frame = "JPEG frame of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w * h > max_pixels)
    return frame + " is larger than the decoder takes (" + std::to_string(max_pixels) + " pixels)";
  if (!whole || comps.empty()) return {};
  // The coefficient planes of a frame decoded whole cover whole MCUs: per
  // component h x v blocks an MCU, 64 coefficients of 2 bytes a block (a
  // single component is one block an MCU whatever its factors, T.81 A.2.2).
  const bool single = comps.size() == 1;
  uint64_t hmax = 1, vmax = 1;
  for (const DctSampling& c : comps) {
    hmax = std::max<uint64_t>(hmax, single ? 1 : static_cast<uint64_t>(std::clamp(c.h, 1, 4)));
    vmax = std::max<uint64_t>(vmax, single ? 1 : static_cast<uint64_t>(std::clamp(c.v, 1, 4)));
  }
  const uint64_t mcus_x = (w + 8 * hmax - 1) / (8 * hmax), mcus_y = (h + 8 * vmax - 1) / (8 * vmax);
  uint64_t bytes = 0;
  for (const DctSampling& c : comps) {
    const uint64_t ch = single ? 1 : static_cast<uint64_t>(std::clamp(c.h, 1, 4));
    const uint64_t cv = single ? 1 : static_cast<uint64_t>(std::clamp(c.v, 1, 4));
    bytes += mcus_x * ch * mcus_y * cv * 64 * 2;
  }
  if (bytes > kMaxDctCoefficientBytes)
    return frame + " needs " + std::to_string(bytes) + " bytes of coefficients, more than the decoder takes (" +
           std::to_string(kMaxDctCoefficientBytes) + ")";
  return {};
}

namespace {

constexpr size_t kInputChunk = 16384;

inline int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Builds the decoding tables of T.81, F.2.2.3 and a look-up of the codes of
// up to 9 bits. False for a table whose code lengths overflow their length
// (no prefix code has them).
bool BuildHuffTable(DctHuffTable& t, const uint8_t counts[17], const uint8_t* symbols, int total) {
  t = DctHuffTable{};
  std::copy_n(symbols, total, t.symbols);
  int32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    t.valoffset[len] = k - code;
    if (counts[len] == 0) {
      t.maxcode[len] = -1;
    } else {
      for (int i = 0; i < counts[len]; ++i, ++code, ++k) {
        if (code >= (1 << len)) return false;  // more codes than the length holds
        if (len <= DctHuffTable::kLookBits) {
          int shift = DctHuffTable::kLookBits - len;
          for (int j = 0; j < (1 << shift); ++j) {
            int idx = (code << shift) | j;
            t.look_len[idx] = static_cast<uint8_t>(len);
            t.look_sym[idx] = symbols[k];
          }
        }
      }
      t.maxcode[len] = code - 1;
    }
    code <<= 1;
  }
  t.maxcode[17] = 0x7FFFFFFF;
  t.defined = true;
  return true;
}

}  // namespace

DctImageDecoder::DctImageDecoder(int color_transform) : param_color_transform_(color_transform) {
  in_buf_.resize(kInputChunk);
}

// --- Input ------------------------------------------------------------------

int DctImageDecoder::RefillByte() {
  if (source_done_ || !source_) return -1;
  // Data past what an image of this frame can take (or, before the frame,
  // past the headers' allowance) is no JPEG: the input ends there.
  const uint64_t cap =
      kMaxDecodedStreamBytes + kMaxDctSourceBytesPerSample * static_cast<uint64_t>(width_) *
                                   static_cast<uint64_t>(height_) * static_cast<uint64_t>(num_comps_);
  in_len_ = source_read_ < cap ? source_(in_buf_.data(), static_cast<size_t>(std::min<uint64_t>(
                                                              in_buf_.size(), cap - source_read_)))
                               : 0;
  source_read_ += in_len_;
  in_pos_ = 0;
  if (in_len_ == 0) {
    source_done_ = true;
    return -1;
  }
  return in_buf_[in_pos_++];
}

int DctImageDecoder::Read16() {
  int hi = GetByte();
  int lo = GetByte();
  if (hi < 0 || lo < 0) return -1;
  return (hi << 8) | lo;
}

// T.81, B.1.1.2: a marker is 0xFF (any number of them) and a byte other
// than 0; bytes before it are skipped.
int DctImageDecoder::ReadMarker() {
  if (pending_marker_ >= 0) return std::exchange(pending_marker_, -1);
  for (;;) {
    int c;
    do {
      c = GetByte();
      if (c < 0) return -1;
    } while (c != 0xFF);
    do {
      c = GetByte();
      if (c < 0) return -1;
    } while (c == 0xFF);
    if (c != 0) return c;
  }
}

bool DctImageDecoder::Skip(int n) {
  while (n > 0) {
    if (in_pos_ == in_len_) {
      if (GetByte() < 0) return false;
      --n;
      continue;
    }
    size_t take = std::min(static_cast<size_t>(n), in_len_ - in_pos_);
    in_pos_ += take;
    n -= static_cast<int>(take);
  }
  return true;
}

// --- Headers ----------------------------------------------------------------

bool DctImageDecoder::ReadHeader() {
  for (;;) {
    int m = ReadMarker();
    switch (m) {
      case 0xC0:
      case 0xC1:
        if (!ReadFrame(false)) return false;
        break;
      case 0xC2:
        if (!ReadFrame(true)) return false;
        break;
      case 0xC4:
        if (!ReadHuffmanTables()) return false;
        break;
      case 0xD8:
        break;
      case 0xDA:
        return ReadScanHeader();
      case 0xDB:
        if (!ReadQuantTables()) return false;
        break;
      case 0xDD:
        if (!ReadRestartInterval()) return false;
        break;
      case 0xE0:
        if (!ReadApp0()) return false;
        break;
      case 0xEE:
        if (!ReadApp14()) return false;
        break;
      default:
        // EOI, the end of the data, and every marker below APP0 that is not
        // handled above (lossless and arithmetic-coding frames, DNL, ...).
        if (m < 0xE0) return false;
        {
          int len = Read16();
          if (len < 2 || !Skip(len - 2)) return false;
        }
        break;
    }
  }
}

bool DctImageDecoder::ReadFrame(bool progressive) {
  if (got_frame_) return false;  // one frame per image
  int len = Read16();
  int precision = GetByte();
  int height = Read16();
  int width = Read16();
  int n = GetByte();
  if (len < 0 || precision != 8 || height <= 0 || width <= 0 || n < 1 || n > 4) return false;
  if (len < 8 + 3 * n) return false;
  // The pixel budget is told at once: a frame over it needs no tables.
  refusal_ = DctFrameRefusal(width, height, {}, false, max_pixels_);
  if (!refusal_.empty()) return false;
  for (int i = 0; i < n; ++i) {
    Component& c = comps_[i];
    c = Component{};
    c.id = GetByte();
    int hv = GetByte();
    c.tq = GetByte();
    if (hv < 0 || c.tq < 0) return false;
    c.h = hv >> 4;
    c.v = hv & 15;
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return false;
  }
  if (!Skip(len - 8 - 3 * n)) return false;
  progressive_ = progressive;
  width_ = width;
  height_ = height;
  num_comps_ = n;
  got_frame_ = true;
  return true;
}

bool DctImageDecoder::ReadHuffmanTables() {
  int len = Read16();
  if (len < 2) return false;
  len -= 2;
  while (len > 0) {
    if (len < 17) return false;
    int index = GetByte();
    if (index < 0 || (index & 0x0F) > 3 || (index >> 4) > 1) return false;
    uint8_t counts[17] = {};
    int total = 0;
    for (int i = 1; i <= 16; ++i) {
      int c = GetByte();
      if (c < 0) return false;
      counts[i] = static_cast<uint8_t>(c);
      total += c;
    }
    len -= 17;
    // A table holds at most 256 symbols (one per byte value).
    if (total > 256 || total > len) return false;
    uint8_t symbols[256];
    for (int i = 0; i < total; ++i) {
      int c = GetByte();
      if (c < 0) return false;
      symbols[i] = static_cast<uint8_t>(c);
    }
    len -= total;
    DctHuffTable& t = (index >> 4) ? ac_tables_[index & 3] : dc_tables_[index & 3];
    if (!BuildHuffTable(t, counts, symbols, total)) return false;
  }
  return true;
}

bool DctImageDecoder::ReadQuantTables() {
  int len = Read16();
  if (len < 2) return false;
  len -= 2;
  while (len > 0) {
    int pq_tq = GetByte();
    if (pq_tq < 0 || pq_tq > 31 || (pq_tq & 15) > 3) return false;
    bool wide = (pq_tq >> 4) != 0;
    int need = 1 + (wide ? 128 : 64);
    if (len < need) return false;
    auto& q = quant_[pq_tq & 15];
    for (int i = 0; i < 64; ++i) {
      int v = wide ? Read16() : GetByte();
      if (v < 0) return false;
      q[kDctZigZag[i]] = static_cast<uint16_t>(v);
    }
    quant_defined_[pq_tq & 15] = true;
    len -= need;
  }
  return true;
}

bool DctImageDecoder::ReadRestartInterval() {
  if (Read16() != 4) return false;
  int interval = Read16();
  if (interval < 0) return false;
  restart_interval_ = interval;
  return true;
}

bool DctImageDecoder::ReadApp0() {
  int len = Read16();
  if (len < 2) return false;
  len -= 2;
  if (len >= 5) {
    uint8_t id[5];
    for (auto& b : id) {
      int c = GetByte();
      if (c < 0) return false;
      b = static_cast<uint8_t>(c);
    }
    if (std::memcmp(id, "JFIF\0", 5) == 0) got_jfif_ = true;
    len -= 5;
  }
  return Skip(len);
}

// Adobe's APP14: "Adobe", version, two flag words, the transform flag.
bool DctImageDecoder::ReadApp14() {
  int len = Read16();
  if (len < 14) return false;
  uint8_t data[12];
  for (auto& b : data) {
    int c = GetByte();
    if (c < 0) return false;
    b = static_cast<uint8_t>(c);
  }
  if (std::memcmp(data, "Adobe", 5) != 0) return false;
  color_xform_ = data[11];
  got_adobe_ = true;
  return Skip(len - 14);
}

bool DctImageDecoder::ReadScanHeader() {
  if (!got_frame_) return false;
  int len = Read16();
  int n = GetByte();
  if (n < 1 || n > 4 || n > num_comps_ || len != 6 + 2 * n) return false;
  Scan s;
  s.num = n;
  bool used[4] = {};
  int blocks_per_mcu = 0;
  for (int i = 0; i < n; ++i) {
    int id = GetByte();
    int tables = GetByte();
    if (id < 0 || tables < 0) return false;
    int ci = -1;
    if (i < num_comps_ && comps_[i].id == id) {
      ci = i;
    } else {
      for (int j = 0; j < num_comps_; ++j)
        if (comps_[j].id == id) {
          ci = j;
          break;
        }
    }
    if (ci < 0 || used[ci]) return false;
    used[ci] = true;
    int dc = tables >> 4, ac = tables & 15;
    if (dc > 3 || ac > 3) return false;
    // The quantisation table must be there before a scan of the component.
    if (!quant_defined_[comps_[ci].tq]) return false;
    comps_[ci].dc_table = dc;
    comps_[ci].ac_table = ac;
    s.comp[i] = ci;
    int h = num_comps_ == 1 ? 1 : comps_[ci].h, v = num_comps_ == 1 ? 1 : comps_[ci].v;
    blocks_per_mcu += h * v;
  }
  int ss = GetByte(), se = GetByte(), a = GetByte();
  if (ss < 0 || se < 0 || a < 0) return false;
  // T.81, B.2.3: an interleaved MCU holds at most 10 blocks.
  if (n > 1 && blocks_per_mcu > 10) return false;
  if (progressive_) {
    s.ss = ss;
    s.se = se;
    s.ah = a >> 4;
    s.al = a & 15;
    // T.81, G.1.1.1.1: DC and AC bands are never mixed; AC scans hold one
    // component; the bit positions stay within the 16-bit coefficients.
    if (ss > 63 || se > 63 || ss > se) return false;
    if (ss == 0 && se != 0) return false;
    if (ss > 0 && n != 1) return false;
    if (s.ah > 13 || s.al > 13) return false;
  }
  // Sequential scans always code the whole band at full precision; the
  // header fields are not used (T.81 fixes them at 0, 63, 0).
  scan_ = s;
  return true;
}

bool DctImageDecoder::SetUpFrame() {
  if (num_comps_ == 1) comps_[0].h = comps_[0].v = 1;
  hmax_ = vmax_ = 1;
  for (int i = 0; i < num_comps_; ++i) {
    hmax_ = std::max(hmax_, comps_[i].h);
    vmax_ = std::max(vmax_, comps_[i].v);
  }
  mcu_w_ = 8 * hmax_;
  mcu_h_ = 8 * vmax_;
  mcus_x_ = (width_ + mcu_w_ - 1) / mcu_w_;
  mcus_y_ = (height_ + mcu_h_ - 1) / mcu_h_;
  for (int i = 0; i < num_comps_; ++i) {
    Component& c = comps_[i];
    // Samples are replicated over whole pixels only (T.81, A.1.1 allows
    // ratios such as 3:2, which no encoder writes).
    if (hmax_ % c.h != 0 || vmax_ % c.v != 0) return false;
    c.hsub = hmax_ / c.h;
    c.vsub = vmax_ / c.v;
    c.blocks_w = mcus_x_ * c.h;
    c.blocks_h = mcus_y_ * c.v;
    // T.81, A.1.1: the component's own size, and the blocks that cover it.
    int comp_w = (width_ * c.h + hmax_ - 1) / hmax_;
    int comp_h = (height_ * c.v + vmax_ - 1) / vmax_;
    c.comp_blocks_w = (comp_w + 7) / 8;
    c.comp_blocks_h = (comp_h + 7) / 8;
    c.stride = static_cast<size_t>(c.blocks_w) * 8;
    c.samples.assign(c.stride * static_cast<size_t>(c.v) * 8, 0);
    c.dc_pred = 0;
  }

  // The colour transform: the Adobe marker's flag wins, then the
  // ColorTransform parameter; otherwise three components are YCbCr unless
  // they are named 'R', 'G', 'B' in a file without JFIF marker.
  if (!got_adobe_) {
    if (param_color_transform_ != -1) {
      color_xform_ = param_color_transform_;
    } else if (num_comps_ == 3) {
      bool rgb_ids = comps_[0].id == 'R' && comps_[1].id == 'G' && comps_[2].id == 'B';
      color_xform_ = (!got_jfif_ && rgb_ids) ? 0 : 1;
    } else {
      color_xform_ = 0;
    }
  }

  row_mode_ = !progressive_ && scan_.num == num_comps_;
  if (!row_mode_) {
    DctSampling sampling[4];
    for (int i = 0; i < num_comps_; ++i) sampling[i] = {comps_[i].h, comps_[i].v};
    refusal_ = DctFrameRefusal(width_, height_, std::span(sampling, static_cast<size_t>(num_comps_)), true,
                               max_pixels_);
    if (!refusal_.empty()) return false;
    for (int i = 0; i < num_comps_; ++i) {
      Component& c = comps_[i];
      c.coefs.assign(static_cast<size_t>(c.blocks_w) * static_cast<size_t>(c.blocks_h) * 64, 0);
    }
  }
  row_planes_.assign(static_cast<size_t>(mcus_x_) * mcu_w_ * static_cast<size_t>(num_comps_), 0);
  return true;
}

bool DctImageDecoder::Start(ReadFn source) {
  source_ = std::move(source);
  in_pos_ = in_len_ = 0;
  source_read_ = 0;
  source_done_ = false;
  acc_ = 0;
  bits_ = pad_bits_ = 0;
  pending_marker_ = -1;
  got_frame_ = progressive_ = row_mode_ = false;
  width_ = height_ = num_comps_ = 0;
  got_jfif_ = got_adobe_ = false;
  color_xform_ = -1;
  restart_interval_ = 0;
  quant_defined_ = {};
  for (auto& t : dc_tables_) t.defined = false;
  for (auto& t : ac_tables_) t.defined = false;
  out_y_ = 0;
  mcu_row_ = -1;
  failed_ = false;
  refusal_.clear();

  if (!ReadHeader() || !SetUpFrame()) {
    height_ = 0;  // nothing to deliver
    return false;
  }
  if (row_mode_) {
    restart_marker_ = 0xD0;
    Restart();
    return true;
  }
  do {
    restart_marker_ = 0xD0;
    Restart();
    ReadScan();
  } while (ReadHeader());
  return true;
}

// --- Entropy-coded data -----------------------------------------------------

// Tops the bit buffer up to more than 56 bits. Stuffed zeros after 0xFF are
// dropped (T.81, F.1.2.3); at a marker or at the end of the data zero bytes
// are appended and counted, so that reading past the data can be told.
void DctImageDecoder::FillBits() {
  while (bits_ <= 56) {
    int b = -1;
    if (pending_marker_ < 0 && pad_bits_ == 0) {
      b = GetByte();
      if (b == 0xFF) {
        int c;
        do c = GetByte();
        while (c == 0xFF);
        if (c == 0) {
          b = 0xFF;
        } else {
          pending_marker_ = c;  // -1 at the end of the data
          b = -1;
        }
      }
    }
    if (b < 0) {
      acc_ <<= 8;
      pad_bits_ += 8;
    } else {
      acc_ = (acc_ << 8) | static_cast<uint64_t>(b);
    }
    bits_ += 8;
  }
}

int DctImageDecoder::ReadHuffSym(const DctHuffTable& t) {
  if (bits_ < 32) FillBits();
  int look = static_cast<int>(acc_ >> (bits_ - DctHuffTable::kLookBits)) & ((1 << DctHuffTable::kLookBits) - 1);
  int len = t.look_len[look];
  if (len != 0) {
    bits_ -= len;
    return t.look_sym[look];
  }
  int l = DctHuffTable::kLookBits + 1;
  int32_t code = static_cast<int32_t>(acc_ >> (bits_ - l)) & ((1 << l) - 1);
  while (l <= 16 && code > t.maxcode[l]) {
    ++l;
    code = static_cast<int32_t>(acc_ >> (bits_ - l)) & ((1 << l) - 1);
  }
  if (l > 16) return -1;  // no code of up to 16 bits
  bits_ -= l;
  return t.symbols[(t.valoffset[l] + code) & 255];
}

int DctImageDecoder::GetBits(int n) {
  if (n == 0) return 0;
  if (bits_ < 32) FillBits();
  bits_ -= n;
  return static_cast<int>(acc_ >> bits_) & ((1 << n) - 1);
}

void DctImageDecoder::Restart() {
  acc_ = 0;
  bits_ = pad_bits_ = 0;
  restart_ctr_ = restart_interval_;
  for (auto& c : comps_) c.dc_pred = 0;
  eob_run_ = 0;
}

// Before each MCU: at the end of a restart interval the next marker must be
// the expected RSTn (D0..D7 in turn); the decoder state starts afresh.
bool DctImageDecoder::HandleRestart() {
  if (restart_interval_ == 0) return true;
  if (restart_ctr_ == 0) {
    acc_ = 0;
    bits_ = pad_bits_ = 0;
    if (ReadMarker() != restart_marker_) return false;
    restart_marker_ = restart_marker_ == 0xD7 ? 0xD0 : restart_marker_ + 1;
    Restart();
  }
  --restart_ctr_;
  return true;
}

// T.81, F.2.2: one sequential block (coefficients in natural order).
bool DctImageDecoder::ReadDataUnit(Component& c, int16_t* block) {
  ac_seen_ = false;
  int s = ReadHuffSym(dc_tables_[c.dc_table]);
  if (s < 0 || s > 15) return false;
  int diff = s ? Extend(GetBits(s), s) : 0;
  c.dc_pred = Clamp16(c.dc_pred + diff);
  block[0] = static_cast<int16_t>(c.dc_pred);
  const DctHuffTable& ac = ac_tables_[c.ac_table];
  for (int k = 1; k < 64;) {
    int sym = ReadHuffSym(ac);
    if (sym < 0) return false;
    int r = sym >> 4, size = sym & 15;
    if (size != 0) {
      k += r;
      int v = Extend(GetBits(size), size);
      if (k < 64) {
        block[kDctZigZag[k]] = static_cast<int16_t>(v);
        ac_seen_ = true;
      }
      ++k;
    } else {
      if (r != 15) break;  // end of block
      k += 16;             // ZRL
    }
  }
  return !Overrun();
}

// T.81, G.1.2.1: first DC scan and DC refinement.
bool DctImageDecoder::DecodeDcFirst(Component& c, int16_t* block) {
  int s = ReadHuffSym(dc_tables_[c.dc_table]);
  if (s < 0 || s > 15) return false;
  int diff = s ? Extend(GetBits(s), s) : 0;
  c.dc_pred = Clamp16(c.dc_pred + diff);
  block[0] = Clamp16(c.dc_pred * (1 << scan_.al));
  return !Overrun();
}

bool DctImageDecoder::DecodeDcRefine(int16_t* block) {
  if (GetBits(1)) block[0] = static_cast<int16_t>(block[0] | (1 << scan_.al));
  return !Overrun();
}

// T.81, G.1.2.2: first AC scan of a band, with end-of-band runs.
bool DctImageDecoder::DecodeAcFirst(const Component& c, int16_t* block) {
  if (eob_run_ > 0) {
    --eob_run_;
    return true;
  }
  const DctHuffTable& ac = ac_tables_[c.ac_table];
  for (int k = scan_.ss; k <= scan_.se; ++k) {
    int sym = ReadHuffSym(ac);
    if (sym < 0) return false;
    int r = sym >> 4, s = sym & 15;
    if (s != 0) {
      k += r;
      int v = Extend(GetBits(s), s);
      if (k <= scan_.se) block[kDctZigZag[k]] = Clamp16(v * (1 << scan_.al));
    } else if (r == 15) {
      k += 15;
    } else {
      eob_run_ = (1 << r) - 1;
      if (r) eob_run_ += GetBits(r);
      break;
    }
  }
  return !Overrun();
}

// T.81, G.1.2.3: AC refinement. Coefficients already non-zero get one
// correction bit each as the zero run passes them.
bool DctImageDecoder::DecodeAcRefine(const Component& c, int16_t* block) {
  const int p1 = 1 << scan_.al;
  const int m1 = -p1;
  auto correct = [&](int16_t& coef) {
    if (GetBits(1) && (coef & p1) == 0) coef = Clamp16(coef + (coef >= 0 ? p1 : m1));
  };
  const DctHuffTable& ac = ac_tables_[c.ac_table];
  int k = scan_.ss;
  if (eob_run_ == 0) {
    for (; k <= scan_.se; ++k) {
      int sym = ReadHuffSym(ac);
      if (sym < 0) return false;
      int r = sym >> 4, s = sym & 15;
      int value = 0;
      if (s != 0) {
        value = GetBits(1) ? p1 : m1;  // s is 1 in a valid stream
      } else if (r != 15) {
        eob_run_ = 1 << r;
        if (r) eob_run_ += GetBits(r);
        break;
      }
      while (k <= scan_.se) {
        int16_t& coef = block[kDctZigZag[k]];
        if (coef != 0) {
          correct(coef);
        } else if (--r < 0) {
          break;
        }
        ++k;
      }
      if (value != 0 && k <= scan_.se) block[kDctZigZag[k]] = static_cast<int16_t>(value);
      if (Overrun()) return false;
    }
  }
  if (eob_run_ > 0) {
    for (; k <= scan_.se; ++k) {
      int16_t& coef = block[kDctZigZag[k]];
      if (coef != 0) correct(coef);
    }
    --eob_run_;
  }
  return !Overrun();
}

bool DctImageDecoder::DecodeScanBlock(Component& c, int16_t* block) {
  if (!progressive_) {
    std::fill_n(block, 64, int16_t{0});
    return ReadDataUnit(c, block);
  }
  if (scan_.ss == 0) return scan_.ah == 0 ? DecodeDcFirst(c, block) : DecodeDcRefine(block);
  return scan_.ah == 0 ? DecodeAcFirst(c, block) : DecodeAcRefine(c, block);
}

// One scan into the coefficient planes. A scan of one component visits that
// component's blocks in raster order (T.81, A.2.2), exactly those covering
// its samples; an interleaved scan visits MCU by MCU (A.2.3).
void DctImageDecoder::ReadScan() {
  if (scan_.num == 1) {
    Component& c = comps_[scan_.comp[0]];
    for (int by = 0; by < c.comp_blocks_h; ++by)
      for (int bx = 0; bx < c.comp_blocks_w; ++bx) {
        if (!HandleRestart()) return;
        int16_t* block = &c.coefs[(static_cast<size_t>(by) * c.blocks_w + bx) * 64];
        if (!DecodeScanBlock(c, block)) return;
      }
    return;
  }
  for (int my = 0; my < mcus_y_; ++my)
    for (int mx = 0; mx < mcus_x_; ++mx) {
      if (!HandleRestart()) return;
      for (int i = 0; i < scan_.num; ++i) {
        Component& c = comps_[scan_.comp[i]];
        for (int by = 0; by < c.v; ++by)
          for (int bx = 0; bx < c.h; ++bx) {
            size_t row = static_cast<size_t>(my) * c.v + by;
            size_t col = static_cast<size_t>(mx) * c.h + bx;
            if (!DecodeScanBlock(c, &c.coefs[(row * c.blocks_w + col) * 64])) return;
          }
      }
    }
}

// Interleaved sequential mode: decodes and transforms the next MCU row.
bool DctImageDecoder::ReadMCURow() {
  int16_t block[64];
  for (int mx = 0; mx < mcus_x_; ++mx) {
    if (!HandleRestart()) return false;
    for (int i = 0; i < scan_.num; ++i) {
      Component& c = comps_[scan_.comp[i]];
      for (int by = 0; by < c.v; ++by)
        for (int bx = 0; bx < c.h; ++bx) {
          std::fill_n(block, 64, int16_t{0});
          if (!ReadDataUnit(c, block)) return false;
          uint8_t* out = &c.samples[static_cast<size_t>(by) * 8 * c.stride + (static_cast<size_t>(mx) * c.h + bx) * 8];
          if (ac_seen_)
            DctTransformDataUnit(quant_[c.tq].data(), block, out, static_cast<int>(c.stride));
          else
            DctTransformDcOnly(quant_[c.tq].data(), block[0], out, static_cast<int>(c.stride));
        }
    }
  }
  return true;
}

void DctImageDecoder::TransformMcuRow(int mcu_row) {
  for (int i = 0; i < num_comps_; ++i) {
    Component& c = comps_[i];
    for (int by = 0; by < c.v; ++by) {
      size_t row = static_cast<size_t>(mcu_row) * c.v + by;
      for (int bx = 0; bx < c.blocks_w; ++bx) {
        const int16_t* block = &c.coefs[(row * c.blocks_w + bx) * 64];
        uint8_t* out = &c.samples[static_cast<size_t>(by) * 8 * c.stride + static_cast<size_t>(bx) * 8];
        int ac = 0;
        for (int i = 1; i < 64; ++i) ac |= block[i];
        if (ac != 0)
          DctTransformDataUnit(quant_[c.tq].data(), block, out, static_cast<int>(c.stride));
        else
          DctTransformDcOnly(quant_[c.tq].data(), block[0], out, static_cast<int>(c.stride));
      }
    }
  }
}

// --- Output -----------------------------------------------------------------

// Row `dy` of the MCU row: each component's samples replicated over their
// hsub x vsub pixels, converted, interleaved.
void DctImageDecoder::EmitRow(int dy, uint8_t* out) {
  const int w = width_;
  if (num_comps_ == 1) {
    std::memcpy(out, comps_[0].samples.data() + static_cast<size_t>(dy) * comps_[0].stride, static_cast<size_t>(w));
    return;
  }
  const uint8_t* rows[4];
  // The usual 4:2:0 and 4:2:2 layouts convert straight from the half-width
  // chroma rows.
  if (color_xform_ != 0 && num_comps_ == 3 && comps_[0].hsub == 1 && comps_[1].hsub == 2 &&
      comps_[2].hsub == 2) {
    for (int i = 0; i < 3; ++i)
      rows[i] = comps_[i].samples.data() + static_cast<size_t>(dy / comps_[i].vsub) * comps_[i].stride;
    DctConvertRow(rows[0], rows[1], rows[2], nullptr, 2, w, out);
    return;
  }
  for (int i = 0; i < num_comps_; ++i) {
    const Component& c = comps_[i];
    const uint8_t* src = c.samples.data() + static_cast<size_t>(dy / c.vsub) * c.stride;
    if (c.hsub == 1) {
      rows[i] = src;
      continue;
    }
    uint8_t* dst = row_planes_.data() + static_cast<size_t>(i) * mcus_x_ * mcu_w_;
    if (c.hsub == 2) {
      for (int x = 0, n = (w + 1) / 2; x < n; ++x) dst[2 * x] = dst[2 * x + 1] = src[x];
    } else {
      for (int x = 0; x < w; ++x) dst[x] = src[x / c.hsub];
    }
    rows[i] = dst;
  }
  const int n = num_comps_;
  if (color_xform_ != 0 && n >= 3) {
    DctConvertRow(rows[0], rows[1], rows[2], n == 4 ? rows[3] : nullptr, 1, w, out);
    return;
  }
  for (int x = 0; x < w; ++x)
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(x) * n + i] = rows[i][x];
}

bool DctImageDecoder::ReadRow(uint8_t* out) {
  if (out_y_ >= height_ || failed_) return false;
  int my = out_y_ / mcu_h_;
  if (my != mcu_row_) {
    if (row_mode_) {
      if (!ReadMCURow()) {
        failed_ = true;
        return false;
      }
    } else {
      TransformMcuRow(my);
    }
    mcu_row_ = my;
  }
  EmitRow(out_y_ - my * mcu_h_, out);
  ++out_y_;
  return true;
}

}  // namespace pdf_filters
