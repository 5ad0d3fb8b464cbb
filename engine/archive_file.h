#pragma once

// A libarchive reader over a book file, which it reads as the program
// reads every file (foundation/file_reader.h): a regular file only, so a
// FIFO named like a book never holds a worker.

#include <memory>

#include <QString>

struct archive;

// Frees the reader, then closes the file it read.
struct TArchiveCloser {
  int Fd = -1;
  void operator()(archive* AReader) const;
};
using TArchivePtr = std::unique_ptr<archive, TArchiveCloser>;

// Opens AFile under AReader (its formats chosen): the library's result,
// ARCHIVE_OK on success. A file refused before the library saw it fails
// with ARCHIVE_FATAL and the reason ("Not a regular file", the system's
// words) as the reader's error string.
int OpenArchiveFile(TArchivePtr& AReader, const QString& AFile);
