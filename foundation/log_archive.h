#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Names and archives of the log files. A log's base name is a path such as
// ".../Stripvault.log": its files lie beside it, named
// "yyyy-MM-dd hh-mm-ss - Stripvault.log" after the time each was started,
// and its archives in the subfolder "Archives", one per day of archiving,
// named "yyyy-MM-dd - Stripvault.zip", each log file one deflated entry.
//
// Only files that follow these names are touched, so other files in the
// folder, and other programs' logs, are left alone. A log file that another
// writer still holds (see HoldLogFile) is never archived.
//
// Failures are swallowed: the functions report through their result only.
// Thread-safe as long as two callers do not work on one archive at a time.
namespace LogFiles {

QString ArchiveFolder(const QString& baseName);
QString LogFileName(const QString& baseName, const QDateTime& started);
QString ArchiveName(const QString& baseName, const QDate& day);

bool IsLogFileName(const QString& baseName, const QString& fileName);
bool IsArchiveName(const QString& baseName, const QString& fileName);

// The log files of `baseName` in its folder, sorted by name (start time).
QStringList ListLogFiles(const QString& baseName);

// Adds each file, in order, to the archive of `day` (made when missing) and
// deletes it once added. The archive is written anew beside the old one
// and takes its name when complete; only then are the files added
// deleted, so a failed write leaves the old archive and every file as they
// were. A file that cannot be read, is held by a writer or cannot be added
// stays where it is. Returns the number archived.
int ArchiveLogFiles(const QString& baseName, const QStringList& files, const QDate& day);

// Deletes the oldest archives of `baseName` until at most 31 remain; stops
// at a deletion that fails after its tries.
void PruneArchives(const QString& baseName);

// Marks a log file as being written: returns a descriptor holding a shared
// lock on it (-1 on failure), to be closed with ReleaseLogFile when the
// writer is done with the file. Any process's archiving skips a held file.
int HoldLogFile(const QString& path);
void ReleaseLogFile(int& fd);

}  // namespace LogFiles
