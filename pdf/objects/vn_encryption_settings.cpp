/*
 * Holds a document's encryption inputs and a cached file key, and loads them from the values of an
 * /Encrypt dictionary. Each setter below drops the cached key whenever its value changes, so a key
 * stored by CacheFileKey never outlives the inputs it came from. LoadEncryptSettings checks the
 * handler, version, revision, crypt filter method and key length, and throws
 * ExUnsupportedEncryption for any combination it does not read. It also stores O and U in hex or
 * literal form. StreamNeedsDecryption then decides, stream by stream, from the loaded flags.
 */
#include "pdf/objects/vn_encryption_settings.h"

#include "pdf/objects/vn_crypt_primitives.h"

TvnEncryptionSettings::~TvnEncryptionSettings() {
  // After loading, the password fields hold O and U, so they are wiped like passwords.
  SecureWipe(FOwnerPassword);
  SecureWipe(FUserPassword);
  SecureWipe(FOwnerEncryptedKey);
  SecureWipe(FUserEncryptedKey);
  DropCachedFileKey();
}

void TvnEncryptionSettings::SetRevision(int32_t AValue) {
  if (AValue != FRevision) DropCachedFileKey();
  FRevision = AValue;
}

void TvnEncryptionSettings::SetEncryptedKeys(const std::string& AOwner, const std::string& AUser) {
  // Setting the same pair again keeps the cached key; otherwise the old values are wiped before
  // they are replaced.
  if (AOwner == FOwnerEncryptedKey && AUser == FUserEncryptedKey) return;
  DropCachedFileKey();
  SecureWipe(FOwnerEncryptedKey);
  SecureWipe(FUserEncryptedKey);
  FOwnerEncryptedKey = AOwner;
  FUserEncryptedKey = AUser;
}

void TvnEncryptionSettings::SetLevel(TvnPDFEncryptionLevel AValue) {
  if (AValue != FLevel) DropCachedFileKey();
  FLevel = AValue;
}

void TvnEncryptionSettings::SetOwnerPassword(const std::string& AValue) {
  if (AValue == FOwnerPassword) return;
  DropCachedFileKey();
  SecureWipe(FOwnerPassword);
  FOwnerPassword = AValue;
}

void TvnEncryptionSettings::SetUserPassword(const std::string& AValue) {
  if (AValue == FUserPassword) return;
  DropCachedFileKey();
  SecureWipe(FUserPassword);
  FUserPassword = AValue;
}

void TvnEncryptionSettings::SetFileID(const std::string& AValue) {
  if (AValue != FFileID) DropCachedFileKey();
  FFileID = AValue;
}

void TvnEncryptionSettings::SetPermission(int32_t AValue) {
  if (AValue != FPermission) DropCachedFileKey();
  FPermission = AValue;
}

void TvnEncryptionSettings::SetAlgorithm(TvnCryptAlgorithm AValue) {
  if (AValue != FAlgorithm) DropCachedFileKey();
  FAlgorithm = AValue;
}

void TvnEncryptionSettings::SetEncryptMetadata(bool AValue) {
  if (AValue != FEncryptMetadata) DropCachedFileKey();
  FEncryptMetadata = AValue;
}

// Rights are only added, never removed: each right is granted when its P bit is set or it is
// requested. With P = 0xFFFFF0D4 at 128-bit, print and copy come from P, plus whatever ARequested
// holds.
TvnUserPermissions TvnEncryptionSettings::MergePermissions(TvnUserPermissions ARequested) {
  struct Row {
    uint32_t PBit;
    TvnUserPermissionsType Right;
    bool WideOnly;
  };
  static constexpr Row kRows[] = {
      {4, AllowPrint, false},         {8, AllowModify, false},
      {16, AllowCopy, false},         {32, AllowAnnotation, false},
      {256, AllowFormFill, true},     {512, AllowAccessibility, true},
      {1024, AllowDocAssembly, true}, {2048, AllowHighResPrint, true}};
  const uint32_t p = static_cast<uint32_t>(FPermission);
  for (const Row& r : kRows) {
    // At RC4-40 the four wide rows are skipped, so neither P bits 256 to 2048 nor requests for
    // those rights add anything.
    if (r.WideOnly && FLevel == elRC4_40Bit) continue;
    if ((p & r.PBit) != 0 || ARequested.Has(r.Right)) FUserPermissions.Include(r.Right);
  }
  return FUserPermissions;
}

void TvnEncryptionSettings::CacheFileKey(const TvnFileKey& AKey) {
  FFileKey = AKey;
  FHasFileKey = true;
}

void TvnEncryptionSettings::DropCachedFileKey() {
  // The key bytes are wiped, not just flagged absent, so a dropped key does not linger in memory.
  SecureWipe(FFileKey.data(), FFileKey.size());
  FHasFileKey = false;
}

namespace {

[[noreturn]] void Unsupported(const std::string& AWhat) {
  throw ExUnsupportedEncryption("Unsupported encryption: " + AWhat);
}

// Whether the crypt filter a version 4 or 5 handler names leaves its data
// clear: /Identity does, the standard filter /StdCF does not (nor does an
// absent entry, AAbsent giving what it stands for); other names are not
// read.
bool FilterClear(const std::optional<std::string>& AName, bool AAbsent) {
  if (!AName) return AAbsent;
  if (*AName == "Identity") return true;
  if (*AName == "StdCF") return false;
  // Unsupported never returns, so no value is needed after it.
  Unsupported("crypt filter " + *AName);
}

void LoadCryptFilters(TvnEncryptionSettings& ASettings, const TvnEncryptDictValues& AValues) {
  // An absent /EFF takes the result computed for /StmF.
  const bool streams = FilterClear(AValues.StmF, false);
  ASettings.SetClearData(streams, FilterClear(AValues.StrF, false), FilterClear(AValues.EFF, streams));
}

std::string Wrap(const std::string& ABytes, bool AHex) {
  // A literal form puts the bytes raw between parentheses; the hex form uses two uppercase digits
  // per byte, so bytes 0A FF become "<0AFF>".
  if (!AHex) return "(" + ABytes + ")";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  out.reserve(ABytes.size() * 2 + 2);
  for (unsigned char c : ABytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  out.push_back('>');
  return out;
}

}  // namespace

void LoadEncryptSettings(TvnEncryptionSettings& ASettings, const TvnEncryptDictValues& AValues) {
  // ISO 32000-1, 7.6.1, table 20 and 7.6.3.2, table 21.
  if (AValues.Filter && *AValues.Filter != "Standard") {
    Unsupported("security handler " + *AValues.Filter);
  }
  // An absent V or R reads as 0 and an absent CFM as empty, which the checks below then reject or
  // default.
  const int64_t v = AValues.V.value_or(0);
  const int64_t r = AValues.R.value_or(0);
  const std::string cfm = AValues.CFM.value_or("");
  // Any single AES-256 marker selects this branch, where all of them must agree: V 5 and CFM AESV3
  // with R 4 is rejected.
  if (v == 5 || r == 5 || r == 6 || cfm == "AESV3") {
    // AES-256: revision 5 (the interim SHA-256 hash) and 6, always through
    // the AESV3 crypt filter.
    if (v != 5) Unsupported("algorithm version " + std::to_string(v) + " with AES-256");
    if (r != 5 && r != 6) Unsupported("AES-256 (revision " + std::to_string(r) + ")");
    if (cfm != "AESV3") Unsupported("crypt filter method " + (cfm.empty() ? std::string("none") : cfm) + " with AES-256");
    LoadCryptFilters(ASettings, AValues);
    // O and U shorter than 48 bytes, or OE and UE shorter than 32, are rejected; longer OE and UE
    // are cut to 32 below.
    if (AValues.O.size() < 48 || AValues.U.size() < 48 || AValues.OE.size() < 32 || AValues.UE.size() < 32)
      Unsupported("AES-256 keys shorter than their revision asks");
    ASettings.SetAlgorithm(cryptAES);
    ASettings.SetLevel(elAES_256Bit);
    ASettings.SetRevision(static_cast<int32_t>(r));
    // O and U go into the password fields in their wrapped form.
    ASettings.SetOwnerPassword(Wrap(AValues.O, AValues.OHex));
    ASettings.SetUserPassword(Wrap(AValues.U, AValues.UHex));
    ASettings.SetEncryptedKeys(AValues.OE.substr(0, 32), AValues.UE.substr(0, 32));
    ASettings.SetPermission(static_cast<int32_t>(AValues.P.value_or(0)));
    ASettings.SetEncryptMetadata(AValues.EncryptMetadata.value_or(true));
    ASettings.SetFileID(AValues.FileID);
    return;
  }
  // Outside AES-256 only versions 0, 1, 2 and 4 and revisions 2 to 4 are read.
  if (v != 0 && v != 1 && v != 2 && v != 4) Unsupported("algorithm version " + std::to_string(v));
  if (r < 2 || r > 4) Unsupported("standard security handler revision " + std::to_string(r));
  if (v == 4) {
    // Version 4 accepts an empty method, V2 or AESV2.
    if (!cfm.empty() && cfm != "V2" && cfm != "AESV2") Unsupported("crypt filter method " + cfm);
    LoadCryptFilters(ASettings, AValues);
  } else {
    // Below version 4 there are no crypt filters, so no data is left clear.
    ASettings.SetClearData(false, false, false);
  }

  const TvnCryptAlgorithm algorithm =
      v == 4 && r == 4 && cfm == "AESV2" ? cryptAES : cryptRC4;
  // Version 4 keeps the key length in its crypt filter; AESV2 is 128 bits
  // whatever /Length says (some writers give it in bytes there).
  const int64_t length = algorithm == cryptAES ? 128 : AValues.Length.value_or(v == 4 ? 128 : 40);
  TvnPDFEncryptionLevel level;
  if (length == 40) {
    level = elRC4_40Bit;
  } else if (length == 128) {
    level = algorithm == cryptAES ? elAES_128Bit : elRC4_128Bit;
  } else {
    Unsupported("key length of " + std::to_string(length) + " bits");
  }
  // Revision 2 derives keys differently from revisions 3 and 4; the level
  // carries both, so the two must agree.
  if ((r == 2) != (level == elRC4_40Bit)) {
    Unsupported("key length of " + std::to_string(length) + " bits with revision " +
                std::to_string(r));
  }

  ASettings.SetAlgorithm(algorithm);
  ASettings.SetLevel(level);
  ASettings.SetRevision(static_cast<int32_t>(r));
  // Clearing OE and UE drops any AES-256 values and cached key left from an earlier load.
  ASettings.SetEncryptedKeys(std::string(), std::string());
  ASettings.SetOwnerPassword(Wrap(AValues.O, AValues.OHex));
  ASettings.SetUserPassword(Wrap(AValues.U, AValues.UHex));
  ASettings.SetPermission(static_cast<int32_t>(AValues.P.value_or(0)));
  ASettings.SetEncryptMetadata(AValues.EncryptMetadata.value_or(true));
  ASettings.SetFileID(AValues.FileID);
}

bool StreamNeedsDecryption(const TvnEncryptionSettings& ASettings, std::string_view AType,
                           std::optional<std::string_view> ACryptFilter) {
  // Cross-reference streams are never deciphered, whatever the settings say.
  if (AType == "XRef") return false;
  if (AType == "Metadata" && !ASettings.EncryptMetadata()) return false;
  // An explicit crypt filter decides alone: only Identity leaves the stream clear.
  if (ACryptFilter) return *ACryptFilter != "Identity";
  // Embedded files follow /EFF; every other stream follows /StmF.
  if (AType == "EmbeddedFile") return !ASettings.EmbeddedFilesClear();
  return !ASettings.StreamsClear();
}
