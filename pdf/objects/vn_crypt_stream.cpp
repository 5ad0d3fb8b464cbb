/*
 * Builds the crypt filter stream by creating a TvnDecrypt as its decoder, either over the wrapped
 * stream or over an enciphered string. The decoder receives the settings, the algorithm, the key
 * length and the object and generation numbers it needs to derive the object's key.
 */
#include "pdf/objects/vn_crypt_stream.h"

#include <memory>

#include "pdf/objects/vn_decrypt.h"

TvnCryptStream::TvnCryptStream(RefPtr<TvnStream> AStream, const std::string& ACreateDate,
                               TvnEncryptionSettings* AEncryptSetings,
                               TvnCryptAlgorithm AEncryptAlg, int32_t AKeyLength,
                               int32_t AObjNum, int32_t AGenNum, bool AStreamOwned)
    : TvnFilterStream(AStream, AStreamOwned) {
  // The TvnFilterStream base is constructed before this body runs, so FStream is already set when
  // the decoder is given it.
  FDecoder = std::make_unique<TvnDecrypt>(FStream, ACreateDate, AEncryptSetings, AEncryptAlg,
                                          AKeyLength, AObjNum, AGenNum);
}

TvnCryptStream::TvnCryptStream(const std::string& AString, const std::string& AFileKey,
                               TvnEncryptionSettings* AEncryptSetings,
                               TvnCryptAlgorithm AEncryptAlg, int32_t AKeyLength,
                               int32_t AObjNum, int32_t AGenNum)
    : TvnFilterStream(nullptr, false) {
  // No stream is wrapped here; the decoder keeps AString and deciphers that instead.
  FDecoder = std::make_unique<TvnDecrypt>(AString, AFileKey, AEncryptSetings, AEncryptAlg,
                                          AKeyLength, AObjNum, AGenNum);
}

// Both constructors set FDecoder to a TvnDecrypt, which is what the static downcast relies on.
TvnDecrypt* TvnCryptStream::Decrypter() const { return static_cast<TvnDecrypt*>(FDecoder.get()); }
