/*
 * Checks the reading side of the standard security handler against values the test derives itself
 * from OpenSSL's MD5 and a local RC4. MakeValues builds O, U, P and the expected file key for
 * revisions 2 and 3, and Open passes them through LoadEncryptSettings and a TvnCryptStream's
 * CheckPassword. Further tests call LoadEncryptSettings directly to see which dictionaries it
 * rejects, which level and algorithm it picks, and which streams StreamNeedsDecryption marks. They
 * also check that a file key cached in the shared TvnEncryptionSettings serves later decrypters
 * and is dropped when P changes. A last suite checks that MergePermissions only ever adds to the
 * stored rights.
 */
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/vn_crypt_stream.h"
#include "pdf/objects/vn_decrypt.h"
#include "pdf/objects/vn_encryption_settings.h"

namespace {

// The writing side of the standard handler (ISO 32000-1, 7.6.3.3/4,
// algorithms 2 to 5), built here on OpenSSL's MD5 and a plain RC4 so that
// the reading side is checked against an independent computation.
std::string Md5(const std::string& AData) {
  // MD5 always yields 16 bytes, so the result has that fixed size and n is not consulted.
  unsigned char d[16];
  unsigned int n = 0;
  EVP_Digest(AData.data(), AData.size(), d, &n, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(d), 16);
}

// The same function enciphers and deciphers, since each output byte is the input XORed with the
// keystream. AKey must not be empty, because its size is the divisor in the key schedule.
std::string Rc4(const std::string& AKey, const std::string& AData) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + uint8_t(AKey[i % AKey.size()])) & 255;
    std::swap(s[i], s[j]);
  }
  std::string out = AData;
  // The keystream starts from the scheduled state with i = j = 0, so each call restarts it rather
  // than continuing an earlier one.
  for (size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    out[k] = char(uint8_t(out[k]) ^ s[(s[i] + s[j]) & 255]);
  }
  return out;
}

// The password is cut to 32 bytes and then filled up to 32 from the padding table. For example,
// "u" becomes 'u' followed by the first 31 padding bytes, while a 40-byte password keeps its first
// 32 bytes and gets no padding at all.
std::string Pad(const std::string& APassword) {
  const std::string padding(reinterpret_cast<const char*>(kPasswordPadding.data()), 32);
  return (APassword.substr(0, 32) + padding).substr(0, 32);
}

// Revision 3 enciphers once more for each pass number 1 to 19, with every key byte XORed by that
// number.
std::string XorKey(const std::string& AKey, int AValue) {
  std::string k = AKey;
  for (char& c : k) c = char(uint8_t(c) ^ AValue);
  return k;
}

// The Encrypt dictionary entries as the reader would see them, together with the file key the
// reader is expected to derive from them.
struct Made {
  TvnEncryptDictValues Values;
  std::string FileKey;
};

// Standard security values for revision AR (2 or 3) with these passwords.
Made MakeValues(int AR, const std::string& AUser, const std::string& AOwner, int32_t AP,
                const std::string& AFileID, bool AEncryptMetadata = true) {
  // Key length in bytes: 5 for the 40-bit revision 2, and 16 for revision 3.
  const size_t n = AR == 2 ? 5 : 16;
  // An empty owner password falls back to the user's; the empty-owner case at 201 depends on this.
  std::string d = Md5(Pad(AOwner.empty() ? AUser : AOwner));
  // Each of the 50 rehashes takes only the first n bytes of the previous digest.
  if (AR >= 3) for (int i = 0; i < 50; ++i) d = Md5(d.substr(0, n));
  const std::string ownerKey = d.substr(0, n);
  // O is the padded user password enciphered under the owner key. Holding the owner password
  // therefore lets a reader decipher O and recover the user's password.
  std::string o = Rc4(ownerKey, Pad(AUser));
  if (AR >= 3) for (int i = 1; i <= 19; ++i) o = Rc4(XorKey(ownerKey, i), o);

  std::string material = Pad(AUser) + o;
  // P goes in as four little-endian bytes. For example, -44 is 0xFFFFFFD4, which is fed as D4 FF
  // FF FF.
  for (int i = 0; i < 4; ++i) material.push_back(char(uint32_t(AP) >> (8 * i)));
  material += AFileID;
  // Only revision 3 with metadata left clear appends the four 0xFF bytes. Revision 2 never reads
  // the flag, and the test at 217 checks both cases.
  if (AR >= 3 && !AEncryptMetadata) material += std::string(4, '\xFF');
  std::string key = Md5(material);
  if (AR >= 3) for (int i = 0; i < 50; ++i) key = Md5(key.substr(0, n));
  key = key.substr(0, n);

  // At revision 2, U is the padding enciphered under the file key. At revision 3, U is the 16-byte
  // MD5 of the padding plus the ID, put through 20 RC4 passes and then filled out to 32 bytes.
  std::string u;
  if (AR == 2) {
    u = Rc4(key, Pad(""));
  } else {
    u = Rc4(key, Md5(Pad("") + AFileID));
    for (int i = 1; i <= 19; ++i) u = Rc4(XorKey(key, i), u);
    u += std::string(16, '\x5A');  // arbitrary
  }
  Made m;
  auto& v = m.Values;
  v.Filter = "Standard";
  v.V = AR == 2 ? 1 : 2;
  v.R = AR;
  v.Length = AR == 2 ? 40 : 128;
  v.O = o;
  v.U = u;
  // These flags say whether O and U were written in hex form. The test at 239 flips them without
  // changing the bytes, and both passwords must still open.
  v.OHex = true;
  v.UHex = false;
  v.P = AP;
  // The flag is set only when false; otherwise the struct's default stands.
  if (!AEncryptMetadata) v.EncryptMetadata = false;
  v.FileID = AFileID;
  m.FileKey = key;
  return m;
}

// Checks APassword over fresh settings made from AValues.
struct Opening {
  bool Ok = false;
  std::unique_ptr<TvnEncryptionSettings> User;
  std::string KeyHex;
};
// Each call builds fresh settings, so a file key cached by an earlier opening cannot carry over.
// CheckPassword fills User only on success, but KeyHex is read from the decrypter either way,
// taking KeyLength bytes of its file key.
Opening Open(const TvnEncryptDictValues& AValues, const std::string& APassword) {
  TvnEncryptionSettings settings;
  LoadEncryptSettings(settings, AValues);
  TvnCryptStream check(TvnStreamRef(), "", &settings, settings.Algorithm(), 0, 0, 0);
  Opening o;
  o.Ok = check.CheckPassword(o.User, APassword);
  const TvnDecrypt* d = check.Decrypter();
  o.KeyHex = ToHex(d->FileKey().data(), size_t(d->KeyLength()));
  return o;
}

// The 16 bytes that stand for the file identifier in most tests.
const std::string kId = FromHex("0123456789abcdeffedcba9876543210");

TEST(SecurityDecrypt, UserAndOwnerAtBothRevisions) {
  for (int r : {2, 3}) {
    // The same values, built with P = -44, are checked against the user, owner and wrong passwords
    // at both revisions.
    const Made m = MakeValues(r, "u", "o", -44, kId);
    Opening user = Open(m.Values, "u");
    ASSERT_TRUE(user.Ok) << r;
    EXPECT_EQ(ToHex(m.FileKey), user.KeyHex);
    EXPECT_FALSE(user.User->IsOwner());
    // The owner path deciphers O to get back "u", and from that derives the same file key a user
    // opening gets.
    Opening owner = Open(m.Values, "o");
    ASSERT_TRUE(owner.Ok) << r;
    EXPECT_TRUE(owner.User->IsOwner());
    EXPECT_EQ("u", owner.User->UserPassword());
    EXPECT_EQ(ToHex(m.FileKey), owner.KeyHex);
    EXPECT_FALSE(Open(m.Values, "x").Ok);
  }
}

TEST(SecurityDecrypt, EmptyUserPasswordOpensAsUserUnlessOwnerIsEmptyToo) {
  for (int r : {2, 3}) {
    // An empty user password matches U, but the distinct owner password keeps the opening at user
    // level.
    Opening o = Open(MakeValues(r, "", "owner", -4, kId).Values, "");
    ASSERT_TRUE(o.Ok);
    EXPECT_FALSE(o.User->IsOwner());
    // With no owner password, the owner key is made from the user's.
    o = Open(MakeValues(r, "", "", -4, kId).Values, "");
    ASSERT_TRUE(o.Ok);
    EXPECT_TRUE(o.User->IsOwner());
  }
}

// Only the first 32 bytes count because Pad cuts there. Anything after the 32nd byte is ignored,
// while a 31-byte prefix leaves the 32nd byte filled with padding and fails.
TEST(SecurityDecrypt, PasswordsLongerThan32BytesCount32) {
  const std::string owner(40, 'k');
  for (int r : {2, 3}) {
    const Made m = MakeValues(r, "u", owner, -4, kId);
    EXPECT_TRUE(Open(m.Values, owner).Ok);
    EXPECT_TRUE(Open(m.Values, owner.substr(0, 32) + "anything").Ok);
    EXPECT_FALSE(Open(m.Values, owner.substr(0, 31)).Ok);
  }
}

TEST(SecurityDecrypt, EncryptMetadataFalseFeedsFourBytesAt128BitOnly) {
  // With metadata clear, the four 0xFF bytes go into the key. Reading the flag as true then
  // derives a different key, and the U check fails.
  Made m = MakeValues(3, "u", "o", -4, kId, false);
  EXPECT_TRUE(Open(m.Values, "u").Ok);
  TvnEncryptDictValues wrongFlag = m.Values;
  wrongFlag.EncryptMetadata = true;
  EXPECT_FALSE(Open(wrongFlag, "u").Ok);
  // At 40 bits the entry changes nothing.
  m = MakeValues(2, "u", "o", -4, kId);
  m.Values.EncryptMetadata = false;
  EXPECT_TRUE(Open(m.Values, "u").Ok);
}

TEST(SecurityDecrypt, FileIdentifierIsTakenAsItsBytes) {
  // No /ID: nothing is fed for it.
  for (int r : {2, 3}) EXPECT_TRUE(Open(MakeValues(r, "u", "o", -4, "").Values, "u").Ok);
  // An identifier of 32 bytes of hex-looking text stays those bytes.
  const std::string literal = "0123456789ABCDEF0123456789ABCDEF";
  // The 32 characters are not decoded as hex, so the key is built from those 32 bytes as they are.
  for (int r : {2, 3}) EXPECT_TRUE(Open(MakeValues(r, "u", "o", -4, literal).Values, "u").Ok);
  // So does one that starts with "<" and ends with ">".
  EXPECT_TRUE(Open(MakeValues(3, "u", "o", -4, "<abcdef>").Values, "u").Ok);
}

TEST(SecurityDecrypt, LiteralAndHexOwnerAndUserEntriesAgree) {
  Made m = MakeValues(3, "u", "o", -4, kId);
  for (bool hex : {false, true}) {
    m.Values.OHex = m.Values.UHex = hex;
    EXPECT_TRUE(Open(m.Values, "u").Ok);
    EXPECT_TRUE(Open(m.Values, "o").Ok);
  }
}

TEST(SecurityDecrypt, UserOpeningPermissions) {
  // P with bits 3 (print), 6 (annotate) set; 4, 5 and 9 to 12 clear.
  const int32_t p = int32_t(0xFFFFF000u | 4u | 32u | 0xC0u);
  const Made r2 = MakeValues(2, "u", "o", p, kId);
  Opening o = Open(r2.Values, "u");
  ASSERT_TRUE(o.Ok);
  // At revision 2, the rights that bits 9 to 12 govern at later revisions come with the opening
  // even though those bits are clear here.
  TvnUserPermissions expected;
  for (auto t : {AllowPrint, AllowAnnotation, AllowFormFill, AllowAccessibility,
                 AllowDocAssembly, AllowHighResPrint}) {
    expected.Include(t);
  }
  EXPECT_EQ(expected.Bits, o.User->UserPermissions().Bits);

  const Made r3 = MakeValues(3, "u", "o", p, kId);
  o = Open(r3.Values, "u");
  ASSERT_TRUE(o.Ok);
  // Revision 3 reads bits 9 to 12, so only print and annotation remain.
  EXPECT_EQ(TvnUserPermissions{uint8_t(1u << AllowPrint | 1u << AllowAnnotation)}.Bits,
            o.User->UserPermissions().Bits);
  // The owner gets every right whatever P says.
  o = Open(r3.Values, "o");
  EXPECT_EQ(TvnUserPermissions::All(), o.User->UserPermissions());
}

TEST(SecurityDecrypt, GeneratedOwnerPasswordShape) {
  // The checks expect 23 to 32 characters: eight letters, then digits beginning with "20".
  const std::string a = TvnDecrypt::GenerateOwnerPassword();
  ASSERT_GE(a.size(), 23u);
  ASSERT_LE(a.size(), 32u);
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(a[i])));
  for (size_t i = 8; i < a.size(); ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(a[i])));
  EXPECT_EQ("20", a.substr(8, 2));  // the year
}

// CheckPassword stores the file key in the settings object it was given. The key therefore
// outlives the TvnCryptStream, which exists only inside the braces.
TEST(SecurityDecrypt, KeyIsCachedInTheFileSettingsAndDroppedOnChange) {
  const Made m = MakeValues(3, "u", "o", -4, kId);
  TvnEncryptionSettings settings;
  LoadEncryptSettings(settings, m.Values);
  {
    TvnCryptStream check(TvnStreamRef(), "", &settings, settings.Algorithm(), 0, 0, 0);
    std::unique_ptr<TvnEncryptionSettings> user;
    ASSERT_TRUE(check.CheckPassword(user, "u"));
  }
  ASSERT_TRUE(settings.HasCachedFileKey());
  // A decrypter made later starts with the key and needs no password.
  TvnDecrypt later(std::string(), "", &settings, settings.Algorithm(), 0, 7, 0);
  EXPECT_EQ(ToHex(m.FileKey), ToHex(later.FileKey().data(), 16));
  const std::string plain = "a string of object seven";
  const std::string cipher = Rc4(Md5(m.FileKey + std::string("\x07\x00\x00\x00\x00", 5)), plain);
  std::string out;
  later.DecryptString(cipher, out, 7, 0);
  EXPECT_EQ(plain, out);

  // P is part of the key material, so changing it must invalidate the cached key.
  settings.SetPermission(-8);
  EXPECT_FALSE(settings.HasCachedFileKey());
}

TEST(SecurityDecrypt, RC4ObjectKeysAndEmptyInput) {
  const Made m = MakeValues(2, "u", "o", -4, kId);
  TvnEncryptionSettings settings;
  LoadEncryptSettings(settings, m.Values);
  TvnDecrypt d(std::string(), "", &settings, settings.Algorithm(), 0, 0, 0);
  std::unique_ptr<TvnEncryptionSettings> user;
  ASSERT_TRUE(d.CheckPassword(user, "u"));
  // 40 bits: 5 key bytes, 3 of the object number, 2 of the generation;
  // the RC4 key is the first 10 bytes of their digest.
  const std::string material = m.FileKey + std::string("\x34\x12\x00\x02\x00", 5);
  const std::string cipher = Rc4(Md5(material).substr(0, 10), "hello");
  std::string out;
  // 0x1234 and generation 2 give the bytes 34 12 00 02 00 appended at 312.
  d.DecryptString(cipher, out, 0x1234, 2);
  EXPECT_EQ("hello", out);
  // An empty ciphertext yields empty output, not a failure.
  d.DecryptString("", out, 1, 0);
  EXPECT_TRUE(out.empty());
}

TEST(SecurityDecrypt, UnsupportedEncryptionIsNamed) {
  // Each case starts from valid revision 3 values, changes some entries, and expects the exact
  // message from ExUnsupportedEncryption. ADD_FAILURE catches any case that loads without
  // throwing.
  const struct {
    const char* Name;
    void (*Change)(TvnEncryptDictValues&);
    const char* Message;
  } kCases[] = {
      {"other handler", [](TvnEncryptDictValues& v) { v.Filter = "Adobe.PubSec"; },
       "Unsupported encryption: security handler Adobe.PubSec"},
      {"revision 6 without AESV3", [](TvnEncryptDictValues& v) { v.V = 5; v.R = 6; v.Length = 256; },
       "Unsupported encryption: crypt filter method none with AES-256"},
      {"revision 5 at V 4", [](TvnEncryptDictValues& v) { v.V = 4; v.R = 5; v.CFM = "AESV3"; },
       "Unsupported encryption: algorithm version 4 with AES-256"},
      {"V 5 at revision 4", [](TvnEncryptDictValues& v) { v.V = 5; v.R = 4; v.CFM = "AESV3"; },
       "Unsupported encryption: AES-256 (revision 4)"},
      {"revision 6 with short keys", [](TvnEncryptDictValues& v) { v.V = 5; v.R = 6; v.CFM = "AESV3"; },
       "Unsupported encryption: AES-256 keys shorter than their revision asks"},
      {"V 3", [](TvnEncryptDictValues& v) { v.V = 3; }, "Unsupported encryption: algorithm version 3"},
      {"revision 7", [](TvnEncryptDictValues& v) { v.R = 7; },
       "Unsupported encryption: standard security handler revision 7"},
      {"another crypt filter", [](TvnEncryptDictValues& v) { v.V = 4; v.R = 4; v.EFF = "DefaultCryptFilter"; },
       "Unsupported encryption: crypt filter DefaultCryptFilter"},
      {"56 bits", [](TvnEncryptDictValues& v) { v.Length = 56; },
       "Unsupported encryption: key length of 56 bits"},
      {"40 bits at revision 3", [](TvnEncryptDictValues& v) { v.Length = 40; },
       "Unsupported encryption: key length of 40 bits with revision 3"},
  };
  for (const auto& c : kCases) {
    // Values are rebuilt for each case so that no earlier change leaks into the next one.
    TvnEncryptDictValues v = MakeValues(3, "u", "o", -4, kId).Values;
    c.Change(v);
    TvnEncryptionSettings settings;
    try {
      LoadEncryptSettings(settings, v);
      ADD_FAILURE() << c.Name;
    } catch (const ExUnsupportedEncryption& e) {
      EXPECT_STREQ(c.Message, e.what()) << c.Name;
    }
  }
}

TEST(SecurityDecrypt, LevelsFromTheDictionary) {
  TvnEncryptDictValues v;
  v.V = 4;
  v.R = 4;
  v.Length = 128;
  v.CFM = "AESV2";
  // The same settings object is reloaded several times, and each LoadEncryptSettings is expected
  // to set the level afresh.
  TvnEncryptionSettings s;
  LoadEncryptSettings(s, v);
  EXPECT_EQ(cryptAES, s.Algorithm());
  EXPECT_EQ(elAES_128Bit, s.Level());
  EXPECT_TRUE(s.EncryptMetadata());
  v.CFM = "V2";
  LoadEncryptSettings(s, v);
  EXPECT_EQ(cryptRC4, s.Algorithm());
  EXPECT_EQ(elRC4_128Bit, s.Level());
  // Version 4 without /Length, or with the length in bytes: AESV2 is 128
  // bits.
  v.CFM = "AESV2";
  // Whether Length is missing or 16 (read as bytes), AESV2 still yields 128-bit AES.
  for (std::optional<int64_t> length : {std::optional<int64_t>(), std::optional<int64_t>(16)}) {
    v.Length = length;
    LoadEncryptSettings(s, v);
    EXPECT_EQ(elAES_128Bit, s.Level());
  }
  v.CFM = "V2";
  v.Length.reset();
  LoadEncryptSettings(s, v);
  EXPECT_EQ(elRC4_128Bit, s.Level());
  // Revision 2 without /Length: 40 bits.
  TvnEncryptDictValues r2;
  r2.V = 1;
  r2.R = 2;
  LoadEncryptSettings(s, r2);
  EXPECT_EQ(elRC4_40Bit, s.Level());
  // Metadata streams are deciphered by default and XRef streams never are.
  EXPECT_TRUE(StreamNeedsDecryption(s, "Metadata"));
  EXPECT_FALSE(StreamNeedsDecryption(s, "XRef"));
  r2.EncryptMetadata = false;
  LoadEncryptSettings(s, r2);
  EXPECT_FALSE(StreamNeedsDecryption(s, "Metadata"));
  EXPECT_TRUE(StreamNeedsDecryption(s, "Page"));
}

TEST(SecurityDecrypt, IdentityCryptFiltersLeaveTheirDataClear) {
  // Each row gives StmF, StrF and EFF and says which data stays enciphered. The rows show that a
  // missing EFF follows StmF and that Identity leaves its own kind of data clear.
  const struct {
    std::optional<std::string> StmF, StrF, EFF;
    bool Streams, Strings, Files;  // enciphered
  } kCases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true, true, true},
      {"StdCF", "StdCF", "Identity", true, true, false},
      {"Identity", "StdCF", std::nullopt, false, true, false},
      {"Identity", "StdCF", "StdCF", false, true, true},
      {"StdCF", "Identity", std::nullopt, true, false, true},
  };
  for (const auto& c : kCases) {
    TvnEncryptDictValues v;
    v.V = 4;
    v.R = 4;
    v.CFM = "AESV2";
    v.StmF = c.StmF;
    v.StrF = c.StrF;
    v.EFF = c.EFF;
    TvnEncryptionSettings s;
    LoadEncryptSettings(s, v);
    SCOPED_TRACE(c.StmF.value_or("-") + " " + c.StrF.value_or("-") + " " + c.EFF.value_or("-"));
    EXPECT_EQ(c.Streams, StreamNeedsDecryption(s, "Page"));
    EXPECT_EQ(!c.Strings, s.StringsClear());
    EXPECT_EQ(c.Files, StreamNeedsDecryption(s, "EmbeddedFile"));
    // A stream's own crypt filter decides for it alone.
    EXPECT_FALSE(StreamNeedsDecryption(s, "EmbeddedFile", "Identity"));
    EXPECT_TRUE(StreamNeedsDecryption(s, "", "StdCF"));
    // XRef streams stay clear even when they name StdCF.
    EXPECT_FALSE(StreamNeedsDecryption(s, "XRef", "StdCF"));
  }
  // Below version 4 the entries mean nothing.
  TvnEncryptDictValues v2;
  v2.V = 2;
  v2.R = 3;
  v2.Length = 128;
  v2.StmF = "Identity";
  TvnEncryptionSettings s;
  // At version 2, the StmF of Identity is ignored and streams are still deciphered.
  LoadEncryptSettings(s, v2);
  EXPECT_TRUE(StreamNeedsDecryption(s, "Page"));
}

}  // namespace

namespace {

TEST(SecurityPermissions, MergeGrowsFromPBitsAndRequests) {
  TvnEncryptionSettings s;
  // 4 sets bit 3 (print) and 256 sets bit 9 (form fill).
  s.SetPermission(int32_t(0xFFFFF000u | 4u | 256u));  // print, form fill
  s.SetLevel(elRC4_40Bit);
  TvnUserPermissions asked;
  asked.Include(AllowCopy);
  asked.Include(AllowHighResPrint);
  // At 40 bits bits 9 to 12 add nothing, even when asked for.
  TvnUserPermissions got = s.MergePermissions(asked);
  // At 40 bits, the asked-for copy right is kept, but both form fill from P and high-resolution
  // printing are dropped.
  EXPECT_EQ(uint8_t(1u << AllowPrint | 1u << AllowCopy), got.Bits);
  s.SetLevel(elAES_128Bit);
  got = s.MergePermissions(asked);
  EXPECT_EQ(uint8_t(1u << AllowPrint | 1u << AllowCopy | 1u << AllowFormFill | 1u << AllowHighResPrint),
            got.Bits);
  // The set only grows.
  EXPECT_EQ(got, s.MergePermissions({}));
  // MergePermissions stores its result, which is why UserPermissions reports the same set.
  EXPECT_EQ(got, s.UserPermissions());
}

}  // namespace
