#include "pdf/objects/vnx_aes_crypt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

#include "pdf/objects/stream_exceptions.h"

namespace {

constexpr size_t kBlock = 16;
// ISO 32000-1, 7.6.2, algorithm 1, step b: the bytes "sAlT".
constexpr uint8_t kSalt[4] = {0x73, 0x41, 0x6C, 0x54};

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// One AES-128 run over whole blocks, without OpenSSL's own padding. ECB
// serves the single-block steps of ciphertext stealing and the zero-block
// initialisation vector; CBC the bulk of the data.
void Run(const EVP_CIPHER* ACipher, bool AEncrypt, const uint8_t* AKey, const uint8_t* AIv,
         const uint8_t* AIn, uint8_t* AOut, size_t ALength) {
  if (ALength == 0) return;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int outLen = 0;
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), ACipher, nullptr, AKey, AIv, AEncrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      ALength > static_cast<size_t>(INT32_MAX) ||
      EVP_CipherUpdate(ctx.get(), AOut, &outLen, AIn, static_cast<int>(ALength)) != 1 ||
      static_cast<size_t>(outLen) != ALength) {
    throw StreamExceptions::ExInvalidStream("AES: cipher failure");
  }
}

const EVP_CIPHER* Cbc(uint16_t AKeyBits) { return AKeyBits == 256 ? EVP_aes_256_cbc() : EVP_aes_128_cbc(); }
const EVP_CIPHER* Ecb(uint16_t AKeyBits) { return AKeyBits == 256 ? EVP_aes_256_ecb() : EVP_aes_128_ecb(); }

}  // namespace

void TvnxAESCrypt::ObjectKey(const TvnMD5Context& AMD5Data, MD5Digest& AKey) {
  TvnMD5Context ctx = AMD5Data;
  TvnCryptPrimitives::MD5Update(ctx, kSalt, sizeof(kSalt));
  TvnCryptPrimitives::MD5Final(ctx, AKey);
}

void TvnxAESCrypt::CipherBlocks(bool AEncrypt, const uint8_t* AKey, const uint8_t* AIv,
                                const uint8_t* AIn, uint8_t* AOut, size_t ALength, uint16_t AKeyBits) {
  if (ALength % kBlock != 0) throw StreamExceptions::ExInvalidStream("AES: partial block");
  static const uint8_t kZero[kBlock] = {};
  Run(Cbc(AKeyBits), AEncrypt, AKey, AIv ? AIv : kZero, AIn, AOut, ALength);
}

void TvnxAESCrypt::DecryptBytes(const Bytes& AInputBytes, Bytes& AOutputBytes,
                                const TvnMD5Context& AMD5Data, uint16_t AKeyBits,
                                TvnxAESCipherMode ACipherMode) {
  AOutputBytes.clear();
  if (ACipherMode != cmPDF) return;
  MD5Digest key;
  ObjectKey(AMD5Data, key);
  DecryptWithKey(key.data(), AInputBytes, AOutputBytes);
  SecureWipe(key.data(), key.size());
}

void TvnxAESCrypt::EncryptBytes(const Bytes& AInputBytes, Bytes& AOutputBytes,
                                const TvnMD5Context& AMD5Data, uint16_t AKeyBits,
                                TvnxAESCipherMode ACipherMode) {
  AOutputBytes.clear();
  if (ACipherMode != cmPDF) return;
  MD5Digest key;
  ObjectKey(AMD5Data, key);
  EncryptWithKey(key.data(), AInputBytes, AOutputBytes);
  SecureWipe(key.data(), key.size());
}

void TvnxAESCrypt::DecryptWithKey(const uint8_t* AKey, const Bytes& AInputBytes,
                                  Bytes& AOutputBytes, uint16_t AKeyBits) {
  AOutputBytes.clear();
  // Too short to hold the initialisation vector: nothing to decipher. The
  // object keeps an empty value rather than failing as a whole.
  if (AInputBytes.size() < kBlock) return;

  const uint8_t* iv = AInputBytes.data();
  const uint8_t* data = iv + kBlock;
  const size_t length = AInputBytes.size() - kBlock;
  const size_t partial = length % kBlock;
  AOutputBytes.assign(length, 0);

  if (partial == 0) {
    Run(Cbc(AKeyBits), false, AKey, iv, data, AOutputBytes.data(), length);
  } else if (length > kBlock) {
    // Ciphertext stealing, variant CS3 of the addendum to NIST SP 800-38A:
    // C1 .. Cn-2, then the last full block Cn, then the partial block C*n-1.
    const size_t head = length - partial - kBlock;  // bytes of C1 .. Cn-2
    Run(Cbc(AKeyBits), false, AKey, iv, data, AOutputBytes.data(), head);
    const uint8_t* lastFull = data + head;
    const uint8_t* stolen = lastFull + kBlock;
    uint8_t z[kBlock];
    Run(Ecb(AKeyBits), false, AKey, nullptr, lastFull, z, kBlock);
    // Cn-1 = C*n-1 followed by the tail of D(Cn); Pn = head of D(Cn) ^ C*n-1.
    uint8_t prev[kBlock];
    std::memcpy(prev, stolen, partial);
    std::memcpy(prev + partial, z + partial, kBlock - partial);
    uint8_t plainPrev[kBlock];
    Run(Ecb(AKeyBits), false, AKey, nullptr, prev, plainPrev, kBlock);
    const uint8_t* chain = head == 0 ? iv : data + head - kBlock;
    for (size_t i = 0; i < kBlock; ++i) AOutputBytes[head + i] = plainPrev[i] ^ chain[i];
    for (size_t i = 0; i < partial; ++i) AOutputBytes[head + kBlock + i] = z[i] ^ stolen[i];
    SecureWipe(z, sizeof(z));
    SecureWipe(plainPrev, sizeof(plainPrev));
  }
  // else: 1 to 15 bytes after the vector make no block; they stay zero.

  // PKCS #5: the last byte counts the padding bytes. A count larger than
  // the data takes off all there is; a byte that is no count (0, above 16)
  // leaves the data as deciphered.
  if (!AOutputBytes.empty()) {
    const size_t pad = AOutputBytes.back();
    if (pad >= 1 && pad <= kBlock) {
      AOutputBytes.resize(AOutputBytes.size() - std::min(pad, AOutputBytes.size()));
    }
  }
}

void TvnxAESCrypt::EncryptWithKey(const uint8_t* AKey, const Bytes& AInputBytes,
                                  Bytes& AOutputBytes, uint16_t AKeyBits) {
  const size_t pad = kBlock - AInputBytes.size() % kBlock;
  Bytes padded(AInputBytes);
  padded.insert(padded.end(), pad, static_cast<uint8_t>(pad));
  AOutputBytes.assign(kBlock + padded.size(), 0);
  // The first block, serving as the initialisation vector, is the image of
  // a zero block: the same key and data always give the same output.
  const uint8_t zero[kBlock] = {};
  Run(Ecb(AKeyBits), true, AKey, nullptr, zero, AOutputBytes.data(), kBlock);
  Run(Cbc(AKeyBits), true, AKey, AOutputBytes.data(), padded.data(),
      AOutputBytes.data() + kBlock, padded.size());
}
