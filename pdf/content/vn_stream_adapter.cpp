/*
 * Wraps a reference-counted store as a positioned stream for libraries that read and write through
 * callbacks. Read and Write go to the store at FPosition and move it by the count the store
 * reports. Seek sets FPosition from the start, the current place or the end. CopyTo pumps bytes
 * from the position into a target through Read, so the copy also advances the position. Without a
 * store every call moves nothing, and Size is 0.
 */
#include "pdf/content/vn_stream_adapter.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "pdf/objects/vn_store.h"

namespace {

// One copy buffer is at most 1 MiB; a copy of 100 bytes allocates only 100.
constexpr uint64_t kCopyBufferSize = 1048576;
// 2^31 - 1: the largest count handled as one request in the outer copy loop.
constexpr uint64_t kMaxCopyChunk = 2147483647;

}  // namespace

TvnStreamAdapter::TvnStreamAdapter(RefPtr<TvnStore> AStore) : FStore(std::move(AStore)) {}

int64_t TvnStreamAdapter::Size() const { return FStore ? FStore->Size() : 0; }

uint32_t TvnStreamAdapter::Read(uint8_t* ABuffer, uint32_t ACount) {
  if (!FStore || ACount == 0) return 0;
  const size_t n = FStore->ReadAt(FPosition, ABuffer, ACount);
  FPosition += static_cast<int64_t>(n);
  return static_cast<uint32_t>(n);
}

uint32_t TvnStreamAdapter::Write(const uint8_t* ABuffer, uint32_t ACount) {
  if (!FStore || ACount == 0) return 0;
  const size_t n = FStore->WriteAt(FPosition, ABuffer, ACount);
  FPosition += static_cast<int64_t>(n);
  return static_cast<uint32_t>(n);
}

int64_t TvnStreamAdapter::Seek(int64_t AOffset, TOrigin AOrigin) {
  const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FPosition : Size();
  int64_t target = 0;
  // On overflow the target saturates, e.g. soEnd with a large positive offset gives INT64_MAX and
  // a huge negative one gives 0.
  if (__builtin_add_overflow(base, AOffset, &target)) target = AOffset < 0 ? 0 : INT64_MAX;
  // A target before the start becomes 0: soCurrent at 10 with offset -20 leaves the position at 0.
  FPosition = std::max<int64_t>(0, target);
  return FPosition;
}

uint32_t TvnStreamAdapter::CopyTo(TvnStreamTarget& ATarget, uint64_t ACount, uint64_t* ARead, uint64_t* AWritten) {
  uint32_t result = kStreamOk;
  uint64_t read = 0, written = 0;
  try {
    // ACount 0 makes an empty buffer and skips the loop, returning kStreamOk with both counts 0; a
    // failed allocation lands in the catch.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(ACount, kCopyBufferSize)));
    while (ACount > 0 && result == kStreamOk) {
      uint64_t chunk = std::min(ACount, kMaxCopyChunk);
      bool atEnd = false;
      while (chunk > 0) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(chunk, buffer.size()));
        const uint32_t got = Read(buffer.data(), want);
        // A read of 0 means end of data: both loops stop and the result stays kStreamOk.
        if (got == 0) {
          atEnd = true;
          break;
        }
        read += got;
        uint32_t took = 0;
        result = ATarget.Write(buffer.data(), got, took);
        written += took;
        // A target that reports success but took fewer bytes than given still fails the copy.
        if (result == kStreamOk && took != got) result = kStreamFail;
        if (result != kStreamOk) break;
        chunk -= got;
        ACount -= got;
      }
      if (atEnd) break;
    }
  } catch (...) {
    result = kStreamUnexpected;
  }
  if (ARead) *ARead = read;
  if (AWritten) *AWritten = written;
  return result;
}
