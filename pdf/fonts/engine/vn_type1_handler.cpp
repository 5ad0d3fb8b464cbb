/*
 * Reads a Type 1 font program held in memory, in PFB segments or PFA text, splits it into clear
 * text and the eexec-encrypted part, and fills the handler's font info, FontMatrix, FontBBox,
 * encoding, Subrs and CharStrings. Check loads the whole stream and calls Parse, which hands the
 * clear text to ParseClearText and the decrypted private part to ParsePrivate; both walk the bytes
 * with the local tokenizer. A character code goes through GetGlyphName to GetOutlineForGlyphName,
 * which interprets the charstring, maps its points through a FontMatrix that is more than a plain
 * scale, and caches the outline per name and scaled size.
 */
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/fonts/engine/vn_type1_handler.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "pdf/fonts/font_tables.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/engine/vn_charstrings.h"

namespace {

// The Type 1 decryption seeds: 55665 for the eexec section, 4330 for each Subrs entry and
// charstring.
constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharStringKey = 4330;

// A NUL byte counts as whitespace too, so zero padding between tokens is skipped.
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool IsDelimiter(uint8_t c) {
  return c == '/' || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')' || c == '<' || c == '>';
}
// -1 marks a byte that is not a hex digit, which ends hexadecimal eexec data.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An integer in decimal or radix form ("8#101"); false when it is neither.
bool ParseInteger(const std::string& AText, int64_t& AValue) {
  // Example: "8#101" gives base 8 and digits "101", so 65. "#101" fails because its empty base
  // does not parse, and any trailing character fails either form.
  auto hash = AText.find('#');
  if (hash == std::string::npos) {
    auto [p, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return ec == std::errc() && p == AText.data() + AText.size();
  }
  int base = 0;
  auto [p, ec] = std::from_chars(AText.data(), AText.data() + hash, base);
  if (ec != std::errc() || p != AText.data() + hash || base < 2 || base > 36) return false;
  auto [q, ec2] = std::from_chars(AText.data() + hash + 1, AText.data() + AText.size(), AValue, base);
  return ec2 == std::errc() && q == AText.data() + AText.size();
}

// The whole text must be consumed: "0.001" gives 0.001, "0.001x" fails.
bool ParseReal(const std::string& AText, double& AValue) {
  auto [p, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
  return ec == std::errc() && p == AText.data() + AText.size();
}

// Whitespace-separated tokens; a name starts a new token at its slash, and
// the binary data after an RD token is skipped by the callers.
class TvnTokenizer {
 public:
  // Only points at the bytes; the buffer must outlive the tokenizer.
  TvnTokenizer(const uint8_t* AData, size_t ALength) : FData(AData), FLength(ALength) {}
  bool AtEnd() {
    SkipSpace();
    return FPos >= FLength;
  }
  // Returns "" at the end. "/FontName/Foo" gives "/FontName" then "/Foo", the slash kept in the
  // token.
  std::string Next() {
    SkipSpace();
    size_t start = FPos;
    if (FPos < FLength && IsDelimiter(FData[FPos])) {
      // Brackets, braces and parentheses stand alone ("[0.001" is two
      // tokens); a slash starts a name.
      if (FData[FPos++] != '/') return std::string(1, static_cast<char>(FData[start]));
    }
    while (FPos < FLength && !IsSpace(FData[FPos]) && !IsDelimiter(FData[FPos])) ++FPos;
    if (FPos == start + 1 && FData[start] == '/' && FPos < FLength && !IsSpace(FData[FPos])) {
      // "/" followed by a delimiter: a one-character token.
    }
    return std::string(reinterpret_cast<const char*>(FData) + start, FPos - start);
  }
  // ALength binary bytes after the single blank that follows an RD token.
  const uint8_t* Binary(size_t ALength) {
    if (FPos < FLength) ++FPos;  // the blank
    // Compared against the bytes left rather than FPos + ALength, so a huge length cannot wrap
    // around.
    if (ALength > FLength - std::min(FPos, FLength)) throw EFontFormatError("Type 1 binary data runs past the end");
    const uint8_t* p = FData + FPos;
    FPos += ALength;
    return p;
  }
  size_t Position() const { return FPos; }
  // Clamped, so a later Remaining or Binary never starts past the end.
  void Rewind(size_t APosition) { FPos = std::min(APosition, FLength); }
  size_t Remaining() const { return FLength - std::min(FPos, FLength); }

 private:
  // A '%' comment runs to the line end and is skipped like whitespace.
  void SkipSpace() {
    while (FPos < FLength) {
      if (IsSpace(FData[FPos])) ++FPos;
      else if (FData[FPos] == '%') {
        while (FPos < FLength && FData[FPos] != '\n' && FData[FPos] != '\r') ++FPos;
      } else break;
    }
  }
  const uint8_t* FData;
  size_t FLength;
  size_t FPos = 0;
};

// Throws with the offending token in the message when it is not an integer or is negative.
int64_t CountToken(TvnTokenizer& ATokens, const char* AWhat) {
  int64_t v = 0;
  std::string t = ATokens.Next();
  if (!ParseInteger(t, v) || v < 0) throw EFontFormatError(std::string("Type 1 ") + AWhat + " \"" + t + "\"");
  return v;
}

}  // namespace

bool TvnType1PFBHandler::Check(TvnStream* AStream) {
  TvnBaseFontHandler::Check(AStream);
  if (!AStream) return false;
  uint64_t size = AStream->GetSize();
  if (size == 0) return false;
  // An oversized program throws instead of returning false, so no other handler gets the stream.
  if (size > static_cast<uint64_t>(kMaxFontProgramSize)) throw EFontFormatError("Font program too large");
  Bytes program(static_cast<size_t>(size));
  AStream->SetPosition(0, soBeginning);
  // Shrinks the buffer to what Read delivered when the stream gives fewer bytes than its size.
  program.resize(AStream->Read(program.data(), program.size()));
  // Rewound so later readers of the stream start at its beginning.
  AStream->SetPosition(0, soBeginning);
  return Parse(program);
}

bool TvnType1PFBHandler::Parse(const Bytes& AProgram) {
  if (AProgram.empty()) return false;
  std::string clear;
  Bytes encrypted;
  bool hex = false;
  // The bytes 0x80 0x01 open a PFB text segment; anything else is tried as PFA.
  if (AProgram.size() >= 2 && AProgram[0] == 0x80 && AProgram[1] == 1) {
    // PFB: segments of 0x80, type (1 text, 2 binary, 3 end), 32-bit
    // little-endian length.
    size_t pos = 0;
    // Stops at a type-3 segment, at a byte other than 0x80, or at the end.
    while (pos + 2 <= AProgram.size() && AProgram[pos] == 0x80) {
      int type = AProgram[pos + 1];
      if (type == 3) break;
      if (pos + 6 > AProgram.size()) throw EFontFormatError("PFB segment header cut off");
      // Example: length bytes 10 27 00 00 give 0x2710, 10000.
      uint32_t length = uint32_t(AProgram[pos + 2]) | (uint32_t(AProgram[pos + 3]) << 8) |
                        (uint32_t(AProgram[pos + 4]) << 16) | (uint32_t(AProgram[pos + 5]) << 24);
      pos += 6;
      if (length > AProgram.size() - pos) throw EFontFormatError("PFB segment runs past the end");
      const uint8_t* data = AProgram.data() + pos;
      if (type == 1) {
        // Only text segments before the first binary one are clear text; text after the encrypted
        // data is dropped.
        if (encrypted.empty()) clear.append(reinterpret_cast<const char*>(data), length);
      } else if (type == 2) {
        encrypted.insert(encrypted.end(), data, data + length);
      } else {
        throw EFontFormatError("PFB segment type " + std::to_string(type));
      }
      pos += length;
    }
  } else {
    // PFA: the first line names the format.
    size_t eol = 0;
    while (eol < AProgram.size() && AProgram[eol] != '\r' && AProgram[eol] != '\n') ++eol;
    std::string first(AProgram.begin(), AProgram.begin() + static_cast<std::ptrdiff_t>(eol));
    // Returns false rather than throwing, so the program is simply not taken as Type 1.
    if (first.find("%!PS-AdobeFont") == std::string::npos && first.find("%!FontType") == std::string::npos)
      return false;
    static const char kEexec[] = "currentfile eexec";
    const uint8_t* end = AProgram.data() + AProgram.size();
    // at is end when the keyword is absent; the whole program is then clear text and nothing is
    // decrypted.
    const uint8_t* at = std::search(AProgram.data(), end, kEexec, kEexec + sizeof(kEexec) - 1);
    clear.assign(reinterpret_cast<const char*>(AProgram.data()), static_cast<size_t>(at - AProgram.data()));
    if (at != end) {
      size_t pos = static_cast<size_t>(at - AProgram.data()) + sizeof(kEexec) - 1;
      // The encrypted part begins after the line end (CR, LF or CR LF) and
      // any blanks after the keyword.
      while (pos < AProgram.size() && (AProgram[pos] == ' ' || AProgram[pos] == '\t')) ++pos;
      if (pos < AProgram.size() && AProgram[pos] == '\r') ++pos;
      if (pos < AProgram.size() && AProgram[pos] == '\n') ++pos;
      // Hexadecimal when the first four bytes are hex digits.
      hex = AProgram.size() - pos >= 4;
      for (size_t k = 0; hex && k < 4; ++k) hex = HexValue(AProgram[pos + k]) >= 0;
      if (hex) {
        int high = -1;
        for (; pos < AProgram.size(); ++pos) {
          uint8_t c = AProgram[pos];
          if (IsSpace(c)) continue;
          int v = HexValue(c);
          if (v < 0) break;
          // A pending high nibble waits for its partner; an odd final digit is dropped.
          if (high < 0) high = v;
          else {
            encrypted.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
          }
        }
      } else {
        encrypted.assign(AProgram.begin() + static_cast<std::ptrdiff_t>(pos), AProgram.end());
      }
    }
  }
  ParseClearText(clear);
  if (!encrypted.empty()) {
    Bytes plain = TvnType1Glyphs::Decrypt(encrypted.data(), encrypted.size(), kEexecKey);
    // The eexec plaintext begins with four random bytes, skipped here; four or fewer bytes leave
    // no private part.
    if (plain.size() > 4) ParsePrivate(Bytes(plain.begin() + 4, plain.end()));
  }
  FNumGlyphs = static_cast<int32_t>(FCharStringsDict.size());
  FUnits_per_em = static_cast<int32_t>(Units_per_em());
  if (FFontBBox.size() >= 4) {
    FFontBbox = {vnGraphicsMath::ToFloat(FFontBBox[0]), vnGraphicsMath::ToFloat(FFontBBox[1]),
                 vnGraphicsMath::ToFloat(FFontBBox[2]), vnGraphicsMath::ToFloat(FFontBBox[3])};
    // Ascender and descender are the top and bottom of FontBBox, rounded half to even (718.5 gives
    // 718).
    FAscender = vnGraphicsMath::RoundHalfEven32(FFontBBox[3]);
    FDescender = vnGraphicsMath::RoundHalfEven32(FFontBBox[1]);
  }
  FSupportedEncodings = GetSupportedEncodings();
  return true;
}

void TvnType1PFBHandler::ParseClearText(const std::string& AText) {
  TvnTokenizer t(reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
  // The first value of a key stays; later definitions are ignored.
  auto addInfo = [&](const std::string& AKey, const std::string& AValue) {
    for (const auto& [k, v] : FFontinfo)
      if (k == AKey) return;  // the first value stays
    FFontinfo.emplace_back(AKey, AValue);
  };
  // Needs an opening "[" or "{", else the token is consumed and nothing read; at most 64 values,
  // and a non-number becomes 0.
  auto numbers = [&](std::vector<double>& AOut) {
    std::string open = t.Next();
    if (open != "[" && open != "{") return;
    for (int guard = 0; guard < 64 && !t.AtEnd(); ++guard) {
      std::string v = t.Next();
      if (v == "]" || v == "}") break;
      double d = 0;
      AOut.push_back(ParseReal(v, d) ? d : 0);
    }
  };
  while (!t.AtEnd()) {
    std::string tok = t.Next();
    // A string the loop does not read is skipped token by token, counting nested parentheses.
    if (tok == "(") {
      // A string outside the keys we read: skip to its end.
      int depth = 1;
      while (depth > 0 && !t.AtEnd()) {
        std::string s = t.Next();
        if (s == "(") ++depth;
        else if (s == ")") --depth;
      }
      continue;
    }
    // Only name tokens select a key; everything else is stepped over.
    if (tok.empty() || tok[0] != '/' || tok.size() < 2) continue;
    std::string key = tok.substr(1);
    if (key == "FullName" || key == "FamilyName" || key == "Weight" || key == "version" || key == "Notice" ||
        key == "Copyright") {
      // A string value: its raw text up to the balancing parenthesis.
      size_t pos = t.Position();
      size_t open = AText.find('(', pos);
      // A line end or slash before the '(' means this key carries no string here, so it is left
      // alone.
      size_t nl = AText.find_first_of("\r\n/", pos);
      if (open == std::string::npos || (nl != std::string::npos && nl < open)) continue;
      int depth = 0;
      size_t k = open;
      for (; k < AText.size(); ++k) {
        // A backslash skips the next character, so "\)" does not close the string; escapes stay
        // raw in the value.
        if (AText[k] == '\\') {
          ++k;
          continue;
        }
        if (AText[k] == '(') ++depth;
        else if (AText[k] == ')' && --depth == 0) break;
      }
      // Example: "/Notice (a (b) c) readonly def" stores "a (b) c".
      addInfo(key, AText.substr(open + 1, k - open - 1));
      while (t.Position() <= k && !t.AtEnd()) t.Next();
    } else if (key == "FontName") {
      // Stored with its slash, e.g. "/Name"; GetFontName strips it.
      std::string v = t.Next();
      addInfo("FontName", v);
    } else if (key == "ItalicAngle" || key == "isFixedPitch" || key == "UnderlinePosition" ||
               key == "UnderlineThickness" || key == "PaintType" || key == "FontType") {
      // isFixedPitch is stored under "FixedPitch".
      addInfo(key == "isFixedPitch" ? "FixedPitch" : key, t.Next());
    } else if (key == "FontMatrix" && FFontMatrix.empty()) {
      numbers(FFontMatrix);
    } else if (key == "FontBBox" && FFontBBox.empty()) {
      numbers(FFontBBox);
    } else if (key == "Encoding") {
      std::string v = t.Next();
      int64_t count = 0;
      // An integer ("256 array") starts an array; a name such as "StandardEncoding" is a named
      // encoding, and the first one stays.
      if (ParseInteger(v, count)) {
        // An encoding array: "dup code /name put" entries up to its "def".
        FHasEncodingArray = true;
        for (int guard = 0; guard < 100000 && !t.AtEnd(); ++guard) {
          std::string w = t.Next();
          if (w == "def" || w == "readonly") break;
          if (w != "dup") continue;
          std::string code = t.Next();
          std::string name = t.Next();
          int64_t c = 0;
          // Example: "dup 65 /A put" maps 65 to "A"; codes outside 0..255 and non-name values are
          // ignored.
          if (ParseInteger(code, c) && c >= 0 && c <= 255 && name.size() > 1 && name[0] == '/')
            FEncodings.emplace(static_cast<int32_t>(c), name.substr(1));  // the first entry of a code stays
        }
      } else if (FNamedEncoding.empty()) {
        FNamedEncoding = v;
      }
    }
  }
}

void TvnType1PFBHandler::ParsePrivate(const Bytes& APlain) {
  TvnTokenizer t(APlain.data(), APlain.size());
  while (!t.AtEnd()) {
    std::string tok = t.Next();
    if (tok == "/lenIV") {
      int64_t v = 0;
      // lenIV -1 means the charstrings are stored unencrypted; other values outside -1..64 are
      // ignored.
      if (ParseInteger(t.Next(), v) && v >= -1 && v <= 64) FLenIV = static_cast<int32_t>(v);
    } else if (tok == "/Subrs") {
      int64_t count = CountToken(t, "Subrs count");
      // Each entry takes several bytes: a count beyond the data is damage.
      if (count > kMaxType1Subrs || count > static_cast<int64_t>(t.Remaining()))
        throw EFontFormatError("Type 1 Subrs count " + std::to_string(count) + " beyond the font data");
      // Fonts made for several resolutions define Subrs more than once
      // (the high-resolution set first); the first definition is kept and
      // the later ones are only stepped over.
      const bool keep = !FSubrsSeen;
      FSubrsSeen = true;
      // count empty slots; entries the array never fills stay empty.
      if (keep) Fsubr.assign(static_cast<size_t>(count), Bytes());
      for (;;) {
        // Between entries: the words that store one ("NP", "|", or
        // "noaccess put" written out) up to the next "dup"; any other word
        // ends the array and is left for the dictionary's reading.
        size_t mark = t.Position();
        std::string w = t.Next();
        if (w == "array" || w == "NP" || w == "|" || w == "put" || w == "noaccess" || w == "readonly" ||
            w == "executeonly")
          continue;
        // An entry is "dup" and its index; a "dup" of anything else is not.
        int64_t index = 0;
        // On anything that is not an entry the tokenizer is rewound, so the outer loop sees that
        // word.
        if (w != "dup" || !ParseInteger(t.Next(), index)) {
          t.Rewind(mark);
          break;
        }
        if (index < 0) throw EFontFormatError("Type 1 Subrs index " + std::to_string(index));
        int64_t length = CountToken(t, "Subrs length");
        t.Next();  // RD
        const uint8_t* data = t.Binary(static_cast<size_t>(length));
        // An index at or beyond count is read and dropped; a repeated index overwrites the earlier
        // entry.
        if (keep && index < count)
          Fsubr[static_cast<size_t>(index)] =
              FLenIV < 0 ? Bytes(data, data + length)
                         : TvnType1Glyphs::Decrypt(data, static_cast<size_t>(length), kCharStringKey);
      }
    } else if (tok == "/CharStrings") {
      int64_t count = CountToken(t, "CharStrings count");
      (void)count;
      while (!t.AtEnd() && t.Next() != "begin") {
      }
      while (!t.AtEnd()) {
        std::string w = t.Next();
        if (w == "end") break;
        if (w.size() < 1 || w[0] != '/') continue;
        std::string name = w.substr(1);
        // A lone "/" token takes the following token as the glyph name.
        if (name.empty()) name = t.Next();  // "/" followed by a delimiter-named glyph
        int64_t length = CountToken(t, "CharStrings length");
        t.Next();  // RD
        const uint8_t* data = t.Binary(static_cast<size_t>(length));
        // The first charstring of a name stays.
        if (!FCharStringsDict.count(name))
          FCharStringsDict.emplace(name, FLenIV < 0 ? Bytes(data, data + length)
                                                    : TvnType1Glyphs::Decrypt(data, static_cast<size_t>(length),
                                                                              kCharStringKey));
        t.Next();  // ND
      }
      // Stops after CharStrings; anything later in the private part is not read.
      return;
    }
  }
}

// Linear search; the first entry of a key answers.
std::string TvnType1PFBHandler::GetFontInfo(const std::string& AKey, const std::string& AAbsent) const {
  for (const auto& [k, v] : FFontinfo)
    if (k == AKey) return v;
  return AAbsent;
}

std::string TvnType1PFBHandler::GetFontName() {
  std::string n = GetFontInfo("FontName");
  return !n.empty() && n[0] == '/' ? n.substr(1) : n;
}

// With an encoding array only that array answers. With a named encoding every name uses the
// StandardEncoding table, and the name counts only when the font has its charstring.
std::string TvnType1PFBHandler::GetGlyphName(uint32_t ACode) const {
  if (FHasEncodingArray) {
    auto it = FEncodings.find(static_cast<int32_t>(ACode));
    return it == FEncodings.end() ? std::string() : it->second;
  }
  if (FNamedEncoding.empty()) return {};
  // A code at or above 0x80000000 turns negative here (0xFFFFFFFF is -1) and selects an unencoded
  // Latin name.
  const int32_t code = static_cast<int32_t>(ACode);
  std::string n = code < 0 ? UnencodedLatinName(code) : code < 256 ? font_tables::kStandardEncoding[code] : "";
  return FCharStringsDict.count(n) ? n : std::string();
}

double TvnType1PFBHandler::Units_per_em() const {
  if (FFontMatrix.size() < 4) return 1000;
  // Example: a FontMatrix scale of 0.001 gives 1/0.0009999999, about 1000.0001, rounded to 1000.
  // The tiny offset keeps a value a hair under n/2 from rounding up.
  double v = FFontMatrix[3] - 1e-10;
  // Zero, negative, NaN or infinite scales fall back to 1000, as does a result outside 1..65536.
  if (!(v > 1e-6) || !std::isfinite(v)) return 1000;
  double upem = std::round(1 / v);
  return upem >= 1 && upem <= 65536 ? upem : 1000;
}

int32_t TvnType1PFBHandler::GetTwoArrLists(TvnPathList& AOut, const std::string& AName) const {
  auto cs = FCharStringsDict.find(AName);
  if (AName.empty() || cs == FCharStringsDict.end()) return 0;
  TvnCharStringContext ctx;
  ctx.Type2 = false;
  ctx.LenIV = FLenIV;
  ctx.Subrs = &Fsubr;
  // Accent composition gives a StandardEncoding code; its low byte picks the name, and a missing
  // charstring makes the lookup fail.
  ctx.FindStandardGlyph = [this](int32_t ACode, Bytes& AOut, const TvnCFFIndex**) {
    auto c = FCharStringsDict.find(font_tables::kStandardEncoding[ACode & 0xFF]);
    if (c == FCharStringsDict.end()) return false;
    AOut = c->second;
    return true;
  };
  TvnType1Glyphs glyphs(std::move(ctx));
  return glyphs.GetTwoArrLists(AOut, cs->second);
}

TvnGlyphDrawingData* TvnType1PFBHandler::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                                TvnFontEncoding) {
  // An empty name returns nullptr without touching the cache.
  if (AName.empty()) return nullptr;
  // Example: 12 pt at 96 dpi gives 16 pixels.
  float scaled = ASize * static_cast<float>(ADpi) / 72.0f;
  // Different sizes and resolutions that give the same scaled size share one cache entry.
  auto key = std::make_pair(AName, scaled);
  auto it = FCache.find(key);
  if (it != FCache.end()) return it->second.get();
  TvnPathList list;
  try {
    GetTwoArrLists(list, AName);
  } catch (const EFontFormatError&) {
    // A damaged charstring loses its glyph, not the font.
    FCache[key] = nullptr;
    return nullptr;
  }
  const double upem = Units_per_em();
  if (FFontMatrix.size() >= 6 && list.Coords.size() % 2 == 0) {
    // A FontMatrix other than a plain scale (condensed or extended faces,
    // slanted or shifted ones): the points go through it, in units of the
    // em its vertical scale gives.
    const double* m = FFontMatrix.data();
    // Plain means a uniform scale without shear or offset; the coordinates then stay in font
    // units.
    bool plain = m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 0 && std::fabs(m[0] - m[3]) <= 1e-9;
    bool finite = true;
    for (int i = 0; i < 6; ++i) finite = finite && std::isfinite(m[i]) && std::fabs(m[i]) < 1e6;
    if (!plain && finite) {
      for (size_t i = 0; i + 1 < list.Coords.size(); i += 2) {
        double x = list.Coords[i], y = list.Coords[i + 1];
        // Example: m = [0.0008 0 0 0.001 0 0] with upem 1000 maps x 500 to 400 and leaves y
        // unchanged.
        list.Coords[i] = (m[0] * x + m[2] * y + m[4]) * upem;
        list.Coords[i + 1] = (m[1] * x + m[3] * y + m[5]) * upem;
      }
    }
  }
  auto outline = TvnType1Glyphs::GetGraphicsPath(list, scaled, static_cast<float>(upem));
  TvnGlyphDrawingData* result = outline.get();
  // The cache owns the outline; the returned pointer stays valid while its entry does.
  FCache[key] = std::move(outline);
  return result;
}

TvnGlyphDrawingData* TvnType1PFBHandler::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                               TvnFontEncoding AEncoding) {
  return GetOutlineForGlyphName(GetGlyphName(ACode), ASize, ADpi, AEncoding);
}

TvnGlyphDrawingData* TvnType1PFBHandler::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                              TvnFontEncoding AEncoding) {
  // The glyph ID is looked up as a character code, exactly like GetOutlineForCharCode.
  return GetOutlineForGlyphName(GetGlyphName(AGlyphId), ASize, ADpi, AEncoding);
}

void TvnType1PFBHandler::Close() {
  // The tables are cleared so a later Parse starts from first values again; each keeps the first
  // definition it sees.
  FFontinfo.clear();
  FNamedEncoding.clear();
  FEncodings.clear();
  FHasEncodingArray = false;
  Fsubr.clear();
  FSubrsSeen = false;
  FCharStringsDict.clear();
}

// Returns a copy of the info pairs in the order the clear text gave them.
TvnFontProperties TvnType1PFBHandler::GetAllProperties() { return FFontinfo; }
