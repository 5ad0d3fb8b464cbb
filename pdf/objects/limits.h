#pragma once

#include <cstddef>
#include <cstdint>

// Named caps on what a PDF file can ask of the object layer.

// Object numbers above this are damage, not documents.
constexpr uint32_t kMaxObjectNumber = 8'388'607;
// Nested arrays and dictionaries in one object.
constexpr int kMaxParseDepth = 64;
// Indirect references followed while resolving one value (a /Length that
// points to a reference to a reference ...).
constexpr int kMaxFetchDepth = 32;
// Arrays and dictionaries nested inside one object when it is written (the
// writer follows this nesting by recursion; references it follows with a
// work list, so chains of references have no such bound). The parser makes
// no deeper nesting than kMaxParseDepth: deeper values were built by code,
// and are refused rather than run the stack out.
constexpr int kMaxWriteNesting = 256;
// Cross-reference sections followed through /Prev and /XRefStm.
constexpr int kMaxXRefSections = 1024;
// The toolkit addresses files with 32-bit offsets: larger files are refused.
constexpr int64_t kMaxFileSize = (int64_t(1) << 31) - 1;
// Characters of one name or keyword token; longer ones are cut.
constexpr size_t kMaxNameBytes = 65535;
// Bytes of the file's tail searched for "startxref" (and then for "xref");
// when the tail has none, a tail of kStartXRefWideTail bytes is searched
// for "startxref" (a file followed by padding or junk).
constexpr int64_t kStartXRefTail = 1024;
constexpr int64_t kStartXRefWideTail = 1024 * 994;
// Bytes of the file's head searched for the linearization dictionary: a
// linearized file holds it within its first 1024 bytes; the rest is room
// for junk before the header.
constexpr int64_t kLinearizedHeadBytes = 64 * 1024;
// Decoded bytes of one stream read whole into memory (page contents,
// metadata, XFA packets, font programs, embedded files read into memory):
// a few kilobytes of Flate data inflate to gigabytes, so a stream that
// decodes to more is damage, not a document. The largest such stream of
// the test corpus decodes to 2.8 MB. An image read whole may hold
// what its width, height and components need beyond this
// (TvnPDStream::DecodedSizeBound).
constexpr uint64_t kMaxDecodedStreamBytes = uint64_t(64) << 20;
// The largest decoded size of any stream the toolkit takes: stream sizes
// and positions are signed 64-bit numbers (and a string holds no more).
// DecodedSizeBound saturates here when an image's width x height x
// components would pass it, instead of answering no bound at all.
constexpr uint64_t kMaxDecodedBytes = uint64_t(INT64_MAX);
