#pragma once

// A reader of the block headers of RAR archives (RAR 4.x file format and
// RAR 5.0 archive format), independent of any decompressor: it lists the
// file headers with the data CRC32 each one records, and tells encrypted
// and multi-volume archives. The RAR reader uses it to check the CRC of
// stored entries, which libarchive does not verify.
//
// Throws EBookError on damaged headers. Thread-safe (no state).

#include <cstdint>
#include <vector>

#include <QString>

struct TRarFileHeader {
  bool IsDir = false;
  bool HasCrc = false;        // RAR5 files may carry a BLAKE2 hash instead
  uint32_t Crc = 0;           // CRC32 of the unpacked data
  uint64_t UnpackedSize = 0;
  bool SizeKnown = true;
  bool Encrypted = false;
  bool Split = false;         // continued from or in another volume
};

struct TRarArchiveInfo {
  bool CannotOpen = false;    // the file could not be opened for reading
  int Version = 0;            // 4 or 5; 0 when the signature is missing
  bool MultiVolume = false;
  bool EncryptedHeaders = false;
  std::vector<TRarFileHeader> Files;  // file headers in archive order
};

// Reads the headers of the file. CannotOpen when the file cannot be read,
// Version 0 when it does not start with a RAR signature.
TRarArchiveInfo ReadRarHeaders(const QString& Filename);
