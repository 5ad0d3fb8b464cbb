/*
 * Fits page images into a thumbnail box and keeps the results in a map by page index, guarded by
 * the book's recursive lock. Start creates the TStampThread with this cache and the notify event,
 * and Stop ends it; Take and Restart call Stop before they touch the map, then Restart starts the
 * thread again. Take moves the map out, renumbered around edited pages, and Restart puts such a
 * map back. Make decodes a page through the book and scales it to the size StampSize gives.
 */
#include "engine/thumbnail_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/cbz.h"
#include "engine/image_codec.h"
#include "engine/stamp_thread.h"
#include "foundation/zip_file.h"

// The longer side takes the box's size and the other follows the aspect ratio; while that side
// overflows, the fixed side shrinks one pixel at a time. Example: a 100 x 150 page in a 50 x 100
// box starts at height 100, width 67, and ends at 50 x 75, since height 76 would give width 51.
// Square pages take the second branch.
void StampSize(int w, int h, int BoxWidth, int BoxHeight, int& OutWidth, int& OutHeight) {
  // std::nearbyint rounds halves to the even neighbour in the default
  // rounding mode.
  if (w < h) {
    const double r = double(w) / double(h);
    OutHeight = BoxHeight;
    OutWidth = int(std::nearbyint(OutHeight * r));
    // The loop can end with a side of 0, which Make turns into a null image.
    while (OutWidth > BoxWidth && OutHeight > 0) {
      --OutHeight;
      OutWidth = int(std::nearbyint(OutHeight * r));
    }
  } else {
    const double r = double(h) / double(w);
    OutWidth = BoxWidth;
    OutHeight = int(std::nearbyint(OutWidth * r));
    while (OutHeight > BoxHeight && OutWidth > 0) {
      --OutWidth;
      OutHeight = int(std::nearbyint(OutWidth * r));
    }
  }
}

TThumbnailCache::TThumbnailCache(TCbz& Book, std::recursive_mutex& BookLock, int32_t Width, int32_t Height,
                                 TStampReadyEvent Notify)
    : FBook(Book), FLock(BookLock), FWidth(Width), FHeight(Height), FNotify(std::move(Notify)) {}

TThumbnailCache::~TThumbnailCache() { Stop(); }

QImage TThumbnailCache::Get(int Index) {
  // A negative box means thumbnails are off, so the map is not looked up.
  if (FWidth < 0 || FHeight < 0) return QImage();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  auto it = FCache.find(Index);
  return it == FCache.end() ? QImage() : it->second;
}

int TThumbnailCache::Count() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return int(FCache.size());
}

void TThumbnailCache::Start() {
  if (FWidth < 1 || FHeight < 1) return;
  // Each call makes a new thread object for this cache with the book's log and the notify event.
  FThread = std::make_unique<TStampThread>(this, &FBook, FBook.Log(), FNotify);
  if (FBook.Log())
    FBook.Log()->Log(QStringLiteral("TCbz Starting thumbnail thread ID %1").arg(FThread->ThreadId()));
}

void TThumbnailCache::Stop() {
  if (!FThread) return;
  if (FBook.Log()) FBook.Log()->Log(QStringLiteral("TCbz Stopping thumbnail thread."));
  // The thread is asked to stop before the unique_ptr frees it.
  FThread->StopThread();
  FThread.reset();
}

void TThumbnailCache::Clear() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FCache.clear();
}

void TThumbnailCache::Restart(TStampCache* Stamps) {
  // Stopping first keeps the thread from adding to the map while it is replaced.
  Stop();
  {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FCache.clear();
    if (Stamps) {
      // The map was just cleared, so emplace meets no duplicate keys.
      for (auto& [key, image] : *Stamps) FCache.emplace(key, std::move(image));
      // The images left in Stamps were moved from, so the caller gets it back empty.
      Stamps->clear();
    }
  }
  Start();
}

TStampCache TThumbnailCache::Take(const std::vector<int32_t>& Indexes, TSaveStampOp Op) {
  Stop();
  TStampCache kept;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (auto& [key, image] : FCache) {
    if (std::find(Indexes.begin(), Indexes.end(), key) != Indexes.end()) continue;  // made again later
    // c counts the listed indexes below this key. Example: Indexes {2, 5} with soSuppr move key 7
    // to 5 and key 3 to 2 and leave key 1; with soAdd key 7 becomes 9.
    const int32_t c = int32_t(std::count_if(Indexes.begin(), Indexes.end(), [k = key](int32_t i) { return i < k; }));
    int32_t newKey = key;
    if (Op == soSuppr && c > 0) newKey = key - c;
    if (Op == soAdd && c > 0) newKey = key + c;
    kept[newKey] = std::move(image);
  }
  FCache.clear();
  return kept;
}

// The count comes from the book's archive entries.
int TThumbnailCache::PageCount() const { return FBook.Zip().FileCount(); }

QImage TThumbnailCache::Make(int Index) {
  std::optional<QImage> page = FBook.GetImage(Index);
  // A page that cannot be read, or one of 0 x 0 pixels, gives a null image, which the cache keeps
  // as a page that could not be made.
  if (!page || (page->width() == 0 && page->height() == 0)) return QImage();
  int w = 0, h = 0;
  StampSize(page->width(), page->height(), FWidth, FHeight, w, h);
  if (w < 1 || h < 1) return QImage();
  return ScaleImage(*page, w, h);
}

bool TThumbnailCache::MakeIfMissing(int Index, bool& Made) {
  Made = false;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (FCache.count(Index)) return true;
  // The lock is held across Make so the page decode shares the book's lock; a null result is
  // cached too, so a failed page is not tried again.
  FCache[Index] = Make(Index);
  Made = true;
  return false;
}
