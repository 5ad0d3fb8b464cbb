#pragma once

#include <array>
#include <cstdint>
#include <string>

// The primitives of the PDF standard security handler (ISO 32000-1, 7.6.3):
// MD5 (RFC 1321), RC4 and the 32-byte password padding. They keep no state of
// their own: every context belongs to the caller, so any thread may use them.
// TvnCryptStream inherits them as its class operations.

// MD5 working state, laid out as RFC 1321's MD5_CTX (88 bytes).
struct TvnMD5Context {
  std::array<uint32_t, 4> State{};   // A, B, C, D
  std::array<uint32_t, 2> Count{};   // message length in bits, low word first
  std::array<uint8_t, 64> Buffer{};  // pending input, Count[0]/8 mod 64 bytes of it valid
};
static_assert(sizeof(TvnMD5Context) == 88);

using MD5Digest = std::array<uint8_t, 16>;

// RC4 state: the running permutation and a copy of it as it stood right
// after the key schedule.
struct TvnRC4Data {
  std::array<uint8_t, 256> Key{};
  std::array<uint8_t, 256> OrgKey{};
};
static_assert(sizeof(TvnRC4Data) == 512);

// The padding string of ISO 32000-1, 7.6.3.3, algorithm 2, step a.
inline constexpr std::array<uint8_t, 32> kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

class TvnCryptPrimitives {
 public:
  // RFC 1321, 3.3: the four state words, count 0, buffer zeroed.
  static void MD5Init(TvnMD5Context& AContext);
  // Feeds ALength bytes; may be called any number of times with any lengths.
  static void MD5Update(TvnMD5Context& AContext, const uint8_t* AInput, uint32_t ALength);
  // Pads, appends the bit count and writes the digest; the context is then
  // zeroed (it may have held key material).
  static void MD5Final(TvnMD5Context& AContext, MD5Digest& ADigest);
  // Starts the MD5 of an object's key (ISO 32000-1, 7.6.2, algorithm 1):
  // the AKeyLength (at most 16) bytes of the file key, the three low-order
  // bytes of the object number and the two of the generation, lowest first.
  // The caller finishes it (AES) or takes its digest (RC4).
  static void ObjectKeyMD5(TvnMD5Context& AContext, const uint8_t* AFileKey, int AKeyLength, int32_t AObjNo,
                           int32_t AGenNo);
  // One MD5 block transform (RFC 1321, 3.4) of 64 bytes into AState.
  static void Transform(const uint8_t* ABuffer, std::array<uint32_t, 4>& AState);
  static constexpr uint32_t Rot(uint32_t AValue, int ACount) {
    return (AValue << ACount) | (AValue >> (32 - ACount));
  }

  // Copies ALength bytes from FromArray[FromIndex] to ToArray[ToIndex];
  // nothing when ALength <= 0.
  static void CopyValue(uint8_t* ToArray, const uint8_t* FromArray, int ToIndex, int FromIndex,
                        int ALength);

  // The first min(length, 32) bytes of APassword, then the start of the
  // padding string up to 32 bytes in all.
  static void PasswordPadding(const std::string& APassword, std::array<uint8_t, 32>& ADest);

  // RC4 key schedule; raises ExInvalidKeyLen for a key length outside 1..256.
  static void RC4Init(TvnRC4Data& AData, const uint8_t* AKey, int32_t AKeyLength);
  // Enciphers or deciphers ALength bytes (in place when both pointers are
  // one). Starts with i = j = 0 at every call: one message per key schedule.
  static void RC4Crypt(TvnRC4Data& AData, const uint8_t* AInData, uint8_t* AOutData,
                       int32_t ALength);
};

// Overwrites a byte string's storage before it is released; key material and
// passwords go through this, never through a plain clear().
void SecureWipe(std::string& AValue);
void SecureWipe(void* AData, size_t ALength);
