// pdf_probe docinfo FILE [--meta] [--hash]: the document information through
// the component, one "key  value" record per Info entry present (texts as
// UTF-8, dates as stored); --meta prints the XMP packet as it stands
// instead, --hash the component's document hash (decimal) instead.
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "tests/tools/probe/probe_command.h"

namespace {

using probe::Utf8;

int DocInfo(probe::TProbeArgs& AArgs) {
  const bool meta = AArgs.TakeFlag("meta");
  const bool hash = AArgs.TakeFlag("hash");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnCustomPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  if (hash) {
    std::printf("%u\n", doc.GetDocumentHash());
    return 0;
  }
  if (meta) {
    const std::string xmp = doc.GetXMLMetaData();
    std::fwrite(xmp.data(), 1, xmp.size(), stdout);
    return 0;
  }
  TvnPDFInfo* info = doc.DocInfo();
  if (!info) return 0;
  const struct {
    const char* Key;
    std::u16string (TvnPDFInfo::*Get)() const;
  } texts[] = {{"Title", &TvnPDFInfo::GetTitle},       {"Author", &TvnPDFInfo::GetAuthor},
               {"Subject", &TvnPDFInfo::GetSubject},   {"Keywords", &TvnPDFInfo::GetKeywords},
               {"Creator", &TvnPDFInfo::GetCreator},   {"Producer", &TvnPDFInfo::GetProducer}};
  for (const auto& t : texts)
    if (!info->RawValue(t.Key).empty()) probe::PrintRecord({t.Key, probe::Field(Utf8((info->*t.Get)()))});
  for (const char* key : {"CreationDate", "ModDate"}) {
    const std::string raw = info->RawValue(key);
    if (!raw.empty()) probe::PrintRecord({key, probe::Field(raw)});
  }
  return 0;
}

const probe::TProbeRegistrar kDocInfo("docinfo", "docinfo FILE [--meta] [--hash]", DocInfo);

}  // namespace
