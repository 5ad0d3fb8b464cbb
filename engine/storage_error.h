#pragma once

// A failure of the disk under the program's own temporary files (a write,
// read, rename or folder creation that the system refused: disk full,
// quota, I/O error). Unlike a page that cannot be decoded, it fails the
// whole book: a book is never written with pages missing for lack of room.

#include <stdexcept>

#include <QString>

class EStorageError : public std::runtime_error {
 public:
  explicit EStorageError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
};

// How one re-encoding went, beyond its result: what the caller needs to
// fail the book or to tell the user about the encoder.
struct TConvertReport {
  // Not empty: the book fails for a reason that is not the page's (the
  // temporary files could not be written or read, the page renderer is
  // missing).
  QString StorageError;
  QString EncoderMessage;  // not empty: cwebp failed (its own words) and the fallback encoder was tried
  bool DrawnWithErrors = false;  // the renderer drew the PDF page with errors (what it drew is kept)
};
