/*
 * Decodes and encodes the two ASCII filters. Each decoder core pulls characters through its
 * InputBuffer, skips PDF white space, and fills the caller's buffer until the buffer is full or an
 * end marker or the end of input sets FEof; after that, Decode answers 0 until Restart.
 * Ascii85Core keeps one decoded group of up to four bytes in FBinaryIn and hands it out across
 * calls through FIndex. The encoders build the whole text at once.
 */
#include "pdf/filters/ascii_cores.h"

namespace pdf_filters {

namespace {

// A character that is not a hexadecimal digit counts as 0, so bad input never stops decoding.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

int AsciiHexCore::NextNonBlank() {
  int c;
  do c = FIn.Next();
  while (c >= 0 && IsPdfWhiteSpace(c));
  return c;
}

size_t AsciiHexCore::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max && !FEof) {
    int first = NextNonBlank();
    if (first < 0 || first == '>') {
      FEof = true;
      break;
    }
    // An odd last digit is completed with 0: "4>" gives the byte 0x40 and ends the data.
    int second = NextNonBlank();
    if (second < 0 || second == '>') {
      FEof = true;
      second = '0';
    }
    dst[done++] = static_cast<uint8_t>(HexValue(first) * 16 + HexValue(second));
  }
  return done;
}

int Ascii85Core::NextNonBlank() {
  int c;
  do c = FIn.Next();
  while (c >= 0 && IsPdfWhiteSpace(c));
  return c;
}

bool Ascii85Core::NextGroup() {
  FIndex = 0;
  Fn = 0;
  if (FEof) return false;
  int c = NextNonBlank();
  if (c < 0 || c == '~') {
    FEof = true;
    return false;
  }
  if (c == 'z') {
    FBinaryIn[0] = FBinaryIn[1] = FBinaryIn[2] = FBinaryIn[3] = 0;
    Fn = 4;
    return true;
  }
  // The missing characters of a final group are padded with 'u' (digit 84), which rounds the value
  // up so that the kept leading bytes come out right. Three characters give two bytes; a lone
  // character gives none and ends the output.
  int chars[5] = {c, 'u', 'u', 'u', 'u'};
  int count = 1;
  while (count < 5) {
    c = NextNonBlank();
    if (c < 0 || c == '~') {
      FEof = true;
      break;
    }
    chars[count++] = c;
  }
  uint32_t value = 0;
  for (int i = 0; i < 5; ++i) value = value * 85u + static_cast<uint32_t>(chars[i] - 33);
  for (int i = 0; i < 4; ++i) FBinaryIn[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  Fn = count - 1;
  return Fn > 0;
}

size_t Ascii85Core::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max) {
    if (FIndex >= Fn && !NextGroup()) break;
    while (FIndex < Fn && done < max) dst[done++] = FBinaryIn[FIndex++];
  }
  return done;
}

std::string EncodeAsciiHex(std::string_view AData) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(AData.size() * 2 + AData.size() / 64 + 1);
  for (size_t i = 0; i < AData.size(); ++i) {
    // Each 64 bytes make a line of 128 digits, so 130 bytes get two CRs, before bytes 64 and 128.
    if (i > 0 && i % 64 == 0) out.push_back('\r');
    uint8_t b = static_cast<uint8_t>(AData[i]);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  out.push_back('>');
  return out;
}

std::string EncodeAscii85(std::string_view AData) {
  std::string out;
  out.reserve(AData.size() / 4 * 5 + 8);
  size_t i = 0;
  auto group = [&out](uint32_t v, int chars) {
    char c[5];
    for (int k = 4; k >= 0; --k) {
      c[k] = static_cast<char>(v % 85 + 33);
      v /= 85;
    }
    out.append(c, static_cast<size_t>(chars));
  };
  for (; i + 4 <= AData.size(); i += 4) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(AData[i + k]);
    if (v == 0) {
      out.push_back('z');
    } else {
      group(v, 5);
    }
  }
  if (size_t rest = AData.size() - i) {
    // A final partial group: the bytes padded with zeros, n + 1 characters.
    uint32_t v = 0;
    // A partial group is never written as "z", even when its bytes are all zero.
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | (k < rest ? static_cast<uint8_t>(AData[i + k]) : 0u);
    group(v, static_cast<int>(rest) + 1);
  }
  out += "~>";
  return out;
}

}  // namespace pdf_filters
