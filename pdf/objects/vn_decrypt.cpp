#include "pdf/objects/vn_decrypt.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/objects/vnx_aes_crypt.h"

namespace {

using P = TvnCryptPrimitives;

// ISO 32000-1, 7.6.3.3: revisions 3 and 4 hash the key 50 more times and
// run RC4 over O and U 20 times with varied keys.
constexpr int kRehashRounds = 50;
constexpr int kRC4Rounds = 20;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits to bytes: other characters (white space) are skipped,
// an unpaired last digit is completed with 0 (ISO 32000-1, 7.3.4.3).
std::string HexToBytes(std::string_view AText) {
  std::string out;
  int high = -1;
  for (char c : AText) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(static_cast<char>(high << 4));
  return out;
}

// O and U arrive wrapped: "<hex>" or "(bytes)". Writes the bytes over the
// start of ADest; bytes a short value does not reach keep their content.
template <size_t N>
void ReadKeyEntry(const std::string& AValue, std::array<uint8_t, N>& ADest) {
  if (AValue.empty()) return;
  std::string inner = AValue.size() >= 2 ? AValue.substr(1, AValue.size() - 2) : std::string();
  std::string bytes =
      AValue.front() == '<' && AValue.back() == '>' ? HexToBytes(inner) : std::move(inner);
  std::memcpy(ADest.data(), bytes.data(), std::min<size_t>(bytes.size(), ADest.size()));
  SecureWipe(bytes);
}

void Md5Of(const uint8_t* AData, size_t ALength, MD5Digest& ADigest) {
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  P::MD5Update(ctx, AData, static_cast<uint32_t>(ALength));
  P::MD5Final(ctx, ADigest);
}

// RC4 over A32 in place, 20 times with i from 19 down to 0, each time under
// the key whose bytes are XORed with i (the inverse of algorithm 5 step d
// and algorithm 3 step f).
void ReverseRounds(std::array<uint8_t, 32>& AData, const uint8_t* AKey, int AKeyLength) {
  TvnRC4Data rc4;
  uint8_t key[16];
  for (int i = kRC4Rounds - 1; i >= 0; --i) {
    for (int k = 0; k < AKeyLength; ++k) key[k] = AKey[k] ^ static_cast<uint8_t>(i);
    P::RC4Init(rc4, key, AKeyLength);
    P::RC4Crypt(rc4, AData.data(), AData.data(), static_cast<int32_t>(AData.size()));
  }
  SecureWipe(key, sizeof(key));
  SecureWipe(&rc4, sizeof(rc4));
}

}  // namespace

// The AES-256 password hash (ISO 32000-2, 7.6.4.3.4, algorithm 2.B):
// SHA-256 of the password (at most 127 bytes), the 8-byte salt and, for
// the owner, the 48 bytes of U. Revision 5 stops there; revision 6 goes on
// with rounds of AES-128 and SHA-256/384/512 until at least 64 rounds have
// run and the last byte of the round's cipher text is at most the round
// count less 32, which ends by round 288 whatever the data.
std::array<uint8_t, 32> AES256PasswordHash(const std::string& APassword, const uint8_t* ASalt,
                                           const uint8_t* AUserKey, int32_t ARevision) {
  const std::string_view password = std::string_view(APassword).substr(0, 127);
  const size_t userLength = AUserKey ? 48 : 0;
  uint8_t k[64];
  unsigned kLength = 0;
  auto digest = [&](const EVP_MD* AMd, std::initializer_list<std::pair<const uint8_t*, size_t>> AParts) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, AMd, nullptr) == 1;
    for (const auto& [data, length] : AParts) ok = ok && EVP_DigestUpdate(ctx, data, length) == 1;
    ok = ok && EVP_DigestFinal_ex(ctx, k, &kLength) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw ExUnsupportedEncryption("Unsupported encryption: SHA-2 failure");
  };
  const auto* pw = reinterpret_cast<const uint8_t*>(password.data());
  digest(EVP_sha256(), {{pw, password.size()}, {ASalt, 8}, {AUserKey, userLength}});
  if (ARevision >= 6) {
    std::vector<uint8_t> k1, e;
    for (int round = 0;;) {
      // K1: the password, K and the user key, 64 times over; a multiple of
      // 64 bytes, so whole AES blocks.
      const size_t one = password.size() + kLength + userLength;
      k1.resize(one * 64);
      for (size_t i = 0; i < 64; ++i) {
        uint8_t* at = k1.data() + i * one;
        std::memcpy(at, pw, password.size());
        std::memcpy(at + password.size(), k, kLength);
        if (userLength) std::memcpy(at + password.size() + kLength, AUserKey, userLength);
      }
      e.resize(k1.size());
      TvnxAESCrypt::CipherBlocks(true, k, k + 16, k1.data(), e.data(), k1.size(), 128);
      unsigned sum = 0;
      for (int i = 0; i < 16; ++i) sum += e[i];
      const EVP_MD* md = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
      digest(md, {{e.data(), e.size()}});
      ++round;
      if (round >= 64 && e.back() <= round - 32) break;
    }
    SecureWipe(k1.data(), k1.size());
    SecureWipe(e.data(), e.size());
  }
  std::array<uint8_t, 32> out;
  std::memcpy(out.data(), k, 32);
  SecureWipe(k, sizeof(k));
  return out;
}



TvnDecrypt::TvnDecrypt(TvnStream* AStream, const std::string& ACreateDate,
                       TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
                       int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum)
    : FStream(AStream), FEncryptAlg(AEncryptAlg), FKeyLength(AKeyLength), FObjNum(AObjNum),
      FGenNum(AGenNum) {
  Init(AEncryptSetings);
}

TvnDecrypt::TvnDecrypt(const std::string& AString, const std::string& ACreateDate,
                       TvnEncryptionSettings* AEncryptSetings, TvnCryptAlgorithm AEncryptAlg,
                       int32_t AKeyLength, int32_t AObjNum, int32_t AGenNum)
    : FString(AString), FEncryptAlg(AEncryptAlg), FKeyLength(AKeyLength), FObjNum(AObjNum),
      FGenNum(AGenNum) {
  Init(AEncryptSetings);
}

void TvnDecrypt::Init(TvnEncryptionSettings* AEncryptSetings) {
  FSettings = AEncryptSetings;
  std::copy(kPasswordPadding.begin(), kPasswordPadding.end(), FPadding.begin());
  if (!FSettings) return;
  SetOwnerKey(FSettings->OwnerPassword());
  SetUserKey(FSettings->UserPassword());
  SetLevel(FSettings->Level());
  SetPermissions(FSettings->Permission());
  SetFileID(FSettings->FileID());
  FEncryptMetadata = FSettings->EncryptMetadata();
  FRevision = FSettings->Revision();
  const std::string& oe = FSettings->OwnerEncryptedKey();
  const std::string& ue = FSettings->UserEncryptedKey();
  std::memcpy(FOwnerWrapped.data(), oe.data(), std::min(oe.size(), FOwnerWrapped.size()));
  std::memcpy(FUserWrapped.data(), ue.data(), std::min(ue.size(), FUserWrapped.size()));
  // The key was found once for the document; reuse it rather than run the
  // password check again for every string and stream.
  if (FSettings->HasCachedFileKey()) FFileKey = FSettings->CachedFileKey();
}

TvnDecrypt::~TvnDecrypt() {
  SecureWipe(FFileKey.data(), FFileKey.size());
  SecureWipe(FOwnerWrapped.data(), FOwnerWrapped.size());
  SecureWipe(FUserWrapped.data(), FUserWrapped.size());
  SecureWipe(FBuffer);
}

void TvnDecrypt::SetOwnerKey(const std::string& AValue) {
  ReadKeyEntry(AValue, FOwnerKey);
  ReadKeyEntry(AValue, FOwnerKey48);
}

void TvnDecrypt::SetUserKey(const std::string& AValue) {
  ReadKeyEntry(AValue, FUserKey);
  ReadKeyEntry(AValue, FUserKey48);
}

void TvnDecrypt::SetFileID(const std::string& AValue) {
  if (AValue.empty()) return;
  FFileID.assign(AValue.begin(), AValue.end());
}

void TvnDecrypt::SetPermissions(int64_t AValue) {
  for (int i = 0; i < 4; ++i) FPermissions[i] = static_cast<uint8_t>(AValue >> (8 * i));
}

void TvnDecrypt::ComputeFileKey(const std::string& APassword, TvnFileKey& AKey) const {
  // ISO 32000-1, 7.6.3.3, algorithm 2.
  std::array<uint8_t, 32> padded;
  P::PasswordPadding(APassword, padded);
  TvnMD5Context ctx;
  P::MD5Init(ctx);
  P::MD5Update(ctx, padded.data(), 32);
  P::MD5Update(ctx, FOwnerKey.data(), 32);
  P::MD5Update(ctx, FPermissions.data(), 4);
  if (!FFileID.empty()) P::MD5Update(ctx, FFileID.data(), static_cast<uint32_t>(FFileID.size()));
  const bool wide = FLevel != elRC4_40Bit;
  if (wide && !FEncryptMetadata) {
    static constexpr uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    P::MD5Update(ctx, kNoMetadata, 4);
  }
  MD5Digest digest;
  P::MD5Final(ctx, digest);
  if (wide) {
    for (int i = 0; i < kRehashRounds; ++i) Md5Of(digest.data(), 16, digest);
  }
  AKey.fill(0);
  std::copy_n(digest.begin(), KeyLength(), AKey.begin());
  SecureWipe(digest.data(), digest.size());
  SecureWipe(padded.data(), padded.size());
}

void TvnDecrypt::AcceptKey(const TvnFileKey& AKey) {
  FFileKey = AKey;
  if (FSettings) FSettings->CacheFileKey(AKey);
}

bool TvnDecrypt::AuthenticateAES256(const std::string& APassword, bool AOwner) {
  // ISO 32000-2, 7.6.4.4.10 and 7.6.4.4.11 (algorithms 11 and 12) and
  // 7.6.4.3.3 (algorithm 2.A): the hash of the password with the
  // validation salt must give the first 32 bytes of O or U; the hash with
  // the key salt then unwraps OE or UE (AES-256, no chaining vector).
  const std::array<uint8_t, 48>& entry = AOwner ? FOwnerKey48 : FUserKey48;
  const uint8_t* userKey = AOwner ? FUserKey48.data() : nullptr;
  std::array<uint8_t, 32> hash = AES256PasswordHash(APassword, entry.data() + 32, userKey, FRevision);
  const bool ok = CRYPTO_memcmp(hash.data(), entry.data(), 32) == 0;
  if (ok) {
    hash = AES256PasswordHash(APassword, entry.data() + 40, userKey, FRevision);
    TvnFileKey key{};
    const std::array<uint8_t, 32>& wrapped = AOwner ? FOwnerWrapped : FUserWrapped;
    TvnxAESCrypt::CipherBlocks(false, hash.data(), nullptr, wrapped.data(), key.data(), 32, 256);
    AcceptKey(key);
    SecureWipe(key.data(), key.size());
  }
  SecureWipe(hash.data(), hash.size());
  return ok;
}

bool TvnDecrypt::AuthenticateUser(const std::string& APassword) {
  if (FLevel == elAES_256Bit) return AuthenticateAES256(APassword, false);
  // ISO 32000-1, 7.6.3.4, algorithm 6 (through algorithms 4 and 5).
  TvnFileKey key;
  ComputeFileKey(APassword, key);
  const int n = KeyLength();
  std::array<uint8_t, 32> u = FUserKey;
  bool ok;
  if (FLevel == elRC4_40Bit) {
    TvnRC4Data rc4;
    P::RC4Init(rc4, key.data(), n);
    P::RC4Crypt(rc4, u.data(), u.data(), 32);
    SecureWipe(&rc4, sizeof(rc4));
    ok = std::equal(u.begin(), u.end(), FPadding.begin());
  } else {
    ReverseRounds(u, key.data(), n);
    TvnMD5Context ctx;
    P::MD5Init(ctx);
    P::MD5Update(ctx, FPadding.data(), 32);
    if (!FFileID.empty()) P::MD5Update(ctx, FFileID.data(), static_cast<uint32_t>(FFileID.size()));
    MD5Digest digest;
    P::MD5Final(ctx, digest);
    // Only the first 16 bytes of U are defined; the rest is arbitrary.
    ok = std::equal(digest.begin(), digest.end(), u.begin());
  }
  if (ok) AcceptKey(key);
  SecureWipe(key.data(), key.size());
  SecureWipe(u.data(), u.size());
  return ok;
}

bool TvnDecrypt::AuthenticateOwner(const std::string& APassword, std::string& AUserPassword) {
  if (FLevel == elAES_256Bit) {
    // The user password cannot be recovered at these revisions.
    SecureWipe(AUserPassword);
    return AuthenticateAES256(APassword, true);
  }
  // ISO 32000-1, 7.6.3.4, algorithm 7 (the key of algorithm 3, steps a-d).
  std::array<uint8_t, 32> padded;
  P::PasswordPadding(APassword, padded);
  MD5Digest d;
  Md5Of(padded.data(), 32, d);
  std::array<uint8_t, 32> o = FOwnerKey;
  if (FLevel == elRC4_40Bit) {
    TvnRC4Data rc4;
    P::RC4Init(rc4, d.data(), 5);
    P::RC4Crypt(rc4, o.data(), o.data(), 32);
    SecureWipe(&rc4, sizeof(rc4));
  } else {
    for (int i = 0; i < kRehashRounds; ++i) Md5Of(d.data(), 16, d);
    ReverseRounds(o, d.data(), 16);
  }
  // The padded user password: the password is what stands before the
  // padding string begins.
  size_t len = 32;
  for (size_t i = 0; i + 1 < 32; ++i) {
    if (o[i] == kPasswordPadding[0] && o[i + 1] == kPasswordPadding[1]) {
      len = i;
      break;
    }
  }
  SecureWipe(AUserPassword);
  AUserPassword.assign(reinterpret_cast<const char*>(o.data()), len);
  SecureWipe(o.data(), o.size());
  SecureWipe(d.data(), d.size());
  SecureWipe(padded.data(), padded.size());
  return AuthenticateUser(AUserPassword);
}

void TvnDecrypt::ApplyPermissions() {
  const uint32_t p = uint32_t(FPermissions[0]) | uint32_t(FPermissions[1]) << 8 |
                     uint32_t(FPermissions[2]) << 16 | uint32_t(FPermissions[3]) << 24;
  struct Rule {
    uint32_t Bit;
    TvnUserPermissionsType Right;
    bool WideOnly;
  };
  // ISO 32000-1, 7.6.3.2, table 22; bits 9-12 mean something from revision 3.
  static constexpr Rule kRules[] = {
      {4, AllowPrint, false},          {8, AllowModify, false},
      {16, AllowCopy, false},          {32, AllowAnnotation, false},
      {256, AllowFormFill, true},      {512, AllowAccessibility, true},
      {1024, AllowDocAssembly, true},  {2048, AllowHighResPrint, true}};
  for (const Rule& r : kRules) {
    if (r.WideOnly && FLevel == elRC4_40Bit) continue;
    if ((p & r.Bit) == 0) FUserPermissions.Exclude(r.Right);
  }
}

std::string TvnDecrypt::GenerateOwnerPassword() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
  uint32_t random = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof(random)) != 1) {
    std::mt19937 gen(static_cast<uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    random = gen();
  }
  random %= 2147483647u;  // 0 .. 2147483646
  return std::string("Ownerkey") + stamp + std::to_string(random);
}

bool TvnDecrypt::CheckPassword(std::unique_ptr<TvnEncryptionSettings>& Settings,
                               const std::string& Password) {
  std::string userPassword;
  if (AuthenticateOwner(Password, userPassword)) {
    FIsOwner = true;
    FUserPermissions = TvnUserPermissions::All();
    if (!Settings) Settings = std::make_unique<TvnEncryptionSettings>();
    Settings->SetEnabled(true);
    Settings->SetOwnerPassword(Password);
    Settings->SetUserPassword(userPassword);
    Settings->SetUserPermissions(FUserPermissions);
    Settings->SetLevel(FLevel);
    SecureWipe(userPassword);
    return true;
  }
  SecureWipe(userPassword);
  if (AuthenticateUser(Password)) {
    ApplyPermissions();
    if (!Settings) Settings = std::make_unique<TvnEncryptionSettings>();
    Settings->SetEnabled(true);
    Settings->SetUserPassword(Password);
    std::string owner = GenerateOwnerPassword();
    Settings->SetOwnerPassword(owner);
    SecureWipe(owner);
    Settings->SetUserPermissions(FUserPermissions);
    Settings->SetLevel(FLevel);
    Settings->SetIsOwner(false);
    return true;
  }
  return false;
}

void TvnDecrypt::DecryptBytes(const Bytes& AInputBytes, Bytes& AOutputBytes, int32_t AObjNo,
                              int32_t AGenNo) {
  if (FLevel == elAES_256Bit) {
    // AESV3: the file key itself deciphers every object.
    TvnxAESCrypt::DecryptWithKey(FFileKey.data(), AInputBytes, AOutputBytes, 256);
    return;
  }
  const int n = KeyLength();
  TvnMD5Context ctx;
  P::ObjectKeyMD5(ctx, FFileKey.data(), n, AObjNo, AGenNo);

  if (FLevel == elAES_128Bit) {
    TvnxAESCrypt::DecryptBytes(AInputBytes, AOutputBytes, ctx, 128, cmPDF);
    SecureWipe(&ctx, sizeof(ctx));
    return;
  }
  MD5Digest digest;
  P::MD5Final(ctx, digest);
  TvnRC4Data rc4;
  P::RC4Init(rc4, digest.data(), std::min(n + 5, 16));
  AOutputBytes.resize(AInputBytes.size());
  if (!AInputBytes.empty()) {
    P::RC4Crypt(rc4, AInputBytes.data(), AOutputBytes.data(),
                static_cast<int32_t>(AInputBytes.size()));
  }
  SecureWipe(&rc4, sizeof(rc4));
  SecureWipe(digest.data(), digest.size());
}

void TvnDecrypt::DecryptString(const std::string& AInputStr, std::string& AOutputStr,
                               int32_t AObjNo, int32_t AGenNo) {
  Bytes in(AInputStr.begin(), AInputStr.end());
  Bytes out;
  DecryptBytes(in, out, AObjNo, AGenNo);
  AOutputStr.assign(out.begin(), out.end());
}

void TvnDecrypt::DecryptStream(TvnStream& AInputStream, TvnStream& AOutputStream,
                               int32_t ADataSize, int32_t AObjNo, int32_t AGenNo) {
  if (ADataSize <= 0) return;
  Bytes in(static_cast<size_t>(ADataSize));
  in.resize(AInputStream.Read(in.data(), in.size()));
  Bytes out;
  DecryptBytes(in, out, AObjNo, AGenNo);
  size_t done = 0;
  while (done < out.size()) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(out.size() - done, UINT32_MAX));
    const uint32_t written = AOutputStream.Write(out.data() + done, chunk);
    if (written == 0) break;
    done += written;
  }
}

void TvnDecrypt::Reset() {
  TvnDecode::Reset();
  FBufferDone = false;
}

bool TvnDecrypt::FillBuffer() {
  // The whole object is deciphered at once: AES needs its end for the
  // padding and RC4 objects are one message each.
  if (FBufferDone) return false;
  FBufferDone = true;
  SecureWipe(FBuffer);
  if (FStream) {
    FStream->Reset();
    std::string input;
    FStream->ReadAll(input, TvnStream::kNoReadLimit);  // raw file data
    DecryptString(input, FBuffer, FObjNum, FGenNum);
  } else {
    DecryptString(FString, FBuffer, FObjNum, FGenNum);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(FBuffer.data());
  FPos = data;
  FEnd = data + FBuffer.size();
  return true;
}
