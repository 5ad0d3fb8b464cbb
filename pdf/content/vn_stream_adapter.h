#pragma once

#include <cstdint>

#include "pdf/objects/ref_ptr.h"

class TvnStore;

// Result codes of the adapter's copy, as the callback-I/O libraries that
// read our streams expect them.
constexpr uint32_t kStreamOk = 0;                   // S_OK
constexpr uint32_t kStreamFail = 0x80004005u;       // E_FAIL
constexpr uint32_t kStreamUnexpected = 0x8000FFFFu;  // E_UNEXPECTED

// The receiving side of TvnStreamAdapter::CopyTo.
class TvnStreamTarget {
 public:
  virtual ~TvnStreamTarget() = default;
  // Takes ACount bytes; stores how many it took in AWritten and answers a
  // result code.
  virtual uint32_t Write(const uint8_t* ABuffer, uint32_t ACount, uint32_t& AWritten) = 0;
};

// A stream over a toolkit store with a position, for libraries that read
// and write through callbacks. Never frees the store; it must outlive the
// adapter. One thread at a time.
class TvnStreamAdapter {
 public:
  explicit TvnStreamAdapter(RefPtr<TvnStore> AStore);

  // Reads up to ACount bytes at the position and moves it; answers the
  // count read.
  uint32_t Read(uint8_t* ABuffer, uint32_t ACount);
  uint32_t Write(const uint8_t* ABuffer, uint32_t ACount);
  enum TOrigin { soBeginning, soCurrent, soEnd };
  // The new position; a position before the start becomes 0.
  int64_t Seek(int64_t AOffset, TOrigin AOrigin);
  int64_t Position() const { return FPosition; }
  int64_t Size() const;

  // Copies up to ACount bytes from the position to ATarget in blocks of at
  // most 1 MiB (and requests of at most 2^31 - 1 bytes): kStreamOk at the
  // end of the data or after ACount bytes; kStreamFail when the target took
  // fewer bytes than given; the target's own code when it failed;
  // kStreamUnexpected when anything raised. The counts read and written so
  // far are stored in every case, where given.
  uint32_t CopyTo(TvnStreamTarget& ATarget, uint64_t ACount, uint64_t* ARead, uint64_t* AWritten);

 private:
  RefPtr<TvnStore> FStore;
  int64_t FPosition = 0;
};
