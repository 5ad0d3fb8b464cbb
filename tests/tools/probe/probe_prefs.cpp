// pdf_probe command of the document component's viewer preferences:
//   prefs FILE [KEY=BOOL...] [--out OUT]
//     sets the named switches (HideToolbar, HideMenubar, HideWindowUI,
//     FitWindow, CenterWindow, DisplayDocTitle; BOOL true or false) through
//     the component's ViewerPreferences, then lists all six as
//     "KEY  true|false"; --out saves the document to OUT afterwards and
//     prints "saved BYTES".
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_viewer_preferences.h"
#include "pdf/document/vn_pd_document.h"
#include "tests/tools/probe/probe_command.h"

namespace {

class TProbeDocument : public TvnCustomPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

struct TPrefKey {
  const char* Name;
  bool (TvnPDFViewerPreferences::*Get)() const;
  void (TvnPDFViewerPreferences::*Set)(bool);
};

constexpr TPrefKey kKeys[] = {
    {"HideToolbar", &TvnPDFViewerPreferences::GetHideToolbar, &TvnPDFViewerPreferences::SetHideToolbar},
    {"HideMenubar", &TvnPDFViewerPreferences::GetHideMenubar, &TvnPDFViewerPreferences::SetHideMenubar},
    {"HideWindowUI", &TvnPDFViewerPreferences::GetHideWindowUI, &TvnPDFViewerPreferences::SetHideWindowUI},
    {"FitWindow", &TvnPDFViewerPreferences::GetFitWindow, &TvnPDFViewerPreferences::SetFitWindow},
    {"CenterWindow", &TvnPDFViewerPreferences::GetCenterWindow, &TvnPDFViewerPreferences::SetCenterWindow},
    {"DisplayDocTitle", &TvnPDFViewerPreferences::GetDisplayDocTitle,
     &TvnPDFViewerPreferences::SetDisplayDocTitle},
};

int Prefs(probe::TProbeArgs& AArgs) {
  std::string out;
  const bool save = AArgs.TakeOption("out", out);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 1) throw probe::TUsageError{};
  // Every setting is checked before the document is read.
  struct TSetting {
    const TPrefKey* Key;
    bool Value;
  };
  std::vector<TSetting> settings;
  for (size_t i = 1; i < AArgs.Count(); ++i) {
    const std::string& arg = AArgs[i];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (value != "true" && value != "false") throw probe::TUsageError{"want KEY=true|false: " + arg};
    const TPrefKey* key = nullptr;
    for (const TPrefKey& k : kKeys)
      if (name == k.Name) key = &k;
    if (!key) throw probe::TUsageError{"unknown preference " + name};
    settings.push_back({key, value == "true"});
  }
  TProbeDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDFViewerPreferences& prefs = doc.ViewerPreferences();
  for (const TSetting& s : settings) (prefs.*(s.Key->Set))(s.Value);
  for (const TPrefKey& k : kKeys) probe::PrintRecord({k.Name, (prefs.*(k.Get))() ? "true" : "false"});
  if (save) {
    doc.PDDoc()->SaveDocument(std::filesystem::path(out), sfFull);
    std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(out)));
  }
  return 0;
}

const probe::TProbeRegistrar kPrefs("prefs", "prefs FILE [KEY=BOOL...] [--out OUT]", Prefs);

}  // namespace
