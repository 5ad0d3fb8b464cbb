// pdf_probe commands that edit documents through the document component:
//   edit IN OUT [--incremental] STEP...
//     operations in order, then SaveToFile of OUT ("saved BYTES"):
//     delete=R, extract=R (the pages of R, in R's order), rotate=R:DEG
//     (sets /Rotate: 0, 90, 180 or 270), move=N:POS (page N becomes page
//     POS), append=FILE[:R], insert=FILE:AFTER[:R], cropbox=R:x0,y0,x1,y1,
//     mediabox=R:x0,y0,x1,y1 (points), trans=R:EFFECT[:SECONDS] (EFFECT a
//     transition name such as Dissolve or WipeLeftToRight),
//     mask=N:x0,y0,x1,y1:RRGGBB (points from the top-left corner),
//     thumb=N:WxH (a test-card thumbnail), info=KEY:VALUE (Title, Author,
//     Subject, Keywords, Creator as UTF-8; CreationDate, ModDate as bytes),
//     pref=NAME:true|false, version=1.N, pagemode=NAME, layout=NAME,
//     field=NAME=VALUE (every field of that name or fully qualified
//     name), removefield=NAME (the first field of that name or fully
//     qualified name), removefield=#N
//     (field number N, counted by page, then page order); a field or
//     removefield step that names no field fails with "no field NAME"
//     (nothing is written), and a removefield step that
//     took the form's XFA with it (XFA the model cannot read) prints
//     "removed XFA". R is a page range ("1-3,5", "4-", "-1").
//   merge OUT [--outlines] [--title T] [--streams] FILE...
//     the files merged in order ("saved BYTES"); --title groups each
//     file's bookmarks under an item T; --streams merges the files' bytes
//     (the object-list form) instead of their names.
//   stitch IN OUT P1 P2 [--side-by-side]
//     page P2 drawn over page P1, or beside it on P1 widened
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_viewer_preferences.h"
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/content/vn_canvas.h"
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

vnPDFUtils::TvnRect Box(const std::string& AText, const std::string& AName) {
  const std::vector<double> n = probe::NumbersArg(AText, 4, AName);
  vnPDFUtils::TvnRect r;
  r.Left = n[0];
  r.Top = n[1];
  r.Right = n[2];
  r.Bottom = n[3];
  return r;
}

template <typename T, size_t N>
T Named(const std::string& AName, const char* const (&ANames)[N], const char* AWhat) {
  for (size_t i = 0; i < N; ++i)
    if (AName == ANames[i]) return static_cast<T>(i);
  throw probe::TUsageError{std::string("unknown ") + AWhat + " " + AName};
}

const char* const kEffects[] = {"None", "SplitHorizontalInward", "SplitHorizontalOutward", "SplitVerticalInward",
                                "SplitVerticalOutward", "BlindsHorizontal", "BlindsVertical", "BoxInward",
                                "BoxOutward", "WipeLeftToRight", "WipeBottomToTop", "WipeRightToLeft",
                                "WipeTopToBottom", "Dissolve", "GlitterLeftToRight", "GlitterTopToBottom",
                                "GlitterTopLeftToBottomRight"};
const char* const kModes[] = {"None", "UseOutlines", "UseThumbs", "FullScreen", "UseAttachments", "UseOC"};
const char* const kLayouts[] = {"None", "SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight",
                                "TwoPageLeft", "TwoPageRight"};

void SetPref(TvnCustomPDFDocument& ADoc, const std::string& AArg) {
  std::vector<std::string> p = Split(AArg, ':');
  if (p.size() != 2 || (p[1] != "true" && p[1] != "false")) throw probe::TUsageError{"pref step wants NAME:true|false"};
  const bool v = p[1] == "true";
  TvnPDFViewerPreferences& prefs = ADoc.ViewerPreferences();
  if (p[0] == "HideToolbar") prefs.SetHideToolbar(v);
  else if (p[0] == "HideMenubar") prefs.SetHideMenubar(v);
  else if (p[0] == "HideWindowUI") prefs.SetHideWindowUI(v);
  else if (p[0] == "FitWindow") prefs.SetFitWindow(v);
  else if (p[0] == "CenterWindow") prefs.SetCenterWindow(v);
  else if (p[0] == "DisplayDocTitle") prefs.SetDisplayDocTitle(v);
  else
    throw probe::TUsageError{"unknown preference " + p[0]};
}

void SetInfo(TvnCustomPDFDocument& ADoc, const std::string& AArg) {
  const size_t colon = AArg.find(':');
  if (colon == std::string::npos) throw probe::TUsageError{"info step wants KEY:VALUE"};
  const std::string key = AArg.substr(0, colon);
  const std::string value = AArg.substr(colon + 1);
  TvnPDFInfo* info = ADoc.DocInfo();
  if (!info) return;
  if (key == "Title") info->SetTitle(probe::Utf16(value));
  else if (key == "Author") info->SetAuthor(probe::Utf16(value));
  else if (key == "Subject") info->SetSubject(probe::Utf16(value));
  else if (key == "Keywords") info->SetKeywords(probe::Utf16(value));
  else if (key == "Creator") info->SetCreator(probe::Utf16(value));
  else if (key == "CreationDate") info->SetCreationDate(value);
  else if (key == "ModDate") info->SetModDate(value);
  else
    throw probe::TUsageError{"info key " + key + " cannot be set"};
}

// A WxH test card: a red-to-blue gradient over a green-to-black one.
void Thumbnail(TvnCustomPDFDocument& ADoc, const std::string& AArg) {
  std::vector<std::string> p = Split(AArg, ':');
  std::vector<std::string> size = p.size() == 2 ? Split(p[1], 'x') : std::vector<std::string>{};
  if (size.size() != 2) throw probe::TUsageError{"thumb step wants N:WxH"};
  const int w = probe::IntArg(size[0], "thumb width", 1, 1024), h = probe::IntArg(size[1], "thumb height", 1, 1024);
  TvnBitmap bmp;
  bmp.SetWidth(w);
  bmp.SetHeight(h);
  TvnCanvas* canvas = bmp.Canvas();
  if (!canvas) return;
  cairo_surface_t* surface = canvas->Surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = 0xFF000000u | uint32_t(255 * x / w) << 16 | uint32_t(255 * y / h) << 8 |
                         uint32_t(255 - 255 * x / w);
      std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &v, 4);
    }
  cairo_surface_mark_dirty(surface);
  ADoc.AddThumbnail(probe::IntArg(p[0], "thumb page"), bmp);
}

// The component with its field walk and its model within the probe's
// reach: field and removefield steps name a field the form has (by its
// name or fully qualified name), and removefield says when the XFA form
// went with it.
class TEditDocument : public TvnCustomPDFDocument {
 public:
  // The fields, in field-number order, whose name or fully qualified name
  // is AName, or the one "#N" numbers; at most AMax of them.
  std::vector<std::pair<int32_t, TvnPDFormField*>> FieldsNamed(const std::string& AName, size_t AMax = SIZE_MAX) {
    const std::string wanted = vnMethods::WideToAnsi(probe::Utf16(AName));
    std::vector<std::pair<int32_t, TvnPDFormField*>> found;
    if (AName.empty()) return found;
    ForEachFormField([&](int32_t ANumber, int32_t, TvnPDFormField* AField) {
      const bool match = AName[0] == '#' ? "#" + std::to_string(ANumber) == AName
                                         : AField->GetFieldName() == wanted || AField->GetFullQualifiedName() == wanted;
      if (match) found.emplace_back(ANumber, AField);
      return found.size() < AMax;
    });
    return found;
  }
  // The fields named NAME in a "NAME=VALUE" step set to VALUE as the
  // component's SetFormFields sets them; a name no field has is an error.
  void SetField(const std::string& AStep) {
    const size_t eq = AStep.find('=');
    const std::string name = AStep.substr(0, eq);
    const auto fields = FieldsNamed(name);
    if (fields.empty()) throw std::runtime_error("no field " + name);
    const std::string value = vnMethods::WideToAnsi(probe::Utf16(AStep.substr(eq + 1)));
    for (const auto& [number, field] : fields) FillFormField(field, value);
  }
  bool HasXFA() {
    TvnPDCatalog* catalog = PDDoc() ? PDDoc()->GetCatalog() : nullptr;
    TvnPDBaseObject* form = catalog ? catalog->GetAcroFormDict() : nullptr;
    return form && form->IsDict() && static_cast<TvnPDDictionary*>(form)->LookUp("XFA");
  }
};

int Edit(probe::TProbeArgs& AArgs) {
  const bool incremental = AArgs.TakeFlag("incremental");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 2) throw probe::TUsageError{};
  // Components pages were extracted from stay until the save: the copies
  // share their objects.
  std::vector<std::unique_ptr<TEditDocument>> docs;
  docs.push_back(std::make_unique<TEditDocument>());
  TEditDocument* doc = docs.back().get();
  doc->SetMeasurementUnit(muPoints);
  const std::string password = AArgs.Password();
  doc->OnPassword = [password](TvnCustomPDFDocument*, std::string& APassword, bool& AContinue, int32_t ATries) {
    APassword = password;
    AContinue = ATries == 0;
  };
  if (!doc->LoadFromFile(std::filesystem::path(AArgs[0]), password))
    throw vnPDFUtils::EPDFException("The password does not open the document");
  for (size_t s = 2; s < AArgs.Count(); ++s) {
    const std::string& step = AArgs[s];
    const size_t eq = step.find('=');
    if (eq == std::string::npos) throw probe::TUsageError{"step without '=': " + step};
    const std::string op = step.substr(0, eq);
    const std::string arg = step.substr(eq + 1);
    const int32_t count = doc->GetPageCount();
    if (op == "delete") {
      doc->DeletePages(arg);
    } else if (op == "extract") {
      docs.push_back(std::make_unique<TEditDocument>());
      TEditDocument* target = docs.back().get();
      target->SetMeasurementUnit(muPoints);
      doc->ExtractPagesTo(target, arg);
      doc = target;
    } else if (op == "rotate") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2) throw probe::TUsageError{"rotate step wants R:DEG"};
      const int deg = probe::IntArg(p[1], "rotate degrees");
      const TvnRotationAngle angle = deg == 0 ? ra0 : deg == 90 ? raCW90 : deg == 180 ? raCW180 : raCW270;
      if (deg != 0 && deg != 90 && deg != 180 && deg != 270) throw probe::TUsageError{"rotation is 0, 90, 180 or 270"};
      doc->RotatePages(p[0], angle);
    } else if (op == "move") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2) throw probe::TUsageError{"move step wants N:POS"};
      const int n = probe::IntArg(p[0], "move page"), pos = probe::IntArg(p[1], "move position");
      if (n < 1 || n > count || pos < 1 || pos > count) throw EInvalidPageError::InvalidRange(arg);
      doc->MovePage(n, pos);
    } else if (op == "append" || op == "insert") {
      std::vector<std::string> p = Split(arg, ':');
      size_t end = p.size();
      std::string range;
      if (end >= (op == "insert" ? 3u : 2u) && IsRange(p[end - 1]) &&
          (op == "append" || IsRange(p[end - 2]))) {
        range = p[--end];
      }
      if (op == "insert") {
        if (end < 2) throw probe::TUsageError{"insert step wants FILE:AFTER[:R]"};
        const int after = probe::IntArg(p[--end], "insert after");
        if (after < 0 || after > count) throw EInvalidPageError::InvalidRange(arg);
        doc->InsertPagesFrom(std::filesystem::path(Join(p, 0, end, ':')), range, after);
      } else {
        doc->AppendPagesFrom(std::filesystem::path(Join(p, 0, end, ':')), range);
      }
    } else if (op == "cropbox" || op == "mediabox") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2) throw probe::TUsageError{"box step wants R:x0,y0,x1,y1"};
      if (op == "mediabox")
        doc->SetPageMediaBox(p[0], Box(p[1], op));
      else
        doc->SetPageCropBox(p[0], Box(p[1], op));
    } else if (op == "trans") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 2 && p.size() != 3) throw probe::TUsageError{"trans step wants R:EFFECT[:SECONDS]"};
      const float seconds = p.size() == 3 ? static_cast<float>(probe::NumberArg(p[2], "trans seconds")) : 1.0f;
      doc->SetPageTransitionEffect(p[0], seconds,
                                   Named<TvnTransitionEffect>(p[1], kEffects, "transition"));
    } else if (op == "mask") {
      std::vector<std::string> p = Split(arg, ':');
      if (p.size() != 3) throw probe::TUsageError{"mask step wants N:x0,y0,x1,y1:RRGGBB"};
      const int page = probe::IntArg(p[0], "mask page");
      // Whole points within the range the component's rectangle holds.
      std::vector<int32_t> r;
      for (double v : probe::NumbersArg(p[1], 4, "mask rectangle")) {
        if (std::fabs(v) > 1e7) throw probe::TUsageError{"mask rectangle: not page coordinates: '" + p[1] + "'"};
        r.push_back(static_cast<int32_t>(v));
      }
      const uint32_t rgb = probe::ColourArg(p[2], "mask colour");
      const uint32_t color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
      doc->MaskRect(page, TvnIntRect{r[0], r[1], r[2], r[3]}, color);
    } else if (op == "thumb") {
      Thumbnail(*doc, arg);
    } else if (op == "info") {
      SetInfo(*doc, arg);
    } else if (op == "pref") {
      SetPref(*doc, arg);
    } else if (op == "version") {
      if (arg.size() != 3 || arg[0] != '1' || arg[1] != '.' || arg[2] < '0' || arg[2] > '7')
        throw probe::TUsageError{"version is 1.0 .. 1.7"};
      doc->SetPDFVersion(static_cast<TvnPDFVersion>(arg[2] - '0'));
    } else if (op == "pagemode") {
      doc->SetPageMode(Named<TvnPageMode>(arg, kModes, "page mode"));
    } else if (op == "layout") {
      doc->SetPageLayout(Named<TvnPageLayout>(arg, kLayouts, "page layout"));
    } else if (op == "field") {
      if (arg.find('=') == std::string::npos) throw probe::TUsageError{"field step wants NAME=VALUE"};
      doc->SetField(arg);
    } else if (op == "removefield") {
      const auto fields = doc->FieldsNamed(arg, 1);
      if (fields.empty()) throw std::runtime_error("no field " + arg);
      const int32_t number = fields[0].first;
      const bool hadXFA = doc->HasXFA();
      doc->RemoveFormField(number);
      if (hadXFA && !doc->HasXFA()) std::printf("removed XFA\n");
    } else {
      throw probe::TUsageError{"unknown step " + op};
    }
  }
  doc->SaveToFile(std::filesystem::path(AArgs[1]), incremental, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kEdit("edit", "edit IN OUT [--incremental] STEP...", Edit);

std::string ReadAll(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  if (!in) throw EFileNotFound();
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Merge(probe::TProbeArgs& AArgs) {
  const bool outlines = AArgs.TakeFlag("outlines");
  const bool streams = AArgs.TakeFlag("streams");
  std::string title;
  const bool titled = AArgs.TakeOption("title", title);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 2) throw probe::TUsageError{};
  TvnCustomPDFDocument doc;
  if (outlines) doc.SetMergeOptions(moIncludeOutlines);
  if (titled) {
    const std::u16string groupTitle = probe::Utf16(title);
    doc.OnBookmarkMerge = [groupTitle](TvnCustomPDFDocument*, std::string&, std::u16string& ATitle, TvnPDFAction*&,
                                       TvnBookmarkAttribute*&) { ATitle = groupTitle; };
  }
  if (streams) {
    std::vector<TvnMergeItem> items;
    for (size_t i = 1; i < AArgs.Count(); ++i) items.emplace_back(ReadAll(AArgs[i]));
    doc.MergeDocs(items);
  } else {
    std::vector<std::filesystem::path> files;
    for (size_t i = 1; i < AArgs.Count(); ++i) files.emplace_back(AArgs[i]);
    doc.MergeDocs(files);
  }
  doc.SaveToFile(std::filesystem::path(AArgs[0]), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[0])));
  return 0;
}

const probe::TProbeRegistrar kMerge("merge", "merge OUT [--outlines] [--title T] [--streams] FILE...", Merge);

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
