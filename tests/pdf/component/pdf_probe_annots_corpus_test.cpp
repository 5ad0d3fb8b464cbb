// pdf_probe annots against qpdf --json over the annotation files of the
// shared corpus: for every annotation the toolkit models, the component's
// description (class, AnnotType, rectangle, contents, colour) agrees with
// the dictionary qpdf reads.
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/component/vn_pdf_font_object.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

// Reads qpdf's JSON from standard input; one line per annotation
// dictionary: page, 1-based index in /Annots, subtype, the four /Rect
// numbers, the contents ("-" when absent or not text) and /C ("-" when it
// is not three numbers).
const char* const kScript = R"PY(
import json, sys
d = json.load(sys.stdin)
objs = {}
for part in d["qpdf"][1:]:
    for k, v in part.items():
        if k.startswith("obj:"):
            objs[k[4:]] = v.get("value", v.get("stream", {}).get("dict"))
def res(v):
    return objs.get(v) if isinstance(v, str) and v.endswith(" R") else v
for n, p in enumerate(d["pages"], 1):
    annots = res(objs[p["object"]].get("/Annots")) or []
    for i, a in enumerate(annots, 1):
        a = res(a)
        if not isinstance(a, dict):
            continue
        st = a.get("/Subtype", "/-")[1:]
        r = [res(x) for x in (res(a.get("/Rect")) or [])]
        rect = " ".join("%.3f" % x for x in r) if len(r) == 4 and all(isinstance(x, (int, float)) for x in r) else "-"
        c = res(a.get("/Contents"))
        text = c[2:] if isinstance(c, str) and c.startswith("u:") else "-"
        col = [res(x) for x in (res(a.get("/C")) or [])]
        color = " ".join(repr(float(x)) for x in col) if len(col) == 3 and all(isinstance(x, (int, float)) for x in col) else "-"
        print("\t".join([str(n), str(i), st, rect, text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n"), color]))
)PY";

// One annotation as the script reports it. Contents and colour keep the script's text, with "-"
// when absent. Rect is empty when the script printed "-".
struct TQpdfAnnot {
  std::string Subtype, Contents, Color;
  std::vector<double> Rect;
};

// Splits on ASep with getline. An empty line gives no items, and a trailing separator adds no
// empty last item. Inner empty items are kept: "a\t\tb" gives "a", "", "b".
std::vector<std::string> Split(const std::string& ALine, char ASep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(ALine);
  while (std::getline(in, item, ASep)) out.push_back(item);
  return out;
}

// Reads whitespace-separated doubles and stops at the first token that is not a number. So "-"
// gives an empty vector, and "1 2 x 3" gives {1, 2}.
std::vector<double> Numbers(const std::string& AText) {
  std::vector<double> out;
  std::istringstream in(AText);
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

// The four text-markup subtypes share one class. Any subtype not in the table, such as a
// multimedia one, is expected as the base TvnPDFAnnotation.
std::string ClassFor(const std::string& ASubtype) {
  static const std::map<std::string, std::string> kClasses = {
      {"Text", "TvnPDFTextAnnotation"},         {"Link", "TvnPDFLinkAnnotation"},
      {"FreeText", "TvnPDFFreeTextAnnotation"}, {"Line", "TvnPDFLineAnnotation"},
      {"Square", "TvnPDFSquareAnnotation"},     {"Circle", "TvnPDFCircleAnnotation"},
      {"Polygon", "TvnPDFPolygonAnnotation"},   {"PolyLine", "TvnPDFPolylineAnnotation"},
      {"Highlight", "TvnPDFMarkUpAnnotation"},  {"Underline", "TvnPDFMarkUpAnnotation"},
      {"Squiggly", "TvnPDFMarkUpAnnotation"},   {"StrikeOut", "TvnPDFMarkUpAnnotation"},
      {"Stamp", "TvnPDFStampAnnotation"},       {"Caret", "TvnPDFCaretAnnotation"},
      {"Ink", "TvnPDFInkAnnotation"},           {"FileAttachment", "TvnPDFFileAttachment"}};
  auto it = kClasses.find(ASubtype);
  return it == kClasses.end() ? "TvnPDFAnnotation" : it->second;
}

// A component colour from DeviceRGB components: each times 255, half to
// even.
uint32_t ColorOf(const std::vector<double>& ARgb) {
  // Red goes in the low byte, green in the next byte and blue in the third. For example, [1, 0.5,
  // 0] gives 255 and 127.5; 127.5 rounds to the even 128, so the result is 0x0080FF.
  uint32_t out = 0;
  for (size_t i = 0; i < 3; ++i)
    out |= (static_cast<uint32_t>(std::nearbyint(ARgb[i] * 255.0)) & 0xFF) << (8 * i);
  return out;
}

}  // namespace

// qpdf's rows are keyed "page index". Each probe line is then matched by its page (field 0) and
// its /Annots index (field 4), and its class, type, contents, colour and rectangle are compared.
TEST(ProbeAnnotsCorpus, DescriptionsAgreeWithQpdf) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus under " << dir;
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  if (RunShell("command -v qpdf >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1").Status != 0)
    GTEST_SKIP() << "qpdf or python3 is not installed";
  // A listed file that is absent from the corpus is skipped on its own. Only when none of them
  // yields a description does the whole test skip.
  const char* const kFiles[] = {"issue14438.pdf",
                                "annotation-line.pdf",
                                "annotation-link-text-popup.pdf",
                                "annotation-polyline-polygon.pdf",
                                "annotation-fileattachment.pdf",
                                "multimedia_annotations.pdf"};
  int described = 0;
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const fs::path file = dir / name;
    if (!fs::exists(file)) continue;
    // qpdf's version-2 JSON is piped straight into the script, which python3 takes inline through
    // -c.
    const auto want = RunShell("qpdf --json=2 " + ShellQuoted(file.string()) + " 2>/dev/null | python3 -c " +
                               ShellQuoted(kScript));
    ASSERT_EQ(want.Status, 0);
    std::map<std::string, TQpdfAnnot> expected;  // "page index"
    for (const std::string& line : Split(want.Out, '\n')) {
      std::vector<std::string> f = Split(line, '\t');
      // Rows with fewer than six tab fields, such as stray output, are ignored. The script itself
      // always prints six.
      if (f.size() < 6) continue;
      // Brace initialisation follows the member order: Subtype, Contents, Color, then Rect. A "-"
      // rectangle becomes empty, which later skips the rectangle check.
      expected[f[0] + " " + f[1]] = {f[2], f[4], f[5], f[3] == "-" ? std::vector<double>{} : Numbers(f[3])};
    }
    // Each file read must hold at least one annotation dictionary, or the test stops here.
    ASSERT_FALSE(expected.empty());

    const auto got = RunShell(ShellQuoted(probe.string()) + " annots " + ShellQuoted(file.string()));
    ASSERT_EQ(got.Status, 0);
    for (const std::string& line : Split(got.Out, '\n')) {
      std::vector<std::string> f = Split(line, '\t');
      // Probe lines with fewer than six fields, or with "nil" in the sixth, are not compared.
      if (f.size() < 6 || f[5] == "nil") continue;
      SCOPED_TRACE(line.substr(0, 80));
      // Every remaining probe line must name a page and index that qpdf also reported.
      auto it = expected.find(f[0] + " " + f[4]);
      ASSERT_NE(it, expected.end());
      const TQpdfAnnot& q = it->second;
      std::map<std::string, std::string> c;
      // Only fields of the form "c:Name=value" are collected. The name runs from after "c:" up to
      // the first '=', and the value is everything after it.
      for (const std::string& field : f) {
        const size_t eq = field.find('=');
        if (field.rfind("c:", 0) == 0 && eq != std::string::npos) c[field.substr(2, eq - 2)] = field.substr(eq + 1);
      }
      ++described;
      // operator[] yields an empty string for a property the probe did not print, so a missing
      // property fails the comparison instead of throwing.
      EXPECT_EQ(c["Class"], ClassFor(q.Subtype));
      EXPECT_EQ(c["AnnotType"], "annot" + q.Subtype);
      if (q.Contents != "-") EXPECT_EQ(c["Contents"], q.Contents);
      // Both sides are compared as packed integers, so the probe's colour text only has to convert
      // to the same value.
      if (q.Color != "-") EXPECT_EQ(StringToColor(c["Color"]), ColorOf(Numbers(q.Color)));
      if (q.Rect.size() == 4) {
        // Left and right as stored; top and bottom measured down from the
        // top of the page, so their difference is the stored height.
        const std::vector<double> r = Numbers(c["Rect"]);
        ASSERT_EQ(r.size(), 4u);
        EXPECT_NEAR(r[0], q.Rect[0], 0.001);
        EXPECT_NEAR(r[2], q.Rect[2], 0.001);
        // The script rounds each /Rect number to three decimals, so a difference of two of them
        // can be off by up to 0.001. The allowance is twice the single-value one.
        EXPECT_NEAR(r[1] - r[3], q.Rect[3] - q.Rect[1], 0.002);
      }
    }
  }
  // With none of the listed files present, described stays 0, and the test skips instead of
  // failing the count below.
  if (described == 0) GTEST_SKIP() << "none of the annotation files is in the corpus";
  // At least 11 annotations must be described across all the files.
  EXPECT_GT(described, 10);
}
