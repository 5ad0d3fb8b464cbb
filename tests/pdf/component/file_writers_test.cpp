// The toolkit's file writers write every name a folder takes: the
// temporary file beside the target keeps within the file-name limit
// however long the target's name is.
#include <unistd.h>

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
       [](const fs::path& AFile) {
         TvnBitmap bitmap;
         bitmap.SetWidth(2);
         bitmap.SetHeight(2);
         bitmap.Canvas();
         bitmap.SaveToFile(AFile);
       }},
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

}  // namespace
