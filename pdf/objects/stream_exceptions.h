#pragma once

#include <cstdint>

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
// A stream read whole that decodes to more than its bound (a damaged or
// hostile stream).
SV_DECLARE_QUILLWORK_EXCEPTION(ExStreamTooLarge);
// Raises ExStreamTooLarge for data past ALimit bytes.
[[noreturn]] void RaiseStreamTooLarge(uint64_t ALimit);
}  // namespace StreamExceptions
