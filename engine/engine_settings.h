#pragma once

// The settings the book engine works with, handed around as values: the
// conversion service gives them to its threads, the window to its books.

#include <functional>
#include <mutex>
#include <optional>

#include <QString>

#include "engine/limits.h"

// The steps of putting a new book in the place of its source (book_swap.h).
enum class TBookSwapStep {
  NoteWritten,  // the note is on disk
  Copying,      // part of the new book is in the source's folder
  Staged,       // the complete new book is in the source's folder
  SetAside,     // the source has been set aside
  Placed,       // the new book has its name; the note is still there
};

// How books are put in place: NoteFolder receives the notes that let a
// later start finish a replacement a kill interrupted (empty: no notes; the
// order of the steps still keeps every book). Step is called at each step
// and ForceCopy copies even when a rename would do (tests inject faults
// through them).
struct TBookSwapOptions {
  QString NoteFolder;
  std::function<void(TBookSwapStep)> Step;
  bool ForceCopy = false;
};

// The words of the progress and result lines, in the user's language. The
// window fills them from its texts (CurrentUiTexts) when it makes the
// settings; empty, a line carries no label.
struct TEngineTexts {
  QString ProcessingFile;         // "Processing file : "
  QString Calculating;            // "Calculating..."
  QString WritingFile;            // "Writing file : "
  QString TestingFile;            // "Testing file : "
  QString Error;                  // "Error"
  QString ConvertingFile;         // "Converting file"
  QString Adding;                 // "Adding "
  QString SuccessfullyConverted;  // " Successfuly converted "
  QString ETA;                    // "ETA :"
};

// The texts as the program's language has them now. Main thread: reads
// the texts filled at start-up.
TEngineTexts CurrentUiTexts();

struct TEngineSettings {
  QString CwebpParams = QStringLiteral("-q 75");  // cwebp's options for every page
  bool CleanFilenames = false;                    // new books get cleaned names
  // The encoder and page-renderer programs: unset, they are looked for
  // beside the program, then on PATH; set, that file is used (a missing
  // file means "no tool").
  std::optional<QString> CwebpPath;
  std::optional<QString> LeafpressPath;
  int EncoderTimeLimitMs = kEncoderTimeLimitMs;  // one encoder run, before it is killed
  TBookSwapOptions BookSwap;
  TEngineTexts Texts;
};

// One settings value read by several threads and replaced by its owner;
// readers take a copy.
class TSharedEngineSettings {
 public:
  TEngineSettings Get() const {
    std::lock_guard lock(FLock);
    return FValue;
  }
  void Set(const TEngineSettings& Value) {
    std::lock_guard lock(FLock);
    FValue = Value;
  }

 private:
  mutable std::mutex FLock;
  TEngineSettings FValue;
};
