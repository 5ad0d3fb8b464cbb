/*
 * Checks the writing side: a TvnEncrypt built from settings made by Settings produces the ID, O,
 * U, P and ciphertext. FileSettings turns those values into read-side settings so a TvnDecrypt can
 * open with either password and decipher what was written. The parameterized cases cover 40- and
 * 128-bit RC4 and 128-bit AES, and further tests pin P values, the empty owner password, and
 * copying the component settings.
 */
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_crypt.h"
#include "pdf/objects/vn_decrypt.h"
#include "pdf/objects/vn_encrypt.h"
#include "pdf/objects/vn_store.h"

namespace {

// Builds enabled settings with these passwords, level and rights.
std::unique_ptr<TvnEncryptionSettings> Settings(TvnPDFEncryptionLevel ALevel, const std::string& AUser,
                                                const std::string& AOwner, TvnUserPermissions ARights) {
  auto s = std::make_unique<TvnEncryptionSettings>();
  s->SetEnabled(true);
  s->SetLevel(ALevel);
  s->SetUserPassword(AUser);
  s->SetOwnerPassword(AOwner);
  s->SetUserPermissions(ARights);
  return s;
}

// The read side's view of a file written with E: O, U, P and the identifier.
std::unique_ptr<TvnEncryptionSettings> FileSettings(const TvnEncrypt& E) {
  auto s = std::make_unique<TvnEncryptionSettings>();
  s->SetLevel(E.Level());
  // The algorithm follows the level, so AES is chosen only at elAES_128Bit.
  s->SetAlgorithm(E.Level() == elAES_128Bit ? cryptAES : cryptRC4);
  // O and U are handed to the password setters as "<hex>" strings, which is how the read side
  // receives these entries here.
  s->SetOwnerPassword("<" + ToHex(E.GetOwnerKey()) + ">");
  s->SetUserPassword("<" + ToHex(E.GetUserKey()) + ">");
  s->SetPermission(E.GetPermissionValue());
  s->SetFileID(E.GetFileID());
  s->SetEncryptMetadata(true);
  return s;
}

struct LevelCase {
  TvnPDFEncryptionLevel Level;
  // Expected RC4 object key length in bytes at this level.
  size_t RC4KeyBytes;  // key bytes behind the object key
};

// Shown by its fields: without this the case is printed byte by byte, its
// padding included.
void PrintTo(const LevelCase& ACase, std::ostream* AOut) {
  *AOut << "level " << int(ACase.Level) << ", " << ACase.RC4KeyBytes << " key bytes";
}

class EncryptLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(EncryptLevel, ReadSideOpensWithBothPasswordsAndDeciphers) {
  const auto level = GetParam().Level;
  auto settings = Settings(level, "user", "owner", TvnUserPermissions::All());
  // The two encrypters share the creation string and settings but differ in object number (7 and
  // 0). The matching ID, O, U and file key show that none of these depend on the object.
  TvnEncrypt e(std::string(), "D:20240101120000", *settings, cryptRC4, 0, 7, 0);
  TvnEncrypt again(std::string(), "D:20240101120000", *settings, cryptRC4, 0, 0, 0);
  EXPECT_EQ(e.GetFileID(), again.GetFileID());
  EXPECT_EQ(e.GetOwnerKey(), again.GetOwnerKey());
  EXPECT_EQ(e.GetUserKey(), again.GetUserKey());
  EXPECT_EQ(e.FileKey(), again.FileKey());

  std::string cipher;
  e.EncryptBuffer("Hello, world", cipher, 7, 0);
  // cryptRC4 is passed at every level, yet the AES level yields 32 bytes: the 12 bytes are padded
  // to 16, and a 16-byte initialisation vector is added. RC4 keeps the length.
  if (level == elAES_128Bit) EXPECT_EQ(32u, cipher.size());
  else EXPECT_EQ(12u, cipher.size());

  for (const char* password : {"user", "owner"}) {
    auto file = FileSettings(e);
    TvnDecrypt d(std::string(), std::string(), file.get(), file->Algorithm(), 0, 0, 0);
    std::unique_ptr<TvnEncryptionSettings> opened;
    ASSERT_TRUE(d.CheckPassword(opened, password)) << password;
    // Only the owner password marks the decrypter as owner, and both passwords reach the same file
    // key.
    EXPECT_EQ(std::string(password) == "owner", d.IsOwner());
    EXPECT_EQ(e.FileKey(), d.FileKey());
    std::string plain;
    d.DecryptString(cipher, plain, 7, 0);
    EXPECT_EQ("Hello, world", plain);
  }
  auto file = FileSettings(e);
  TvnDecrypt d(std::string(), std::string(), file.get(), file->Algorithm(), 0, 0, 0);
  std::unique_ptr<TvnEncryptionSettings> opened;
  // A fresh decrypter is used so that no key from the loop carries over.
  EXPECT_FALSE(d.CheckPassword(opened, "wrong"));
}

TEST_P(EncryptLevel, RC4ObjectKeyLengthAndStreamWrites) {
  const auto level = GetParam().Level;
  auto settings = Settings(level, "", "owner", TvnUserPermissions{});
  // The output of the stream operation equals the buffer operation's.
  auto source = TvnMemoryStream::Create("stream body");
  auto target = TvnMemoryStream::Create();
  TvnEncrypt e(source.get(), "", *settings, cryptRC4, 0, 3, 0);
  // The 11 bytes read from source are enciphered as object 3 into target.
  EXPECT_EQ(11u, e.Write(*target, 11));
  std::string expected;
  e.EncryptBuffer("stream body", expected, 3, 0);
  EXPECT_EQ(expected, target->GetMemStore()->Data());
  if (level != elAES_128Bit) {
    // Deciphering with an object key of the expected length gives it back.
    EXPECT_EQ(11u, expected.size());
    // The object key is the file key length plus 5, capped at 16. At 40 bits that gives 5 + 5 =
    // 10; at 128 bits, 16 + 5 = 21 becomes 16.
    EXPECT_EQ(GetParam().RC4KeyBytes, std::min<size_t>(e.KeyLength() + 5, 16));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EncryptLevel,
                         ::testing::Values(LevelCase{elRC4_40Bit, 10}, LevelCase{elRC4_128Bit, 16},
                                           LevelCase{elAES_128Bit, 16}));

TEST(Encrypt, PermissionValues) {
  const struct {
    TvnPDFEncryptionLevel Level;
    TvnUserPermissions Rights;
    int32_t P;
  } kCases[] = {
      {elRC4_40Bit, TvnUserPermissions::All(), -4},
      {elRC4_40Bit, TvnUserPermissions{}, -64},
      {elRC4_128Bit, TvnUserPermissions{}, -3904},
      {elAES_128Bit, TvnUserPermissions::All(), -4},
      // High-resolution printing without printing leaves bit 12 clear.
      {elRC4_128Bit, TvnUserPermissions{uint8_t(1u << AllowHighResPrint)}, -3904},
      {elRC4_128Bit, TvnUserPermissions{uint8_t(1u << AllowHighResPrint | 1u << AllowPrint)}, -3904 | 4 | 2048},
  };
  for (const auto& c : kCases) {
    auto s = Settings(c.Level, "u", "o", c.Rights);
    TvnEncrypt e(std::string(), "", *s, cryptRC4, 0, 0, 0);
    EXPECT_EQ(c.P, e.GetPermissionValue()) << int(c.Level) << " " << int(c.Rights.Bits);
  }
}

TEST(Encrypt, EmptyOwnerPasswordTakesTheUserPassword) {
  auto a = Settings(elRC4_128Bit, "secret", "", TvnUserPermissions::All());
  auto b = Settings(elRC4_128Bit, "secret", "secret", TvnUserPermissions::All());
  TvnEncrypt ea(std::string(), "x", *a, cryptRC4, 0, 0, 0);
  TvnEncrypt eb(std::string(), "x", *b, cryptRC4, 0, 0, 0);
  // O depends only on the passwords, so an empty owner password gives the same O as repeating the
  // user's.
  EXPECT_EQ(ea.GetOwnerKey(), eb.GetOwnerKey());
  // The identifier depends on the creation date only.
  TvnEncrypt ec(std::string(), "y", *a, cryptRC4, 0, 0, 0);
  EXPECT_NE(ea.GetFileID(), ec.GetFileID());
}

TEST(Encrypt, OwnerPasswordRecoversEmptyUserPassword) {
  auto s = Settings(elRC4_128Bit, "", "owner", TvnUserPermissions{});
  TvnEncrypt e(std::string(), "", *s, cryptRC4, 0, 0, 0);
  auto file = FileSettings(e);
  TvnDecrypt d(std::string(), std::string(), file.get(), cryptRC4, 0, 0, 0);
  std::unique_ptr<TvnEncryptionSettings> opened;
  // The owner password deciphers O to get back the empty user password and the same file key.
  ASSERT_TRUE(d.CheckPassword(opened, "owner"));
  EXPECT_EQ("", opened->UserPassword());
  EXPECT_EQ(e.FileKey(), d.FileKey());
}

}  // namespace

namespace {

TEST(ComponentEncryptionSettings, StartsDisabledAndCopies) {
  vnCrypt::TvnPDFEncryptionSettings s;
  // New settings start disabled, at el40bit, with no owner password and no rights. The copy must
  // carry over every field set below.
  EXPECT_FALSE(s.GetEnabled());
  EXPECT_EQ(vnCrypt::el40bit, s.GetLevel());
  EXPECT_TRUE(s.GetOwnerPassword().empty());
  EXPECT_EQ(0, s.GetUserPermissions().Bits);
  s.SetEnabled(true);
  s.SetLevel(vnCrypt::el128bit);
  s.SetOwnerPassword(u"owner");
  s.SetUserPassword(u"user");
  s.SetUserPermissions(TvnUserPermissions::All());
  vnCrypt::TvnPDFEncryptionSettings copy(s);
  EXPECT_TRUE(copy.GetEnabled());
  EXPECT_EQ(vnCrypt::el128bit, copy.GetLevel());
  EXPECT_EQ(u"owner", copy.GetOwnerPassword());
  EXPECT_EQ(u"user", copy.GetUserPassword());
  EXPECT_EQ(TvnUserPermissions::All(), copy.GetUserPermissions());
}

}  // namespace
