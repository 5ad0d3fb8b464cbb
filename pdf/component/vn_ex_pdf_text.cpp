// Text extraction and saving as text of the component: each page is read
// by the text export device at 72 dpi over the media box, without
// annotations, and its lines are gathered into a list or written to a file.

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/content/vn_text_export.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {

// Families fontconfig lists are bounded: a broken configuration cannot
// grow the map without end.
constexpr size_t kMaxFontNames = 65536;

// Windows core names that fontconfig's aliases stand for with installed
// metric-compatible faces.
constexpr const char* kAliasedNames[] = {"Arial", "Times New Roman", "Courier New"};

std::string WithoutBlanks(const std::string& AName) {
  std::string key;
  key.reserve(AName.size());
  for (char c : AName)
    if (c != ' ') key.push_back(c);
  return key;
}

// The installed families in fontconfig's order, then the aliased names.
std::vector<std::string> InstalledFontNames() {
  std::vector<std::string> names;
  // fontconfig's configuration is shared by the process; the font finder
  // guards it with its own lock, listing only reads it.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set) {
      for (int i = 0; i < set->nfont && names.size() < kMaxFontNames; ++i) {
        FcChar8* family = nullptr;
        // A face may name its family in several languages: each is a name.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch && family; ++k)
          names.emplace_back(reinterpret_cast<const char*>(family));
      }
      FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
  }
  for (const char* name : kAliasedNames) names.emplace_back(name);
  return names;
}

}  // namespace

const std::map<std::string, std::string>& TvnExPDFDocument::FontNameMap() {
  if (!FFontNameMap) {
    auto map = std::make_unique<std::map<std::string, std::string>>();
    // A later name with the same key replaces the earlier one.
    for (const std::string& name : InstalledFontNames()) (*map)[WithoutBlanks(name)] = name;
    FFontNameMap = std::move(map);
  }
  return *FFontNameMap;
}

void TvnExPDFDocument::ExportPage(TvnWideStringList& ALines, int32_t APage, bool AFormatting, bool ATrimSpaces,
                                  const std::shared_ptr<TvnGlyphResolver>& AResolver) {
  CheckPage(APage);
  TvnTextExport device(&ALines, AFormatting);
  device.SetTrimSpaces(ATrimSpaces);
  device.SetFontList(&FontNameMap());
  device.SetGlyphResolver(AResolver);
  PDDoc()->DisplayPage(&device, APage, 72.0, 72.0, 0, true, false, false, false);
  NotePageReadErrors(APage, device);
}

void TvnExPDFDocument::NotePageReadErrors(int32_t APage, const TvnPDExportDevice& ADevice) {
  if (ADevice.DrawingErrors() > 0) FPageReadErrors.emplace(APage, ADevice.FirstDrawingError());
}

std::unique_ptr<TvnWideStringList> TvnExPDFDocument::ExtractTextFromPage(int32_t PageNo, bool WysiwygSpacing) {
  if (!PDDoc() || !IsLoaded()) return nullptr;
  auto lines = std::make_unique<TvnWideStringList>();
  ExportPage(*lines, PageNo, WysiwygSpacing, false, std::make_shared<TvnGlyphResolver>());
  return lines;
}

std::unique_ptr<TvnWideStringList> TvnExPDFDocument::ExtractText(const std::string& FromPages, bool WysiwygSpacing,
                                                                  bool PageBreak) {
  auto result = std::make_unique<TvnWideStringList>();
  // Without a document the page count is 0: a range naming a page raises.
  const TvnPageNumbers pages = ParsePageRange(FromPages, GetPageCount());
  if (!PDDoc() || !IsLoaded()) return result;
  // One resolver for the call: each font's program is chosen once.
  auto resolver = std::make_shared<TvnGlyphResolver>();
  for (int32_t page : pages) {
    TvnWideStringList lines;
    ExportPage(lines, page, WysiwygSpacing, false, resolver);
    // Plain lines keep their TvnLine: the result takes them over.
    lines.SetOwnsObjects(false);
    for (int i = 0; i < lines.GetCount(); ++i) result->AddObject(lines.Get(i), lines.vnGetObject(i));
    if (PageBreak) result->Add(std::u16string(1, u'\f'));
  }
  return result;
}

std::unique_ptr<TvnWideStringList> TvnExPDFDocument::ExtractText(int32_t FromPage, int32_t ToPage,
                                                                  bool WysiwygSpacing, bool PageBreak) {
  if (!PDDoc() || !IsLoaded()) return nullptr;
  return ExtractText(std::to_string(FromPage) + "-" + std::to_string(ToPage), WysiwygSpacing, PageBreak);
}

std::unique_ptr<TvnWideStringList> TvnExPDFDocument::ExtractText(const std::string& APageRange, bool PageBreak) {
  return ExtractText(APageRange, true, PageBreak);
}

void TvnExPDFDocument::SaveAsText(const std::filesystem::path& FileName, const std::string& APageRange,
                                  bool PageBreak, bool ATrimSpaces) {
  const TvnPageNumbers pages = ParsePageRange(APageRange, GetPageCount());
  // A range that names no page writes no file.
  if (!PDDoc() || !IsLoaded() || pages.empty()) return;
  TvnWideStringList lines;
  auto resolver = std::make_shared<TvnGlyphResolver>();
  // The file holds what was read: every page, or the pages before one
  // whose reading raised. It is written once (a new file flushed and
  // renamed over the old), not after every page.
  int whole = -1;  // the lines of the pages read whole, once one is
  try {
    for (int32_t page : pages) {
      if (PageBreak) lines.Add(u"Page " + vnMethods::AnsiToWide(std::to_string(page)));
      ExportPage(lines, page, true, ATrimSpaces, resolver);
      whole = lines.GetCount();
    }
  } catch (...) {
    if (whole >= 0) {
      while (lines.GetCount() > whole) lines.Delete(lines.GetCount() - 1);
      // The page's error is the one told; a file that cannot be written
      // then keeps what it held.
      try {
        lines.SaveToFile(FileName.string());
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  lines.SaveToFile(FileName.string());
}
