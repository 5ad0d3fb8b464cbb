#pragma once

#include <cstddef>
#include <cstdint>

namespace pdf_filters {

// Adler-32 checksum of RFC 1950, 8.2, continued from `adler` (1 to start).
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace pdf_filters
