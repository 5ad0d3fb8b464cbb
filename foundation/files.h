#pragma once

// Free functions on file names and files shared by the main window, the
// book workers and the page-operations thread. Thread-safe.

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

// Natural ("logical") order of two names: runs of decimal digits compare by
// value, letters without regard to case; two names that still tie compare
// by their UTF-16 code units, so different names never compare equal.
// Negative, 0 or positive.
int32_t CompareLogical(const QString& S1, const QString& S2);

// "dir/name.ext" -> "dir/name copy.ext"; a name without extension just
// gains " copy".
QString CopyFilename(const QString& FileName);

// Base folder for GetTempFolder: the TempPath setting. Empty means
// $TMPDIR, else /tmp. Takes effect for the next GetTempFolder call.
void SetTempFolderBase(const QString& Base);

// The process's private temporary folder (made with mkdtemp, mode 0700,
// under the base above), with a trailing "/". Made on first use and
// removed with its contents when the process ends. While the process
// runs it holds an exclusive lock (flock) on the folder's ".lock" file,
// which tells other runs that the folder is in use. Throws
// std::runtime_error when no folder can be made.
QString GetTempFolder();

// The private folders of other runs that have ended (killed or crashed)
// directly under Bases (empty: the bases GetTempFolder uses): folders named "stripvault-XXXXXX",
// owned by this user, whose lock file ".lock" no running process holds.
// A folder without a lock file is taken as stale only once it has not
// changed for an hour. Removes them with their contents and returns their
// paths. Never throws.
QStringList RemoveStaleTempFolders(const QStringList& Bases = {});

// Size in bytes of an existing regular file; 0 when it cannot be queried.
int64_t FileSizeOf(const QString& FileName);

// The file-name part of a path cut before its last point: "a.b.c" -> "a.b",
// "name" -> "name", ".hidden" -> "".
QString FilenameWithoutExt(const QString& Path);

// Moves a file to the freedesktop trash; false when the file is missing or
// cannot be moved, and then the file stays where it was and Error (when
// given) receives the reason in the system's words. Goes through the test hook below when
// one is set. Never throws.
bool SendToRecycleBin(const QString& Filename, QString* Error = nullptr);
// Test hook: replaces the trash (an empty function restores it).
void SetRecycleBinHook(std::function<bool(const QString& Filename)> Hook);
// The trash itself, never the hook: as SendToRecycleBin, and TrashedAs
// (when given) receives the file's path in the trash. The user's trash
// folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash, with its
// "files" and "info" folders) is made, mode 0700, when it is missing; a
// trash that cannot be made fails the call: nothing is ever written
// anywhere else (the working folder above all).
bool MoveToTrash(const QString& Filename, QString* TrashedAs = nullptr, QString* Error = nullptr);

// Renames From to To, never replacing a file at To (renameat2 with
// RENAME_NOREPLACE): 0, or the errno (EEXIST: To is taken; EXDEV: another
// file system; EINVAL or ENOSYS: the file system cannot rename that way).
int RenameNoReplace(const QString& From, const QString& To);

// Moves a file without ever replacing an existing target (copy and delete
// across file systems). Throws std::runtime_error with the system's text.
void MoveFileNoReplace(const QString& Source, const QString& Target);

// Folder + "/" + Name for a name taken from an archive or typed by the
// user; throws std::invalid_argument when Name could leave the folder or
// name none (empty, ".", "..", a "/" or a NUL inside).
QString SafeChildPath(const QString& Folder, const QString& Name);
