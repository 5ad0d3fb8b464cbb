// The document model's edits seen by other readers: a copied page that
// keeps resources and fields whose names look like back links, a page-tree
// root without /Type, and outline titles and action texts as text strings.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

// The probe binary from the build tree. Every test skips when it has not been built.
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

// The stream's length counts only AData, not the newline before endstream. For example, Stream("",
// "ab") gives "<<  /Length 2 >>\nstream\nab\nendstream".
std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A page drawing two forms named /P and /A and a font named /Dest, with a
// radio group of two widgets (the first on) and a link to the page.
std::string SourceFile() {
  // The resource names /P, /A and /Dest are the same as keys that annotations use for the page,
  // the action and the destination. A copy that rewrote such keys wherever it met them would
  // change what the page draws.
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
      "/Resources << /XObject << /P 5 0 R /A 6 0 R >> /Font << /Dest 7 0 R >> >> "
      "/Annots [9 0 R 10 0 R 13 0 R] >>",
      Stream("", "/P Do /A Do BT /Dest 24 Tf 40 250 Td (Resources) Tj ET"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300]", "1 0 0 rg 20 20 120 120 re f"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300]", "0 0 1 rg 160 20 120 120 re f"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /FT /Btn /Ff 49152 /T (r) /V /A /Kids [9 0 R 10 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /Parent 8 0 R /P 3 0 R /Rect [20 160 80 220] /AS /A "
      "/AP << /N << /A 11 0 R /Off 12 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /Parent 8 0 R /P 3 0 R /Rect [160 160 220 220] /AS /Off "
      "/AP << /N << /B 11 0 R /Off 12 0 R >> >> >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", "0 g 0 0 60 60 re f"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 60 60]", "0 g 4 w 2 2 56 56 re S"),
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] >>",
  });
}

// A blank page whose media box is inherited from the page-tree node. The tests use it as a target
// and a base for added items.
std::string OnePage() {
  return pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
                            "<< /Type /Page /Parent 2 0 R >>"});
}

class ProbeModelEdit : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    FDir = fs::temp_directory_path() / ("sv_probe_model_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path Write(const std::string& AName, const std::string& ABytes) {
    const fs::path p = FDir / AName;
    // The stream is opened in binary mode, so the PDF bytes are written exactly as built.
    std::ofstream(p, std::ios::binary) << ABytes;
    return p;
  }
  // The probe's output; its exit status in AStatus.
  std::string Probe(const std::string& AArgs, int* AStatus = nullptr) {
    // Standard error is merged into the output, so a failing assert can print what the probe said.
    pdftest::CommandOutput r = RunShell("timeout 60 " + ShellQuoted(kProbe.string()) + " " + AArgs + " 2>&1");
    if (AStatus) *AStatus = r.Status;
    return r.Out;
  }
  render_metric::RgbImage Render(const fs::path& AFile, int APage, const std::string& AName) {
    const fs::path out = FDir / AName;
    RunShell("timeout 60 pdftoppm -r 150 -f " + std::to_string(APage) + " -l " + std::to_string(APage) +
             " -singlefile " + ShellQuoted(AFile.string()) + " " + ShellQuoted(out.string()) + " 2>/dev/null");
    render_metric::RgbImage img;
    // When no image was written, the caller sees it through the image's width, which the
    // copied-page test asserts to be positive before comparing.
    render_metric::ReadPnm(out.string() + ".ppm", img);
    return img;
  }
  fs::path FDir;
};

}  // namespace

TEST_F(ProbeModelEdit, CopiedPageRendersLikeItsSourceAndKeepsItsFields) {
  if (!pdftest::HaveTool("pdftoppm") || !pdftest::HaveTool("qpdf") || !pdftest::HaveTool("python3"))
    GTEST_SKIP() << "pdftoppm, qpdf or python3 is not installed";
  const fs::path source = Write("source.pdf", SourceFile());
  const fs::path target = Write("target.pdf", OnePage());
  const fs::path out = FDir / "out.pdf";
  int status = -1;
  // Page 1 of the source is inserted after the target's single page, so it becomes page 2 of the
  // output.
  const std::string said = Probe("edit " + ShellQuoted(target.string()) + " " + ShellQuoted(out.string()) +
                                     " insert=" + ShellQuoted(source.string()) + ":1",
                                 &status);
  ASSERT_EQ(0, status) << said;
  const render_metric::RgbImage want = Render(source, 1, "want");
  ASSERT_GT(want.Width, 0);
  const render_metric::Result r = render_metric::Compare(Render(out, 2, "got"), want);
  EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << ", mean " << r.MeanDiff << ", bad " << r.BadShare;
  // Both widgets answer for the group "r", on the copied page.
  const std::string fields =
      RunShell("qpdf --json " + ShellQuoted(out.string()) +
               " | python3 -c 'import json,sys; j=json.load(sys.stdin); "
               "print(sorted((f[\"fullname\"], f[\"pageposfrom1\"]) for f in j[\"acroform\"][\"fields\"]))'")
          .Out;
  // Both widgets must stay in the one radio group "r", with its full name intact, and both must
  // sit on page 2.
  EXPECT_EQ("[('r', 2), ('r', 2)]\n", fields);
  EXPECT_EQ(0, RunShell("qpdf --check " + ShellQuoted(out.string()) + " >/dev/null 2>&1").Status);
}

TEST_F(ProbeModelEdit, DeleteOnARootWithoutTypeIsKept) {
  if (!pdftest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  // The page-tree root has no /Type key. Deleting one of its two pages must still leave a tree
  // that qpdf counts as one page.
  const fs::path in = Write("untyped.pdf", pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                               "<< /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                               "<< /Type /Page /Parent 2 0 R >>",
                                                               "<< /Type /Page /Parent 2 0 R >>"}));
  const fs::path out = FDir / "out.pdf";
  int status = -1;
  const std::string said = Probe("edit " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) + " delete=1",
                                 &status);
  ASSERT_EQ(0, status) << said;
  EXPECT_EQ("1\n", RunShell("qpdf --show-npages " + ShellQuoted(out.string()) + " 2>/dev/null").Out);
}

TEST_F(ProbeModelEdit, TitlesAndScriptsAreTextStringsOtherReadersRead) {
  if (!pdftest::HaveTool("mutool") || !pdftest::HaveTool("qpdf") || !pdftest::HaveTool("python3"))
    GTEST_SKIP() << "mutool, qpdf or python3 is not installed";
  // The text uses characters outside Latin-1, so it cannot be stored as a single-byte string and
  // must come back unchanged through both readers.
  const std::string text = "Price \u2013 5\u20AC \u201Cok\u201D";
  const fs::path in = Write("in.pdf", OnePage());
  const fs::path titled = FDir / "titled.pdf";
  int status = -1;
  std::string said = Probe("outline-edit " + ShellQuoted(in.string()) + " " + ShellQuoted(titled.string()) + " " +
                               ShellQuoted("add=:" + text + ":1"),
                           &status);
  ASSERT_EQ(0, status) << said;
  EXPECT_NE(std::string::npos, RunShell("mutool show " + ShellQuoted(titled.string()) + " outline").Out.find(text));
  EXPECT_EQ(text + "\n", RunShell("qpdf --json " + ShellQuoted(titled.string()) +
                                  " | python3 -c 'import json,sys; print(json.load(sys.stdin)[\"outlines\"][0][\"title\"])'")
                             .Out);

  // A push button's script.
  const fs::path scripted = FDir / "scripted.pdf";
  const std::string script = "app.alert(\"" + text + "\");";
  said = Probe("addfield " + ShellQuoted(in.string()) + " " + ShellQuoted(scripted.string()) +
                   " 1 button B 10,10,100,40 " + ShellQuoted("script=" + script),
               &status);
  ASSERT_EQ(0, status) << said;
  // qpdf's JSON marks a string it reads as text with the prefix "u:". The Python script prints the
  // /JS of each object whose /A dictionary has one.
  EXPECT_EQ("u:" + script + "\n",
            RunShell("qpdf --json " + ShellQuoted(scripted.string()) +
                     " | python3 -c 'import json,sys\n"
                     "for k, o in json.load(sys.stdin)[\"qpdf\"][1].items():\n"
                     "  v = o.get(\"value\")\n"
                     "  a = v.get(\"/A\") if isinstance(v, dict) else None\n"
                     "  if isinstance(a, dict) and \"/JS\" in a: print(a[\"/JS\"])'")
                .Out);

  // A title another producer wrote in PDFDocEncoding.
  const fs::path other = Write("other.pdf", pdftest::BuildPdf({
                                                "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                                "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
                                                "<< /Title (Price \\205 5\\240 \\215ok\\216) /Parent 4 0 R "
                                                "/Dest [3 0 R /Fit] >>",
                                            }));
  // The title is written with PDFDocEncoding escapes, and the probe's listing must show it as the
  // same text as above.
  EXPECT_EQ("0\t" + text + "\t1\n", Probe("outline " + ShellQuoted(other.string())));
}
