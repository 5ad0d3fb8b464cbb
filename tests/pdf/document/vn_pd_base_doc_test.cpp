/*
 * Loads PDFs from in-memory bytes into TvnPDBaseDoc and checks object resolution, the catalog, the
 * information dictionary and the errors for bad roots and unreadable input. Damaged files must
 * either open through the rebuild, with object 4's stream still reading "hello", or throw, and
 * must do either in under three seconds. Cross-reference streams and object streams are built byte
 * by byte, including a self-referencing entry and absurd header values. Load wraps the bytes in a
 * TvnMemStore. FetchAll forces every object and stream to be parsed, and Timer bounds each case.
 */
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/test_support.h"

using pdftest::BuildPdf;

namespace {

// Object 4's stream carries five bytes, which the damaged-file cases expect to read back whatever
// else breaks.
const std::vector<std::string> kBasic = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
    "<< /Length 5 >>\nstream\nhello\nendstream",
};

// The empty second argument is passed as the password.
std::unique_ptr<TvnPDBaseDoc> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDBaseDoc>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)), "");
  return doc;
}

// Fetches every in-use object; answers how many fetched as something.
int FetchAll(TvnPDBaseDoc& doc) {
  TvnPDXRef* xref = doc.GetReader()->GetXRef();
  int count = 0;
  // The 100000 cap bounds the walk when a damaged table claims a size like 8000000.
  for (size_t i = 0; i < xref->GetSize() && i < 100000; ++i) {
    if (xref->IsEntryFree(i)) continue;
    // The table index is turned into an object number by subtracting the table's start number.
    TvnPDBaseObject* o = doc.GetObject(static_cast<uint32_t>(i - xref->GetStartObjectNumber()));
    if (o) {
      ++count;
      // Reading the stream data makes its Length resolve inside the timed case.
      if (o->IsStream()) static_cast<TvnPDStream*>(o)->ReadAllData();
    }
  }
  return count;
}

std::string ContentsOf(TvnPDBaseDoc& doc, uint32_t num) {
  TvnPDBaseObject* o = doc.GetObject(num);
  return o && o->IsStream() ? static_cast<TvnPDStream*>(o)->ReadAllData() : "<none>";
}

class Timer {
 public:
  // A steady clock is used, so wall-clock changes cannot distort the three-second bounds.
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  }

 private:
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

}  // namespace

TEST(BaseDoc, LoadsAndResolves) {
  auto doc = Load(BuildPdf(kBasic));
  TvnPDDictionary* root = doc->GetDocRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root, doc->GetObject(1));  // the catalog itself, never a copy
  EXPECT_EQ(nullptr, doc->GetObject(0));
  TvnPDBaseObject* pages = root->LookUp("Pages");
  ASSERT_TRUE(pages && pages->IsDict());
  EXPECT_EQ(1, static_cast<TvnPDDictionary*>(pages)->LookUpInt("Count", 0));
  EXPECT_EQ("hello", ContentsOf(*doc, 4));
  EXPECT_EQ(xkClassic, doc->GetReader()->GetXRef()->GetKind());
  EXPECT_FALSE(doc->GetIsEncrypted());
  // Each GetTrailer call hands back a distinct object, so the two pointers differ.
  auto t1 = doc->GetReader()->GetTrailer();
  auto t2 = doc->GetReader()->GetTrailer();
  EXPECT_NE(t1.get(), t2.get());

  // Info made on demand, once.
  TvnPDDictionary* info = doc->GetDocInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info, doc->GetDocInfo());
  // The dictionary made on demand is entered in the trailer as an indirect reference, not inline.
  EXPECT_TRUE(doc->GetTrailer()->LookupRefObj("Info")->IsIndirectRef());
}

TEST(BaseDoc, CatalogWithoutTypeIsOneObject) {
  // Object 1 still becomes the root without /Type /Catalog, and repeated calls answer the same
  // pointer.
  auto doc = Load(BuildPdf({"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  TvnPDDictionary* root = doc->GetDocRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root, doc->GetObject(1));
  EXPECT_EQ(root, doc->GetDocRoot());
}

TEST(BaseDoc, RootErrors) {
  auto noPages = Load(BuildPdf({"<< /Type /Catalog >>"}));
  EXPECT_THROW(noPages->GetDocRoot(), PDBaseExceptions::ExNoPageTreeObj);
  auto badRoot = Load(BuildPdf({"42"}));
  EXPECT_THROW(badRoot->GetDocRoot(), PDBaseExceptions::ExBadRootObj);
  try {
    Load("");
    FAIL();
  } catch (const PDBaseExceptions::ExInvalidPDFFile& e) {
    EXPECT_STREQ("Invalid PDF Document", e.what());
  }
  TvnPDBaseDoc doc;
  EXPECT_THROW(doc.LoadDocument(std::filesystem::path("/nonexistent/x.pdf"), ""), PDBaseExceptions::ExFileNotFound);
}

TEST(BaseDoc, InfoWithHexCreationDate) {
  // The hex string is read back as an ordinary string holding its decoded bytes, as the expected
  // value shows.
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                            "<< /CreationDate <443A32303139> >>"},
                           "/Info 3 0 R"));
  TvnPDDictionary* info = doc->GetDocInfo();
  ASSERT_TRUE(info);
  auto* date = static_cast<TvnPDString*>(info->LookUp("CreationDate"));
  ASSERT_TRUE(date && date->IsString());
  EXPECT_FALSE(date->IsHexString());
  EXPECT_EQ("D:2019", date->GetString());
}

// Damaged files: each opens through the rebuild or fails with a clear
// error, quickly.
TEST(BaseDoc, DamagedFilesOpenOrFailCleanly) {
  const std::string good = BuildPdf(kBasic);
  // xrefAt is the byte offset of the classic table, reused below both to break offsets and to
  // build cycles.
  const size_t xrefAt = good.find("xref\n");
  struct Case {
    std::string name, bytes;
    bool expectHello;  // object 4's data must come out
  };
  std::vector<Case> cases;
  {
    std::string s = good;
    // Adding 10 skips past "startxref\n" to the offset digits. Replacing them with a value beyond
    // the file's end forces the rebuild.
    s.replace(s.rfind("startxref\n") + 10, std::to_string(xrefAt).size(), "99999999");
    cases.push_back({"startxref past the end", s, true});
  }
  {
    std::string s = good;
    s.replace(s.rfind("startxref\n") + 10, std::to_string(xrefAt).size(), "30");
    cases.push_back({"startxref into an object", s, true});
  }
  // Ten blanks inserted after byte 15 move every object 10 bytes past its recorded offset.
  cases.push_back({"shifted offsets", good.substr(0, 15) + "          " + good.substr(15), true});
  cases.push_back({"xref deleted", good.substr(0, xrefAt), true});
  // Half a file may open or throw, so this case demands neither the data nor the root.
  cases.push_back({"truncated", good.substr(0, good.size() / 2), false});
  cases.push_back({"no length", BuildPdf({kBasic[0], kBasic[1], kBasic[2], "<< >>\nstream\nhello\nendstream"}), true});
  cases.push_back({"short length", BuildPdf({kBasic[0], kBasic[1], kBasic[2], "<< /Length 2 >>\nstream\nhello\nendstream"}), true});
  cases.push_back({"negative length", BuildPdf({kBasic[0], kBasic[1], kBasic[2], "<< /Length -100 >>\nstream\nhello\nendstream"}), true});
  cases.push_back({"self length", BuildPdf({kBasic[0], kBasic[1], kBasic[2], "<< /Length 4 0 R >>\nstream\nhello\nendstream"}), true});
  {
    std::string s = good;
    // The trailer's /Prev names its own table, making a loop. /Root is moved to the start of the
    // dictionary so the catalog can still be found.
    s.replace(s.find("/Root 1 0 R"), 11, "/Prev " + std::to_string(xrefAt));
    s.insert(s.find("trailer\n<<") + 10, " /Root 1 0 R");
    cases.push_back({"Prev cycle", s, true});
  }
  {
    std::string s = good;
    s.insert(s.find("trailer\n<<") + 10, " /XRefStm " + std::to_string(xrefAt));
    cases.push_back({"XRefStm to itself", s, true});
  }
  {
    std::string deep(100000, '[');
    cases.push_back({"100000-deep nesting", BuildPdf({kBasic[0], kBasic[1], kBasic[2], kBasic[3], deep}), true});
    std::string dicts;
    for (int i = 0; i < 100000; ++i) dicts += "<</A ";
    cases.push_back({"100000-deep dictionaries", BuildPdf({kBasic[0], kBasic[1], kBasic[2], kBasic[3], dicts}), true});
  }
  {
    std::string s = good;
    // The 8-character "xref\n0 5" becomes a subsection that claims 99999999 entries.
    s.replace(s.find("xref\n0 5"), 8, "xref\n0 99999999");
    cases.push_back({"huge subsection", s, true});
    std::string t = good;
    t.replace(t.find("/Size 5"), 7, "/Size 8000000");
    cases.push_back({"huge Size", t, true});
  }
  cases.push_back({"huge object number", good.substr(0, xrefAt) + "99999999 0 obj << >> endobj\n", true});
  {
    // A chain of streams whose /Length each point at the next stream.
    std::vector<std::string> objs(kBasic.begin(), kBasic.end());
    for (int i = 0; i < 2000; ++i)
      objs.push_back("<< /Length " + std::to_string(objs.size() + 2) + " 0 R >>\nstream\nxx\nendstream");
    cases.push_back({"long Length chain", BuildPdf(objs), true});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Timer timer;
    try {
      auto doc = Load(c.bytes);
      FetchAll(*doc);
      if (c.expectHello) {
        EXPECT_EQ("hello", ContentsOf(*doc, 4));
        EXPECT_NO_THROW(doc->GetDocRoot());
      }
    } catch (const EQuillwork& e) {
      // Any EQuillwork subclass is accepted only in cases that do not expect the data.
      EXPECT_FALSE(c.expectHello) << e.ClassName() << ": " << e.what();
    }
    EXPECT_LT(timer.Seconds(), 3.0);
  }
}

TEST(BaseDoc, XRefStreamsAndObjectStreams) {
  // Object 5 is an object stream holding objects 2 and 3; object 6 the
  // cross-reference stream (W [1 2 1], no filter).
  std::string head = "%PDF-1.5\n";
  std::string o1 = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  std::string members = "<< /Type /Pages /Kids [3 0 R] /Count 1 >> << /Type /Page /Parent 2 0 R >>";
  // The object stream's header says object 2 starts at offset 0 and object 3 at offset 42, both
  // counted from /First.
  std::string hdr = "2 0 3 42 ";
  std::string objstmData = hdr + members;
  std::string o5 = "5 0 obj << /Type /ObjStm /N 2 /First " + std::to_string(hdr.size()) + " /Length " +
                   std::to_string(objstmData.size()) + " >>\nstream\n" + objstmData + "\nendstream endobj\n";
  size_t off1 = head.size(), off5 = off1 + o1.size(), off6 = off5 + o5.size();
  // Each row follows W [1 2 1]: a type byte, a big-endian 2-byte field and a 1-byte field. For
  // example, row(1, 9, 0) gives bytes 1, 0, 9, 0.
  auto row = [](int type, size_t f2, int f3) {
    return std::string{static_cast<char>(type), static_cast<char>(f2 >> 8), static_cast<char>(f2 & 255),
                       static_cast<char>(f3)};
  };
  // Rows for objects 0 to 6: free with generation 255, offset of 1, objects 2 and 3 at indexes 0
  // and 1 of stream 5, free, then the offsets of 5 and 6.
  std::string rows = row(0, 0, 255) + row(1, off1, 0) + row(2, 5, 0) + row(2, 5, 1) + row(0, 0, 0) + row(1, off5, 0) +
                     row(1, off6, 0);
  std::string o6 = "6 0 obj << /Type /XRef /Size 7 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
                   " >>\nstream\n" + rows + "\nendstream endobj\n";
  std::string pdf = head + o1 + o5 + o6 + "startxref\n" + std::to_string(off6) + "\n%%EOF\n";
  // This confirms that 42 in hdr really is where the page dictionary starts.
  ASSERT_EQ(members.substr(42), "<< /Type /Page /Parent 2 0 R >>");
  auto doc = Load(pdf);
  EXPECT_EQ(xkStream, doc->GetReader()->GetXRef()->GetKind());
  TvnPDDictionary* root = doc->GetDocRoot();
  auto* pages = static_cast<TvnPDDictionary*>(root->LookUp("Pages"));
  ASSERT_TRUE(pages && pages->IsDict("Pages"));
  auto* kids = static_cast<TvnPDArray*>(pages->LookUp("Kids"));
  ASSERT_TRUE(kids && kids->IsArray());
  TvnPDBaseObject* page = kids->Get(0);
  ASSERT_TRUE(page && page->IsDict("Page"));
  EXPECT_EQ(3u, page->GetObjNumber());

  // The object stream's own entry made compressed inside itself: no loop;
  // the scan of the file finds the stream, and its members with it.
  std::string selfRows = row(0, 0, 255) + row(1, off1, 0) + row(2, 5, 0) + row(2, 5, 1) + row(0, 0, 0) +
                         row(2, 5, 2) + row(1, off6, 0);
  std::string bad = pdf;
  bad.replace(bad.find(rows), rows.size(), selfRows);
  Timer timer;
  auto doc2 = Load(bad);
  TvnPDBaseObject* members2 = doc2->GetObject(2);
  EXPECT_TRUE(members2 && members2->IsDict("Pages"));
  EXPECT_LT(timer.Seconds(), 3.0);

  // Absurd /N and /First allocate nothing.
  std::string huge = pdf;
  // The 11 replaced characters were "/N 2 /First". The old /First value, 9, now belongs to /X, so
  // only the huge values remain.
  huge.replace(huge.find("/N 2 /First"), 11, "/N 2000000000 /First 2000000000 /X");
  auto doc3 = Load(huge);
  // With those values, object 3 cannot be found in the stream and resolves to null.
  EXPECT_EQ(nullptr, doc3->GetObject(3));
}

TEST(BaseDoc, FilesOf2GiBFailCleanly) {
  auto path = std::filesystem::temp_directory_path() / ("sv_huge_" + std::to_string(::getpid()) + ".pdf");
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Truncating to 2^31 + 10 bytes makes a sparse file without writing data. If the file system
  // refuses, the load is skipped.
  bool sparse = ::ftruncate(fd, (int64_t(1) << 31) + 10) == 0;
  ::close(fd);
  if (sparse) {
    TvnPDBaseDoc doc;
    EXPECT_THROW(doc.LoadDocument(path, ""), PDBaseExceptions::ExInvalidPDFFile);
  }
  std::filesystem::remove(path);
}
