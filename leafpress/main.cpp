// Leafpress: renders the pages of a PDF file into BMP files at 150 dpi, one
// file per page named "Page" + number + ".bmp".
//
//   leafpress PdfFile.pdf [Page] [outpath]
//
// The second argument is an existing folder (the output folder) or a page
// number (below 0: every page); the third is the output folder when it
// names an existing one. Without either, the bitmaps land beside the PDF.
// Exit code 1 after an argument error, 0 otherwise (also when a page or the
// whole document failed: the caller looks for the bitmap file). A page that
// failed, or was drawn with errors (its bitmap is still written), gets a
// "Leafpress Error : " line.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_types.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration for the life of the process; the leak
// checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

constexpr int kDpi = 150;

void WriteLine(const std::string& AText) {
  std::fwrite(AText.data(), 1, AText.size(), stdout);
  std::fputc('\n', stdout);
}

[[noreturn]] void ErrorExit(const std::string& AMessage) {
  WriteLine(AMessage);
  WriteLine("Syntaxe : leafpress PdfFile.pdf [Page] [outpath]");
  std::fflush(stdout);
  std::exit(1);
}

bool IsFolder(const std::string& APath) {
  std::error_code ec;
  return !APath.empty() && std::filesystem::is_directory(APath, ec);
}

std::string WithDelimiter(std::string APath) {
  if (APath.empty() || APath.back() != '/') APath += '/';
  return APath;
}

// Decimal with an optional sign, the whole text, 32 bits.
int32_t ToInteger(const std::string& AText) {
  const char* first = AText.data();
  const char* last = first + AText.size();
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last)
    ErrorExit("'" + AText + "' is not a valid integer value");
  return value;
}

// The folder part of a file name, with its delimiter; empty without one.
std::string FolderOf(const std::string& AFileName) {
  const size_t slash = AFileName.rfind('/');
  return slash == std::string::npos ? std::string() : AFileName.substr(0, slash + 1);
}

void RenderPageToBitmap(TvnPDFDocument& ADocument, int32_t APage, const std::string& AFolder) {
  try {
    std::unique_ptr<TvnBitmap> bitmap = ADocument.GetBitmap(APage, kDpi, kDpi, 0);
    if (bitmap) bitmap->SaveToFile(AFolder + "Page" + std::to_string(APage) + ".bmp");
    // The bitmap holds what could be drawn; the caller learns that the
    // page is not whole.
    if (const int errors = ADocument.LastPageErrors(); errors > 0)
      WriteLine("Leafpress Error : Page " + std::to_string(APage) + " drawn with " + std::to_string(errors) +
                " error(s): " + ADocument.LastPageError());
  } catch (const std::exception& e) {
    WriteLine(std::string("Leafpress Error : ") + e.what());
  }
}

std::string ClassNameOf(const std::exception& AError) {
  if (auto* q = dynamic_cast<const EQuillwork*>(&AError)) return q->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&AError)) return "EOutOfMemory";
  return "Exception";
}

}  // namespace

int main(int argc, char* argv[]) {
  // A bitmap that would pass the file size limit fails with its reason,
  // told as every failed page is told, instead of the signal ending the
  // program with its temporary file left in the folder.
  IgnoreFileSizeSignal();
  WriteLine("Leafpress Version 0.9");
  if (argc < 2) ErrorExit("Wrong number of parameters");
  const std::string fileName = argv[1];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) ErrorExit("File not found : " + fileName);
  try {
    auto document = std::make_unique<TvnPDFDocument>();
    document->LoadFromFile(fileName, std::string());
    const int32_t pageCount = document->GetPageCount();
    int32_t requested = -1;
    std::string folder;
    bool folderSet = false;
    if (argc > 2) {
      if (IsFolder(argv[2])) {
        folder = WithDelimiter(argv[2]);
        folderSet = true;
      } else {
        requested = ToInteger(argv[2]);
      }
    }
    if (argc > 3 && IsFolder(argv[3])) {
      folder = WithDelimiter(argv[3]);
      folderSet = true;
    }
    if (!folderSet) folder = FolderOf(fileName);
    for (int32_t n = 1; n <= pageCount; ++n) {
      if (requested >= 0 && requested != n) continue;
      WriteLine("Generating Page " + std::to_string(n));
      std::fflush(stdout);
      RenderPageToBitmap(*document, n, folder);
    }
  } catch (const std::exception& e) {
    WriteLine(ClassNameOf(e) + ": " + e.what());
  }
  std::fflush(stdout);
  return 0;
}
