#include "pdf/fonts/vn_font_handlers.h"

void RegisterBuiltInFontHandlers(TvnFontClassRegistry& ARegistry) {
  (void)ARegistry;
}
