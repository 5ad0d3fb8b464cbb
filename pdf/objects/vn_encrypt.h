#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_types.h"

class TvnStream;

// Write side of the PDF standard security handler, revisions 2, 3 and 4
// (ISO 32000-1, 7.6.3) and revision 6 (ISO 32000-2, 7.6.4): from the save's
// settings (passwords, level, permissions) and the document's creation-date
// text it derives the file identifier, O, U, P and the file key, and
// enciphers the data of one object at a time (RC4 with a 40- or 128-bit key,
// AES-128 for the AESV2 crypt filter, AES-256 for AESV3).
//
// Below AES-256, every instance made from the same settings and
// creation-date text derives the same identifier and keys, so the objects
// of one save and the /Encrypt dictionary written for it agree whichever
// instance enciphered them. At AES-256 the file key and the salts are
// random: one instance serves the whole save (the document keeps it).
// Passwords, pads and keys are wiped when the instance goes. Not
// thread-safe.
class TvnEncrypt : public TvnEncode {
 public:
  // AEncryptAlg and AKeyLength are not used: the level of Settings decides.
  // AStream (borrowed, may be none) is the source of Write(OutStream, Count)
  // and the target of Write(Buffer, Count).
  TvnEncrypt(TvnStream* AStream, const std::string& ACreateDate, const TvnEncryptionSettings& Settings,
             TvnCryptAlgorithm AEncryptAlg, int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum);
  TvnEncrypt(const std::string& AString, const std::string& ACreateDate, const TvnEncryptionSettings& Settings,
             TvnCryptAlgorithm AEncryptAlg, int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum);
  // Keys with the identifier made from AFileName and ACreationTime.
  TvnEncrypt(const std::string& AFileName, const std::string& ACreationTime, const TvnEncryptionSettings& Settings);
  ~TvnEncrypt() override;
  TvnEncrypt(const TvnEncrypt&) = delete;
  TvnEncrypt& operator=(const TvnEncrypt&) = delete;

  // Reads Count bytes of the stream given at creation, enciphers them for
  // the object given at creation and writes them to OutStream; answers
  // Count, or 0 when anything failed.
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;
  // Enciphers the whole Buffer (Count is not used) for the object given at
  // creation, resets the stream given at creation and writes the result to
  // it; answers the bytes written.
  uint32_t Write(std::string_view Buffer, uint32_t Count) override;

  // Enciphers ASrc for that object and appends the result to ADest.
  void EncryptBuffer(std::string_view ASrc, std::string& ADest, int32_t AObjNum, int32_t AGenNum) const;
  // Reads ADataSize bytes from the stream given at creation, enciphers them
  // and writes them all to AStream.
  void EncryptStream(TvnStream& AStream, int32_t ADataSize, int32_t AObjNum, int32_t AGenNum);

  int32_t GetPermissionValue() const;
  std::string GetFileID() const { return std::string(FFileID.begin(), FFileID.end()); }
  // O and U: 32 bytes, 48 at AES-256.
  std::string GetOwnerKey() const { return std::string(FOwnerKey.begin(), FOwnerKey.begin() + EntryLength()); }
  std::string GetUserKey() const { return std::string(FUserKey.begin(), FUserKey.begin() + EntryLength()); }
  // AES-256 only: OE, UE (the file key wrapped under each password) and
  // Perms (the permissions enciphered under the file key).
  std::string GetOwnerEncryptedKey() const { return std::string(FOwnerWrapped.begin(), FOwnerWrapped.end()); }
  std::string GetUserEncryptedKey() const { return std::string(FUserWrapped.begin(), FUserWrapped.end()); }
  std::string GetPerms() const { return std::string(FPerms.begin(), FPerms.end()); }
  bool EncryptMetadata() const { return FEncryptMetadata; }
  TvnPDFEncryptionLevel Level() const { return FLevel; }
  int32_t KeyLength() const { return kKeyLengthByLevel[FLevel]; }
  const TvnFileKey& FileKey() const { return FFileKey; }

  // Algorithm 1 of ISO 32000-1, 7.6.2 under a ready file key: RC4 under
  // MD5(key, object, generation) cut to min(n + 5, 16) bytes, or AES-128 in
  // CBC mode for the AESV2 filter, or AES-256 under the file key itself for
  // AESV3. Shared with saves that keep a loaded
  // file's own key.
  static std::string EncryptBytes(const uint8_t* AFileKey, TvnPDFEncryptionLevel ALevel, std::string_view AData,
                                  int32_t AObjNum, int32_t AGenNum);

 private:
  void Init(const TvnEncryptionSettings& Settings, std::string_view AIdText, std::string_view ACreateDate);
  void ComputeKeys();
  void ComputeKeysAES256();
  size_t EntryLength() const { return FLevel == elAES_256Bit ? 48 : 32; }

  std::string FOwnerPassword;
  std::string FUserPassword;
  std::array<uint8_t, 48> FOwnerKey{};
  std::array<uint8_t, 48> FUserKey{};
  std::array<uint8_t, 32> FOwnerWrapped{};
  std::array<uint8_t, 32> FUserWrapped{};
  std::array<uint8_t, 16> FPerms{};
  bool FEncryptMetadata = true;
  std::array<uint8_t, 32> FOwnerPad{};
  std::array<uint8_t, 32> FUserPad{};
  TvnFileKey FFileKey{};
  TvnUserPermissions FUserPermissions;
  TvnPDFEncryptionLevel FLevel = elRC4_40Bit;
  std::array<uint8_t, 16> FFileID{};
  int32_t FObjNum = 0;
  int32_t FGenNum = 0;
  TvnStream* FStream = nullptr;  // borrowed
  std::string FString;
};
