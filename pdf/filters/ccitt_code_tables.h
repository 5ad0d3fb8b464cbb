#pragma once

#include <cstdint>

namespace pdf_filters {

// Values of the two-dimensional mode codes (ITU-T T.4, 4.2.1.3.3; T.6).
enum CcittMode : int8_t {
  kCcittModeNone = 0,  // no code matches
  kCcittPass,
  kCcittHorizontal,
  kCcittV0,
  kCcittVR1,
  kCcittVR2,
  kCcittVR3,
  kCcittVL1,
  kCcittVL2,
  kCcittVL3,
};

struct CcittCode {
  int16_t value;  // run length or CcittMode
  uint8_t len;    // code length in bits, 0 when nothing matches
};

// Direct look-up tables of the T.4 run-length codes and the mode codes,
// indexed by the next 12 (white), 13 (black) or 7 (mode) bits. Built once,
// thread-safely, on first use; read-only afterwards.
struct CcittCodeTables {
  static constexpr int kWhiteBits = 12;
  static constexpr int kBlackBits = 13;
  static constexpr int kModeBits = 7;
  CcittCode white[1 << kWhiteBits];
  CcittCode black[1 << kBlackBits];
  CcittCode mode[1 << kModeBits];
  bool consistent = true;  // false if two codes overlapped (a table typo)

  static const CcittCodeTables& Get();
};

// The code of a run for the encoder, as a text of "0" and "1": a
// terminating length (0 .. 63) or a make-up length (a multiple of 64 up to
// 2560, the extended ones from 1792 shared by both colours); null for any
// other length.
const char* CcittRunCodeText(bool ABlack, int ALength);
// The code of a two-dimensional mode (pass, horizontal, V0, VR1-3, VL1-3).
const char* CcittModeCodeText(CcittMode AMode);

}  // namespace pdf_filters
