// Document-wide font operations: enumerating and listing the fonts of the
// pages' resources and embedding the installed programs of TrueType fonts
// the file uses without embedding them. Also the document's list of
// embedded file references.
#include <algorithm>
#include <cctype>
#include <string>

#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_font_processor.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// The Windows core families and the installed faces made to their
// metrics, which fontconfig answers for them.
const std::pair<const char*, const char*> kMetricAliases[] = {
    {"Arial", "LiberationSans"}, {"TimesNewRoman", "LiberationSerif"}, {"CourierNew", "LiberationMono"}};

// Lower case without blanks: how family names are compared.
std::string Folded(std::string_view AName) {
  std::string s;
  for (char c : AName)
    if (c != ' ') s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Removes the first AWord (case-insensitive); answers whether it was there.
bool RemoveWord(std::string& AName, std::string_view AWord) {
  const std::string folded = Folded(AName);
  const std::string word = Folded(AWord);
  // Folded keeps positions: blanks are gone from AName already.
  const size_t at = folded.find(word);
  if (at == std::string::npos) return false;
  AName.erase(at, AWord.size());
  return true;
}

// Whether the installed family AFamily is AName itself or the face made to
// its metrics.
bool IsFamilyOf(const std::string& AFamily, const std::string& AName) {
  const std::string family = Folded(AFamily);
  if (family == Folded(AName)) return true;
  for (const auto& [core, alias] : kMetricAliases)
    if (Folded(core) == Folded(AName) && Folded(alias) == family) return true;
  return false;
}

bool HasProgram(TvnPDDictionary* AFontDescriptor) {
  return AFontDescriptor && (AFontDescriptor->LookUp("FontFile") || AFontDescriptor->LookUp("FontFile2") ||
                             AFontDescriptor->LookUp("FontFile3"));
}

}  // namespace

TvnWideStringList* TvnPDDocument::GetFileSpecList() {
  if (!FFileSpecList) FFileSpecList = std::make_unique<TvnWideStringList>();
  return FFileSpecList.get();
}

void TvnPDDocument::SetFileSpecList(std::unique_ptr<TvnWideStringList> AValue) { FFileSpecList = std::move(AValue); }

std::vector<std::unique_ptr<TvnPDFont>>* TvnPDDocument::GetFontList(int32_t APageNum) {
  TvnPDPage* page = GetPage(APageNum);
  TvnPDResource* res = page ? page->GetResource() : nullptr;
  if (!res) return nullptr;
  res->GetFontCount();
  return res->GetFontList();
}

const std::vector<TvnPDFont*>& TvnPDDocument::GetFontList() {
  FvnPDFontList.clear();
  const int32_t count = GetPageCount();
  for (int32_t n = 1; n <= count; ++n) {
    if (auto* fonts = GetFontList(n))
      for (const auto& f : *fonts)
        if (f) FvnPDFontList.push_back(f.get());
  }
  return FvnPDFontList;
}

void TvnPDDocument::EnumFonts(int32_t FirstPage, int32_t LastPage, const TvnPDEnumFontEvent& FontEnumEvent) {
  if (!FOnEnumFontEvent) return;
  bool goOn = true;
  for (int32_t n = std::max(FirstPage, 1); goOn && n <= LastPage && n <= GetPageCount(); ++n) {
    auto* fonts = GetFontList(n);
    if (!fonts) continue;
    for (const auto& f : *fonts) {
      if (!goOn) break;
      if (!f) continue;
      std::string name = f->GetName();
      FOnEnumFontEvent(f.get(), name, goOn);
    }
  }
}

void TvnPDDocument::EmbedUsedTrueTypeFonts() { EmbedUsedTrueTypeFonts("", 0, TvnPDFFontEmbeddingType::etFull); }

void TvnPDDocument::EmbedUsedTrueTypeFonts(const std::string& AFontName, uint8_t AFontStyles,
                                           TvnPDFFontEmbeddingType AEmbedType) {
  if (AEmbedType == TvnPDFFontEmbeddingType::etNone) return;
  const std::vector<TvnPDFont*> fonts = GetFontList();
  for (TvnPDFont* font : fonts) {
    if (font->GetFontType() != TrueType || font->HasEmbeddedProgram()) continue;
    auto* simple = dynamic_cast<TvnPD8bitFont*>(font);
    auto* dict = dynamic_cast<TvnPDDictionary*>(font->BaseObject());
    auto* descriptor = dict ? dynamic_cast<TvnPDDictionary*>(dict->LookUp("FontDescriptor")) : nullptr;
    // A descriptor shared by several fonts, or met on an earlier page, is
    // embedded once.
    if (!simple || HasProgram(descriptor)) continue;

    std::string name;
    for (char c : font->GetName())
      if (c != ' ' && c != '-' && c != ',') name += c;
    const bool boldWord = RemoveWord(name, "Bold");
    const bool italicWord = RemoveWord(name, "Italic");
    uint8_t style = 0;
    if (font->IsItalic() || italicWord) style = vnFont::fsItalic;
    if (font->IsBold() || boldWord) style = vnFont::fsBold;
    const bool wanted = (name == AFontName && style == AFontStyles) || (AFontName.empty() && AFontStyles == 0);
    if (!wanted || name.empty() || !descriptor) continue;

    uint8_t error = 0;
    TvnFontProcessor program(vnFont::TvnFont(name, 12, style, 0), error);
    TvnStream* bytes = error == TvnFontProcessor::kNoError ? program.GetFontStream() : nullptr;
    // Only the font itself or its metric-compatible stand-in, as a single
    // TrueType face: a substitute of another family, a face of a
    // collection or a CFF program would change the page.
    if (!bytes || program.GetFaceCount() != 1 || !IsFamilyOf(program.GetFamilyName(), name)) continue;
    if (AEmbedType != TvnPDFFontEmbeddingType::etFull) continue;
    simple->EmbedFontFile(descriptor, bytes);
    if (HasProgram(descriptor)) descriptor->SetIsChanged(true);
  }
}
