#pragma once

// How the program writes a file of its own (settings, cleaner rules, files
// taken out of an archive): the Qt face of the PDF toolkit's one file
// writer, so that both programs write every file one way. The bytes go
// into a new file beside the target, created exclusively under a random
// hidden name; the writes and the close are checked, the data is flushed
// (fsync) and only then does the complete file take its name. Whatever
// fails, the temporary file is removed and the target is as it was.
//
// A target that is a symbolic link keeps its link, and the file it names
// is replaced (its temporary file beside it); a FIFO, device, socket or
// folder at the target is refused without being opened. A replaced file
// keeps its permission bits (0777, never set-user-ID or set-group-ID) and,
// where the process may give them (root, or the file's owner), its owner
// and group; a new file gets 0666 less the umask. A target with other hard
// links becomes a new file under this name; its other names keep the old
// bytes.
//
// Every failure raises EFileWriterError. One writer belongs to one thread;
// writers of different files may run on several threads at once.

#include <functional>
#include <memory>
#include <stdexcept>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;
class QIODevice;
class TvnFileWriter;

// A file that could not be written. what() is "Cannot write file "NAME": "
// and the reason; Reason() the reason alone, for a caller that names the
// file in its own words: the system's words ("Not a regular file" for a
// FIFO, device, socket or folder at NAME), or, when the fault lies with
// another file (the one a link names), that file's quoted name and what is
// wrong with it. Either way a message naming the file names it once.
class EFileWriterError : public std::runtime_error {
 public:
  EFileWriterError(const QString& AFile, const QString& AReason);
  const QString& Reason() const { return FReason; }

 private:
  QString FReason;
};

// A file being written: a temporary file that takes its name in Commit or
// CommitNew; destroyed uncommitted, it removes the temporary file.
class TFileWriter {
 public:
  // Writing that replaces AFile (or the file its link names) on Commit.
  static TFileWriter Replacing(const QString& AFile);
  // Writing a new file in AFolder, named on CommitNew.
  static TFileWriter NewIn(const QString& AFolder);
  // Replaces (or creates) AFile with AData.
  static void Replace(const QString& AFile, QByteArrayView AData);

  // For a program's start, before it writes any file: a write past the
  // file size limit (`ulimit -f`) fails with "File too large", told and
  // cleaned up after, instead of the SIGXFSZ signal ending the process
  // and leaving a temporary file. Process-wide; inherited by children.
  static void IgnoreFileSizeSignal();

  TFileWriter(TFileWriter&& AOther) noexcept;
  TFileWriter& operator=(TFileWriter&&) = delete;
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;
  ~TFileWriter();

  // The temporary file, open for reading and writing and seekable (a ZIP
  // archive is written through it). Lent; valid until Commit. An error it
  // meets fails Commit, whether or not the caller checked the write.
  QIODevice& Device();
  // Writes all of AData.
  void Write(QByteArrayView AData);
  // The file Commit replaces: the target, or the file its link names.
  // Empty for a new file.
  QString Target() const { return FTarget; }
  // Flushes and closes the file and moves it over the target.
  void Commit();
  // Flushes and closes the file and gives it the first of AName(0),
  // AName(1), ... that no entry of the folder has (a name in use is never
  // replaced); AName answers an empty name when it has no more. Answers
  // the path written.
  QString CommitNew(const std::function<QString(int)>& AName);

 private:
  TFileWriter(std::unique_ptr<TvnFileWriter> AWriter, QString AName, QString ATarget);
  // The toolkit's writer, while it still has a file to write.
  TvnFileWriter& Writer();
  // Raises the device's error, if it met one, and closes it.
  void CloseDevice();

  std::unique_ptr<TvnFileWriter> FWriter;  // owns the temporary file
  std::unique_ptr<QFile> FDevice;          // over FWriter's descriptor; goes first
  QString FName;                           // the name the caller gave, for messages
  QString FTarget;
};
