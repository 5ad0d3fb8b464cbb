// Form-field flattening and new fields through pdf_probe on the shared
// corpus, checked with qpdf, pdftotext and mutool.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
const fs::path kBook = fs::path(SV_FIXTURES_DIR) / "books" / "test.pdf";
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
const fs::path kWords = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "component" / "check_flatten_words.py";

using pdftest::HaveTool;

// ACommand's exit code; AOut gets what it wrote, errors included.
int Shell(const std::string& ACommand, std::string& AOut) {
  pdftest::CommandOutput r = pdftest::RunShell(ACommand + " 2>&1");
  AOut = std::move(r.Out);
  return r.Status;
}

// Splits on every separator, keeping empty items in the middle ("a\t\tb" gives three), but
// std::getline yields no item after a final separator, so "x\ny\n" gives two lines and an empty
// text gives none.
std::vector<std::string> Split(const std::string& AText, char ASep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(AText);
  while (std::getline(in, item, ASep)) out.push_back(item);
  return out;
}

// One listed field: page, value, annotation flags and rectangle (points).
struct TField {
  // Page number as the probe prints it; the expected lines in the probe tests show 1 for the first
  // page.
  int Page = 0;
  std::string Value;
  // Annotation flags; bits 1 and 2 (Invisible and Hidden) keep a field out of the ink check.
  int Flags = 0;
  // Corners in the order listed, which need not be lower-left first; PixelBox sorts them.
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// Runs "pdf_probe fields" and reads its tab-separated lines: column 2 is the value, 3 the page, 10
// the flags and 11 the rectangle as four blank-separated numbers. For the line
// "C\tcombo\tz\t1\tPick\t\tx\\ny\\nz\t1\t0\t0\t4\t72 228 144 204" this gives page 1, value "z",
// flags 4 and that rectangle. A failing probe gives an empty list. A non-numeric page or flags
// column makes std::stoi throw, so the test errors out.
std::vector<TField> ListedFields(const fs::path& AFile) {
  std::string out;
  std::vector<TField> fields;
  if (Shell(kProbe.string() + " fields " + AFile.string(), out) != 0) return fields;
  for (const std::string& line : Split(out, '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    // Lines without the rectangle column, such as an empty last line, are skipped.
    if (f.size() < 12) continue;
    const std::vector<std::string> r = Split(f[11], ' ');
    if (r.size() != 4) continue;
    fields.push_back({std::stoi(f[3]), f[2], std::stoi(f[10]), std::stod(r[0]), std::stod(r[1]), std::stod(r[2]),
                      std::stod(r[3])});
  }
  return fields;
}

// The widget annotations of every page: page and rectangle (value empty).
std::vector<TField> Widgets(const fs::path& AFile) {
  std::string out;
  std::vector<TField> widgets;
  if (Shell(kProbe.string() + " annots " + AFile.string(), out) != 0) return widgets;
  for (const std::string& line : Split(out, '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 3 || f[1] != "Widget") continue;
    const std::vector<std::string> r = Split(f[2], ' ');
    if (r.size() != 4) continue;
    widgets.push_back({std::stoi(f[0]), "", 0, std::stod(r[0]), std::stod(r[1]), std::stod(r[2]), std::stod(r[3])});
  }
  return widgets;
}

// Draws one page at 150 dpi into a PPM file and loads it. It returns false if mutool fails or the
// file can't be read, and each call overwrites APpm.
bool Render(const fs::path& APdf, int APage, const fs::path& APpm, render_metric::RgbImage& AImage) {
  std::string out;
  return Shell("mutool draw -q -r 150 -c rgb -F ppm -o " + APpm.string() + " " + APdf.string() + " " +
                   std::to_string(APage),
               out) == 0 &&
         render_metric::ReadPnm(APpm.string(), AImage);
}

// The field's box in pixels at 150 dpi, grown by AMargin points.
struct TBox {
  int X0, Y0, X1, Y1;
};
// Scales points by 150/72 and flips y, because PDF y grows upward while image rows grow downward.
// Example: rectangle 72,228,144,204 on a 300-point page with no margin gives x 150..301 and rows
// (300-228)·k=150 to (300-204)·k+1=201. The +1 keeps the partly covered last pixel, and the end
// values are exclusive.
TBox PixelBox(const TField& AField, double APageHeight, double AMargin) {
  const double k = 150.0 / 72.0;
  const double x0 = std::min(AField.X0, AField.X1) - AMargin, x1 = std::max(AField.X0, AField.X1) + AMargin;
  const double y0 = std::min(AField.Y0, AField.Y1) - AMargin, y1 = std::max(AField.Y0, AField.Y1) + AMargin;
  return {static_cast<int>(x0 * k), static_cast<int>((APageHeight - y1) * k), static_cast<int>(x1 * k) + 1,
          static_cast<int>((APageHeight - y0) * k) + 1};
}

// Whitens the box in place, clipped to the image; pixels are 3 bytes each, row after row.
void Paint(render_metric::RgbImage& AImage, const TBox& ABox) {
  for (int y = std::max(0, ABox.Y0); y < std::min(AImage.Height, ABox.Y1); ++y)
    for (int x = std::max(0, ABox.X0); x < std::min(AImage.Width, ABox.X1); ++x)
      for (int c = 0; c < 3; ++c) AImage.Pixels[(size_t(y) * AImage.Width + x) * 3 + c] = 255;
}

// Ink is any channel below 160 in any pixel of the clipped box. A box wholly off the image is
// never inked.
bool HasInk(const render_metric::RgbImage& AImage, const TBox& ABox) {
  for (int y = std::max(0, ABox.Y0); y < std::min(AImage.Height, ABox.Y1); ++y)
    for (int x = std::max(0, ABox.X0); x < std::min(AImage.Width, ABox.X1); ++x)
      for (int c = 0; c < 3; ++c)
        if (AImage.Pixels[(size_t(y) * AImage.Width + x) * 3 + c] < 160) return true;
  return false;
}

}  // namespace

// One file a test, so that the five run side by side.
class FlattenCorpusFiles : public testing::TestWithParam<const char*> {};

TEST_P(FlattenCorpusFiles, FieldsGoAndTheirValuesAreDrawnInside) {
  // Every missing tool or fixture skips rather than fails, so the suite runs on machines without
  // them.
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!HaveTool("qpdf") || !HaveTool("pdftotext") || !HaveTool("mutool") || !HaveTool("python3"))
    GTEST_SKIP() << "qpdf, pdftotext, mutool or python3 is not installed";
  const std::string name = GetParam();
  const fs::path in = kCorpus / name;
  if (!fs::exists(in)) GTEST_SKIP() << "no " << in;
  // The process id keeps concurrent processes apart; inside one process the output takes the
  // corpus file's own name.
  const fs::path dir = fs::temp_directory_path() / ("sv_flatten_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    const fs::path out = dir / name;
    std::string s;
    // Only flattening is a hard stop; the checks after it are EXPECTs, so all of them report.
    ASSERT_EQ(Shell(kProbe.string() + " flatten " + in.string() + " " + out.string(), s), 0) << s;
    EXPECT_EQ(Shell("qpdf --check " + out.string(), s), 0) << s;
    // s carries qpdf's stderr as well, so any warning fails the file even when qpdf exits 0.
    EXPECT_EQ(s.find("WARNING"), std::string::npos) << s;
    // grep -c prints "0" and exits 1 when nothing matches, so the exit code is ignored and the
    // count alone says that no field is left in the AcroForm. The appended 2>&1 applies only to
    // grep.
    Shell("qpdf --json --json-key=acroform " + out.string() + " | grep -c '\"fullname\"'", s);
    EXPECT_EQ(s, "0\n");
    EXPECT_EQ(Shell(kProbe.string() + " fields " + out.string(), s), 0);
    EXPECT_EQ(s, "");
    // The script is given the input and the flattened file; its verdict is its exit code and its
    // report is printed.
    EXPECT_EQ(Shell("python3 " + kWords.string() + " " + in.string() + " " + out.string(), s), 0) << s;
    std::printf("%s", s.c_str());

    // Outside the fields the pages look as before; inside each visible
    // field with a value both show ink.
    const std::vector<TField> fields = ListedFields(in), widgets = Widgets(in);
    std::vector<int> pages;
    int inked = 0;
    // Pages are taken in first-seen order, and only pages holding a widget are rendered and
    // compared.
    for (const TField& f : widgets)
      if (std::find(pages.begin(), pages.end(), f.Page) == pages.end()) pages.push_back(f.Page);
    for (int page : pages) {
      SCOPED_TRACE(page);
      render_metric::RgbImage before, after;
      ASSERT_TRUE(Render(in, page, dir / "before.ppm", before));
      ASSERT_TRUE(Render(out, page, dir / "after.ppm", after));
      // Page height in points recovered from the rendered height; a 300-point page is 625 pixels,
      // which gives 300 back.
      const double height = before.Height * 72.0 / 150.0;
      for (const TField& f : fields) {
        if (f.Page != page) continue;
        // (a radio group's own rectangle is empty: its items hold theirs)
        const bool shown = !f.Value.empty() && f.Value != "Off" && !(f.Flags & 3) && f.X0 != f.X1;
        if (shown) {
          ++inked;
          // (that file's own check box appearance draws nothing)
          if (name != "checkbox-bad-appearance.pdf")
            EXPECT_TRUE(HasInk(before, PixelBox(f, height, 0))) << f.Value;
          EXPECT_TRUE(HasInk(after, PixelBox(f, height, 0))) << f.Value;
        }
      }
      // Each widget is whitened with a 14-point margin (about 29 pixels) on both images, so the
      // comparison sees only what lies outside the fields.
      for (const TField& f : widgets) {
        if (f.Page != page) continue;
        Paint(before, PixelBox(f, height, 14));
        Paint(after, PixelBox(f, height, 14));
      }
      const render_metric::Result r = render_metric::Compare(after, before);
      EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare;
      std::printf("%s page %d: IoU %.3f mean %.2f bad %.3f outside the fields\n", name.c_str(), page, r.IoU, r.MeanDiff,
                  r.BadShare);
    }
    std::printf("%s: ink before and after in %d shown fields\n", name.c_str(), inked);
  }
  fs::remove_all(dir);
}

// Five parameters give five separate tests, each of which can be scheduled apart.
INSTANTIATE_TEST_SUITE_P(Files, FlattenCorpusFiles,
                         testing::Values("bug1675139.pdf", "issue17492.pdf", "pr12828.pdf",
                                         "checkbox-bad-appearance.pdf", "issue14023.pdf"));

TEST(FlattenCorpus, AddFieldMakesEachKindOnABook) {
  if (!fs::exists(kBook)) GTEST_SKIP() << "no book under " << kBook;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path dir = fs::temp_directory_path() / ("sv_addfield_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each step reads kind, name and rectangle, then key=value options. The single quotes keep '|',
  // ';' and '$' from the shell.
  const std::string steps[] = {
      "radio R 100,100,300,140 'items=A@100,100,120,120;B@140,100,160,120' selected=1 atleastone=true",
      "combo C 100,200,300,230 'options=one|two|three' selected=1 'bg=$0080FF'",
      "list L 100,250,300,330 'options=x|y|z'",
      "button Btn 100,350,200,380 caption=Go submit=fdf url=http://example.com/s 'script=app.alert(1)'",
      "signature S 100,400,300,450",
  };
  // The steps are chained: each output is the next input, so the last file holds all five fields.
  fs::path in = kBook;
  int n = 0;
  std::string s;
  for (const std::string& step : steps) {
    const fs::path out = dir / ("f" + std::to_string(n++) + ".pdf");
    ASSERT_EQ(Shell(kProbe.string() + " addfield " + in.string() + " " + out.string() + " 1 " + step, s), 0) << s;
    EXPECT_EQ(Shell("qpdf --check " + out.string(), s), 0) << step << s;
    in = out;
  }
  ASSERT_EQ(Shell("qpdf --json --json-key=acroform " + in.string(), s), 0);
  // Fragments of qpdf's JSON. 49152 is the Radio bit (32768) plus NoToggleToOff (16384). "/B"
  // shows that selected=1 counts items from 0. 131072 is the Combo bit and 65536 the Pushbutton
  // bit. The "choices" fragment must match qpdf's indentation exactly.
  for (const char* want : {"\"fullname\": \"R\"", "\"fieldflags\": 49152", "\"value\": \"/B\"",
                           "\"choices\": [\n          \"one\",", "\"fieldflags\": 131072", "\"fullname\": \"L\"",
                           "\"fieldflags\": 65536", "\"fieldtype\": \"/Sig\""})
    EXPECT_NE(s.find(want), std::string::npos) << want;
  // The stored rectangle is the pixel one x 72/96; the button's background
  // and its submit action.
  ASSERT_EQ(Shell("qpdf --object-streams=disable " + in.string() + " - | grep -a -e '/BG \\[ 1 0.50' -e "
                  "'/S /SubmitForm' -e '/JS (app.alert' -e '/Rect \\[ 75 '",
                  s),
            0);
  EXPECT_NE(s.find("/BG [ 1 0.50"), std::string::npos) << s;
  EXPECT_NE(s.find("/S /SubmitForm"), std::string::npos) << s;
  EXPECT_NE(s.find("/JS (app.alert"), std::string::npos) << s;
  EXPECT_NE(s.find("/Rect [ 75 "), std::string::npos) << s;
  // Only mutool's exit code is checked, as a sign the page with all five fields can be drawn.
  if (HaveTool("mutool")) {
    EXPECT_EQ(Shell("mutool draw -q -r 20 -o " + (dir / "f.png").string() + " " + in.string() + " 1", s), 0) << s;
  }
  fs::remove_all(dir);
}

// Three fields on each of pages 1, 2 and 5 (a text field, a check box and a
// radio group of two widgets, which a page lists once).
TEST(FlattenCorpus, FieldNumbersRunOverThePagesThatHoldFields) {
  const fs::path file = kCorpus / "issue14023.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(file, ""));
  std::vector<int32_t> pages;
  // Field numbers start at 1; 9 is three fields on each of three pages.
  for (int32_t n = 1; n <= 9; ++n) {
    std::unique_ptr<TvnFormField> field = doc.GetFormField(n);
    ASSERT_TRUE(field) << n;
    if (std::find(pages.begin(), pages.end(), field->PageNum()) == pages.end()) pages.push_back(field->PageNum());
    std::unique_ptr<TvnPDFFormField> description = doc.GetPDFFormField(n);
    ASSERT_TRUE(description) << n;
    // Both lookups must agree on the page for every number.
    EXPECT_EQ(field->PageNum(), description->GetPageNum());
  }
  EXPECT_EQ((std::vector<int32_t>{1, 2, 5}), pages);
  EXPECT_EQ(nullptr, doc.GetFormField(10));
  EXPECT_EQ(9, doc.GetFormFieldCount());
}

// An XFA form: a field removed, or every field flattened, leaves no node in
// the template, the data or the saved state.
TEST(FlattenCorpus, XfaNodesGoWithTheirFields) {
  const fs::path file = kCorpus / "annotation-choice-widget.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path dir = fs::temp_directory_path() / ("sv_xfa_fields_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // qpdf's QDF mode and no object streams leave streams such as the XFA packets readable to grep.
  // The result is grep's count of matching lines, "0\n" when the name is absent.
  auto mentions = [](const fs::path& AFile, const std::string& AName) {
    std::string s;
    Shell("qpdf --qdf --object-streams=disable " + AFile.string() + " - | grep -a -c '" + AName + "'", s);
    return s;
  };
  // Precondition: the name appears before any edit, so a later "0" means it was removed.
  ASSERT_NE("0\n", mentions(file, "Keuzelijst1"));
  std::string s;
  const fs::path removed = dir / "removed.pdf";
  ASSERT_EQ(Shell(kProbe.string() + " edit " + file.string() + " " + removed.string() + " 'removefield=Keuzelijst1[0]'", s),
            0)
      << s;
  EXPECT_EQ("0\n", mentions(removed, "Keuzelijst1"));
  // The other field must survive, so removal is per field and not the whole XFA form.
  EXPECT_NE("0\n", mentions(removed, "Keuzelijst2"));
  const fs::path flat = dir / "flat.pdf";
  ASSERT_EQ(Shell(kProbe.string() + " flatten " + file.string() + " " + flat.string(), s), 0) << s;
  // "euzelijst" matches both Keuzelijst1 and Keuzelijst2, so no such name may remain anywhere
  // after flattening.
  EXPECT_EQ("0\n", mentions(flat, "euzelijst"));
  EXPECT_EQ(Shell("qpdf --check " + flat.string(), s), 0) << s;
  fs::remove_all(dir);
}
