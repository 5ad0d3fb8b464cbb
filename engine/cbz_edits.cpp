// Page edits: every edit copies the book entry by entry into a temporary
// book, letting a per-entry callback leave an entry out, give new content
// for it or add entries before it, then puts the new book in place and
// reopens it. Each successful edit records one undo step.

#include <algorithm>
#include <chrono>

#include <QFile>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/image_ops.h"
#include "engine/limits.h"
#include "engine/undo_object.h"
#include "foundation/thread_search_files.h"

namespace {

// Milliseconds of the steady clock, cut to 32 bits; a fresh value tags the progress reports of one
// rewrite.
int32_t TickCount() {
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

bool Contains(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Returns the position of x in v, or -1. An index's data sits at the same position in Data.
int PositionOf(const std::vector<int32_t>& v, int32_t x) {
  auto it = std::find(v.begin(), v.end(), x);
  return it == v.end() ? -1 : int(it - v.begin());
}

// Returns the extension with its dot, case kept, only when the last dot follows the last
// separator: "a/01.PNG" gives ".PNG", and "dir.x/page" gives an empty string.
QString RawExt(const QString& Name) {
  const qsizetype slash = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? Name.mid(dot) : QString();
}

QString WithExt(const QString& PageName, const QString& Ext) {
  const qsizetype dot = PageName.lastIndexOf(QLatin1Char('.'));
  // Everything from the last dot is replaced: "005.webp" with ".png" becomes "005.png".
  return (dot < 0 ? PageName : PageName.left(dot)) + Ext;
}

// The name of an entry copied into Target: a page takes the target's next
// page name with its own extension; any other entry (ComicInfo.xml and the
// like) keeps its name, so other readers still find it.
QString CopiedEntryName(const QString& Name, const TCbz& Target) {
  // With the target holding 4 entries at width 3, a page named "x/12.jpg" becomes "005.jpg".
  if (!TCbz::AllowedImg(Name)) return Name;
  return WithExt(Target.GetNextFilename(), RawExt(Name));
}

// Guard that sets a flag for its lifetime.
struct FlagGuard {
  bool& Flag;
  // Undo uses this so that FInUndo drops back even when an undo step throws.
  explicit FlagGuard(bool& f) : Flag(f) { Flag = true; }
  ~FlagGuard() { Flag = false; }
};

}  // namespace

// ---------------------------------------------------------------- the rewrite

QString TCbz::DoRewrite(const TRewriteEntryFunc& Func, const TUserData& UserDataIn, TOperation Op) {
  // The data is copied so that the fresh progress ID does not touch the caller's copy.
  TUserData UserData = UserDataIn;
  UserData.ProgressID = TickCount();
  TStampCache stamps;
  // The thumbnails are taken before the thread stops, then handed to FinishRewrite for the new
  // book.
  if (UserData.SaveStamps) stamps = TakeStamps(UserData.Indexes, UserData.SaveStampsOp);
  StopStampThread();

  const int n = FileCount();
  // What undo needs, taken before anything changes; recorded only once the
  // new book is in place, so a failed edit leaves no step behind.
  std::vector<int32_t> undoIndexes;
  std::vector<QByteArray> undoStreams;
  // Only in-range WebP pages are saved. An undo saves nothing here, and neither does an insertion,
  // whose undo needs only positions.
  if (!FInUndo && Op != opAdd) {
    for (int32_t i : UserData.Indexes) {
      if (i < 0 || i >= n || !IsWebp(i)) continue;
      undoIndexes.push_back(i);
      undoStreams.push_back(GetStream(i));
    }
  }

  // The new entry count sets the new book's page-name width: 95 pages plus 10 added streams give
  // 105. Delete passes indexes without duplicates, so the subtraction counts each removed page
  // once.
  int64_t newCount = n;
  if (Op == opAdd) newCount = int64_t(n) + int64_t(UserData.Data.size());
  if (Op == opDelete) newCount = std::max<int64_t>(0, int64_t(n) - int64_t(UserData.Indexes.size()));
  // Progress runs to the final count for an insertion, and to the original count otherwise.
  const int32_t max = Op == opAdd ? int32_t(newCount) : n;
  const QString msg = QStringLiteral("Rewriting file :") + FFilename;

  const QString tempName = cbzGetTempFileName(cbzGetTempPath());
  // The target has no thumbnails and takes this book's settings, so its re-encoded pages match the
  // book's own.
  TCbz target(FLog, FTempFolder, -1, -1, nullptr);
  target.SetEngineSettings(FEngineSettings);
  int copied = 0;
  try {
    target.Open(tempName, zmWrite, nullptr, DigitCount(newCount));
    for (int i = 0; i < n; ++i) {
      std::optional<QByteArray> stream;
      // Func returning true drops entry i. It may instead set stream to new content, or add
      // entries to target, which then come before entry i.
      if (Func(i, UserData, stream, target)) continue;
      const QString name = GetFileName(i);
      const QString ext = RawExt(name);
      // WebP pages are stored; anything else is deflated.
      const uint16_t method = ext.toLower() == QLatin1String(".webp") ? kStored : kDeflate;
      const QString newName = CopiedEntryName(name, target);
      // Without new content, the original bytes are copied, read under the book's lock.
      if (stream)
        target.Add(*stream, newName, method);
      else
        target.Add(GetStream(i), newName, method);
      ++copied;
      // The position is the target's count, so inserted entries move the progress bar too.
      ReportProgress(UserData.Progress ? UserData.Progress : FCallBack, UserData.ProgressID, target.FileCount(), max,
                     msg);
    }
    // An insertion after the last entry.
    if (Op == opAdd && Contains(UserData.Indexes, target.FileCount())) {
      std::optional<QByteArray> unused;
      // With 10 pages and AboveIndex 10, no pass of the loop matched, so Func runs once more with
      // the position past the end.
      Func(target.FileCount(), UserData, unused, target);
    }
    ReportProgress(UserData.Progress ? UserData.Progress : FCallBack, UserData.ProgressID, 0, 0, QString());
  } catch (...) {
    // Any failure leaves this book untouched: the temporary book is closed and removed, the
    // thumbnails restart and the error goes on.
    if (target.Mode() != zmClosed) target.Close();
    QFile::remove(tempName);
    StartStampThread();
    throw;
  }
  // The target's entries that are not copies are the inserted ones: 10 copied out of 13 gives 3.
  const int inserted = Op == opAdd ? target.FileCount() - copied : 0;
  // The new book takes this one's place, with the thumbnails saved above.
  FinishRewrite(target, tempName, &stamps);

  if (!FInUndo) {
    if (Op == opAdd && inserted > 0) {
      std::vector<int32_t> added;
      // An insertion of 3 pages at AboveIndex 4 records 4, 5 and 6, the positions its undo
      // deletes.
      for (int k = 0; k < inserted; ++k) added.push_back(UserData.Indexes.front() + k);
      // Steps go to the front, so the list runs from the latest edit back.
      FUndoList.insert(FUndoList.begin(), std::make_unique<TUndoObject>(std::move(added), opAdd, std::vector<QByteArray>{}));
    } else if (Op != opAdd && !undoStreams.empty()) {
      FUndoList.insert(FUndoList.begin(),
                       std::make_unique<TUndoObject>(std::move(undoIndexes), Op, std::move(undoStreams)));
    }
  }
  return FFilename;
}

// ---------------------------------------------------------------- edits

QString TCbz::SetImage(int Index, const QImage& Value) {
  // An empty image is refused before any rewrite starts.
  if (Value.isNull() || Value.width() == 0 || Value.height() == 0)
    throw std::invalid_argument("SetImage: the image is empty (0 x 0)");
  std::vector<TUserDataItem> data{Value};
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        const int p = PositionOf(u.Indexes, i);
        // An index with no data at its position is copied unchanged.
        if (p < 0 || p >= int(u.Data.size())) return false;
        TUserDataItem item = std::move(u.Data[p]);
        // The item is moved out and its slot emptied, so it is converted only once and its memory
        // is freed early.
        u.Data[p] = std::monostate{};
        if (const QImage* image = std::get_if<QImage>(&item)) {
          // An image is re-encoded with the book's settings; raw bytes are written as they are.
          stream = ConvertBitmapToStream(*image, FTempFolder, FLog, FEngineSettings);
        } else if (const QByteArray* bytes = std::get_if<QByteArray>(&item)) {
          stream = *bytes;
        }
        return false;
      },
      InitUserData({Index}, true, soNone, std::move(data), FCallBack), opReplace);
}

// Puts saved bytes back at the given indexes, as the undo of a replacement does. A slot that holds
// no bytes leaves its entry as it was.
QString TCbz::ReplaceStreams(const std::vector<int32_t>& Indexes, const std::vector<QByteArray>& Streams) {
  std::vector<TUserDataItem> data(Streams.begin(), Streams.end());
  return DoRewrite(
      [](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        const int p = PositionOf(u.Indexes, i);
        if (p < 0 || p >= int(u.Data.size())) return false;
        if (const QByteArray* bytes = std::get_if<QByteArray>(&u.Data[p])) stream = *bytes;
        u.Data[p] = std::monostate{};
        return false;
      },
      InitUserData(Indexes, true, soNone, std::move(data), FCallBack), opReplace);
}

QString TCbz::Flip(const std::vector<int32_t>& Indexes, int Direction, TProgressEvent CallBack) {
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        if (!Contains(u.Indexes, i)) return false;
        std::optional<QImage> page = GetImage(i);
        if (!page || page->isNull()) return false;  // copied unchanged
        // Direction comes from Data's first slot; HorizontalFlip passes 0 and VerticalFlip passes
        // 1.
        FlipBitmap(*page, std::get<int32_t>(u.Data.front()));
        stream = ConvertBitmapToStream(*page, FTempFolder, FLog, FEngineSettings);
        return false;
      },
      InitUserData(Indexes, true, soNone, {int32_t(Direction)}, std::move(CallBack)), opReplace);
}

QString TCbz::HorizontalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack) {
  LogLine(QStringLiteral("TCbz HorizontalFlip"));
  return Flip(Indexes, 0, std::move(CallBack));
}

QString TCbz::VerticalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack) {
  LogLine(QStringLiteral("TCbz VerticalFlip"));
  return Flip(Indexes, 1, std::move(CallBack));
}

QString TCbz::Rotate(const std::vector<int32_t>& Indexes, int Angle, TProgressEvent CallBack) {
  LogLine(QStringLiteral("TCbz Rotate Angle : %1").arg(Angle));
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        if (!Contains(u.Indexes, i)) return false;
        std::optional<QImage> page = GetImage(i);
        // A page that cannot be read or decoded is copied as it was.
        if (!page || page->isNull()) return false;
        // Angle reaches RotateBitmap unchanged through Data's first slot.
        RotateBitmap(*page, std::get<int32_t>(u.Data.front()));
        stream = ConvertBitmapToStream(*page, FTempFolder, FLog, FEngineSettings);
        return false;
      },
      InitUserData(Indexes, true, soNone, {int32_t(Angle)}, std::move(CallBack)), opReplace);
}

QString TCbz::Invert(int Index1, int Index2, TProgressEvent CallBack) {
  // Both pages are read before the rewrite, so each index receives the other's original bytes.
  // When Index1 equals Index2, the page gets its own bytes back.
  std::vector<TUserDataItem> data{GetStream(Index1), GetStream(Index2)};
  TUserData u = InitUserData({Index1, Index2}, true, soNone, std::move(data), FCallBack);
  (void)CallBack;  // the swap reports to the book's own progress target
  // As a replacement, its undo puts back the saved bytes of both pages when they are WebP.
  return DoRewrite(
      [](int32_t i, TUserData& d, std::optional<QByteArray>& stream, TCbz&) {
        if (i == d.Indexes[0])
          stream = std::get<QByteArray>(d.Data[1]);
        else if (i == d.Indexes[1])
          stream = std::get<QByteArray>(d.Data[0]);
        return false;
      },
      u, opReplace);
}

QString TCbz::Delete(const std::vector<int32_t>& lst, TProgressEvent CallBack) {
  (void)CallBack;
  // Each index counts once, whatever the caller passed.
  std::vector<int32_t> unique;
  // With 10 entries, {3, 3, -1, 99} becomes {3}.
  for (int32_t i : lst)
    if (i >= 0 && i < FileCount() && !Contains(unique, i)) unique.push_back(i);
  // Returning true drops the listed entries; the delete step keeps their WebP bytes for undo.
  return DoRewrite([](int32_t i, TUserData& u, std::optional<QByteArray>&, TCbz&) { return Contains(u.Indexes, i); },
                   InitUserData(unique, true, soSuppr, {}, FCallBack), opDelete);
}

QString TCbz::Delete(const QStringList& Mask, bool bConfirm, TProgressEvent CallBack,
                     const std::function<bool(const QString& Name)>& Confirm) {
  QString result;
  // The walk goes from the last entry down, so a removal does not shift the entries still to
  // visit; each match rewrites the whole book once.
  for (int i = FileCount() - 1; i >= 0; --i) {
    for (const QString& mask : Mask) {
      // Names are read again: after a removal the next entry moved into i.
      if (i >= FileCount()) break;
      const QString name = GetFileName(i);
      if (!TThreadSearchFiles::MatchesMask(name, mask)) continue;
      const QString shown = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
      // With bConfirm, an entry goes only when Confirm is given and returns true.
      if (bConfirm && !(Confirm && Confirm(shown))) continue;
      result = Delete(std::vector<int32_t>{i}, CallBack);
    }
  }
  // Returns the file name from the last delete, or an empty string when nothing was deleted.
  return result;
}

QString TCbz::Insert(const QStringList& Filenames, int AboveIndex, TProgressEvent CallBack) {
  std::vector<QByteArray> streams;
  // All files are read and size-checked before the rewrite, so a missing or oversized file throws
  // with the book unchanged.
  for (const QString& name : Filenames) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
      throw std::runtime_error(QStringLiteral("Cannot open \"%1\": %2").arg(name, f.errorString()).toStdString());
    if (f.size() > kMaxPageBytes)
      throw std::runtime_error(QStringLiteral("\"%1\" is too large for a page").arg(name).toStdString());
    streams.push_back(f.readAll());
  }
  return Insert(std::move(streams), AboveIndex, std::move(CallBack));
}

QString TCbz::Insert(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack) {
  return InsertStreams(std::move(Streams), AboveIndex, std::move(CallBack));
}

QString TCbz::InsertStreams(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack) {
  (void)CallBack;
  std::vector<TUserDataItem> data(Streams.begin(), Streams.end());
  // The width is taken before the rewrite, while FNbChar is still this book's own.
  const int sourceDigits = FNbChar;
  const bool undoing = FInUndo;
  return DoRewrite(
      [this, sourceDigits, undoing](int32_t i, TUserData& u, std::optional<QByteArray>&, TCbz& target) {
        // The streams are added only at AboveIndex, ahead of that entry's own copy.
        if (!Contains(u.Indexes, i)) return false;
        const int before = target.FileCount();
        for (TUserDataItem& item : u.Data) {
          const QByteArray* src = std::get_if<QByteArray>(&item);
          // Items already emptied are skipped, so a second call adds nothing.
          if (!src) continue;
          std::optional<QByteArray> webp = ConvertImageToStream(*src, FTempFolder, FLog, FEngineSettings);
          // A stream that cannot be converted is skipped and not counted as inserted.
          if (webp) {
            // Inserted pages carry this book's own digit count; pages put
            // back by an undo are numbered like every other page of the
            // new book, so the book comes back as it was.
            const int digits = undoing ? target.FNbChar : sourceDigits;
            const QString name =
                QStringLiteral("%1.webp").arg(int64_t(target.FileCount()) + 1, digits, 10, QLatin1Char('0'));
            target.Add(*webp, name, kStored);
            ReportProgress(u.Progress ? u.Progress : FCallBack, u.ProgressID, target.FileCount(),
                           before + int(u.Data.size()), QStringLiteral("Rewriting file :") + FFilename);
          }
          item = std::monostate{};
        }
        return false;
      },
      InitUserData({AboveIndex}, false, soNone, std::move(data), FCallBack), opAdd);
}

// ---------------------------------------------------------------- undo

QString TCbz::AppendStreams(const std::vector<QByteArray>& Streams, TProgressEvent CallBack) {
  // Handles the undo of a deletion whose first index lies past the current end: every entry is
  // copied, then the saved streams follow at the end. It records no undo step.
  TStampCache stamps = TakeStamps({}, soNone);
  StopStampThread();
  const int32_t id = TickCount();
  const int n = FileCount();
  const int total = n + int(Streams.size());
  const QString msg = QStringLiteral("Rewriting file :") + FFilename;
  const QString tempName = cbzGetTempFileName(cbzGetTempPath());
  TCbz target(FLog, FTempFolder, -1, -1, nullptr);
  target.SetEngineSettings(FEngineSettings);
  try {
    // The width follows the final count: 98 pages plus 3 streams give 101.
    target.Open(tempName, zmWrite, nullptr, DigitCount(total));
    for (int i = 0; i < n; ++i) {
      const QString name = GetFileName(i);
      const uint16_t method = RawExt(name).toLower() == QLatin1String(".webp") ? kStored : kDeflate;
      target.Add(GetStream(i), CopiedEntryName(name, target), method);
      ReportProgress(CallBack, id, i, total - 1, msg);
    }
    // The pages put back are numbered like the others of the new book.
    for (size_t k = 0; k < Streams.size(); ++k) {
      // Appended pages take the target's next name, so the book reads as one numbered run.
      target.Add(Streams[k], target.GetNextFilename(), kStored);
      ReportProgress(CallBack, id, n - 1 + int(k), total - 1, msg);
    }
    ReportProgress(CallBack, id, 0, 0, QString());
  } catch (...) {
    if (target.Mode() != zmClosed) target.Close();
    QFile::remove(tempName);
    StartStampThread();
    throw;
  }
  FinishRewrite(target, tempName, &stamps);
  return FFilename;
}

// Each recorded operation runs its inverse. An insertion's positions are deleted. A deletion's
// saved pages go back together before its first recorded index, or at the end when that index is
// past it. A replacement's saved bytes go back.
void TCbz::UndoStep(const TUndoObject& Step, const TProgressEvent& CallBack) {
  switch (Step.Operation()) {
    case opAdd:
      Delete(Step.Indexes(), CallBack);
      break;
    case opDelete:
      if (!Step.Streams().empty()) {
        if (Step.Indexes().front() < FileCount())
          InsertStreams(Step.Streams(), Step.Indexes().front(), CallBack);
        else
          AppendStreams(Step.Streams(), CallBack);
      }
      break;
    case opReplace:
      ReplaceStreams(Step.Indexes(), Step.Streams());
      break;
  }
}

void TCbz::Undo(TProgressEvent CallBack) {
  if (FUndoList.empty()) return;
  LogLine(QStringLiteral("TCbz DoUndo."));
  // While this flag is set, the rewrites below record no undo step.
  FlagGuard undoing(FInUndo);
  // The front step is the latest edit.
  TUndoObject& step = *FUndoList.front();
  if (step.IsGroup()) {
    // Each edit of the group is reverted, the latest first, and leaves the
    // group once done: an undo that fails half way can be asked again and
    // goes on where it stopped.
    while (step.IsGroup()) {
      UndoStep(*step.Steps().front(), CallBack);
      step.DropFirstStep();
    }
  } else {
    UndoStep(step, CallBack);
  }
  // Only a step that was undone leaves the list; a failed undo threw above.
  FUndoList.erase(FUndoList.begin());
}

void TCbz::BeginUndoGroup() {
  // Only the outermost Begin notes where the group's steps start.
  if (FUndoGroupDepth++ == 0) FUndoGroupBase = FUndoList.size();
}

void TCbz::EndUndoGroup() {
  // Only the outermost End joins steps; an End without a Begin does nothing.
  if (FUndoGroupDepth == 0 || --FUndoGroupDepth > 0) return;
  // Opening another book empties the list: then there is nothing to join.
  if (FUndoList.size() < FUndoGroupBase + 2) return;
  // With base 3 and 6 steps now, the 3 newest sit at the front, the latest first. They become one
  // group at the front, in the order Undo reverts them. A single new step stays as it is.
  const size_t added = FUndoList.size() - FUndoGroupBase;
  std::vector<std::unique_ptr<TUndoObject>> steps;
  steps.reserve(added);
  for (size_t k = 0; k < added; ++k) steps.push_back(std::move(FUndoList[k]));
  FUndoList.erase(FUndoList.begin(), FUndoList.begin() + std::ptrdiff_t(added));
  FUndoList.insert(FUndoList.begin(), std::make_unique<TUndoObject>(std::move(steps)));
}
