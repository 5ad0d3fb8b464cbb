/*
 * Implements the handler's primitives as routines over state the caller owns. MD5 runs as init,
 * any number of updates and a final call: each update adds to a partial 64-byte block in Buffer
 * and hands every full block to Transform. RC4 runs as a key schedule followed by keystream
 * passes. PasswordPadding builds the fixed 32-byte password form, and ObjectKeyMD5 starts the MD5
 * of an object's key. Scratch data that held key or message bytes is wiped through
 * OPENSSL_cleanse.
 */
#include "pdf/objects/vn_crypt_primitives.h"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>

#include "pdf/objects/stream_exceptions.h"

namespace {

// RFC 1321, 3.4: the sine table T[i] = floor(2^32 * abs(sin(i + 1))) and the
// per-round shift amounts.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// 0x80 then zeros: the MD5 message padding (RFC 1321, 3.1).
constexpr uint8_t kMD5Padding[64] = {0x80};

// Writes each 32-bit word as four bytes, lowest first, so ACount words fill 4 * ACount bytes of
// AOut; MD5Final uses it for the bit count and for the digest.
void EncodeWords(uint8_t* AOut, const uint32_t* AIn, size_t ACount) {
  for (size_t i = 0; i < ACount; ++i) {
    AOut[4 * i] = static_cast<uint8_t>(AIn[i]);
    AOut[4 * i + 1] = static_cast<uint8_t>(AIn[i] >> 8);
    AOut[4 * i + 2] = static_cast<uint8_t>(AIn[i] >> 16);
    AOut[4 * i + 3] = static_cast<uint8_t>(AIn[i] >> 24);
  }
}

}  // namespace

void TvnCryptPrimitives::MD5Init(TvnMD5Context& AContext) {
  AContext.State = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  AContext.Count = {0, 0};
  AContext.Buffer.fill(0);
}

void TvnCryptPrimitives::Transform(const uint8_t* ABuffer, std::array<uint32_t, 4>& AState) {
  uint32_t x[16];
  // MD5 reads the block as sixteen little-endian words whatever the host order: bytes 01 02 03 04
  // give 0x04030201.
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(ABuffer[4 * i]) | (uint32_t(ABuffer[4 * i + 1]) << 8) |
           (uint32_t(ABuffer[4 * i + 2]) << 16) | (uint32_t(ABuffer[4 * i + 3]) << 24);
  }
  uint32_t a = AState[0], b = AState[1], c = AState[2], d = AState[3];
  for (int i = 0; i < 64; ++i) {
    // Each group of 16 steps has its own mixing function, word order and row of kShift; step 17
    // falls in round 1 and takes x[(5*17+1)%16] = x[6].
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0: f = (b & c) | (~b & d); k = i; break;
      case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
    }
    // The four working words rotate one place per step; only b takes the new value, and the old d
    // becomes a.
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rot(a + f + kSine[i] + x[k], kShift[round][i % 4]);
    a = t;
  }
  // The block's result is added onto the chaining state rather than replacing it, so each block
  // depends on every block before it.
  AState[0] += a;
  AState[1] += b;
  AState[2] += c;
  AState[3] += d;
  OPENSSL_cleanse(x, sizeof(x));
}

void TvnCryptPrimitives::MD5Update(TvnMD5Context& AContext, const uint8_t* AInput,
                                   uint32_t ALength) {
  if (ALength == 0) return;
  // The bytes already pending in Buffer: the byte count modulo 64, taken from the low bit-count
  // word.
  uint32_t index = (AContext.Count[0] >> 3) & 0x3F;
  // The bit count is 64 bits wide, kept as two words.
  const uint32_t bitsLow = ALength << 3;
  AContext.Count[0] += bitsLow;
  // A wrap of the low word carries into the high word, and the bits that ALength << 3 shifts out
  // come back through ALength >> 29. For example, an ALength of 0x20000000 adds 0 to the low word
  // and 1 to the high word.
  if (AContext.Count[0] < bitsLow) ++AContext.Count[1];
  AContext.Count[1] += ALength >> 29;

  const uint32_t partLen = 64 - index;
  uint32_t i = 0;
  // Once the input completes the pending block, that block is hashed from Buffer, whole blocks are
  // hashed straight from AInput, and the rest starts a fresh buffer. With 10 bytes pending and 150
  // added, 54 bytes fill the buffer, bytes 54..117 form one block, and 32 bytes are left.
  if (ALength >= partLen) {
    std::memcpy(&AContext.Buffer[index], AInput, partLen);
    Transform(AContext.Buffer.data(), AContext.State);
    for (i = partLen; i + 63 < ALength; i += 64) Transform(AInput + i, AContext.State);
    index = 0;
  }
  // Otherwise the input is only appended after the index bytes already pending.
  if (ALength > i) std::memcpy(&AContext.Buffer[index], AInput + i, ALength - i);
}

void TvnCryptPrimitives::MD5Final(TvnMD5Context& AContext, MD5Digest& ADigest) {
  uint8_t bits[8];
  // The bit count is taken before padding because the padding updates raise Count.
  EncodeWords(bits, AContext.Count.data(), 2);
  const uint32_t index = (AContext.Count[0] >> 3) & 0x3F;
  // Padding stops 8 bytes short of a block boundary so that the count completes the block. With 20
  // bytes pending the pad is 36 bytes; with 60 pending it is 60, spilling into the next block.
  const uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(AContext, kMD5Padding, padLen);
  MD5Update(AContext, bits, 8);
  // The last update ends exactly on a block boundary, so State already holds the digest.
  EncodeWords(ADigest.data(), AContext.State.data(), 4);
  OPENSSL_cleanse(&AContext, sizeof(AContext));
}

void TvnCryptPrimitives::CopyValue(uint8_t* ToArray, const uint8_t* FromArray, int ToIndex,
                                   int FromIndex, int ALength) {
  if (ALength <= 0) return;
  // memmove keeps overlapping ranges within one array correct.
  std::memmove(ToArray + ToIndex, FromArray + FromIndex, static_cast<size_t>(ALength));
}

void TvnCryptPrimitives::PasswordPadding(const std::string& APassword,
                                         std::array<uint8_t, 32>& ADest) {
  // A password longer than 32 bytes is cut; a 5-byte password takes the first 27 padding bytes,
  // and an empty one the whole padding string.
  const size_t used = std::min<size_t>(APassword.size(), 32);
  std::memcpy(ADest.data(), APassword.data(), used);
  std::memcpy(ADest.data() + used, kPasswordPadding.data(), 32 - used);
}

void TvnCryptPrimitives::RC4Init(TvnRC4Data& AData, const uint8_t* AKey, int32_t AKeyLength) {
  if (AKeyLength < 1 || AKeyLength > 256) throw StreamExceptions::ExInvalidKeyLen("RC4: Invalid key length");
  // Starts from the identity permutation. Each swap mixes in the key byte at i modulo the key
  // length, and j wraps at 256 through uint8_t arithmetic.
  for (int i = 0; i < 256; ++i) AData.Key[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + AData.Key[i] + AKey[i % AKeyLength]);
    std::swap(AData.Key[i], AData.Key[j]);
  }
  // RC4Crypt changes Key in place; OrgKey keeps the permutation as scheduled.
  AData.OrgKey = AData.Key;
}

void TvnCryptPrimitives::RC4Crypt(TvnRC4Data& AData, const uint8_t* AInData, uint8_t* AOutData,
                                  int32_t ALength) {
  // i and j restart at 0 on each call while the permutation in AData.Key carries over between
  // calls.
  uint8_t i = 0, j = 0;
  auto& s = AData.Key;
  for (int32_t n = 0; n < ALength; ++n) {
    // i is incremented before use, so the first byte uses s[1]; uint8_t arithmetic keeps both
    // indices and s[i] + s[j] within 0..255.
    ++i;
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    AOutData[n] = AInData[n] ^ s[static_cast<uint8_t>(s[i] + s[j])];
  }
}

void SecureWipe(void* AData, size_t ALength) {
  // Null or zero length does nothing, so an empty buffer may be passed.
  if (AData != nullptr && ALength != 0) OPENSSL_cleanse(AData, ALength);
}

void SecureWipe(std::string& AValue) {
  // Wipe the whole allocation, not only the bytes in use: earlier, longer
  // contents may still lie past the end.
  AValue.resize(AValue.capacity());
  SecureWipe(AValue.data(), AValue.size());
  AValue.clear();
}

void TvnCryptPrimitives::ObjectKeyMD5(TvnMD5Context& AContext, const uint8_t* AFileKey, int AKeyLength,
                                      int32_t AObjNo, int32_t AGenNo) {
  // Clamping to 16 keeps the 21-byte material (16 + 3 + 2) in bounds; a 5-byte key gives 10 bytes
  // hashed.
  const int n = std::clamp(AKeyLength, 0, 16);
  uint8_t material[21];
  std::copy_n(AFileKey, n, material);
  // Object number 0x012345 is stored as 45 23 01; any higher bytes are dropped.
  material[n] = static_cast<uint8_t>(AObjNo);
  material[n + 1] = static_cast<uint8_t>(AObjNo >> 8);
  material[n + 2] = static_cast<uint8_t>(AObjNo >> 16);
  material[n + 3] = static_cast<uint8_t>(AGenNo);
  material[n + 4] = static_cast<uint8_t>(AGenNo >> 8);
  MD5Init(AContext);
  MD5Update(AContext, material, static_cast<uint32_t>(n + 5));
  // The material holds file-key bytes, so it is wiped once hashed.
  SecureWipe(material, sizeof(material));
}
