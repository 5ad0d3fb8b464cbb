// pdf_probe commands of the document's file copy, its image export and the
// component's search and replace:
//   xobjects FILE PAGE DIR
//                    per image XObject the page's resources name, form
//                    XObjects descended into, in the order met:
//                      name  format  width  height
//                    (format jpeg, pbm or bmp as TvnPDImage's
//                    SaveToStream(Stream, true, OutFormat) reports it);
//                    each written into DIR as NAME.jpg, .pbm or .bmp, the
//                    names of nested images joined to their forms' by "_";
//                    NAME (as the record gives it) is cut to fit the file
//                    name limit and, where two images would share it,
//                    gets "_2", "_3"...; a write that fails stops the
//                    command with an error ("cannot write FILE: " and the
//                    reason); an image that cannot be decoded is left out
//                    (no record, no file) and, once the others are
//                    written, told as the error ("NAME: " and the reason
//                    of the first such image, exit 1)
//   copy IN OUT [--changes]
//                    the document's CopyToFile: without --changes a
//                    byte-for-byte copy of IN, with it a full save
//   replace IN OUT TEXT NEW [--page N]
//                    the component's SearchAndReplace from page N (1 by
//                    default): each hit painted over and NEW (tagged text)
//                    written in its place; prints the number of hits, then
//                    saves OUT; a page the search could not read is an
//                    error ("page N: " and its first drawing error), and
//                    nothing is saved
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

// Forms inside forms followed at most this deep.
constexpr int kMaxFormDepth = 16;
// Bytes of one file name (NAME_MAX of the usual file systems).
constexpr size_t kMaxFileName = 255;

// A resource name as a file name: separators and control characters
// become "_", so that nothing is written outside the folder.
std::string FileNamePart(const std::string& AName) {
  std::string out = AName.empty() ? std::string("_") : AName;
  for (char& c : out)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) c = '_';
  if (out == "." || out == "..") out = "_";
  return out;
}

// AName cut to at most ABytes bytes, not inside a UTF-8 sequence.
std::string CutName(const std::string& AName, size_t ABytes) {
  if (AName.size() <= ABytes) return AName;
  size_t end = ABytes;
  while (end > 0 && (static_cast<unsigned char>(AName[end]) & 0xC0) == 0x80) --end;
  return AName.substr(0, end);
}

struct TXObjectWalk {
  std::filesystem::path Dir;
  std::set<const TvnPDElement*> InProgress;  // resources being walked
  std::set<std::string> Used;                // file names given so far
  std::string ImageError;                    // of the first image left out; empty when none was

  // A file name for AName with AExt no other image of this run has, within
  // the file name limit.
  std::string FileStem(const std::string& AName, const std::string& AExt) {
    for (int n = 1;; ++n) {
      const std::string suffix = n == 1 ? std::string() : "_" + std::to_string(n);
      const std::string stem = CutName(AName, kMaxFileName - AExt.size() - suffix.size()) + suffix;
      if (Used.insert(stem + AExt).second) return stem;
    }
  }

  void Walk(TvnPDResource* ARes, const std::string& APrefix, int ADepth) {
    if (!ARes || ADepth > kMaxFormDepth || !InProgress.insert(ARes).second) return;
    for (int32_t i = 0, n = ARes->GetXObjectCount(); i < n; ++i) {
      TvnPDXObject* x = ARes->GetXObject(i);
      if (!x) continue;
      const std::string name = APrefix + FileNamePart(x->TagName());
      if (x->IsImage()) {
        Write(static_cast<TvnPDImage*>(x), name);
      } else if (x->IsForm()) {
        Walk(dynamic_cast<TvnPDResource*>(static_cast<TvnPDForm*>(x)->GetResources()), name + "_", ADepth + 1);
      }
    }
    InProgress.erase(ARes);
  }

  void Write(TvnPDImage* AImage, const std::string& AName) {
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    TvnOutFormat format = ofBMP;
    try {
      AImage->SaveToStream(out.get(), true, format);
    } catch (const ExImageError& e) {
      // The other images are still exported; the command fails at the end.
      if (ImageError.empty()) ImageError = AName + ": " + e.what();
      return;
    }
    const char* kind = format == ofJPEG ? "jpeg" : format == ofPBM ? "pbm" : "bmp";
    const char* ext = format == ofJPEG ? ".jpg" : format == ofPBM ? ".pbm" : ".bmp";
    const std::string& data = out->GetMemStore()->Data();
    const std::string stem = FileStem(AName, ext);
    const std::filesystem::path file = Dir / (stem + ext);
    probe::WriteOutputFile(file, data);
    probe::PrintRecord({probe::Field(stem), kind, std::to_string(AImage->GetWidth()),
                        std::to_string(AImage->GetHeight())});
  }
};

int XObjects(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 3) throw probe::TUsageError{};
  const int page = probe::PageArg(AArgs[1]);
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDPage* p = page <= doc.GetPageCount() ? doc.GetPage(page) : nullptr;
  if (!p) throw vnPDFUtils::EPDFException("Invalid page number (" + std::to_string(page) + ")");
  TXObjectWalk walk;
  walk.Dir = std::filesystem::path(AArgs[2]);
  std::filesystem::create_directories(walk.Dir);
  walk.Walk(p->GetResource(), "", 0);
  if (walk.ImageError.empty()) return 0;
  std::fprintf(stderr, "error: %s\n", walk.ImageError.c_str());
  return 1;
}

int Copy(probe::TProbeArgs& AArgs) {
  const bool changes = AArgs.TakeFlag("changes");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  doc.CopyToFile(std::filesystem::path(AArgs[1]), changes);
  return 0;
}

int Replace(probe::TProbeArgs& AArgs) {
  std::string pageText = "1";
  AArgs.TakeOption("page", pageText);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 4) throw probe::TUsageError{};
  const int page = probe::PageArg(pageText);
  TvnPDFDocument doc;
  const std::string password = AArgs.Password();
  doc.OnPassword = [password](TvnCustomPDFDocument*, std::string& APassword, bool& AContinue, int32_t ATries) {
    APassword = password;
    AContinue = ATries == 0;
  };
  if (!doc.LoadFromFile(std::filesystem::path(AArgs[0]), password))
    throw vnPDFUtils::EPDFException("The password does not open the document");
  if (page > doc.GetPageCount()) throw vnPDFUtils::EPDFException("Invalid page number (" + pageText + ")");
  const int32_t count = doc.SearchAndReplace(probe::Utf16(AArgs[2]), probe::Utf16(AArgs[3]), page, 0);
  // A page the search could not read was not replaced in: nothing is saved.
  if (!doc.PageReadErrors().empty()) {
    const auto& [errorPage, error] = *doc.PageReadErrors().begin();
    throw vnPDFUtils::EPDFException("page " + std::to_string(errorPage) + ": " + error);
  }
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("%d\n", count);
  return 0;
}

const probe::TProbeRegistrar kXObjects("xobjects", "xobjects FILE PAGE DIR", XObjects);
const probe::TProbeRegistrar kCopy("copy", "copy IN OUT [--changes]", Copy);
const probe::TProbeRegistrar kReplace("replace", "replace IN OUT TEXT NEW [--page N]", Replace);

}  // namespace
