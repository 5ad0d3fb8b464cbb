// "pdf_probe sign" and "pdf_probe signatures" through the binary, checked
// against poppler's pdfsig and openssl; a file signed by pdfsig itself
// (from an NSS database made from the test PFX) read back.
#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using namespace signtest;

// The pdf_probe binary from the build tree; SetUp skips every test when it is absent.
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

class ProbeSign : public ::testing::Test {
 protected:
  // Skips before anything is made when the binary or openssl is missing. Each test gets its own
  // scratch folder, because the folder tag carries the test's name.
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    FSigner = std::make_unique<TSigner>(std::string("probe_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(FSigner->Ok) << FSigner->Output;
    FIn = FSigner->Dir / "in.pdf";
    // Every test starts from the one-page form document with the empty "Approval" field.
    Write(FIn, FormDocument());
  }

  // Runs pdf_probe; every output is checked for the secrets.
  int Probe(const std::string& AArgs, std::string& AOut, const std::string& AEnv = "") {
    int status = 0;
    // AEnv is put before the command, so a value such as "TZ=UTC " sets a variable for that run
    // only.
    AOut = Shell(AEnv + kProbe.string() + " " + AArgs, &status);
    EXPECT_EQ(std::string::npos, AOut.find(FSigner->Password)) << "the password leaked";
    return status;
  }
  // An empty AIn means the fixture's in.pdf; AExtra is appended unchanged after the PFX and
  // password options.
  std::string SignArgs(const fs::path& AOut, const std::string& AExtra, const fs::path& AIn = {}) const {
    return "sign " + (AIn.empty() ? FIn : AIn).string() + " " + AOut.string() + " --pfx " + FSigner->Pfx().string() +
           " --password-file " + FSigner->PasswordFile().string() + " " + AExtra;
  }
  // pdfsig's report for the signature of AFile, which must be the first.
  static std::string PdfSig(const fs::path& AFile) { return Shell("pdfsig " + AFile.string()); }

  // The signed message of the last signature: the contents bytes cut
  // after their DER length.
  static std::string ContentsDer(const std::string& AFile) {
    // rfind picks the last signature; adding 10 skips the "/Contents<" text itself.
    const size_t p = AFile.rfind("/Contents<");
    if (p == std::string::npos) return {};
    const size_t e = AFile.find('>', p);
    std::string der = vnMethods::HexTextToByteString(AFile.substr(p + 10, e - p - 10));
    // Only a long-form DER length of two bytes (0x82) is handled. For 30 82 05 A3 the length is
    // 0x05A3 = 1443, so the string is cut to 1447 bytes, which drops the zero padding after the
    // message.
    if (der.size() < 4 || der[1] != '\x82') return {};
    der.resize(4 + (static_cast<uint8_t>(der[2]) << 8 | static_cast<uint8_t>(der[3])));
    return der;
  }

  // pdfsig's "Signing Time: Mar 15 2019 12:30:45" of the last signature
  // as "2019-03-15 12:30:45"; empty when there is none.
  static std::string PdfSigTime(const std::string& AReport) {
    const std::string key = "Signing Time: ";
    const size_t p = AReport.rfind(key);
    // Requires all 20 characters of the date to be present after the key.
    if (p == std::string::npos || p + key.size() + 20 > AReport.size()) return {};
    const std::string t = AReport.substr(p + key.size(), 20);  // "Mar 15 2019 12:30:45"
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Month names sit at multiples of 3: "Mar" is found at 6, and 6 / 3 + 1 gives "03".
    const size_t m = months.find(t.substr(0, 3));
    if (m == std::string::npos) return {};
    char month[24];
    std::snprintf(month, sizeof month, "%02zu", m / 3 + 1);
    // Picks year (offset 7), day (offset 4) and time (offset 12) out of "Mar 15 2019 12:30:45".
    return t.substr(7, 4) + "-" + month + "-" + t.substr(4, 2) + " " + t.substr(12, 8);
  }

  // The "Rect" of the signature field AName of AFile as "[x0 y0 x1 y1]".
  static std::string StoredRect(const fs::path& AFile, const std::string& AName) {
    TvnPDDocument doc;
    doc.LoadDocument(AFile);
    // Walks the signature fields that pdf_probe's own library finds and matches on the full name,
    // such as "Form.Approval".
    for (const auto& f : vnSignatureFields::Find(*doc.GetBaseDoc(), &doc)) {
      if (f.FullName != AName) continue;
      TvnPDBaseObject* rect = f.Dict->LookUp("Rect");
      if (!rect || !rect->IsArray()) return "no Rect";
      // Printed in the order Left, Top, Right, Bottom; the cases expect this to echo the --rect
      // values as given.
      const TvnPDRect r(static_cast<TvnPDArray*>(rect));
      return "[" + vnMethods::FormatNumber(r.Left()) + " " + vnMethods::FormatNumber(r.Top()) + " " +
             vnMethods::FormatNumber(r.Right()) + " " + vnMethods::FormatNumber(r.Bottom()) + "]";
    }
    // Answered when no signature field has that full name.
    return "no field";
  }

  // Made in SetUp only after the skip checks, so a skipped test never runs openssl.
  std::unique_ptr<TSigner> FSigner;
  fs::path FIn;
};

TEST_F(ProbeSign, SignedFilesVerifyWithPdfsigAndOpenssl) {
  // A second input whose signature field sits under a parent field.
  const fs::path nested = FSigner->Dir / "nested.pdf";
  // Gives the nested case its own input file; the other cases use FIn.
  Write(nested, NestedFormDocument());
  // One sign run: its input, the options, the field expected to be signed and, for visible ones,
  // the stored rectangle. A null Rect marks an invisible signature.
  struct Case {
    fs::path In;
    const char* Extra;
    const char* Name;   // the signed field's full name
    const char* Rect;   // its "Rect" as stored, for a visible one
  } cases[] = {
      {FIn, "--reason Approved --location Lab", "Signature", nullptr},
      {FIn, "--rect 20,200,280,280 --page 1 --reason Approved --no-date", "Signature", "[20 200 280 280]"},
      {FIn, "--field Approval", "Approval", nullptr},
      {FIn, "--field Approval --rect 20,20,200,80 --reason 'with (parens)'", "Approval", "[20 20 200 80]"},
      {nested, "--field Form.Approval --rect 30,30,230,90 --reason Nested", "Form.Approval", "[30 30 230 90]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Extra);
    const fs::path out = FSigner->Dir / ("out" + std::to_string(n++) + ".pdf");
    std::string text;
    ASSERT_EQ(0, Probe(SignArgs(out, c.Extra, c.In), text)) << text;
    // rfind with position 0 only matches at the start, so the output must begin with "signed ".
    EXPECT_EQ(0u, text.rfind("signed ", 0)) << text;
    const std::string bytes = Read(out);
    EXPECT_EQ(std::string::npos, bytes.find(FSigner->Password));
    // Only visible cases have a rectangle to compare.
    if (c.Rect) EXPECT_EQ(c.Rect, StoredRect(out, c.Name));

    if (Have("pdfsig")) {
      const std::string report = PdfSig(out);
      EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
      EXPECT_NE(std::string::npos, report.find("Signer Certificate Common Name: Test Signer")) << report;
      // pdfsig reports the full field name, so the nested case must show "Form.Approval".
      EXPECT_NE(std::string::npos, report.find("Signature Field Name: " + std::string(c.Name))) << report;
    }
    // openssl: the contents are a signed message by the test certificate
    // holding the SHA-1 digest of the byte ranges.
    const std::string der = ContentsDer(bytes);
    ASSERT_FALSE(der.empty());
    Write(FSigner->Dir / "sig.der", der);
    const std::string d = FSigner->Dir.string();
    int status = 0;
    // This time the signed content is kept in content.bin, so its size can be checked.
    const std::string verify = Shell("openssl cms -verify -binary -inform DER -in " + d + "/sig.der -CAfile " + d +
                                         "/cert.pem -purpose any -out " + d + "/content.bin",
                                     &status);
    EXPECT_EQ(0, status) << verify;
    // 20 bytes is the length of a SHA-1 digest.
    EXPECT_EQ(20u, Read(FSigner->Dir / "content.bin").size());

    // A visible signature draws as poppler draws it.
    const fs::path renderCheck = fs::path(SV_BINARY_DIR) / "bin" / "render_check";
    // The render check runs only for visible signatures, and only when render_check and pdftoppm
    // are both present.
    if (c.Rect && fs::exists(renderCheck) && Have("pdftoppm")) {
      const std::string check =
          Shell(renderCheck.string() + " --cache " + (FSigner->Dir / "render").string() + " " + out.string());
      // A one-page file must report that its single page passes.
      EXPECT_NE(std::string::npos, check.find("1 of 1 pass")) << check;
      // The appearance's text must be extractable as "Digitally signed by: Test Signer".
      EXPECT_NE(std::string::npos, Shell("pdftotext " + out.string() + " -").find("Digitally signed by: Test Signer"));
    }

    // signatures agrees: valid, the signer, the date when there is one.
    ASSERT_EQ(0, Probe("signatures " + out.string(), text)) << text;
    EXPECT_NE(std::string::npos,
              text.find(std::string(c.Name) + "\tvalid\tTest Signer <test.signer@example.com>\t"))
        << text;
  }
}

TEST_F(ProbeSign, SignaturesAgreeWithPdfsigOnChangedAndForeignFiles) {
  const fs::path ours = FSigner->Dir / "ours.pdf";
  std::string text;
  // The file signed by pdf_probe itself; the foreign file below joins it only when the NSS tools
  // exist.
  ASSERT_EQ(0, Probe(SignArgs(ours, "--reason R"), text)) << text;
  std::vector<fs::path> files = {ours};

  // A file signed by pdfsig through an NSS database holding the test PFX.
  if (Have("pdfsig") && Have("certutil") && Have("pk12util")) {
    const std::string db = (FSigner->Dir / "nss").string(), d = FSigner->Dir.string();
    fs::create_directories(db);
    int status = 0;
    // Creates an NSS database with an empty password and imports signer.pfx into it, reading the
    // PFX password from pw.txt.
    const std::string made = Shell("certutil -N -d sql:" + db + " --empty-password && pk12util -i " + d +
                                       "/signer.pfx -d sql:" + db + " -w " + d + "/pw.txt -K '' >/dev/null",
                                   &status);
    ASSERT_EQ(0, status) << made;
    // Takes the last row of the certificate list and strips its final column, the trust flags,
    // leaving the nickname.
    std::string nick = Shell("certutil -L -d sql:" + db + " | tail -1 | sed 's/  *[^ ]*$//'");
    while (!nick.empty() && (nick.back() == '\n' || nick.back() == ' ')) nick.pop_back();
    const fs::path foreign = FSigner->Dir / "foreign.pdf";
    // pdfsig signs the same form input with SHA-256, giving a signature that pdf_probe did not
    // write.
    const std::string signedByPdfsig = Shell("pdfsig -nssdir sql:" + db + " -add-signature -nick '" + nick +
                                                 "' -digest SHA256 -reason Test " + FIn.string() + " " +
                                                 foreign.string(),
                                             &status);
    ASSERT_EQ(0, status) << signedByPdfsig;
    files.push_back(foreign);
  }

  // The certificate's validity as openssl gives it ("notBefore=Dec 13
  // 04:37:18 2026 GMT"), against the listing's last two fields in UTC.
  {
    const std::string dates = Shell("openssl x509 -noout -dates -in " + FSigner->Cert().string());
    // Turns "Dec  3 04:37:18 2026" into "2026-12-03 04:37:18". openssl pads a one-digit day with a
    // space, so t[4] == ' ' becomes '0'; "Dec" is found at 33, and 33 / 3 + 1 gives 12.
    auto when = [&](const std::string& AKey) {
      const size_t p = dates.find(AKey + "=");
      const std::string t = dates.substr(p + AKey.size() + 1, 20);  // "Dec 13 04:37:18 2026"
      const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
      char day[3] = {t[4] == ' ' ? '0' : t[4], t[5], 0};
      char month[4];
      std::snprintf(month, sizeof month, "%02zu", months.find(t.substr(0, 3)) / 3 + 1);
      return t.substr(16, 4) + "-" + month + "-" + day + " " + t.substr(7, 8);
    };
    // TZ=UTC makes the listing print in UTC, matching openssl's GMT dates.
    ASSERT_EQ(0, Probe("signatures " + ours.string(), text, "TZ=UTC ")) << text;
    // The validity dates are the last two columns, so the row ends with them and a newline.
    EXPECT_NE(std::string::npos, text.find("\t" + when("notBefore") + "\t" + when("notAfter") + "\n"))
        << text << dates;
  }

  for (const fs::path& file : files) {
    const std::string bytes = Read(file);
    // The same file with one byte of the first range changed: the
    // header's version digit.
    std::string changed = bytes;
    // The header must start "%PDF-1.", so index 7 is the minor version digit.
    ASSERT_EQ(0u, changed.find("%PDF-1."));
    // Flips "%PDF-1.7" to "%PDF-1.6" and any other digit to '7'. The byte always changes and lies
    // in the first signed range, so the digest no longer matches.
    changed[7] = changed[7] == '7' ? '6' : '7';
    const fs::path bad = FSigner->Dir / ("changed_" + file.filename().string());
    Write(bad, changed);
    // Each file is checked as written and with the changed byte.
    for (const fs::path& f : {file, bad}) {
      SCOPED_TRACE(f.string());
      ASSERT_EQ(0, Probe("signatures " + f.string(), text)) << text;
      const bool pdfsigValid = !Have("pdfsig") || PdfSig(f).find("Signature is Valid.") != std::string::npos;
      const bool ourValid = text.find("\tvalid\tTest Signer") != std::string::npos;
      // Only the untouched file may read as valid.
      EXPECT_EQ(f == file, ourValid) << text;
      // pdf_probe and pdfsig must agree on every file.
      EXPECT_EQ(pdfsigValid, ourValid) << text << PdfSig(f);
      if (Have("pdfsig")) {
        const std::string time = PdfSigTime(PdfSig(f));
        EXPECT_FALSE(time.empty());
        // The signing time pdfsig shows must appear as a whole tab-delimited column of the
        // listing.
        EXPECT_NE(std::string::npos, text.find("\t" + time + "\t")) << text << time;
      }
    }
  }
}

TEST_F(ProbeSign, FailuresLeaveTheTargetAndHideThePassword) {
  const fs::path out = FSigner->Dir / "out.pdf";
  const std::string d = FSigner->Dir.string();
  int status = 0;
  // A PFX file holding the certificate without its key, and a file whose
  // field is signed already.
  const std::string made = Shell("openssl pkcs12 -export -nokeys -in " + d + "/cert.pem -out " + d +
                                     "/nokey.pfx -passout file:" + d + "/pw.txt",
                                 &status);
  ASSERT_EQ(0, status) << made;
  const fs::path signedFile = FSigner->Dir / "signed.pdf";
  std::string text;
  // A copy of the form whose "Approval" field is signed already, for the re-sign case.
  ASSERT_EQ(0, Probe(SignArgs(signedFile, "--field Approval"), text)) << text;
  Write(out, "old");
  Write(FSigner->Dir / "wrong.txt", "wrong\n");
  // Status 1 is expected for a wrong password, a missing field, page 2 of a one-page file, a
  // keyless PFX and a field already signed. Status 2 is expected for a missing --password-file
  // option and a rectangle with three numbers.
  struct Case {
    std::string Args;
    int Status;
  } cases[] = {
      {"sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string() + " --password-file " +
           (FSigner->Dir / "wrong.txt").string(),
       1},
      {SignArgs(out, "--field Missing"), 1},
      {SignArgs(out, "--rect 1,2,30,40 --page 2"), 1},
      {"sign " + FIn.string() + " " + out.string() + " --pfx " + (FSigner->Dir / "nokey.pfx").string() +
           " --password-file " + FSigner->PasswordFile().string(),
       1},
      {"sign " + signedFile.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string() +
           " --password-file " + FSigner->PasswordFile().string() + " --field Approval",
       1},
      {"sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string(), 2},
      {SignArgs(out, "--rect 1,2,3"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string text;
    EXPECT_EQ(c.Status, Probe(c.Args, text)) << text;
    // Every case, whatever its status, must leave out.pdf as "old".
    EXPECT_EQ("old", Read(out));
  }
  // Repeats the wrong-password run to read its message, which the loop does not check.
  EXPECT_EQ(1, Probe("sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string() +
                         " --password-file " + (FSigner->Dir / "wrong.txt").string(),
                     text));
  EXPECT_NE(std::string::npos, text.find("Invalid password!")) << text;
  // Unsigned fields are listed as such.
  ASSERT_EQ(0, Probe("signatures " + FIn.string(), text)) << text;
  // An unsigned field lists its name and "unsigned", followed by five empty columns.
  EXPECT_EQ("Approval\tunsigned\t\t\t\t\t\n", text);
}

}  // namespace
