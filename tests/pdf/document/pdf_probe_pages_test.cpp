// The output of "pdf_probe pages", which the corpus comparison reads.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

// The tree gives every page a MediaBox of 595.5 by 842 and Rotate -90, and pages may override
// either. Page 1 inherits both, and -90 prints as 270. Page 2's CropBox prints exactly as written,
// and its 450 prints as 90. Page 3's own MediaBox also serves as its CropBox. Pages 4 and 5 print
// rotate 0.
TEST(PdfProbePages, OneLinePerPage) {
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  // The process id in the name keeps concurrent runs from writing the same temporary file.
  const fs::path file = fs::temp_directory_path() / ("sv_probe_pages_" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 595.5 842] /Rotate -90 >>",
      "<< /Type /Page >>",
      "<< /Type /Page /CropBox [612 792 0.25 0] /Rotate 450 >>",
      "<< /Type /Page /MediaBox [-10 -20 100 200] /Rotate 0 >>",
      // Not quarter turns: no rotation.
      "<< /Type /Page /Rotate 45 >>",
      "<< /Type /Page /Rotate -45 >>",
  });
  // Standard error is merged into the output, so any warning would also break the exact comparison
  // below.
  FILE* p = popen((probe.string() + " pages " + file.string() + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // The file is removed before the checks, so a failing expectation does not leave it behind.
  fs::remove(file);
  // A probe killed by a signal fails here even if its output matched.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(
      "1 mediabox 0 0 595.5 842 cropbox 0 0 595.5 842 rotate 270\n"
      "2 mediabox 0 0 595.5 842 cropbox 612 792 0.25 0 rotate 90\n"
      "3 mediabox -10 -20 100 200 cropbox -10 -20 100 200 rotate 0\n"
      "4 mediabox 0 0 595.5 842 cropbox 0 0 595.5 842 rotate 0\n"
      "5 mediabox 0 0 595.5 842 cropbox 0 0 595.5 842 rotate 0\n",
      out);
}
