#pragma once

#include "pdf/objects/vn_types.h"

// Exceptions of the graphics model elements.
namespace PDModelException {
SV_DECLARE_QUILLWORK_EXCEPTION(ExBadAction);      // "Bad Action object"
SV_DECLARE_QUILLWORK_EXCEPTION(ExBadAnnotation);  // "Bad Annotation object"
}  // namespace PDModelException
