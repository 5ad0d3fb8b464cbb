#pragma once

// Helpers shared by the main window's source files.

#include <QByteArray>
#include <QString>

#include "foundation/types.h"

// The kind of a book told by its first bytes ("PK", "7z", "Rar!", "%PDF");
// arcUnknown when none matches or the file cannot be read.
TArcType ArcTypeOfFile(const QString& Filename);

// The encoder parameters as the user typed them, without the two options
// the program always adds itself ("-mt", "-quiet"), trimmed of blanks and
// control characters.
QString CleanCwebpParameters(QString Text);

// The filename cleaner's rules file.
QString CleanerRulesFile();

// The value of `Name` in a version file of name=value lines (names compared
// without regard to case); empty when missing.
QString VersionFileValue(const QByteArray& Content, const QString& Name);
