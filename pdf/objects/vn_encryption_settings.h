#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/objects/vn_types.h"

// A file whose encryption this handler cannot read (another security
// handler, an unknown revision or crypt filter); the message names what.
SV_DECLARE_QUILLWORK_EXCEPTION(ExUnsupportedEncryption);

// The security parameters of an encrypted document (ISO 32000-1, 7.6.3).
// TvnPDFEncryptionLevel and TvnCryptAlgorithm come from vn_types.h.

enum TvnUserPermissionsType : uint8_t {
  AllowCopy,
  AllowModify,
  AllowPrint,
  AllowAnnotation,
  AllowFormFill,
  AllowAccessibility,
  AllowDocAssembly,
  AllowHighResPrint
};

// A set of TvnUserPermissionsType held in one byte (bit n is value n).
struct TvnUserPermissions {
  uint8_t Bits = 0;

  static constexpr TvnUserPermissions All() { return {0xFF}; }
  constexpr bool Has(TvnUserPermissionsType AValue) const { return (Bits >> AValue) & 1u; }
  constexpr void Include(TvnUserPermissionsType AValue) { Bits |= uint8_t(1u << AValue); }
  constexpr void Exclude(TvnUserPermissionsType AValue) { Bits &= uint8_t(~(1u << AValue)); }
  constexpr bool operator==(const TvnUserPermissions&) const = default;
};

// Key length in bytes by level; both halves of the handler take every key
// length from here (the file's /Length only selects the level).
inline constexpr std::array<int32_t, 4> kKeyLengthByLevel = {5, 16, 16, 32};

// A file key: the first kKeyLengthByLevel[level] bytes count.
using TvnFileKey = std::array<uint8_t, 32>;

// The settings record. The document's copy describing a loaded file holds,
// in OwnerPassword and UserPassword, the file's O and U strings wrapped in
// "<" ">" (written in hexadecimal) or "(" ")" (literal); the copy that a
// password check fills holds real passwords. FileID holds the bytes of the
// first /ID string as they are, whatever form the file wrote them in.
//
// Once a password check has succeeded, the record that described the file
// also caches the derived file key, so that every string and stream of the
// document is deciphered without deriving it again. Passwords and the key
// are wiped when the record is destroyed. Not thread-safe; not copyable.
class TvnEncryptionSettings {
 public:
  TvnEncryptionSettings() = default;
  ~TvnEncryptionSettings();
  TvnEncryptionSettings(const TvnEncryptionSettings&) = delete;
  TvnEncryptionSettings& operator=(const TvnEncryptionSettings&) = delete;

  bool IsOwner() const { return FIsOwner; }
  bool Enabled() const { return FEnabled; }
  TvnPDFEncryptionLevel Level() const { return FLevel; }
  const std::string& OwnerPassword() const { return FOwnerPassword; }
  const std::string& UserPassword() const { return FUserPassword; }
  TvnUserPermissions UserPermissions() const { return FUserPermissions; }
  const std::string& FileID() const { return FFileID; }
  int32_t Permission() const { return FPermission; }
  TvnCryptAlgorithm Algorithm() const { return FAlgorithm; }
  bool EncryptMetadata() const { return FEncryptMetadata; }
  // The handler's revision (/R); the AES-256 level tells 5 from 6 by it.
  int32_t Revision() const { return FRevision; }
  // The AES-256 levels' encrypted file keys (/OE and /UE), as bytes.
  const std::string& OwnerEncryptedKey() const { return FOwnerEncryptedKey; }
  const std::string& UserEncryptedKey() const { return FUserEncryptedKey; }
  // What the crypt filters of a version 4 or 5 handler leave clear: true
  // where /StmF (streams), /StrF (strings) or /EFF (embedded files, /StmF's
  // filter when absent) names /Identity.
  bool StreamsClear() const { return FStreamsClear; }
  bool StringsClear() const { return FStringsClear; }
  bool EmbeddedFilesClear() const { return FEmbeddedFilesClear; }

  void SetEnabled(bool AValue) { FEnabled = AValue; }
  void SetLevel(TvnPDFEncryptionLevel AValue);
  void SetOwnerPassword(const std::string& AValue);
  void SetUserPassword(const std::string& AValue);
  void SetUserPermissions(TvnUserPermissions AValue) { FUserPermissions = AValue; }
  void SetFileID(const std::string& AValue);
  void SetPermission(int32_t AValue);
  void SetAlgorithm(TvnCryptAlgorithm AValue);
  void SetEncryptMetadata(bool AValue);
  void SetIsOwner(bool AValue) { FIsOwner = AValue; }
  void SetRevision(int32_t AValue);
  void SetEncryptedKeys(const std::string& AOwner, const std::string& AUser);
  void SetClearData(bool AStreams, bool AStrings, bool AEmbeddedFiles) {
    FStreamsClear = AStreams;
    FStringsClear = AStrings;
    FEmbeddedFilesClear = AEmbeddedFiles;
  }

  // The document's permission query: adds to UserPermissions every right
  // whose P bit is set or that ARequested holds (bits 9 to 12 only at the
  // 128-bit levels, ISO 32000-1, 7.6.3.2), and answers the grown set.
  TvnUserPermissions MergePermissions(TvnUserPermissions ARequested);

  // The file key found by the first successful password check over this
  // record; every setter that changes what the key depends on drops it.
  bool HasCachedFileKey() const { return FHasFileKey; }
  const TvnFileKey& CachedFileKey() const { return FFileKey; }
  void CacheFileKey(const TvnFileKey& AKey);
  void DropCachedFileKey();

 private:
  bool FIsOwner = true;
  bool FEnabled = false;
  TvnPDFEncryptionLevel FLevel = elRC4_128Bit;
  std::string FOwnerPassword;
  std::string FUserPassword;
  TvnUserPermissions FUserPermissions;
  std::string FFileID;
  int32_t FPermission = 0;
  TvnCryptAlgorithm FAlgorithm = cryptRC4;
  bool FEncryptMetadata = false;
  int32_t FRevision = 0;
  std::string FOwnerEncryptedKey;
  std::string FUserEncryptedKey;
  bool FStreamsClear = false;
  bool FStringsClear = false;
  bool FEmbeddedFilesClear = false;

  bool FHasFileKey = false;
  TvnFileKey FFileKey{};  // meaningful only while FHasFileKey
};

// What an /Encrypt dictionary and the trailer's /ID say, as read from the
// file; names without their slash, absent entries as their defaults.
struct TvnEncryptDictValues {
  std::optional<std::string> Filter;       // /Filter
  std::optional<int64_t> V;                // /V
  std::optional<int64_t> R;                // /R
  std::optional<int64_t> Length;           // /Length, in bits
  std::optional<std::string> CFM;          // /CF /StdCF /CFM
  std::optional<std::string> StmF;         // /StmF
  std::optional<std::string> StrF;         // /StrF
  std::optional<std::string> EFF;          // /EFF
  std::string O, U;                        // the bytes of /O and /U
  std::string OE, UE;                      // the bytes of /OE and /UE (AES-256)
  bool OHex = false, UHex = false;         // written as hexadecimal strings
  std::optional<int64_t> P;                // /P
  std::optional<bool> EncryptMetadata;     // /EncryptMetadata
  std::string FileID;                      // bytes of the first /ID string
};

// Fills ASettings from the dictionary values (ISO 32000-1, 7.6.1 and
// 7.6.3.2): the algorithm, the level chosen by the key length, the O and U
// entries wrapped for TvnDecrypt, P, /EncryptMetadata (true when absent),
// the file identifier and, at versions 4 and 5, which data the crypt
// filters leave clear (/StmF, /StrF and /EFF name the standard filter
// /StdCF or /Identity; an absent one is /StdCF). Raises
// ExUnsupportedEncryption, naming what, for anything outside the standard
// handler's revisions 2 to 4 with RC4 of 40 or 128 bits or AES-128, and
// revisions 5 and 6 with AES-256 (the AESV3 filter), and for crypt filters
// of other names, so that such files never report a wrong password.
void LoadEncryptSettings(TvnEncryptionSettings& ASettings, const TvnEncryptDictValues& AValues);

// Whether a stream of the given /Type is enciphered in a file with these
// settings: cross-reference streams never are (ISO 32000-1, 7.5.8.2), the
// metadata stream is not when /EncryptMetadata is false (7.6.3.2), and the
// crypt filters may leave streams or embedded files clear (7.6.5).
// ACryptFilter is the name a stream's own /Crypt filter gives (7.4.10;
// /Identity when its parameters name none): /Identity is clear, any other
// name the standard filter, whatever /StmF says.
bool StreamNeedsDecryption(const TvnEncryptionSettings& ASettings, std::string_view AType,
                           std::optional<std::string_view> ACryptFilter = std::nullopt);
