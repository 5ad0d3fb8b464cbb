// The pdf_probe test tool's output format, which scripts and later tests
// rely on.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the built pdf_probe through the shell with stderr merged into stdout. It answers the exit
// status (or -1 when the program did not exit normally) and all of the output. args are parsed by
// the shell, so quoting in them matters.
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

// Builds a five-object file and checks the text of the info, objects, object and stream commands.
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
  // Arrays are printed with spaces inside the brackets.
  EXPECT_EQ(std::make_pair(0, std::string("[ 1 2.5 (x) /N true null ]\n")), Probe("object " + file + " 3"));
  // An object that refers to others is printed alone, its references as
  // they stand, as qpdf --show-object prints it.
  EXPECT_EQ(std::make_pair(0, std::string("<</Pages 2 0 R /Type /Catalog >>\n")), Probe("object " + file + " 1"));
  EXPECT_EQ(std::make_pair(0, std::string("hello")), Probe("stream " + file + " 4"));
  // Object numbers far above the file's size (a page at 700000 in a file
  // of a few hundred bytes): every object is listed and read.
  std::string sparse = "%PDF-1.4\n";
  // The offset of each body, for the cross-reference rows.
  std::vector<size_t> offsets;
  for (const char* body : {"1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
                           "2 0 obj << /Type /Pages /Kids [700000 0 R] /Count 1 >> endobj\n",
                           "700000 0 obj << /Type /Page /Parent 2 0 R >> endobj\n", "700001 0 obj [1] endobj\n"}) {
    offsets.push_back(sparse.size());
    sparse += body;
  }
  // Builds one 20-byte cross-reference row: a 10-digit offset, the rest, a space and a newline.
  // For example, row(9, "00000 n") gives "0000000009 00000 n \n".
  auto row = [](size_t off, const char* tail) {
    char r[32];
    std::snprintf(r, sizeof r, "%010zu %s \n", off, tail);
    return std::string(r);
  };
  size_t x = sparse.size();
  // Two subsections, for objects 0 to 2 and 700000 to 700001. /Size is one past the highest
  // number.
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
  // The whole value of object 3 is a reference, and it is printed unresolved.
  EXPECT_EQ(std::make_pair(0, std::string("1 0 R\n")), Probe("object " + refFile + " 3"));
  EXPECT_EQ(std::make_pair(0, std::string("9 2 R\n")), Probe("object " + refFile + " 4"));
  // An empty file fails with exit 1 and the reader's error text.
  std::ofstream(dir / "empty.pdf");
  EXPECT_EQ(std::make_pair(1, std::string("error: ExInvalidPDFFile: Invalid PDF Document\n")),
            Probe("info " + (dir / "empty.pdf").string()));
  fs::remove_all(dir);
}

// An object number must be plain decimal digits; leading zeros are allowed. A sign, trailing text,
// an empty argument ("''") or a leading space ("' 3'") is a usage error with exit 2. So is
// 4294967296, one past the 32-bit unsigned range.
TEST(PdfProbe, ObjectNumbersOutsideTheirRangeAreUsageErrors) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_num_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "t.pdf").string();
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "[3]"});
  struct Case {
    const char* Number;
    int Exit;
  };
  const Case cases[] = {
      {"3", 0},  {"03", 0}, {"3x", 2}, {"abc", 2}, {"-1", 2}, {"+3", 2}, {"4294967296", 2}, {"''", 2}, {"' 3'", 2},
  };
  for (const Case& c : cases) {
    for (const char* command : {"object ", "stream "}) {
      SCOPED_TRACE(std::string(command) + c.Number);
      const auto [exit, out] = Probe(command + file + " " + c.Number);
      // For a valid number, "object" prints the array, while "stream" exits with 1 because object
      // 3 is not a stream.
      if (c.Exit == 2) {
        EXPECT_EQ(2, exit);
        EXPECT_NE(std::string::npos, out.find("object number: not ")) << out;
      } else if (std::string(command) == "object ") {
        EXPECT_EQ(std::make_pair(0, std::string("[ 3 ]\n")), std::make_pair(exit, out));
      } else {
        EXPECT_EQ(std::make_pair(1, std::string("error: none: object 3 is not a stream\n")), std::make_pair(exit, out));
      }
    }
  }
  fs::remove_all(dir);
}

TEST(PdfProbe, StreamWritesALargeImageAsItDecodes) {
  // A Flate bomb declared as a 20000 x 20000 grey image: 400 MB decoded
  // from some 400 KB. The command writes it out as it decodes, so its
  // resident size stays far below the data (/usr/bin/time reports the
  // peak in KiB).
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "/usr/bin/time is not installed";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_bomb_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "bomb.pdf").string();
  // 400,000,000 bytes once decoded.
  const uint64_t bytes = 20000ull * 20000ull;
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
       pdftest::FlateBombStream(bytes, 1,
                                "/Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8")});
  const std::string peak = (dir / "peak.txt").string();
  // One shell line runs the probe twice. The first run's output is counted by wc -c. The second
  // runs under /usr/bin/time, writing its peak resident KiB (%M) to peak.txt, and its output is
  // discarded.
  const auto [status, out] =
      Probe("stream " + file + " 3 | wc -c; /usr/bin/time -o " + peak + " -f %M " + std::string(SV_BINARY_DIR) +
            "/bin/pdf_probe stream " + file + " 3 >/dev/null");
  EXPECT_EQ(0, status) << out;
  EXPECT_EQ(std::to_string(bytes) + "\n", out);
  std::ifstream in(peak);
  uint64_t kib = 0;
  ASSERT_TRUE(in >> kib);
  // The peak must stay under a quarter of the decoded size, i.e. below 100 MB.
  EXPECT_LT(kib * 1024, bytes / 4) << kib << " KiB resident";
  fs::remove_all(dir);
}

TEST(PdfProbe, WriteFailuresTellTheSystemsReason) {
  // The fixed text, ": ", then the system's reason; a file size limit of 0
  // makes every write fail with "File too large" (the program ignores the
  // signal such a write raises; the shell leaves it at its default).
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_reason_" + std::to_string(::getpid()));
  // Cleared first, so the final entry count sees only this run's files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string in = (dir / "in.pdf").string();
  std::ofstream(in, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  const std::string fifo = (dir / "fifo.pdf").string();
  // A FIFO stands as an output path that is not a regular file.
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const std::string out = (dir / "out.pdf").string();
  // The shell prefix that sets the file size limit to 0.
  const std::string full = "ulimit -f 0; ";
  struct Case {
    std::string Shell, Args, Error;
  };
  const Case cases[] = {
      {"", "copy " + in + " " + (dir / "missing" / "out.pdf").string(),
       "ExFileCreateError: Error occured when creating the File: No such file or directory"},
      {full, "copy " + in + " " + out, "ExFileCreateError: Error occured when creating the File: File too large"},
      {full, "copy " + in + " " + out + " --changes",
       "ExFileCreateError: Error occured when creating the File: File too large"},
      {full, "replace " + in + " " + out + " nothing else", "EFileOpenError: Could not create file: File too large"},
      {"", "copy " + in + " " + fifo,
       "ExFileCreateError: Error occured when creating the File: \"" + fifo + "\" is not a regular file"},
      {"", "save " + in + " " + fifo, "ExFileCreateError: File create error: \"" + fifo + "\" is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shell + c.Args);
    const std::string command = c.Shell + std::string(SV_BINARY_DIR) + "/bin/pdf_probe " + c.Args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string said;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_EQ("error: " + c.Error + "\n", said);
    // No case may leave out.pdf behind or replace the FIFO.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  // Nothing but the input and the FIFO is left: no temporary file.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  fs::remove_all(dir);
}

TEST(PdfProbe, Save) {
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  fs::path dir = fs::temp_directory_path() / ("sv_probe_save_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "t.pdf").string(), out = (dir / "o.pdf").string();
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  // A plain save must succeed, print text starting with "saved ", and produce a file that info can
  // open.
  auto [rc, text] = Probe("save " + file + " " + out);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(0u, text.rfind("saved ", 0)) << text;
  EXPECT_EQ(0, Probe("info " + out).first);

  // Each cipher is saved with user password u and owner password o. The owner password reports
  // owner=yes, the user password owner=no, and a wrong password exits with 1.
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
  // out holds the last case, aes-128, so the incremental save must keep that cipher.
  EXPECT_EQ(0, Probe("save " + out + " " + inc + " --incremental --password u").first);
  EXPECT_NE(std::string::npos, Probe("info " + inc + " --password u").second.find("encrypted=aes-128"));
  // An unknown cipher and a missing output path are usage errors, with exit 2.
  EXPECT_EQ(2, Probe("save " + file + " " + out + " --encrypt des").first);
  EXPECT_EQ(2, Probe("save " + file).first);
  fs::remove_all(dir);
}
