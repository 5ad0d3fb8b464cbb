/*
 * Checks the security handler against qpdf on nine encryption variants, from 40-bit RC4 up to
 * 128-bit AES with object streams. The suite checks once for qpdf and builds the source PDF. Each
 * variant's fixture is made on first use and kept in a static map for the whole suite, while each
 * test gets its own copy and a settings record freshly loaded from the /Encrypt values. Tests open
 * the file with the user, owner and a wrong password, compare the file key and permissions with
 * qpdf's report, and decipher every stream and string of the raw file to compare it with qpdf's
 * JSON.
 */
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/security_fixture_util.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_crypt_stream.h"
#include "pdf/objects/vn_decrypt.h"

namespace {

// Each argument list ends with "--", which closes qpdf's --encrypt options, and '' is a
// shell-quoted empty user password; the three "empty" variants pass "" as User to match.
const SecurityVariant kVariants[] = {
    {"rc4_40_empty", "--allow-weak-crypto --encrypt '' owner 40 --", "", "owner", false},
    {"rc4_40", "--allow-weak-crypto --encrypt user owner 40 --print=n --modify=n --extract=y --annotate=n --",
     "user", "owner", false},
    {"rc4_128_empty", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --", "", "owner", false},
    {"rc4_128", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --print=low --modify=none --extract=n --",
     "user", "owner", false},
    {"rc4_128_clear", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --cleartext-metadata --",
     "user", "owner", true},
    {"aes_128_empty", "--encrypt '' owner 128 --use-aes=y --", "", "owner", false},
    {"aes_128", "--encrypt user owner 128 --use-aes=y --assemble=n --form=n --accessibility=n --",
     "user", "owner", false},
    {"aes_128_clear", "--encrypt user owner 128 --use-aes=y --cleartext-metadata --", "user", "owner",
     true},
    {"aes_128_objstm", "--object-streams=generate --encrypt user owner 128 --use-aes=y --", "user",
     "owner", false},
};

class SecurityHandler : public ::testing::TestWithParam<SecurityVariant> {
 protected:
  static void SetUpTestSuite() {
    FHaveQpdf = HaveQpdf();
    FSource = SourcePdf();
  }
  static void TearDownTestSuite() { FFixtures.clear(); }

  void SetUp() override {
    if (!FHaveQpdf) GTEST_SKIP() << "qpdf is not installed";
    // operator[] inserts an empty fixture on first use, and its empty File marks it as not built
    // yet.
    auto& cached = FFixtures[GetParam().Name];
    if (cached.File.empty()) cached = MakeSecurityFixture(SecurityCacheDir(), FSource, GetParam());
    FFixture = cached;
    // gtest makes a new fixture object for each test, so FSettings starts empty every time and a
    // key cached by one test never reaches another.
    LoadEncryptSettings(FSettings, FFixture.Values);
  }

  // Opens with APassword as the document does: one crypt stream without a
  // source checks the password and fills a new user settings record.
  bool Open(const std::string& APassword, std::unique_ptr<TvnEncryptionSettings>& AUser) {
    // A crypt stream with no source and object number 0 serves only to check the password against
    // FSettings.
    TvnCryptStream check(TvnStreamRef(), "", &FSettings, FSettings.Algorithm(), 0, 0, 0);
    AUser = std::make_unique<TvnEncryptionSettings>();
    AUser->SetAlgorithm(FSettings.Algorithm());
    AUser->SetLevel(FSettings.Level());
    return check.CheckPassword(AUser, APassword);
  }

  // Every string and stream of the file, deciphered through fresh crypt
  // streams over the raw bytes, against qpdf's reading.
  void ExpectEveryObjectDeciphered() {
    int checkedStreams = 0, checkedStrings = 0;
    for (const auto& [num, expected] : FFixture.Streams) {
      // An object whose "N 0 obj" header is absent from the raw file sits inside an object stream
      // and has no stream data of its own to read.
      if (FFixture.Raw.find("\n" + std::to_string(num) + " 0 obj") == std::string::npos) continue;
      const std::string type = FFixture.Types.count(num) ? FFixture.Types.at(num) : "";
      const std::string raw = RawStreamData(FFixture.Raw, num);
      // A stream that these settings leave unenciphered must equal qpdf's data byte for byte.
      if (!StreamNeedsDecryption(FSettings, type)) {
        EXPECT_EQ(ToHex(expected), ToHex(raw)) << "clear stream " << num;
        continue;
      }
      auto window = TvnMemoryStream::Create(raw);
      // The object number and generation 0 are passed so the per-object key matches the one used
      // when the file was written.
      TvnCryptStream crypt(window, "", &FSettings, FSettings.Algorithm(), 0, num, 0);
      crypt.Reset();
      std::string got;
      crypt.ReadAll(got);
      EXPECT_EQ(ToHex(expected), ToHex(got)) << "stream " << num;
      ++checkedStreams;
    }
    for (const auto& [num, strings] : FFixture.Strings) {
      // The trailer, the /Encrypt dictionary and a cross-reference stream's
      // dictionary are never enciphered.
      if (num == 0 || num == FFixture.EncryptNum) continue;
      if (FFixture.Types.count(num) && FFixture.Types.at(num) == "XRef") continue;
      const std::string object = RawObject(FFixture.Raw, num);
      if (object.empty()) continue;  // kept in an object stream
      const auto raw = RawStrings(object);
      for (const auto& [key, expected] : strings) {
        ASSERT_TRUE(raw.count(key)) << num << " " << key;
        TvnCryptStream crypt(raw.at(key), "", &FSettings, FSettings.Algorithm(), 0, num, 0);
        crypt.Reset();
        std::string got;
        crypt.ReadAll(got);
        // qpdf's JSON writes text strings as UTF-8, so the deciphered bytes go through the same
        // conversion before the comparison.
        EXPECT_EQ(expected, PdfTextToUtf8(got)) << "string " << num << " /" << key;
        ++checkedStrings;
      }
    }
    EXPECT_GE(checkedStreams, 1);
    // In the object-stream variant the strings can sit inside object streams and be skipped.
    // Otherwise the information dictionary alone gives four strings: Title, Author, Subject and
    // Keywords.
    if (std::string(GetParam().Name).find("objstm") == std::string::npos) {
      EXPECT_GE(checkedStrings, 4);
    }
  }

  // Maps qpdf's permission line names onto the flags; at() throws, failing the test, when qpdf
  // printed no such line.
  void ExpectPermissions(const TvnEncryptionSettings& AUser, const QpdfOpening& AQpdf) {
    const TvnUserPermissions p = AUser.UserPermissions();
    EXPECT_EQ(AQpdf.Allowed.at("print low resolution"), p.Has(AllowPrint));
    EXPECT_EQ(AQpdf.Allowed.at("modify other"), p.Has(AllowModify));
    EXPECT_EQ(AQpdf.Allowed.at("extract for any purpose"), p.Has(AllowCopy));
    EXPECT_EQ(AQpdf.Allowed.at("modify annotations"), p.Has(AllowAnnotation));
    if (FSettings.Level() == elRC4_40Bit) {
      // Bits 9 to 12 mean nothing at revision 2: those rights stay.
      EXPECT_TRUE(p.Has(AllowFormFill) && p.Has(AllowAccessibility) &&
                  p.Has(AllowDocAssembly) && p.Has(AllowHighResPrint));
    } else {
      EXPECT_EQ(AQpdf.Allowed.at("modify forms"), p.Has(AllowFormFill));
      EXPECT_EQ(AQpdf.Allowed.at("extract for accessibility"), p.Has(AllowAccessibility));
      EXPECT_EQ(AQpdf.Allowed.at("modify document assembly"), p.Has(AllowDocAssembly));
      EXPECT_EQ(AQpdf.Allowed.at("print high resolution"), p.Has(AllowHighResPrint));
    }
  }

  std::string KeyHex() {
    // A TvnDecrypt over empty data is used only to read the file key, KeyLength bytes long, for
    // comparison with qpdf's "Encryption key = " line.
    TvnDecrypt probe(std::string(), "", &FSettings, FSettings.Algorithm(), 0, 0, 0);
    return ToHex(probe.FileKey().data(), static_cast<size_t>(probe.KeyLength()));
  }

  // The static inline members are shared by every test of the suite, while FFixture and FSettings
  // belong to one test.
  static inline bool FHaveQpdf = false;
  static inline std::string FSource;
  static inline std::map<std::string, SecurityFixture> FFixtures;
  SecurityFixture FFixture;
  TvnEncryptionSettings FSettings;
};

TEST_P(SecurityHandler, OpensWithUserPassword) {
  const SecurityVariant& v = GetParam();
  const QpdfOpening ref = QpdfOpen(FFixture.File, v.User);
  ASSERT_TRUE(ref.Opened);
  std::unique_ptr<TvnEncryptionSettings> user;
  ASSERT_TRUE(Open(v.User, user));
  // A correct password must leave the file key cached in the shared settings.
  ASSERT_TRUE(FSettings.HasCachedFileKey());
  EXPECT_EQ(ref.KeyHex, KeyHex());
  EXPECT_EQ(ref.Owner, user->IsOwner());
  // No variant's user password equals its owner password, so opening with the user password must
  // never give owner rights.
  EXPECT_FALSE(user->IsOwner());
  EXPECT_TRUE(user->Enabled());
  EXPECT_EQ(v.User, user->UserPassword());
  // The real owner password is unknown: a generated one stands in for it.
  EXPECT_GE(user->OwnerPassword().size(), 23u);
  EXPECT_NE(v.Owner, user->OwnerPassword());
  EXPECT_EQ(FSettings.Level(), user->Level());
  ExpectPermissions(*user, ref);
  ExpectEveryObjectDeciphered();
}

TEST_P(SecurityHandler, OpensWithOwnerPassword) {
  const SecurityVariant& v = GetParam();
  const QpdfOpening ref = QpdfOpen(FFixture.File, v.Owner);
  ASSERT_TRUE(ref.Opened);
  EXPECT_TRUE(ref.Owner);
  std::unique_ptr<TvnEncryptionSettings> user;
  ASSERT_TRUE(Open(v.Owner, user));
  EXPECT_TRUE(user->IsOwner());
  EXPECT_EQ(ref.KeyHex, KeyHex());
  EXPECT_EQ(v.Owner, user->OwnerPassword());
  EXPECT_EQ(v.User, user->UserPassword());  // given back from O
  // The owner password grants every right, whatever the P value restricts.
  EXPECT_EQ(TvnUserPermissions::All(), user->UserPermissions());
  ExpectEveryObjectDeciphered();
}

TEST_P(SecurityHandler, WrongPasswordChangesNothing) {
  EXPECT_FALSE(QpdfOpen(FFixture.File, "wrong").Opened);
  std::unique_ptr<TvnEncryptionSettings> user;
  EXPECT_FALSE(Open("wrong", user));
  // A failed check must leave the new record disabled and empty, and must cache no key in
  // FSettings.
  EXPECT_FALSE(user->Enabled());
  EXPECT_TRUE(user->UserPassword().empty());
  EXPECT_FALSE(FSettings.HasCachedFileKey());
}

TEST_P(SecurityHandler, LiteralAndHexOUGiveTheSameKey) {
  // The O and U bytes stay the same but are marked as literal instead of hexadecimal, so the key
  // must not depend on how the strings were written.
  TvnEncryptDictValues literal = FFixture.Values;
  literal.OHex = literal.UHex = false;
  TvnEncryptionSettings settings;
  LoadEncryptSettings(settings, literal);
  TvnCryptStream check(TvnStreamRef(), "", &settings, settings.Algorithm(), 0, 0, 0);
  std::unique_ptr<TvnEncryptionSettings> user;
  // The first check runs on the separate settings; Open then replaces user and fills the FSettings
  // cache for the comparison.
  ASSERT_TRUE(check.CheckPassword(user, GetParam().User));
  ASSERT_TRUE(Open(GetParam().User, user));
  EXPECT_EQ(settings.CachedFileKey(), FSettings.CachedFileKey());
}

// Test names carry the variant name, as in OpensWithUserPassword/aes_128.
INSTANTIATE_TEST_SUITE_P(Qpdf, SecurityHandler, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
