#pragma once

#include "pdf/fonts/engine/vn_font_engine.h"

// Registers the font-program handler classes this build carries, in
// detection order: OpenType with CFF outlines, TrueType, Type 1 (PFB/PFA),
// bare CFF, CID-keyed CFF. Called once, when the registry is made.
void RegisterBuiltInFontHandlers(TvnFontClassRegistry& ARegistry);
