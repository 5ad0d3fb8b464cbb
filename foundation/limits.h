#pragma once

// Named caps of the foundation library, with the reason for each.

#include <cstdint>

// The ZIP format without Zip64 records counts entries in 16 bits and sizes
// and offsets in 32 bits (PKWARE APPNOTE 4.4.21 to 4.4.24); archives past
// these limits are refused rather than written with wrapped fields.
constexpr uint32_t kMaxZipEntries = 0xFFFF;
constexpr uint64_t kMaxZip32Size = 0xFFFFFFFFull;

// Names, extra fields and comments have 16-bit lengths.
constexpr uint32_t kMaxZipFieldLength = 0xFFFF;

// The end-of-central-directory record is 22 bytes followed by a comment of
// at most 65,535 bytes, so it always lies within the last 65,557 bytes.
constexpr uint32_t kZipEndRecordSize = 22;
constexpr uint32_t kMaxZipEndRecordSearch = kZipEndRecordSize + kMaxZipFieldLength;

// Block size for copying, compressing and testing entries: large enough
// that a system call and a CRC call cost nothing per byte, small enough to
// keep in cache-friendly reach.
constexpr int64_t kZipCopyBlockSize = 1 << 20;

// Memory reserved up front when reading a whole entry into a byte array;
// past this the array grows as the data actually arrives, so a forged size
// field cannot make us allocate gigabytes for a tiny archive.
constexpr int64_t kMaxZipUpfrontReserve = 64ll << 20;
