// pdf_probe command of the document component's tagged text output:
//   textout IN OUT PAGE X Y TAGGED
//     writes TAGGED (UTF-8; tags B, I, U, S, FONT with SIZE, COLOR, FACE,
//     CHARSET) on the pages PAGE names (a page number or a range), the
//     first run starting at X Y: points from the top-left corner of the
//     page, y downwards, as the component takes positions. Saves OUT
//     through the component and prints "saved BYTES".
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "pdf/component/vn_pdf_doc.h"
#include "tests/tools/probe/probe_command.h"

namespace {

int TextOutCommand(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 6) throw probe::TUsageError{};
  const double x = probe::NumberArg(AArgs[3], "X"), y = probe::NumberArg(AArgs[4], "Y");
  TvnPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  doc.SetMeasurementUnit(muPoints);
  doc.TextOut(probe::Utf16(AArgs[5]), AArgs[2], x, y);
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kTextOut("textout", "textout IN OUT PAGE X Y TAGGED", TextOutCommand);

}  // namespace
