#include "pdf/fonts/vn_font_handlers.h"

#include "pdf/fonts/vn_ttf_handler.h"

void RegisterBuiltInFontHandlers(TvnFontClassRegistry& ARegistry) {
  // Detection order: OpenType with CFF outlines must come before TrueType.
  ARegistry.RegisterFontHandler(&TvnTTFHandler::Create);
}
