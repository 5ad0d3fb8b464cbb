// "pdf_probe sign" and "pdf_probe signatures" through the binary, checked
// against poppler's pdfsig and openssl; a file signed by pdfsig itself
// (from an NSS database made from the test PFX) read back.
#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/objects/vn_methods.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using namespace signtest;

const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

class ProbeSign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    FSigner = std::make_unique<TSigner>(std::string("probe_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(FSigner->Ok) << FSigner->Output;
    FIn = FSigner->Dir / "in.pdf";
    Write(FIn, FormDocument());
  }

  // Runs pdf_probe; every output is checked for the secrets.
  int Probe(const std::string& AArgs, std::string& AOut) {
    int status = 0;
    AOut = Shell(kProbe.string() + " " + AArgs, &status);
    EXPECT_EQ(std::string::npos, AOut.find(FSigner->Password)) << "the password leaked";
    return status;
  }
  std::string SignArgs(const fs::path& AOut, const std::string& AExtra) const {
    return "sign " + FIn.string() + " " + AOut.string() + " --pfx " + FSigner->Pfx().string() +
           " --password-file " + FSigner->PasswordFile().string() + " " + AExtra;
  }
  // pdfsig's report for the signature of AFile, which must be the first.
  static std::string PdfSig(const fs::path& AFile) { return Shell("pdfsig " + AFile.string()); }

  // The signed message of the last signature: the contents bytes cut
  // after their DER length.
  static std::string ContentsDer(const std::string& AFile) {
    const size_t p = AFile.rfind("/Contents<");
    if (p == std::string::npos) return {};
    const size_t e = AFile.find('>', p);
    std::string der = vnMethods::HexTextToByteString(AFile.substr(p + 10, e - p - 10));
    if (der.size() < 4 || der[1] != '\x82') return {};
    der.resize(4 + (static_cast<uint8_t>(der[2]) << 8 | static_cast<uint8_t>(der[3])));
    return der;
  }

  // pdfsig's "Signing Time: Mar 15 2019 12:30:45" of the last signature
  // as "2019-03-15 12:30:45"; empty when there is none.
  static std::string PdfSigTime(const std::string& AReport) {
    const std::string key = "Signing Time: ";
    const size_t p = AReport.rfind(key);
    if (p == std::string::npos || p + key.size() + 20 > AReport.size()) return {};
    const std::string t = AReport.substr(p + key.size(), 20);  // "Mar 15 2019 12:30:45"
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t m = months.find(t.substr(0, 3));
    if (m == std::string::npos) return {};
    char month[24];
    std::snprintf(month, sizeof month, "%02zu", m / 3 + 1);
    return t.substr(7, 4) + "-" + month + "-" + t.substr(4, 2) + " " + t.substr(12, 8);
  }

  std::unique_ptr<TSigner> FSigner;
  fs::path FIn;
};

TEST_F(ProbeSign, SignedFilesVerifyWithPdfsigAndOpenssl) {
  struct Case {
    const char* Extra;
    bool Detached;
  } cases[] = {
      {"--reason Approved --location Lab", false},
      {"--rect 20,200,280,280 --page 1 --reason Approved --no-date", false},
      {"--field Approval --detached", true},
      {"--field Approval --rect 20,20,200,80 --detached --reason 'with (parens)'", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Extra);
    const fs::path out = FSigner->Dir / ("out" + std::to_string(n++) + ".pdf");
    std::string text;
    ASSERT_EQ(0, Probe(SignArgs(out, c.Extra), text)) << text;
    EXPECT_EQ(0u, text.rfind("signed ", 0)) << text;
    const std::string bytes = Read(out);
    EXPECT_EQ(std::string::npos, bytes.find(FSigner->Password));

    if (Have("pdfsig")) {
      const std::string report = PdfSig(out);
      EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
      EXPECT_NE(std::string::npos, report.find("Signer Certificate Common Name: Test Signer")) << report;
    }
    // openssl: the contents are a signed message by the test certificate;
    // detached over the byte ranges, else holding their SHA-1 digest.
    const std::string der = ContentsDer(bytes);
    ASSERT_FALSE(der.empty());
    Write(FSigner->Dir / "sig.der", der);
    const std::string d = FSigner->Dir.string();
    int status = 0;
    std::string verify;
    if (c.Detached) {
      size_t r[4] = {};
      const size_t p = bytes.rfind("/ByteRange [");
      const char* s = bytes.data() + p + 12;
      for (size_t& v : r) {
        while (*s == ' ') ++s;
        s = std::from_chars(s, bytes.data() + bytes.size(), v).ptr;
      }
      Write(FSigner->Dir / "ranges.bin", bytes.substr(r[0], r[1]) + bytes.substr(r[2], r[3]));
      verify = Shell("openssl cms -verify -binary -inform DER -in " + d + "/sig.der -content " + d +
                         "/ranges.bin -CAfile " + d + "/cert.pem -purpose any -out /dev/null",
                     &status);
    } else {
      verify = Shell("openssl cms -verify -binary -inform DER -in " + d + "/sig.der -CAfile " + d +
                         "/cert.pem -purpose any -out " + d + "/content.bin",
                     &status);
      EXPECT_EQ(20u, Read(FSigner->Dir / "content.bin").size());
    }
    EXPECT_EQ(0, status) << verify;

    // A visible signature draws as poppler draws it.
    const fs::path renderCheck = fs::path(SV_BINARY_DIR) / "bin" / "render_check";
    if (std::string(c.Extra).find("--rect") != std::string::npos && fs::exists(renderCheck) && Have("pdftoppm")) {
      const std::string check =
          Shell(renderCheck.string() + " --cache " + (FSigner->Dir / "render").string() + " " + out.string());
      EXPECT_NE(std::string::npos, check.find("1 of 1 pass")) << check;
      EXPECT_NE(std::string::npos, Shell("pdftotext " + out.string() + " -").find("Digitally signed by: Test Signer"));
    }

    // signatures agrees: valid, the signer, the date when there is one.
    ASSERT_EQ(0, Probe("signatures " + out.string(), text)) << text;
    EXPECT_NE(std::string::npos, text.find("\tvalid\tTest Signer <test.signer@example.com>\t")) << text;
  }
}

TEST_F(ProbeSign, SignaturesAgreeWithPdfsigOnChangedAndForeignFiles) {
  const fs::path ours = FSigner->Dir / "ours.pdf";
  std::string text;
  ASSERT_EQ(0, Probe(SignArgs(ours, "--reason R"), text)) << text;
  std::vector<fs::path> files = {ours};

  // A file signed by pdfsig through an NSS database holding the test PFX.
  if (Have("pdfsig") && Have("certutil") && Have("pk12util")) {
    const std::string db = (FSigner->Dir / "nss").string(), d = FSigner->Dir.string();
    fs::create_directories(db);
    int status = 0;
    const std::string made = Shell("certutil -N -d sql:" + db + " --empty-password && pk12util -i " + d +
                                       "/signer.pfx -d sql:" + db + " -w " + d + "/pw.txt -K '' >/dev/null",
                                   &status);
    ASSERT_EQ(0, status) << made;
    std::string nick = Shell("certutil -L -d sql:" + db + " | tail -1 | sed 's/  *[^ ]*$//'");
    while (!nick.empty() && (nick.back() == '\n' || nick.back() == ' ')) nick.pop_back();
    const fs::path foreign = FSigner->Dir / "foreign.pdf";
    const std::string signedByPdfsig = Shell("pdfsig -nssdir sql:" + db + " -add-signature -nick '" + nick +
                                                 "' -digest SHA256 -reason Test " + FIn.string() + " " +
                                                 foreign.string(),
                                             &status);
    ASSERT_EQ(0, status) << signedByPdfsig;
    files.push_back(foreign);
  }

  for (const fs::path& file : files) {
    const std::string bytes = Read(file);
    // The same file with one byte of the first range changed: the
    // header's version digit.
    std::string changed = bytes;
    ASSERT_EQ(0u, changed.find("%PDF-1."));
    changed[7] = changed[7] == '7' ? '6' : '7';
    const fs::path bad = FSigner->Dir / ("changed_" + file.filename().string());
    Write(bad, changed);
    for (const fs::path& f : {file, bad}) {
      SCOPED_TRACE(f.string());
      ASSERT_EQ(0, Probe("signatures " + f.string(), text)) << text;
      const bool pdfsigValid = !Have("pdfsig") || PdfSig(f).find("Signature is Valid.") != std::string::npos;
      const bool ourValid = text.find("\tvalid\tTest Signer") != std::string::npos;
      EXPECT_EQ(f == file, ourValid) << text;
      EXPECT_EQ(pdfsigValid, ourValid) << text << PdfSig(f);
      if (Have("pdfsig")) {
        const std::string time = PdfSigTime(PdfSig(f));
        EXPECT_FALSE(time.empty());
        EXPECT_NE(std::string::npos, text.find("\t" + time + "\t")) << text << time;
      }
    }
  }
}

TEST_F(ProbeSign, FailuresLeaveTheTargetAndHideThePassword) {
  const fs::path out = FSigner->Dir / "out.pdf";
  Write(out, "old");
  Write(FSigner->Dir / "wrong.txt", "wrong\n");
  struct Case {
    std::string Args;
    int Status;
  } cases[] = {
      {"sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string() + " --password-file " +
           (FSigner->Dir / "wrong.txt").string(),
       1},
      {SignArgs(out, "--field Missing"), 1},
      {"sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string(), 2},
      {SignArgs(out, "--rect 1,2,3"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string text;
    EXPECT_EQ(c.Status, Probe(c.Args, text)) << text;
    EXPECT_EQ("old", Read(out));
  }
  std::string text;
  EXPECT_EQ(1, Probe("sign " + FIn.string() + " " + out.string() + " --pfx " + FSigner->Pfx().string() +
                         " --password-file " + (FSigner->Dir / "wrong.txt").string(),
                     text));
  EXPECT_NE(std::string::npos, text.find("Invalid password!")) << text;
  // Unsigned fields are listed as such.
  ASSERT_EQ(0, Probe("signatures " + FIn.string(), text)) << text;
  EXPECT_EQ("Approval\tunsigned\t\t\t\n", text);
}

}  // namespace
