#pragma once

// One comic book: a ZIP archive, held by the book, whose entries are the
// pages in archive order. The book names its pages (the page-name width
// follows the entry count), decodes them, re-encodes added images to WebP
// with its engine settings, and writes its comment when closed after
// writing. It owns its thumbnail cache (TThumbnailCache) and its page edits
// with their undo log (TPageEdits). What makes a file a book, and the names
// books take, are in book_format.h; whole-book operations in cbz_book_ops.h.
//
// Ownership: images come back as values (QImage); encoded data as
// QByteArray. Errors: container errors propagate as EZipException, file
// errors as EBookError.
// Threads: a book belongs to the thread that made it. Its thumbnail thread
// decodes pages under the book's lock (GetStream, GetImage and TestPage
// take it too).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include "engine/book_format.h"
#include "engine/engine_settings.h"
#include "engine/forward.h"
#include "engine/image_codec.h"
#include "engine/page_edits.h"
#include "engine/storage_error.h"
#include "engine/thumbnail_cache.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/types.h"
#include "foundation/zip_file.h"

class TCbz : public QObject {
 public:
  // Log required; an empty TempFolder means the process's private temporary
  // folder; a stamp size below 1 disables thumbnails; aNotify may be empty.
  TCbz(std::shared_ptr<ILog> Log, const QString& TempFolder, int32_t aStampWidth, int32_t aStampHeight,
       TStampReadyEvent aNotify);
  ~TCbz() override;
  TCbz(const TCbz&) = delete;
  TCbz& operator=(const TCbz&) = delete;

  // ---- life cycle --------------------------------------------------------
  // Opening another file forgets the undo steps; StampCache (moved out, may
  // be null) seeds the thumbnails; NbCharFileName is the page-name width
  // of a book opened for writing (a book read takes its entry count's).
  void Open(const QString& ZipFileName, TZipMode OpenMode, TStampCache* StampCache = nullptr,
            int NbCharFileName = 0);
  void Close();
  const QString& ZipFilename() const { return FFilename; }
  // The archive itself: entry names, counts, raw reads and writes.
  const TZipFile& Zip() const { return FZip; }
  TZipFile& Zip() { return FZip; }
  const TProgressEvent& Progress() const { return FCallBack; }
  void SetProgress(TProgressEvent Value) { FCallBack = std::move(Value); }
  void ReportProgress(const TProgressEvent& Event, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg);

  // ---- pages ---------------------------------------------------------------
  QString GetNextFilename() const;
  // The page name of number Number under the current pattern, without
  // extension ("%.Nd"); PageDigits is N.
  QString PageNumberText(int64_t Number) const;
  int PageDigits() const { return FNbChar; }
  // Re-encodes and adds; the new entry's name, or empty when nothing was added.
  QString AddFile(const QByteArray& aSrc);
  QString AddFile(const QString& Filename);
  bool IsWebp(int Index) const;
  // The entry's content as stored in the book (decompressed), read under the
  // book's lock.
  QByteArray GetStream(int Index);
  // The page decoded: nullopt when the entry cannot be read; an empty image
  // when its data is not a known image format; std::out_of_range for an
  // index past the entries. Thread-safe with the thumbnail thread.
  std::optional<QImage> GetImage(int Index);
  // Whether the entry's data matches its CRC, under the book's lock.
  bool TestPage(int Index);
  int ImageCount() const;
  int AllowedFileCount() const;
  bool HasMetaData() const;

  // ---- parts of its own ---------------------------------------------------
  TThumbnailCache& Thumbnails() { return *FThumbnails; }
  TPageEdits& Edits() { return *FEdits; }

  const std::shared_ptr<ILog>& Log() const { return FLog; }
  // The settings the book's own re-encoding and renaming use; a book made
  // from this one takes them over.
  const TEngineSettings& EngineSettings() const { return FEngineSettings; }
  void SetEngineSettings(const TEngineSettings& Value) { FEngineSettings = Value; }
  const QString& TempFolder() const { return FTempFolder; }

 private:
  void LogLine(const QString& Line) const;

  TZipFile FZip;
  QString FFilename;
  TProgressEvent FCallBack;
  QString FTempFolder;  // empty: the process's private temporary folder
  int FNbChar = 0;      // digits of the page-name pattern
  std::shared_ptr<ILog> FLog;
  TEngineSettings FEngineSettings;
  std::recursive_mutex FLock;  // the archive, the thumbnails and every page decode
  // Both borrow the book; destroyed first (the thumbnail thread reads the
  // archive until it is stopped).
  std::unique_ptr<TPageEdits> FEdits;
  std::unique_ptr<TThumbnailCache> FThumbnails;
};
