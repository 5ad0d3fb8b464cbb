#pragma once

#include <string>
#include <string_view>

// Finding installed fonts for fonts a PDF does not embed (fontconfig).
// The standard 14 names map to the URW base35 families with their style;
// other names are split into family and style ("ArialBold",
// "Arial,BoldItalic", "TimesNewRomanPS-BoldMT") and handed to fontconfig,
// whose aliases supply metric-compatible faces. CJK fonts fall back to an
// installed face that covers CJK ideographs (or Hangul for Korean).
// Thread-safe.

struct TvnFontNameParts {
  std::string Family;  // without style words, separators kept out
  bool Bold = false;
  bool Italic = false;
};

// Splits a PDF font name into family and style. A subset tag ("ABCDEF+")
// is dropped; trailing "MT"/"PS" markers are removed.
TvnFontNameParts ParseFontName(std::string_view AName);

// Which CJK script a font is for, from its name or its CID collection
// ordering ("Japan1", "GB1", "CNS1", "Korea1"); none for other fonts.
enum TvnCJKScript { cjkNone, cjkJapanese, cjkSimplifiedChinese, cjkTraditionalChinese, cjkKorean };
TvnCJKScript CJKScriptOf(std::string_view AName, std::string_view AOrdering = {});

struct TvnSystemFontFile {
  std::string Path;     // empty when nothing was found
  int FaceIndex = 0;    // face in a collection (.ttc)
  std::string Family;   // the family fontconfig answered
  // The face is of another family than the name asks for: fontconfig's
  // default face for a name it does not know, an alias's face (Liberation
  // Sans for Arial), the URW face of a standard 14 name.
  bool StandIn = true;
};

// The installed font that best stands in for a PDF font name. A name that
// only looks CJK by one of its words ("URW Gothic") is the installed family
// it names when there is one; else, as for a CJK collection, a face that
// covers the script.
TvnSystemFontFile FindSystemFont(std::string_view AName, bool ABold = false, bool AItalic = false,
                                 TvnCJKScript AScript = cjkNone);

// Whether the installed fonts know AName: a standard 14 or Windows core
// name, a face fontconfig finds for the name itself or through one of its
// aliases. False when fontconfig only falls back to its default face (the
// one it answers for an empty family), unless that face is the family
// asked for.
bool IsKnownSystemFont(std::string_view AName, bool ABold = false, bool AItalic = false);
