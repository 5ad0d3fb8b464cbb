#pragma once

#include "pdf/objects/vn_types.h"

// Exceptions of the byte streams and stream filters. The document layer has
// its own ExInvalidStream and ExOutOfMemory (see pd_base_exceptions.h); the
// namespaces keep the two families apart.
namespace StreamExceptions {
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidBuffer);     // "Invalid Buffer"
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidStream);     // "Invalid Stream"
SV_DECLARE_QUILLWORK_EXCEPTION(ExOutofMemory);       // "Out of Memory"
SV_DECLARE_QUILLWORK_EXCEPTION(ExCompressionError);  // "Compression error "
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidKeyLen);     // "RC4: Invalid key length"
}  // namespace StreamExceptions
