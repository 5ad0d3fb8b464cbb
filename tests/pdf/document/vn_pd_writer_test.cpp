/*
 * Exercises the document writer end to end. Load parses bytes from memory, a test changes objects
 * or sets encryption or signing, and Save or SaveDocument writes a full file or an incremental
 * update, whose bytes are checked as text and by loading them again. Save sets the save options on
 * every call, so one document can be saved several times, full and incremental, and several tests
 * rely on a save leaving the document unchanged. Encryption cases reopen the output with the user
 * and owner passwords, and qpdf, when installed, checks files from outside. The SaveToFile fixture
 * covers writing to paths: saving over the loaded file, failed saves that leave targets alone, and
 * links and special files.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"


namespace {

// Object 5 is the Info dictionary; its /Keys array holds one literal and one hex string, which the
// encryption tests read back as "one" and "two" to show both kinds are enciphered and deciphered.
const std::vector<std::string> kBasic = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 200 200] >>",
    "<< /Length 5 >>\nstream\nhello\nendstream",
    "<< /Title (A title) /CreationDate (D:20240102030405) /Keys [(one) <74776F>] >>",
};
// Trailer text that makes object 5 the Info dictionary; tests that leave it out get a document
// without Info.
const std::string kInfo = "/Info 5 0 R";

// Parses from an in-memory store; a wrong password's ExInvalidPassword reaches the caller.
std::unique_ptr<TvnPDBaseDoc> Load(const std::string& AData, const std::string& APassword = "") {
  auto doc = std::make_unique<TvnPDBaseDoc>();
  doc->LoadDocument(MakeRef<TvnMemStore>(AData), APassword);
  return doc;
}

// Options are set on every call with the same header and only the incremental flag varying (its
// negation goes to the third option), so saves of one document can alternate between full and
// incremental; all later flags are false.
std::string Save(TvnPDBaseDoc& ADoc, bool AIncremental) {
  ADoc.SetSaveOptions("%PDF-1.4\r\n", AIncremental, !AIncremental, false, false, false, false, false, false);
  auto out = TvnMemoryStream::Create();
  ADoc.SaveDocument(RefPtr<TvnBaseStream>(out));
  return out->GetMemStore()->Data();
}

std::string StringOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsString() ? static_cast<TvnPDString*>(AObject)->GetHexToString() : "<none>";
}

// Takes the last "trailer\r\n", which after an update is the update's own, up to and including the
// first ">>" after it; a file without such a trailer gives an empty string.
std::string TrailerOf(const std::string& AFile) {
  size_t t = AFile.rfind("trailer\r\n");
  return t == std::string::npos ? std::string() : AFile.substr(t, AFile.find(">>", t) - t + 2);
}

// AES is chosen only for the AES-128 level and RC4 for the rest; passwords are "user" and "owner"
// with all permissions, which the tests use to reopen files.
std::unique_ptr<TvnEncryptionSettings> Encryption(TvnPDFEncryptionLevel ALevel) {
  auto s = std::make_unique<TvnEncryptionSettings>();
  s->SetEnabled(true);
  s->SetLevel(ALevel);
  s->SetAlgorithm(ALevel == elAES_128Bit ? cryptAES : cryptRC4);
  s->SetUserPassword("user");
  s->SetOwnerPassword("owner");
  s->SetUserPermissions(TvnUserPermissions::All());
  return s;
}

// Entries exist only for 1 and 3, and the last number 3 makes one subsection "0 4". Object 0 heads
// the free list, and unset object 2 is written as a free row with offset 4294967295 and generation
// 65535. Each row is 20 bytes ending in CR LF. The table starts at byte 0 of the fresh stream, so
// the recorded startxref is 0.
TEST(XRefWrite, ClassicRows) {
  auto out = TvnMemoryStream::Create();
  TvnPDXRef xref(nullptr, out.get());
  xref.SetEntry(1, TvnPDXRefEntry(17, 0, xeUnCompressed));
  xref.SetEntry(3, TvnPDXRefEntry(40, 0, xeUnCompressed));
  xref.SetLastObjectNumber(3);
  xref.SaveToStream(*out);
  EXPECT_EQ("xref\r\n0 4\r\n"
            "0000000000 65535 f\r\n"
            "0000000017 00000 n\r\n"
            "4294967295 65535 f\r\n"
            "0000000040 00000 n\r\n",
            out->GetMemStore()->Data());
  EXPECT_EQ(0u, xref.GetWrittenStartXref());
}

TEST(DocumentWriter, FullSaveLayoutAndReload) {
  auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
  const std::string out = Save(*doc, false);
  // Header, then a comment of four bytes above 127 marking the file as binary, then an empty line.
  EXPECT_EQ(0u, out.rfind("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n\r\n", 0));
  const size_t sx = out.rfind("startxref\r\n");
  ASSERT_NE(std::string::npos, sx);
  // The offset is the text between "startxref\r\n" (11 bytes) and the next CR LF, and it must
  // point at the classic table.
  const std::string offset = out.substr(sx + 11, out.find("\r\n", sx + 11) - sx - 11);
  EXPECT_EQ("%%EOF\r\n", out.substr(out.size() - 7));
  EXPECT_EQ(0u, out.compare(std::stoul(offset), 6, "xref\r\n"));
  const std::string trailer = TrailerOf(out);
  // Objects 0 to 5 give /Size 6; a full save writes no /Prev.
  EXPECT_NE(std::string::npos, trailer.find("/Size 6 ")) << trailer;
  EXPECT_NE(std::string::npos, trailer.find("/Root 1 0 R")) << trailer;
  EXPECT_EQ(std::string::npos, trailer.find("/Prev")) << trailer;

  auto again = Load(out);
  TvnPDDictionary* info = again->GetDocInfo();
  EXPECT_EQ("A title", StringOf(info->LookUp("Title")));
  TvnPDDictionary* pages = static_cast<TvnPDDictionary*>(again->GetDocRoot()->LookUp("Pages"));
  EXPECT_EQ(1, pages->LookUpInt("Count", 0));
  auto* kids = static_cast<TvnPDArray*>(pages->LookUp("Kids"));
  auto* page = static_cast<TvnPDDictionary*>(kids->Get(0));
  auto* contents = static_cast<TvnPDStream*>(page->LookUp("Contents"));
  ASSERT_TRUE(contents && contents->IsStream());
  EXPECT_EQ("hello", contents->ReadAllData());
}

// A save leaves the document as it found it: saving it again, plain or
// enciphered, gives the same sound file with its pages and their data
// (objects renumbered, references and stream dictionaries rewritten by the
// first save would otherwise point the second one elsewhere).
TEST(DocumentWriter, SavingTwiceGivesTheSameSoundFile) {
  // -1 stands for no encryption; the levels go through int so that one list holds both.
  for (int level : {-1, int(elRC4_128Bit), int(elAES_128Bit)}) {
    SCOPED_TRACE(level);
    auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
    const std::string password = level < 0 ? "" : "user";
    if (level >= 0) doc->SetUserEncryptionSettings(Encryption(static_cast<TvnPDFEncryptionLevel>(level)));
    // Only plain saves are compared byte for byte; enciphered saves are checked by reloading, as
    // each save writes a fresh O, U and identifier.
    const std::string first = Save(*doc, false), second = Save(*doc, false);
    if (level < 0) {
      EXPECT_EQ(first, second);
      // An update after a full save writes what an update of the freshly
      // loaded document writes.
      auto fresh = Load(pdftest::BuildPdf(kBasic, kInfo));
      // The document has had two full saves by now, so equal updates show those saves left no
      // renumbered objects or rewritten dictionaries behind.
      EXPECT_EQ(Save(*fresh, true), Save(*doc, true));
    }
    for (const std::string* out : {&first, &second}) {
      auto again = Load(*out, password);
      auto* pages = static_cast<TvnPDDictionary*>(again->GetDocRoot()->LookUp("Pages"));
      ASSERT_TRUE(pages && pages->IsDict("Pages"));
      auto* kids = static_cast<TvnPDArray*>(pages->LookUp("Kids"));
      ASSERT_TRUE(kids && kids->IsArray());
      auto* page = static_cast<TvnPDDictionary*>(kids->Get(0));
      ASSERT_TRUE(page && page->IsDict("Page"));
      auto* contents = static_cast<TvnPDStream*>(page->LookUp("Contents"));
      ASSERT_TRUE(contents && contents->IsStream());
      EXPECT_EQ("hello", contents->ReadAllData());
      EXPECT_EQ("A title", StringOf(again->GetDocInfo()->LookUp("Title")));
    }
  }
}

// Names holding bytes outside "!" .. "~" are written with "#xx" escapes,
// so that qpdf and the toolkit itself read back the very same name.
TEST(DocumentWriter, NamesWithControlAndHighBytesReadBack) {
  // The literals are split so that \x0B and \x80 end before the next letter; "\x0BB" or "\x80C"
  // would be read as longer hex escapes. The explicit length keeps all 5 bytes.
  const std::string name("A\x0B" "B\x80" "C", 5);
  auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
  // Object 3 is the page.
  static_cast<TvnPDDictionary*>(doc->GetObject(3))->SetKeyValue("Tag", std::make_unique<TvnPDName>(name));
  const std::string out = Save(*doc, false);
  auto again = Load(out);
  auto* pages = static_cast<TvnPDDictionary*>(again->GetDocRoot()->LookUp("Pages"));
  auto* page = static_cast<TvnPDDictionary*>(static_cast<TvnPDArray*>(pages->LookUp("Kids"))->Get(0));
  TvnPDBaseObject* tag = page->LookUp("Tag");
  ASSERT_TRUE(tag && tag->IsName());
  EXPECT_EQ(name, static_cast<TvnPDName*>(tag)->GetValue());
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempDir tmp;
  WriteFileBytes(tmp.Path() / "names.pdf", out);
  int rc = 0;
  const std::string shown = RunCommand(
      "qpdf --show-object=3 " + ShellQuote((tmp.Path() / "names.pdf").string()) + " 2>&1", &rc);
  EXPECT_EQ(0, rc) << shown;
  // qpdf shows the escapes as #0b and #80, with the name followed by a space.
  EXPECT_NE(std::string::npos, shown.find("/Tag /A#0bB#80C ")) << shown;
  const std::string json =
      RunCommand("qpdf --json --json-key=qpdf " + ShellQuote((tmp.Path() / "names.pdf").string()) + " 2>&1", &rc);
  EXPECT_EQ(0, rc);
  // qpdf's JSON gives a name's bytes as they are, controls as \u escapes.
  EXPECT_NE(std::string::npos, json.find("\"/Tag\": \"/A\\u000bB\x80" "C\"")) << json;
}

TEST(DocumentWriter, IncrementalSaveAppendsAfterTheLoadedBytes) {
  // The source's last byte, the newline after %%EOF, is replaced by each ending in turn, including
  // none, so the appended update must start cleanly whatever the loaded file ends with.
  for (const char* ending : {"\r\n", "\n", ""}) {
    std::string source = pdftest::BuildPdf(kBasic, kInfo);
    source.resize(source.size() - 1);  // "%%EOF\n" -> "%%EOF" + ending
    source += ending;
    auto doc = Load(source);
    // A changed page keeps its number and is listed in the update.
    auto* page = static_cast<TvnPDDictionary*>(doc->GetObject(3));
    page->SetKeyValue("Rotate", std::make_unique<TvnPDInteger>(90));
    const std::string out = Save(*doc, true);
    // Every loaded byte must stay in place.
    ASSERT_EQ(0, out.compare(0, source.size(), source)) << ending;
    const std::string eof = std::string(ending) == "\r\n" ? "%%EOF\r\n" : "%%EOF\r\n";
    EXPECT_EQ(eof, out.substr(out.size() - eof.size()));
    // BuildPdf writes its table as "xref\n", so /Prev must carry that table's offset.
    const std::string startxref = std::to_string(source.find("xref\n"));
    EXPECT_NE(std::string::npos, TrailerOf(out).find("/Prev " + startxref + " ")) << TrailerOf(out);
    // A subsection for object 3 alone, written after the loaded bytes.
    EXPECT_NE(std::string::npos, out.find("3 1\r\n", source.size()));

    auto again = Load(out);
    auto* reread = static_cast<TvnPDDictionary*>(again->GetObject(3));
    EXPECT_EQ(90, reread->LookUpInt("Rotate", 0)) << ending;
  }
}

TEST(DocumentWriter, EncryptedSavesWriteTheDictionaryAndReopen) {
  // The /Encrypt entries each level must write, as text the output must contain.
  const struct {
    TvnPDFEncryptionLevel Level;
    const char* Entries;
  } kCases[] = {
      {elRC4_40Bit, "/V 1 /R 2 /Length 40 "},
      {elRC4_128Bit, "/V 2 /R 3 /Length 128 "},
      {elAES_128Bit, "/V 4 /R 4 /CF <</StdCF <</Length 16 /AuthEvent /DocOpen /CFM /AESV2 >> >> /StmF /StdCF "
                     "/StrF /StdCF /Length 128 "},
      {elAES_256Bit, "/CF <</StdCF <</Length 32 /AuthEvent /DocOpen /CFM /AESV3 >> >> /StmF /StdCF "
                     "/StrF /StdCF /Length 256 "},
  };
  for (const auto& c : kCases) {
    auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
    doc->SetUserEncryptionSettings(Encryption(c.Level));
    const std::string out = Save(*doc, false);
    EXPECT_NE(std::string::npos, out.find(c.Entries)) << c.Entries;
    // Neither the title nor the page content may appear as clear text, so strings and streams are
    // both enciphered.
    EXPECT_EQ(std::string::npos, out.find("A title"));
    EXPECT_EQ(std::string::npos, out.find("hello"));
    for (const char* password : {"user", "owner"}) {
      auto again = Load(out, password);
      // Only the owner password opens the file as owner.
      EXPECT_EQ(std::string(password) == "owner", again->GetIsOwner());
      TvnPDDictionary* info = again->GetDocInfo();
      EXPECT_EQ("A title", StringOf(info->LookUp("Title"))) << c.Entries << password;
      auto* keys = static_cast<TvnPDArray*>(info->LookUp("Keys"));
      ASSERT_TRUE(keys && keys->IsArray());
      EXPECT_EQ("one", StringOf(keys->Get(0)));
      EXPECT_EQ("two", StringOf(keys->Get(1)));
      auto* page = static_cast<TvnPDDictionary*>(
          static_cast<TvnPDArray*>(static_cast<TvnPDDictionary*>(again->GetDocRoot()->LookUp("Pages"))->LookUp("Kids"))
              ->Get(0));
      EXPECT_EQ("hello", static_cast<TvnPDStream*>(page->LookUp("Contents"))->ReadAllData());
    }
    EXPECT_THROW(Load(out, "wrong"), PDBaseExceptions::ExInvalidPassword);

    // Saving the enciphered file again keeps it readable with the same
    // passwords, under a fresh O, U and identifier.
    auto reopened = Load(out, "owner");
    const std::string second = Save(*reopened, false);
    auto third = Load(second, "user");
    EXPECT_EQ("A title", StringOf(third->GetDocInfo()->LookUp("Title"))) << c.Entries;
  }
}

// AES-256 with an empty user password opens without one and with the owner
// password; a full save of the opened file keeps its /Encrypt entries, so
// the owner password still opens it as owner.
TEST(DocumentWriter, AES256EmptyUserPasswordAndResave) {
  // With an empty user password at AES-256, revision 6 is written with an /OE entry.
  auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
  auto settings = Encryption(elAES_256Bit);
  settings->SetUserPassword("");
  doc->SetUserEncryptionSettings(std::move(settings));
  const std::string out = Save(*doc, false);
  EXPECT_NE(std::string::npos, out.find("/V 5 /R 6 /OE <"));
  // The empty password opens the file as user, not owner.
  EXPECT_FALSE(Load(out, "")->GetIsOwner());
  auto opened = Load(out, "");
  EXPECT_EQ("A title", StringOf(opened->GetDocInfo()->LookUp("Title")));
  const std::string again = Save(*opened, false);
  // The resaved file still hides the title, so encryption is kept, and "owner" still opens it as
  // owner.
  EXPECT_EQ(std::string::npos, again.find("A title"));
  EXPECT_TRUE(Load(again, "owner")->GetIsOwner());
  EXPECT_EQ("A title", StringOf(Load(again, "")->GetDocInfo()->LookUp("Title")));
  EXPECT_THROW(Load(again, "wrong"), PDBaseExceptions::ExInvalidPassword);
}

// For each level: encipher with a full save, open as user, add a Subject and append an update.
TEST(DocumentWriter, IncrementalSaveOfAnEncipheredFileKeepsItsKey) {
  for (auto level : {elRC4_40Bit, elRC4_128Bit, elAES_128Bit, elAES_256Bit}) {
    auto doc = Load(pdftest::BuildPdf(kBasic, kInfo));
    doc->SetUserEncryptionSettings(Encryption(level));
    const std::string enciphered = Save(*doc, false);

    auto opened = Load(enciphered, "user");
    opened->GetDocInfo()->SetKeyValue("Subject", std::make_unique<TvnPDString>("Added later", false));
    const std::string updated = Save(*opened, true);
    ASSERT_EQ(0, updated.compare(0, enciphered.size(), enciphered));
    // The new Subject must not appear as clear text after the loaded bytes, so the update is
    // enciphered with the file's key.
    EXPECT_EQ(std::string::npos, updated.find("Added later", enciphered.size()));
    // No second /Encrypt dictionary and the same identifier.
    EXPECT_EQ(std::string::npos, updated.find("/Filter /Standard", enciphered.size()));
    // The text from /ID to the end of the first trailer must reappear in the update's trailer.
    const std::string id = TrailerOf(enciphered).substr(TrailerOf(enciphered).find("/ID"));
    EXPECT_NE(std::string::npos, TrailerOf(updated).find(id)) << TrailerOf(updated);

    // Both passwords must read the old and the new values.
    for (const char* password : {"user", "owner"}) {
      auto again = Load(updated, password);
      EXPECT_EQ("Added later", StringOf(again->GetDocInfo()->LookUp("Subject"))) << int(level);
      EXPECT_EQ("A title", StringOf(again->GetDocInfo()->LookUp("Title")));
      auto* pages = static_cast<TvnPDDictionary*>(again->GetDocRoot()->LookUp("Pages"));
      auto* page = static_cast<TvnPDDictionary*>(static_cast<TvnPDArray*>(pages->LookUp("Kids"))->Get(0));
      EXPECT_EQ("hello", static_cast<TvnPDStream*>(page->LookUp("Contents"))->ReadAllData());
    }
  }
}

// The basic document with a metadata stream "<x:meta/>", enciphered by qpdf
// with passwords "user" and "owner" and clear metadata; AKeyArgs gives the
// key length and its options. Empty when qpdf fails.
std::string QpdfWithClearMetadata(const TempDir& ADir, const std::string& AKeyArgs) {
  // Object 6 holds the nine bytes of "<x:meta/>"; "--" ends qpdf's encryption options before the
  // two file names.
  std::vector<std::string> objects = kBasic;
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>";
  objects.push_back("<< /Type /Metadata /Subtype /XML /Length 9 >>\nstream\n<x:meta/>\nendstream");
  WriteFileBytes(ADir.Path() / "plain.pdf", pdftest::BuildPdf(objects, kInfo));
  int rc = 0;
  RunCommand("qpdf --encrypt user owner " + AKeyArgs + " --cleartext-metadata -- " +
                 ShellQuote((ADir.Path() / "plain.pdf").string()) + " " +
                 ShellQuote((ADir.Path() / "enciphered.pdf").string()),
             &rc);
  return rc == 0 ? ReadFileBytes(ADir.Path() / "enciphered.pdf") : std::string();
}

TEST(DocumentWriter, ResavingAFileWithClearMetadataEnciphersEverything) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string source = QpdfWithClearMetadata(dir, "128 --use-aes=y");
  ASSERT_FALSE(source.empty());
  // Opened as owner and saved in full: no /EncryptMetadata is written, so the metadata is
  // enciphered with everything else, yet the user password still reads it back as the XML.
  auto doc = Load(source, "owner");
  const std::string out = Save(*doc, false);
  EXPECT_EQ(std::string::npos, out.find("EncryptMetadata"));
  auto again = Load(out, "user");
  EXPECT_EQ("A title", StringOf(again->GetDocInfo()->LookUp("Title")));
  auto* meta = static_cast<TvnPDStream*>(again->GetDocRoot()->LookUp("Metadata"));
  ASSERT_TRUE(meta && meta->IsStream());
  EXPECT_EQ("<x:meta/>", meta->ReadAllData());
}

TEST(DocumentWriter, AKeptKeyKeepsClearMetadataClear) {
  // An AES-256 file with /EncryptMetadata false keeps its /Encrypt
  // dictionary on a full save and on an update: its metadata stream must
  // then stay clear, or readers take the enciphered bytes for the XML.
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string source = QpdfWithClearMetadata(dir, "256");
  ASSERT_FALSE(source.empty());
  // A full save of the file opened with the user password; the update opens with the owner
  // password, adds a Subject and marks the metadata changed so the update rewrites that stream
  // too.
  const std::string full = Save(*Load(source, "user"), false);
  auto updating = Load(source, "owner");
  updating->GetDocInfo()->SetKeyValue("Subject", std::make_unique<TvnPDString>("Added later", false));
  updating->GetDocRoot()->LookUp("Metadata")->SetIsChanged(true);
  const std::string updated = Save(*updating, true);
  for (const std::string* out : {&full, &updated}) {
    SCOPED_TRACE(out == &full ? "full save" : "update");
    EXPECT_NE(std::string::npos, out->find("/EncryptMetadata false"));
    auto again = Load(*out, "user");
    EXPECT_EQ("A title", StringOf(again->GetDocInfo()->LookUp("Title")));
    auto* meta = static_cast<TvnPDStream*>(again->GetDocRoot()->LookUp("Metadata"));
    ASSERT_TRUE(meta && meta->IsStream());
    EXPECT_EQ("<x:meta/>", meta->ReadAllData());
    WriteFileBytes(dir.Path() / "out.pdf", *out);
    int rc = 0;
    // qpdf's check must pass with the user password for both outputs.
    RunCommand("qpdf --check --password=user " + ShellQuote((dir.Path() / "out.pdf").string()), &rc);
    EXPECT_EQ(0, rc);
  }
}

TEST(DocumentWriter, LongReferenceChainsAreWrittenWhole) {
  // A page whose /Next chain runs through N dictionaries that nothing else
  // refers to (the last one back to the catalog): each is written ahead of
  // the one before it, however long the chain.
  auto chain = [](int N) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Next 4 0 R >>"};
    for (int i = 0; i < N; ++i)
      objects.push_back("<< /Next " + std::to_string(i + 5 < N + 4 ? i + 5 : 1) + " 0 R >>");
    return pdftest::BuildPdf(objects);
  };
  // 1000 links as a quick round trip, then 20000 checked link by link.
  auto ok = Load(chain(1000));
  auto again = Load(Save(*ok, false));
  EXPECT_TRUE(again->GetDocRoot());
  auto deep = Load(chain(20000));
  auto whole = Load(Save(*deep, false));
  int links = 0;
  TvnPDDictionary* root = whole->GetDocRoot();
  auto* pages = static_cast<TvnPDDictionary*>(root->LookUp("Pages"));
  auto* page = static_cast<TvnPDDictionary*>(static_cast<TvnPDArray*>(pages->LookUp("Kids"))->Get(0));
  // The walk stops at the catalog; the bound also ends it if the chain looped elsewhere, and
  // exactly 20000 links must be found.
  for (TvnPDBaseObject* next = page->LookUp("Next"); next && next != root && links <= 20000;
       next = static_cast<TvnPDDictionary*>(next)->LookUp("Next"))
    ++links;
  EXPECT_EQ(links, 20000);
}

TEST(DocumentWriter, NewObjectsNeverTakeTheNumberOfAHeldObject) {
  // No /Info: the save makes one, and the /Encrypt dictionary; neither may
  // replace an object the document holds under the next free number.
  auto doc = Load(pdftest::BuildPdf(kBasic));
  auto held = std::make_unique<TvnPDDictionary>(6, 0, doc.get());
  held->Add("Held", std::make_unique<TvnPDInteger>(1));
  TvnPDDictionary* raw = held.get();
  doc->AddToCollection(std::move(held));
  doc->SetUserEncryptionSettings(Encryption(elRC4_128Bit));
  const std::string out = Save(*doc, false);
  // The same pointer under number 6 shows the held object was not replaced.
  EXPECT_EQ(raw, doc->GetObject(6));
  auto again = Load(out, "user");
  // The Info made by the save carries /Producer after a reload.
  EXPECT_TRUE(again->GetDocInfo()->LookUp("Producer"));
}

TEST(DocumentWriter, ADamagedEncryptEntryIsNotWritten) {
  // The file's /Encrypt names no object, or one that is no dictionary: it
  // reads as not encrypted, and a save (which makes an Info dictionary)
  // writes it without /Encrypt, so the Info can never be taken for it.
  struct Case {
    const char* Name;
    std::vector<std::string> Objects;
    const char* Trailer;
  };
  // The first four objects, without the Info dictionary, so the save must make one.
  const std::vector<std::string> page(kBasic.begin(), kBasic.begin() + 4);
  std::vector<std::string> withNumber = page;
  withNumber.push_back("42");
  const Case cases[] = {
      {"missing, the next free number", page, "/Encrypt 5 0 R"},
      {"missing, far away", page, "/Encrypt 90 0 R"},
      {"a number object", withNumber, "/Encrypt 5 0 R"},
      {"a direct number", page, "/Encrypt 7"},
  };
  for (const Case& c : cases) {
    for (bool incremental : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (incremental ? ", incremental" : ", full"));
      auto doc = Load(pdftest::BuildPdf(c.Objects, c.Trailer));
      // Each damaged entry must read as not encrypted.
      ASSERT_FALSE(doc->GetIsEncrypted());
      const std::string out = Save(*doc, incremental);
      EXPECT_EQ(std::string::npos, TrailerOf(out).find("/Encrypt")) << TrailerOf(out);
      std::unique_ptr<TvnPDBaseDoc> again;
      // The reload must succeed without a password.
      ASSERT_NO_THROW(again = Load(out));
      EXPECT_FALSE(again->GetIsEncrypted());
      EXPECT_TRUE(again->GetDocInfo() && again->GetDocInfo()->LookUp("Producer"));
    }
  }
}

TEST(DocumentWriter, HexStringsAreWrittenAsHexDigitsOnly) {
  // Damaged hex strings (characters that are no hex digits, a cut /ID)
  // are written from their bytes, so other readers take the saved file.
  std::vector<std::string> objects = kBasic;
  // "zz", "+" and "-" are not hex digits, and spaces split the digits; the test expects "AB", "CD"
  // and "EF" back.
  objects[4] = "<< /Title <4142zz> /Subject <43 4 4> /Keywords <45+46-> >>";
  auto doc = Load(pdftest::BuildPdf(objects, kInfo + " /ID [<0102zz> <0304>]"));
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental ? "incremental" : "full");
    // Info is marked changed so that the update writes it again.
    doc->GetDocInfo()->SetIsChanged(true);
    const std::string out = Save(*doc, incremental);
    // For an update, only the text after the first %%EOF is checked, since the loaded bytes keep
    // their damaged text.
    const std::string written = incremental ? out.substr(out.find("%%EOF") + 5) : out;
    EXPECT_EQ(std::string::npos, written.find("zz")) << written;
    EXPECT_EQ(std::string::npos, written.find("+46-")) << written;
    // The cut /ID entry is written from its bytes.
    EXPECT_NE(std::string::npos, TrailerOf(out).find("<0102>")) << TrailerOf(out);
    auto again = Load(out);
    EXPECT_EQ("AB", StringOf(again->GetDocInfo()->LookUp("Title")));
    EXPECT_EQ("CD", StringOf(again->GetDocInfo()->LookUp("Subject")));
    EXPECT_EQ("EF", StringOf(again->GetDocInfo()->LookUp("Keywords")));
  }
  // A value set with other characters among its digits is written from
  // the bytes its digits give.
  TvnPDString set("4zq1", true);
  EXPECT_EQ("<41>", pdftest::Written(set));
}

TEST(StreamSave, ChangedMetadataIsWrittenDecodedWithoutItsFilter) {
  // The stream's data is hex text that decodes to the three bytes "xyz".
  std::string pdf = pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode /Length 7 >>\nstream\n"
                              "78797A>\nendstream"});
  // A reader without a document fetches object 2 straight from the bytes.
  TvnPDReader reader(nullptr);
  reader.LoadFromStream(MakeRef<TvnMemStore>(pdf));
  TvnPDObjectPtr o = reader.Fetch(2);
  ASSERT_TRUE(o && o->IsStream());
  auto& s = static_cast<TvnPDStream&>(*o);
  // Marking the dictionary changed makes the writer output the decoded data, without /Filter and
  // with /Length 3.
  s.GetDict()->SetIsChanged(true);
  o->SetObjNumber(TvnPDBaseObject::kDirect);
  const std::string text = pdftest::Written(*o);
  EXPECT_EQ(std::string::npos, text.find("/Filter")) << text;
  EXPECT_NE(std::string::npos, text.find("/Length 3")) << text;
  EXPECT_EQ("xyz", text.substr(text.find("stream\r\n") + 8));
}

// Each test gets a directory named by process id and test name; FilesIn counts its entries, so an
// unchanged count shows no temporary file was left behind.
class SaveToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("writer_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  static std::string Read(const std::filesystem::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::filesystem::path& APath, const std::string& AData) {
    std::ofstream(APath, std::ios::binary) << AData;
  }
  size_t FilesIn() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FDir), {}));
  }
  std::filesystem::path FDir;
};

// An incremental save onto the path the document was loaded from: the result keeps the source as
// its prefix and grows.
TEST_F(SaveToFile, OverTheLoadedFileAndFailures) {
  const std::filesystem::path file = FDir / "book.pdf";
  const std::string source = pdftest::BuildPdf(kBasic, kInfo);
  Write(file, source);
  {
    TvnPDBaseDoc doc;
    doc.LoadDocument(file, "");
    doc.SetSaveOptions("%PDF-1.4\r\n", true, false, false, false, false, false, false, false);
    doc.SaveDocument(file);
  }
  const std::string saved = Read(file);
  EXPECT_EQ(0, saved.compare(0, source.size(), source));
  EXPECT_GT(saved.size(), source.size());
  EXPECT_EQ(1u, FilesIn());  // no temporary file left

  // Failed saves leave the files as they were and no temporary file: a
  // document flagged for signing without a placeholder is not saved.
  EXPECT_THROW(
      {
        TvnPDBaseDoc doc;
        doc.LoadDocument(file, "");
        doc.SetSignDoc(true);
        doc.GetSignature().PFXFileName = (FDir / "missing.pfx").string();
        doc.SaveDocument(FDir / "copy.pdf");
      },
      PDBaseExceptions::ExInvalidObject);
  EXPECT_FALSE(std::filesystem::exists(FDir / "copy.pdf"));
  // A target in a missing directory raises ExFileCreateError.
  EXPECT_THROW(
      {
        TvnPDBaseDoc doc;
        doc.LoadDocument(file, "");
        doc.SaveDocument(FDir / "no" / "such" / "dir.pdf");
      },
      PDBaseExceptions::ExFileCreateError);
  // An empty path raises ExInvalidFileName, even for a document that never loaded anything.
  EXPECT_THROW(
      {
        TvnPDBaseDoc doc;
        doc.SaveDocument(std::filesystem::path());
      },
      PDBaseExceptions::ExInvalidFileName);
  // After all three failures, the saved file and the entry count are unchanged.
  EXPECT_EQ(saved, Read(file));
  EXPECT_EQ(1u, FilesIn());
}

// A save to a name that is no regular file: a symbolic link keeps its link
// and the file it names (followed link by link, made when missing) gets the
// new bytes; a FIFO, socket or folder, or a link to one, is refused and
// stays what it was.
TEST_F(SaveToFile, SymbolicLinksAreFollowedAndOtherEntriesRefused) {
  namespace fs = std::filesystem;
  // named.pdf is a regular file; link.pdf links to it relatively; chain.pdf links by absolute path
  // to link.pdf; dangling.pdf names a missing later.pdf. Then a FIFO, a folder, a link to the
  // FIFO, and two links naming each other.
  const std::string source = pdftest::BuildPdf(kBasic, kInfo);
  Write(FDir / "named.pdf", "old bytes");
  fs::create_symlink("named.pdf", FDir / "link.pdf");
  fs::create_symlink(FDir / "link.pdf", FDir / "chain.pdf");
  fs::create_symlink("later.pdf", FDir / "dangling.pdf");
  ASSERT_EQ(0, ::mkfifo((FDir / "fifo.pdf").c_str(), 0644));
  fs::create_directories(FDir / "folder.pdf");
  fs::create_symlink("fifo.pdf", FDir / "to_fifo.pdf");
  fs::create_symlink("loop_b.pdf", FDir / "loop_a.pdf");
  fs::create_symlink("loop_a.pdf", FDir / "loop_b.pdf");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (FDir / "sock.pdf").string();
  // sun_path must hold the path and its terminating zero.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  // bind creates the socket entry named sock.pdf.
  ASSERT_EQ(0, ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  struct Case {
    const char* Target;
    const char* Written;  // the file that gets the bytes; none: refused
    const char* Message;  // the refusal's reason
  };
  const Case cases[] = {
      {"link.pdf", "named.pdf", nullptr},
      {"chain.pdf", "named.pdf", nullptr},
      {"dangling.pdf", "later.pdf", nullptr},
      {"fifo.pdf", nullptr, "is not a regular file"},
      {"folder.pdf", nullptr, "is not a regular file"},
      {"sock.pdf", nullptr, "is not a regular file"},
      {"to_fifo.pdf", nullptr, "is not a regular file"},
      {"loop_a.pdf", nullptr, "Too many levels of symbolic links"},
  };
  // symlink_status looks at the entry itself, so a link must still be a link after the save and a
  // refused entry must keep its type.
  auto kind = [](const fs::path& APath) { return fs::symlink_status(APath).type(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    const fs::path target = FDir / c.Target;
    const fs::file_type before = kind(target);
    TvnPDBaseDoc doc;
    doc.LoadDocument(MakeRef<TvnMemStore>(source), "");
    if (c.Written) {
      doc.SaveDocument(target);
      EXPECT_EQ(before, kind(target));
      // The file the link resolves to must hold the new document.
      auto again = Load(Read(FDir / c.Written));
      EXPECT_EQ("A title", StringOf(again->GetDocInfo()->LookUp("Title")));
      continue;
    }
    try {
      doc.SaveDocument(target);
      ADD_FAILURE() << "saved";
    } catch (const PDBaseExceptions::ExFileCreateError& e) {
      // The loop case expects the system's message for too many levels of symbolic links.
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.Message)) << e.what();
    }
    EXPECT_EQ(before, kind(target));
  }
  ::close(sock);
  // No temporary file is left beside any of them.
  for (const auto& e : fs::directory_iterator(FDir)) EXPECT_NE('.', e.path().filename().string()[0]) << e.path();
}

}  // namespace
