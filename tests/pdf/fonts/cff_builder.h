#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds small CFF programs and charstrings for tests. DICT integers are
// always written in the 5-byte form so that offsets can be computed before
// the values are known.
namespace cff_builder {

// Type 2 number (16-bit form) and Type 1 number (32-bit form).
inline std::string N(int v) {
  std::string s = "\x1c";
  s.push_back(char((v >> 8) & 0xFF));
  s.push_back(char(v & 0xFF));
  return s;
}
inline std::string N1(int v) {
  std::string s = "\xff";
  for (int k = 3; k >= 0; --k) s.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
  return s;
}
// An operator; 1200 + b is the escaped operator 12 b.
inline std::string Op(int op) {
  if (op >= 1200) return std::string("\x0c") + char(op - 1200);
  return std::string(1, char(op));
}
inline std::string DictInt(int v) {
  std::string s = "\x1d";
  for (int k = 3; k >= 0; --k) s.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
  return s;
}

inline std::string Index(const std::vector<std::string>& AItems) {
  std::string s;
  s.push_back(char(AItems.size() >> 8));
  s.push_back(char(AItems.size() & 0xFF));
  if (AItems.empty()) return s;
  s.push_back(4);
  uint32_t off = 1;
  auto put = [&](uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xFF));
  };
  put(off);
  for (const auto& i : AItems) put(off += uint32_t(i.size()));
  for (const auto& i : AItems) s += i;
  return s;
}

struct Font {
  std::vector<std::string> Glyphs;       // charstrings, glyph 0 first
  std::vector<std::string> Names;        // names of glyphs 1.. (custom strings, charset format 0)
  std::vector<int> Cids;                 // CID-keyed: CIDs of glyphs 1..
  std::vector<std::string> LocalSubrs;   // plain fonts
  std::vector<std::string> GlobalSubrs;
  bool CID = false;
  std::vector<std::vector<std::string>> FDSubrs;  // CID-keyed: local subrs per Font DICT
  std::vector<uint8_t> FDSelect;                   // CID-keyed: Font DICT per glyph (format 0)
  std::string FontMatrix;                          // extra Top DICT bytes (e.g. a FontMatrix entry)
  std::string FDExtra;                             // CID-keyed: extra bytes of every Font DICT
  std::string Charset;                             // raw charset bytes (default: format 0 from the names)
  std::string Encoding;                            // raw encoding bytes (default: none, Standard)

  std::string Build() const {
    std::string header("\x01\x00\x04\x04", 4);
    std::string name = Index({"Test"});
    std::string strings = Index(Names);
    std::string gsubrs = Index(GlobalSubrs);
    std::string charstrings = Index(Glyphs);
    std::string charset(1, '\0');
    for (size_t i = 0; !Charset.empty() ? false : i + 1 < Glyphs.size(); ++i) {
      int sid = CID ? (i < Cids.size() ? Cids[i] : int(i + 1)) : int(391 + i);
      charset.push_back(char(sid >> 8));
      charset.push_back(char(sid & 0xFF));
    }
    if (!Charset.empty()) charset = Charset;
    auto top = [&](int cs, int chs, int priv, int privSize, int fdArray, int fdSelect, int enc = 0) {
      std::string t;
      if (!Encoding.empty()) t += DictInt(enc) + Op(16);
      if (CID) t += DictInt(391) + DictInt(391) + DictInt(0) + Op(1230);
      t += FontMatrix;
      t += DictInt(cs) + Op(17) + DictInt(chs) + Op(15);
      if (CID)
        t += DictInt(fdArray) + Op(1236) + DictInt(fdSelect) + Op(1237);
      else
        t += DictInt(privSize) + DictInt(priv) + Op(18);
      return t;
    };
    size_t base = header.size() + name.size() + Index({top(0, 0, 0, 0, 0, 0)}).size() + strings.size() + gsubrs.size();
    int csAt = int(base);
    int chsAt = csAt + int(charstrings.size());
    std::string tail = charstrings + charset + Encoding;
    int encAt = chsAt + int(charset.size());
    int after = encAt + int(Encoding.size());
    int privAt = after, privSize = 0, fdArrayAt = 0, fdSelectAt = 0;
    if (!CID) {
      std::string priv = LocalSubrs.empty() ? std::string() : DictInt(6) + Op(19);
      privSize = int(priv.size());
      tail += priv + (LocalSubrs.empty() ? std::string() : Index(LocalSubrs));
    } else {
      // Private DICTs with their subrs, then the FDArray, then FDSelect.
      std::vector<std::pair<int, int>> privs;
      int at = after;
      for (const auto& subrs : FDSubrs) {
        std::string priv = DictInt(6) + Op(19);
        privs.emplace_back(int(priv.size()), at);
        std::string block = priv + Index(subrs);
        tail += block;
        at += int(block.size());
      }
      std::vector<std::string> fds;
      for (const auto& [size, off] : privs) fds.push_back(FDExtra + DictInt(size) + DictInt(off) + Op(18));
      fdArrayAt = at;
      std::string fdArray = Index(fds);
      tail += fdArray;
      fdSelectAt = at + int(fdArray.size());
      tail.push_back('\0');
      for (size_t g = 0; g < Glyphs.size(); ++g) tail.push_back(char(g < FDSelect.size() ? FDSelect[g] : 0));
    }
    return header + name + Index({top(csAt, chsAt, privAt, privSize, fdArrayAt, fdSelectAt, encAt)}) + strings + gsubrs +
           tail;
  }
};

}  // namespace cff_builder
