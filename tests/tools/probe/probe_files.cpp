// pdf_probe commands over embedded files:
//   attachments FILE [--save DIR]
//                    per embedded file (the EmbeddedFiles name tree, then
//                    the pages' file-attachment annotations): name and
//                    size in bytes; --save writes them all into DIR through
//                    the component's SaveFileAttachmentTo: each under the
//                    last part of its name, never outside DIR and never
//                    over a file ("_Copy" + a counter before the extension
//                    on a clash)
//   fdf IN OUT.fdf   the form data as FDF
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "tests/tools/probe/probe_command.h"

namespace {

uint64_t DataSize(TvnPDStream* AData) {
  uint64_t size = 0;
  AData->Reset();
  std::string block(1 << 16, '\0');
  for (;;) {
    const size_t n = AData->Read(reinterpret_cast<uint8_t*>(block.data()), block.size());
    if (n == 0) break;
    size += n;
  }
  return size;
}

int Attachments(probe::TProbeArgs& AArgs) {
  std::string dir;
  const bool save = AArgs.TakeOption("save", dir);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  {
    TvnPDDocument doc;
    doc.SetPassword(AArgs.Password());
    doc.LoadDocument(std::filesystem::path(AArgs[0]));
    std::vector<TvnPDEmbeddedFile> files = doc.GetEmbeddedFileNames();
    for (TvnPDEmbeddedFile& f : doc.GetAttachments()) files.push_back(f);
    for (const TvnPDEmbeddedFile& f : files) probe::PrintRecord({probe::Field(f.Name), std::to_string(DataSize(f.Data))});
  }
  if (!save) return 0;
  TvnPDFDocument component;
  const std::string password = AArgs.Password();
  component.OnPassword = [password](TvnCustomPDFDocument*, std::string& APassword, bool& AContinue, int32_t ATries) {
    APassword = password;
    AContinue = ATries == 0;
  };
  if (!component.LoadFromFile(std::filesystem::path(AArgs[0]), password))
    throw vnPDFUtils::EPDFException("The password does not open the document");
  component.SaveFileAttachmentTo(std::filesystem::path(dir));
  return 0;
}

const probe::TProbeRegistrar kAttachments("attachments", "attachments FILE [--save DIR]", Attachments);

}  // namespace

namespace {

// fdf IN OUT.fdf: the form data as FDF; prints "saved BYTES".
int Fdf(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnExPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  doc.ExportFDFDataTo(std::filesystem::path(AArgs[1]));
  if (!std::filesystem::is_regular_file(AArgs[1])) throw vnPDFUtils::EPDFException("The FDF file could not be written: " + AArgs[1]);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kFdf("fdf", "fdf IN OUT.fdf", Fdf);

}  // namespace
