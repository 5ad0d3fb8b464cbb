#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/vn_glyph_names.h"

// The extent of one glyph in device pixels: A the space before the ink,
// B the ink's width, C the space after it.
struct TvnABCWidth {
  int32_t A = 0;
  uint32_t B = 0;
  int32_t C = 0;
};

class TvnGlyphInfo;
using TvnGlyphInfoList = std::vector<std::unique_ptr<TvnGlyphInfo>>;

// One run of shaped text: its characters (logical order), its place in
// display order (from 0), the number of runs, whether it needed complex
// shaping (right-to-left or a complex script) and its glyphs in display
// order. The callee owns the list.
using TvnScriptRunCallback = std::function<void(const std::u16string& AText, int32_t ARunIndex, int32_t ARunCount,
                                                bool AIsComplex, std::unique_ptr<TvnGlyphInfoList> AGlyphInfoList)>;

// One shaped glyph: its id in the face that produced it, its advance in
// 96-dpi pixels at the font's size (the face's own advance, without
// kerning), its ABC width, its index among all
// glyphs of the call (from 0), the face's family name and file, and the
// first character (index into the run text) of the cluster it belongs to,
// with the cluster's length.
class TvnGlyphInfo {
 public:
  TvnGlyphInfo(uint16_t AID, int32_t AAdvWidth, TvnABCWidth AABCWidth, int32_t APosition, std::string AFontName,
               std::string AFontFile, int32_t AFaceIndex, int32_t ACluster, int32_t AClusterLength,
               std::u16string AText = {})
      : FID(AID),
        FAdvWidth(AAdvWidth),
        FABCWidth(AABCWidth),
        FPosition(APosition),
        FFontName(std::move(AFontName)),
        FFontFile(std::move(AFontFile)),
        FFaceIndex(AFaceIndex),
        FCluster(ACluster),
        FClusterLength(AClusterLength),
        FText(std::move(AText)) {}

  uint16_t ID() const { return FID; }
  int32_t AdvWidth() const { return FAdvWidth; }
  const TvnABCWidth& ABCWidth() const { return FABCWidth; }
  int32_t Position() const { return FPosition; }
  const std::string& FontName() const { return FFontName; }
  const std::string& FontFile() const { return FFontFile; }
  int32_t FaceIndex() const { return FFaceIndex; }
  int32_t Cluster() const { return FCluster; }
  int32_t ClusterLength() const { return FClusterLength; }
  // The characters the glyph stands for: its cluster's text on the first
  // glyph of the cluster, empty on the others.
  const std::u16string& Text() const { return FText; }

  // Splits AText into runs of one script and direction (FriBidi levels,
  // HarfBuzz scripts), orders them for display and shapes each one with
  // HarfBuzz in the face that fontconfig finds for AFont's name and style
  // at AFont's size. A run the face cannot cover whole is shaped in the
  // first face of fontconfig's fallback list for that name that covers
  // every character of the run; a run no face covers is shaped in the
  // given face (its missing glyphs are glyph 0). One callback per run, in
  // display order. Nothing happens for an empty text or callback.
  static void StringAnalyze(const std::u16string& AText, const vnFont::TvnFont& AFont,
                            const TvnScriptRunCallback& AScriptRunCallback);

 private:
  uint16_t FID;
  int32_t FAdvWidth;
  TvnABCWidth FABCWidth;
  int32_t FPosition;
  std::string FFontName;
  std::string FFontFile;
  int32_t FFaceIndex;
  int32_t FCluster;
  int32_t FClusterLength;
  std::u16string FText;
};
