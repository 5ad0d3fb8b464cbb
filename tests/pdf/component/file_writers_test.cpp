// The toolkit's file writers write every name a folder takes: the
// temporary file beside the target keeps within the file-name limit
// however long the target's name is; a failure names the file once.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_safe_file.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Saves a 2 x 2 bitmap to AFile.
void WriteBitmap(const fs::path& AFile) {
  TvnBitmap bitmap;
  bitmap.SetWidth(2);
  bitmap.SetHeight(2);
  bitmap.Canvas();
  bitmap.SaveToFile(AFile);
}

TEST(FileWriters, ANameAtTheFolderLimitIsWritten) {
  std::string base = (fs::temp_directory_path() / "sv_long_names_XXXXXX").string();
  ASSERT_NE(nullptr, ::mkdtemp(base.data()));
  const fs::path dir = base;
  const std::string name(255 - 4, 'x');
  struct Case {
    const char* Writer;
    std::string Ext;
    std::function<void(const fs::path&)> Write;
  };
  const Case cases[] = {
      {"WriteFileAtomically", ".bin", [](const fs::path& AFile) { WriteFileAtomically(AFile, "bytes"); }},
      {"TvnWideStringList::SaveToFile", ".txt",
       [](const fs::path& AFile) {
         TvnWideStringList lines;
         lines.Add(u"line");
         lines.SaveToFile(AFile.string());
       }},
      {"TvnBitmap::SaveToFile", ".bmp",
       WriteBitmap},
      {"TvnPDBaseDoc::SaveDocument", ".pdf",
       [&](const fs::path& AFile) {
         std::ofstream(dir / "in.pdf", std::ios::binary) << pdftest::BuildPdf(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
         TvnPDBaseDoc doc;
         doc.LoadDocument(dir / "in.pdf", "");
         doc.SaveDocument(AFile);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Writer);
    const fs::path file = dir / (name + c.Ext);
    // Twice: a new file, then one replaced.
    for (int round = 0; round < 2; ++round) {
      EXPECT_NO_THROW(c.Write(file));
      EXPECT_FALSE(Read(file).empty());
    }
  }
  // Nothing but the files written (and the model's input) is left.
  EXPECT_EQ(5, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  fs::remove_all(dir);
}

// The reason of a failure follows a message that names the file: a fault
// of the file itself is told in the system's words, a fault of the file a
// link names gives that file's name.
TEST(FileWriters, AFailureNamesTheFileOnce) {
  std::string base = (fs::temp_directory_path() / "sv_write_fails_XXXXXX").string();
  ASSERT_NE(nullptr, ::mkdtemp(base.data()));
  const fs::path dir = base;
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));
  ASSERT_EQ(0, ::mkfifo((dir / "other").c_str(), 0644));
  fs::create_symlink("other", dir / "link");
  std::ofstream(dir / "plain") << "old";
  const struct {
    const char* Writer;
    std::function<void(const fs::path&)> Write;
  } writers[] = {
      {"WriteFileAtomically", [](const fs::path& AFile) { WriteFileAtomically(AFile, "bytes"); }},
      {"TvnBitmap::SaveToFile",
       WriteBitmap},
  };
  const struct {
    fs::path File;
    std::string Reason;
  } targets[] = {
      {dir / "fifo", "Not a regular file"},
      {dir / "plain" / "f", std::strerror(ENOTDIR)},
      {dir / "link", "\"" + (dir / "other").string() + "\" is not a regular file"},
  };
  for (const auto& w : writers) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(w.Writer) + " " + t.File.string());
      std::string message;
      try {
        w.Write(t.File);
      } catch (const std::exception& e) {
        message = e.what();
      }
      ASSERT_FALSE(message.empty());
      size_t names = 0;
      for (size_t at = message.find(t.File.string()); at != std::string::npos;
           at = message.find(t.File.string(), at + 1))
        ++names;
      EXPECT_EQ(1u, names) << message;
      EXPECT_NE(std::string::npos, message.find(t.Reason)) << message;
    }
  }
  EXPECT_EQ(4, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  fs::remove_all(dir);
}

}  // namespace
