/*
 * Carries out each page edit by rewriting the whole book: DoRewrite walks every entry of the open
 * book, lets the edit's callback drop it, replace its content or add entries before it, and copies
 * the rest into a temporary book that Rewrite opens. FinishRewrite then closes both books,
 * ReplaceBookFile stages the new file and sends the old one to the trash through TBookSwap, and
 * Reopen opens the result while keeping the undo log. An undo step is recorded only after all of
 * that returned, from page data read before the copy. Undo replays a step as the opposite edit
 * while the log is marked as undoing.
 */
#include "engine/page_edits.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <QFile>
#include <QFileInfo>

#include "engine/book_error.h"
#include "engine/book_format.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/cbz_book_ops.h"
#include "engine/image_codec.h"
#include "engine/image_ops.h"
#include "engine/limits.h"
#include "foundation/file_reader.h"
#include "foundation/files.h"
#include "foundation/thread_search_files.h"

namespace {

// Steady-clock milliseconds cut to 32 bits; serves only as the id that tells one rewrite's
// progress reports from another's.
int32_t TickCount() {
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

bool Contains(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

int PositionOf(const std::vector<int32_t>& v, int32_t x) {
  auto it = std::find(v.begin(), v.end(), x);
  return it == v.end() ? -1 : int(it - v.begin());
}

// Swaps what follows the last dot: ("0007.webp", ".jpg") gives "0007.jpg", and a name with no dot,
// "cover", gives "cover.jpg".
QString WithExt(const QString& PageName, const QString& Ext) {
  const qsizetype dot = PageName.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? PageName : PageName.left(dot)) + Ext;
}

// The name of an entry copied into Target: a page takes the target's next
// page name with its own extension; any other entry (ComicInfo.xml and the
// like) keeps its name, so other readers still find it.
QString CopiedEntryName(const QString& Name, const TCbz& Target) {
  if (!AllowedImg(Name)) return Name;
  return WithExt(Target.GetNextFilename(), RawFileExt(Name));
}

void LogLine(const TCbz& Book, const QString& Line) {
  if (Book.Log()) Book.Log()->Log(Line);
}

// Marks the undo log as undoing for its lifetime.
struct TUndoing {
  TUndoLog& Log;
  // Undo holds one of these so the edits it runs see Undoing() and record no step; the destructor
  // clears the flag even when the undo throws.
  explicit TUndoing(TUndoLog& l) : Log(l) { Log.SetUndoing(true); }
  ~TUndoing() { Log.SetUndoing(false); }
};

// The method an entry is stored with: pages as they are, the rest deflated.
uint16_t MethodFor(const QString& Name) {
  // Goes by the source name, so a page kept in another format, such as .jpg, is deflated.
  return FileExt(Name) == QLatin1String(".webp") ? TZipFile::kStored : TZipFile::kDeflate;
}

}  // namespace

TUserData InitUserData(std::vector<int32_t> Indexes, bool SaveStamps, TSaveStampOp SaveStampsOp,
                       std::vector<TUserDataItem> Data, TProgressEvent Progress) {
  TUserData u;
  u.Indexes = std::move(Indexes);
  u.SaveStamps = SaveStamps;
  u.SaveStampsOp = SaveStampsOp;
  u.Data = std::move(Data);
  u.Progress = std::move(Progress);
  return u;
}

// ---------------------------------------------------------------- the rewrite

QString TPageEdits::DoRewrite(const TRewriteEntryFunc& Func, const TUserData& UserDataIn, TOperation Op) {
  TUserData UserData = UserDataIn;
  UserData.ProgressID = TickCount();
  TStampCache stamps;
  // Thumbnails of the edit's indexes are taken now and passed through Rewrite to the reopened
  // book; the thumbnail thread stops because the book is closed and replaced.
  if (UserData.SaveStamps) stamps = FBook.Thumbnails().Take(UserData.Indexes, UserData.SaveStampsOp);
  FBook.Thumbnails().Stop();

  const TZipFile& zip = FBook.Zip();
  const int n = zip.FileCount();
  // What undo needs, taken before anything changes; recorded only once the
  // new book is in place, so a failed edit leaves no step behind.
  std::vector<int32_t> undoIndexes;
  std::vector<QByteArray> undoStreams;
  // Only in-range entries that IsWebp accepts are saved, so deleting {2, 5} where only 5 is WebP
  // records index 5 alone, and no step at all when neither is. An insertion saves nothing: its
  // undo deletes the new positions.
  if (!FUndo.Undoing() && Op != opAdd) {
    for (int32_t i : UserData.Indexes) {
      if (i < 0 || i >= n || !FBook.IsWebp(i)) continue;
      undoIndexes.push_back(i);
      undoStreams.push_back(FBook.GetStream(i));
    }
  }

  // The new book's entry count, which sets the width of page names: 10 entries plus 3 inserted
  // give 13; deleting 3 of 10 gives 7.
  int64_t newCount = n;
  if (Op == opAdd) newCount = int64_t(n) + int64_t(UserData.Data.size());
  if (Op == opDelete) newCount = std::max<int64_t>(0, int64_t(n) - int64_t(UserData.Indexes.size()));
  const int32_t max = Op == opAdd ? int32_t(newCount) : n;
  const QString msg = QStringLiteral("Rewriting file :") + FBook.ZipFilename();
  const TProgressEvent& progress = UserData.Progress ? UserData.Progress : FBook.Progress();
  int inserted = 0;
  Rewrite(DigitCount(newCount), &stamps, [&](TCbz& target) {
    int copied = 0;
    // Func sees each source entry first: true drops it; otherwise the entry is copied, with the
    // stream Func set or its own data, under the name CopiedEntryName gives. Entries Func adds to
    // the target land before that copy, so an insertion goes above entry i.
    for (int i = 0; i < n; ++i) {
      std::optional<QByteArray> stream;
      if (Func(i, UserData, stream, target)) continue;
      const QString name = zip.GetFileName(i);
      const QString newName = CopiedEntryName(name, target);
      target.Zip().Add(stream ? *stream : FBook.GetStream(i), newName, MethodFor(name));
      ++copied;
      FBook.ReportProgress(progress, UserData.ProgressID, target.Zip().FileCount(), max, msg);
    }
    // An insertion after the last entry.
    if (Op == opAdd && Contains(UserData.Indexes, target.Zip().FileCount())) {
      std::optional<QByteArray> unused;
      Func(target.Zip().FileCount(), UserData, unused, target);
    }
    FBook.ReportProgress(progress, UserData.ProgressID, 0, 0, QString());
    // Entries Func added: 12 entries after 10 copies means 2 inserted pages; a stream that did not
    // convert adds none.
    inserted = Op == opAdd ? target.Zip().FileCount() - copied : 0;
  });

  // Reached only when Rewrite returned, after Reopen has put the log back; any throw above skips
  // the recording.
  if (!FUndo.Undoing()) {
    if (Op == opAdd && inserted > 0) {
      std::vector<int32_t> added;
      // The inserted pages start at AboveIndex in the new book: 2 pages above index 4 give the
      // step {4, 5}, which undo deletes.
      for (int k = 0; k < inserted; ++k) added.push_back(UserData.Indexes.front() + k);
      FUndo.Record(std::make_unique<TUndoObject>(std::move(added), opAdd, std::vector<QByteArray>{}));
    } else if (Op != opAdd && !undoStreams.empty()) {
      FUndo.Record(std::make_unique<TUndoObject>(std::move(undoIndexes), Op, std::move(undoStreams)));
    }
  }
  return FBook.ZipFilename();
}

void TPageEdits::Rewrite(int Digits, TStampCache* Stamps, const std::function<void(TCbz& Target)>& Write) {
  const QString tempName = MakeTempBookName(FBook.TempFolder());
  TCbz target(FBook.Log(), FBook.TempFolder(), -1, -1, nullptr);
  target.SetEngineSettings(FBook.EngineSettings());
  // The target is written under a temporary name in the book's temp folder; a throw while writing
  // closes it, removes that file and restarts the thumbnail thread the caller stopped, then
  // rethrows, with the book still open and unchanged.
  try {
    target.Open(tempName, zmWrite, nullptr, Digits);
    Write(target);
  } catch (...) {
    if (target.Zip().Mode() != zmClosed) target.Close();
    QFile::remove(tempName);
    FBook.Thumbnails().Start();
    throw;
  }
  FinishRewrite(target, tempName, Stamps);
}

// ---------------------------------------------------------------- edits

QString TPageEdits::SetImage(int Index, const QImage& Value) {
  if (Value.isNull() || Value.width() == 0 || Value.height() == 0)
    throw std::invalid_argument("SetImage: the image is empty (0 x 0)");
  std::vector<TUserDataItem> data{Value};
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        // The item for entry i is moved out and left as monostate, so each item is used at most
        // once. A QImage is encoded by ConvertBitmapToStream, raw bytes are taken as given, and
        // returning false keeps the entry with the new stream when one was set.
        const int p = PositionOf(u.Indexes, i);
        if (p < 0 || p >= int(u.Data.size())) return false;
        TUserDataItem item = std::move(u.Data[p]);
        u.Data[p] = std::monostate{};
        if (const QImage* image = std::get_if<QImage>(&item)) {
          stream = ConvertBitmapToStream(*image, FBook.TempFolder(), FBook.Log(), FBook.EngineSettings());
        } else if (const QByteArray* bytes = std::get_if<QByteArray>(&item)) {
          stream = *bytes;
        }
        return false;
      },
      InitUserData({Index}, true, soNone, std::move(data), FBook.Progress()), opReplace);
}

QString TPageEdits::ReplaceStreams(const std::vector<int32_t>& Indexes, const std::vector<QByteArray>& Streams) {
  // Pairs Indexes[k] with Streams[k]; undo of a replacing edit calls this with the old streams
  // that DoRewrite saved the same way.
  std::vector<TUserDataItem> data(Streams.begin(), Streams.end());
  return DoRewrite(
      [](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        const int p = PositionOf(u.Indexes, i);
        if (p < 0 || p >= int(u.Data.size())) return false;
        if (const QByteArray* bytes = std::get_if<QByteArray>(&u.Data[p])) stream = *bytes;
        u.Data[p] = std::monostate{};
        return false;
      },
      InitUserData(Indexes, true, soNone, std::move(data), FBook.Progress()), opReplace);
}

QString TPageEdits::Flip(const std::vector<int32_t>& Indexes, int Direction, TProgressEvent CallBack) {
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        if (!Contains(u.Indexes, i)) return false;
        std::optional<QImage> page = FBook.GetImage(i);
        if (!page || page->isNull()) return false;  // copied unchanged
        // Data holds one int, the direction: 0 from HorizontalFlip, 1 from VerticalFlip. The
        // flipped page is re-encoded and replaces the entry's data.
        FlipBitmap(*page, std::get<int32_t>(u.Data.front()));
        stream = ConvertBitmapToStream(*page, FBook.TempFolder(), FBook.Log(), FBook.EngineSettings());
        return false;
      },
      InitUserData(Indexes, true, soNone, {int32_t(Direction)}, std::move(CallBack)), opReplace);
}

QString TPageEdits::HorizontalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack) {
  LogLine(FBook, QStringLiteral("TCbz HorizontalFlip"));
  return Flip(Indexes, 0, std::move(CallBack));
}

QString TPageEdits::VerticalFlip(const std::vector<int32_t>& Indexes, TProgressEvent CallBack) {
  LogLine(FBook, QStringLiteral("TCbz VerticalFlip"));
  return Flip(Indexes, 1, std::move(CallBack));
}

QString TPageEdits::Rotate(const std::vector<int32_t>& Indexes, int Angle, TProgressEvent CallBack) {
  LogLine(FBook, QStringLiteral("TCbz Rotate Angle : %1").arg(Angle));
  return DoRewrite(
      [this](int32_t i, TUserData& u, std::optional<QByteArray>& stream, TCbz&) {
        if (!Contains(u.Indexes, i)) return false;
        std::optional<QImage> page = FBook.GetImage(i);
        if (!page || page->isNull()) return false;
        RotateBitmap(*page, std::get<int32_t>(u.Data.front()));
        stream = ConvertBitmapToStream(*page, FBook.TempFolder(), FBook.Log(), FBook.EngineSettings());
        return false;
      },
      InitUserData(Indexes, true, soNone, {int32_t(Angle)}, std::move(CallBack)), opReplace);
}

QString TPageEdits::Invert(int Index1, int Index2, TProgressEvent CallBack) {
  // Both streams are read before the rewrite: entry Index1 receives Index2's data and the other
  // way round. As a replacing edit, its undo step holds the old streams of whichever of the two
  // are WebP.
  std::vector<TUserDataItem> data{FBook.GetStream(Index1), FBook.GetStream(Index2)};
  TUserData u = InitUserData({Index1, Index2}, true, soNone, std::move(data), FBook.Progress());
  (void)CallBack;  // the swap reports to the book's own progress target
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

QString TPageEdits::Delete(const std::vector<int32_t>& lst, TProgressEvent CallBack) {
  (void)CallBack;
  // Each index counts once, whatever the caller passed.
  std::vector<int32_t> unique;
  // Out-of-range values are dropped too: {3, 3, -1, 99} on a 10-entry book becomes {3}.
  for (int32_t i : lst)
    if (i >= 0 && i < FBook.Zip().FileCount() && !Contains(unique, i)) unique.push_back(i);
  return DoRewrite([](int32_t i, TUserData& u, std::optional<QByteArray>&, TCbz&) { return Contains(u.Indexes, i); },
                   InitUserData(unique, true, soSuppr, {}, FBook.Progress()), opDelete);
}

QString TPageEdits::Delete(const QStringList& Mask, bool bConfirm, TProgressEvent CallBack,
                     const std::function<bool(const QString& Name)>& Confirm) {
  QString result;
  // Walks down from the last entry, so a removal only shifts entries already visited. Each match
  // is its own rewrite and its own undo step; the result is the file name after the last removal,
  // empty when nothing was removed.
  for (int i = FBook.Zip().FileCount() - 1; i >= 0; --i) {
    for (const QString& mask : Mask) {
      // Names are read again: after a removal the next entry moved into i.
      if (i >= FBook.Zip().FileCount()) break;
      const QString name = FBook.Zip().GetFileName(i);
      if (!TThreadSearchFiles::MatchesMask(name, mask)) continue;
      // The shown name is what follows the last / or \, or the whole name when neither occurs
      // (both lastIndexOf calls give -1). With bConfirm set and no Confirm function, nothing is
      // removed.
      const QString shown = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
      if (bConfirm && !(Confirm && Confirm(shown))) continue;
      result = Delete(std::vector<int32_t>{i}, CallBack);
    }
  }
  return result;
}

QString TPageEdits::Insert(const QStringList& Filenames, int AboveIndex, TProgressEvent CallBack) {
  std::vector<QByteArray> streams;
  // Every file is read whole before the rewrite starts, so one that cannot be opened or exceeds
  // kMaxPageBytes throws with the book untouched.
  for (const QString& name : Filenames) {
    QFile f(name);
    TReadRefusal refusal;
    if (!OpenForReading(f, QIODevice::ReadOnly, &refusal))
      throw EBookError(QStringLiteral("Cannot open \"%1\": %2").arg(name, refusal.Reason));
    if (f.size() > kMaxPageBytes)
      throw EBookError(QStringLiteral("\"%1\" is too large for a page").arg(name));
    streams.push_back(f.readAll());
  }
  return Insert(std::move(streams), AboveIndex, std::move(CallBack));
}

QString TPageEdits::Insert(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack) {
  return InsertStreams(std::move(Streams), AboveIndex, std::move(CallBack));
}

QString TPageEdits::InsertStreams(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack) {
  (void)CallBack;
  std::vector<TUserDataItem> data(Streams.begin(), Streams.end());
  const int sourceDigits = FBook.PageDigits();
  const bool undoing = FUndo.Undoing();
  return DoRewrite(
      [this, sourceDigits, undoing](int32_t i, TUserData& u, std::optional<QByteArray>&, TCbz& target) {
        // Runs at the entry the pages go above, or after the loop for the end of the book. Each
        // stream is converted to WebP; one that does not convert adds no entry. Each item becomes
        // monostate, so a second call adds nothing.
        if (!Contains(u.Indexes, i)) return false;
        const int before = target.Zip().FileCount();
        for (TUserDataItem& item : u.Data) {
          const QByteArray* src = std::get_if<QByteArray>(&item);
          if (!src) continue;
          std::optional<QByteArray> webp = ConvertImageToStream(*src, FBook.TempFolder(), FBook.Log(), FBook.EngineSettings());
          if (webp) {
            // Inserted pages carry this book's own digit count; pages put
            // back by an undo are numbered like every other page of the
            // new book, so the book comes back as it was.
            const int digits = undoing ? target.PageDigits() : sourceDigits;
            // Named by the target's count plus one, zero-padded: with 4 entries already written
            // and 3 digits the page is "005.webp".
            const QString name =
                QStringLiteral("%1.webp").arg(int64_t(target.Zip().FileCount()) + 1, digits, 10, QLatin1Char('0'));
            target.Zip().Add(*webp, name, TZipFile::kStored);
            FBook.ReportProgress(u.Progress ? u.Progress : FBook.Progress(), u.ProgressID, target.Zip().FileCount(),
                           before + int(u.Data.size()), QStringLiteral("Rewriting file :") + FBook.ZipFilename());
          }
          item = std::monostate{};
        }
        return false;
      },
      InitUserData({AboveIndex}, false, soNone, std::move(data), FBook.Progress()), opAdd);
}

QString TPageEdits::RewriteManga(TProgressEvent CallBack) {
  LogLine(FBook, QStringLiteral("TCbz Rewrite."));
  const int32_t id = TickCount();
  const TZipFile& zip = FBook.Zip();
  return RewriteWith([&](TCbz& target) {
    const int n = zip.FileCount();
    // Copies from the last entry to the first, reversing page order; entries AllowedFile rejects
    // are left out. Goes through RewriteWith, so thumbnails are made again and no undo step is
    // recorded.
    for (int i = n - 1; i >= 0; --i) {
      const QString name = zip.GetFileName(i);
      if (AllowedFile(name)) AddPage(target, FBook.GetStream(i), name);
      FBook.ReportProgress(CallBack, id, target.Zip().FileCount(), n,
                           QStringLiteral("Rewriting Manga file :") + FBook.ZipFilename());
    }
    FBook.ReportProgress(CallBack, id, 0, 0, QString());
  });
}

QString TPageEdits::RewriteWith(const std::function<void(TCbz& Target)>& Write) {
  // All thumbnails are dropped and Rewrite gets no stamp cache, so the reopened book makes every
  // thumbnail again.
  FBook.Thumbnails().Stop();
  FBook.Thumbnails().Clear();
  // The pages keep the width of this book's page names.
  Rewrite(FBook.PageDigits(), nullptr, Write);
  return FBook.ZipFilename();
}

// ---------------------------------------------------------------- putting the new book in place

namespace {
// The book could not be put in place; Kept names the rewritten book when it
// was kept (empty: the book is unchanged and the rewritten one dropped).
struct EReplaceBook : EBookError {
  EReplaceBook(const QString& Message, const QString& KeptAs) : EBookError(Message), Kept(KeptAs) {}
  QString Kept;
};
}  // namespace

bool TPageEdits::ReplaceBookFile(const QString& TempName, QString& Placed) {
  const QString book = FBook.ZipFilename();
  const TEngineSettings& settings = FBook.EngineSettings();
  const QString target = CleanFilename(book, settings.CleanFilenames);
  // The rewritten book enters the book's folder, complete and synced,
  // before the old book goes to the trash: a kill at any moment leaves one
  // of them under a name (see TBookSwap).
  TBookSwap swap(book, target, FBook.Log(), settings.BookSwap);
  try {
    // Staging fails before the old book is touched, so the error carries no kept name.
    swap.Stage(TempName);
  } catch (const std::exception& e) {
    throw EReplaceBook(QString::fromUtf8(e.what()) + QStringLiteral("; the book was not changed."), QString());
  }
  QString error;
  if (QFileInfo::exists(book) && !SendToRecycleBin(book, &error)) {
    LogLine(FBook,
            QStringLiteral("TCbz ReplaceBookFile : cannot move \"%1\" to the trash: %2").arg(book, error));
    throw EReplaceBook(
        QStringLiteral("Cannot move \"%1\" to the trash (%2); the book was not changed.").arg(book, error),
        QString());
  }
  // Sent to the trash yet still present: false, which FinishRewrite reports as the book unchanged.
  if (QFileInfo::exists(book)) return false;
  swap.SourceSetAside();
  try {
    Placed = swap.Place();
  } catch (const std::exception& e) {
    // The old book is in the trash: the rewritten one stays beside where it
    // was (and takes its name at the next start).
    const QString kept = swap.Keep();
    // Keep gives the name the staged book stays under; that name goes out in Kept only when the
    // file exists.
    if (!QFileInfo::exists(kept))
      throw EReplaceBook(QString::fromUtf8(e.what()) + QStringLiteral(" The book is in the trash; the rewritten book is lost."),
                         QString());
    throw EReplaceBook(QStringLiteral("%1 The rewritten book is kept as \"%2\".").arg(QString::fromUtf8(e.what()), kept),
                       kept);
  }
  return true;
}

void TPageEdits::FinishRewrite(TCbz& Target, const QString& TempName, TStampCache* Stamps) {
  Target.Close();
  const QString name = FBook.ZipFilename();
  FBook.Close();
  bool replaced = false;
  QString placed;
  QString error;
  try {
    replaced = ReplaceBookFile(TempName, placed);
    if (!replaced) error = QStringLiteral("Cannot move \"%1\" to the trash; the book was not changed.").arg(name);
  } catch (const EReplaceBook& e) {
    error = QString::fromUtf8(e.what());
    if (!e.Kept.isEmpty()) {
      FBook.Open(e.Kept, zmRead, Stamps);
      throw EBookError(error);
    }
  } catch (const std::exception& e) {
    // Before the old book was set aside: it stays the book.
    error = QString::fromUtf8(e.what()) + QStringLiteral("; the book was not changed.");
  }
  if (!replaced) {
    // The book is unchanged: the kept thumbnails were renumbered for the
    // edit, so they are dropped and made again.
    QFile::remove(TempName);
    if (QFileInfo::exists(name)) FBook.Open(name, zmRead, nullptr);
    throw EBookError(error);
  }
  Reopen(placed, Stamps);
}

void TPageEdits::Reopen(const QString& Name, TStampCache* Stamps) {
  // The same book, perhaps under its cleaned name: its undo steps stay.
  TUndoLog kept = std::move(FUndo);
  FBook.Open(Name, zmRead, Stamps);
  FUndo = std::move(kept);
}

// ---------------------------------------------------------------- undo

QString TPageEdits::AppendStreams(const std::vector<QByteArray>& Streams, TProgressEvent CallBack) {
  // Undo uses this to put back deleted pages that sat at the end of the book: every entry is
  // copied unchanged, then each stream is appended, stored, under the target's next page name. Not
  // going through DoRewrite, it records no undo step.
  TStampCache stamps = FBook.Thumbnails().Take();
  const int32_t id = TickCount();
  const TZipFile& zip = FBook.Zip();
  const int n = zip.FileCount();
  const int total = n + int(Streams.size());
  const QString msg = QStringLiteral("Rewriting file :") + FBook.ZipFilename();
  Rewrite(DigitCount(total), &stamps, [&](TCbz& target) {
    for (int i = 0; i < n; ++i) {
      const QString name = zip.GetFileName(i);
      target.Zip().Add(FBook.GetStream(i), CopiedEntryName(name, target), MethodFor(name));
      FBook.ReportProgress(CallBack, id, i, total - 1, msg);
    }
    // The pages put back are numbered like the others of the new book.
    for (size_t k = 0; k < Streams.size(); ++k) {
      target.Zip().Add(Streams[k], target.GetNextFilename(), TZipFile::kStored);
      FBook.ReportProgress(CallBack, id, n - 1 + int(k), total - 1, msg);
    }
    FBook.ReportProgress(CallBack, id, 0, 0, QString());
  });
  return FBook.ZipFilename();
}

void TPageEdits::UndoStep(const TUndoObject& Step, const TProgressEvent& CallBack) {
  // Each step is reverted by the opposite edit: added pages are deleted; deleted pages go back
  // above the first recorded index, or are appended when that index is past the end (the last of
  // 10 pages deleted: index 9, 9 entries left); replaced pages get their old streams.
  switch (Step.Operation()) {
    case opAdd:
      Delete(Step.Indexes(), CallBack);
      break;
    case opDelete:
      if (!Step.Streams().empty()) {
        if (Step.Indexes().front() < FBook.Zip().FileCount())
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

void TPageEdits::Undo(TProgressEvent CallBack) {
  if (FUndo.Empty()) return;
  LogLine(FBook, QStringLiteral("TCbz DoUndo."));
  // Until Undo returns, the log reports undoing, so the edits run below record no steps.
  TUndoing undoing(FUndo);
  TUndoObject& step = FUndo.Front();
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
  FUndo.DropHead();
}
