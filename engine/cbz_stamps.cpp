// The thumbnail cache of a book and the steps its thread calls.

#include <algorithm>
#include <cmath>

#include "engine/cbz.h"
#include "engine/image_codec.h"
#include "engine/stamp_thread.h"

// Fits a w by h page in the box keeping its shape. The longer side starts at the box's size and
// the shorter side is the ratio times it, rounded; while the shorter side overflows, the longer
// one shrinks by a pixel. For 2000×500 in a 100×20 box, r is 0.25: a width of 82 gives 20.5, which
// rounds to 20, so the stamp is 82×20.
void TCbz::StampSize(int w, int h, int BoxWidth, int BoxHeight, int& OutWidth, int& OutHeight) {
  // std::nearbyint rounds halves to the even neighbour in the default
  // rounding mode.
  if (w < h) {
    const double r = double(w) / double(h);
    OutHeight = BoxHeight;
    OutWidth = int(std::nearbyint(OutHeight * r));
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

QImage TCbz::GetStamp(int Index) {
  // Negative sizes mean stamps are off, and an index not yet made reads as an empty image.
  if (FStampWidth < 0 || FStampHeight < 0) return QImage();
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  auto it = FCache.find(Index);
  return it == FCache.end() ? QImage() : it->second;
}

int TCbz::StampCount() {
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  return int(FCache.size());
}

// Takes the whole cache with its keys unchanged, stopping the thread and leaving the cache empty.
TStampCache TCbz::Stamps() { return TakeStamps({}, soNone); }

void TCbz::StartStampThread() {
  if (FStampWidth < 1 || FStampHeight < 1) return;
  FStampThread = std::make_unique<TStampThread>(this, FNotify);
  LogLine(QStringLiteral("TCbz Starting thumbnail thread ID %1").arg(FStampThread->ThreadId()));
}

void TCbz::StopStampThread() {
  if (!FStampThread) return;
  LogLine(QStringLiteral("TCbz Stopping thumbnail thread."));
  FStampThread->StopThread();
  FStampThread.reset();
}

void TCbz::ClearStamps() {
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  FCache.clear();
}

TStampCache TCbz::TakeStamps(const std::vector<int32_t>& Indexes, TSaveStampOp Op) {
  // Stopped first so the thread cannot store stamps under old keys while they are being
  // renumbered.
  StopStampThread();
  TStampCache kept;
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  for (auto& [key, image] : FCache) {
    if (std::find(Indexes.begin(), Indexes.end(), key) != Indexes.end()) continue;  // made again later
    // c counts the listed indexes below the key: with Indexes {2,5}, key 7 becomes 5 under soSuppr
    // and 9 under soAdd.
    const int32_t c = int32_t(std::count_if(Indexes.begin(), Indexes.end(), [k = key](int32_t i) { return i < k; }));
    int32_t newKey = key;
    if (Op == soSuppr && c > 0) newKey = key - c;
    if (Op == soAdd && c > 0) newKey = key + c;
    kept[newKey] = std::move(image);
  }
  FCache.clear();
  return kept;
}

QImage TCbz::MakeStamp(int Index) {
  std::optional<QImage> page = DoGetImage(Index);
  if (!page || (page->width() == 0 && page->height() == 0)) return QImage();
  int w = 0, h = 0;
  StampSize(page->width(), page->height(), FStampWidth, FStampHeight, w, h);
  if (w < 1 || h < 1) return QImage();
  return ScaleImage(*page, w, h);
}

bool TCbz::MakeStampIfMissing(int Index, bool& Made) {
  Made = false;
  {
    std::lock_guard<std::recursive_mutex> lock(FStampSync);
    if (FCache.count(Index)) return true;
  }
  // Held through MakeStamp, so GetStamp waits for the decode. A page that fails is stored as an
  // empty image and is not made again.
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  FCache[Index] = MakeStamp(Index);
  Made = true;
  return false;
}
