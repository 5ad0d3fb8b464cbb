#pragma once

// The thumbnails of an open book, by page index, and the thread that makes
// the missing ones (TStampThread). A null image stands for a page that could
// not be made into a thumbnail.
//
// Owned by its book (TCbz), which stops the thread before it touches its
// archive. The cache and every page decode are guarded by the book's lock,
// which the cache borrows: the viewer reads thumbnails on the main thread
// while the thread makes them. Thumbnails come back as copies.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QImage>

#include "foundation/types.h"

class TCbz;
class TStampThread;

// How Take renumbers the thumbnails it keeps.
enum TSaveStampOp : uint8_t {
  soAdd = 0,    // pages were inserted before: keys move up
  soSuppr = 1,  // pages were deleted before: keys move down
  soNone = 2,   // keys stay
};

// Thumbnails by page index.
using TStampCache = std::map<int32_t, QImage>;

class TThumbnailCache {
 public:
  // A box below 1 x 1 disables thumbnails (no thread; Get gives null
  // images); Notify may be empty.
  TThumbnailCache(TCbz& Book, std::recursive_mutex& BookLock, int32_t Width, int32_t Height, TStampReadyEvent Notify);
  ~TThumbnailCache();  // stops the thread
  TThumbnailCache(const TThumbnailCache&) = delete;
  TThumbnailCache& operator=(const TThumbnailCache&) = delete;

  // The cached thumbnail (a copy), or a null image while not made.
  QImage Get(int Index);
  int Count();
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // Stops the thread and moves the cache out to the caller: the thumbnails
  // of the pages Indexes are left out (they change), the others renumbered
  // as Op says.
  TStampCache Take(const std::vector<int32_t>& Indexes = {}, TSaveStampOp Op = soNone);
  // Holds Stamps (moved out; may be null) in place of the cache and starts
  // the thread that makes the missing ones.
  void Restart(TStampCache* Stamps);
  void Start();
  void Stop();
  void Clear();

  // The thread's step: makes the thumbnail of page Index unless it is
  // cached (Made tells which); true when it was cached.
  bool MakeIfMissing(int Index, bool& Made);
  // The page count of the book, for the thread.
  int PageCount() const;

 private:
  QImage Make(int Index);

  TCbz& FBook;                   // the owner
  std::recursive_mutex& FLock;   // the book's: the cache and every page decode
  int32_t FWidth;
  int32_t FHeight;
  TStampCache FCache;            // guarded by FLock
  TStampReadyEvent FNotify;
  std::unique_ptr<TStampThread> FThread;
};

// Size of a page of w x h pixels fitted into the box (ties to even).
void StampSize(int w, int h, int BoxWidth, int BoxHeight, int& OutWidth, int& OutHeight);
