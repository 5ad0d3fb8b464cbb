#pragma once

#include <cstdint>

// Caps on XML read from outside (metadata inside downloaded books, language
// files, the cleaner rules). Every file the program reads through the XML
// layer is small; anything beyond these caps is damage or an attack.

// Largest XML input read into memory, in bytes (files, streams, strings).
constexpr int64_t kMaxXmlInputBytes = 64ll * 1024 * 1024;

// Deepest element nesting the loader accepts. Real documents nest a handful
// of levels; the cap keeps the recursive writer, copy and compare bounded.
constexpr int kMaxXmlDepth = 256;

// Most characters one internal entity may expand to (handed to the reader,
// which refuses a larger expansion on its own).
constexpr int kMaxXmlEntityExpansion = 4096;

// Most characters that entity references may add to a document beyond its
// own size, all references together ("billion laughs", quadratic blow-up).
constexpr int64_t kMaxXmlExpandedChars = 1'000'000;

// Most bytes that inflating one compressed string may produce.
constexpr int64_t kMaxXmlInflatedBytes = 256ll * 1024 * 1024;
