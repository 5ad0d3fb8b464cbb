// pdf_probe commands over embedded files:
//   attachments FILE [--save DIR]
//                    per embedded file (the EmbeddedFiles name tree, then
//                    the pages' file-attachment annotations): name and
//                    size in bytes; --save writes each into DIR under the
//                    last part of its name (control characters as "_",
//                    "_2", "_3"... before the extension on a clash), never
//                    outside DIR and never over a file
//   fdf IN OUT.fdf   the form data as FDF
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_file_save.h"
#include "pdf/objects/vn_pd_stream.h"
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

std::string ClashName(const std::string& AName, int AClash) {
  const size_t dot = AName.rfind('.');
  const bool ext = dot != std::string::npos && dot > 0;
  return (ext ? AName.substr(0, dot) : AName) + "_" + std::to_string(AClash + 1) + (ext ? AName.substr(dot) : "");
}

int Attachments(probe::TProbeArgs& AArgs) {
  std::string dir;
  const bool save = AArgs.TakeOption("save", dir);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  std::vector<TvnPDEmbeddedFile> files = doc.GetEmbeddedFileNames();
  for (TvnPDEmbeddedFile& f : doc.GetAttachments()) files.push_back(f);
  int running = 0;
  for (const TvnPDEmbeddedFile& f : files) {
    probe::PrintRecord({probe::Field(f.Name), std::to_string(DataSize(f.Data))});
    if (!save) continue;
    std::string name = PDFileSave::LastPart(f.Name);
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (name.empty()) name = std::to_string(++running);
    PDFileSave::SaveNewFile(std::filesystem::path(dir), name, f.Data, ClashName);
  }
  return 0;
}

const probe::TProbeRegistrar kAttachments("attachments", "attachments FILE [--save DIR]", Attachments);

}  // namespace

#include "pdf/document/vn_pd_fdf_document.h"

namespace {

// fdf IN OUT.fdf: the form data as FDF; prints "saved BYTES".
int Fdf(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDFDFDocument fdf(&doc, std::filesystem::path(AArgs[1]));
  fdf.ExportToFDFDocument();
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kFdf("fdf", "fdf IN OUT.fdf", Fdf);

}  // namespace
