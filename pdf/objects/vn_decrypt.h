#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_types.h"

class TvnStream;

// The AES-256 password hash of revisions 5 and 6: the password (at most
// 127 bytes), the 8-byte salt and, for the owner, the 48 bytes of U (else
// AUserKey is null). Both the password check and the writer of new keys
// use it.
std::array<uint8_t, 32> AES256PasswordHash(const std::string& APassword, const uint8_t* ASalt,
                                           const uint8_t* AUserKey, int32_t ARevision);

// Read side of the PDF standard security handler, revisions 2, 3 and 4
// (ISO 32000-1, 7.6.3) and the AES-256 revisions 5 and 6 (ISO 32000-2,
// 7.6.4.3.3 and 7.6.4.4): authenticates a user or owner password, derives
// or unwraps the file key and deciphers the strings and streams of one
// object at a time (RC4 with a 40- or 128-bit key, AES-128 for the AESV2
// crypt filter, AES-256 under the file key for AESV3).
//
// As a decoder it delivers the deciphered bytes of its source (a stream,
// not owned, or a byte string) for object FObjNum, generation FGenNum.
// A decrypter created over settings that already hold a cached file key (a
// password check over those settings succeeded before) deciphers at once;
// otherwise only after its own successful CheckPassword, and until then with
// a zero key. A successful check caches the key in the settings it was
// created over. The key is wiped when the decrypter goes.
// Not thread-safe: one document, one thread.
class TvnDecrypt : public TvnDecode {
 public:
  // ACreateDate is not used; AEncryptAlg and AKeyLength are kept only.
  // AEncryptSetings is borrowed and must outlive the decrypter.
  TvnDecrypt(TvnStream* AStream, const std::string& ACreateDate,
             TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
             int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum);
  TvnDecrypt(const std::string& AString, const std::string& ACreateDate,
             TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
             int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum);
  ~TvnDecrypt() override;

  int LookChar() override { return TvnDecode::LookChar(); }
  int GetChar() override { return TvnDecode::GetChar(); }
  // The next read deciphers the source again from its start.
  void Reset() override;
  // Authenticates Password as the owner password, else as the user
  // password; on success fills Settings (made when absent) and answers true.
  // A wrong password changes neither Settings nor the file key.
  bool CheckPassword(std::unique_ptr<TvnEncryptionSettings>& Settings,
                     const std::string& Password) override;

  // Deciphers the data of object AObjNo, generation AGenNo
  // (ISO 32000-1, 7.6.2, algorithm 1).
  void DecryptBytes(const Bytes& AInputBytes, Bytes& AOutputBytes, int32_t AObjNo,
                    int32_t AGenNo);
  void DecryptString(const std::string& AInputStr, std::string& AOutputStr, int32_t AObjNo,
                     int32_t AGenNo);
  // Reads ADataSize bytes of AInputStream, deciphers them and writes them all
  // to AOutputStream.
  void DecryptStream(TvnStream& AInputStream, TvnStream& AOutputStream, int32_t ADataSize,
                     int32_t AObjNo, int32_t AGenNo);

  // Algorithm 6: true when APassword is the user password; sets the key.
  bool AuthenticateUser(const std::string& APassword);
  // Algorithm 7: true when APassword is the owner password; AUserPassword
  // receives the user password recovered from O either way.
  bool AuthenticateOwner(const std::string& APassword, std::string& AUserPassword);

  void SetLevel(TvnPDFEncryptionLevel AValue) { FLevel = AValue; }
  TvnPDFEncryptionLevel Level() const { return FLevel; }
  // O and U as the settings carry them: "<hex>" or "(bytes)".
  void SetOwnerKey(const std::string& AValue);
  void SetUserKey(const std::string& AValue);
  // The identifier's bytes, taken as they are; empty leaves it unchanged.
  void SetFileID(const std::string& AValue);
  void SetPermissions(int64_t AValue);
  TvnUserPermissions UserPermissions() const { return FUserPermissions; }
  bool IsOwner() const { return FIsOwner; }
  TvnCryptAlgorithm Algorithm() const { return FAlgorithm; }
  void SetAlgorithm(TvnCryptAlgorithm AValue) { FAlgorithm = AValue; }
  // The current file key; only the first KeyLength() bytes count.
  const TvnFileKey& FileKey() const { return FFileKey; }
  int32_t KeyLength() const { return kKeyLengthByLevel[FLevel]; }

  // The owner password handed out after a user-password opening: a fixed
  // word, the local time "yyyymmddhhnnss" and a random number.
  static std::string GenerateOwnerPassword();

 protected:
  bool FillBuffer() override;

 private:
  void Init(TvnEncryptionSettings* AEncryptSetings);
  void ComputeFileKey(const std::string& APassword, TvnFileKey& AKey) const;
  void ApplyPermissions();
  // AES-256: checks APassword against the hash of O (owner) or U (user)
  // and, when it matches, unwraps the file key from OE or UE into FFileKey.
  bool AuthenticateAES256(const std::string& APassword, bool AOwner);
  void AcceptKey(const TvnFileKey& AKey);

  bool FEncryptMetadata = false;
  TvnPDFEncryptionLevel FLevel = elRC4_128Bit;
  Bytes FFileID;
  std::array<uint8_t, 32> FOwnerKey{};
  std::array<uint8_t, 32> FUserKey{};
  // O and U whole: 48 bytes at the AES-256 levels (hash, validation salt,
  // key salt); OE and UE, the file key wrapped under the owner and user
  // passwords.
  std::array<uint8_t, 48> FOwnerKey48{};
  std::array<uint8_t, 48> FUserKey48{};
  std::array<uint8_t, 32> FOwnerWrapped{};
  std::array<uint8_t, 32> FUserWrapped{};
  int32_t FRevision = 0;
  TvnFileKey FFileKey{};  // zero until a key is known
  std::array<uint8_t, 32> FPadding{};
  TvnUserPermissions FUserPermissions = TvnUserPermissions::All();
  std::array<uint8_t, 4> FPermissions{};  // P, low-order byte first
  bool FIsOwner = false;
  std::string FBuffer;  // deciphered data served by the decoder interface
  bool FBufferDone = false;  // FBuffer holds this pass's data
  TvnStream* FStream = nullptr;  // enciphered source, borrowed; may be none
  std::string FString;           // enciphered source when there is no stream
  TvnCryptAlgorithm FEncryptAlg = cryptRC4;
  int32_t FKeyLength = 0;
  int32_t FObjNum = 0;
  int32_t FGenNum = 0;
  TvnCryptAlgorithm FAlgorithm = cryptRC4;
  TvnEncryptionSettings* FSettings = nullptr;  // borrowed; receives the key cache
};
