#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pdf/fonts/vn_glyph_names.h"

// The tag language of the component's tagged text output: B, I, U and S
// switch a style on and off, FONT (SIZE, COLOR, FACE, CHARSET) opens a new
// font from the default one with the current style, and anything else is
// text.

// A font of tagged text: the platform font and the character-set number a
// FONT tag named (kept with the font; font selection goes by family and
// style, so it selects no face).
struct TvnTaggedFont {
  vnFont::TvnFont Font{"Arial", 12, 0, 0};
  int32_t CharSet = 0;
};

// (run text, its font) for each stretch of text in one font.
using TvnTaggedRunEvent = std::function<void(const std::u16string& ARun, const TvnTaggedFont& AFont)>;

// Reads AText from its start and calls AOnRun for each run, in text order,
// when a recognised tag ends it and at the end of the text; empty runs are
// not reported. Starts in Arial 12 pt black; a closing FONT tag never
// removes that font. A text that ends inside a tag ends the scan there.
// Raises vnMethods::EConvertError "'%s' is not a valid integer value" for a
// SIZE that is no integer; runs reported before stay reported.
void ScanTaggedText(std::u16string_view AText, const TvnTaggedRunEvent& AOnRun);
