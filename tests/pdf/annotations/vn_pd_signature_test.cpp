// Signatures: the PKCS #7 wrapper, certificate names, reading and
// validating signature dictionaries, preparing a document for signing and
// the visible appearance. Certificates are made by openssl at test time.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "pdf/annotations/vn_crypt_api.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pkcs7.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using namespace signtest;

// U8 turns the UTF-16 text returned by the name and certificate calls into UTF-8, so it can be
// compared with narrow literals and printed when a check fails.
std::string U8(const std::u16string& AText) { return vnMethods::WideToUtf8(AText); }

// Each test gets its own TSigner, named after the test, and a fresh unsigned form.pdf in that
// signer's directory; FDoc holds whatever document ReadSignatures loaded last.
class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificates and the PFX are made with openssl while the tests run, so without it the
    // whole fixture is skipped.
    if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    // TSigner takes the current test's name; Ok tells whether making the certificate worked and
    // Output is shown when it did not.
    FSigner = std::make_unique<TSigner>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(FSigner->Ok) << FSigner->Output;
    // Tests that change the field rectangle rewrite this same file before loading it.
    FSource = FSigner->Dir / "form.pdf";
    Write(FSource, FormDocument());
  }

  // Returns the certificate with its private key from the fixture's PFX file and password; the
  // tests check for an empty pointer before using it.
  TvnCertificatePtr OpenCert() {
    TvnPKCS7 pkcs7;
    return pkcs7.GetPFXCertWithPvtKey(FSigner->Pfx().string(), FSigner->Password);
  }

  // Signs FSource into AOut through the signing preparation and the writer.
  void SignInto(const fs::path& AOut, vnSignatureFields::TSignRequest& ARequest) {
    TvnPDDocument doc;
    doc.LoadDocument(FSource);
    // The PFX file and password are filled in here, so callers only set the reason, date, format,
    // rectangle or field name.
    ARequest.PFXFileName = FSigner->Pfx().string();
    ARequest.PFXPassword = FSigner->Password;
    // PrepareSigning only marks the document for signing (GetSignDoc); the signature bytes are
    // made when SaveDocument writes AOut.
    vnSignatureFields::PrepareSigning(doc, *doc.GetPage(1), ARequest);
    doc.GetBaseDoc()->SetSaveOptions("%PDF-1.5\r\n", false, true, false, false, false, false, false, false);
    doc.GetBaseDoc()->SaveDocument(AOut);
  }

  // The signatures of a file, in field order.
  struct TRead {
    std::string Name;
    std::unique_ptr<TvnPDSignature> Signature;
  };
  std::vector<TRead> ReadSignatures(const fs::path& AFile) {
    // The document is kept in FDoc rather than a local, so the base document handed to
    // ReadFromField still exists after the call returns; a second call replaces it.
    FDoc = std::make_unique<TvnPDDocument>();
    FDoc->LoadDocument(AFile);
    std::vector<TRead> out;
    for (const auto& f : vnSignatureFields::Find(*FDoc->GetBaseDoc(), FDoc.get()))
      out.push_back({f.FullName, TvnPDSignature::ReadFromField(FDoc->GetBaseDoc(), nullptr, f.Dict)});
    return out;
  }

  std::unique_ptr<TSigner> FSigner;
  fs::path FSource;
  std::unique_ptr<TvnPDDocument> FDoc;
};

TEST_F(SignatureTest, WrapperSignsAndVerifiesBothForms) {
  TvnCertificatePtr cert = OpenCert();
  ASSERT_TRUE(cert);
  TvnWinCrypt crypt;
  const std::string message = "the signed bytes\0with a zero", other = "other bytes";
  // The last argument chooses the detached form; the attached form carries the message, which
  // VerifySignatureValue hands back in content.
  const std::string attached = crypt.SignMessage(*cert, message, false);
  const std::string detached = crypt.SignMessage(*cert, message, true);
  ASSERT_FALSE(attached.empty());
  ASSERT_FALSE(detached.empty());

  std::string content;
  TvnCertContext signer;
  // On success VerifySignatureValue returns the length of the signed content and fills signer with
  // the certificate that signed it.
  EXPECT_EQ(message.size(), crypt.VerifySignatureValue(attached, content, signer));
  EXPECT_EQ(message, content);
  ASSERT_TRUE(signer);
  EXPECT_EQ("Test Signer", U8(vnCertNames::SimpleDisplayName(signer.get())));

  // A detached signature holds no content, so the message has to be passed in to be checked.
  EXPECT_TRUE(crypt.VerifyDetechedSignatureValue(detached, message, signer));
  EXPECT_TRUE(signer);
  // A detached signature over other bytes, a message without its content,
  // a changed signature and bytes that are no message do not verify, and
  // leave no certificate behind.
  EXPECT_FALSE(crypt.VerifyDetechedSignatureValue(detached, other, signer));
  EXPECT_FALSE(signer);
  // A detached message has no content of its own, so verifying it as an attached one returns 0.
  EXPECT_EQ(0u, crypt.VerifySignatureValue(detached, content, signer));
  std::string changed = attached;
  // Flipping one bit near the end of the DER message is enough to make verification fail.
  changed[changed.size() - 10] ^= 0x01;
  EXPECT_EQ(0u, crypt.VerifySignatureValue(changed, content, signer));
  // A failed verification also leaves content empty.
  EXPECT_TRUE(content.empty());
  // None of these inputs is a message; verifying them must return 0 or false rather than throw.
  for (const std::string& junk : {std::string(), std::string("\x30\x82\xff\xff", 4), std::string(100, '\0')}) {
    EXPECT_EQ(0u, crypt.VerifySignatureValue(junk, content, signer));
    EXPECT_FALSE(crypt.VerifyDetechedSignatureValue(junk, message, signer));
  }
}

TEST_F(SignatureTest, StoreIsAFolderOfPemCertificates) {
  TvnWinCrypt crypt;
  // The store is opened by folder name, which the API takes as UTF-16.
  const std::u16string folder = vnCertNames::Utf8ToWide(FSigner->Dir.string());
  TvnCertStorePtr store = crypt.CertificateStoreOpen(folder);
  ASSERT_TRUE(store);
  // Only files that hold a certificate count, so the folder yields one entry.
  EXPECT_EQ(1u, store->Certificates.size());  // cert.pem; key.pem holds no certificate
  // Certificates are looked up by the subject's display name; an unknown name gives an empty
  // pointer.
  EXPECT_TRUE(crypt.GetCertificateFromStore(folder, u"Test Signer"));
  EXPECT_FALSE(crypt.GetCertificateFromStore(folder, u"Somebody Else"));
  EXPECT_FALSE(crypt.CertificateStoreOpen(folder + u"/missing"));
}

TEST_F(SignatureTest, CertificateNamesAndDatesMatchOpenssl) {
  TvnCertificatePtr cert = OpenCert();
  ASSERT_TRUE(cert);
  TvnSigCertificate c;
  // The reference count is raised before the same X509 is handed to TvnCertContext, so cert keeps
  // a reference of its own.
  X509_up_ref(cert->Cert);
  c.SetCertContext(TvnCertContext(cert->Cert));
  // Attributes come in subject order with short keys (S, E), and a value holding a comma is put in
  // quotes.
  const std::string x500 =
      "C=DE, S=Bavaria, L=Munich, O=\"Acme, Inc\", CN=Test Signer, E=test.signer@example.com";
  EXPECT_EQ(x500, U8(c.GetSubject()));
  EXPECT_EQ(x500, U8(c.GetIssuer()));  // self-signed
  // The e-mail sorts after the display name ("t" > "T"): both are shown.
  EXPECT_EQ("Test Signer <test.signer@example.com>", U8(c.GetSigner()));
  EXPECT_FALSE(c.GetIsExpired());

  // Validity dates in local time, as openssl and date print them.
  const std::string cmd = "date -d \"$(openssl x509 -noout -startdate -in " + FSigner->Cert().string() +
                          " | cut -d= -f2)\" '+%Y.%m.%d %H:%M:%S'";
  std::string expected = Shell(cmd);
  // Shell output ends with a newline, which DateDisplayText does not add.
  if (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(expected, vnSignatureFields::DateDisplayText(c.GetValidFrom()));
  // Validity dates are counted in days: the span is 30 days, and 1.0 / 86400 allows one second of
  // difference.
  EXPECT_NEAR(30.0, c.GetValidTill() - c.GetValidFrom(), 1.0 / 86400);

  // Without a certificate: empty names, not expired.
  TvnSigCertificate empty;
  EXPECT_TRUE(empty.GetSigner().empty());
  EXPECT_FALSE(empty.GetIsExpired());
  EXPECT_EQ(0, empty.GetValidFrom());
}

// Not a fixture test, so it checks for openssl itself and makes one signer per case.
TEST(SignatureNames, SignerAndQuotingRules) {
  if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
  struct Case {
    const char* Subject;
    const char* Signer;
    const char* X500;
  } cases[] = {
      // The display name is the e-mail address itself: the address alone.
      {"/CN=ann@example.com/emailAddress=ann@example.com", "ann@example.com",
       "CN=ann@example.com, E=ann@example.com"},
      // An e-mail that sorts before the display name is not shown.
      {"/CN=zed/emailAddress=Ann@example.com", "zed", "CN=zed, E=Ann@example.com"},
      // No common name: the organisational unit; quotes doubled.
      {"/O=Say \"hi\"/OU=Unit", "Unit", "O=\"Say \"\"hi\"\"\", OU=Unit"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own signer name (names0, names1, ...); the subject is given in openssl's
    // slash-separated form.
    TSigner signer("names" + std::to_string(n++), c.Subject);
    ASSERT_TRUE(signer.Ok) << signer.Output;
    TvnPKCS7 pkcs7;
    TvnCertificatePtr cert = pkcs7.GetPFXCertWithPvtKey(signer.Pfx().string(), signer.Password);
    ASSERT_TRUE(cert);
    TvnSigCertificate sc;
    X509_up_ref(cert->Cert);
    sc.SetCertContext(TvnCertContext(cert->Cert));
    EXPECT_EQ(c.Signer, U8(sc.GetSigner())) << c.Subject;
    EXPECT_EQ(c.X500, U8(sc.GetSubject())) << c.Subject;
  }
}

// DecodeContents turns the hex text into bytes and cuts it just after the DER sequence. For
// example, in "308200030201000000" the 82 means two length bytes follow, 0003, so 4 header bytes
// plus 3 give "30820003020100".
TEST(SignatureContents, CutAfterTheDerLength) {
  struct Case {
    const char* Hex;
    const char* Bytes;  // as hex
  } cases[] = {
      {"3003020100000000", "3003020100"},      // fill digits dropped, the message's own final 0 kept
      {"30030201000", "3003020100"},           // an odd fill
      {"308200030201000000", "30820003020100"},  // long-form length
      {"30820010AA", "30820010AA"},            // longer than what is there: kept whole
      {"3080020100000000", "3080020100000000"},  // indefinite length: kept whole
      {"04020000", "04020000"},                // not a sequence: kept whole
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Bytes, vnMethods::TextToHex(TvnPDSignature::DecodeContents(c.Hex))) << c.Hex;
}

// ParseDate returns 0 for text it cannot read, and DateDisplayText shows 0 as an empty string; a
// time zone suffix does not change the time shown.
TEST(SignatureDates, ParsedOrNone) {
  struct Case {
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"D:20190315123045", "2019.03.15 12:30:45"},
      {"D:20190315123045+01'00'", "2019.03.15 12:30:45"},
      {"D:2019", ""},                      // month and day 0: no date
      {"20190315123045", ""},    // no "D:"
      {"D:20190230120000", ""},  // 30 February
      {"D:", ""},
      {"garbage", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Shown, vnSignatureFields::DateDisplayText(TvnPDSignature::ParseDate(c.Text))) << c.Text;
}

TEST(SignatureDefaults, NewSignatureAndFormats) {
  // A default signature uses the PPKLite handler, the PKCS #7 SHA-1 format and the form-filling
  // certification level, and it is not valid until it has been read and checked.
  TvnPDSignature s;
  EXPECT_EQ("Adobe.PPKLite", s.Handler);
  EXPECT_EQ(sfPkcs7Sha1, s.SubFilter);
  EXPECT_EQ(clFillFormFields, s.CertLevel);
  EXPECT_EQ(63, s.SigDispOptions);
  EXPECT_FALSE(s.GetIsValid());
  // With this constructor the handler is empty, the format is x509 RSA SHA-1 and no display
  // options are set.
  TvnPDSignature named("A", "R", "L", "C", true);
  EXPECT_EQ("", named.Handler);
  EXPECT_EQ(sfX509RsaSha1, named.SubFilter);
  EXPECT_EQ(0, named.SigDispOptions);
  // A name SubfilterOf does not know, such as the CAdES one, falls back to sfPkcs7Sha1.
  EXPECT_EQ(sfPkcs7Sha1, SubfilterOf("ETSI.CAdES.detached"));
  EXPECT_EQ(sfPkcs7Detached, SubfilterOf("adbe.pkcs7.detached"));
  EXPECT_EQ(sfX509RsaSha1, SubfilterOf("adbe.x509.rsa_sha1"));
}

TEST_F(SignatureTest, SignedFilesValidateAndChangedOnesDoNot) {
  struct Case {
    TvnSigSubfilter Format;
    double Date;
    bool Visible;
  } cases[] = {{sfPkcs7Sha1, 43539.521354166667, false}, {sfPkcs7Detached, 0, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const fs::path out = FSigner->Dir / ("signed" + std::to_string(n++) + ".pdf");
    vnSignatureFields::TSignRequest request;
    request.Reason = "Approved (by me)";
    request.Location = "Lab";
    request.DateTime = c.Date;
    request.SubFilter = c.Format;
    request.HasRect = c.Visible;
    // The rectangle is x1, y1, x2, y2, which gives a box 260 wide and 80 high.
    request.Rect[0] = 20, request.Rect[1] = 200, request.Rect[2] = 280, request.Rect[3] = 280;
    SignInto(out, request);

    std::vector<TRead> sigs = ReadSignatures(out);
    // Without a field name, signing adds a new field "Signature1" after the form's unsigned
    // "Approval" field.
    ASSERT_EQ(2u, sigs.size());
    EXPECT_EQ("Approval", sigs[0].Name);
    EXPECT_FALSE(sigs[0].Signature);  // unsigned
    EXPECT_EQ("Signature1", sigs[1].Name);
    TvnPDSignature* s = sigs[1].Signature.get();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->GetIsValid());
    EXPECT_EQ(c.Format, s->SubFilter);
    EXPECT_EQ("Approved (by me)", s->Reason);
    // A date of 0 writes no signing time, which then reads back as no date.
    EXPECT_EQ(c.Date == 0 ? "" : "2019.03.15 12:30:45", vnSignatureFields::DateDisplayText(s->DateTime));
    EXPECT_EQ("Test Signer <test.signer@example.com>", U8(s->GetCertificate().GetSigner()));

    // pdfsig is an optional second check, used only when it is installed.
    if (Have("pdfsig")) {
      const std::string report = Shell("pdfsig " + out.string());
      EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
    }
    // The password and key never reach the file.
    const std::string bytes = Read(out);
    EXPECT_EQ(std::string::npos, bytes.find(FSigner->Password));
    EXPECT_EQ(std::string::npos, bytes.find("PRIVATE KEY"));

    // One byte changed inside the first range: not valid, no exception.
    std::string changed = bytes;
    // "/Reason (" is 9 characters, so at + 9 is the "A" of "Approved", and the signed value
    // becomes "Bpproved".
    const size_t at = changed.find("/Reason (Approved");
    ASSERT_NE(std::string::npos, at);
    changed[at + 9] = 'B';
    const fs::path bad = FSigner->Dir / "changed.pdf";
    Write(bad, changed);
    sigs = ReadSignatures(bad);
    // The changed file still parses into a signature object; only GetIsValid turns false.
    ASSERT_TRUE(sigs.at(1).Signature);
    EXPECT_FALSE(sigs[1].Signature->GetIsValid());
    if (Have("pdfsig")) {
      const std::string report = Shell("pdfsig " + bad.string());
      EXPECT_EQ(std::string::npos, report.find("Signature is Valid.")) << report;
    }
  }
}

TEST_F(SignatureTest, BrokenSignatureDictionariesAreNotValidAndNeverRaise) {
  const fs::path out = FSigner->Dir / "signed.pdf";
  vnSignatureFields::TSignRequest request;
  request.DateTime = 43539.5;
  SignInto(out, request);
  const std::string bytes = Read(out);
  // The whole "/ByteRange [ ... ]" text, up to and including the closing bracket, is what the
  // first four cases replace.
  const size_t br = bytes.find("/ByteRange [");
  ASSERT_NE(std::string::npos, br);
  const size_t end = bytes.find(']', br);
  const std::string ranges = bytes.substr(br, end + 1 - br);
  struct Case {
    std::string From, To;
    bool HasDate;
  } cases[] = {
      {ranges, "/ByteRange [0 10]", true},                       // short
      {ranges, "/ByteRange [0 10 20 99999999]", true},           // outside the file
      {ranges, "/ByteRange [0 -5 20 30 ]", true},                // negative
      {ranges, "/ByteRange (0 1 2 3) ", true},                   // no array
      {"/SubFilter /adbe.pkcs7.sha1", "/SubFilter /adbe.x509.rsa_sha1", true},
      {"/M (D:", "/M (X:", false},                               // no date
      {"/Contents<30", "/Contents<31", true},                    // no message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.To);
    std::string changed = bytes;
    const size_t at = changed.find(c.From);
    ASSERT_NE(std::string::npos, at);
    std::string to = c.To;
    // The replacement is brought to the length of the text it replaces, padded with blanks or cut,
    // so no later byte offset in the file moves.
    to.resize(c.From.size(), ' ');
    changed.replace(at, c.From.size(), to);
    const fs::path bad = FSigner->Dir / "broken.pdf";
    Write(bad, changed);
    std::vector<TRead> sigs;
    ASSERT_NO_THROW(sigs = ReadSignatures(bad));
    ASSERT_EQ(2u, sigs.size());
    ASSERT_TRUE(sigs[1].Signature);
    // Each broken dictionary still yields a signature object, but not a valid one.
    EXPECT_FALSE(sigs[1].Signature->GetIsValid());
    // Only the changed "/M" key loses the date; the other breaks leave the date readable.
    EXPECT_EQ(c.HasDate, sigs[1].Signature->DateTime != 0);
  }
}

TEST_F(SignatureTest, SigningThatCannotFinishChangesNothing) {
  const fs::path out = FSigner->Dir / "out.pdf";
  // The sentinel content is checked after each case to show that a failed preparation writes
  // nothing.
  Write(out, "untouched");
  struct Case {
    std::string Pfx, Password, Field;
    TvnSigSubfilter Format;
  } cases[] = {
      {FSigner->Pfx().string(), "wrong", "", sfPkcs7Sha1},
      {(FSigner->Dir / "missing.pfx").string(), FSigner->Password, "", sfPkcs7Sha1},
      {FSigner->Cert().string(), FSigner->Password, "", sfPkcs7Sha1},  // not a PFX file
      {FSigner->Pfx().string(), FSigner->Password, "", sfX509RsaSha1},
      {FSigner->Pfx().string(), FSigner->Password, "NoSuchField", sfPkcs7Sha1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pfx + " " + c.Field);
    TvnPDDocument doc;
    doc.LoadDocument(FSource);
    vnSignatureFields::TSignRequest request;
    request.PFXFileName = c.Pfx;
    request.PFXPassword = c.Password;
    request.FieldName = c.Field;
    request.SubFilter = c.Format;
    EXPECT_ANY_THROW(vnSignatureFields::PrepareSigning(doc, *doc.GetPage(1), request));
    // After a failure the document is not marked for signing, and the form still has its one
    // field.
    EXPECT_FALSE(doc.GetBaseDoc()->GetSignDoc());
    EXPECT_EQ(1u, vnSignatureFields::Find(*doc.GetBaseDoc()).size());
    EXPECT_EQ("untouched", Read(out));
  }
  // The wrong password is the certificate's error.
  TvnPDDocument doc;
  doc.LoadDocument(FSource);
  vnSignatureFields::TSignRequest request;
  request.PFXFileName = FSigner->Pfx().string();
  request.PFXPassword = "wrong";
  // A wrong password surfaces as the certificate's own ExInvalidPassword, not as a general error.
  EXPECT_THROW(vnSignatureFields::PrepareSigning(doc, *doc.GetPage(1), request), PDBaseExceptions::ExInvalidPassword);
}

TEST_F(SignatureTest, NamedFieldIsSignedOnceAndKeepsItsName) {
  const fs::path out = FSigner->Dir / "named.pdf";
  vnSignatureFields::TSignRequest request;
  request.FieldName = "Approval";
  SignInto(out, request);
  std::vector<TRead> sigs = ReadSignatures(out);
  // Signing a named field reuses it, so the file still has a single field.
  ASSERT_EQ(1u, sigs.size());
  EXPECT_EQ("Approval", sigs[0].Name);
  ASSERT_TRUE(sigs[0].Signature);
  EXPECT_TRUE(sigs[0].Signature->GetIsValid());
  // The request sets no date, so it stays 0 and no "/M (" key is written.
  EXPECT_EQ(0, sigs[0].Signature->DateTime);
  EXPECT_EQ(std::string::npos, Read(out).find("/M ("));

  // Signed already: refused.
  TvnPDDocument doc;
  doc.LoadDocument(out);
  request.PFXFileName = FSigner->Pfx().string();
  request.PFXPassword = FSigner->Password;
  // A field that already holds a signature cannot be prepared again.
  EXPECT_ANY_THROW(vnSignatureFields::PrepareSigning(doc, *doc.GetPage(1), request));
}

// The numbers of an array as "a b c".
std::string Numbers(TvnPDBaseObject* AArray) {
  std::string out;
  auto* a = static_cast<TvnPDArray*>(AArray);
  for (size_t i = 0; a && i < a->GetLength(); ++i) {
    TvnPDBaseObject* n = a->Get(i);
    const double v = n->IsReal() ? static_cast<TvnPDReal*>(n)->GetValue()
                                 : static_cast<double>(static_cast<TvnPDInteger*>(n)->GetValue());
    out += (i ? " " : "") + vnMethods::FormatNumber(v);
  }
  return out;
}

// For the rectangle [10 20 110 60] (100 by 40), turning by 90 or 270 degrees swaps the BBox to 40
// by 100. The matrix maps it back: at 90 degrees, x' = 100 - y and y' = x, so the box 0..40 by
// 0..100 lands in 0..100 by 0..40.
TEST_F(SignatureTest, FieldFillByRectangleAndOrientation) {
  struct Case {
    const char* Rect;
    int Orientation;
    bool Visible;
    const char* BBox;
    const char* Matrix;
  } cases[] = {
      {"[10 20 110 60]", 0, true, "0 0 100 40", "1 0 0 1 0 0"},
      {"[10 20 110 60]", 90, true, "0 0 40 100", "0 1 -1 0 100 0"},
      {"[10 20 110 60]", 180, true, "0 0 100 40", "-1 0 0 -1 100 40"},
      {"[10 20 110 60]", 270, true, "0 0 40 100", "0 -1 1 0 0 40"},
      {"[10 20 10 60]", 0, false, "", ""},  // no width: no appearance
      {"[10 20 110 20]", 0, false, "", ""},  // no height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Rect) + " " + std::to_string(c.Orientation));
    std::string text = FormDocument();
    // "/Rect [0 0 0 0]" is 15 characters, the length replaced.
    text.replace(text.find("/Rect [0 0 0 0]"), 15, std::string("/Rect ") + c.Rect);
    Write(FSource, text);
    TvnPDDocument doc;
    doc.LoadDocument(FSource);
    TvnPDBaseDoc* base = doc.GetBaseDoc();
    // Object 4 of the form document is taken as the signature field dictionary.
    auto* field = static_cast<TvnPDDictionary*>(base->GetObject(4));
    TvnPDSignature sig;
    sig.PFXFileName = FSigner->Pfx().string();
    sig.PFXPassword = FSigner->Password;
    sig.Visible = true;
    vnSignatureFields::TFieldLook look;
    look.Orientation = c.Orientation;
    // FillField turns Visible off when the rectangle has no width or height, and the base
    // document's signature then reports the same visibility.
    vnSignatureFields::FillField(*base, *field, sig, look);
    EXPECT_EQ(c.Visible, sig.Visible);
    EXPECT_EQ(c.Visible, base->GetSignature().Visible);
    // Even without an appearance, the field is filled and the document is marked for signing.
    EXPECT_TRUE(base->GetSignDoc());
    // "V" is the placeholder: only the key with its blanks.
    auto* v = static_cast<TvnPDDictionary*>(field->LookUp("V"));
    ASSERT_TRUE(v && v->IsDict());
    ASSERT_EQ(1u, v->GetLength());
    EXPECT_EQ("Tessarin", v->GetKey(0));
    // The value is a name of 15,500 blanks under the single key.
    EXPECT_EQ(std::string(15500, ' '), static_cast<TvnPDName*>(v->LookUp("Tessarin"))->GetValue());
    auto* ap = static_cast<TvnPDDictionary*>(field->LookUp("AP"));
    ASSERT_EQ(c.Visible, ap != nullptr);
    if (!ap) continue;
    auto* n = static_cast<TvnPDStream*>(ap->LookUp("N"));
    ASSERT_TRUE(n && n->IsStream());
    EXPECT_EQ(c.BBox, Numbers(n->GetDict()->LookUp("BBox")));
    EXPECT_EQ(c.Matrix, Numbers(n->GetDict()->LookUp("Matrix")));
  }
}

TEST_F(SignatureTest, FieldClassFillsAndReadsItsSignature) {
  std::string text = FormDocument();
  text.replace(text.find("/Rect [0 0 0 0]"), 15, "/Rect [20 200 280 280]");
  Write(FSource, text);
  const fs::path out = FSigner->Dir / "field.pdf";
  {
    TvnPDDocument doc;
    doc.LoadDocument(FSource);
    TvnPDPage* page = doc.GetPage(1);
    // Form fields are counted from 1 on the page.
    ASSERT_EQ(1, page->GetFormFieldCount());
    auto* field = dynamic_cast<TvnPDSignatureField*>(page->GetFormField(1));
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->GetSignature());  // no "V" yet
    // Filling with the wrong password throws before anything is marked, so the document is not
    // flagged for signing.
    EXPECT_THROW(field->Fill(FSigner->Pfx().string(), "wrong", "R", "L", "C"), PDBaseExceptions::ExInvalidPassword);
    EXPECT_FALSE(doc.GetBaseDoc()->GetSignDoc());
    EXPECT_FALSE(field->IsSigned());
    field->Fill(FSigner->Pfx().string(), FSigner->Password, 43539.521354166667, "Reason (R)", "Lab", "me");
    EXPECT_TRUE(field->GetVisible());
    EXPECT_TRUE(doc.GetBaseDoc()->GetSignDoc());
    // Filling only prepares; the document is not signed until it is saved.
    EXPECT_FALSE(doc.GetBaseDoc()->GetIsSigned());
    doc.GetBaseDoc()->SetSaveOptions("%PDF-1.5\r\n", false, true, false, false, false, false, false, false);
    doc.GetBaseDoc()->SaveDocument(out);
  }
  if (Have("pdfsig")) {
    const std::string report = Shell("pdfsig " + out.string());
    EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
  }
  TvnPDDocument doc;
  doc.LoadDocument(out);
  auto* field = dynamic_cast<TvnPDSignatureField*>(doc.GetPage(1)->GetFormField(1));
  ASSERT_TRUE(field);
  TvnPDSignature* sig = field->GetSignature();
  ASSERT_TRUE(sig);
  EXPECT_TRUE(sig->GetIsValid());
  EXPECT_EQ("Reason (R)", sig->Reason);
  EXPECT_EQ("me", sig->ContactInfo);
  EXPECT_EQ("2019.03.15 12:30:45", vnSignatureFields::DateDisplayText(sig->DateTime));
  // A field read signed is not signed again: only IsSigned changes.
  field->Fill(FSigner->Pfx().string(), FSigner->Password, "again", "", "");
  EXPECT_TRUE(doc.GetBaseDoc()->GetIsSigned());
  // Filling an already signed field does not mark the document for signing again.
  EXPECT_FALSE(doc.GetBaseDoc()->GetSignDoc());
  EXPECT_EQ("Reason (R)", sig->Reason);
}

TEST_F(SignatureTest, PlaceholderAsWrittenWithoutSigning) {
  TvnPDDocument doc;
  doc.LoadDocument(FSource);
  auto* field = static_cast<TvnPDDictionary*>(doc.GetBaseDoc()->GetObject(4));
  TvnPDSignature sig;
  sig.PFXFileName = FSigner->Pfx().string();
  sig.PFXPassword = FSigner->Password;
  vnSignatureFields::FillField(*doc.GetBaseDoc(), *field, sig, vnSignatureFields::TFieldLook());
  // Saved unsigned, the placeholder stands as it was made: the key, the
  // slash, 15,500 blanks, one blank, ">>".
  doc.GetBaseDoc()->SetSignDoc(false);
  const fs::path out = FSigner->Dir / "placeholder.pdf";
  doc.GetBaseDoc()->SetSaveOptions("%PDF-1.5\r\n", false, true, false, false, false, false, false, false);
  doc.GetBaseDoc()->SaveDocument(out);
  const std::string bytes = Read(out);
  // "<</Tessarin /" is 13 characters, so at + 13 is the first blank, and 15503 covers the 15,501
  // blanks and ">>".
  const size_t at = bytes.find("<</Tessarin /");
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(std::string(15501, ' ') + ">>", bytes.substr(at + 13, 15503));
  EXPECT_EQ(std::string::npos, bytes.find(FSigner->Password));
}

TEST(SignatureField, NewFieldsAndCaption) {
  TvnPDSignatureField plain;
  EXPECT_EQ(TvnFormFieldType::ftSignature, plain.GetFormFieldType());
  EXPECT_FALSE(plain.GetSignature());
  TvnPDSignatureField withSignature(true);
  ASSERT_TRUE(withSignature.GetSignature());
  EXPECT_EQ(63, withSignature.GetSignature()->SigDispOptions);
  // A clone does not carry the signature.
  EXPECT_FALSE(dynamic_cast<TvnPDSignatureField&>(*withSignature.Clone()).GetSignature());
  withSignature.SetNormalCaption("Sign here");
  EXPECT_EQ("Sign here", withSignature.GetNormalCaption());
}

// By default there are four lines, each with its label; with only some option bits set, only those
// lines appear, and without sdoLabels they have no label.
TEST(SignatureAppearance, LabelLinesFollowTheDisplayOptions) {
  TvnPDSignature s;
  s.Reason = "Approved";
  s.Location = "Lab";
  s.DateTime = 43539.521354166667;
  using L = std::vector<std::string>;
  EXPECT_EQ((L{"Digitally signed by: Ann", "Reason: Approved", "Location: Lab", "Date: 2019.03.15 12:30:45"}),
            vnSignatureFields::MakeLabelLines(s, "Ann"));
  s.SigDispOptions = (1 << sdoName) | (1 << sdoDate) | (1 << sdoLogo);
  EXPECT_EQ((L{"Ann", "2019.03.15 12:30:45"}), vnSignatureFields::MakeLabelLines(s, "Ann"));
  s.SigDispOptions = (1 << sdoDate) | (1 << sdoLabels);
  // A date of 0 still gives a "Date: " line, with no date after it.
  s.DateTime = 0;
  EXPECT_EQ((L{"Date: "}), vnSignatureFields::MakeLabelLines(s, "Ann"));
}

TEST(SignatureAppearance, ContentEscapesWrapsAndShrinks) {
  vnFont::TvnFont font("Arial", 10, 0, 0);
  vnSignatureFields::TAppearanceColors colors;
  // No lines: background, border colour, an empty text object.
  std::string c = vnSignatureFields::MakeAppearanceContent(100, 40, "F1", {}, font, colors);
  // Without lines, the content still fills the 100 by 40 background, sets the border colour and
  // keeps an empty text object that starts at y = 38 with a leading of 8.
  EXPECT_EQ("q 1 1 1 rg 0 0 100 40 re f 0 0 0 RG  BT /F1 8 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 0 38 Tm 0 -8 TD ET Q",
            c);
  // A parenthesis cannot end the string early.
  c = vnSignatureFields::MakeAppearanceContent(300, 60, "F1", {"Reason: a) Tj (x"}, font, colors);
  // Parentheses in a line are escaped with backslashes, so the text cannot close its string and
  // run "Tj" as an operator.
  EXPECT_NE(std::string::npos, c.find("(Reason: a\\) Tj \\(x) Tj ET Q")) << c;
  // Too wide: split before the last word.
  c = vnSignatureFields::MakeAppearanceContent(60, 60, "F1", {"Reason: approved"}, font, colors);
  // In a 60-wide box, "Reason: approved" does not fit, so it is split before its last word onto a
  // new line (T*).
  EXPECT_NE(std::string::npos, c.find("(Reason:) Tj T* (approved) Tj ET Q")) << c;
  // Too wide and too high: the size drops by 2 per pass, to 3 at the least.
  vnFont::TvnFont small("Arial", 10, 0, 0);
  // MakeAppearanceContent shrinks the font object it is given, which is why small is checked
  // afterwards.
  c = vnSignatureFields::MakeAppearanceContent(10, 6, "F1", {"one two", "three four"}, small, colors);
  EXPECT_LE(small.GetSize(), 4);
  EXPECT_GE(small.GetSize(), 2);
}

}  // namespace
