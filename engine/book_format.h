#pragma once

// What makes a file a book of this program, and the names it uses: the
// archive kinds it reads, the entries a book may hold (pages and metadata),
// the page-name width, the comment of the books it writes and the name a
// converted book takes.
//
// Free functions without state; any thread may call them. Errors:
// GetArcType(path) and IsArcFile throw EBookError when the file cannot be
// opened, so an unreadable file is not taken for one that is no book; the
// other tests of files answer false for a file they cannot read.

#include <cstdint>

#include <QString>

#include "foundation/types.h"

class QIODevice;
class TZipFile;

// Number of decimal digits of a non-negative count (0 has one digit): the
// width of the page names of a book with that many entries.
int DigitCount(int64_t Value);

// The extension of the name's last part (after the last '/' or '\\'), from
// its last point, as written (".WEBP"); empty without a point.
QString RawFileExt(const QString& Filename);
// The same, lower-cased (".webp").
QString FileExt(const QString& Filename);
// A page image (".bmp", ".jpg", ".jpeg", ".png", ".gif", ".webp").
bool AllowedImg(const QString& Filename);
// A metadata file (".xml").
bool IsMetaFile(const QString& Filename);
// An entry a book keeps: a page or a metadata file.
bool AllowedFile(const QString& Filename);

// The kind of archive by its first bytes; open errors propagate.
TArcType GetArcType(const QString& aFilename);
TArcType GetArcType(QIODevice& Stream);
// Whether the file is a book of a kind the program reads; open errors
// propagate, as GetArcType's.
bool IsArcFile(const QString& Filename);

// "Created using Stripvault version a.b.c.d"
QString BookComment();
// Whether the ZIP file is one this program wrote: its comment, and WebP
// pages whose names have the width its entry count asks for. False when
// the file cannot be read.
bool IsConvertedBook(const QString& ZipFileName);
bool IsConvertedBook(const TZipFile& Zip);

// The name a book gets: always a ".cbz" name in the same folder; with
// bClean also cleaned by the user's rules (see TCleanFilename).
QString CleanFilename(const QString& aFilename, bool bClean);

// A free name for a temporary book in Folder (empty: the process's private
// temporary folder), unique to the calling thread: "<Folder>/Cbz....tmp.cbz".
QString MakeTempBookName(const QString& Folder);
