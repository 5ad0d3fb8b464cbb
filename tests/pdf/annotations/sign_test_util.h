#pragma once

// Shared by the signature tests: a scratch folder with a test certificate
// and its PFX file made by the openssl command at test time (a fresh key
// and a random password each run; nothing of it is kept), shell helpers
// and a one-page form document.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace signtest {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void Write(const fs::path& APath, const std::string& AData) {
  std::ofstream(APath, std::ios::binary) << AData;
}

// Runs a command line; answers its standard output and error together and
// its exit status (-1 when it did not exit).
inline std::string Shell(const std::string& ACommand, int* AStatus = nullptr) {
  std::string out;
  FILE* p = ::popen(("( " + ACommand + " ) 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (AStatus) *AStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline bool Have(const char* ATool) {
  return Shell(std::string("command -v ") + ATool + " >/dev/null && echo yes") == "yes\n";
}

// A scratch folder holding cert.pem, key.pem and signer.pfx (protected by
// Password, also kept in pw.txt) for the subject ASubject.
class TSigner {
 public:
  explicit TSigner(const std::string& ATag,
                   const std::string& ASubject = "/C=DE/ST=Bavaria/L=Munich/O=Acme, Inc/CN=Test Signer/"
                                                 "emailAddress=test.signer@example.com") {
    Dir = fs::temp_directory_path() / ("sv_sign_" + std::to_string(::getpid()) + "_" + ATag);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::random_device rd;
    const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 20; ++i) Password += digits[rd() % 36];
    Write(Dir / "pw.txt", Password + "\n");
    const std::string d = Dir.string();
    int status = 0;
    Output = Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "/key.pem -out " + d +
                       "/cert.pem -days 30 -subj '" + ASubject + "' && openssl pkcs12 -export -inkey " + d +
                       "/key.pem -in " + d + "/cert.pem -out " + d + "/signer.pfx -passout file:" + d + "/pw.txt",
                   &status);
    Ok = status == 0;
  }
  ~TSigner() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Pfx() const { return Dir / "signer.pfx"; }
  fs::path PasswordFile() const { return Dir / "pw.txt"; }
  fs::path Cert() const { return Dir / "cert.pem"; }

  fs::path Dir;
  std::string Password;
  std::string Output;
  bool Ok = false;
};

// A one-page document with an empty signature field "Approval" listed in
// the form (no value), on a 300 x 300 page.
inline std::string FormDocument() {
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Annots [4 0 R] >>",
      "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P 3 0 R >>",
      "<< /Length 25 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
  });
}

// The same page with the empty signature field "Approval" as the kid of a
// parent field "Form" (full name "Form.Approval"); only the parent is
// listed in the form.
inline std::string NestedFormDocument() {
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Annots [4 0 R] >>",
      "<< /FT /Sig /T (Approval) /Parent 6 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P 3 0 R >>",
      "<< /Length 25 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
      "<< /T (Form) /Kids [4 0 R] >>",
  });
}

}  // namespace signtest
