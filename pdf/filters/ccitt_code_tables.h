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

}  // namespace pdf_filters
