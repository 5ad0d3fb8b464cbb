#pragma once

// Helpers shared by the main window's source files.

#include <QByteArray>
#include <QString>

#include "foundation/types.h"

class TZipFile;

// The kind of a book told by its first bytes ("PK", "7z", "Rar!", "%PDF");
// arcUnknown when none matches or the file cannot be read.
TArcType ArcTypeOfFile(const QString& Filename);

// True when an open ZIP book was written by this program: its comment
// starts with "Created using Stripvault" and its first entry is page 1 in
// WebP, numbered with as many digits as the book has entries. A book
// without entries counts as converted. Throws when the container cannot
// be read.
bool IsConvertedBook(TZipFile& Zip);

// The encoder parameters as the user typed them, without the two options
// the program always adds itself ("-mt", "-quiet"), trimmed of blanks and
// control characters.
QString CleanCwebpParameters(QString Text);

// The filename cleaner's rules file.
QString CleanerRulesFile();

// The value of `Name` in a version file of name=value lines (names compared
// without regard to case); empty when missing.
QString VersionFileValue(const QByteArray& Content, const QString& Name);
