#pragma once

// Operations on a book as a whole: the CRC test, copying pages from another
// book, the import of a folder, the adding of a page taken from another
// book, and the writing of a new book under a name. They work through the
// book's public face; errors propagate as the book's (EZipException,
// EBookError). Main thread, or the thread that owns the book.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/log.h"
#include "foundation/types.h"

class TCbz;
struct TEngineSettings;

// Writes a new book named Target through Write, which is given the book
// open for writing with page names Digits wide and Settings as its engine
// settings. No file is ever written over and no partial book ever has a
// book's name: the book is written beside Target under a hidden name
// created exclusively, synced, and then takes Target's name, or the next
// free " (n)" name when a file took Target meanwhile (see TBookSwap, which
// also lets a later start finish a book a kill interrupted). On failure
// nothing is left and the error propagates. Returns the name the book took.
QString WriteNewBook(const QString& Target, int Digits, const std::shared_ptr<ILog>& Log,
                     const TEngineSettings& Settings, const std::function<void(TCbz& Book)>& Write);

// Adds Data, the content of entry Name of another book, as Target's next
// page: a WebP page as it is, numbered under Target's page pattern; another
// image re-encoded by Target (through a temporary file).
void AddPage(TCbz& Target, const QByteArray& Data, const QString& Name);

// Tests every entry's CRC; the first bad one adds "<book> Has errors." to
// Results and ends the test. Returns the book's file name.
QString TestBook(TCbz& Book, QStringList& Results, TProgressEvent CallBack, int32_t ProgressID);

// Appends the pages and metadata of Source (only the entries Selection
// lists, when it is not empty) to Target, which is open for writing.
void CopyPages(TCbz& Target, TCbz& Source, TProgressEvent CallBack, const std::vector<int32_t>& Selection);

// Adds the image files under Path (regular files only, at most
// kMaxImportFiles) to Book as pages.
void ImportFromPath(TCbz& Book, const QString& Path, const QString& MsgPrefix, int32_t ProgressID,
                    TProgressEvent CallBack);
