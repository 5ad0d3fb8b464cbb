#pragma once

#include <array>
#include <cstdint>

#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_stream.h"

// A window on a seekable store, read through a block buffer. Positions
// (GetPosition, SetPosition, MakeSubStream's AStart, GetStart) are absolute
// offsets in the store; GetSize is the whole store's size. A limited window
// stops reading at FStart + FLength. Each window keeps its own position, so
// windows on one store may be read in any interleaving. The window holds a
// reference on its store.
class TvnBaseStream : public TvnStream {
 public:
  using TvnStream::Write;
  uint32_t Write(const uint8_t* Buffer, uint32_t Count) override;
  uint32_t Write(uint8_t AByte) override { return Write(&AByte, 1); }

  int64_t GetPosition() override { return FNext - (FEnd - FPos); }
  TvnStream* GetBaseStream() override { return this; }
  TvnStream* GetUndecodedStream() override { return this; }
  uint64_t GetSize() override { return static_cast<uint64_t>(FStore->Size()); }
  void Reset() override;
  void SetPosition(int64_t APosition, TvnSeekOrigin ADirection) override;
  TvnStore* GetTStream() override { return FStore.get(); }
  void Close() override;
  TvnStreamType GetType() override { return stFile; }

  // A new window on the same store.
  virtual RefPtr<TvnBaseStream> MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited) = 0;
  int64_t GetStart() const { return FStart; }
  void MoveStart(int64_t Delta);

  int64_t GetLength() const { return FLength; }
  bool IsLimited() const { return FLimited; }
  // End of the readable range (the window end, or the store end).
  int64_t GetLimit() const;

 protected:
  TvnBaseStream(RefPtr<TvnStore> AStore, int64_t AStart, int64_t ALength, bool ALimited);
  bool FillBuffer() override;

  RefPtr<TvnStore> FStore;  // kept alive by the window
  int64_t FStart;
  int64_t FLength;  // counts only when FLimited
  bool FLimited;
  int64_t FSavedPos = 0;  // position recorded by the last Reset
  bool FIsSaved = false;
  int64_t FNext;  // store offset of the byte after the buffered block (FEnd)
  std::array<uint8_t, 4096> FBuffer;
};

// A window on an in-memory store.
class TvnMemoryStream : public TvnBaseStream {
 public:
  TvnMemoryStream(RefPtr<TvnMemStore> AMemStream, int64_t AStart, int64_t ALength, bool ALimited);
  // A new unlimited window over a fresh store holding AData.
  static RefPtr<TvnMemoryStream> Create(std::string AData = {});
  RefPtr<TvnBaseStream> MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited) override;
  TvnMemStore* GetMemStore() const { return static_cast<TvnMemStore*>(FStore.get()); }
  void Close() override;
};

// A window on a file store.
class TvnFileStream : public TvnBaseStream {
 public:
  TvnFileStream(RefPtr<TvnFileStore> AFile, int64_t AStart, int64_t ALength, bool ALimited);
  RefPtr<TvnBaseStream> MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited) override;
};
