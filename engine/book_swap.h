#pragma once

// Putting a newly written book in the place of its source so that a kill at
// any moment leaves every book under a name: the source, or the new book.
//
// Steps of one replacement (TBookSwap):
//  1. a note in the note folder records the source, the name the new book
//     is to take and the temporary names below; it stays locked (flock)
//     while its process works on it;
//  2. Stage: the new book is copied (or moved, on one file system) into the
//     source's folder as ".stripvault-XXXXXX.part", synced, then renamed
//     ".stripvault-XXXXXX.new" (complete) and the folder synced; a book
//     written straight into the folder (CreatePart, PartWritten) takes the
//     same two names;
//  3. SetSourceAside: the source goes to the trash or to its first free
//     ".old" name, and the change is synced (a caller that sets the source
//     aside in its own way calls SourceSetAside after it);
//  4. Place: the staged book takes the first free name of the chain
//     X.cbz, X (1).cbz, X (1) (2).cbz, ... (never replacing a file) and the
//     note is removed. PlaceOrRestore rolls back when that fails: the source
//     goes back under its name, or, when it cannot, the staged book is kept
//     for the next start.
// A new book, which replaces nothing, goes the same way with Source naming
// no file yet: it skips step 3. RecoverBookSwaps, at start-up, finishes or
// undoes the replacements that a killed run left half done.
//
// Errors: EBookError with the system's text (PlaceOrRestore: with what
// became of both books). Threads: one object belongs to one thread;
// different objects may work at once.

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "engine/engine_settings.h"
#include "foundation/log.h"

// Where the source of a replacement goes.
enum class TSetAside : uint8_t {
  OldName,  // beside the new book, as "X.old" (".old.old", ... when taken)
  Trash,    // the user's trash
};

class TBookSwap {
 public:
  // Source: the book to replace; TargetName: the name the new book should
  // have (in the source's folder). Writes the note in Options' note folder
  // (none when it is empty).
  TBookSwap(const QString& Source, const QString& TargetName, std::shared_ptr<ILog> Log,
            TBookSwapOptions Options = {});
  // Unless placed or kept: the staged book and the note are removed (the
  // source is not touched).
  ~TBookSwap();
  TBookSwap(const TBookSwap&) = delete;
  TBookSwap& operator=(const TBookSwap&) = delete;

  // Brings NewBook into the source's folder, complete and synced; NewBook
  // itself is gone afterwards. On failure nothing is left in the source's
  // folder, NewBook is where it was, and the error is thrown.
  void Stage(const QString& NewBook);
  // For a book written straight into the source's folder: creates the
  // ".part" file, empty and exclusively, and returns its path for the
  // caller to write the book into and close.
  QString CreatePart();
  // The book written into the ".part" file is complete: it is synced and
  // named ".new", as Stage leaves a book. On failure the ".part" file is
  // removed and the error thrown.
  void PartWritten();
  // Sets the source aside as How says; returns where it went.
  QString SetSourceAside(TSetAside How);
  // Tells that the source is set aside: the change is synced to disk.
  void SourceSetAside();
  // The staged book takes its name; returns that name.
  QString Place();
  // Place, and when that fails, nothing is lost: the source set aside by
  // SetSourceAside goes back under its name and the staged book is dropped;
  // when the source cannot go back, the staged book is kept (Keep). The
  // error then tells the user where both books are.
  QString PlaceOrRestore();
  // Leaves the staged book and the note for the next start-up's recovery;
  // returns the staged book's path.
  QString Keep();

  QString StagedPath() const { return FStagedNew; }

 private:
  void RemoveNote();
  void Step(TBookSwapStep Value) const;
  // Syncs and closes Fd, the ".part" file, and names it ".new"; on an
  // error (Error, when not 0, is an earlier one) the ".part" file is
  // removed. Returns 0 or the errno.
  int CompletePart(int Fd, int Error);

  QString FSource;
  QString FTarget;
  QString FStagedPart;
  QString FStagedNew;
  QString FNote;
  QString FSetAside;  // where SetSourceAside put the source
  TSetAside FSetAsideHow = TSetAside::OldName;
  int FNoteFd = -1;
  bool FDone = false;
  std::shared_ptr<ILog> FLog;
  TBookSwapOptions FOptions;
};

// The name after Name in the chain X.cbz, X (1).cbz, X (1) (2).cbz: only
// the final extension is replaced.
QString NextCounterName(const QString& Name, int k);

// Finishes or undoes every replacement of the note folder whose process is
// gone: an incomplete staged book is removed; a complete one whose source
// still has its name is removed (the source stays); a complete one whose
// source was set aside, or a complete new book, takes its name. Notes of
// books on folders that cannot be reached now are kept for a later start.
// Returns one line per replacement handled. Never throws.
QStringList RecoverBookSwaps(const QString& NoteFolder, const std::shared_ptr<ILog>& Log);
