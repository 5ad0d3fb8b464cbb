/*
 * Encrypts a source PDF with qpdf in several ways and builds a SecurityFixture for each. A fixture
 * holds the file, its raw bytes, the Encrypt values and qpdf's reading of its streams and strings;
 * each file is then opened with TvnPDBaseDoc. The parameterized suite checks user, owner and wrong
 * passwords and the permissions against qpdf. Other tests patch the written bytes in place,
 * keeping their length, to give a literal /ID or a too-short AES string, re-read the Encrypt
 * dictionary through the reader, or run the pdf_probe tool. Tests skip when qpdf or the probe is
 * absent.
 */
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/security_fixture_util.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Each entry gives a fixture name, the qpdf arguments, the user and owner passwords, and a flag
// that is true only for the --cleartext-metadata variants. The quoted '' passes an empty user
// password through the shell.
const SecurityVariant kVariants[] = {
    {"doc_rc4_40_empty", "--allow-weak-crypto --encrypt '' owner 40 --", "", "owner", false},
    {"doc_rc4_40", "--allow-weak-crypto --encrypt user owner 40 --print=n --", "user", "owner", false},
    {"doc_rc4_128", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --extract=n --", "user",
     "owner", false},
    {"doc_rc4_128_clear", "--allow-weak-crypto --encrypt user owner 128 --use-aes=n --cleartext-metadata --",
     "user", "owner", true},
    {"doc_aes_128_empty", "--encrypt '' owner 128 --use-aes=y --", "", "owner", false},
    {"doc_aes_128", "--encrypt user owner 128 --use-aes=y --modify=none --", "user", "owner", false},
    {"doc_aes_128_clear", "--encrypt user owner 128 --use-aes=y --cleartext-metadata --", "user", "owner",
     true},
    {"doc_aes_128_objstm", "--object-streams=generate --encrypt user owner 128 --use-aes=y --", "user",
     "owner", false},
    {"doc_aes_256", "--encrypt user owner 256 --print=none --", "user", "owner", false},
    {"doc_aes_256_empty", "--encrypt '' owner 256 --", "", "owner", false},
    {"doc_aes_256_r5", "--allow-weak-crypto --encrypt user owner 256 --force-R5 --", "user", "owner", false},
};

class SecurityDocument : public ::testing::TestWithParam<SecurityVariant> {
 protected:
  // qpdf is probed once per suite, not once per test.
  static void SetUpTestSuite() { FHaveQpdf = HaveQpdf(); }
  static void TearDownTestSuite() { FFixtures.clear(); }
  void SetUp() override {
    if (!FHaveQpdf) GTEST_SKIP() << "qpdf is not installed";
    // operator[] creates an empty fixture on first use, and an empty File means it is not built
    // yet. Each variant is therefore made once per suite run and shared by the four tests.
    auto& cached = FFixtures[GetParam().Name];
    if (cached.File.empty()) cached = MakeSecurityFixture(SecurityCacheDir(), SourcePdf(), GetParam());
    FFixture = cached;
  }

  // Every string and unfiltered stream the document hands out equals
  // qpdf's reading of the file.
  void ExpectDocumentMatchesQpdf(TvnPDBaseDoc& ADoc) {
    // The root is read first so that the catalog and page tree are loaded before objects are
    // fetched by number.
    ADoc.GetDocRoot();
    int streams = 0, strings = 0;
    for (const auto& [num, expected] : FFixture.Streams) {
      TvnPDBaseObject* o = ADoc.GetObject(static_cast<uint32_t>(num));
      ASSERT_TRUE(o && o->IsStream()) << num;
      auto& s = static_cast<TvnPDStream&>(*o);
      // ReadAllData is compared with qpdf's unfiltered bytes, so filtered streams are skipped, and
      // so are XRef streams.
      if (s.GetDict()->LookUp("Filter") || s.GetDict()->IsDict("XRef")) continue;
      EXPECT_EQ(ToHex(expected), ToHex(s.ReadAllData())) << "stream " << num;
      ++streams;
    }
    for (const auto& [num, entries] : FFixture.Strings) {
      // Object 0 and the Encrypt dictionary are skipped; the Encrypt dictionary's strings are not
      // enciphered, as the test at 648 checks.
      if (num == 0 || num == FFixture.EncryptNum) continue;
      if (FFixture.Types.count(num) && FFixture.Types.at(num) == "XRef") continue;
      TvnPDBaseObject* o = ADoc.GetObject(static_cast<uint32_t>(num));
      ASSERT_TRUE(o) << num;
      const TvnPDDictionary* dict =
          o->IsStream() ? static_cast<TvnPDStream*>(o)->GetDict() : static_cast<TvnPDDictionary*>(o);
      ASSERT_TRUE(o->IsStream() || o->IsDict()) << num;
      for (const auto& [key, expected] : entries) {
        const TvnPDBaseObject* v = dict->LookUp(key);
        ASSERT_TRUE(v && v->IsString()) << num << " /" << key;
        // Objects kept in an object stream are not enciphered one by one: a
        // string there may still be in hexadecimal form.
        const auto* str = static_cast<const TvnPDString*>(v);
        const std::string bytes = str->IsHexString() ? FromHex(str->GetString()) : str->GetString();
        EXPECT_EQ(expected, PdfTextToUtf8(bytes)) << num << " /" << key;
        ++strings;
      }
    }
    // The minimum counts keep the check from passing when nothing was compared.
    EXPECT_GE(streams, 2);
    EXPECT_GE(strings, 4);
  }

  static inline bool FHaveQpdf = false;
  static inline std::map<std::string, SecurityFixture> FFixtures;
  SecurityFixture FFixture;
};

TEST_P(SecurityDocument, OpensWithUserPassword) {
  TvnPDBaseDoc doc;
  doc.LoadDocument(FFixture.File, GetParam().User);
  EXPECT_TRUE(doc.GetIsEncrypted());
  EXPECT_FALSE(doc.GetIsOwner());
  // The password that opened the file is kept by the document.
  EXPECT_EQ(GetParam().User, doc.GetPassword());
  ASSERT_TRUE(doc.GetEncryptSettings() && doc.GetUserEncryptionSettings());
  EXPECT_TRUE(doc.GetUserEncryptionSettings()->Enabled());
  ExpectDocumentMatchesQpdf(doc);
}

TEST_P(SecurityDocument, OpensWithOwnerPassword) {
  TvnPDBaseDoc doc;
  doc.LoadDocument(FFixture.File, GetParam().Owner);
  EXPECT_TRUE(doc.GetIsOwner());
  // AES-256 keeps no copy of the user password under the owner's.
  if (doc.GetEncryptSettings()->Level() != elAES_256Bit) {
    EXPECT_EQ(GetParam().User, doc.GetUserEncryptionSettings()->UserPassword());
  }
  // The owner gets every right whatever P says.
  EXPECT_EQ(TvnUserPermissions::All(), doc.GetUserEncryptionSettings()->UserPermissions());
  ExpectDocumentMatchesQpdf(doc);
}

TEST_P(SecurityDocument, WrongPasswordRaisesInvalidPassword) {
  TvnPDBaseDoc doc;
  try {
    doc.LoadDocument(FFixture.File, "wrong");
    FAIL() << "opened";
  } catch (const PDBaseExceptions::ExInvalidPassword& e) {
    EXPECT_STREQ("Invalid password", e.what());
  }
  // After a failed opening there are no user settings and no password, but the Encrypt settings
  // stay loaded.
  EXPECT_EQ(nullptr, doc.GetUserEncryptionSettings());
  EXPECT_NE(nullptr, doc.GetEncryptSettings());
  EXPECT_TRUE(doc.GetPassword().empty());
}

TEST_P(SecurityDocument, PermissionsFromP) {
  TvnPDBaseDoc doc;
  doc.LoadDocument(FFixture.File, GetParam().User);
  // qpdf's permission report, keyed by its own names, is the reference.
  const QpdfOpening ref = QpdfOpen(FFixture.File, GetParam().User);
  const TvnUserPermissions p = doc.GetPermissions({});
  EXPECT_EQ(ref.Allowed.at("print low resolution"), p.Has(AllowPrint));
  EXPECT_EQ(ref.Allowed.at("modify other"), p.Has(AllowModify));
  EXPECT_EQ(ref.Allowed.at("extract for any purpose"), p.Has(AllowCopy));
  // At 40 bits, bits 9 to 12 grant nothing (see the merge test), so form fill and high-resolution
  // printing are not compared there.
  if (doc.GetEncryptSettings()->Level() != elRC4_40Bit) {
    EXPECT_EQ(ref.Allowed.at("modify forms"), p.Has(AllowFormFill));
    EXPECT_EQ(ref.Allowed.at("print high resolution"), p.Has(AllowHighResPrint));
  }
}

INSTANTIATE_TEST_SUITE_P(Qpdf, SecurityDocument, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.Name); });

// Literal /ID strings are used as the bytes they hold: a file whose
// identifier is written as a literal of 32 hex-looking characters opens.
TEST(SecurityDocumentUnsupported, LiteralFileIdentifierOpens) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string id = "0123456789ABCDEF0123456789ABCDEF";
  std::string source = SourcePdf();
  // The /ID is inserted just before the trailer's /Root entry.
  const size_t trailer = source.find("/Root 1 0 R");
  source.insert(trailer, "/ID [(" + id + ") (" + id + ")] ");
  WriteFileBytes(dir.Path() / "in.pdf", source);
  int rc = -1;
  // Without --static-id qpdf keeps the first identifier it read.
  RunCommand("qpdf --encrypt user owner 128 --use-aes=y -- " + ShellQuote((dir.Path() / "in.pdf").string()) +
                 " " + ShellQuote((dir.Path() / "out.pdf").string()),
             &rc);
  ASSERT_EQ(0, rc);
  const std::string out = ReadFileBytes(dir.Path() / "out.pdf");
  const size_t at = out.find("/ID");
  ASSERT_NE(std::string::npos, at);
  // Write the first identifier back in literal form (same bytes).
  const size_t open = out.find('<', at);
  const size_t close = out.find('>', open);
  ASSERT_EQ(id, FromHex(out.substr(open + 1, close - open - 1)));
  std::string patched = out;
  // The length must stay the same so the byte offsets in the file still hold. The hex form takes
  // 64 + 2 = 66 bytes and the literal 32 + 2 = 34, so 32 spaces fill the gap.
  patched.replace(open, close - open + 1, "(" + id + ")" + std::string(close - open + 1 - id.size() - 2, ' '));
  WriteFileBytes(dir.Path() / "literal.pdf", patched);
  TvnPDBaseDoc doc;
  ASSERT_NO_THROW(doc.LoadDocument(dir.Path() / "literal.pdf", "user"));
  TvnPDDictionary* info = doc.GetDocInfo();
  ASSERT_TRUE(info);
  const TvnPDBaseObject* title = info->LookUp("Title");
  ASSERT_TRUE(title && title->IsString());
  EXPECT_EQ("Secret title", static_cast<const TvnPDString*>(title)->GetString());
}

}  // namespace

namespace {

// Reading the Encrypt dictionary again through the reader leaves O and U
// as the file holds them.
TEST(SecurityDocumentEncryptDict, StringsAreNotDeciphered) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const SecurityVariant v = {"doc_encrypt_dict", "--encrypt user owner 128 --use-aes=y --", "user", "owner",
                             false};
  const SecurityFixture f = MakeSecurityFixture(SecurityCacheDir(), SourcePdf(), v);
  TvnPDBaseDoc doc;
  doc.LoadDocument(f.File, "user");
  // The reader fetches the object afresh instead of taking the document's loaded copy.
  TvnPDObjectPtr again = doc.GetReader()->Fetch(static_cast<uint32_t>(f.EncryptNum));
  ASSERT_TRUE(again && again->IsDict());
  const TvnPDBaseObject* o = static_cast<TvnPDDictionary&>(*again).LookUp("O");
  ASSERT_TRUE(o && o->IsString());
  const auto* s = static_cast<const TvnPDString*>(o);
  // O is compared as bytes, whichever form it was written in.
  EXPECT_EQ(ToHex(f.Values.O), ToHex(s->IsHexString() ? FromHex(s->GetString()) : s->GetString()));
}

}  // namespace

namespace {

// An AES string too short to hold its initialisation vector reads as empty;
// the rest of its object is still read.
TEST(SecurityDocumentAes, ShortStringReadsEmpty) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const SecurityVariant v = {"doc_aes_short", "--encrypt user owner 128 --use-aes=y --", "user", "owner",
                             false};
  const SecurityFixture f = MakeSecurityFixture(SecurityCacheDir(), SourcePdf(), v);
  std::string raw = f.Raw;
  const size_t title = raw.find("/Title <");
  ASSERT_NE(std::string::npos, title);
  // "/Title " is 7 characters long, so open points at the '<'.
  const size_t open = title + 7;
  const size_t close = raw.find('>', open);
  std::string shorter = "<0011223344556677>";
  // Eight bytes are fewer than the 16 an AES string needs for its initialisation vector. Padding
  // with spaces keeps the file length and offsets unchanged.
  shorter.resize(close - open + 1, ' ');
  raw.replace(open, close - open + 1, shorter);
  TempDir dir;
  WriteFileBytes(dir.Path() / "short.pdf", raw);
  TvnPDBaseDoc doc;
  doc.LoadDocument(dir.Path() / "short.pdf", "user");
  TvnPDDictionary* info = doc.GetDocInfo();
  ASSERT_TRUE(info);
  const TvnPDBaseObject* t = info->LookUp("Title");
  ASSERT_TRUE(t && t->IsString());
  EXPECT_EQ("", static_cast<const TvnPDString*>(t)->GetString());
  const TvnPDBaseObject* subject = info->LookUp("Subject");
  ASSERT_TRUE(subject && subject->IsString());
  // Only the start of Subject is checked, and reading it shows the rest of the object survived.
  EXPECT_EQ(0u, static_cast<const TvnPDString*>(subject)->GetString().rfind("A subject", 0));
}

}  // namespace

namespace {

// The probe tool opens encrypted files with --password.
TEST(SecurityProbe, InfoOpensEncryptedFiles) {
  const std::filesystem::path probe = std::filesystem::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!std::filesystem::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const SecurityVariant v = {"doc_aes_probe", "--encrypt user owner 128 --use-aes=y --", "user", "owner",
                             false};
  const SecurityFixture f = MakeSecurityFixture(SecurityCacheDir(), SourcePdf(), v);
  const std::string base = ShellQuote(probe.string()) + " info " + ShellQuote(f.File.string());
  int rc = -1;
  // RunCommand returns the output and writes the exit code into rc.
  std::string out = RunCommand(base + " --password user", &rc);
  EXPECT_EQ(0, rc);
  EXPECT_NE(std::string::npos, out.find("encrypted=aes-128 owner=no")) << out;
  out = RunCommand(base + " --password owner", &rc);
  EXPECT_NE(std::string::npos, out.find("encrypted=aes-128 owner=yes")) << out;
  // 2>&1 merges the error output, so the single error line and exit code 1 can be compared.
  out = RunCommand(base + " --password wrong 2>&1", &rc);
  EXPECT_EQ(1, rc);
  EXPECT_EQ("error: ExInvalidPassword: Invalid password\n", out);
}

}  // namespace
