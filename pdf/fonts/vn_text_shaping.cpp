/*
 * Turns UTF-16 text into shaped glyph runs: code points are split into runs by FriBidi embedding
 * level and HarfBuzz script, the runs are put in display order, and each run is shaped with
 * HarfBuzz in a face taken from a fontconfig fallback list. TFallbackList is built once per call
 * under a process-wide lock on fontconfig. HbFont keeps HarfBuzz fonts for the whole process,
 * keyed by file and face index, under its own mutex. Covers picks the face for each run, and glyph
 * metrics are scaled from font units to 96-dpi pixels.
 */
#include "pdf/fonts/vn_text_shaping.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "pdf/fonts/vn_system_fonts.h"

namespace {

struct TFace {
  std::string File;
  int Index = 0;
  std::string Family;
  // When this is null, Covers checks coverage by looking up nominal glyphs through HarfBuzz
  // instead.
  FcCharSet* Chars = nullptr;  // owned by the sorted set
};

// The faces fontconfig sorts for a name and style, best first; the first
// is the face the name itself resolves to.
class TFallbackList {
 public:
  // The face FindSystemFont picks goes first, and fontconfig's sorted list follows it. A sorted
  // entry with the same file and index is not added again; it gives its charset and family name to
  // the first entry. The first entry therefore keeps a null charset only when fontconfig does not
  // list it.
  TFallbackList(const vnFont::TvnFont& AFont) {
    // All fontconfig calls made here, including the one inside FindSystemFont, are serialized
    // across threads by this static lock.
    static std::mutex fcMutex;
    std::lock_guard<std::mutex> lock(fcMutex);
    const bool bold = AFont.GetStyle() & vnFont::fsBold, italic = AFont.GetStyle() & vnFont::fsItalic;
    const TvnSystemFontFile own = FindSystemFont(AFont.GetName(), bold, italic);
    FcPattern* pattern = FcPatternCreate();
    const TvnFontNameParts parts = ParseFontName(AFont.GetName());
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(parts.Family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Config and default substitution apply aliases and fill in defaults before sorting, the same
    // way a lookup by name does.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // With trim set, fonts that add no coverage beyond the fonts before them are dropped. The set
    // owns the charsets that FFaces points to, so it lives as long as this list does.
    FSet = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!own.Path.empty()) FFaces.push_back({own.Path, own.FaceIndex, own.Family, nullptr});
    for (int i = 0; FSet && i < FSet->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      int index = 0;
      FcCharSet* chars = nullptr;
      // Entries without a file are skipped; a missing index stays 0 and a missing family leaves an
      // empty name.
      if (FcPatternGetString(FSet->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(FSet->fonts[i], FC_INDEX, 0, &index);
      FcPatternGetString(FSet->fonts[i], FC_FAMILY, 0, &family);
      FcPatternGetCharSet(FSet->fonts[i], FC_CHARSET, 0, &chars);
      const std::string path = reinterpret_cast<const char*>(file);
      if (!FFaces.empty() && FFaces[0].File == path && FFaces[0].Index == index) {
        FFaces[0].Chars = chars;
        if (family) FFaces[0].Family = reinterpret_cast<const char*>(family);
        continue;
      }
      FFaces.push_back({path, index, family ? reinterpret_cast<const char*>(family) : "", chars});
    }
  }
  // Destroying the set also frees the charsets that FFaces refers to, so faces taken from Faces()
  // are only usable while this object lives.
  ~TFallbackList() {
    if (FSet) FcFontSetDestroy(FSet);
  }
  const std::vector<TFace>& Faces() const { return FFaces; }

 private:
  FcFontSet* FSet = nullptr;
  std::vector<TFace> FFaces;
};

// HarfBuzz faces by file and index, kept for the process (a handful of
// installed fonts).
struct THbFonts {
  std::mutex Mutex;
  std::map<std::pair<std::string, int>, hb_font_t*> Fonts;
  ~THbFonts() {
    for (auto& [key, font] : Fonts) hb_font_destroy(font);
  }
};

// The scale is set equal to units per em, so advances and extents come back in font units and
// callers multiply by pixels per em over upem. Fonts are created on first use and kept until the
// process exits.
hb_font_t* HbFont(const std::string& AFile, int AIndex) {
  static THbFonts cache;
  auto& fonts = cache.Fonts;
  std::lock_guard<std::mutex> lock(cache.Mutex);
  auto key = std::make_pair(AFile, AIndex);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  hb_blob_t* blob = hb_blob_create_from_file(AFile.c_str());
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(AIndex));
  hb_blob_destroy(blob);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  const unsigned upem = hb_face_get_upem(hb_font_get_face(font));
  hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
  fonts.emplace(key, font);
  return font;
}

// Every code point must be present, either in the fontconfig charset or in the face's character
// map; an empty text counts as covered.
bool Covers(const TFace& AFace, const std::u32string& AText) {
  if (!AFace.Chars) {
    hb_font_t* font = HbFont(AFace.File, AFace.Index);
    for (char32_t c : AText) {
      hb_codepoint_t g;
      if (!hb_font_get_nominal_glyph(font, c, &g)) return false;
    }
    return true;
  }
  for (char32_t c : AText)
    if (!FcCharSetHasChar(AFace.Chars, c)) return false;
  return true;
}

struct TRun {
  size_t Start = 0;  // UTF-32 index
  size_t End = 0;
  int Level = 0;
  hb_script_t Script = HB_SCRIPT_COMMON;
};

bool Weak(hb_script_t s) { return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN; }

// Whether characters ask for more than plain left-to-right shaping.
bool IsComplex(const TRun& ARun) {
  // An odd embedding level is right-to-left, and that always counts as complex.
  if (ARun.Level & 1) return true;
  switch (ARun.Script) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
      return false;
    default:
      return true;
  }
}

}  // namespace

void TvnGlyphInfo::StringAnalyze(const std::u16string& AText, const vnFont::TvnFont& AFont,
                                 const TvnScriptRunCallback& AScriptRunCallback) {
  if (AText.empty() || !AScriptRunCallback) return;
  // UTF-16 to code points, with the UTF-16 index of each.
  std::u32string text;
  // utf16At[k] is the UTF-16 index where code point k starts, and a final entry of AText.size()
  // gives the end of any range. E.g. "a", a surrogate pair, "b" gives 3 code points and utf16At
  // {0, 1, 3, 4}.
  std::vector<size_t> utf16At;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    utf16At.push_back(i);
    // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    text.push_back(c);
  }
  utf16At.push_back(AText.size());
  const size_t n = text.size();

  // Bidirectional levels of one paragraph, its direction from the text.
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  std::vector<FriBidiChar> chars(text.begin(), text.end());
  fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(n), types.data());
  fribidi_get_bracket_types(chars.data(), static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
  // FRIBIDI_PAR_ON lets FriBidi take the paragraph direction from the text. If the computation
  // fails, every character is treated as level 0, left to right.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &direction,
                                           levels.data()))
    std::fill(levels.begin(), levels.end(), 0);

  // Scripts: common and inherited characters take the script before them
  // (within one level), else the one after.
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(n);
  for (size_t i = 0; i < n; ++i) scripts[i] = hb_unicode_script(ufuncs, text[i]);
  // The forward pass lets a weak character take the script of its left neighbour at the same
  // level, and changes carry along the chain. The backward pass then covers leading weak
  // characters from the right. E.g. "((a": both parentheses become Latin.
  for (size_t i = 1; i < n; ++i)
    if (Weak(scripts[i]) && !Weak(scripts[i - 1]) && levels[i] == levels[i - 1]) scripts[i] = scripts[i - 1];
  // This visits n-2 down to 0; n is at least 1 because empty text returned earlier.
  for (size_t i = n - 1; i-- > 0;)
    if (Weak(scripts[i]) && !Weak(scripts[i + 1]) && levels[i] == levels[i + 1]) scripts[i] = scripts[i + 1];

  std::vector<TRun> runs;
  // A new run starts wherever the level or the script changes; Start and End are code point
  // indices, with End exclusive.
  for (size_t i = 0; i < n; ++i) {
    if (runs.empty() || runs.back().Level != levels[i] || runs.back().Script != scripts[i])
      runs.push_back({i, i, levels[i], scripts[i]});
    runs.back().End = i + 1;
  }
  // Display order: from the highest level down to the lowest odd one,
  // every sequence of runs at that level or above is reversed.
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // minOdd stays 255 when no run is odd, so the loop below does nothing and logical order is kept.
  int maxLevel = 0, minOdd = 255;
  for (const TRun& r : runs) {
    maxLevel = std::max(maxLevel, r.Level);
    if (r.Level & 1) minOdd = std::min(minOdd, r.Level);
  }
  // Worked example: runs A, B, C, D at levels 0, 1, 1, 2. Level 2 reverses D alone, and level 1
  // reverses B, C, D into D, C, B, so the display order is A, D, C, B.
  for (int level = maxLevel; level >= minOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (runs[order[i]].Level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runs[order[j]].Level >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }

  // The list is built once per call, so fontconfig is queried once however many runs there are.
  const TFallbackList fallback(AFont);
  // Points become 96-dpi pixels: a size of 12 gives 16 pixels per em.
  const double pixelsPerEm = std::fabs(static_cast<double>(AFont.GetSize())) * 96.0 / 72.0;
  int32_t position = 0;
  const int32_t runCount = static_cast<int32_t>(runs.size());
  for (int32_t p = 0; p < runCount; ++p) {
    const TRun& run = runs[order[p]];
    const std::u32string runText = text.substr(run.Start, run.End - run.Start);
    // The run is cut at its UTF-16 bounds, so surrogate pairs stay whole.
    const std::u16string runText16 = AText.substr(utf16At[run.Start], utf16At[run.End] - utf16At[run.Start]);
    // The first face that has every character of the run; none: the
    // given face, whose missing glyphs stay glyph 0.
    const TFace* face = nullptr;
    for (const TFace& f : fallback.Faces())
      if (Covers(f, runText)) {
        face = &f;
        break;
      }
    if (!face && !fallback.Faces().empty()) face = &fallback.Faces()[0];
    auto list = std::make_unique<TvnGlyphInfoList>();
    // With an empty fallback list no face is chosen, and the run is reported with an empty glyph
    // list.
    if (face) {
      hb_font_t* font = HbFont(face->File, face->Index);
      // This converts font units to pixels: at 16 pixels per em and 2048 units per em, an advance
      // of 1229 units becomes 9.6 and rounds to 10.
      const double scale = pixelsPerEm / hb_face_get_upem(hb_font_get_face(font));
      hb_buffer_t* buffer = hb_buffer_create();
      hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(runText.data()), static_cast<int>(runText.size()),
                          0, static_cast<int>(runText.size()));
      hb_buffer_set_direction(buffer, (run.Level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_script(buffer, run.Script);
      // Only properties that are still unset get filled in, so the direction and script set above
      // are kept.
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      unsigned count = 0;
      hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
      hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
      // Cluster spans in UTF-16 units of the run text: a cluster runs to the
      // next larger cluster value.
      std::vector<uint32_t> starts;
      // Cluster values are code point offsets within the run, because the whole run was added with
      // item offset 0.
      for (unsigned i = 0; i < count; ++i) starts.push_back(infos[i].cluster);
      std::sort(starts.begin(), starts.end());
      starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
      std::vector<uint32_t> named;  // clusters whose text a glyph carries already
      for (unsigned i = 0; i < count; ++i) {
        const uint32_t cluster = infos[i].cluster;
        auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
        // A cluster ends at the next larger cluster value present, or at the end of the run. E.g.
        // clusters {0, 2, 3} in a run of 5 code points: cluster 2 spans 2..3 and cluster 3 spans
        // 3..5.
        const uint32_t end = next == starts.end() ? static_cast<uint32_t>(runText.size()) : *next;
        // Code point offsets become UTF-16 offsets from the start of the run, so a cluster holding
        // a surrogate pair is two units long.
        const size_t from16 = utf16At[run.Start + cluster] - utf16At[run.Start];
        const size_t to16 = utf16At[run.Start + end] - utf16At[run.Start];
        hb_glyph_extents_t ext{};
        hb_font_get_glyph_extents(font, infos[i].codepoint, &ext);
        // The face's own advance: the text is shown without kerning, and a
        // glyph's width in the PDF must not depend on its neighbours.
        (void)positions;
        const int32_t adv =
            static_cast<int32_t>(std::lround(hb_font_get_glyph_h_advance(font, infos[i].codepoint) * scale));
        // A is the left bearing, B the ink width as a magnitude, and C whatever is left of the
        // advance, so A + B + C always equals the advance. E.g. advance 10, bearing 1, width 7
        // gives C = 2.
        TvnABCWidth abc;
        abc.A = static_cast<int32_t>(std::lround(ext.x_bearing * scale));
        abc.B = static_cast<uint32_t>(std::lround(std::fabs(ext.width * scale)));
        abc.C = adv - abc.A - static_cast<int32_t>(abc.B);
        // Position counts glyphs across all runs of the call, in display order. Only the first
        // glyph of a cluster carries the cluster's text, so a ligature or a cluster of several
        // glyphs names its characters once.
        list->push_back(std::make_unique<TvnGlyphInfo>(
            static_cast<uint16_t>(infos[i].codepoint), adv, abc, position++, face->Family, face->File, face->Index,
            static_cast<int32_t>(from16), static_cast<int32_t>(to16 - from16),
            std::find(named.begin(), named.end(), cluster) == named.end() ? runText16.substr(from16, to16 - from16)
                                                                          : std::u16string()));
        named.push_back(cluster);
      }
      hb_buffer_destroy(buffer);
    }
    // The callback runs for every run, even one with no face and an empty list, and p is the run's
    // index in display order.
    AScriptRunCallback(runText16, p, runCount, IsComplex(run), std::move(list));
  }
}
