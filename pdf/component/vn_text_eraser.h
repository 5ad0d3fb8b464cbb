#pragma once

#include <cstdint>
#include <vector>

class TvnPDDocument;

// Takes glyphs out of a page's own content streams: a replaced text must
// not stay in the file, where every text extractor would still read it
// under the paint that hides it.
namespace vnTextEraser {

// A box on the page in points, from the top-left corner of its media box,
// y downwards (as the search device measures).
struct TBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Erases from page APage of ADoc every glyph shown by the page's own
// text operators (not by its forms, patterns or annotations) whose middle
// lies in one of ABoxes: the glyph leaves its string and a TJ adjustment
// of its advance takes its place, so the glyphs after it keep their
// places. Streams that change are written as new streams (a stream shared
// with other pages is not touched) and the page's Contents names them.
// Answers the number of glyphs erased; a page whose operators cannot be
// matched with what the interpreter showed (or a vertical font) keeps
// those operators as they are. Raises what displaying the page raises.
int32_t ErasePageText(TvnPDDocument& ADoc, int32_t APage, const std::vector<TBox>& ABoxes);

}  // namespace vnTextEraser
