// pdf_probe annotate in the component's other units: every length given in
// inches, millimetres or twips is stored in points (/Rect, /L, /Vertices,
// /InkList, /QuadPoints, the border width), checked in qpdf's JSON.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

// Writes the calls in the unit (points / factor), runs the probe and
// prints "ok KIND" or "bad KIND key stored expected" per annotation.
constexpr const char* kCheck = R"py(import json, subprocess, sys
probe, blank, unit, factor, out = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
H = 792
def u(*pts): return ",".join("%.10g" % (p / factor) for p in pts)
# kind, rectangle (user space), keys, expected entries in points
calls = [
  ("Square", (100, 600, 200, 700), "", {}),
  ("Circle", (300, 600, 400, 700), "", {}),
  ("Line", (10, 10, 110, 110), "L=" + u(10, 20, 110, 120), {"/L": [10, H - 20, 110, H - 120]}),
  ("Polygon", (300, 700, 400, 780), "Vertices=" + u(300, 20, 400, 20, 350, 80),
   {"/Vertices": [300, H - 20, 400, H - 20, 350, H - 80]}),
  ("PolyLine", (300, 500, 400, 600), "Vertices=" + u(300, 200, 350, 260), {"/Vertices": [300, H - 200, 350, H - 260]}),
  ("Ink", (320, 290, 420, 350), "InkList=" + u(320, 450, 370, 500), {"/InkList": [[320, H - 450, 370, H - 500]]}),
  ("Highlight", (100, 270, 200, 290), "", {"/QuadPoints": [100, 290, 200, 290, 100, 270, 200, 270]}),
  ("Underline", (100, 240, 200, 260), "QuadPoints=" + u(100, 532, 200, 532, 100, 552, 200, 552),
   {"/QuadPoints": [100, 260, 200, 260, 100, 240, 200, 240]}),
  ("Squiggly", (100, 210, 200, 230), "", {}),
  ("StrikeOut", (100, 180, 200, 200), "", {}),
  ("Stamp", (100, 400, 250, 480), "", {}),
  ("Caret", (250, 280, 260, 290), "", {}),
  ("Text", (50, 320, 70, 340), "", {}),
  ("FreeText", (100, 310, 300, 340), "", {}),
  ("Link", (50, 120, 150, 140), "URI=http://example.com", {}),
]
with open(out + ".txt", "w") as f:
    for kind, r, keys, _ in calls:
        f.write("1 %s %s BorderWidth=%s %s\n" % (kind, u(*r), u(2), keys))
res = subprocess.run([probe, "annotate", blank, out, out + ".txt", "--unit", unit], capture_output=True)
if res.returncode != 0:
    print("probe", res.returncode, res.stderr.decode())
    sys.exit(0)
j = json.loads(subprocess.run(["qpdf", "--json", out], capture_output=True).stdout)
annots = {}
for k, v in j["qpdf"][1].items():
    v = v.get("value")
    if isinstance(v, dict) and v.get("/Type") == "/Annot": annots[v["/Subtype"][1:]] = v
def close(a, b):
    if isinstance(b, list): return isinstance(a, list) and len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    return isinstance(a, (int, float)) and abs(a - b) < 0.01
for kind, r, keys, expected in calls:
    a = annots.get(kind)
    if a is None:
        print("bad", kind, "missing")
        continue
    want = dict(expected)
    want["/Rect"] = [r[0], r[3], r[2], r[1]]
    bs = a.get("/BS", {})
    if "/W" in bs: want_w = bs["/W"]
    else: want_w = a.get("/Border", [0, 0, 2])[2]
    bad = [k for k in want if not close(a.get(k), want[k])]
    if not close(want_w, 2): bad.append("width %r" % want_w)
    print(("bad " + kind + " " + " ".join("%s %r %r" % (k, a.get(k), want.get(k)) for k in bad)) if bad else "ok " + kind)
)py";

}  // namespace

// Each unit's run goes through the same Python checker. The checker divides every point length by
// the unit's factor before writing the probe's call file, and the probe must multiply it back. For
// example, in inches (factor 72) the Square's left edge of 100 points is written as 1.388888889,
// and 100 must come back in /Rect. The checker allows a difference of 0.01.
TEST(ProbeAnnotateUnits, LengthsInEachUnitAreStoredInPoints) {
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  // A missing probe binary skips the test instead of failing it, and so does a missing tool below.
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  for (const char* tool : {"qpdf", "python3"})
    if (RunShell(std::string("command -v ") + tool + " >/dev/null 2>&1").Status != 0) GTEST_SKIP() << tool << " missing";
  // The process id in the folder name keeps two runs of the test binary from writing into the same
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("sv_probe_annot_units_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string blank = (dir / "blank.pdf").string();
  // The blank page is 792 points high, the same as H in the checker. The checker uses H to turn
  // the top-down y values it writes for /L, /Vertices and /InkList into the stored values it
  // expects.
  ASSERT_EQ(0, RunShell(ShellQuoted(probe.string()) + " blank " + ShellQuoted(blank) +
                        " --width 612 --height 792 >/dev/null")
                   .Status);
  // The checker is saved as a file so that python3 can run it with its five command-line
  // arguments.
  std::ofstream(dir / "check.py") << kCheck;
  struct TUnit {
    const char* Name;
    const char* Factor;  // points per unit
  };
  // The points case uses factor 1, so the written values are the stored ones.
  for (const TUnit& unit : {TUnit{"inches", "72"}, TUnit{"mm", "2.83464"}, TUnit{"twips", "0.05"},
                            TUnit{"points", "1"}}) {
    SCOPED_TRACE(unit.Name);
    // The argument order here (probe, blank, unit name, factor, output PDF) must match the order
    // in which the checker reads sys.argv.
    const std::string out = RunShell("python3 " + ShellQuoted((dir / "check.py").string()) + " " +
                                     ShellQuoted(probe.string()) + " " + ShellQuoted(blank) + " " + unit.Name + " " +
                                     unit.Factor + " " + ShellQuoted((dir / (std::string(unit.Name) + ".pdf")).string()))
                                .Out;
    // A "bad" line means an annotation kind is missing, or one of its checked entries or its
    // border width is off by 0.01 or more.
    EXPECT_EQ(std::string::npos, out.find("bad")) << out;
    // When the probe exits non-zero, the checker prints "probe", its code and its stderr, and
    // still exits 0. This search is what catches that case.
    EXPECT_EQ(std::string::npos, out.find("probe")) << out;
    size_t oks = 0;
    // Each search restarts one character past the previous match, so every "ok " line is counted
    // once.
    for (size_t p = out.find("ok "); p != std::string::npos; p = out.find("ok ", p + 1)) ++oks;
    // Fifteen is the number of calls in the checker, one per annotation kind, so every kind must
    // pass in every unit.
    EXPECT_EQ(15u, oks) << out;
  }
  fs::remove_all(dir);
}
