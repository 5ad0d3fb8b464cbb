/*
 * Reads a CMap program in PostScript syntax through TvnPSTokenizer and answers code lookups from
 * it. The TvnPDCMapParser constructor walks the tokens once: it stores the CIDSystemInfo strings,
 * /WMode and the usecmap name itself, and hands each begin section to ReadRanges, ReadChars or
 * ReadCodeSpaces, which append to lists in file order. Lookups build two indexes on first use, a
 * map of single codes and a segment table over the ranges, so the latest entry wins without
 * rescanning. InheritFrom prepends a base program's lists and drops both indexes so that the next
 * lookup rebuilds them. Bad numbers and oversized programs leave through Fail.
 */
#include "pdf/graphics/vn_pd_cmap_parser.h"

#include <algorithm>
#include <charconv>
#include <queue>
#include <unordered_set>

#include "pdf/graphics/limits.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_stream.h"

namespace {

// Append stops growing a token at this length, and the tokenizer still reads the rest of it, so an
// overlong token ends up cut rather than split into two.
constexpr size_t kMaxTokenLength = 255;

// The byte 0 counts as whitespace, so outside PeekChar's skip it ends a token like a space does.
bool IsWhite(int C) { return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == 32; }

bool IsDelimiter(int C) {
  switch (C) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// Requiring C >= 0 keeps the end-of-data value from counting as regular, so the run loop in
// GetNextToken stops at the end of the stream.
bool IsRegular(int C) { return C >= 0 && !IsWhite(C) && !IsDelimiter(C); }

void Append(std::string& AToken, int C) {
  if (AToken.size() < kMaxTokenLength) AToken += static_cast<char>(C);
}

// Every parse error thrown here carries the "CMap: " prefix.
[[noreturn]] void Fail(const std::string& AWhat) { throw vnMethods::EConvertError("CMap: " + AWhat); }

// A decimal Integer (32 bits), else a conversion error.
int64_t Decimal(std::string_view AToken) {
  // Parsing into 32 bits makes a number out of int32 range fail. The whole token must be consumed,
  // so "12a" fails; from_chars takes a leading '-' but not '+'.
  int32_t v = 0;
  auto r = std::from_chars(AToken.data(), AToken.data() + AToken.size(), v);
  if (r.ec != std::errc() || r.ptr != AToken.data() + AToken.size())
    Fail("'" + std::string(AToken) + "' is not a valid integer value");
  return v;
}

// The hex digits between the brackets of a "<...>" token.
std::string_view HexDigits(std::string_view AToken) {
  // Each bracket is stripped only if present, so a "<41" token cut off by end of data still gives
  // its digits "41".
  if (!AToken.empty() && AToken.front() == '<') AToken.remove_prefix(1);
  if (!AToken.empty() && AToken.back() == '>') AToken.remove_suffix(1);
  return AToken;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The value of at most 8 hex digits; longer or non-hex texts are refused,
// as no code or value of a CMap has more than 4 bytes.
int64_t HexNumber(std::string_view ADigits) {
  // "<>" (empty) and more than kMaxCMapCodeDigits digits both fail; the message quotes at most 16
  // digits.
  if (ADigits.empty() || ADigits.size() > static_cast<size_t>(kMaxCMapCodeDigits))
    Fail("bad hexadecimal code <" + std::string(ADigits.substr(0, 16)) + ">");
  int64_t v = 0;
  for (char c : ADigits) {
    int d = HexValue(c);
    if (d < 0) Fail("bad hexadecimal code <" + std::string(ADigits.substr(0, 16)) + ">");
    // For example, "0a1F" gives 0x0A1F = 2591; upper and lower case digits are both accepted.
    v = v << 4 | d;
  }
  return v;
}

// Any '<' in the token makes it hex, not only a leading one.
bool IsHex(std::string_view AToken) { return AToken.find('<') != std::string_view::npos; }

// A source code: decimal, or all its hex digits.
int64_t SourceCode(std::string_view AToken) {
  return IsHex(AToken) ? HexNumber(HexDigits(AToken)) : Decimal(AToken);
}

// A destination value: decimal, or hex; a destination longer than a code
// (a ligature's several UTF-16 units) keeps its first unit.
int64_t DestinationValue(std::string_view AToken, bool AFirstUnitOnly) {
  // A decimal destination is taken whole and is not cut to a first unit.
  if (!IsHex(AToken)) return Decimal(AToken);
  std::string_view d = HexDigits(AToken);
  // For example, a bfchar destination "<00660066006C>" keeps "0066", giving 0x66. A range
  // destination of up to 8 digits, such as a surrogate pair, stays whole, and a longer one is cut
  // to 4.
  if (AFirstUnitOnly || d.size() > static_cast<size_t>(kMaxCMapCodeDigits)) d = d.substr(0, 4);
  return HexNumber(d);
}

// The UTF-16 units of a hex destination of more than four digits (at most
// kMaxCMapTextUnits of them); empty for a shorter, decimal or bad one.
std::u16string DestinationUnits(std::string_view AToken) {
  std::u16string units;
  if (!IsHex(AToken)) return units;
  std::string_view d = HexDigits(AToken);
  if (d.size() <= 4) return units;
  // Digits are taken in groups of four, and trailing digits that do not fill a group are dropped.
  // For example, "<00660066006C>" gives the three units 0x66, 0x66, 0x6C.
  for (size_t i = 0; i + 4 <= d.size() && units.size() < kMaxCMapTextUnits; i += 4) {
    uint32_t u = 0;
    for (size_t k = i; k < i + 4; ++k) {
      const int v = HexValue(d[k]);
      // A single non-hex digit voids the whole result, so the entry is then treated as having one
      // unit.
      if (v < 0) return {};
      u = u << 4 | uint32_t(v);
    }
    units.push_back(char16_t(u));
  }
  return units;
}

}  // namespace

// ---------------------------------------------------------------------------
// TvnPSTokenizer

int TvnPSTokenizer::ReadChar() { return FStream->GetChar(); }

// Called only while collecting a run of regular bytes. After one 0 the next byte is returned as it
// is, so a second 0 in a row is seen as whitespace and ends the token.
int TvnPSTokenizer::PeekChar() {
  int c = FStream->LookChar();
  if (c == 0) {
    // A single 0 byte inside a token is dropped (files written as
    // UTF-16 by mistake); the 0 is consumed.
    FStream->GetChar();
    int next = FStream->LookChar();
    return next;
  }
  return c;
}

bool TvnPSTokenizer::GetNextToken(std::string& AToken) {
  AToken.clear();
  int c;
  for (;;) {
    c = ReadChar();
    if (c < 0) return false;
    if (IsWhite(c)) continue;
    // A comment that runs to the end of data ends tokenizing with no token.
    if (c == '%') {
      while (c >= 0 && c != 10 && c != 13) c = ReadChar();
      if (c < 0) return false;
      continue;
    }
    break;
  }
  Append(AToken, c);
  // The string ends at the first ')' that is not right after a backslash. Nested parentheses are
  // not counted, so "(a(b)c)" ends after "b)".
  if (c == '(') {
    int prev = c;
    while ((c = ReadChar()) >= 0) {
      Append(AToken, c);
      if (c == ')' && prev != '\\') break;
      prev = c;
    }
  } else if (c == '[' || c == ']') {
    // one byte
  } else if (c == '<') {
    // Whitespace inside the brackets is dropped, so "<00 41>" becomes "<0041>". Data that ends
    // before '>' gives the bytes read so far.
    while ((c = ReadChar()) >= 0) {
      if (IsWhite(c)) continue;
      Append(AToken, c);
      if (c == '>') break;
    }
  } else {
    while (IsRegular(c = PeekChar())) Append(AToken, ReadChar());
  }
  return true;
}

// ---------------------------------------------------------------------------
// TvnPDCMapParser

TvnPDCMapParser::TvnPDCMapParser(TvnStream* AStream) {
  // With a null stream the parser stays empty: lookups answer -1 and no code spaces are declared.
  if (!AStream) return;
  TvnPSTokenizer tokenizer(AStream);
  std::string token, previous, value;
  // ReadChars sets FEndCMAP when it meets endcmap inside a char section, which ends this loop too.
  while (!FEndCMAP && tokenizer.GetNextToken(token)) {
    if (token == "endcmap") break;
    if (token == "/Registry") {
      // The raw next token is stored, such as "(Adobe)"; the parentheses are removed after the
      // loop.
      tokenizer.GetNextToken(FRegistry);
    } else if (token == "/Ordering") {
      tokenizer.GetNextToken(FOrdering);
    } else if (token == "/Supplement") {
      tokenizer.GetNextToken(FSupplement);
    } else if (token == "/WMode") {
      tokenizer.GetNextToken(value);
      // A /WMode value that is not a decimal integer throws a conversion error.
      FWMode = static_cast<int32_t>(Decimal(value));
    } else if (token == "begincidrange" || token == "beginbfrange") {
      ReadRanges(tokenizer);
    } else if (token == "begincidchar" || token == "beginbfchar") {
      ReadChars(tokenizer);
    } else if (token == "begincodespacerange") {
      ReadCodeSpaces(tokenizer);
    } else if (token == "usecmap" && previous.size() > 1 && previous[0] == '/') {
      FUseCMap = previous.substr(1);
    }
    previous = token;
  }
  // Every parenthesis is removed, inner ones included. Supplement is kept as it was read.
  for (std::string* s : {&FRegistry, &FOrdering})
    s->erase(std::remove_if(s->begin(), s->end(), [](char c) { return c == '(' || c == ')'; }), s->end());
}

void TvnPDCMapParser::CheckEntryCount() const {
  // Checked before each push with >=, so the two lists together stay below kMaxCMapEntries.
  if (FCIDList.size() + FCodeList.size() >= kMaxCMapEntries) Fail("too many entries");
}

void TvnPDCMapParser::ReadRanges(TvnPSTokenizer& ATokenizer) {
  std::string t, high, dest;
  while (ATokenizer.GetNextToken(t)) {
    // A section ends at any of the three end keywords, or at end of data when a token is missing.
    if (t == "endcidrange" || t == "endbfrange" || t == "endcodespacerange") return;
    if (!ATokenizer.GetNextToken(high)) return;
    const int64_t lo = SourceCode(t);
    const int64_t hi = SourceCode(high);
    // A high code written with two hex digits, such as "<20> <7E>", also records the pair as a
    // one-byte range for IsSingleByteCodeRange.
    if (IsHex(high) && HexDigits(high).size() == 2) FCodeSpaceRangeList.push_back({hi, lo, 0});
    if (!ATokenizer.GetNextToken(dest)) return;
    // Array form: "<10> <12> [<41> <42> <43>]" makes one single-code range per value, counting up
    // from low: 0x10→0x41, 0x11→0x42, 0x12→0x43.
    if (dest == "[") {
      // One value per code: low, low + 1, ...
      int64_t c = lo;
      while (ATokenizer.GetNextToken(dest) && dest != "]") {
        CheckEntryCount();
        FCIDList.push_back({c, c, DestinationValue(dest, false)});
        ++c;
      }
    } else {
      CheckEntryCount();
      // Here "<0020> <007E> 1" maps codes 0x20 to 0x7E onto 1 to 95. The fields are CIDEnd = hi,
      // CIDStart = lo, Code = destination.
      FCIDList.push_back({hi, lo, DestinationValue(dest, false)});
    }
  }
}

void TvnPDCMapParser::ReadChars(TvnPSTokenizer& ATokenizer) {
  std::string t, dest;
  while (ATokenizer.GetNextToken(t)) {
    // The keyword is matched anywhere in the token. An endcmap seen here also stops the
    // constructor.
    if (t.find("endcmap") != std::string::npos) {
      FEndCMAP = true;
      return;
    }
    if (t.find("endcidchar") != std::string::npos || t.find("endbfchar") != std::string::npos) return;
    const int64_t source = SourceCode(t);
    if (!ATokenizer.GetNextToken(dest)) return;
    // A glyph-name destination (encoding CMaps may map to names) carries no
    // value of ours: the entry is left out.
    if (!dest.empty() && dest[0] == '/') continue;
    CheckEntryCount();
    // The source code is stored in CID and its value in Code. The value keeps only the first unit,
    // so a ligature entry still gives a one-unit answer through GetCode.
    FCodeList.push_back({DestinationValue(dest, true), source});
    // A later entry for the same code wins, its units too.
    if (std::u16string units = DestinationUnits(dest); units.size() > 1)
      FTexts[source] = std::move(units);
    else
      FTexts.erase(source);
  }
}

void TvnPDCMapParser::ReadCodeSpaces(TvnPSTokenizer& ATokenizer) {
  std::string lo, hi;
  while (ATokenizer.GetNextToken(lo) && lo != "endcodespacerange") {
    if (!ATokenizer.GetNextToken(hi) || hi == "endcodespacerange") return;
    std::string_view dl = HexDigits(lo), dh = HexDigits(hi);
    // A pair that is no code space (decimal, odd or mismatched lengths) is
    // ignored: the code lengths then come from the other pairs.
    if (!IsHex(lo) || !IsHex(hi) || dl.size() != dh.size() || dl.size() % 2 != 0 || dl.empty() ||
        dl.size() > static_cast<size_t>(kMaxCMapCodeDigits))
      continue;
    if (FCodeSpaces.size() >= kMaxCMapEntries) Fail("too many entries");
    // For example, "<8140> <9FFC>" gives Low 0x8140, High 0x9FFC and Bytes 2; the byte count is
    // half the digit count.
    FCodeSpaces.push_back({static_cast<uint32_t>(HexNumber(dl)), static_cast<uint32_t>(HexNumber(dh)),
                           static_cast<int>(dl.size() / 2)});
  }
}

// A sweep over the range bounds: between two consecutive bounds the set of
// ranges holding a code is fixed, and the one latest in the list wins.
void TvnPDCMapParser::BuildRangeIndex() const {
  // Given ranges A = 0x00..0xFF (index 0) and B = 0x41..0x5A (index 1), the segments come out as
  // {0x00, 0}, {0x41, 1}, {0x5B, 0}, {0x100, -1}.
  FRangeIndex.clear();
  struct TEvent {
    int64_t At;
    bool Start;
    int64_t Index;
  };
  std::vector<TEvent> events;
  events.reserve(FCIDList.size() * 2);
  for (size_t i = 0; i < FCIDList.size(); ++i) {
    const TvnCIDRange& r = FCIDList[i];
    // Inverted ranges are skipped and never win.
    if (r.CIDStart > r.CIDEnd) continue;
    events.push_back({r.CIDStart, true, static_cast<int64_t>(i)});
    // The end event sits one past CIDEnd, so a segment's start is inclusive and the range stops
    // holding codes from there.
    events.push_back({r.CIDEnd + 1, false, static_cast<int64_t>(i)});
  }
  // The order among equal positions does not matter: all events at one position are applied before
  // the winner is chosen.
  std::sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.At < b.At; });
  // A max-heap of range indexes puts the latest range on top; ended ranges are only marked here
  // and popped once they reach the top.
  std::priority_queue<int64_t> active;
  std::vector<bool> ended(FCIDList.size(), false);
  for (size_t e = 0; e < events.size();) {
    const int64_t at = events[e].At;
    for (; e < events.size() && events[e].At == at; ++e) {
      if (events[e].Start)
        active.push(events[e].Index);
      else
        ended[events[e].Index] = true;
    }
    while (!active.empty() && ended[active.top()]) active.pop();
    const int64_t winner = active.empty() ? -1 : active.top();
    // A new segment is added only when the winner changes, so neighbouring positions with the same
    // winner merge.
    if (FRangeIndex.empty() || FRangeIndex.back().Winner != winner) FRangeIndex.push_back({at, winner});
  }
  FRangeIndexBuilt = true;
}

int64_t TvnPDCMapParser::GetCID(int64_t ACode) const {
  if (!FRangeIndexBuilt) BuildRangeIndex();
  // upper_bound finds the first segment starting after the code, so the one before it holds the
  // code. With the example above, 0x45 falls in {0x41, 1} and gives 0x45 - 0x41 + B.Code.
  auto it = std::upper_bound(FRangeIndex.begin(), FRangeIndex.end(), ACode,
                             [](int64_t c, const TSegment& s) { return c < s.Start; });
  // A code below the first segment's start is not in any range.
  if (it == FRangeIndex.begin()) return -1;
  const int64_t winner = std::prev(it)->Winner;
  if (winner < 0) return -1;
  const TvnCIDRange& r = FCIDList[static_cast<size_t>(winner)];
  return ACode - r.CIDStart + r.Code;
}

int64_t TvnPDCMapParser::GetCode(int64_t ACode) const {
  if (!FCodeIndexBuilt) {
    FCodeIndex.clear();
    // The index is keyed by source code; single codes are looked up before any range.
    for (const TvnCIDCode& e : FCodeList) FCodeIndex[e.CID] = e.Code;  // the last entry wins
    FCodeIndexBuilt = true;
  }
  if (auto it = FCodeIndex.find(ACode); it != FCodeIndex.end()) return it->second;
  return GetCID(ACode);
}

std::u16string TvnPDCMapParser::GetText(int64_t ACode) const {
  auto it = FTexts.find(ACode);
  return it == FTexts.end() ? std::u16string() : it->second;
}

std::vector<int64_t> TvnPDCMapParser::CodesOf(int64_t AValue, size_t AMax) const {
  // Candidates from every entry that can give the value; a later entry
  // may have taken the code over, so each is looked up again.
  std::vector<int64_t> out;
  auto take = [&](int64_t ACode) {
    // A code is kept only if its current value really is AValue, it has no several-unit text and
    // it is not already in the list.
    if (GetCode(ACode) == AValue && GetText(ACode).empty() && std::find(out.begin(), out.end(), ACode) == out.end())
      out.push_back(ACode);
  };
  for (const TvnCIDCode& e : FCodeList) {
    // AMax is checked before each entry, so scanning stops once the list is full; the result is
    // sorted only after collection.
    if (out.size() >= AMax) break;
    if (e.Code == AValue) take(e.CID);
  }
  for (const TvnCIDRange& r : FCIDList) {
    if (out.size() >= AMax) break;
    // Each range can yield at most one code. For example, with a range starting at 0x20 and Code
    // 1, the value 5 gives the candidate 0x24.
    if (r.CIDEnd >= r.CIDStart && AValue >= r.Code && AValue - r.Code <= r.CIDEnd - r.CIDStart)
      take(r.CIDStart + (AValue - r.Code));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool TvnPDCMapParser::IsSingleByteCodeRange(int64_t ACode) const {
  // The two-digit bfrange and cidrange pairs count as one-byte ranges as well as the declared
  // one-byte code spaces.
  for (const TvnCIDRange& r : FCodeSpaceRangeList)
    if (r.CIDStart <= ACode && ACode <= r.CIDEnd) return true;
  for (const TvnCodeSpaceRange& r : FCodeSpaces)
    if (r.Bytes == 1 && r.Low <= ACode && ACode <= r.High) return true;
  return false;
}

int TvnPDCMapParser::MatchCodeSpace(std::string_view ABytes, size_t AIndex, uint32_t& ACode) const {
  if (FCodeSpaces.empty() || AIndex >= ABytes.size()) return 0;
  uint32_t code = 0;
  // Lengths are tried shortest first, and within one length the first range in list order wins.
  for (int len = 1; len <= 4 && AIndex + len <= ABytes.size(); ++len) {
    code = code << 8 | static_cast<uint8_t>(ABytes[AIndex + len - 1]);
    for (const TvnCodeSpaceRange& r : FCodeSpaces) {
      if (r.Bytes != len) continue;
      bool inside = true;
      // Byte-wise: each byte of the code lies between the matching bytes of
      // the range's bounds.
      for (int i = 0; i < len && inside; ++i) {
        const int shift = 8 * (len - 1 - i);
        const uint32_t b = code >> shift & 0xFF;
        inside = (r.Low >> shift & 0xFF) <= b && b <= (r.High >> shift & 0xFF);
      }
      if (inside) {
        ACode = code;
        return len;
      }
    }
  }
  return 0;
}

int TvnPDCMapParser::UnmatchedCodeLength(uint8_t AFirstByte) const {
  int best = 0, shortest = 0;
  for (const TvnCodeSpaceRange& r : FCodeSpaces) {
    const int shift = 8 * (r.Bytes - 1);
    // Only the first byte of each range's bounds is compared. With the spaces above, 0xA0 fits
    // neither, so the answer falls back to the shortest length, 1.
    if ((r.Low >> shift & 0xFF) <= AFirstByte && AFirstByte <= (r.High >> shift & 0xFF))
      best = best == 0 ? r.Bytes : std::min(best, r.Bytes);
    shortest = shortest == 0 ? r.Bytes : std::min(shortest, r.Bytes);
  }
  if (best) return best;
  return shortest ? shortest : 1;
}

void TvnPDCMapParser::InheritFrom(const TvnPDCMapParser& ABase) {
  // The combined size is checked before anything is inserted, so a base that is too large throws
  // and leaves this parser as it was.
  if (ABase.FCIDList.size() + ABase.FCodeList.size() + FCIDList.size() + FCodeList.size() >= kMaxCMapEntries)
    Fail("too many entries");
  // The base's entries go in front, so in the range sweep and in the last-wins code map this
  // program's own entries come later and win.
  FCIDList.insert(FCIDList.begin(), ABase.FCIDList.begin(), ABase.FCIDList.end());
  // The base's units serve the codes this program does not map itself.
  if (!ABase.FTexts.empty()) {
    std::unordered_set<int64_t> own;
    // Own texts are already in FTexts, and emplace never overwrites them. Codes this program maps
    // to one unit are excluded so that the base's ligature cannot override them.
    for (const TvnCIDCode& c : FCodeList) own.insert(c.CID);
    for (const auto& [code, units] : ABase.FTexts)
      if (!own.count(code)) FTexts.emplace(code, units);
  }
  FCodeList.insert(FCodeList.begin(), ABase.FCodeList.begin(), ABase.FCodeList.end());
  FCodeSpaceRangeList.insert(FCodeSpaceRangeList.begin(), ABase.FCodeSpaceRangeList.begin(),
                             ABase.FCodeSpaceRangeList.end());
  FCodeSpaces.insert(FCodeSpaces.begin(), ABase.FCodeSpaces.begin(), ABase.FCodeSpaces.end());
  if (FRegistry.empty()) FRegistry = ABase.FRegistry;
  if (FOrdering.empty()) FOrdering = ABase.FOrdering;
  if (FSupplement.empty()) FSupplement = ABase.FSupplement;
  // The lists changed, so both indexes are rebuilt at the next lookup.
  FCodeIndexBuilt = false;
  FRangeIndexBuilt = false;
}
