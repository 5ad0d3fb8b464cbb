#pragma once

class TvnPDFont;

// The space of a font: the width the word gaps of its text are measured
// against, as text space units per unit of font size (a share of the em).
//
// The space is the glyph that reads as the blank U+0020, whatever code
// the font puts it at: a code its ToUnicode map gives U+0020, else (a code
// the map does not hold) a simple font's code whose glyph name reads as
// U+0020 ("space", "uni0020"); code 32 first. A code whose glyph is
// another (a TeX font's code 32, "/Differences [32 /M]", a subset's
// letter), or that neither the map nor a glyph name names, is no space,
// whatever its number. Its width is the one the font gives that code: a
// simple font's /Widths entry (a standard 14 font without /Widths: the
// standard metrics; a Type 3 font: through its font matrix), a composite
// font's /W (or /DW) width of the code's CID.
//
// A font that gives no such width: with AOwnProgram (a Type 3 font, or one
// embedded under a name no installed face has, so that only the font
// itself knows its space), the advance its embedded program gives the
// space glyph (the glyph of a space code, the glyph named "space", the
// glyph its Unicode map gives U+0020; a composite font: the /W width of
// that glyph's CID when /W lists it), else kOwnFontSpaceEm. Without
// AOwnProgram, 0: the caller measures a space of the installed face that
// draws the font.
double FontSpaceEm(TvnPDFont* AFont, bool AOwnProgram);

// The space of a font drawn from its own program or procedures that gives
// none, as a share of the font size.
constexpr double kOwnFontSpaceEm = 0.25;
