// Saving the component's document (targets that must stay untouched, the
// state after a save, SaveChanges, the settings dialog, the events) and
// its document information, settings and content hash.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;

namespace {

// Builds a PDF with the catalog, then the page tree, then ACount leaf pages, and relies on
// BuildPdf numbering them from 1 in that order, as "2 0 R" and the kids show. For example, ACount
// 3 gives Kids "3 0 R 4 0 R 5 0 R " and /Count 3. The MediaBox sits on the tree, so the pages take
// it by inheritance. ACatalogExtra is spliced into the catalog dictionary, and ATrailer is passed
// on to the trailer.
std::string Pages(int ACount, const std::string& ACatalogExtra = "", const std::string& ATrailer = "") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + ACatalogExtra + " >>"};
  std::string kids;
  for (int i = 0; i < ACount; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(ACount) +
                    " /MediaBox [0 0 200 300] >>");
  for (int i = 0; i < ACount; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R >>");
  return pdftest::BuildPdf(objects, ATrailer);
}

// Reads the whole file in binary mode, so the bytes compare exactly with what was written; a file
// that cannot be opened yields an empty string.
std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder that takes no new file while this lives: its write bit taken
// away or, for root (whom permission bits do not stop), made immutable
// where the file system allows it.
class TLockedFolder {
 public:
  // The effective uid decides the method. For root, FLocked is true only if chattr exits with
  // status 0, so on a file system without the immutable flag the destructor does nothing and the
  // caller can skip the test.
  explicit TLockedFolder(fs::path AFolder) : FFolder(std::move(AFolder)), FRoot(::geteuid() == 0) {
    if (FRoot) {
      // The path is wrapped in single quotes for the shell, and chattr's error text is discarded;
      // only the exit status counts.
      FLocked = std::system(("chattr +i '" + FFolder.string() + "' 2>/dev/null").c_str()) == 0;
    } else {
      // Replaces the bits rather than adding to them, so the write bit is gone while listing and
      // entering the folder still work.
      fs::permissions(FFolder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
      FLocked = true;
    }
  }
  // Gives the folder back its write bit, or clears the flag, so the fixture's TearDown can remove
  // it; locals of a test body are destroyed before TearDown runs. Non-root folders get owner_all
  // back, not their earlier bits.
  ~TLockedFolder() {
    if (!FLocked) return;
    if (FRoot) (void)std::system(("chattr -i '" + FFolder.string() + "' 2>/dev/null").c_str());
    else fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::replace);
  }
  // No copies: only one object may restore the folder, and only once.
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;
  bool Locked() const { return FLocked; }

 private:
  fs::path FFolder;
  // Taken once at construction, so the destructor undoes the same kind of lock it set.
  bool FRoot;
  // Stays false when chattr failed, which makes the destructor a no-op.
  bool FLocked = false;
};

// Each test gets a folder under the temp directory named after the process id, so two test
// processes do not share files, and the folder is removed with everything in it afterwards.
class ComponentSave : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("sv_compsave_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  // Truncates any earlier file of that name. The stream is a temporary, so it is flushed and
  // closed at the end of the statement, before the path is returned.
  fs::path Write(const std::string& AName, const std::string& ABytes) {
    std::ofstream(FDir / AName, std::ios::binary) << ABytes;
    return FDir / AName;
  }
  // A file of APages pages enciphered by qpdf (AES-128, user password
  // "user", owner password "owner"); empty without qpdf.
  fs::path Encrypted(int APages) {
    // Without qpdf an empty path comes back, and each caller checks for it and skips.
    if (pdftest::RunShell("qpdf --version >/dev/null 2>&1").Status != 0) return {};
    const fs::path plain = Write("plain.pdf", Pages(APages));
    const fs::path enc = FDir / "enc.pdf";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(0, pdftest::RunShell("qpdf --encrypt user owner 128 --use-aes=y -- " + plain.string() + " " +
                                   enc.string())
                     .Status);
    return enc;
  }
  fs::path FDir;
};

// Uses -1 for a file that does not load, so it cannot be mistaken for a document of 0 pages.
int CountOf(const fs::path& AFile) {
  TvnCustomPDFDocument doc;
  return doc.LoadFromFile(AFile, "") ? doc.GetPageCount() : -1;
}

}  // namespace

// Three targets that no file can be created at must each raise EFileOpenError with an exact
// message and leave the loaded file as it was. A writable target then still saves the edited
// document.
TEST_F(ComponentSave, TargetsThatCannotBeWrittenStayAsTheyWere) {
  const std::string original = Pages(3);
  const fs::path loaded = Write("in.pdf", original);
  const fs::path other = Write("other.pdf", "keep me");
  // A directory with a .pdf name, so the target exists but is not a regular file.
  fs::create_directories(FDir / "folder.pdf");
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(loaded, ""));
  // An edit, so that a later page count of 2 (3 minus 1) shows the edit survived the failed saves.
  doc.DeletePages("1");
  // No name says only that; a place where no file can be made says why.
  struct Case {
    fs::path Target;
    std::string Message;
  };
  // A missing parent folder reports the system's error text, a directory reports that it is not a
  // regular file, and an empty path gives the bare message.
  const Case cases[] = {
      {FDir / "missing" / "out.pdf", "Could not create file: No such file or directory"},
      {FDir / "folder.pdf", "Could not create file: \"" + (FDir / "folder.pdf").string() + "\" is not a regular file"},
      {fs::path(), "Could not create file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target.string());
    try {
      doc.SaveToFile(c.Target, false, false);
      // Reached only if SaveToFile returns normally; FAIL ends the test here.
      FAIL() << "no exception";
    } catch (const EFileOpenError& e) {
      EXPECT_EQ(c.Message, e.what());
    }
  }
  EXPECT_EQ(original, Read(loaded));
  EXPECT_FALSE(fs::exists(FDir / "missing"));
  // Nothing changed in the component: it still saves, once.
  EXPECT_TRUE(doc.IsLoaded());
  // The first save that succeeds; after it the component is no longer loaded, as
  // AfterASaveTheComponentIsNotLoaded shows.
  doc.SaveToFile(other, false, false);
  EXPECT_EQ(2, CountOf(other));
  // Only the target and the loaded file are there: no temporary file is left.
  size_t files = 0;
  // Counts regular files that are not links. Only in.pdf and other.pdf should exist: folder.pdf is
  // a directory and "missing" was never created, so any temporary file would raise the count above
  // 2.
  for (const auto& e : fs::directory_iterator(FDir)) files += e.is_regular_file() && !e.is_symlink();
  EXPECT_EQ(2u, files);
}

// The loaded file as the target, by its own name, through a link or by
// another path: the document is written whole before the file is
// replaced, so a full save holds the changed document and an incremental
// one appends to the very bytes that were loaded; a reload opens the new
// file.
TEST_F(ComponentSave, SavingOverTheLoadedFileReplacesIt) {
  struct Case {
    const char* Name;
    const char* Target;  // the name saved to, in the test's folder
    bool Incremental;
    bool Reload;
  };
  // The target is the loaded file by its own name, through a relative link, or through a path with
  // "..", each with or without incremental save and reload.
  const Case cases[] = {
      {"its name", "in.pdf", false, false},
      {"its name, incremental", "in.pdf", true, false},
      {"a link to it, reloaded", "link.pdf", false, true},
      {"another path, incremental and reloaded", "sub/../in.pdf", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rewritten for every case, since the previous case replaced in.pdf.
    const std::string original = Pages(3);
    const fs::path loaded = Write("in.pdf", original);
    fs::create_directories(FDir / "sub");
    // create_symlink fails if the name already exists, so the link from the previous case is
    // removed first; its relative target resolves inside FDir.
    fs::remove(FDir / "link.pdf");
    fs::create_symlink("in.pdf", FDir / "link.pdf");
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(loaded, ""));
    // Page 2 is rotated and then page 1 is deleted, so the rotated page becomes page 1 of 2; that
    // is why GetPageRotate(1) is 90 and the count is 2.
    doc.RotatePages("2", raCW90);
    doc.DeletePages("1");
    doc.SaveToFile(FDir / c.Target, c.Incremental, c.Reload);
    const std::string saved = Read(loaded);
    // Only an incremental save starts with the loaded bytes unchanged; a full save rewrites from
    // the start, so the prefix differs.
    EXPECT_EQ(c.Incremental, saved.compare(0, original.size(), original) == 0);
    // The link survives as a link, so the save replaced the file it names, not the link.
    EXPECT_TRUE(fs::is_symlink(FDir / "link.pdf"));
    TvnCustomPDFDocument back;
    ASSERT_TRUE(back.LoadFromFile(loaded, ""));
    EXPECT_EQ(2, back.GetPageCount());
    EXPECT_EQ(90, back.GetPageRotate(1));
    EXPECT_EQ(c.Reload, doc.IsLoaded());
    if (c.Reload) {
      EXPECT_EQ(2, doc.GetPageCount());
    }
    // Everything but "sub" is counted: in.pdf and link.pdf must be the only entries.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(FDir)) entries += e.path().filename() != "sub";
    EXPECT_EQ(2u, entries) << "a temporary file is left";
  }
}

// A folder the program may not write into: the save fails and the file
// already there keeps its bytes, with nothing left beside it. Root is not
// stopped by permission bits, so as root the folder is made immutable
// instead, where the file system allows it.
TEST_F(ComponentSave, AFolderThatCannotBeWrittenKeepsItsFile) {
  const fs::path loaded = Write("in.pdf", Pages(2));
  const fs::path folder = FDir / "locked";
  fs::create_directories(folder);
  const fs::path target = folder / "out.pdf";
  std::ofstream(target, std::ios::binary) << "keep me";
  // Locked after out.pdf is written, so the target already exists when the save is tried.
  const TLockedFolder lock(folder);
  if (!lock.Locked()) GTEST_SKIP() << "this file system cannot lock a folder for root";
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(loaded, ""));
  EXPECT_THROW(doc.SaveToFile(target, false, false), EQuillwork);
  EXPECT_EQ("keep me", Read(target));
  // Exactly one entry, out.pdf, so no temporary file was left in the locked folder.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A link in a folder that takes no file, naming a file in one that does:
// the file it names is replaced (its folder is the one that must take the
// temporary file), the link stays.
TEST_F(ComponentSave, ALinkInALockedFolderSavesIntoTheFolderOfItsFile) {
  const fs::path loaded = Write("in.pdf", Pages(2));
  const fs::path locked = FDir / "locked", open = FDir / "open";
  fs::create_directories(locked);
  fs::create_directories(open);
  std::ofstream(open / "out.pdf", std::ios::binary) << "old";
  // An absolute link target, so the link resolves into the writable folder.
  fs::create_symlink(open / "out.pdf", locked / "out.pdf");
  const TLockedFolder lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this file system cannot lock a folder for root";
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(loaded, ""));
  doc.DeletePages("1");
  doc.SaveToFile(locked / "out.pdf", false, false);
  EXPECT_TRUE(fs::is_symlink(locked / "out.pdf"));
  // 1 page: 2 loaded minus the one deleted.
  EXPECT_EQ(1, CountOf(open / "out.pdf"));
  // Only out.pdf remains in the open folder, so the temporary file written there was moved into
  // place.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(open), fs::directory_iterator()));
}

TEST_F(ComponentSave, AfterASaveTheComponentIsNotLoaded) {
  const fs::path in = Write("in.pdf", Pages(3));
  // Declared first: the component tells its handler when it goes.
  std::vector<std::string> status;
  std::vector<uint32_t> messages;
  TvnCustomPDFDocument doc;
  doc.OnStatusMessage = [&](TvnCustomPDFDocument*, const std::string& AText) { status.push_back(AText); };
  doc.OnLinkedControlMessage = [&](TvnCustomPDFDocument*, uint32_t AMsg) { messages.push_back(AMsg); };
  ASSERT_TRUE(doc.LoadFromFile(in, ""));
  const fs::path out = FDir / "out.pdf";
  doc.SaveToFile(out, false, false);
  // Exactly two status texts, the first naming the target path.
  EXPECT_EQ((std::vector<std::string>{"Saving File " + out.string(), "Save Complete"}), status);
  // One message when the load finishes and one when the save closes the document.
  EXPECT_EQ((std::vector<uint32_t>{kMsgDocumentLoaded, kMsgDocumentClosed}), messages);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(0, doc.GetPageCount());
  // The target of the last save stays readable after the document is closed.
  EXPECT_EQ(out, doc.OutputFileName());
  // Operations act as on an unloaded component; a second save raises and
  // leaves the first one's file alone.
  EXPECT_THROW(doc.DeletePages("1"), EInvalidPageError);
  const std::string first = Read(out);
  // A second save raises whether the target is the same file or a new one; neither write happens.
  EXPECT_THROW(doc.SaveToFile(out, false, false), vnPDFUtils::EPDFException);
  EXPECT_THROW(doc.SaveToFile(FDir / "second.pdf", false, false), vnPDFUtils::EPDFException);
  EXPECT_EQ(first, Read(out));
  EXPECT_FALSE(fs::exists(FDir / "second.pdf"));
  // Still 3 pages, because nothing was edited before the first save.
  EXPECT_EQ(3, CountOf(out));
}

TEST_F(ComponentSave, AutoReloadLoadsTheSavedFile) {
  const fs::path in = Write("in.pdf", Pages(3));
  std::vector<uint32_t> messages;
  TvnCustomPDFDocument doc;
  doc.OnLinkedControlMessage = [&](TvnCustomPDFDocument*, uint32_t AMsg) { messages.push_back(AMsg); };
  ASSERT_TRUE(doc.LoadFromFile(in, ""));
  doc.DeletePages("2");
  // The third argument asks for a reload of the file just written.
  doc.SaveToFile(FDir / "out.pdf", false, true);
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(2, doc.GetPageCount());
  // After the reload the file name is the saved file, not in.pdf.
  EXPECT_EQ(FDir / "out.pdf", doc.FileName());
  // The load, the reload (a load of its own) and the save's own message.
  EXPECT_EQ((std::vector<uint32_t>{kMsgDocumentLoaded, kMsgDocumentLoaded, kMsgDocumentLoaded}), messages);
  // The reloaded document saves again.
  doc.DeletePages("1");
  doc.SaveToFile(FDir / "again.pdf", false, false);
  // 1 page: the reloaded 2 minus the one deleted.
  EXPECT_EQ(1, CountOf(FDir / "again.pdf"));
}

TEST_F(ComponentSave, IncrementalSaveKeepsTheOriginalBytesInFront) {
  const std::string original = Pages(2);
  const fs::path in = Write("in.pdf", original);
  struct Case {
    bool Incremental;
    bool KeepsPrefix;
  };
  // Incremental must keep the loaded bytes in front; a full save must not.
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(in, ""));
    doc.RotatePages("1", raCW90);
    const fs::path out = FDir / (c.Incremental ? "inc.pdf" : "full.pdf");
    doc.SaveToFile(out, c.Incremental, false);
    const std::string bytes = Read(out);
    EXPECT_EQ(c.KeepsPrefix, bytes.compare(0, original.size(), original) == 0) << c.Incremental;
    TvnCustomPDFDocument back;
    ASSERT_TRUE(back.LoadFromFile(out, ""));
    // Both kinds of save carry the rotation.
    EXPECT_EQ(90, back.GetPageRotate(1));
  }
}

// SaveChanges writes back to the loaded file. With the setup dialog switched on, the handler is
// never called (dialogs stays 0) and the setting stays on. The handler answers 2, which cancels a
// save in CancelInTheSettingsDialogWritesNothing, so a call would have left 3 pages.
TEST_F(ComponentSave, SaveChangesReplacesTheLoadedFile) {
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload);
    // Rewritten on each pass, since the previous pass replaced in.pdf.
    const fs::path in = Write("in.pdf", Pages(3));
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(in, ""));
    doc.DeletePages("3");
    doc.SetShowSetupDialog(true);
    int dialogs = 0;
    // The comma expression counts the call, then returns 2.
    doc.OnSetupDialog = [&](TvnCustomPDFDocument*) { return ++dialogs, 2; };
    doc.SaveChanges(reload);
    EXPECT_EQ(0, dialogs);
    EXPECT_TRUE(doc.ShowSetupDialog());
    EXPECT_EQ(2, CountOf(in));
    EXPECT_EQ(reload, doc.IsLoaded());
    EXPECT_EQ(reload ? 2 : 0, doc.GetPageCount());
    // Without a reload the component forgets the file name and the path is empty.
    EXPECT_EQ(reload ? in : fs::path(), doc.FileName());
  }
}

// A document loaded from a stream has no file: SaveChanges(false) writes nothing and keeps it
// loaded, while SaveChanges(true) saves and reloads from the new bytes.
TEST_F(ComponentSave, SaveChangesOfAStream) {
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pages(3), ""));
  doc.DeletePages("1");
  doc.SaveChanges(false);  // saves nothing
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(2, doc.GetPageCount());
  doc.SaveChanges(true);  // saved and reloaded from the new bytes
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(2, doc.GetPageCount());
  // The reloaded model can still be edited: 2 pages minus 1.
  doc.DeletePages("1");
  EXPECT_EQ(1, doc.GetPageCount());
}

// The setup dialog handler receives the component as sender. Answer 2 cancels and leaves both the
// target and the loaded state alone; answer 1 lets the save write 2 pages.
TEST_F(ComponentSave, CancelInTheSettingsDialogWritesNothing) {
  const fs::path in = Write("in.pdf", Pages(2));
  const fs::path out = Write("out.pdf", "previous");
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(in, ""));
  doc.SetShowSetupDialog(true);
  int answer = 2;
  doc.OnSetupDialog = [&](TvnCustomPDFDocument* ASender) {
    EXPECT_EQ(&doc, ASender);
    return answer;
  };
  doc.SaveToFile(out, false, false);
  EXPECT_EQ("previous", Read(out));
  EXPECT_TRUE(doc.IsLoaded());
  answer = 1;
  doc.SaveToFile(out, false, false);
  EXPECT_EQ(2, CountOf(out));
}

// A fresh memory stream is at position 0, so the header must be at offset 0, and the bytes load
// back as 2 pages.
TEST_F(ComponentSave, SaveToStreamWritesAtThePosition) {
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pages(2), ""));
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  const std::string bytes = out->GetMemStore()->Data();
  ASSERT_EQ(0u, bytes.find("%PDF-1."));
  TvnCustomPDFDocument back;
  ASSERT_TRUE(back.LoadFromStream(bytes, ""));
  EXPECT_EQ(2, back.GetPageCount());
  // Without a document model nothing is written.
  TvnCustomPDFDocument none;
  RefPtr<TvnMemoryStream> empty = TvnMemoryStream::Create();
  none.SaveToStream(RefPtr<TvnBaseStream>(empty), false);
  EXPECT_TRUE(empty->GetMemStore()->Data().empty());
  // With no document model, SaveToFile neither raises nor creates the file.
  none.SaveToFile(FDir / "none.pdf", false, false);
  EXPECT_FALSE(fs::exists(FDir / "none.pdf"));
}

// ---- Information and settings ----

TEST_F(ComponentSave, InfoTextsAreStoredAsUtf16AndReadBack) {
  // An info dictionary as object 4, named from the trailer: Title as a one-byte literal, Author as
  // hex UTF-16 behind its byte-order mark, and Subject as plain ASCII.
  const std::string withInfo =
      pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                         "<< /Title (Caf\xE9) /Author <FEFF004A00F60072006700200440> /Subject (plain) >>"},
                        "/Info 4 0 R");
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(withInfo, ""));
  TvnPDFInfo* info = doc.DocInfo();
  ASSERT_NE(nullptr, info);
  // The same pointer on each call: the component keeps one info object.
  EXPECT_EQ(info, doc.DocInfo());
  EXPECT_EQ(u"Caf\u00E9", info->GetTitle());
  EXPECT_EQ(u"J\u00F6rg \u0440", info->GetAuthor());
  EXPECT_EQ(u"plain", info->GetSubject());
  EXPECT_EQ(u"", info->GetKeywords());

  info->SetTitle(u"AB");
  // Six bytes: the FE FF mark, then two big-endian UTF-16 units.
  EXPECT_EQ(std::string("\xFE\xFF\0A\0B", 6), info->RawValue("Title"));
  EXPECT_EQ(u"AB", info->GetTitle());  // read after the set: the new text
  info->SetKeywords(u"\u65E5\u672C");
  EXPECT_EQ(u"\u65E5\u672C", info->GetKeywords());
  // Dates are stored as given, even when they do not parse.
  info->SetCreationDate("not a date \xE9");
  EXPECT_EQ("not a date \xE9", info->RawValue("CreationDate"));
  info->SetModDate("D:20190305140709");
  // Shown as day/month/year followed by hour:minute:second, without leading zeros:
  // "D:20190305140709" becomes "5/3/2019" plus "14:7:9".
  EXPECT_EQ("5/3/201914:7:9", info->GetModDate());

  const fs::path out = FDir / "info.pdf";
  doc.SaveToFile(out, false, false);
  const std::string saved = Read(out);
  // The saved file holds the title in its hex UTF-16 form.
  EXPECT_NE(std::string::npos, saved.find("<FEFF00410042>")) << "Title not stored as UTF-16 hex";
  TvnCustomPDFDocument back;
  ASSERT_TRUE(back.LoadFromFile(out, ""));
  EXPECT_EQ(u"AB", back.DocInfo()->GetTitle());
  EXPECT_EQ(u"J\u00F6rg \u0440", back.DocInfo()->GetAuthor());
  EXPECT_EQ(u"\u65E5\u672C", back.DocInfo()->GetKeywords());
}

TEST_F(ComponentSave, InfoTextsWithoutAMarkArePDFDocEncoding) {
  // "Price \u2013 5\u20AC \u201Cok\u201D" as PDFDocEncoding bytes (other
  // readers' reading; as Windows-1252 they would show an ellipsis, a blank
  // and a Z with caron), as hex digits, and UTF-8 behind its mark.
  const std::string withInfo =
      pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                         "<< /Title (Price \205 5\240 \215ok\216) /Author <8518> "
                         "/Subject (\357\273\277\342\200\223) >>"},
                        "/Info 4 0 R");
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(withInfo, ""));
  TvnPDFInfo* info = doc.DocInfo();
  ASSERT_NE(nullptr, info);
  // Each row pairs a getter, as a pointer to a member function, with the text it must return.
  const struct {
    std::u16string (TvnPDFInfo::*Get)() const;
    std::u16string Expected;
  } cases[] = {{&TvnPDFInfo::GetTitle, u"Price \u2013 5\u20AC \u201Cok\u201D"},
               {&TvnPDFInfo::GetAuthor, u"\u2013\u02D8"},
               {&TvnPDFInfo::GetSubject, u"\u2013"}};
  for (const auto& c : cases) EXPECT_EQ(c.Expected, (info->*c.Get)());
}

// A component that never loaded answers empty values, and its setters neither act nor raise. A
// copy of a loaded component's info follows that component's document: after Reset it reads empty
// and ignores sets.
TEST_F(ComponentSave, InfoKeptAcrossResetReadsEmpty) {
  TvnCustomPDFDocument none;
  EXPECT_EQ(nullptr, none.DocInfo());
  EXPECT_EQ("", none.GetXMLMetaData());
  EXPECT_EQ(0u, none.GetDocumentHash());
  none.SetPageMode(pmUseThumbs);  // nothing to set, nothing raised
  none.SetPDFVersion(pvPDF16);

  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pages(1), ""));
  TvnPDFInfo* info = doc.DocInfo();
  info->SetTitle(u"T");
  // Copied after SetTitle, so the copy starts by reading "T".
  TvnPDFInfo kept = *info;
  EXPECT_EQ(u"T", kept.GetTitle());
  doc.Reset();
  EXPECT_EQ(u"", kept.GetTitle());
  kept.SetTitle(u"ignored");
  EXPECT_EQ(u"", kept.GetTitle());
}

TEST_F(ComponentSave, VersionPageModeAndLayoutReachTheFile) {
  struct Case {
    TvnPageMode Mode;
    const char* Name;
  };
  // Each page mode must appear as its /PageMode name in the saved file.
  const std::vector<Case> cases = {{pmUseOutlines, "/PageMode /UseOutlines"},
                                   {pmUseThumbs, "/PageMode /UseThumbs"},
                                   {pmFullScreen, "/PageMode /FullScreen"},
                                   {pmUseAttachments, "/PageMode /UseAttachments"},
                                   {pmUseOC, "/PageMode /UseOC"}};
  for (const Case& c : cases) {
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Pages(1), ""));
    doc.SetPageMode(c.Mode);
    doc.SetPageLayout(plTwoColumnLeft);
    doc.SetPDFVersion(pvPDF15);
    EXPECT_EQ(c.Mode, doc.GetPageMode());
    // The same file is used by every case, overwritten each time.
    const fs::path out = FDir / "mode.pdf";
    doc.SaveToFile(out, false, false);
    const std::string saved = Read(out);
    // The version set decides the header, at offset 0.
    EXPECT_EQ(0u, saved.find("%PDF-1.5"));
    EXPECT_NE(std::string::npos, saved.find(c.Name)) << c.Name;
    EXPECT_NE(std::string::npos, saved.find("/PageLayout /TwoColumnLeft"));
  }
}

TEST_F(ComponentSave, DocumentHashIsMurmurHash2OfTheLoadedBytes) {
  if (pdftest::RunShell("python3 -c 'pass'").Status != 0) GTEST_SKIP() << "python3 missing";
  // Lengths 0..3 past a multiple of four reach every tail branch.
  std::vector<fs::path> files;
  std::string args;
  // Adds pages % 4 spaces: 1 for 1 page, 2 for 2, 3 for 3, none for 4 and 1 for 5.
  for (int pages : {1, 2, 3, 4, 5}) {
    std::string bytes = Pages(pages);
    for (int pad = 0; pad < pages % 4; ++pad) bytes += ' ';
    files.push_back(Write("hash" + std::to_string(pages) + ".pdf", bytes));
    args += " " + files.back().string();
  }
  // A plain reading of MurmurHash2 (32-bit) in Python, one line per file.
  const std::string script =
      "import sys\n"
      "for f in sys.argv[1:]:\n"
      " d=open(f,'rb').read(); m=0x5bd1e995; n=len(d); h=(0x9747B28C ^ n) & 0xffffffff; i=0\n"
      " while n-i>=4:\n"
      "  k=int.from_bytes(d[i:i+4],'little'); k=(k*m)&0xffffffff; k^=k>>24; k=(k*m)&0xffffffff\n"
      "  h=((h*m)&0xffffffff)^k; i+=4\n"
      " r=n-i\n"
      " if r==3: h^=d[i+2]<<16\n"
      " if r>=2: h^=d[i+1]<<8\n"
      " if r>=1:\n"
      "  h^=d[i]; h=(h*m)&0xffffffff\n"
      " h^=h>>13; h=(h*m)&0xffffffff; h^=h>>15\n"
      " print(h)\n";
  // Written once and run once over all the files; each printed line belongs to the file at the
  // same position in "files".
  std::ofstream(FDir / "murmur.py") << script;
  std::istringstream expected(pdftest::RunShell("python3 " + (FDir / "murmur.py").string() + args).Out);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(file, ""));
    const uint32_t hash = doc.GetDocumentHash();
    // Compared as decimal text, the form Python prints.
    EXPECT_EQ(line, std::to_string(hash));
    // A second call gives the same value.
    EXPECT_EQ(hash, doc.GetDocumentHash());
    TvnCustomPDFDocument again;
    ASSERT_TRUE(again.LoadFromStream(Read(file), ""));
    // A load from the same bytes in a stream gives the same hash as the load from the file.
    EXPECT_EQ(hash, again.GetDocumentHash());
    doc.Reset();
    // After Reset there are no bytes, and the hash is 0.
    EXPECT_EQ(0u, doc.GetDocumentHash());
  }
}

// Saving keeps the loaded protection, so the user password is still needed. Once new passwords are
// set, only those open the file and the old user password fails.
TEST_F(ComponentSave, AnEncryptedDocumentKeepsItsProtectionUnlessNewPasswordsAreSet) {
  const fs::path enc = Encrypted(2);
  if (enc.empty()) GTEST_SKIP() << "qpdf missing";
  // Counts a load failure, an exception or an empty document as "does not open".
  auto opens = [](const fs::path& AFile, const std::string& APassword) {
    TvnCustomPDFDocument doc;
    try {
      return doc.LoadFromFile(AFile, APassword) && doc.GetPageCount() > 0;
    } catch (const std::exception&) {
      return false;
    }
  };
  {
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(enc, "user"));
    doc.DeletePages("1");
    doc.SaveToFile(FDir / "kept.pdf", false, false);
    EXPECT_FALSE(opens(FDir / "kept.pdf", ""));
    EXPECT_TRUE(opens(FDir / "kept.pdf", "user"));
  }
  {
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(enc, "user"));
    doc.Encryption().SetEnabled(true);
    doc.Encryption().SetUserPassword(u"fresh");
    doc.Encryption().SetOwnerPassword(u"boss");
    doc.SaveToFile(FDir / "new.pdf", false, false);
    EXPECT_FALSE(opens(FDir / "new.pdf", ""));
    EXPECT_FALSE(opens(FDir / "new.pdf", "user"));
    EXPECT_TRUE(opens(FDir / "new.pdf", "fresh"));
  }
}

TEST_F(ComponentSave, ReloadAfterASaveOpensWithTheDocumentsPassword) {
  const fs::path enc = Encrypted(3);
  if (enc.empty()) GTEST_SKIP() << "qpdf missing";
  struct Case {
    const char* Name;
    const char* Password;
    bool NewPasswords;  // the save applies new protection ("fresh" / "boss")
    bool Owner;         // the reloaded document is its owner's
  };
  // Each password is tried both with the loaded protection kept and with new protection applied.
  const Case cases[] = {
      {"user password", "user", false, false},
      {"owner password", "owner", false, true},
      {"user password, new protection", "user", true, false},
      {"owner password, new protection", "owner", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deletes page 1 and, when the case asks for it, turns on new protection with the passwords
    // "fresh" and "boss".
    auto prepare = [&](TvnCustomPDFDocument& ADoc) {
      ADoc.DeletePages("1");
      if (!c.NewPasswords) return;
      ADoc.Encryption().SetEnabled(true);
      ADoc.Encryption().SetUserPassword(u"fresh");
      ADoc.Encryption().SetOwnerPassword(u"boss");
    };
    // A fresh copy for each case, because SaveChanges replaces work.pdf.
    fs::copy_file(enc, FDir / "work.pdf", fs::copy_options::overwrite_existing);
    {
      TvnCustomPDFDocument doc;
      ASSERT_TRUE(doc.LoadFromFile(FDir / "work.pdf", c.Password));
      prepare(doc);
      // The reload must reopen the replaced file with the right password: 2 pages, and owner
      // status as the case expects, whether or not new protection was applied.
      EXPECT_NO_THROW(doc.SaveChanges(true));
      EXPECT_TRUE(doc.IsLoaded());
      EXPECT_EQ(2, doc.GetPageCount());
      EXPECT_EQ(c.Owner, doc.GetIsOwner());
    }
    {
      TvnCustomPDFDocument doc;
      // Loaded from the untouched encrypted file and saved elsewhere with reload, so the reload
      // opens out.pdf.
      ASSERT_TRUE(doc.LoadFromFile(enc, c.Password));
      prepare(doc);
      EXPECT_NO_THROW(doc.SaveToFile(FDir / "out.pdf", false, true));
      EXPECT_TRUE(doc.IsLoaded());
      EXPECT_EQ(2, doc.GetPageCount());
      EXPECT_EQ(c.Owner, doc.GetIsOwner());
      // The reloaded document saves again.
      doc.DeletePages("1");
      EXPECT_NO_THROW(doc.SaveChanges(true));
      // 1 page, after the reloaded 2 lost one.
      EXPECT_EQ(1, doc.GetPageCount());
    }
    {
      TvnCustomPDFDocument doc;
      // Loaded from bytes with the password, so SaveChanges(true) reloads from the new bytes
      // instead of a file.
      ASSERT_TRUE(doc.LoadFromStream(Read(enc), c.Password));
      prepare(doc);
      EXPECT_NO_THROW(doc.SaveChanges(true));
      EXPECT_TRUE(doc.IsLoaded());
      EXPECT_EQ(2, doc.GetPageCount());
    }
  }
}
