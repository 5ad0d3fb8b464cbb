#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_types.h"

// A seekable byte store under storage windows: the in-memory store or an
// open file. Reads and writes take an absolute offset, so any number of
// windows may share one store and read it in any interleaving. Reference
// counted: a window keeps its store alive.
class TvnStore : public TvnRefCounted {
 public:
  // Copies up to Count bytes at APos into Buffer; answers the number copied
  // (0 at or past the end).
  virtual size_t ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) = 0;
  // Writes Count bytes at APos (growing the store); answers the number written.
  virtual size_t WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) = 0;
  virtual int64_t Size() const = 0;
};

// In-memory store: a growable byte array.
class TvnMemStore : public TvnStore {
 public:
  TvnMemStore() = default;
  explicit TvnMemStore(std::string AData) : FData(std::move(AData)) {}

  size_t ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) override;
  size_t WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) override;
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }

  // The bytes themselves (lent; valid until the next write).
  const std::string& Data() const { return FData; }
  std::string& Data() { return FData; }

 private:
  std::string FData;
};

// File store: an open file descriptor, read with pread and written with
// pwrite at absolute offsets. Closes the file when freed.
class TvnFileStore : public TvnStore {
 public:
  // A store writes into a file that is there; new files and replaced
  // ones are written through TvnFileWriter (vn_file_target.h).
  enum TOpenMode { omRead, omReadWrite };
  // Opens a file (a regular one only, see vn_file_source.h); answers none
  // when the system refuses, with errno set (EINVAL: no regular file).
  static RefPtr<TvnFileStore> Open(const std::filesystem::path& APath, TOpenMode AMode);
  ~TvnFileStore() override;

  size_t ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) override;
  size_t WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) override;
  int64_t Size() const override { return FSize; }

 private:
  explicit TvnFileStore(int AFd, int64_t ASize) : FFd(AFd), FSize(ASize) {}
  int FFd;        // owned descriptor
  int64_t FSize;  // kept up to date by WriteAt
};
