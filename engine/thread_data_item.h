#pragma once

// The ordered encoding queue of one book worker. The book's reader puts one
// item per page or metadata entry into the in-list; conversion threads take
// the pending item with the lowest index and hand the converted result back
// into the out-list; the worker collects the results strictly by index.
//
// Each book gets a new generation (ClearLists): items carry the generation
// they were taken in, and a result of an earlier book that arrives late is
// dropped, never taken for the page of the same index of the next book.
//
// Thread-safe: one re-entrant lock guards everything and is held for the
// whole of each operation, the OnPutData handler included. Item bytes are
// values (QByteArray), so taking an item out moves its bytes to the caller.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include <QByteArray>
#include <QString>

#include "foundation/types.h"

class TWorkSignal;

// One item of a queue.
struct TDataRec {
  int32_t Index = 0;                  // place in the book; results are collected by it
  int32_t ImgType = -1;               // FreeImage format code of Stream; -1 unset
  std::vector<int32_t> Indexes;       // items the operations apply to; empty means all
  TImgOperations Operations;
  std::optional<QByteArray> Stream;   // none for a PDF page, or after a failed conversion
  TDataType DataType = dtImage;
  QString Filename;                   // metadata/ZIP entry name without folder; the PDF path for dtPdf
  uint64_t Generation = 0;            // the book (ClearLists count) the item belongs to; 0: no item
  // A result without Stream: not empty when the page is not at fault but the
  // temporary files could not be written or read; the whole book fails.
  QString Error;
  // Not empty when cwebp failed on the page (its own words) and the
  // fallback encoder was tried.
  QString Note;
  // The PDF page was drawn with errors (an image or content the renderer
  // could not read): converted, but not whole.
  bool DrawnWithErrors = false;
  // Set once the book the item belongs to is abandoned (the queue was
  // cleared or disabled): a conversion in progress may stop at once.
  std::shared_ptr<std::atomic<bool>> Abandoned;
};

// Raised (under the queue's lock) when a result is handed back.
using TPutDataEvent = std::function<void(int32_t Index, const std::optional<QByteArray>& Value)>;

// The bytes one queue holds, by where its items are (pending, at a
// conversion thread, converted), and the count shared by the queues of one
// pool that every change here moves too. Guarded by its queue's lock.
class TQueueBytes {
 public:
  // The shared count; set before the first item.
  void SetCounter(std::shared_ptr<std::atomic<int64_t>> Counter);
  void Add(int64_t Bytes);   // an item is pending
  void Take(int64_t Bytes);  // a conversion thread took a pending item
  // A result of Result bytes replaces the item of Taken bytes (0 when the
  // item was not counted as taken).
  void PutResult(int64_t Taken, int64_t Result);
  void Collect(int64_t Bytes);  // a result left the queue
  void Clear();                 // the queue was emptied
  int64_t Own() const { return FIn + FTaken + FOut; }
  int64_t Pool() const { return FPool->load(); }

 private:
  int64_t FIn = 0;
  int64_t FTaken = 0;
  int64_t FOut = 0;
  std::shared_ptr<std::atomic<int64_t>> FPool = std::make_shared<std::atomic<int64_t>>(0);
};

class TThreadDataItem {
 public:
  TThreadDataItem();
  ~TThreadDataItem();
  TThreadDataItem(const TThreadDataItem&) = delete;
  TThreadDataItem& operator=(const TThreadDataItem&) = delete;

  // Empties both lists, restarts the numbering at 0, starts a new
  // generation and enables the queue.
  void ClearLists();
  // The numbering form: the item gets the next number.
  void AddItem(std::optional<QByteArray> Value, const std::vector<int32_t>& Indexes, TImgOperations Operations,
               TDataType DataType, int32_t ImgType, const QString& Filename);
  // The indexed form. An index already pending raises std::invalid_argument.
  void AddItem(std::optional<QByteArray> Value, int32_t Index, const std::vector<int32_t>& Indexes,
               TImgOperations Operations, TDataType DataType, int32_t ImgType, const QString& Filename);
  // The pending item of lowest index, or an empty item (Index unchanged).
  TDataRec GetIn(int32_t& Index);
  // Hands a result back. A result whose index is already waiting raises
  // std::invalid_argument; a result of another generation is dropped.
  void Put(TDataRec Rec);
  bool GetOut(int32_t Index, TDataRec& Value);
  void Stats(int& nbIn, int& nbOut) const;
  // The number of pending items.
  int InCount() const;
  bool Empty() const;
  void Disable();

  int Working() const;
  bool Enabled() const;
  TPutDataEvent OnPutData() const;
  void SetOnPutData(TPutDataEvent Value);
  // Whether item Index of the current book is pending, held by a conversion
  // thread or waiting as a result.
  bool HasItem(int32_t Index) const;

  // Waits until result Index is back, Pred() is true (checked after every
  // wake-up), or the time runs out.
  bool WaitForResult(int32_t Index, std::chrono::milliseconds Timeout, const std::function<bool()>& Pred);
  // Waits until no conversion thread holds an item of this queue any more,
  // of any book (so that the files of an abandoned book's items are gone),
  // Pred() is true, or the time runs out; true when none is held.
  bool WaitForHeldItems(std::chrono::milliseconds Timeout, const std::function<bool()>& Pred);
  // Items taken by conversion threads and not yet handed back, of any book.
  int Held() const;
  // Waits while at least Count items are pending (the conversion threads
  // have enough work), at most Timeout, ending early on Stop.
  void WaitInCountBelow(int Count, std::chrono::milliseconds Timeout, std::stop_token Stop);
  // Bytes of the current book held in this queue: pending items, items at
  // the conversion threads and results not yet collected.
  int64_t Bytes() const;
  // The same summed over every queue that shares this queue's counter (the
  // queues of one encoding pool).
  int64_t TotalBytes() const;
  // Waits while the current book holds items that are still to be converted
  // and one more item of Next bytes would take this queue past PerBook or
  // all queues past Total; ends early on Stop or when the queue is cleared
  // or disabled. With nothing left to convert it never waits, so a book
  // always moves on (one item at a time at worst).
  void WaitForRoom(int64_t Next, int64_t PerBook, int64_t Total, std::stop_token Stop);
  // Wakes every waiter so that it looks at its predicates again.
  void Wake();

  // The conversion pool's wake-up, raised by each item added.
  void SetWorkSignal(std::shared_ptr<TWorkSignal> Signal);
  // The byte count shared by the queues of one pool; set before the first
  // item (a queue starts with a counter of its own).
  void SetByteCounter(std::shared_ptr<std::atomic<int64_t>> Counter);
  std::recursive_mutex& Lock() const { return FLock; }

 private:
  mutable std::recursive_mutex FLock;
  std::condition_variable_any FChanged;    // an item was taken or a result put
  bool FEnabled = false;
  std::map<int32_t, TDataRec> FInList;     // pending items; keys == FIndexList's values
  std::map<int32_t, TDataRec> FOutList;    // converted results
  std::map<int32_t, int64_t> FTaken;       // taken by conversion threads, not yet put: their bytes
  struct TCounts {
    int32_t Next = 0;     // the index the numbering form of AddItem gives next
    int32_t Working = 0;  // taken and not yet collected
    int32_t Held = 0;     // taken and not yet put, of any generation
  } FCount;
  TQueueBytes FBytes;
  uint64_t FGeneration = 0;
  std::shared_ptr<std::atomic<bool>> FAbandoned;  // the current book's flag
  TPutDataEvent FOnPutData;
  std::shared_ptr<TWorkSignal> FWorkSignal;
};
