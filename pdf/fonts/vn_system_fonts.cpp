#include "pdf/fonts/vn_system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

struct TStandardFace {
  const char* Name;
  const char* Family;
  bool Bold;
  bool Italic;
  // File name of the URW base35 face without its style and extension;
  // Styled: the file names end in -Regular, -Bold, -Italic, -BoldItalic.
  const char* File;
  bool Styled;
};

// The standard 14 fonts and the URW base35 faces made to their metrics.
const TStandardFace kStandardFaces[] = {
    {"Courier", "Nimbus Mono PS", false, false, "NimbusMonoPS", true},
    {"Courier-Bold", "Nimbus Mono PS", true, false, "NimbusMonoPS", true},
    {"Courier-BoldOblique", "Nimbus Mono PS", true, true, "NimbusMonoPS", true},
    {"Courier-Oblique", "Nimbus Mono PS", false, true, "NimbusMonoPS", true},
    {"Helvetica", "Nimbus Sans", false, false, "NimbusSans", true},
    {"Helvetica-Bold", "Nimbus Sans", true, false, "NimbusSans", true},
    {"Helvetica-BoldOblique", "Nimbus Sans", true, true, "NimbusSans", true},
    {"Helvetica-Oblique", "Nimbus Sans", false, true, "NimbusSans", true},
    {"Symbol", "Standard Symbols PS", false, false, "StandardSymbolsPS", false},
    {"Times-Bold", "Nimbus Roman", true, false, "NimbusRoman", true},
    {"Times-BoldItalic", "Nimbus Roman", true, true, "NimbusRoman", true},
    {"Times-Italic", "Nimbus Roman", false, true, "NimbusRoman", true},
    {"Times-Roman", "Nimbus Roman", false, false, "NimbusRoman", true},
    {"ZapfDingbats", "D050000L", false, false, "D050000L", false},
};

// Where Debian's fonts-urw-base35 puts the faces.
constexpr const char* kUrwBase35Dir = "/usr/share/fonts/opentype/urw-base35/";

// The Windows core families and the Liberation faces made to their
// metrics (fontconfig's own aliases for them), in fonts-liberation2's
// place; file names end in -Regular, -Bold, -Italic, -BoldItalic.
struct TCoreFamily {
  const char* Family;
  const char* Face;
  const char* File;
};
const TCoreFamily kCoreFamilies[] = {{"Arial", "Liberation Sans", "LiberationSans"},
                                     {"TimesNewRoman", "Liberation Serif", "LiberationSerif"},
                                     {"CourierNew", "Liberation Mono", "LiberationMono"}};
constexpr const char* kLiberationDir = "/usr/share/fonts/truetype/liberation2/";

const char* StyleSuffix(bool ABold, bool AItalic) {
  return ABold && AItalic ? "-BoldItalic" : ABold ? "-Bold" : AItalic ? "-Italic" : "-Regular";
}

// AFamily's face at APath when that file is readable; an empty result
// otherwise.
TvnSystemFontFile Installed(std::string APath, const char* AFamily) {
  TvnSystemFontFile f;
  if (::access(APath.c_str(), R_OK) != 0) return f;
  f.Path = std::move(APath);
  f.Family = AFamily;
  return f;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

std::mutex& FcMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

TvnFontNameParts ParseFontName(std::string_view AName) {
  TvnFontNameParts parts;
  std::string_view name = AName;
  if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
  std::string family;
  std::string style;
  // Family before the first ',' or '-', style after it.
  size_t cut = name.find_first_of(",-");
  family = std::string(name.substr(0, cut));
  if (cut != std::string_view::npos) style = std::string(name.substr(cut + 1));
  // Style words glued to the family ("ArialBold", "TimesNewRomanBoldItalic").
  static const char* const kWords[] = {"MT", "PS", "Regular", "Roman", "Normal", "Book", "Medium",
                                       "Bold", "Italic", "Oblique", "Demi", "Black", "Heavy"};
  for (bool again = true; again;) {
    again = false;
    for (const char* w : kWords) {
      std::string_view word(w);
      if (family.size() > word.size() + 2 && EndsWith(family, word)) {
        // "TimesNewRoman" keeps its Roman.
        if (word == "Roman") continue;
        style = std::string(word) + style;
        family.resize(family.size() - word.size());
        again = true;
      }
    }
  }
  parts.Bold = Contains(style, "Bold") || Contains(style, "Black") || Contains(style, "Heavy") ||
               Contains(style, "Demi");
  parts.Italic = Contains(style, "Italic") || Contains(style, "Oblique");
  parts.Family = family;
  return parts;
}

TvnCJKScript CJKScriptOf(std::string_view AName, std::string_view AOrdering) {
  if (AOrdering == "Japan1" || AOrdering == "Japan2") return cjkJapanese;
  if (AOrdering == "GB1") return cjkSimplifiedChinese;
  if (AOrdering == "CNS1") return cjkTraditionalChinese;
  if (AOrdering == "Korea1" || AOrdering == "KR") return cjkKorean;
  static const std::pair<const char*, TvnCJKScript> kHints[] = {
      {"Mincho", cjkJapanese}, {"Gothic", cjkJapanese}, {"Meiryo", cjkJapanese}, {"HeiseiKaku", cjkJapanese},
      {"HeiseiMin", cjkJapanese}, {"KozMin", cjkJapanese}, {"KozGo", cjkJapanese}, {"Ryumin", cjkJapanese},
      {"SimSun", cjkSimplifiedChinese}, {"SimHei", cjkSimplifiedChinese}, {"STSong", cjkSimplifiedChinese},
      {"NSimSun", cjkSimplifiedChinese}, {"KaiTi", cjkSimplifiedChinese}, {"FangSong", cjkSimplifiedChinese},
      {"MSung", cjkTraditionalChinese}, {"MingLiU", cjkTraditionalChinese}, {"PMingLiU", cjkTraditionalChinese},
      {"DFKai", cjkTraditionalChinese}, {"Batang", cjkKorean}, {"Gulim", cjkKorean}, {"Dotum", cjkKorean},
      {"Gungsuh", cjkKorean}, {"HYGoThic", cjkKorean}, {"HYSMyeongJo", cjkKorean}, {"Malgun", cjkKorean}};
  for (const auto& [hint, script] : kHints)
    if (Contains(AName, hint)) return script;
  for (unsigned char c : AName)
    if (c >= 0x80) return cjkJapanese;  // names in a CJK code page
  return cjkNone;
}

namespace {

// A family name as both sides of a comparison see it: the family part of
// the name (style words and "MT"/"PS" markers dropped), without blanks and
// case, as fontconfig compares families ("URWGothic-Book" and "URW Gothic",
// "DejaVuSans" and "DejaVu Sans").
std::string FamilyKey(std::string_view AName) {
  std::string out;
  for (char c : ParseFontName(AName).Family)
    if (c != ' ') out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// Whether one of AFamilies is the family AName asks for.
bool OfFamily(std::string_view AName, const std::vector<std::string>& AFamilies) {
  const std::string asked = FamilyKey(AName);
  if (asked.empty()) return false;
  for (const std::string& f : AFamilies)
    if (FamilyKey(f) == asked) return true;
  return false;
}

// The installed family AName asks for, spelled as it is installed: "Nimbus
// Mono PS" for "NimbusMonoPS-Bold", and for "Standard Symbols PS" itself,
// whose family part drops the "PS" that fontconfig needs. Empty when none
// is. Called with FcMutex held; the installed families are read once.
std::string InstalledFamily(std::string_view AName) {
  static std::map<std::string, std::string> families;
  static bool read = false;
  if (!read) {
    read = true;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* fam = nullptr;
        for (int k = 0; k < 16 && FcPatternGetString(set->fonts[i], FC_FAMILY, k, &fam) == FcResultMatch && fam; ++k) {
          const std::string name = reinterpret_cast<const char*>(fam);
          // The shortest spelling of a key is the family itself, not one
          // of its weights named as a family of its own.
          std::string& kept = families[FamilyKey(name)];
          if (kept.empty() || name.size() < kept.size()) kept = name;
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }
  const std::string key = FamilyKey(AName);
  auto it = key.empty() ? families.end() : families.find(key);
  return it == families.end() ? std::string() : it->second;
}

// fontconfig's best face for a family (empty: its default face) and style,
// covering AScript's characters when one is given. Called with FcMutex held.
TvnSystemFontFile MatchFace(std::string_view AName, const std::string& AFamily, bool ABold, bool AItalic,
                            TvnCJKScript AScript) {
  TvnSystemFontFile result;
  FcPattern* pat = FcPatternCreate();
  if (!AFamily.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(AFamily.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, ABold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, AItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  if (AScript != cjkNone) {
    // A face that covers the script's characters, whatever its family.
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, AScript == cjkKorean ? 0xAC00 : 0x4E00);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    const char* lang = AScript == cjkJapanese             ? "ja"
                       : AScript == cjkSimplifiedChinese  ? "zh-cn"
                       : AScript == cjkTraditionalChinese ? "zh-tw"
                                                          : "ko";
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      result.Path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.FaceIndex = index & 0xFFFF;
    // Every name of the family (a face may carry it in several languages:
    // "IPAGothic" and "IPAゴシック").
    std::vector<std::string> families;
    FcChar8* fam = nullptr;
    for (int i = 0; i < 16 && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch && fam; ++i)
      families.emplace_back(reinterpret_cast<const char*>(fam));
    if (!families.empty()) result.Family = families.front();
    result.StandIn = !OfFamily(AName, families);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return result;
}

TvnSystemFontFile FindSystemFontUncached(std::string_view AName, bool ABold, bool AItalic, TvnCJKScript AScript) {
  std::string family;
  bool bold = ABold, italic = AItalic;
  std::string_view bare = AName.size() > 7 && AName[6] == '+' ? AName.substr(7) : AName;
  bool standard = false;
  for (const auto& f : kStandardFaces) {
    if (bare == f.Name) {
      family = f.Family;
      bold = bold || f.Bold;
      italic = italic || f.Italic;
      standard = true;
      // The URW face itself when it is installed where Debian puts it:
      // starting fontconfig costs more than drawing a page of text.
      std::string path = std::string(kUrwBase35Dir) + f.File + (f.Styled ? StyleSuffix(bold, italic) : "") + ".otf";
      if (TvnSystemFontFile direct = Installed(std::move(path), f.Family); !direct.Path.empty()) return direct;
      break;
    }
  }
  if (!standard) {
    TvnFontNameParts parts = ParseFontName(AName);
    family = parts.Family;
    bold = bold || parts.Bold;
    italic = italic || parts.Italic;
    for (const auto& c : kCoreFamilies) {
      if (family == c.Family) {
        std::string path = std::string(kLiberationDir) + c.File + StyleSuffix(bold, italic) + ".ttf";
        if (TvnSystemFontFile direct = Installed(std::move(path), c.Face); !direct.Path.empty()) return direct;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> lock(FcMutex());
  if (!FcInit()) return {};
  // A script the font's character collection names needs a face that
  // covers it, whatever its family.
  if (AScript != cjkNone) return MatchFace(AName, family, bold, italic, AScript);
  // Else the family the name asks for, when it is installed, however the
  // name spells it; a script guessed from a word of the name ("Gothic",
  // "Mincho") does not outweigh it: "URW Gothic" is a Latin face, not a
  // stand-in of IPAGothic.
  TvnSystemFontFile own = MatchFace(AName, family, bold, italic, cjkNone);
  if (own.StandIn && !standard) {
    if (const std::string installed = InstalledFamily(AName); !installed.empty() && installed != family)
      if (TvnSystemFontFile spelled = MatchFace(AName, installed, bold, italic, cjkNone); !spelled.StandIn)
        own = std::move(spelled);
  }
  const TvnCJKScript hinted = CJKScriptOf(AName);
  if (!own.StandIn || hinted == cjkNone) return own;
  return MatchFace(AName, family, bold, italic, hinted);
}

// Answers found so far, per process: the installed fonts do not change
// while it runs. Names come from documents, so the table is bounded.
constexpr size_t kMaxCachedFontQueries = 4096;

}  // namespace

TvnSystemFontFile FindSystemFont(std::string_view AName, bool ABold, bool AItalic, TvnCJKScript AScript) {
  static std::mutex mutex;
  static std::map<std::string, TvnSystemFontFile> cache;
  std::string key = std::string(AName) + '\0' + char('0' + ABold) + char('0' + AItalic) + char('0' + int(AScript));
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  TvnSystemFontFile found = FindSystemFontUncached(AName, ABold, AItalic, AScript);
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() < kMaxCachedFontQueries) cache.emplace(std::move(key), found);
  return found;
}

bool IsKnownSystemFont(std::string_view AName, bool ABold, bool AItalic) {
  const TvnSystemFontFile found = FindSystemFont(AName, ABold, AItalic);
  if (found.Path.empty()) return false;
  // The face of the family asked for, or an alias's face (the default face
  // answers a name that is neither).
  if (!found.StandIn) return true;
  const TvnSystemFontFile fallback = FindSystemFont(std::string_view(), ABold, AItalic);
  return found.Path != fallback.Path || found.FaceIndex != fallback.FaceIndex;
}
