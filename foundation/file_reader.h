#pragma once

// How the program opens a named file to read it (its settings, the cleaner
// rules and language files, books, pages, log files): the Qt face of the
// PDF toolkit's one way (OpenRegularFile, pdf/objects/vn_file_source.h),
// so that both programs open every file one way. Only a regular file is
// opened, links followed; a FIFO, device, socket or folder at the name is
// refused with "Not a regular file" without being opened: opening a FIFO
// would wait for a writer, for ever if none comes.

#include <QIODevice>
#include <QString>

class QFile;

// Why OpenForReading did not open a file.
struct TReadRefusal {
  QString Reason;       // "Not a regular file", or the system's words
  bool NoFile = false;  // nothing stands at the name, or nothing that is a file
};

// Opens AFile, which keeps its name, with AMode (ReadOnly or ReadWrite,
// Unbuffered allowed) when the name leads to a regular file. False when it
// does not or cannot be opened, with ARefusal (when given) saying why.
bool OpenForReading(QFile& AFile, QIODevice::OpenMode AMode = QIODevice::ReadOnly, TReadRefusal* ARefusal = nullptr);
