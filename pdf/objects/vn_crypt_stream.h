#pragma once

#include <cstdint>
#include <string>

#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_filter_stream.h"

class TvnDecrypt;

// The crypt filter stream: reads the deciphered bytes of one object's string
// or stream body through its decoder, a TvnDecrypt, and checks passwords
// (CheckPassword, forwarded to the decoder). It also carries the handler's
// primitives (MD5, RC4, password padding) as class operations.
//
// The stream is borrowed unless AStreamOwned is given; the settings are
// borrowed and must outlive the stream. No encoder: writing through a crypt
// stream writes nothing here. Not thread-safe.
class TvnCryptStream : public TvnFilterStream, public TvnCryptPrimitives {
 public:
  TvnCryptStream(RefPtr<TvnStream> AStream, const std::string& ACreateDate,
                 TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
                 int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum, bool AStreamOwned = false);
  // The same over an enciphered byte string; AFileKey stands in the place
  // of the creation date and is not used.
  TvnCryptStream(const std::string& AString, const std::string& AFileKey,
                 TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
                 int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum);

  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stCrypt; }

  TvnDecrypt* Decrypter() const;
};
