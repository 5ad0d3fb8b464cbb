// The extended component's editing commands on corpus files, checked with
// the reference tools: custom XMP properties in every corpus packet and
// every schema (qpdf --check, pdfinfo -meta parsed by minidom), attached
// files as pdfdetach saves them, blank pages in pdfinfo and actions in
// qpdf's JSON.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
using pdftest::Corpus;

// SetUp skips unless the corpus, the probe, qpdf, pdfinfo, pdfdetach and python3 are present. Each
// test then gets its own folder named after the process id and the test. P() is the quoted probe
// path plus a space, ready to start a command line.
class ExDocCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    for (const char* tool : {"qpdf", "pdfinfo", "pdfdetach", "python3"})
      if (RunShell(std::string("command -v ") + tool + " >/dev/null 2>&1").Status != 0) GTEST_SKIP() << tool << " missing";
    // Parameterised test names have the form "Name/param". Their '/' is replaced below so the name
    // stays a single path component.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    FDir = fs::temp_directory_path() / ("sv_ex_doc_corpus_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  std::string P() const { return ShellQuoted(Probe().string()) + " "; }
  fs::path FDir;
};

// Adds the property to every corpus file that has an XMP packet and checks
// each result; prints "FAIL ..." per failure, "SKIP FILE" per file whose
// encryption the toolkit does not write, and "files N" at the end.
constexpr const char* kXmpCheck = R"py(import sys, subprocess, xml.dom.minidom
from concurrent.futures import ThreadPoolExecutor
probe, prefix, ns, outdir, corpus = sys.argv[1:6]
import os
VALUE = "a<b & 'c' \u00e9 \u4e2d"
def packet(f):
    return subprocess.run(['pdfinfo', '-meta', f], capture_output=True).stdout
files = sorted(os.path.join(corpus, n) for n in os.listdir(corpus) if n.endswith('.pdf'))
def one(i):
    f = files[i]
    if b'rdf:RDF' not in packet(f): return None
    out = os.path.join(outdir, '%d.pdf' % i)
    r = subprocess.run(['timeout', '60', probe, 'xmp', f, out, prefix, 'SvProbe', VALUE], capture_output=True)
    err = r.stderr.decode('utf-8', 'replace')
    # An encryption the toolkit cannot write is refused, nothing written.
    if r.returncode == 1 and 'ExUnsupportedEncryption' in err and not os.path.exists(out): return 'SKIP ' + f
    if r.returncode != 0: return f + ': probe exit %d %s' % (r.returncode, err)
    before = subprocess.run(['qpdf', '--check', f], capture_output=True).returncode
    after = subprocess.run(['qpdf', '--check', out], capture_output=True)
    if after.returncode not in (0, before): return f + ': qpdf --check %d' % after.returncode
    try: dom = xml.dom.minidom.parseString(packet(out))
    except Exception as e: return f + ': minidom: %s' % e
    found = ["".join(n.data for n in e.childNodes if n.nodeType == n.TEXT_NODE)
             for e in dom.getElementsByTagNameNS(ns, 'SvProbe')]
    for e in dom.getElementsByTagName('*'):
        a = e.getAttributeNodeNS(ns, 'SvProbe')
        if a: found.append(a.value)
    if VALUE not in found: return f + ': property not in its namespace: %r' % found
    os.remove(out)
    return 'ok'
with ThreadPoolExecutor(4) as pool: results = list(pool.map(one, range(len(files))))
for r in results:
    if r and r != 'ok': print(r if r.startswith('SKIP ') else 'FAIL ' + r)
print('files %d' % sum(1 for r in results if r))
)py";

// A schema prefix and its namespace URI, passed unchanged to the XMP script.
struct TSchema {
  const char* Prefix;
  const char* Namespace;
};

// The parameterised suite reuses ExDocCorpus's SetUp, TearDown and per-test folder.
class XmpCorpus : public ExDocCorpus, public ::testing::WithParamInterface<TSchema> {};

}  // namespace

// The arguments go in the order the script reads as sys.argv[1:6]: probe, prefix, namespace,
// output folder and corpus.
TEST_P(XmpCorpus, EveryPacketTakesThePropertyAndStaysWellFormed) {
  std::ofstream(FDir / "check.py") << kXmpCheck;
  const std::string out = RunShell("python3 " + ShellQuoted((FDir / "check.py").string()) + " " +
                                   ShellQuoted(Probe().string()) + " " + GetParam().Prefix + " " +
                                   ShellQuoted(GetParam().Namespace) + " " + ShellQuoted(FDir.string()) + " " +
                                   ShellQuoted(Corpus().string()))
                              .Out;
  // The script counts every file that has an XMP packet, including skipped and failed ones, so the
  // corpus must hold exactly 34 such files. The trailing newline keeps, for example, "files 340"
  // from matching.
  EXPECT_NE(std::string::npos, out.find("files 34\n")) << out;
  // "SKIP" lines for encryption the toolkit does not write are allowed; only "FAIL" lines fail the
  // test.
  EXPECT_EQ(std::string::npos, out.find("FAIL ")) << out;
}

// The name generator returns the prefix, so each instance is named after its schema.
INSTANTIATE_TEST_SUITE_P(Schemas, XmpCorpus,
                         ::testing::Values(TSchema{"pdf", "http://ns.adobe.com/pdf/1.3/"},
                                           TSchema{"xmp", "http://ns.adobe.com/xap/1.0/"},
                                           TSchema{"dc", "http://purl.org/dc/elements/1.1/"},
                                           TSchema{"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
                                           TSchema{"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
                                           TSchema{"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Prefix); });

// The two files are attached to a file that already has an attachment. The listing and the saved
// copies must then agree with pdfdetach's.
TEST_F(ExDocCorpus, AttachedFilesSaveAsPdfdetachSavesThem) {
  const fs::path in = Corpus() / "annotation-fileattachment.pdf";
  if (!fs::exists(in)) GTEST_SKIP() << "missing " << in;
  const fs::path files = FDir / "files";
  fs::create_directories(files);
  // The written text is 12 bytes, "first file" plus CR LF, as the listing below expects.
  std::ofstream(files / "notes.txt", std::ios::binary) << "first file\r\n";
  // The explicit length of 10 keeps the leading NUL, which a plain C string would end at, and
  // covers the bytes through the closing parenthesis.
  std::ofstream(files / "data.bin", std::ios::binary) << std::string("\0\x01\xFF(bytes)\\", 10);
  const fs::path out = FDir / "attached.pdf";
  ASSERT_EQ(0, RunShell(P() + "attach " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string()) + " " +
                        ShellQuoted((files / "notes.txt").string()) + " " + ShellQuoted((files / "data.bin").string()) +
                        " >/dev/null")
                   .Status);
  EXPECT_EQ(0, RunShell("qpdf --check " + ShellQuoted(out.string()) + " >/dev/null 2>&1").Status);
  const fs::path ours = FDir / "ours", theirs = FDir / "theirs";
  fs::create_directories(ours);
  fs::create_directories(theirs);
  // Each listing line is an attachment name, a tab and its size. The input's own Test.txt comes
  // first, then the added files in the order given.
  EXPECT_EQ("Test.txt\t15\nnotes.txt\t12\ndata.bin\t10\n",
            RunShell(P() + "attachments " + ShellQuoted(out.string()) + " --save " + ShellQuoted(ours.string())).Out);
  // pdfdetach -saveall writes into the current folder, so the command first changes into "theirs".
  ASSERT_EQ(0, RunShell("cd " + ShellQuoted(theirs.string()) + " && pdfdetach -saveall " + ShellQuoted(out.string()) +
                        " >/dev/null 2>&1")
                   .Status);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(theirs)) names.insert(e.path().filename().string());
  // pdfdetach must save exactly these three names, and cmp then requires each of our saved files
  // to be byte-identical to pdfdetach's.
  EXPECT_EQ((std::set<std::string>{"Test.txt", "notes.txt", "data.bin"}), names);
  for (const std::string& n : names)
    EXPECT_EQ(0, RunShell("cmp -s " + ShellQuoted((ours / n).string()) + " " + ShellQuoted((theirs / n).string())).Status)
        << n;
  // A second save into the same folder keeps the first files; one copy
  // counter serves the whole call.
  ASSERT_EQ(0, RunShell(P() + "attachments " + ShellQuoted(out.string()) + " --save " + ShellQuoted(ours.string()) +
                        " >/dev/null")
                   .Status);
  std::set<std::string> again;
  for (const auto& e : fs::directory_iterator(ours)) again.insert(e.path().filename().string());
  // The copy number keeps rising across the three files (1, 2, 3) instead of restarting per name.
  // It is inserted before the extension.
  EXPECT_EQ((std::set<std::string>{"Test.txt", "notes.txt", "data.bin", "Test_Copy1.txt", "notes_Copy2.txt",
                                   "data_Copy3.bin"}),
            again);
  // A file that cannot be read: an error, OUT not written.
  EXPECT_EQ(1, RunShell(P() + "attach " + ShellQuoted(in.string()) + " " + ShellQuoted((FDir / "x.pdf").string()) +
                        " " + ShellQuoted((files / "missing").string()) + " 2>/dev/null")
                   .Status);
  // The failed attach leaves no partial output file behind.
  EXPECT_FALSE(fs::exists(FDir / "x.pdf"));
}

// Every case writes the same output file. In the three cases, the defaults give a one-page 595 x
// 842 file, the inches case gives 8.5 × 72 by 11 × 72, that is 612 x 792, and inserting after page
// 2 of the three-page input makes the new page page 3 of 4.
TEST_F(ExDocCorpus, BlankPagesInPdfinfo) {
  struct TCase {
    std::string Args;
    const char* Pages;
    const char* Size;
  };
  const fs::path in = Corpus() / "three_pages_with_number.pdf";
  const std::string out = ShellQuoted((FDir / "blank.pdf").string());
  const TCase kCases[] = {
      {out, "Pages:           1\n", "Page    1 size:  595 x 842 pts"},
      {out + " --width 8.5 --height 11 --unit inches", "Pages:           1\n", "Page    1 size:  612 x 792 pts"},
      {ShellQuoted(in.string()) + " " + out + " --after 2 --width 100 --height 200", "Pages:           4\n",
       "Page    3 size:  100 x 200 pts"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Args);
    ASSERT_EQ(0, RunShell(P() + "blank " + c.Args + " >/dev/null").Status);
    // -f 1 -l 4 makes pdfinfo print a size line for each of pages 1 to 4 that exists.
    const std::string info = RunShell("pdfinfo -f 1 -l 4 " + out + " 2>/dev/null").Out;
    EXPECT_NE(std::string::npos, info.find(c.Pages)) << info;
    EXPECT_NE(std::string::npos, info.find(c.Size)) << info;
    EXPECT_EQ(0, RunShell("qpdf --check " + out + " >/dev/null 2>&1").Status);
  }
  // --after 9 is past the input's three pages, so the command exits 1.
  EXPECT_EQ(1, RunShell(P() + "blank " + ShellQuoted(in.string()) + " " + out + " --after 9 2>/dev/null").Status);
}

TEST_F(ExDocCorpus, ActionsInQpdfJson) {
  const fs::path in = Corpus() / "three_pages_with_number.pdf";
  const std::string a = ShellQuoted((FDir / "a.pdf").string()), b = ShellQuoted((FDir / "b.pdf").string()),
                    c = ShellQuoted((FDir / "c.pdf").string());
  // The three commands chain a to b to c, so c carries the open action, the document close script
  // and the page 3 open link together.
  ASSERT_EQ(0, RunShell(P() + "action " + ShellQuoted(in.string()) + " " + a + " open GoTo=2:FitH:0,100,0,0 >/dev/null")
                   .Status);
  // The single quotes keep the shell from reading the parentheses of the script.
  ASSERT_EQ(0, RunShell(P() + "action " + a + " " + b + " doc:close 'JavaScript=app.alert(1)' >/dev/null").Status);
  ASSERT_EQ(0, RunShell(P() + "action " + b + " " + c + " page:3:open URI=http://example.com/p3 >/dev/null").Status);
  // The script prints the catalog's /OpenAction and /AA, and /AA for every page that has one, with
  // sorted keys so the searches below are stable.
  std::ofstream(FDir / "show.py") << R"py(import json, sys
j = json.load(open(sys.argv[1]))
objs = j["qpdf"][1]
for k, v in objs.items():
    v = v.get("value")
    if isinstance(v, dict) and v.get("/Type") == "/Catalog":
        print("open", json.dumps(v.get("/OpenAction"), sort_keys=True))
        print("aa", json.dumps(v.get("/AA"), sort_keys=True))
    if isinstance(v, dict) and v.get("/Type") == "/Page" and "/AA" in v:
        print("page aa", json.dumps(v["/AA"], sort_keys=True))
)py";
  // show saves qpdf's JSON for the given file into j.json and returns the script's output. AFile
  // must already be shell-quoted.
  auto show = [&](const std::string& AFile) {
    return RunShell("qpdf --json " + AFile + " > " + ShellQuoted((FDir / "j.json").string()) + " && python3 " +
                    ShellQuoted((FDir / "show.py").string()) + " " + ShellQuoted((FDir / "j.json").string()))
        .Out;
  };
  const std::string shown = show(c);
  EXPECT_NE(std::string::npos, shown.find("open {\"/D\": [")) << shown;
  // The document model writes the open action's view as it is given.
  EXPECT_NE(std::string::npos, shown.find("\"/FitH\", 100]")) << shown;
  // qpdf's JSON writes text strings with a "u:" prefix, which is why the script appears as
  // "u:app.alert(1)".
  EXPECT_NE(std::string::npos, shown.find("aa {\"/WC\": {\"/JS\": \"u:app.alert(1)\", \"/S\": \"/JavaScript\"}}"))
      << shown;
  EXPECT_NE(std::string::npos, shown.find("page aa {\"/O\": {")) << shown;
  EXPECT_NE(std::string::npos, shown.find("http://example.com/p3")) << shown;
  // A document trigger wants JavaScript; removing takes the entries away.
  EXPECT_EQ(1, RunShell(P() + "action " + a + " " + b + " doc:save URI=http://x 2>/dev/null").Status);
  // The removals run from c to a to b, so b lacks the close script and the page 3 action but keeps
  // the open action.
  ASSERT_EQ(0, RunShell(P() + "action " + c + " " + a + " doc:close --remove >/dev/null").Status);
  ASSERT_EQ(0, RunShell(P() + "action " + a + " " + b + " page:3:open --remove >/dev/null").Status);
  const std::string removed = show(b);
  EXPECT_EQ(std::string::npos, removed.find("/WC")) << removed;
  EXPECT_EQ(std::string::npos, removed.find("page aa {\"/O\"")) << removed;
  EXPECT_NE(std::string::npos, removed.find("open {\"/D\"")) << removed;
  // An unknown trigger name gives exit status 2, not the 1 of a refused action.
  EXPECT_EQ(2, RunShell(P() + "action " + a + " " + b + " doc:nothing JavaScript=x 2>/dev/null").Status);
}
