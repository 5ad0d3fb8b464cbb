// pdf_probe commands over the extended component's attachments, blank
// pages and actions; each saves OUT through SaveToFile (in full) and prints
// "saved BYTES":
//   attach IN OUT FILE...
//       each FILE embedded as a file-attachment annotation of page 1
//       (InsertFileAttachment), 20 x 20 pt icons in a row from the top-left
//       corner
//   blank [IN] OUT [--after N] [--width W] [--height H] [--unit U]
//       a new empty page (InsertBlankPageAt) of W x H (default 595 x 842
//       points) after page N (default 0: first); without IN a new document
//       of that one page. U: points (default), inches, mm, twips, pixels
//   action IN OUT WHERE [KEY=VALUE] [--remove]
//       adds an action (AddDocumentLevelAction, AddPageLevelAction), or
//       with --remove takes one off (RemoveExistingDocActions,
//       RemoveExistingPageActions). WHERE: "open" (the open action),
//       "doc:TRIGGER" with TRIGGER close, save, saved, print or printed
//       (the document's additional actions, JavaScript only), or
//       "page:N:open" / "page:N:close". KEY: URI=TEXT, JavaScript=CODE,
//       Launch=APP, GoTo=PAGE:VIEW[:l,t,r,b] (VIEW XYZ Fit FitH FitV FitR
//       FitB FitBH FitBV; the rectangle in points from the page's top-left
//       corner)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "tests/tools/probe/probe_command.h"

namespace {

void Load(TvnPDFDocument& ADoc, const std::string& AFile, const std::string& APassword) {
  ADoc.OnPassword = [APassword](TvnCustomPDFDocument*, std::string& APass, bool& AContinue, int32_t ATries) {
    APass = APassword;
    AContinue = ATries == 0;
  };
  if (!ADoc.LoadFromFile(std::filesystem::path(AFile), APassword))
    throw vnPDFUtils::EPDFException("The password does not open the document");
}

void Save(TvnPDFDocument& ADoc, const std::string& AOut) {
  ADoc.SaveToFile(std::filesystem::path(AOut), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AOut)));
}

std::vector<std::string> Split(const std::string& AText, char ASep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t end = AText.find(ASep, start);
    out.push_back(AText.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

TvnMeasurementUnit UnitArg(const std::string& AText) {
  static const char* const kUnits[] = {"pixels", "points", "inches", "mm", "twips"};
  for (int i = 0; i < 5; ++i)
    if (AText == kUnits[i]) return static_cast<TvnMeasurementUnit>(i);
  throw probe::TUsageError{"unit: points, inches, mm, twips or pixels"};
}

int Attach(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 3) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.SetMeasurementUnit(muPoints);
  Load(doc, AArgs[0], AArgs.Password());
  if (doc.GetPageCount() < 1) throw EInvalidPageError(1);
  std::vector<std::unique_ptr<TvnPDFFileAttachment>> made;
  for (size_t i = 2; i < AArgs.Count(); ++i) {
    auto file = std::make_unique<TvnPDFFileAttachment>();
    file->SetFileName(probe::Utf16(AArgs[i]));
    const double left = 10 + 24.0 * static_cast<double>(i - 2);
    file->Annot()->SetRect(TvnPDRect(left, 10, left + 20, 30));
    file->Annot()->SetFlags(TvnPDAnnotFlags{TvnPDAnnotFlag::afPrint});
    doc.InsertFileAttachment(file.get(), 1);
    made.push_back(std::move(file));
  }
  Save(doc, AArgs[1]);
  return 0;
}

int Blank(probe::TProbeArgs& AArgs) {
  std::string after = "0", width = "595", height = "842", unit = "points";
  AArgs.TakeOption("after", after);
  AArgs.TakeOption("width", width);
  AArgs.TakeOption("height", height);
  AArgs.TakeOption("unit", unit);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1 && AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.SetMeasurementUnit(UnitArg(unit));
  if (AArgs.Count() == 2) Load(doc, AArgs[0], AArgs.Password());
  const int32_t n = probe::IntArg(after, "--after", 0);
  if (n > doc.GetPageCount()) throw EInvalidPageError(n);
  doc.InsertBlankPageAt(n, probe::NumberArg(width, "--width"), probe::NumberArg(height, "--height"));
  Save(doc, AArgs[AArgs.Count() - 1]);
  return 0;
}

// The component action KEY=VALUE names.
std::unique_ptr<TvnPDFAction> ActionArg(const std::string& AText) {
  const size_t eq = AText.find('=');
  if (eq == std::string::npos) throw probe::TUsageError{"expected KEY=VALUE: " + AText};
  const std::string key = AText.substr(0, eq), value = AText.substr(eq + 1);
  if (key == "URI") {
    auto a = std::make_unique<TvnPDFURIAction>();
    a->SetURI(probe::Utf16(value));
    return a;
  }
  if (key == "JavaScript") {
    auto a = std::make_unique<TvnPDFJavaScriptAction>();
    a->SetJavaScript(probe::Utf16(value));
    return a;
  }
  if (key == "Launch") {
    auto a = std::make_unique<TvnPDFLaunchAction>();
    a->SetApplicationToLaunch(probe::Utf16(value));
    return a;
  }
  if (key == "GoTo") {
    const std::vector<std::string> p = Split(value, ':');
    if (p.size() < 2) throw probe::TUsageError{"GoTo=PAGE:VIEW[:l,t,r,b]"};
    static const char* const kViews[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    int view = -1;
    for (int i = 0; i < 8; ++i)
      if (p[1] == kViews[i]) view = i;
    if (view < 0) throw probe::TUsageError{"unknown view " + p[1]};
    const auto type = static_cast<TvnPDFDestinationType>(view);
    const int page = probe::PageArg(p[0]);
    if (p.size() > 2) {
      const std::vector<double> r = probe::NumbersArg(p[2], 4, "GoTo rectangle");
      return std::make_unique<TvnPDFGoToAction>(page, type, r[0], r[3], r[2], r[1]);
    }
    return std::make_unique<TvnPDFGoToAction>(page, type);
  }
  throw probe::TUsageError{"unknown action " + key};
}

int Action(probe::TProbeArgs& AArgs) {
  const bool remove = AArgs.TakeFlag("remove");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != (remove ? 3u : 4u)) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.SetMeasurementUnit(muPoints);
  Load(doc, AArgs[0], AArgs.Password());
  const std::vector<std::string> where = Split(AArgs[2], ':');
  std::unique_ptr<TvnPDFAction> action = remove ? nullptr : ActionArg(AArgs[3]);
  if (where.size() == 1 && where[0] == "open") {
    if (remove) {
      doc.RemoveExistingDocActions(vnExPDFDoc::aatBeforeDocOpen);
    } else {
      TvnPDFDocumentLevelAction a;
      a.SetOpenAction(action.get());
      doc.AddDocumentLevelAction(&a);
    }
  } else if (where.size() == 2 && where[0] == "doc") {
    static const char* const kTriggers[] = {"close", "save", "saved", "print", "printed"};
    int trigger = -1;
    for (int i = 0; i < 5; ++i)
      if (where[1] == kTriggers[i]) trigger = i;
    if (trigger < 0) throw probe::TUsageError{"document trigger: close, save, saved, print or printed"};
    const auto t = static_cast<vnExPDFDoc::TvnDocActionTriggers>(trigger);
    if (remove) {
      doc.RemoveExistingDocActions(t);
    } else {
      TvnPDFDocumentLevelAction a;
      a.SetAdditionalAction(action.get());
      a.SetTriggerType(t);
      doc.AddDocumentLevelAction(&a);
    }
  } else if (where.size() == 3 && where[0] == "page" && (where[2] == "open" || where[2] == "close")) {
    const int page = probe::PageArg(where[1]);
    const auto t = where[2] == "open" ? vnExPDFDoc::aatBeforePageOpen : vnExPDFDoc::aatAfterPageClose;
    if (remove) {
      doc.RemoveExistingPageActions(page, t);
    } else {
      TvnPDFPageLevelAction a;
      a.SetAdditionalAction(action.get());
      a.SetTriggerType(t);
      doc.AddPageLevelAction(&a, page);
    }
  } else {
    throw probe::TUsageError{"WHERE: open, doc:TRIGGER or page:N:open|close"};
  }
  Save(doc, AArgs[1]);
  return 0;
}

const probe::TProbeRegistrar kAttach("attach", "attach IN OUT FILE...", Attach);
const probe::TProbeRegistrar kBlank("blank", "blank [IN] OUT [--after N] [--width W] [--height H] [--unit U]", Blank);
const probe::TProbeRegistrar kAction("action",
                                     "action IN OUT open|doc:TRIGGER|page:N:open|page:N:close KEY=VALUE | "
                                     "action IN OUT WHERE --remove",
                                     Action);

}  // namespace
