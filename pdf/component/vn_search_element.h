#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Which way a text search compares.
enum TvnPDFSearchType { stCaseSensitive, stWholeWord, stNone };
using TvnSearchTypes = uint8_t;  // bits 1 << TvnPDFSearchType
inline constexpr TvnSearchTypes SearchTypes(std::initializer_list<TvnPDFSearchType> ATypes) {
  TvnSearchTypes s = 0;
  for (TvnPDFSearchType t : ATypes) s |= TvnSearchTypes(1u << t);
  return s;
}

// A rectangle of whole display pixels (96 dpi) from the page's top-left
// corner.
struct TvnIntRectangle {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One hit of a text search (or one line of region text): the page, the
// line that holds it, the 1-based position in the line and the box that
// covers it. A page without hits met by SearchNext gives an element with
// index 0 and an empty line.
class TvnSearchElement {
 public:
  int32_t IndexToSearchStr() const { return FIndex; }
  const TvnIntRectangle& BoundingRect() const { return FRect; }
  const std::u16string& Line() const { return FText; }
  int32_t PageNum() const { return FPageNum; }
  // A new element with the same index, rectangle, line and page.
  std::unique_ptr<TvnSearchElement> Copy() const {
    auto e = std::make_unique<TvnSearchElement>();
    e->FIndex = FIndex;
    e->FRect = FRect;
    e->FText = FText;
    e->FPageNum = FPageNum;
    return e;
  }

  int32_t FIndex = 0;
  TvnIntRectangle FRect;
  std::u16string FText;
  int32_t FPageNum = 0;
  int32_t FSearchIndex = 0;  // place in the component's current search list
};

// Hits in order: each the line and its element. The list shares its
// elements, so an element stays valid as long as a list or the caller
// holds it.
using TvnSearchList = std::vector<std::pair<std::u16string, std::shared_ptr<TvnSearchElement>>>;

class TvnCustomPDFDocument;
// Handed the searching component and the hits of one page; setting
// Continue false ends the search.
using TvnSearchEvent =
    std::function<void(TvnCustomPDFDocument* Sender, TvnSearchList& List, int32_t PageNum, bool& Continue)>;
