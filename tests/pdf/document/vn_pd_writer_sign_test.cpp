// Signing a document flagged for signing: placeholder, byte ranges and a
// PKCS #7 signature checked by poppler's pdfsig and by openssl.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <charconv>
#include <sstream>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_writer.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pkcs7.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; binary mode keeps offsets exact, since the tests compare byte
// ranges and whole files byte for byte.
std::string Read(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Truncates and writes in binary mode; the temporary stream closes at the end of the statement, so
// the bytes are on disk before a following tool or load reads them.
void Write(const fs::path& APath, const std::string& AData) { std::ofstream(APath, std::ios::binary) << AData; }

// Runs a command line; answers its standard output and error.
std::string Shell(const std::string& ACommand, int* AStatus = nullptr) {
  // Error output goes into the same pipe, so openssl's or pdfsig's complaints show up in failure
  // messages. AStatus gets pclose's wait status, which is 0 only for a clean exit with code 0.
  // When popen fails, the output is empty and AStatus is left as it was.
  std::string out;
  FILE* p = ::popen((ACommand + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (AStatus) *AStatus = status;
  return out;
}

// The three numbers after "/ByteRange [0 " found from AFrom; false when
// there is none.
bool ByteRanges(const std::string& AText, size_t AFrom, size_t (&ANumbers)[3]) {
  // The match includes the leading "0 ", so only a first range starting at byte 0 counts, and 14
  // is the length of that pattern. The numbers come out as the first range's length (where the
  // hole begins), the second range's start and its length: "/ByteRange [0 840 15842 1200]" gives
  // 840, 15842, 1200. Spaces are skipped before each number because from_chars skips none, and the
  // closing bracket must follow the third number directly. AFrom lets a caller pass over earlier
  // signatures.
  size_t p = AText.find("/ByteRange [0 ", AFrom);
  if (p == std::string::npos) return false;
  const char* c = AText.data() + p + 14;
  const char* end = AText.data() + AText.size();
  for (size_t& n : ANumbers) {
    while (c < end && *c == ' ') ++c;
    auto r = std::from_chars(c, end, n);
    if (r.ec != std::errc()) return false;
    c = r.ptr;
  }
  return c < end && *c == ']';
}

// command -v sends the tool's path to /dev/null, so when the tool is found the only output is
// "yes\n" from echo; any other text, such as a shell error, reads as absent.
bool Have(const char* ATool) { return Shell(std::string("command -v ") + ATool + " >/dev/null && echo yes") == "yes\n"; }

// Fixture for signed saves: each test gets its own directory, named by process id and test name,
// holding a fresh self-signed RSA certificate, its key and a PKCS #12 bundle signer.pfx protected
// by "secret".
class Signing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves FDir empty, which TearDown checks before removing anything.
    if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    FDir = fs::temp_directory_path() / ("sign_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDir);
    const std::string d = FDir.string();
    int status = 0;
    // Makes key.pem and cert.pem, then bundles them into signer.pfx; the second command runs only
    // when the first succeeds, and both share one status. Flag's callers pass "secret", so "wrong"
    // in the tests below must fail.
    Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "/key.pem -out " + d +
            "/cert.pem -days 2 -subj '/CN=Test Signer' && openssl pkcs12 -export -inkey " + d + "/key.pem -in " + d +
            "/cert.pem -out " + d + "/signer.pfx -passout pass:secret",
        &status);
    ASSERT_EQ(0, status);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // A one-page document whose signature field's value is the placeholder.
  fs::path MakeSource() {
    // Object numbers follow list order, as the references inside the strings expect: object 4 is
    // the signature field and object 5 the empty dictionary its /V points at, which Flag fills
    // with the placeholder.
    const fs::path file = FDir / "form.pdf";
    Write(file, pdftest::BuildPdf({
                    "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /Annots [4 0 R] >>",
                    "<< /FT /Sig /T (Signature1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P 3 0 R "
                    "/V 5 0 R >>",
                    "<< >>",
                    "<< /Length 20 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
                }));
    return file;
  }

  // Made empty and then filled through SetName with kPlaceholderSpaces spaces; callers store it
  // under kPlaceholderKey, and the failure test expects a signed save without such an entry to
  // raise ExInvalidObject.
  static std::unique_ptr<TvnPDName> Placeholder() {
    auto name = std::make_unique<TvnPDName>("");
    name->SetName(std::string(TvnPDWriter::kPlaceholderSpaces, ' '));
    return name;
  }

  // A new signature field whose value is the placeholder, appended to the
  // form's fields (the form and its field list are made when absent).
  static void AddSignatureField(TvnPDBaseDoc& ADoc, const std::string& AName) {
    // Takes the two numbers after the last one in use, field then value, and raises the last
    // number so later new objects cannot reuse them. With 6 objects the field is 7 and its value
    // 8, and the last number becomes 8. Both dictionaries pass to the document's collection, so
    // the unique pointers are empty afterwards.
    TvnPDXRef* xref = ADoc.GetReader()->GetXRef();
    const uint32_t field = xref->GetLastObjectNumber() + 1, value = field + 1;
    xref->SetLastObjectNumber(value);
    auto v = std::make_unique<TvnPDDictionary>(value, 0, &ADoc);
    v->Add(TvnPDWriter::kPlaceholderKey, Placeholder());
    auto f = std::make_unique<TvnPDDictionary>(field, 0, &ADoc);
    f->Add("FT", std::make_unique<TvnPDName>("Sig"));
    f->Add("T", std::make_unique<TvnPDString>(AName, false));
    f->Add("V", std::make_unique<TvnPDIndirectRef>(value, 0));
    ADoc.AddToCollection(std::move(v));
    ADoc.AddToCollection(std::move(f));
    TvnPDDictionary* root = ADoc.GetDocRoot();
    // The casts assume an existing /AcroForm is a dictionary and an existing /Fields an array. A
    // missing form is made as a direct dictionary inside the catalog, then looked up again to get
    // the stored pointer.
    auto* form = static_cast<TvnPDDictionary*>(root->LookUp("AcroForm"));
    if (!form) {
      root->Add("AcroForm", std::make_unique<TvnPDDictionary>(&ADoc));
      form = static_cast<TvnPDDictionary*>(root->LookUp("AcroForm"));
    }
    if (!form->LookUp("Fields")) form->Add("Fields", std::make_unique<TvnPDArray>(&ADoc));
    static_cast<TvnPDArray*>(form->LookUp("Fields"))->Add(std::make_unique<TvnPDIndirectRef>(field, 0));
    // Both are flagged changed because the field list, and with it the catalog's form, differ from
    // the loaded file.
    form->SetIsChanged(true);
    root->SetIsChanged(true);
  }

  // Object 5 is the /V dictionary of MakeSource's field, so AAddPlaceholder must be false for
  // fields made by AddSignatureField, which carry their own placeholder. Passing false with no
  // placeholder anywhere gives the missing-placeholder failure case. The signature uses the
  // adbe.pkcs7.sha1 subfilter and signer.pfx, unless a test replaces the file name afterwards.
  void Flag(TvnPDBaseDoc& ADoc, const std::string& APassword, bool AAddPlaceholder = true) {
    if (AAddPlaceholder)
      static_cast<TvnPDDictionary*>(ADoc.GetObject(5))->Add(TvnPDWriter::kPlaceholderKey, Placeholder());
    ADoc.SetSignDoc(true);
    TvnSignature& sig = ADoc.GetSignature();
    sig.Filter = "Adobe.PPKLite";
    sig.Subfilter = "adbe.pkcs7.sha1";
    sig.Reason = "Approved (test)";
    sig.Location = "Lab";
    sig.DateTime = 45658.5;  // 2025-01-01 12:00
    sig.PFXFileName = (FDir / "signer.pfx").string();
    sig.PFXPassWord = APassword;
  }

  fs::path FDir;
};

TEST_F(Signing, SignedFileVerifies) {
  const fs::path source = MakeSource();
  const fs::path signedFile = FDir / "signed.pdf";
  {
    TvnPDBaseDoc doc;
    doc.LoadDocument(source, "");
    Flag(doc, "secret");
    doc.SaveDocument(signedFile);
  }
  const std::string out = Read(signedFile);
  size_t range[3];
  ASSERT_TRUE(ByteRanges(out, 0, range));
  const size_t end1 = range[0], start2 = range[1], length2 = range[2];
  // The hole between the ranges is the /Contents hex string: '<', 15000 hex digits and '>', 15002
  // bytes. If the first range ends at 900, '<' is byte 900 and the second range starts at 15902.
  // The second range must reach the end of the file, leaving nothing after it unsigned.
  EXPECT_EQ(end1 + 15002, start2);
  EXPECT_EQ(out.size(), start2 + length2);
  ASSERT_EQ('<', out[end1]);
  ASSERT_EQ('>', out[start2 - 1]);
  const std::string hex = out.substr(end1 + 1, 15000);
  // Only upper-case hex digits may fill the reserved room, so the signature is padded rather than
  // leaving placeholder spaces behind.
  EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));
  // The parentheses in the reason are escaped inside the literal string.
  EXPECT_NE(std::string::npos, out.find("/Reason (Approved \\(test\\))"));
  EXPECT_NE(std::string::npos, out.find("/M (D:20250101120000)"));

  // openssl: the signed content is the SHA-1 digest of the byte ranges.
  const std::string ranges = out.substr(0, end1) + out.substr(start2, length2);
  // The decoded signature is padded with zero bytes. 0x30 0x82 starts a DER SEQUENCE with a
  // two-byte length, so its real size is 4 plus that length: 30 82 06 1A gives 4 + 1562 = 1566
  // bytes. Cutting there lets openssl parse the structure without the padding.
  std::string der = vnMethods::HexTextToByteString(hex);
  ASSERT_GE(der.size(), 4u);
  ASSERT_EQ('\x30', der[0]);
  ASSERT_EQ('\x82', der[1]);
  der.resize(4 + (static_cast<uint8_t>(der[2]) << 8 | static_cast<uint8_t>(der[3])));
  Write(FDir / "sig.der", der);
  int status = 0;
  const std::string d = FDir.string();
  // With adbe.pkcs7.sha1, the PKCS #7 content is the SHA-1 digest of the ranges. cms -verify
  // checks the signature against cert.pem and writes that content to content.bin, and -purpose any
  // keeps the test certificate's purpose from failing the check.
  const std::string verify = Shell("openssl cms -verify -binary -inform DER -in " + d + "/sig.der -CAfile " + d +
                                     "/cert.pem -purpose any -out " + d + "/content.bin",
                                 &status);
  EXPECT_EQ(0, status) << verify;
  TvnPKCS7 pkcs7;
  EXPECT_EQ(pkcs7.ComputeHash(ranges), Read(FDir / "content.bin"));

  // pdfsig is optional; without poppler's tool only openssl checks the signature.
  if (Have("pdfsig")) {
    const std::string report = Shell("pdfsig " + signedFile.string());
    EXPECT_NE(std::string::npos, report.find("Signature is Valid")) << report;
  }

  // Signing again with a wrong certificate password fails with the
  // certificate's error and leaves the signed file untouched.
  {
    TvnPDBaseDoc doc;
    doc.LoadDocument(source, "");
    // The same source signed with the wrong bundle password. The comparison after the block shows
    // that the failed save left signedFile exactly as before.
    Flag(doc, "wrong");
    try {
      doc.SaveDocument(signedFile);
      ADD_FAILURE() << "no error";
    } catch (const PDBaseExceptions::ExInvalidPassword& e) {
      EXPECT_STREQ("Invalid password!", e.what());
    }
  }
  EXPECT_EQ(out, Read(signedFile));
}

// A signed save that cannot make its signature raises, and the target
// keeps its bytes: a certificate that does not match the key beside it, a
// key that cannot sign with SHA-1 (PKCS #7 signing fails), a document
// without a signature placeholder.
TEST_F(Signing, SigningThatCannotFinishRaisesAndLeavesTheTarget) {
  const std::string d = FDir.string();
  int status = 0;
  // The key of one pair with the certificate of another.
  Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "/other.pem -out " + d +
            "/other-cert.pem -days 2 -subj '/CN=Other' && openssl pkcs12 -export -inkey " + d +
            "/key.pem -nocerts -certfile " + d + "/other-cert.pem -out " + d +
            "/mismatched.pfx -passout pass:secret",
        &status);
  ASSERT_EQ(0, status);
  // An Ed25519 pair: the case list expects PKCS #7 signing with SHA-1 to fail for this key.
  Shell("openssl req -x509 -newkey ed25519 -nodes -keyout " + d + "/ed.pem -out " + d +
            "/ed-cert.pem -days 2 -subj '/CN=Edwards' && openssl pkcs12 -export -inkey " + d + "/ed.pem -in " + d +
            "/ed-cert.pem -out " + d + "/ed25519.pfx -passout pass:secret",
        &status);
  ASSERT_EQ(0, status);
  const struct {
    const char* Pfx;
    bool Placeholder;
  } kCases[] = {{"mismatched.pfx", true}, {"ed25519.pfx", true}, {"signer.pfx", false}};
  const fs::path source = MakeSource();
  const fs::path target = FDir / "target.pdf";
  Write(target, "the file as it was");
  // Entries are counted after the fixture files and the target exist, so an equal count after each
  // failure shows no temporary file was left.
  const size_t files = std::distance(fs::directory_iterator(FDir), fs::directory_iterator());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Pfx);
    TvnPDBaseDoc doc;
    doc.LoadDocument(source, "");
    Flag(doc, "secret", c.Placeholder);
    // Replaces the signer.pfx that Flag set.
    doc.GetSignature().PFXFileName = (FDir / c.Pfx).string();
    EXPECT_THROW(doc.SaveDocument(target), PDBaseExceptions::ExInvalidObject);
    EXPECT_EQ("the file as it was", Read(target));
    EXPECT_EQ(files, size_t(std::distance(fs::directory_iterator(FDir), fs::directory_iterator())));
  }
}

// One loaded document signed twice, into two files: both verify.
TEST_F(Signing, SigningOneDocumentTwiceGivesTwoValidFiles) {
  // Only pdfsig judges validity here, so the test needs it.
  if (!Have("pdfsig")) GTEST_SKIP() << "pdfsig is not installed";
  TvnPDBaseDoc doc;
  doc.LoadDocument(MakeSource(), "");
  // Flagged once: both saves reuse the same signing settings and placeholder, so the first save
  // must leave the document able to be signed again.
  Flag(doc, "secret");
  for (const char* name : {"first.pdf", "second.pdf"}) {
    doc.SaveDocument(FDir / name);
    const std::string report = Shell("pdfsig " + (FDir / name).string());
    EXPECT_NE(std::string::npos, report.find("Signature is Valid")) << name << "\n" << report;
  }
}

// A signed file, loaded and signed again, must keep its first bytes, so the first signature's byte
// ranges still cover what they signed.
TEST_F(Signing, SecondSigningIsAnUpdate) {
  const fs::path once = FDir / "once.pdf", twice = FDir / "twice.pdf";
  {
    TvnPDBaseDoc doc;
    doc.LoadDocument(MakeSource(), "");
    Flag(doc, "secret");
    doc.SaveDocument(once);
  }
  {
    TvnPDBaseDoc doc;
    doc.LoadDocument(once, "");
    // A second signature field with its placeholder, after the first.
    AddSignatureField(doc, "Signature2");
    // Marks the loaded document as signed; the prefix check below shows the save appended an
    // update.
    doc.SetIsSigned(true);
    // False because the new field's value holds the placeholder, while object 5 keeps the first
    // signature's value.
    Flag(doc, "secret", false);
    doc.SaveDocument(twice);
  }
  const std::string first = Read(once), second = Read(twice);
  ASSERT_GT(second.size(), first.size());
  EXPECT_EQ(0, second.compare(0, first.size(), first));
  size_t range[3];
  // Searching from the end of the first file finds the new signature's ranges, not the old one's;
  // its second range must still end at the file's end.
  ASSERT_TRUE(ByteRanges(second, first.size(), range));
  EXPECT_EQ(second.size(), range[1] + range[2]);
  if (Have("pdfsig")) {
    const std::string report = Shell("pdfsig " + twice.string());
    // Counts every "Signature is Valid" line; both signatures must report valid.
    size_t valid = 0;
    for (size_t p = report.find("Signature is Valid"); p != std::string::npos;
         p = report.find("Signature is Valid", p + 1))
      ++valid;
    EXPECT_EQ(2u, valid) << report;
  }
}

// qpdf packs the objects into object streams with a cross-reference stream. The signed update of
// such a file must append a cross-reference stream section, with no classic table and trailer.
TEST_F(Signing, SignedUpdateOfACrossReferenceStreamSourceGetsAStreamSection) {
  int status = 0;
  // A missing qpdf gives the shell a nonzero status.
  Shell("qpdf --version", &status);
  if (status != 0) GTEST_SKIP() << "qpdf is not installed";
  const fs::path dir = FDir;
  Write(dir / "plain.pdf", pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
  Shell("qpdf --object-streams=generate " + (dir / "plain.pdf").string() + " " + (dir / "packed.pdf").string(),
        &status);
  ASSERT_EQ(0, status);
  const std::string source = Read(dir / "packed.pdf");
  TvnPDBaseDoc doc;
  doc.LoadDocument(dir / "packed.pdf", "");
  // Follows /Pages to its first kid; used again on the reloaded file.
  auto firstPage = [](TvnPDBaseDoc& ADoc) {
    auto* pages = static_cast<TvnPDDictionary*>(ADoc.GetDocRoot()->LookUp("Pages"));
    return static_cast<TvnPDDictionary*>(static_cast<TvnPDArray*>(pages->LookUp("Kids"))->Get(0));
  };
  TvnPDDictionary* page = firstPage(doc);
  ASSERT_TRUE(page && page->IsDict("Page"));
  page->SetKeyValue("Rotate", std::make_unique<TvnPDInteger>(90));
  AddSignatureField(doc, "Signature1");
  doc.SetIsSigned(true);
  Flag(doc, "secret", false);
  doc.SaveDocument(dir / "update.pdf");
  const std::string out = Read(dir / "update.pdf");
  EXPECT_EQ(0, out.compare(0, source.size(), source));
  // The update is everything after the untouched source bytes.
  const std::string update = out.substr(source.size());
  EXPECT_NE(std::string::npos, update.find("/Type /XRef")) << update.substr(0, 400);
  EXPECT_EQ(std::string::npos, update.find("trailer"));
  const std::string check = Shell("qpdf --check " + (dir / "update.pdf").string(), &status);
  EXPECT_EQ(0, status) << check;
  EXPECT_EQ(std::string::npos, check.find("WARNING")) << check;
  TvnPDBaseDoc again;
  again.LoadDocument(dir / "update.pdf", "");
  // The rotation made before signing survives a reload through the appended stream section.
  EXPECT_EQ(90, firstPage(again)->LookUpInt("Rotate", 0));
  if (Have("pdfsig")) {
    const std::string report = Shell("pdfsig " + (dir / "update.pdf").string());
    EXPECT_NE(std::string::npos, report.find("Signature is Valid")) << report;
  }
}

TEST(PKCS7, HashAndPfxErrors) {
  TvnPKCS7 pkcs7;
  // The expected value is the well-known SHA-1 test vector for "abc".
  EXPECT_EQ(vnMethods::HexTextToByteString("A9993E364706816ABA3E25717850C26C9CD0D89D"), pkcs7.ComputeHash("abc"));
  // A missing bundle raises the same exception as a wrong password.
  EXPECT_THROW(pkcs7.GetPFXCertWithPvtKey("/nonexistent/file.pfx", "x"), PDBaseExceptions::ExInvalidPassword);
}

}  // namespace
