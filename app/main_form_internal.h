#pragma once

// Helpers shared by the main window's source files.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "foundation/types.h"

// The results panel's default height: a few lines.
constexpr int kReportHeight = 150;
// The stamp grid's column width.
constexpr int kStampCellWidth = 120;

// The kind of a book told by its first bytes ("PK", "7z", "Rar!", "%PDF");
// arcUnknown when none matches or the file cannot be read.
TArcType ArcTypeOfFile(const QString& Filename);

// The file masks of the books the tree shows ("*.cbz", "*.cbr", "*.zip",
// "*.rar", "*.pdf").
const QStringList& BookFileMasks();

// A book name as the user typed it, with Ext (".cbz") added when the name
// does not end in one of the extensions the tree shows (.cbz, .cbr, .zip,
// .rar, .pdf, any case): "Volume 2" and "Vol. 2" become "Volume 2.cbz" and
// "Vol. 2.cbz", so a renamed or new book does not vanish from the tree.
QString WithBookExtension(const QString& Name, const QString& Ext);

// The encoder parameters as the user typed them, without the two options
// the program always adds itself ("-mt", "-quiet"), trimmed of blanks and
// control characters.
QString CleanCwebpParameters(QString Text);

// The filename cleaner's rules file.
QString CleanerRulesFile();

// The value of `Name` in a version file of name=value lines (names compared
// without regard to case); empty when missing.
QString VersionFileValue(const QByteArray& Content, const QString& Name);

// A path without the slashes at its end ("/" stays).
QString StripTrailingSlashes(QString Path);

// The icon of a folder node of the tree.
QIcon FolderIcon();
