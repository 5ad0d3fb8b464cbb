#include "pdf/filters/ccitt_encode.h"

#include <cstdlib>
#include <vector>

#include "pdf/filters/ccitt_code_tables.h"

namespace pdf_filters {
namespace {

// Collects code words most significant bit first and packs them into bytes.
class BitWriter {
 public:
  void Put(const char* ABits) {
    for (const char* p = ABits; *p; ++p) {
      acc_ = static_cast<uint8_t>(acc_ << 1 | (*p == '1' ? 1 : 0));
      if (++count_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  std::string Finish() {
    if (count_) out_ += static_cast<char>(acc_ << (8 - count_));
    count_ = 0;
    acc_ = 0;
    return std::move(out_);
  }

 private:
  std::string out_;
  uint8_t acc_ = 0;
  int count_ = 0;
};

// A run: one extended make-up code per full 2560, then the make-up code of
// the rest's multiple of 64, then the terminating code.
void PutRun(BitWriter& AOut, bool ABlack, int64_t ALength) {
  while (ALength >= 2560) {
    AOut.Put(CcittRunCodeText(ABlack, 2560));
    ALength -= 2560;
  }
  if (ALength >= 64) AOut.Put(CcittRunCodeText(ABlack, static_cast<int>(ALength / 64 * 64)));
  AOut.Put(CcittRunCodeText(ABlack, static_cast<int>(ALength % 64)));
}

// The changing elements of a row (positions whose colour differs from the
// pixel before; before the first pixel counts as white), closed by the
// width, twice, so that b2 after the last change reads the width.
void Changes(const uint8_t* ARow, int32_t AWidth, std::vector<int32_t>& AOut) {
  AOut.clear();
  bool black = false;
  for (int32_t x = 0; x < AWidth; ++x) {
    const bool b = ARow[x] != 0;
    if (b != black) {
      AOut.push_back(x);
      black = b;
    }
  }
  AOut.push_back(AWidth);
  AOut.push_back(AWidth);
}

}  // namespace

std::string CcittEncode(std::span<const uint8_t> APixels, int32_t AWidth, int32_t AHeight, bool ATwoDimensional) {
  BitWriter out;
  if (AWidth <= 0 || AHeight <= 0) return {};
  if (APixels.size() / static_cast<size_t>(AWidth) < static_cast<size_t>(AHeight)) return {};
  if (!ATwoDimensional) {
    for (int32_t y = 0; y < AHeight; ++y) {
      const uint8_t* row = APixels.data() + static_cast<size_t>(y) * static_cast<size_t>(AWidth);
      bool black = false;
      int32_t x = 0;
      while (x < AWidth) {
        int32_t end = x;
        while (end < AWidth && (row[end] != 0) == black) ++end;
        PutRun(out, black, end - x);
        x = end;
        black = !black;
      }
      // A row ending in black has had its last run; one ending in white too.
    }
    return out.Finish();
  }
  std::vector<int32_t> ref{AWidth, AWidth};
  std::vector<int32_t> cur;
  cur.reserve(static_cast<size_t>(AWidth) + 2);
  for (int32_t y = 0; y < AHeight; ++y) {
    const uint8_t* row = APixels.data() + static_cast<size_t>(y) * static_cast<size_t>(AWidth);
    Changes(row, AWidth, cur);
    int32_t a0 = -1;
    bool black = false;  // the colour of a0
    size_t ia = 0;       // first change of the coding row that may lie after a0
    size_t ib = 0;       // the same on the reference row
    while (a0 < AWidth) {
      while (cur[ia] <= a0 && cur[ia] < AWidth) ++ia;
      const int32_t a1 = cur[ia];
      // b1: the first change of the reference row after a0 to the colour
      // opposite a0's; its changes alternate, starting with white-to-black.
      while (ref[ib] <= a0 && ref[ib] < AWidth) ++ib;
      size_t jb = ib;
      if (ref[jb] < AWidth && ((jb % 2 == 1) != black)) ++jb;
      const int32_t b1 = ref[jb];
      const int32_t b2 = b1 < AWidth ? ref[jb + 1] : AWidth;
      if (b2 < a1) {
        out.Put(CcittModeCodeText(kCcittPass));
        a0 = b2;
        continue;
      }
      const int32_t d = a1 - b1;
      if (std::abs(d) <= 3) {
        static const CcittMode kVertical[] = {kCcittVL3, kCcittVL2, kCcittVL1, kCcittV0,
                                              kCcittVR1, kCcittVR2, kCcittVR3};
        out.Put(CcittModeCodeText(kVertical[d + 3]));
        a0 = a1;
        black = !black;
        continue;
      }
      const int32_t a2 = a1 < AWidth ? cur[ia + 1] : AWidth;
      out.Put(CcittModeCodeText(kCcittHorizontal));
      PutRun(out, black, a1 - (a0 < 0 ? 0 : a0));
      PutRun(out, !black, a2 - a1);
      a0 = a2;
    }
    ref.swap(cur);
  }
  out.Put("000000000001");
  out.Put("000000000001");
  return out.Finish();
}

}  // namespace pdf_filters
