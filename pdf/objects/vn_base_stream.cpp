/*
 * Reads and writes byte windows over a shared store through a 4096-byte buffer. FNext is the store
 * offset just past the buffered bytes, so the logical position is FNext minus what is still unread
 * in the buffer. Every seek, write and restart drops the buffer first.
 */
#include "pdf/objects/vn_base_stream.h"

#include <algorithm>

TvnBaseStream::TvnBaseStream(RefPtr<TvnStore> AStore, int64_t AStart, int64_t ALength, bool ALimited)
    : FStore(std::move(AStore)), FStart(AStart), FLength(ALength), FLimited(ALimited), FNext(AStart) {}

// With a store of 100 bytes, start 40 and length 30, reading stops at 70. A negative length stops
// it at 40, which leaves the window empty.
int64_t TvnBaseStream::GetLimit() const {
  int64_t end = FStore->Size();
  if (FLimited) {
    // A negative or overlong length cannot move the end past the store.
    int64_t wend = FLength < 0 ? FStart : FStart + std::min<int64_t>(FLength, INT64_MAX - FStart);
    end = std::min(end, wend);
  }
  return end;
}

// Reads at most one buffer's worth, never past the limit; a position outside 0..limit ends the
// data.
bool TvnBaseStream::FillBuffer() {
  int64_t limit = GetLimit();
  if (FNext < 0 || FNext >= limit) return false;
  size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(FBuffer.size()), limit - FNext));
  size_t got = FStore->ReadAt(FNext, FBuffer.data(), want);
  if (got == 0) return false;
  FPos = FBuffer.data();
  FEnd = FPos + got;
  FNext += static_cast<int64_t>(got);
  return true;
}

// Writes at the logical position, not at FNext, and drops the read-ahead so later reads see the
// new bytes.
uint32_t TvnBaseStream::Write(const uint8_t* Buffer, uint32_t Count) {
  int64_t pos = GetPosition();
  DropBuffer();
  size_t n = FStore->WriteAt(pos, Buffer, Count);
  FNext = pos + static_cast<int64_t>(n);
  return static_cast<uint32_t>(n);
}

// Saves the current position, then returns to the window start; the FIsSaved flag is what Close on
// a memory window tests.
void TvnBaseStream::Reset() {
  FSavedPos = GetPosition();
  DropBuffer();
  FNext = FStart;
  FIsSaved = true;
}

// A sum that overflows or goes negative lands on 0. A position past the limit is kept, and
// FillBuffer then yields nothing.
void TvnBaseStream::SetPosition(int64_t APosition, TvnSeekOrigin ADirection) {
  int64_t base = ADirection == soBeginning ? 0 : ADirection == soCurrent ? GetPosition() : FStore->Size();
  int64_t pos;
  if (__builtin_add_overflow(base, APosition, &pos) || pos < 0) pos = 0;
  DropBuffer();
  FNext = pos;
}

void TvnBaseStream::Close() {}

// The read position follows the new start.
void TvnBaseStream::MoveStart(int64_t Delta) {
  int64_t s;
  if (__builtin_add_overflow(FStart, Delta, &s) || s < 0) s = 0;
  FStart = s;
  DropBuffer();
  FNext = FStart;
}

TvnMemoryStream::TvnMemoryStream(RefPtr<TvnMemStore> AMemStream, int64_t AStart, int64_t ALength, bool ALimited)
    : TvnBaseStream(std::move(AMemStream), AStart, ALength, ALimited) {}

RefPtr<TvnMemoryStream> TvnMemoryStream::Create(std::string AData) {
  return MakeRef<TvnMemoryStream>(MakeRef<TvnMemStore>(std::move(AData)), 0, 0, false);
}

RefPtr<TvnBaseStream> TvnMemoryStream::MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited) {
  return MakeRef<TvnMemoryStream>(RefPtr<TvnMemStore>(GetMemStore()), AStart, ALength, ALimited);
}

void TvnMemoryStream::Close() {
  // A memory window returns to its start only after a Reset.
  if (FIsSaved) {
    DropBuffer();
    FNext = FStart;
    FIsSaved = false;
  }
}

TvnFileStream::TvnFileStream(RefPtr<TvnFileStore> AFile, int64_t AStart, int64_t ALength, bool ALimited)
    : TvnBaseStream(std::move(AFile), AStart, ALength, ALimited) {}

RefPtr<TvnBaseStream> TvnFileStream::MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited) {
  return MakeRef<TvnFileStream>(RefPtr<TvnFileStore>(static_cast<TvnFileStore*>(FStore.get())), AStart, ALength,
                                ALimited);
}
