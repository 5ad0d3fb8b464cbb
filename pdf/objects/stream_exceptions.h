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
// A decoder that refuses its data rather than pass one of its bounds (an
// image larger than it decodes, a row wider than it holds): raised when the
// decoded data is read, with the reason, so that the caller that asked for
// the bytes fails and can tell why (an empty result would pass for an image
// with no data).
SV_DECLARE_QUILLWORK_EXCEPTION(ExDecodeRefused);
// Raises ExStreamTooLarge for data past ALimit bytes.
[[noreturn]] void RaiseStreamTooLarge(uint64_t ALimit);
}  // namespace StreamExceptions
