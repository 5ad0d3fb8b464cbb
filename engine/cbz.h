#pragma once

// One comic book: a ZIP archive whose entries are the pages, in archive
// order. Adds page naming, page decoding, the file-type tables, the comment
// of books this program wrote, temporary names, the thumbnail cache and its
// thread, page edits by rewriting with undo, whole-book operations and the
// re-encoding of images to WebP.
//
// Ownership: images come back as values (QImage); encoded data as
// QByteArray. Errors: container errors propagate as EZipException, file
// errors as std::runtime_error; edits raise std::runtime_error with a
// message when the book could not be put back.
// Threads: a book belongs to the thread that made it. Its own thumbnail
// thread decodes pages under the book's lock; the class operations
// (re-encoding, type tests, file-name cleaning) may run on any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/engine_settings.h"
#include "engine/forward.h"
#include "engine/image_codec.h"
#include "engine/storage_error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/types.h"
#include "foundation/zip_file.h"

class QIODevice;

// How TakeStamps renumbers the thumbnails it keeps.
enum TSaveStampOp : uint8_t {
  soAdd = 0,    // pages were inserted before: keys move up
  soSuppr = 1,  // pages were deleted before: keys move down
  soNone = 2,   // keys stay
};

// Thumbnails by page index; a null image stands for a page that could not
// be made into a thumbnail.
using TStampCache = std::map<int32_t, QImage>;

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

// Number of decimal digits of a non-negative count (0 has one digit).
int DigitCount(int64_t Value);

class TCbz : public QObject, public TZipFile {
 public:
  // Log required; an empty TempFolder means the process's private temporary
  // folder; a stamp size below 1 disables thumbnails; aNotify may be empty.
  TCbz(std::shared_ptr<ILog> Log, const QString& TempFolder, int32_t aStampWidth, int32_t aStampHeight,
       TStampReadyEvent aNotify);
  ~TCbz() override;
  TCbz(const TCbz&) = delete;
  TCbz& operator=(const TCbz&) = delete;

  // ---- life cycle --------------------------------------------------------
  void Open(const QString& ZipFileName, TZipMode OpenMode, TStampCache* StampCache = nullptr,
            int NbCharFileName = 0);
  void Close();
  const QString& ZipFilename() const { return FFilename; }
  const TProgressEvent& Progress() const { return FCallBack; }
  void SetProgress(TProgressEvent Value) { FCallBack = std::move(Value); }

  // ---- pages ---------------------------------------------------------------
  QString GetNextFilename() const;
  // The page name of number Number under the current pattern, without
  // extension ("%.Nd").
  QString PageNumberText(int64_t Number) const;
  // Re-encodes and adds; the new entry's name, or empty when nothing was added.
  QString AddFile(const QByteArray& aSrc);
  QString AddFile(const QString& Filename);
  bool IsWebp(int Index) const;
  // The entry's content as stored in the book (decompressed), read under the
  // book's lock.
  QByteArray GetStream(int Index);
  // The page decoded: nullopt when the entry cannot be read; an empty image
  // when its data is not a known image format. Thread-safe with the
  // thumbnail thread.
  std::optional<QImage> GetImage(int Index);
  int ImageCount() const;
  int AllowedFileCount() const;
  bool HasMetaData() const;
  // True when this (open) book is one this program wrote.
  bool IsConvertedBook() const;

  // ---- class operations ------------------------------------------------------
  static bool AllowedFile(const QString& Filename);
  static bool AllowedImg(const QString& Filename);
  static bool IsMetaFile(const QString& Filename);
  // The extension of the name's last part, from its last point, lower-cased
  // (".webp"); empty without a point.
  static QString FileExt(const QString& Filename);
  static TArcType GetArcType(const QString& aFilename);  // open errors propagate
  static TArcType GetArcType(QIODevice& Stream);
  static bool IsArcFile(const QString& Filename);
  // Whether the ZIP file is one this program wrote; false when unreadable.
  static bool IsConvertedBook(const QString& ZipFileName);
  static bool IsConvertedBook(const TZipFile& Zip);
  // "Created using Stripvault version a.b.c.d"
  static QString BookComment();

  // FreeImage format code of the data (FIF_*), -1 when unknown.
  static int32_t GetImageType(const QByteArray& aSrc);
  // ---- file-name cleaning ------------------------------------------------------
  static QString FilenameCleaningConfigFile();
  // The name a book gets: always a ".cbz" name in the same folder; with
  // bClean also cleaned by the user's rules.
  static QString CleanFilename(const QString& aFilename, bool bClean);

  // ---- temporary names -----------------------------------------------------------
  QString cbzGetTempPath() const;
  QString cbzGetTempFileName(const QString& Path) const;

  // ---- thumbnails ------------------------------------------------------------------
  // The cached thumbnail (a copy), or a null image while not made.
  QImage GetStamp(int Index);
  int StampCount();
  // Moves the whole cache out to the caller.
  TStampCache Stamps();
  int32_t StampWidth() const { return FStampWidth; }
  int32_t StampHeight() const { return FStampHeight; }
  // Size of a page of w x h pixels fitted into the box (ties to even).
  static void StampSize(int w, int h, int BoxWidth, int BoxHeight, int& OutWidth, int& OutHeight);

  // ---- page edits with undo (main thread) --------------------------------------------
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
  bool CanUndo() const { return !FUndoList.empty(); }
  int UndoCount() const { return int(FUndoList.size()); }
  const TUndoObject* UndoHead() const { return FUndoList.empty() ? nullptr : FUndoList.front().get(); }
  // Reverts the most recent step; a group of steps is reverted as a whole,
  // its most recent edit first.
  void Undo(TProgressEvent CallBack);
  // The edits made between BeginUndoGroup and the matching EndUndoGroup
  // become one undo step (groups may nest; the outermost one counts).
  // TUndoGroup below pairs the two calls.
  void BeginUndoGroup();
  void EndUndoGroup();

  // ---- whole-book operations -----------------------------------------------------
  QString Test(QStringList& Results, TProgressEvent CallBack, int32_t ProgressID);
  void CopyFrom(TCbz& incbz, TProgressEvent CallBack, const std::vector<int32_t>& Selection);
  QString RewriteManga(TProgressEvent CallBack);
  void ImportFromPath(const QString& Path, const QString& MsgPrefix, int32_t ProgressID, TProgressEvent CallBack);

  const std::shared_ptr<ILog>& Log() const { return FLog; }
  // The settings the book's own re-encoding and renaming use; a book made
  // from this one takes them over.
  const TEngineSettings& EngineSettings() const { return FEngineSettings; }
  void SetEngineSettings(const TEngineSettings& Value) { FEngineSettings = Value; }
  const QString& TempFolder() const { return FTempFolder; }

 private:
  friend class TStampThread;

  void LogLine(const QString& Line) const;
  void ReportProgress(const TProgressEvent& Event, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg);
  std::optional<QImage> DoGetImage(int Index);
  QImage MakeStamp(int Index);
  bool MakeStampIfMissing(int Index, bool& Made);
  void StartStampThread();
  void StopStampThread();
  TStampCache TakeStamps(const std::vector<int32_t>& Indexes, TSaveStampOp Op);
  void ClearStamps();
  bool ReplaceBookFile(const QString& TempName);
  // Closes the target, this book, puts the target in place and reopens;
  // throws when the book could not be put back (the old book stays).
  void FinishRewrite(TCbz& Target, const QString& TempName, TStampCache* Stamps);

  QString DoRewrite(const TRewriteEntryFunc& Func, const TUserData& UserData, TOperation Op);
  QString AppendStreams(const std::vector<QByteArray>& Streams, TProgressEvent CallBack);
  QString ReplaceStreams(const std::vector<int32_t>& Indexes, const std::vector<QByteArray>& Streams);
  QString Flip(const std::vector<int32_t>& Indexes, int Direction, TProgressEvent CallBack);
  QString InsertStreams(std::vector<QByteArray> Streams, int AboveIndex, TProgressEvent CallBack);
  void UndoStep(const TUndoObject& Step, const TProgressEvent& CallBack);

  QString FFilename;
  TProgressEvent FCallBack;
  QString FTempFolder;  // empty: the process's private temporary folder
  int32_t FStampWidth;
  int32_t FStampHeight;
  TStampCache FCache;  // guarded by FStampSync
  TStampReadyEvent FNotify;
  std::unique_ptr<TStampThread> FStampThread;
  std::recursive_mutex FStampSync;  // the cache and every page decode
  std::vector<std::unique_ptr<TUndoObject>> FUndoList;  // most recent first
  bool FInUndo = false;
  int FUndoGroupDepth = 0;
  size_t FUndoGroupBase = 0;  // undo list length when the outermost group began
  QString FFileNameFormat;  // digits of the page-name pattern, as "%.Nd" would write them
  int FNbChar = 0;          // N of the pattern
  std::shared_ptr<ILog> FLog;
  TEngineSettings FEngineSettings;
};

// Makes the edits of one user action a single undo step of the book for the
// life of the scope, also when an edit throws.
class TUndoGroup {
 public:
  explicit TUndoGroup(TCbz& Book) : FBook(Book) { FBook.BeginUndoGroup(); }
  ~TUndoGroup() { FBook.EndUndoGroup(); }
  TUndoGroup(const TUndoGroup&) = delete;
  TUndoGroup& operator=(const TUndoGroup&) = delete;

 private:
  TCbz& FBook;
};
