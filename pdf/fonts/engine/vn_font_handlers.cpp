#include "pdf/fonts/engine/vn_font_handlers.h"

#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_otf_handler.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"
#include "pdf/fonts/engine/vn_type1_handler.h"

void RegisterBuiltInFontHandlers(TvnFontClassRegistry& ARegistry) {
  // Detection order: OpenType with CFF outlines must come before TrueType,
  // and a plain CFF program before the CID-keyed reader.
  ARegistry.RegisterFontHandler(&TvnOTFHandler::Create);
  ARegistry.RegisterFontHandler(&TvnTTFHandler::Create);
  ARegistry.RegisterFontHandler(&TvnType1PFBHandler::Create);
  ARegistry.RegisterFontHandler(&TvnType1CFFHandler::Create);
  ARegistry.RegisterFontHandler(&TvnCIDFontHandler::Create);
}
