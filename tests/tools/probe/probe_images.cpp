// pdf_probe images: pages saved as image files through the document
// component.
//   images FILE DIR --type bmp|jpeg|tiff|mtiff [--range R] [--prefix P] [--dpi X Y]
//                        writes the images with the component's naming rules
//                        and prints one line per file written: its name, and
//                        for a page drawn with errors (an image that cannot
//                        be decoded) "page error: " and the first of them
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "pdf/component/vn_pdf_doc.h"
#include "tests/tools/probe/probe_command.h"

namespace {

int Images(probe::TProbeArgs& AArgs) {
  std::string type, range, prefix;
  std::vector<std::string> dpi;
  if (!AArgs.TakeOption("type", type)) throw probe::TUsageError{"--type is required"};
  AArgs.TakeOption("range", range);
  AArgs.TakeOption("prefix", prefix);
  AArgs.TakeOptionValues("dpi", 2, dpi);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnImageType kind;
  if (type == "bmp") kind = itBitmap;
  else if (type == "jpeg") kind = itJPEG;
  else if (type == "tiff") kind = itSinglePageTIFF;
  else if (type == "mtiff") kind = itMultiPageTIFF;
  else throw probe::TUsageError{"unknown image type " + type};
  TvnImageProperties options;
  if (!dpi.empty()) {
    options.SetxDPI(probe::IntArg(dpi[0], "--dpi X", 1, 2400));
    options.SetyDPI(probe::IntArg(dpi[1], "--dpi Y", 1, 2400));
  }
  TvnPDFDocument doc;
  doc.LoadFromFile(AArgs[0], AArgs.Password());
  const std::filesystem::path dir = AArgs[1];
  std::set<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(dir)) before.insert(e.path().filename().string());
  // The page each file holds has just been drawn when its file is named.
  std::map<std::string, std::string> pageErrors;
  doc.OnSaving = [&](TvnCustomPDFDocument*, std::string& AName, bool&, bool&) {
    if (doc.LastPageErrors() > 0 && !pageErrors.count(AName)) pageErrors[AName] = doc.LastPageError();
  };
  doc.SaveAsImage(range, kind, dir, prefix, &options);
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (!before.count(e.path().filename().string())) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  for (const std::string& name : written) {
    auto error = pageErrors.find(name);
    if (error == pageErrors.end()) probe::PrintRecord({probe::Field(name)});
    else probe::PrintRecord({probe::Field(name), probe::Field("page error: " + error->second)});
  }
  return 0;
}

const probe::TProbeRegistrar kImages("images",
                                     "images FILE DIR --type bmp|jpeg|tiff|mtiff [--range R] [--prefix P] [--dpi X Y]",
                                     Images);

}  // namespace
