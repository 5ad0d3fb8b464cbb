/*
 * Copies the program's current interface strings into the engine's label set, field by field.
 */
#include "engine/engine_settings.h"

#include "foundation/ui_strings.h"

TEngineTexts CurrentUiTexts() {
  return {SProcessingFile, SCalculating, SWritingFile, STestingFile, SError, SConvertingFile,
          SAdding,         SSuccessfullyConverted, SETA};
}
