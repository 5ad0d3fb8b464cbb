// "pdf_probe sign" on the shared fixtures (a book and a form file), visible
// and invisible: poppler's pdfsig and openssl accept each signature, and
// "signatures" reads it back; a wrong password and a PFX file without its
// key fail with the target untouched.
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/vn_methods.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using namespace signtest;

const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
const fs::path kFixtures = fs::path(SV_FIXTURES_DIR);

// The signed message of the last signature: the contents bytes cut after
// their DER length.
std::string ContentsDer(const std::string& AFile) {
  const size_t p = AFile.rfind("/Contents<");
  if (p == std::string::npos) return {};
  const size_t e = AFile.find('>', p);
  std::string der = vnMethods::HexTextToByteString(AFile.substr(p + 10, e - p - 10));
  if (der.size() < 4 || der[1] != '\x82') return {};
  der.resize(4 + (static_cast<uint8_t>(der[2]) << 8 | static_cast<uint8_t>(der[3])));
  return der;
}

TEST(ProbeSignCorpus, BookAndFormSignedVisibleAndInvisible) {
  // The two fixture PDFs: a book and a form file; each is signed twice, so the loop below makes
  // four outputs.
  const fs::path files[] = {kFixtures / "books" / "test.pdf", kFixtures / "pdf" / "corpus" / "issue17492.pdf"};
  // A missing fixture skips the whole test rather than failing it.
  for (const fs::path& f : files)
    if (!fs::exists(f)) GTEST_SKIP() << "fixture missing: " << f;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
  TSigner signer("corpus");
  ASSERT_TRUE(signer.Ok) << signer.Output;
  const std::string d = signer.Dir.string();
  int status = 0;
  // Makes a PFX file that holds only the certificate (-nokeys), under the same password file, so
  // signing with it has no private key to use.
  const std::string made = Shell("openssl pkcs12 -export -nokeys -in " + d + "/cert.pem -out " + d +
                                     "/nokey.pfx -passout file:" + d + "/pw.txt",
                                 &status);
  ASSERT_EQ(0, status) << made;
  // A password file whose content does not match the PFX password, for the wrong-password case.
  Write(signer.Dir / "wrong.txt", "wrong\n");
  // Runs the sign command and checks that its combined output never shows the real password. The
  // exit status goes into the outer status, which is captured by reference, and is also returned.
  auto sign = [&](const fs::path& AIn, const fs::path& AOut, const std::string& APfx, const std::string& APw,
                  const std::string& AExtra, std::string& AText) {
    AText = Shell(kProbe.string() + " sign " + AIn.string() + " " + AOut.string() + " --pfx " + APfx +
                      " --password-file " + APw + " " + AExtra,
                  &status);
    EXPECT_EQ(std::string::npos, AText.find(signer.Password));
    return status;
  };
  // Numbers the outputs across both inputs (out0.pdf to out3.pdf), so no signed file overwrites
  // another.
  int n = 0;
  for (const fs::path& in : files) {
    // The first option set makes an invisible signature with only a reason. The second makes a
    // visible one with a rectangle on page 1.
    for (const char* extra : {"--reason Corpus", "--rect 40,40,300,120 --page 1 --reason Corpus --location Lab"}) {
      SCOPED_TRACE(in.filename().string() + " " + extra);
      const fs::path out = signer.Dir / ("out" + std::to_string(n++) + ".pdf");
      std::string text;
      ASSERT_EQ(0, sign(in, out, signer.Pfx().string(), signer.PasswordFile().string(), extra, text)) << text;
      const std::string bytes = Read(out);
      // The password must not end up inside the signed PDF either.
      EXPECT_EQ(std::string::npos, bytes.find(signer.Password));
      // pdfsig is optional; without it, only openssl and pdf_probe check the file.
      if (Have("pdfsig")) {
        const std::string report = Shell("pdfsig " + out.string());
        EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
      }
      const std::string der = ContentsDer(bytes);
      ASSERT_FALSE(der.empty());
      // openssl reads the signature from a file, so the trimmed DER bytes are written to sig.der.
      Write(signer.Dir / "sig.der", der);
      // -CAfile trusts the self-signed test certificate and -purpose any skips key-usage purpose
      // checks. The extracted content is thrown away because only the exit status matters.
      const std::string verify = Shell("openssl cms -verify -binary -inform DER -in " + d + "/sig.der -CAfile " + d +
                                           "/cert.pem -purpose any -out /dev/null",
                                       &status);
      EXPECT_EQ(0, status) << verify;
      const std::string listed = Shell(kProbe.string() + " signatures " + out.string());
      // pdf_probe's listing is tab-separated; the row must say valid and name the signer with the
      // e-mail from the test subject.
      EXPECT_NE(std::string::npos, listed.find("\tvalid\tTest Signer <test.signer@example.com>\t")) << listed;
    }
    // Failures: the target keeps its bytes.
    const fs::path target = signer.Dir / "target.pdf";
    // The target is filled with known bytes beforehand, so a failed sign that wrote it would show.
    Write(target, "old");
    std::string text;
    // Exit status 1 and the "Invalid password!" message mark a wrong password.
    EXPECT_EQ(1, sign(in, target, signer.Pfx().string(), (signer.Dir / "wrong.txt").string(), "", text));
    EXPECT_NE(std::string::npos, text.find("Invalid password!")) << text;
    // A keyless PFX must also fail with status 1.
    EXPECT_EQ(1, sign(in, target, d + "/nokey.pfx", signer.PasswordFile().string(), "", text)) << text;
    // Neither failure may have touched the target.
    EXPECT_EQ("old", Read(target));
  }
}

}  // namespace
