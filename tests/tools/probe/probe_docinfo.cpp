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

std::string Utf8(const std::u16string& AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t cp = AText[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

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
