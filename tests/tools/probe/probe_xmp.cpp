// pdf_probe command over the document's XMP packet:
//   xmp IN OUT SCHEMA NAME VALUE
//       the component's custom XMP property (AddCustomPDFInfo); SCHEMA is
//       one of the prefixes pdf, xmp, dc, xmpBJ, xmpRights, xmpTPg; NAME and
//       VALUE are UTF-8. Saves OUT in full and prints "saved BYTES".
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/objects/vn_methods.h"
#include "tests/tools/probe/probe_command.h"

namespace {

int Xmp(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 5) throw probe::TUsageError{};
  static const char* const kPrefixes[] = {"pdf", "xmp", "dc", "xmpBJ", "xmpRights", "xmpTPg"};
  int schema = -1;
  for (int i = 0; i < 6; ++i)
    if (AArgs[2] == kPrefixes[i]) schema = i;
  if (schema < 0) throw probe::TUsageError{"SCHEMA: pdf, xmp, dc, xmpBJ, xmpRights or xmpTPg"};
  TvnPDFDocument doc;
  const std::string password = AArgs.Password();
  doc.OnPassword = [password](TvnCustomPDFDocument*, std::string& APass, bool& AContinue, int32_t ATries) {
    APass = password;
    AContinue = ATries == 0;
  };
  if (!doc.LoadFromFile(std::filesystem::path(AArgs[0]), password))
    throw vnPDFUtils::EPDFException("The password does not open the document");
  TvnCustomPDFInfo info(static_cast<vnExPDFDoc::TvnCustomInfoSchema>(schema));
  info.SetName(probe::Utf16(AArgs[3]));
  info.SetValue(probe::Utf16(AArgs[4]));
  doc.AddCustomPDFInfo(info);
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kXmp("xmp", "xmp IN OUT SCHEMA NAME VALUE", Xmp);

}  // namespace
