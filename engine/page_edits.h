#pragma once

// The page edits of an open book. Every edit copies the book entry by entry
// into a temporary book, letting a per-entry callback leave an entry out,
// give new content for it or add entries before it; then the new book takes
// the place of the old one (through TBookSwap, the old one going to the
// trash) and the book is opened again. Each successful edit records one
// undo step in the undo log; Undo reverts the most recent one.
//
// Owned by its book (TCbz::Edits). Edits return the book's file name (it
// may change: a rewritten book takes its cleaned name). Errors: an edit
// that fails leaves the book as it was and no undo step behind; when the
// new book cannot be put in place, EBookError says where both
// books are. Main thread only; the book's thumbnail thread is stopped
// during an edit and the thumbnails of unchanged pages are kept.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "engine/thumbnail_cache.h"
#include "engine/undo_log.h"
#include "foundation/types.h"

class TCbz;

// One element of an edit's payload: nothing, a bitmap, encoded image data,
// or a number (flip direction, angle).
using TUserDataItem = std::variant<std::monostate, QImage, QByteArray, int32_t>;

// What an edit hands to the rewrite and to its per-entry callback.
struct TUserData {
  std::vector<int32_t> Indexes;  // entries concerned; for an insertion the one index to insert before
  bool SaveStamps = false;
  TSaveStampOp SaveStampsOp = soNone;
  std::vector<TUserDataItem> Data;
  TProgressEvent Progress;
  int32_t ProgressID = 0;  // set by the rewrite
};

TUserData InitUserData(std::vector<int32_t> Indexes, bool SaveStamps, TSaveStampOp SaveStampsOp,
                       std::vector<TUserDataItem> Data, TProgressEvent Progress);

// Per-entry callback of the rewrite: true leaves entry Index out; a stream
// put into Stream replaces the entry's content; none copies the entry.
using TRewriteEntryFunc =
    std::function<bool(int32_t Index, TUserData& UserData, std::optional<QByteArray>& Stream, TCbz& Target)>;

class TPageEdits {
 public:
  explicit TPageEdits(TCbz& Book) : FBook(Book) {}
  TPageEdits(const TPageEdits&) = delete;
  TPageEdits& operator=(const TPageEdits&) = delete;

  QString SetImage(int Index, const QImage& Value);
  QString HorizontalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack);
  QString VerticalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack);
  QString Rotate(const std::vector<int32_t>& Indexes, int Angle, TProgressEvent CallBack);
  QString Invert(int Index1, int Index2, TProgressEvent CallBack);
  QString Delete(const std::vector<int32_t>& lst, TProgressEvent CallBack);
  // Asks Confirm (the entry's name without folder) before each removal.
  QString Delete(const QStringList& Mask, bool bConfirm, TProgressEvent CallBack,
                 const std::function<bool(const QString& Name)>& Confirm);
  QString Insert(const QStringList& Filenames, int AboveIndex, TProgressEvent CallBack);
  QString Insert(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack);
  // The pages in reverse order, for right-to-left reading (no undo step).
  QString RewriteManga(TProgressEvent CallBack);
  // A new book written by Write, which is given the empty target (page
  // names as wide as this book's entry count asks) while this book is still
  // open, takes the book's place as every edit's does. The thumbnails are
  // made again; no undo step is recorded (the steps recorded stay).
  QString RewriteWith(const std::function<void(TCbz& Target)>& Write);

  // Reverts the most recent step; a group of steps is reverted as a whole,
  // its most recent edit first.
  void Undo(TProgressEvent CallBack);
  bool CanUndo() const { return !FUndo.Empty(); }
  TUndoLog& UndoLog() { return FUndo; }
  const TUndoLog& UndoLog() const { return FUndo; }

 private:
  QString DoRewrite(const TRewriteEntryFunc& Func, const TUserData& UserData, TOperation Op);
  QString AppendStreams(const std::vector<QByteArray>& Streams, TProgressEvent CallBack);
  QString ReplaceStreams(const std::vector<int32_t>& Indexes, const std::vector<QByteArray>& Streams);
  QString Flip(const std::vector<int32_t>& Indexes, int Direction, TProgressEvent CallBack);
  QString InsertStreams(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack);
  void UndoStep(const TUndoObject& Step, const TProgressEvent& CallBack);
  // Writes a new book to TempName with Write (given the empty target book),
  // then puts it in place; on failure nothing changes and the error
  // propagates.
  void Rewrite(int Digits, TStampCache* Stamps, const std::function<void(TCbz& Target)>& Write);
  // Closes the target, the book, puts the target in place and reopens;
  // throws when the book could not be put back (the old book stays).
  void FinishRewrite(TCbz& Target, const QString& TempName, TStampCache* Stamps);
  bool ReplaceBookFile(const QString& TempName, QString& Placed);
  // Opens the book again under Name, keeping its undo steps.
  void Reopen(const QString& Name, TStampCache* Stamps);

  TCbz& FBook;  // the owner
  TUndoLog FUndo;
};
