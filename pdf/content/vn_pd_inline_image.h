#pragma once

#include <memory>

class TvnContentLexer;
class TvnObject;
class TvnPDImage;
class TvnPDResource;

namespace vnInlineImage {

// Reads an inline image after BI: its dictionary up to ID (abbreviated
// keys and values expanded), its data from the one white-space byte after
// ID, and leaves the lexer after EI. The data end is found by the data
// length when the dictionary tells it (/L, or the row size of an
// unfiltered image, or the end marker of an ASCII filter), checked by the
// EI that must follow; otherwise by a scan for a free-standing "EI" that
// looks at most kMaxInlineImageData bytes. None without ID, or when no EI
// is found in the window (then the lexer stands at the end).
std::unique_ptr<TvnPDImage> Read(TvnContentLexer& ALexer, TvnObject* AParentDoc, TvnPDResource* AResources);

}  // namespace vnInlineImage
