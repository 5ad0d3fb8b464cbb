// The pdf_probe test tool's output format, which scripts and later tests
// rely on.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::pair<int, std::string> Probe(const std::string& args) {
  std::string cmd = std::string(SV_BINARY_DIR) + "/bin/pdf_probe " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

}  // namespace

TEST(PdfProbe, Commands) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "t.pdf").string();
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "[1 2.5 (x) /N true null]",
       "<< /Length 5 >>\nstream\nhello\nendstream", "null"});
  EXPECT_EQ(std::make_pair(0, std::string("version=1.4 objects=4 xref=classic\n")), Probe("info " + file));
  EXPECT_EQ(std::make_pair(0, std::string("1 0 dict\n2 0 dict\n3 0 array\n4 0 stream\n5 0 null\n")),
            Probe("objects " + file));
  EXPECT_EQ(std::make_pair(0, std::string("[ 1 2.5 (x) /N true null ]\n")), Probe("object " + file + " 3"));
  // An object that refers to others is printed alone, its references as
  // they stand, as qpdf --show-object prints it.
  EXPECT_EQ(std::make_pair(0, std::string("<</Pages 2 0 R /Type /Catalog >>\n")), Probe("object " + file + " 1"));
  EXPECT_EQ(std::make_pair(0, std::string("hello")), Probe("stream " + file + " 4"));
  // Object numbers far above the file's size (a page at 700000 in a file
  // of a few hundred bytes): every object is listed and read.
  std::string sparse = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const char* body : {"1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
                           "2 0 obj << /Type /Pages /Kids [700000 0 R] /Count 1 >> endobj\n",
                           "700000 0 obj << /Type /Page /Parent 2 0 R >> endobj\n", "700001 0 obj [1] endobj\n"}) {
    offsets.push_back(sparse.size());
    sparse += body;
  }
  auto row = [](size_t off, const char* tail) {
    char r[32];
    std::snprintf(r, sizeof r, "%010zu %s \n", off, tail);
    return std::string(r);
  };
  size_t x = sparse.size();
  sparse += "xref\n0 3\n" + row(0, "65535 f") + row(offsets[0], "00000 n") + row(offsets[1], "00000 n") +
            "700000 2\n" + row(offsets[2], "00000 n") + row(offsets[3], "00000 n") +
            "trailer\n<< /Size 700002 /Root 1 0 R >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  std::ofstream(dir / "sparse.pdf", std::ios::binary) << sparse;
  const std::string sparseFile = (dir / "sparse.pdf").string();
  EXPECT_EQ(std::make_pair(0, std::string("1 0 dict\n2 0 dict\n700000 0 dict\n700001 0 array\n")),
            Probe("objects " + sparseFile));
  EXPECT_EQ(std::make_pair(0, std::string("[ 1 ]\n")), Probe("object " + sparseFile + " 700001"));
  EXPECT_EQ(std::make_pair(0, std::string("version=1.4 objects=4 xref=classic\n")), Probe("info " + sparseFile));
  // An object whose value is a reference prints that reference.
  const std::string refFile = (dir / "ref.pdf").string();
  std::ofstream(refFile, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "1 0 R", "9 2 R"});
  EXPECT_EQ(std::make_pair(0, std::string("1 0 R\n")), Probe("object " + refFile + " 3"));
  EXPECT_EQ(std::make_pair(0, std::string("9 2 R\n")), Probe("object " + refFile + " 4"));
  std::ofstream(dir / "empty.pdf");
  EXPECT_EQ(std::make_pair(1, std::string("error: ExInvalidPDFFile: Invalid PDF Document\n")),
            Probe("info " + (dir / "empty.pdf").string()));
  fs::remove_all(dir);
}

TEST(PdfProbe, Save) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_save_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "t.pdf").string(), out = (dir / "o.pdf").string();
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  auto [rc, text] = Probe("save " + file + " " + out);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(0u, text.rfind("saved ", 0)) << text;
  EXPECT_EQ(0, Probe("info " + out).first);

  const struct {
    const char* Cipher;
    const char* Info;
  } kCases[] = {{"rc4-40", "encrypted=rc4-40"}, {"rc4-128", "encrypted=rc4-128"}, {"aes-128", "encrypted=aes-128"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(0, Probe("save " + file + " " + out + " --encrypt " + c.Cipher + " --user u --owner o --permissions 4")
                     .first);
    EXPECT_NE(std::string::npos, Probe("info " + out + " --password o").second.find(std::string(c.Info) + " owner=yes"));
    EXPECT_NE(std::string::npos, Probe("info " + out + " --password u").second.find(std::string(c.Info) + " owner=no"));
    EXPECT_EQ(1, Probe("info " + out + " --password x").first);
  }
  // An incremental save of the enciphered file opens with its password.
  const std::string inc = (dir / "i.pdf").string();
  EXPECT_EQ(0, Probe("save " + out + " " + inc + " --incremental --password u").first);
  EXPECT_NE(std::string::npos, Probe("info " + inc + " --password u").second.find("encrypted=aes-128"));
  EXPECT_EQ(2, Probe("save " + file + " " + out + " --encrypt des").first);
  EXPECT_EQ(2, Probe("save " + file).first);
  fs::remove_all(dir);
}
