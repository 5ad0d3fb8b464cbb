#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/cff_builder.h"

// Builds small Type 1 programs for tests: the eexec and charstring ciphers
// and a whole PFA program.
namespace type1_builder {

inline std::string Encrypt(const std::string& APlain, uint16_t AKey) {
  std::string out;
  uint32_t r = AKey;
  for (unsigned char p : APlain) {
    uint8_t c = uint8_t(p ^ (r >> 8));
    out.push_back(char(c));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return out;
}

// A charstring enciphered with its four leading bytes (lenIV 4).
inline std::string CharString(const std::string& APlain) { return Encrypt("\x11\x22\x33\x44" + APlain, 4330); }

// A box charstring: side bearing 0, advance AWidth, a AWidth x 100 square.
inline std::string Box(int AWidth) {
  using cff_builder::N1;
  using cff_builder::Op;
  return N1(0) + N1(AWidth) + Op(13) + N1(0) + N1(0) + Op(21) + N1(AWidth) + Op(6) + N1(100) + Op(7) +
         N1(-AWidth) + Op(6) + Op(9) + Op(14);
}

// A PFA program named Test: AEncoding is its encoding line(s) (for
// instance "/Encoding StandardEncoding def\n"), AGlyphs its charstrings by
// name (plain, enciphered here), no subroutines.
inline std::string Pfa(const std::string& AEncoding, const std::vector<std::pair<std::string, std::string>>& AGlyphs) {
  std::string clear =
      "%!PS-AdobeFont-1.0: Test 001\n11 dict begin\n/FontName /Test def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 -200 1000 800} readonly def\n" +
      AEncoding + "currentfile eexec\n";
  std::string priv =
      "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
      "2 index /CharStrings " +
      std::to_string(AGlyphs.size()) + " dict dup begin\n";
  for (const auto& [name, plain] : AGlyphs) {
    std::string cs = CharString(plain);
    priv += "/" + name + " " + std::to_string(cs.size()) + " RD " + cs + " ND\n";
  }
  priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  return clear + Encrypt("abcd" + priv, 55665) + std::string(512, '0') + "\ncleartomark\n";
}

}  // namespace type1_builder
