// pdf_probe commands that edit documents through the document model:
//   edit IN OUT [--incremental] STEP...
//     page operations in order, then a save of OUT ("saved BYTES"):
//     delete=R, extract=R (keeps the pages of R), rotate=R:DEG (sets
//     /Rotate), move=N:POS (page N becomes page POS), append=FILE[:R],
//     insert=FILE:AFTER[:R], cropbox=R:x0,y0,x1,y1, mediabox=R:x0,y0,x1,y1,
//     info=KEY:VALUE, pref=NAME:true|false. R is a page range ("1-3,5",
//     "4-", "-1"); pages copied from FILE keep the range's order.
//   stitch IN OUT P1 P2 [--side-by-side]
//     page P2 drawn over page P1, or beside it on P1 widened
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_viewer_pref.h"
#include "tests/tools/probe/probe_command.h"

namespace {

std::vector<std::string> Split(const std::string& AText, char ASep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = AText.find(ASep, start);
    parts.push_back(AText.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return parts;
    start = p + 1;
  }
}

std::string Join(const std::vector<std::string>& AParts, size_t AFrom, size_t ATo, char ASep) {
  std::string s;
  for (size_t i = AFrom; i < ATo; ++i) s += (i > AFrom ? std::string(1, ASep) : "") + AParts[i];
  return s;
}

bool IsRange(const std::string& AText) {
  if (AText.empty()) return false;
  for (char c : AText)
    if (!(c >= '0' && c <= '9') && c != '-' && c != ',' && c != ' ') return false;
  return true;
}

int Int(const std::string& AText) {
  try {
    size_t used = 0;
    long v = std::stol(AText, &used);
    if (used == AText.size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
  } catch (const std::exception&) {
  }
  throw probe::TUsageError{"not a number: " + AText};
}

double Real(const std::string& AText) {
  try {
    size_t used = 0;
    double v = std::stod(AText, &used);
    if (used == AText.size()) return v;
  } catch (const std::exception&) {
  }
  throw probe::TUsageError{"not a number: " + AText};
}

// The pages of ARange, each once, in document order.
std::set<int32_t> PageSet(const std::string& ARange, int32_t ACount) {
  TvnPageNumbers pages = ParsePageRange(ARange, ACount);
  return std::set<int32_t>(pages.begin(), pages.end());
}

// Copies the pages of ARange (in the range's order) of ASource after page
// AAfter; runs of consecutive pages are copied by one insertion, so that
// what they share is copied once.
void CopyPages(TvnPDDocument& ADoc, TvnPDDocument& ASource, int32_t AAfter, const std::string& ARange) {
  TvnPageNumbers pages = ParsePageRange(ARange, ASource.GetPageCount());
  size_t i = 0;
  while (i < pages.size()) {
    size_t j = i + 1;
    while (j < pages.size() && pages[j] == pages[j - 1] + 1) ++j;
    const int32_t n = static_cast<int32_t>(j - i);
    ADoc.InsertPages(AAfter, &ASource, pages[i], n, InsertAll);
    AAfter += n;
    i = j;
  }
}

void SetBox(TvnPDDocument& ADoc, const std::string& AArg, bool AMedia) {
  std::vector<std::string> p = Split(AArg, ':');
  if (p.size() != 2) throw probe::TUsageError{"box step wants R:x0,y0,x1,y1"};
  std::vector<std::string> n = Split(p[1], ',');
  if (n.size() != 4) throw probe::TUsageError{"box step wants four numbers"};
  const double x0 = Real(n[0]), y0 = Real(n[1]), x1 = Real(n[2]), y1 = Real(n[3]);
  for (int32_t page : PageSet(p[0], ADoc.GetPageCount())) {
    TvnPDPage* pg = ADoc.GetPage(page);
    if (!pg) continue;
    if (AMedia)
      pg->SetMediaBox(x0, y0, x1, y1);
    else
      pg->SetCropBox(x0, y0, x1, y1);
  }
}

void SetPref(TvnPDDocument& ADoc, const std::string& AArg) {
  std::vector<std::string> p = Split(AArg, ':');
  if (p.size() != 2 || (p[1] != "true" && p[1] != "false")) throw probe::TUsageError{"pref step wants NAME:true|false"};
  const bool v = p[1] == "true";
  TvnPDViewerPref* prefs = ADoc.GetViewerPref();
  if (!prefs) return;
  if (p[0] == "HideToolbar") prefs->SetHideToolBar(v);
  else if (p[0] == "HideMenubar") prefs->SetHideMenuBar(v);
  else if (p[0] == "HideWindowUI") prefs->SetHideWindowUI(v);
  else if (p[0] == "FitWindow") prefs->SetFitWindow(v);
  else if (p[0] == "CenterWindow") prefs->SetCenterWindow(v);
  else if (p[0] == "DisplayDocTitle") prefs->SetDisplayDocTitle(v);
  else
    throw probe::TUsageError{"unknown preference " + p[0]};
}

int Edit(probe::TProbeArgs& AArgs) {
  const bool incremental = AArgs.TakeFlag("incremental");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 2) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  // Documents pages are copied from stay loaded until the save: the copies
  // share their stream data.
  std::vector<std::unique_ptr<TvnPDDocument>> sources;
  auto load = [&](const std::string& AFile) -> TvnPDDocument& {
    sources.push_back(std::make_unique<TvnPDDocument>());
    sources.back()->SetPassword(AArgs.Password());
    sources.back()->LoadDocument(std::filesystem::path(AFile));
    return *sources.back();
  };
  for (size_t s = 2; s < AArgs.Count(); ++s) {
    const std::string& step = AArgs[s];
    const size_t eq = step.find('=');
    if (eq == std::string::npos) throw probe::TUsageError{"step without '=': " + step};
    const std::string op = step.substr(0, eq);
    const std::string arg = step.substr(eq + 1);
    const int32_t count = doc.GetPageCount();
    if (op == "delete") {
      std::set<int32_t> pages = PageSet(arg, count);
      for (auto it = pages.rbegin(); it != pages.rend(); ++it) doc.DeletePage(*it);
    } else if (op == "extract") {
      std::set<int32_t> keep = PageSet(arg, count);
      for (int32_t n = count; n >= 1; --n)
        if (!keep.count(n)) doc.DeletePage(n);
    } else if (op == "rotate") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2) throw probe::TUsageError{"rotate step wants R:DEG"};
      const int deg = Int(p[1]);
      for (int32_t n : PageSet(p[0], count))
        if (TvnPDPage* page = doc.GetPage(n)) page->SetRotate(deg);
    } else if (op == "move") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2) throw probe::TUsageError{"move step wants N:POS"};
      const int n = Int(p[0]), pos = Int(p[1]);
      if (n < 1 || n > count || pos < 1 || pos > count)
        throw EInvalidPageError::InvalidRange(arg);
      doc.MovePage(pos - 1, n);
    } else if (op == "append" || op == "insert") {
      std::vector<std::string> p = Split(arg, ':');
      size_t end = p.size();
      std::string range;
      if (end >= (op == "insert" ? 3u : 2u) && IsRange(p[end - 1]) &&
          (op == "append" || IsRange(p[end - 2]))) {
        range = p[--end];
      }
      int32_t after = count;
      if (op == "insert") {
        if (end < 2) throw probe::TUsageError{"insert step wants FILE:AFTER[:R]"};
        after = Int(p[--end]);
        if (after < 0 || after > count) throw EInvalidPageError::InvalidRange(arg);
      }
      TvnPDDocument& source = load(Join(p, 0, end, ':'));
      CopyPages(doc, source, after, range);
    } else if (op == "cropbox" || op == "mediabox") {
      SetBox(doc, arg, op == "mediabox");
    } else if (op == "info") {
      const size_t colon = arg.find(':');
      if (colon == std::string::npos) throw probe::TUsageError{"info step wants KEY:VALUE"};
      if (TvnPDDocInfo* info = doc.GetDocInfo()) info->SetDocInfo(arg.substr(0, colon), arg.substr(colon + 1));
    } else if (op == "pref") {
      SetPref(doc, arg);
    } else {
      throw probe::TUsageError{"unknown step " + op};
    }
  }
  doc.SaveDocument(std::filesystem::path(AArgs[1]), incremental ? sfIncremental : sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kEdit("edit", "edit IN OUT [--incremental] STEP...", Edit);

}  // namespace

namespace {

// stitch IN OUT P1 P2 [--side-by-side]: page P2 drawn over page P1, or
// beside it on P1 widened; prints "saved BYTES".
int Stitch(probe::TProbeArgs& AArgs) {
  const bool side = AArgs.TakeFlag("side-by-side");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 4) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  const int to = probe::PageArg(AArgs[2]);
  const int from = probe::PageArg(AArgs[3]);
  if (to > doc.GetPageCount()) throw EInvalidPageError(to);
  if (from > doc.GetPageCount()) throw EInvalidPageError(from);
  if (side)
    doc.StitchPagesSideBySide(to, from);
  else
    doc.Stitch(to, from);
  doc.SaveDocument(std::filesystem::path(AArgs[1]), sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kStitch("stitch", "stitch IN OUT P1 P2 [--side-by-side]", Stitch);

}  // namespace
