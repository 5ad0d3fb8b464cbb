// Embedded files, file attachments and XMP metadata of the document.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;

namespace {

// Each test parses its file from bytes held in memory.
std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

// Wraps data as an EmbeddedFile stream whose /Length is the exact byte count of the data; the
// newline before endstream is not counted.
std::string Stream(const std::string& AData) {
  return "<< /Type /EmbeddedFile /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// Embedded files in a name tree with a kid node (and a kid met twice), and
// one file attachment on the page.
std::string Files() {
  // Object 4 is the name tree root, and its /Kids list node 5 twice. In node 6, k4 names its file
  // only through /UF, "key" has no file name and is named by its key, the entry under the array
  // key [1] has /F (..), and "none" has no /EF data. Object 13 is the attachment's data.
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] "
      "/FS << /F (dir#5Cfile.pdf) /EF << /F 13 0 R >> >> >>] >>",
      "<< /Kids [5 0 R 6 0 R 5 0 R] >>",
      "<< /Names [(k1) << /F (../x) /EF << /F 7 0 R >> >> (k2) << /F (/tmp/y) /EF << /F 8 0 R >> >>] >>",
      "<< /Names [(k3) << /F (a.txt) /EF << /F 9 0 R >> >> (k4) << /UF <FEFF0061002E007400780074> /EF << /F 10 0 R >> >>"
      " (key) << /EF << /F 11 0 R >> >> [1] << /F (..) /EF << /F 12 0 R >> >> (none) << /F (n.txt) >>] >>",
      Stream("x data"),
      Stream("y data"),
      Stream("first a"),
      Stream("second a"),
      Stream("keyed"),
      Stream("dots"),
      Stream("attached"),
  });
}

// Reads the whole file in binary mode, so the bytes come back exactly as written.
std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a folder named after the process ID with an empty "out" inside it; the folder is
// removed both before and after the test, so files left by an earlier run cannot interfere.
class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("sv_files_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir / "out");
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

}  // namespace

TEST_F(DocumentFiles, NamesWalkKidsOnceAndSkipSpecsWithoutData) {
  auto doc = Load(Files());
  std::vector<std::string> names;
  for (auto& f : doc->GetEmbeddedFileNames()) names.push_back(f.Name);
  // The entries of node 5 appear once although the node is listed twice, the duplicate a.txt is
  // kept, and "none" is left out because it has no data.
  EXPECT_EQ((std::vector<std::string>{"../x", "/tmp/y", "a.txt", "a.txt", "key", "..", }), names);
  ASSERT_EQ(1u, doc->GetAttachments().size());
  EXPECT_EQ("dir\\file.pdf", doc->GetAttachments()[0].Name);
}

TEST_F(DocumentFiles, SavedInsideTheFolderOverwritingNothing) {
  const fs::path out = FDir / "out";
  std::ofstream(out / "x") << "kept";
  auto doc = Load(Files());
  doc->SaveEmbeddedFiles(out);
  doc->SaveAttachments(out);
  std::set<std::string> made;
  for (auto& e : fs::directory_iterator(out)) made.insert(e.path().filename().string());
  // Only the last part of each name is used, so "../x" lands inside out as x_Copy1 next to the
  // existing x, and "/tmp/y" becomes y. The second a.txt gets _Copy1 before its extension, the
  // ".." entry is saved as "1", and the attachment is saved under the part after the backslash.
  EXPECT_EQ((std::set<std::string>{"x", "x_Copy1", "y", "a.txt", "a_Copy1.txt", "key", "1", "file.pdf"}), made);
  EXPECT_EQ("kept", Read(out / "x"));
  EXPECT_EQ("x data", Read(out / "x_Copy1"));
  EXPECT_EQ("first a", Read(out / "a.txt"));
  EXPECT_EQ("second a", Read(out / "a_Copy1.txt"));
  EXPECT_EQ("dots", Read(out / "1"));
  EXPECT_EQ("attached", Read(out / "file.pdf"));
  // Nothing is written to the folder above out.
  EXPECT_FALSE(fs::exists(FDir / "x"));
  // A second save finds every name taken.
  doc->SaveEmbeddedFiles(out);
  // The copy numbers keep counting up past the names already taken.
  EXPECT_EQ("first a", Read(out / "a_Copy2.txt"));
  EXPECT_EQ("second a", Read(out / "a_Copy3.txt"));
  // A folder that does not exist is refused with ExFileCreateError.
  EXPECT_THROW(doc->SaveEmbeddedFiles(FDir / "missing"), PDDocExceptions::ExFileCreateError);
}

TEST_F(DocumentFiles, NamesLongerThanTheFolderTakesAreCutAndEveryFileIsSaved) {
  // 300 bytes each: ASCII, and two-byte UTF-8 characters (cut between
  // them); the files after them are saved as well.
  const std::string ascii = std::string(296, 'n') + ".txt";
  // 148 "é" and ".pdf" as UTF-16 with its byte-order mark.
  std::string utf16 = "\xFE\xFF";
  // Each character is one UTF-16BE unit, so 148 of them plus the four ".pdf" units and the
  // byte-order mark make up the name.
  for (int i = 0; i < 148; ++i) utf16 += std::string("\0\xE9", 2);
  utf16 += std::string("\0.\0p\0d\0f", 8);
  auto fileSpec = [](const std::string& AName, int AData) {
    return "<< /UF <" + vnMethods::TextToHex(AName) + "> /EF << /F " + std::to_string(AData) + " 0 R >> >>";
  };
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] /FS " +
          fileSpec(ascii, 8) + " >>] >>",
      "<< /Names [(k1) " + fileSpec(ascii, 5) + " (k2) " + fileSpec(utf16, 6) + " (k3) " + fileSpec("after.txt", 7) + "] >>",
      Stream("long"),
      Stream("accents"),
      Stream("after"),
      Stream("attached"),
  }));
  const fs::path out = FDir / "out";
  doc->SaveEmbeddedFiles(out);
  doc->SaveAttachments(out);
  std::string cutUtf8;
  // Both cut names stay within 255 bytes: 251 + 4 = 255 for the ASCII name, and 125 two-byte
  // characters plus ".pdf" = 254. A 126th character would give 256, so the cut falls between
  // characters rather than inside one.
  for (int i = 0; i < 125; ++i) cutUtf8 += "\xC3\xA9";
  cutUtf8 += ".pdf";
  const std::string cut = std::string(251, 'n') + ".txt";
  std::set<std::string> made;
  for (auto& e : fs::directory_iterator(out)) made.insert(e.path().filename().string());
  // The attachment has the same long ASCII name as the first file, whose cut name is already
  // taken, so it is saved as 240 n followed by _Copy1.txt.
  EXPECT_EQ((std::set<std::string>{cut, cutUtf8, "after.txt", std::string(240, 'n') + "_Copy1.txt"}), made);
  EXPECT_EQ("long", Read(out / cut));
  EXPECT_EQ("accents", Read(out / cutUtf8));
  EXPECT_EQ("after", Read(out / "after.txt"));
  EXPECT_EQ("attached", Read(out / (std::string(240, 'n') + "_Copy1.txt")));
}

// Names without a byte-order mark are PDFDocEncoding, as other readers
// take them: "\205" is an en dash and "\200" a bullet there (Windows-1252
// would read an ellipsis and a euro sign). The listing, the model's saves
// and the component's (through pdf_probe) give the same names.
TEST_F(DocumentFiles, NamesAreReadAsTextStrings) {
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(k1) 4 0 R (k\\240) 5 0 R (k3) 6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Annots [<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] "
      "/FS << /F (\\205\\223.pdf) /EF << /F 9 0 R >> >> >>] >>",
      "<< /F (f\\205\\200.txt) /EF << /F 7 0 R >> >>",
      "<< /EF << /F 8 0 R >> >>",  // named by its key: "k" and a euro sign
      "<< /F (ignored) /UF <EFBBBF75C3A92E747874> /EF << /F 10 0 R >> >>",
      Stream("dash"),
      Stream("keyed"),
      Stream("attached"),
      Stream("utf8"),
  });
  const std::string dash = "f\xE2\x80\x93\xE2\x80\xA2.txt";  // f, en dash, bullet
  const std::string keyed = "k\xE2\x82\xAC";                     // k, euro sign
  const std::string attached = "\xE2\x80\x93\xEF\xAC\x81.pdf";   // en dash, fi ligature
  const std::string utf8 = "u\xC3\xA9.txt";
  auto doc = Load(pdf);
  std::vector<std::string> names;
  for (auto& f : doc->GetEmbeddedFileNames()) names.push_back(f.Name);
  EXPECT_EQ((std::vector<std::string>{dash, keyed, utf8}), names);
  ASSERT_EQ(1u, doc->GetAttachments().size());
  EXPECT_EQ(attached, doc->GetAttachments()[0].Name);
  const fs::path out = FDir / "out";
  doc->SaveEmbeddedFiles(out);
  doc->SaveAttachments(out);
  std::set<std::string> made;
  for (auto& e : fs::directory_iterator(out)) made.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{dash, keyed, utf8, attached}), made);
  EXPECT_EQ("dash", Read(out / dash));

  // The same bytes are written to a file for the probe command. Its stderr is merged into the
  // output, so any error text shows up in the failed assertion.
  const fs::path file = FDir / "names.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  const fs::path probeOut = FDir / "probe";
  fs::create_directories(probeOut);
  const pdftest::CommandOutput listed = pdftest::RunShell(pdftest::Probe().string() + " attachments " +
                                                         pdftest::ShellQuoted(file.string()) + " --save " +
                                                         pdftest::ShellQuoted(probeOut.string()) + " 2>&1");
  ASSERT_EQ(0, listed.Status) << listed.Out;
  // One line per file: the name, a tab and the data length, which is 4 for "dash", 5 for "keyed",
  // 4 for "utf8" and 8 for "attached".
  EXPECT_EQ(dash + "\t4\n" + keyed + "\t5\n" + utf8 + "\t4\n" + attached + "\t8\n", listed.Out);
  made.clear();
  for (auto& e : fs::directory_iterator(probeOut)) made.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{dash, keyed, utf8, attached}), made);
  EXPECT_EQ("attached", Read(probeOut / attached));
}

TEST_F(DocumentFiles, DataToAStream) {
  auto doc = Load(Files());
  RefPtr<TvnMemoryStream> all = TvnMemoryStream::Create();
  // Every embedded file's data is written to the stream in listing order with nothing between the
  // files.
  doc->SaveEmbeddedFiles(all.get());
  EXPECT_EQ("x datay datafirst asecond akeyeddots", all->GetMemStore()->Data());
  RefPtr<TvnMemoryStream> one = TvnMemoryStream::Create();
  // Only the (1, 0) call adds data; the other two argument pairs name no attachment and add
  // nothing.
  doc->SaveAttachments(one.get(), 1, 0);
  doc->SaveAttachments(one.get(), 1, 1);
  doc->SaveAttachments(one.get(), 2, 0);
  EXPECT_EQ("attached", one->GetMemStore()->Data());
}

TEST_F(DocumentFiles, XmpReadsBackAsSet) {
  auto doc = Load(Files());
  // A document without metadata gives an empty string.
  EXPECT_EQ("", doc->GetXMPMetadata());
  const std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  doc->SetXMPMetadata(xmp);
  EXPECT_EQ(xmp, doc->GetXMPMetadata());
  const fs::path file = FDir / "xmp.pdf";
  doc->SaveDocument(file, sfFull);
  TvnPDDocument again;
  again.LoadDocument(file);
  EXPECT_EQ(xmp, again.GetXMPMetadata());
  // The external pdfinfo tool must print the same packet at the start of its output; the test is
  // skipped when the tool cannot be run.
  const pdftest::CommandOutput meta = pdftest::RunShell("pdfinfo -meta " + pdftest::ShellQuoted(file.string()) + " 2>/dev/null");
  if (meta.Status != 0) GTEST_SKIP() << "no pdfinfo";
  EXPECT_EQ(xmp, meta.Out.substr(0, xmp.size()));
}
