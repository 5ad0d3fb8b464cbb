#pragma once

#include <cstdint>
#include "pdf/objects/vn_types.h"

#include "pdf/objects/vn_crypt_primitives.h"

enum TvnxAESCipherMode : uint8_t { cmPDF };

// AES-128 in CBC mode as the AESV2 crypt filter uses it (ISO 32000-1,
// 7.6.2): a 16-byte initialisation vector in front of the data and PKCS #5
// padding at its end. The object key is the MD5 digest of the object's key
// material followed by "sAlT"; the caller hands over the MD5 state after the
// material (file key, object and generation number) has been fed.
// Class operations only; no state is kept between calls, so any thread may
// use them at once. The cipher itself is OpenSSL's.
class TvnxAESCrypt {
 public:
  // Deciphers one object's data. Input shorter than the initialisation
  // vector deciphers to nothing; the padding count of the last byte is
  // taken off (never more than there is); a last byte that is no padding
  // count (0 or above 16) leaves the data as deciphered.
  static void DecryptBytes(const Bytes& AInputBytes,
                           Bytes& AOutputBytes, const TvnMD5Context& AMD5Data,
                           uint16_t AKeyBits, TvnxAESCipherMode ACipherMode);
  // Enciphers one object's data: the AES image of a zero block as the
  // initialisation vector, then the PKCS #5 padded data in CBC mode.
  static void EncryptBytes(const Bytes& AInputBytes,
                           Bytes& AOutputBytes, const TvnMD5Context& AMD5Data,
                           uint16_t AKeyBits, TvnxAESCipherMode ACipherMode);

  // The AES-128 object key: MD5 of the state's material and "sAlT".
  static void ObjectKey(const TvnMD5Context& AMD5Data, MD5Digest& AKey);

  // The same two operations under a ready key of AKeyBits (128 or 256:
  // 16 or 32 bytes; the AESV3 filter uses the 32-byte file key as it is).
  static void DecryptWithKey(const uint8_t* AKey, const Bytes& AInputBytes, Bytes& AOutputBytes,
                             uint16_t AKeyBits = 128);
  static void EncryptWithKey(const uint8_t* AKey, const Bytes& AInputBytes, Bytes& AOutputBytes,
                             uint16_t AKeyBits = 128);
  // Plain AES-CBC over whole blocks (ALength a multiple of 16), no padding:
  // the block cipher and chaining that the two rest on. A null AIv is a
  // zero vector.
  static void CipherBlocks(bool AEncrypt, const uint8_t* AKey, const uint8_t* AIv,
                           const uint8_t* AIn, uint8_t* AOut, size_t ALength, uint16_t AKeyBits = 128);
};
