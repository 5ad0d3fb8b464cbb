/*
 * Derives the standard security handler's entries for a save and enciphers object data with them.
 * Each constructor copies passwords, level and permissions from the settings and hashes the
 * identifier text with the creation date into the 16-byte file identifier. It then builds O, U and
 * the file key: ComputeKeys does this for the RC4 and AES-128 levels, and ComputeKeysAES256 does
 * it with a random key and random salts for AES-256. EncryptBytes is the single cipher path.
 * EncryptBuffer, EncryptStream and both Write overloads feed it this instance's file key and
 * level; Write uses the object and generation given at creation.
 */
#include "pdf/objects/vn_encrypt.h"

#include <openssl/rand.h>

#include <algorithm>

#include "pdf/objects/vn_decrypt.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/objects/vnx_aes_crypt.h"

namespace {

using P = TvnCryptPrimitives;

// ISO 32000-1, 7.6.3.3: revisions 3 and 4 hash 50 more times and run RC4
// 20 times with varied keys.
constexpr int kRehashRounds = 50;
constexpr int kRC4Rounds = 20;

// The text the writer's identifier is made from, with the creation date.
constexpr std::string_view kIdText = "Output1.pdf";

// Each of the 50 rounds hashes the whole 16-byte digest of the round before, in place.
void Rehash(MD5Digest& ADigest) {
  for (int i = 0; i < kRehashRounds; ++i) {
    TvnMD5Context ctx;
    P::MD5Init(ctx);
    P::MD5Update(ctx, ADigest.data(), 16);
    P::MD5Final(ctx, ADigest);
  }
}

// RC4 over AData in place 20 times, for i = 0 to 19, under the key with
// each byte XORed with i.
void ForwardRounds(uint8_t* AData, int32_t ALength, const uint8_t* AKey, int AKeyLength) {
  TvnRC4Data rc4;
  uint8_t key[16];
  for (int i = 0; i < kRC4Rounds; ++i) {
    // The varied key is built in a local copy, so AKey is left unchanged; AKeyLength must not
    // exceed the 16 bytes of this buffer.
    for (int k = 0; k < AKeyLength; ++k) key[k] = AKey[k] ^ static_cast<uint8_t>(i);
    P::RC4Init(rc4, key, AKeyLength);
    P::RC4Crypt(rc4, AData, AData, ALength);
  }
  SecureWipe(key, sizeof(key));
  SecureWipe(&rc4, sizeof(rc4));
}

// Key material from the system's random source; a failure stops the save
// rather than falling back to predictable bytes.
void RandomBytes(uint8_t* AOut, size_t ALength) {
  if (RAND_bytes(AOut, static_cast<int>(ALength)) != 1)
    throw ExUnsupportedEncryption("Unsupported encryption: no random source for AES-256 keys");
}

// AES-256-CBC under the 32-byte file key: a random 16-byte initialisation
// vector, then the data with PKCS #5 padding enciphered.
std::string EncryptAES256(const uint8_t* AKey, std::string_view AData) {
  constexpr size_t kBlock = 16;
  // Padding always adds 1 to 16 bytes. Five bytes of data get 11 bytes of value 11, and 16 bytes
  // get a whole block of 16s, so 16 bytes of data come out as 16 + 32 = 48 bytes.
  const size_t pad = kBlock - AData.size() % kBlock;
  Bytes padded(AData.begin(), AData.end());
  padded.insert(padded.end(), pad, static_cast<uint8_t>(pad));
  std::string out(kBlock + padded.size(), '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  // The random initialisation vector becomes the output's first block and is also handed to the
  // cipher, so a reader finds it in front of the data.
  RandomBytes(o, kBlock);
  TvnxAESCrypt::CipherBlocks(true, AKey, o, padded.data(), o + kBlock, padded.size(), 256);
  SecureWipe(padded.data(), padded.size());
  return out;
}

}  // namespace

// The algorithm and key-length arguments are ignored; only the level in Settings picks the cipher.
TvnEncrypt::TvnEncrypt(TvnStream* AStream, const std::string& ACreateDate, const TvnEncryptionSettings& Settings,
                       TvnCryptAlgorithm, int32_t, int32_t AObjNum, int32_t AGenNum)
    : FObjNum(AObjNum), FGenNum(AGenNum), FStream(AStream) {
  Init(Settings, kIdText, ACreateDate);
}

TvnEncrypt::TvnEncrypt(const std::string& AString, const std::string& ACreateDate,
                       const TvnEncryptionSettings& Settings, TvnCryptAlgorithm, int32_t, int32_t AObjNum,
                       int32_t AGenNum)
    : FObjNum(AObjNum), FGenNum(AGenNum), FString(AString) {
  Init(Settings, kIdText, ACreateDate);
}

TvnEncrypt::TvnEncrypt(const std::string& AFileName, const std::string& ACreationTime,
                       const TvnEncryptionSettings& Settings) {
  Init(Settings, AFileName, ACreationTime);
}

TvnEncrypt::~TvnEncrypt() {
  SecureWipe(FOwnerPassword);
  SecureWipe(FUserPassword);
  SecureWipe(FString);
  SecureWipe(FOwnerPad.data(), FOwnerPad.size());
  SecureWipe(FUserPad.data(), FUserPad.size());
  SecureWipe(FFileKey.data(), FFileKey.size());
  SecureWipe(FOwnerWrapped.data(), FOwnerWrapped.size());
  SecureWipe(FUserWrapped.data(), FUserWrapped.size());
}

void TvnEncrypt::Init(const TvnEncryptionSettings& Settings, std::string_view AIdText, std::string_view ACreateDate) {
  FOwnerPassword = Settings.OwnerPassword();
  FUserPassword = Settings.UserPassword();
  FLevel = Settings.Level();
  FUserPermissions = Settings.UserPermissions();
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  P::MD5Update(ctx, reinterpret_cast<const uint8_t*>(AIdText.data()), static_cast<uint32_t>(AIdText.size()));
  P::MD5Update(ctx, reinterpret_cast<const uint8_t*>(ACreateDate.data()), static_cast<uint32_t>(ACreateDate.size()));
  // The identifier is MD5 of the text followed directly by the date, with no separator, and fills
  // all 16 bytes of FFileID.
  P::MD5Final(ctx, FFileID);
  // Both key paths read the passwords and permissions, so they run only after those are copied
  // above.
  if (FLevel == elAES_256Bit) ComputeKeysAES256();
  else ComputeKeys();
}

void TvnEncrypt::ComputeKeysAES256() {
  // ISO 32000-2, 7.6.4.4.7 to 7.6.4.4.9 (algorithms 8, 9 and 10) with the
  // revision 6 hash: a random file key; U is the hash of the user password
  // and a validation salt, then that salt and a key salt; UE the file key
  // enciphered under the hash with the key salt. O and OE likewise for the
  // owner password, hashed with the whole of U as well.
  constexpr int32_t kRevision = 6;
  // An empty owner password falls back to the user password, so O is still derived from a
  // password.
  const std::string& owner = FOwnerPassword.empty() ? FUserPassword : FOwnerPassword;
  // The random file key must exist before wrapEntry, which enciphers it under each password's
  // hash.
  RandomBytes(FFileKey.data(), 32);
  auto wrapEntry = [&](const std::string& APassword, std::array<uint8_t, 48>& AEntry,
                       std::array<uint8_t, 32>& AWrapped, const uint8_t* AUserKey) {
    // Bytes 32 to 39 of the entry become the validation salt and bytes 40 to 47 the key salt, all
    // random.
    RandomBytes(AEntry.data() + 32, 16);
    std::array<uint8_t, 32> hash = AES256PasswordHash(APassword, AEntry.data() + 32, AUserKey, kRevision);
    std::copy(hash.begin(), hash.end(), AEntry.begin());
    // The hash taken with the key salt, not the validation salt, wraps the file key: 32 bytes, two
    // AES blocks, no padding and no initialisation vector passed.
    hash = AES256PasswordHash(APassword, AEntry.data() + 40, AUserKey, kRevision);
    TvnxAESCrypt::CipherBlocks(true, hash.data(), nullptr, FFileKey.data(), AWrapped.data(), 32, 256);
    SecureWipe(hash.data(), hash.size());
  };
  // The user entry is built first because the owner hashes take all 48 bytes of U, so U must be
  // final before O.
  wrapEntry(FUserPassword, FUserKey, FUserWrapped, nullptr);
  wrapEntry(owner, FOwnerKey, FOwnerWrapped, FUserKey.data());

  // Perms (algorithm 10): P low-order first, four FF bytes, "T" or "F" for
  // /EncryptMetadata, "adb", four random bytes; one block under the file key.
  const uint32_t p = static_cast<uint32_t>(GetPermissionValue());
  uint8_t block[16] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                       static_cast<uint8_t>(p >> 24), 0xFF, 0xFF, 0xFF, 0xFF,
                       static_cast<uint8_t>(FEncryptMetadata ? 'T' : 'F'), 'a', 'd', 'b'};
  RandomBytes(block + 12, 4);
  TvnxAESCrypt::CipherBlocks(true, FFileKey.data(), nullptr, block, FPerms.data(), 16, 256);
  SecureWipe(block, sizeof(block));
}

int32_t TvnEncrypt::GetPermissionValue() const {
  // Below 40-bit the base clears bits 256 to 2048 and sets the rest. For print and copy at
  // 128-bit, 0xFFFFF0C0 | 4 | 16 = 0xFFFFF0D4, which is -3884. At RC4-40 the base already sets
  // bits 256 to 2048, so those always read as granted.
  const bool wide = FLevel != elRC4_40Bit;
  uint32_t p = wide ? 0xFFFFF0C0u : 0xFFFFFFC0u;
  if (FUserPermissions.Has(AllowPrint)) p |= 4;
  if (FUserPermissions.Has(AllowModify)) p |= 8;
  if (FUserPermissions.Has(AllowCopy)) p |= 16;
  if (FUserPermissions.Has(AllowAnnotation)) p |= 32;
  if (wide) {
    if (FUserPermissions.Has(AllowFormFill)) p |= 256;
    if (FUserPermissions.Has(AllowAccessibility)) p |= 512;
    if (FUserPermissions.Has(AllowDocAssembly)) p |= 1024;
    // High-resolution printing (2048) is granted only together with printing itself.
    if (FUserPermissions.Has(AllowHighResPrint) && FUserPermissions.Has(AllowPrint)) p |= 2048;
  }
  return static_cast<int32_t>(p);
}

void TvnEncrypt::ComputeKeys() {
  const int n = KeyLength();
  const bool wide = FLevel != elRC4_40Bit;
  const std::string& owner = FOwnerPassword.empty() ? FUserPassword : FOwnerPassword;
  P::PasswordPadding(owner, FOwnerPad);
  P::PasswordPadding(FUserPassword, FUserPad);

  // O: algorithm 3.
  MD5Digest d;
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  P::MD5Update(ctx, FOwnerPad.data(), 32);
  P::MD5Final(ctx, d);
  // O starts as the padded user password and is enciphered in place under the owner digest.
  std::copy(FUserPad.begin(), FUserPad.end(), FOwnerKey.begin());
  if (!wide) {
    TvnRC4Data rc4;
    // At revision 2 the first 5 bytes of the digest key a single RC4 pass.
    P::RC4Init(rc4, d.data(), 5);
    P::RC4Crypt(rc4, FOwnerKey.data(), FOwnerKey.data(), 32);
    SecureWipe(&rc4, sizeof(rc4));
  } else {
    // At revisions 3 and 4 the digest is rehashed 50 times, and all 16 bytes then key the 20
    // varied RC4 passes.
    Rehash(d);
    ForwardRounds(FOwnerKey.data(), 32, d.data(), 16);
  }

  // File key: algorithm 2; metadata is always enciphered.
  const uint32_t p = static_cast<uint32_t>(GetPermissionValue());
  // P is written low-order byte first: -3884 (0xFFFFF0D4) becomes D4 F0 FF FF.
  const uint8_t pBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                             static_cast<uint8_t>(p >> 24)};
  P::MD5Init(ctx);
  P::MD5Update(ctx, FUserPad.data(), 32);
  P::MD5Update(ctx, FOwnerKey.data(), 32);
  P::MD5Update(ctx, pBytes, 4);
  P::MD5Update(ctx, FFileID.data(), 16);
  P::MD5Final(ctx, d);
  if (wide) Rehash(d);
  // Zeroing first leaves every byte past n at zero, so FileKey() carries nothing beyond
  // KeyLength().
  FFileKey.fill(0);
  std::copy_n(d.begin(), n, FFileKey.begin());

  // U: algorithm 4 (RC4-40) or 5.
  if (!wide) {
    // At revision 2, U is the fixed padding string enciphered under the n-byte file key.
    std::copy(kPasswordPadding.begin(), kPasswordPadding.end(), FUserKey.begin());
    TvnRC4Data rc4;
    P::RC4Init(rc4, FFileKey.data(), n);
    P::RC4Crypt(rc4, FUserKey.data(), FUserKey.data(), 32);
    SecureWipe(&rc4, sizeof(rc4));
  } else {
    P::MD5Init(ctx);
    P::MD5Update(ctx, kPasswordPadding.data(), 32);
    P::MD5Update(ctx, FFileID.data(), 16);
    MD5Digest u;
    P::MD5Final(ctx, u);
    // At revisions 3 and 4, U is MD5 of the padding and the identifier, run through the 20 rounds;
    // bytes 16 to 31 stay zero.
    FUserKey.fill(0);
    std::copy(u.begin(), u.end(), FUserKey.begin());
    ForwardRounds(FUserKey.data(), 16, FFileKey.data(), n);
  }
  SecureWipe(d.data(), d.size());
}

std::string TvnEncrypt::EncryptBytes(const uint8_t* AFileKey, TvnPDFEncryptionLevel ALevel, std::string_view AData,
                                     int32_t AObjNum, int32_t AGenNum) {
  if (ALevel == elAES_256Bit) {
    // AESV3: the file key itself, no key per object.
    return EncryptAES256(AFileKey, AData);
  }
  const int n = kKeyLengthByLevel[ALevel];
  TvnMD5Context ctx;
  P::ObjectKeyMD5(ctx, AFileKey, n, AObjNum, AGenNum);

  if (ALevel == elAES_128Bit) {
    Bytes in(AData.begin(), AData.end()), out;
    TvnxAESCrypt::EncryptBytes(in, out, ctx, 128, cmPDF);
    SecureWipe(&ctx, sizeof(ctx));
    SecureWipe(in.data(), in.size());
    return std::string(out.begin(), out.end());
  }
  MD5Digest digest;
  P::MD5Final(ctx, digest);
  TvnRC4Data rc4;
  // The RC4 key is the object digest cut to n + 5 bytes, at most 16: a 5-byte file key gives 10
  // bytes, a 16-byte one gives 16.
  P::RC4Init(rc4, digest.data(), std::min(n + 5, 16));
  std::string out(AData.size(), '\0');
  // Empty data gives an empty string without running RC4.
  if (!AData.empty()) {
    P::RC4Crypt(rc4, reinterpret_cast<const uint8_t*>(AData.data()), reinterpret_cast<uint8_t*>(out.data()),
                static_cast<int32_t>(AData.size()));
  }
  SecureWipe(&rc4, sizeof(rc4));
  SecureWipe(digest.data(), digest.size());
  return out;
}

void TvnEncrypt::EncryptBuffer(std::string_view ASrc, std::string& ADest, int32_t AObjNum, int32_t AGenNum) const {
  ADest += EncryptBytes(FFileKey.data(), FLevel, ASrc, AObjNum, AGenNum);
}

void TvnEncrypt::EncryptStream(TvnStream& AStream, int32_t ADataSize, int32_t AObjNum, int32_t AGenNum) {
  // Nothing is written when there is no source stream or the size is not positive.
  if (!FStream || ADataSize <= 0) return;
  std::string in(static_cast<size_t>(ADataSize), '\0');
  // A short read shrinks the input, so only the bytes actually read are enciphered.
  in.resize(FStream->Read(reinterpret_cast<uint8_t*>(in.data()), in.size()));
  std::string out;
  EncryptBuffer(in, out, AObjNum, AGenNum);
  size_t done = 0;
  while (done < out.size()) {
    const uint32_t written = AStream.Write(std::string_view(out).substr(done));
    // A write that accepts nothing ends the loop instead of spinning, and the rest of out is not
    // written.
    if (written == 0) break;
    done += written;
  }
}

uint32_t TvnEncrypt::Write(TvnStream& OutStream, uint32_t Count) {
  try {
    // Counts above INT32_MAX are clamped. Any exception, such as a failed random source at
    // AES-256, turns the answer into 0.
    EncryptStream(OutStream, static_cast<int32_t>(std::min<uint32_t>(Count, INT32_MAX)), FObjNum, FGenNum);
    return Count;
  } catch (...) {
    return 0;
  }
}

uint32_t TvnEncrypt::Write(std::string_view Buffer, uint32_t) {
  std::string out;
  EncryptBuffer(Buffer, out, FObjNum, FGenNum);
  // Without a stream the enciphered data is discarded and 0 is returned.
  if (!FStream) return 0;
  // The target is reset first, so the enciphered data is written from its start.
  FStream->Reset();
  return FStream->Write(out);
}
