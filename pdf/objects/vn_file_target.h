#pragma once

// The one way the toolkit, the component and the programs over them write a
// file. The bytes go into a new file beside the target (created exclusively
// under a random name, so the kernel applies the umask); every write and
// the close are checked, the data is flushed (fsync) and only then does the
// complete file take the target's name (the folder is synced after); the
// Qt side of the programs writes through it too (TFileWriter in
// foundation). Whatever fails, the target is as
// it was and no temporary file is left. A target that is a symbolic link
// keeps its link and the file it names is replaced; an existing target
// that is no regular file (a FIFO, a device, a socket, a folder) is refused
// without being opened. A replaced file keeps its permission bits (0777:
// never set-user-ID, set-group-ID or sticky) and, where the process may
// give them (it runs as root or owns the file), its owner and group; a new
// one gets 0666 less the umask. A target with other hard links becomes a
// new file under this name: its other names keep the old bytes.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "pdf/objects/pd_base_exceptions.h"

// What the file writing raises: "File create error: " and the reason, which
// Reason() gives alone for callers that tell it in their own words. The
// reason is the system's (strerror), or for the target itself the quoted
// name and the system's words, or the quoted name and "is not a regular
// file". A message that names the file written already takes
// ReasonAbout(that name), which leaves out a name the message has.
class EFileTargetError : public PDBaseExceptions::ExFileCreateError {
 public:
  // A failure of the writing itself, in the system's words.
  explicit EFileTargetError(const std::string& AReason)
      : PDBaseExceptions::ExFileCreateError("File create error: " + AReason), FReason(AReason), FWords(AReason) {}
  // What stands at AFile: the system's error AErr about it, or with AErr 0
  // that it is no regular file.
  EFileTargetError(const std::filesystem::path& AFile, int AErr);

  const std::string& Reason() const { return FReason; }
  // The reason after a message naming AName: without the name when it is
  // about AName itself ("Not a regular file", "Not a directory"), whole
  // when it is about another file (the one a link names).
  std::string ReasonAbout(const std::filesystem::path& AName) const;

 private:
  std::string FReason;
  std::filesystem::path FFile;  // the file the reason is about; empty for the writing itself
  std::string FWords;           // the reason without FFile's name
};

// The file a save to APath replaces through a temporary file renamed over
// it: APath itself, or, when APath is a symbolic link, the file the link
// names (links followed one by one, a relative link read from the link's
// own folder), so the link stays and the file it names gets the new bytes.
// Raises EFileTargetError when what is there is no regular file (a FIFO, a
// device, a socket, a folder), when the links loop, or when it cannot be
// looked at. A name where nothing is yet is answered as it stands.
std::filesystem::path ReplaceableFile(const std::filesystem::path& APath);

// The same without raising: the file to replace, or an empty path with
// AReason set to what follows "File create error: " (the quoted name and
// the system's words, or the quoted name and "is not a regular file").
std::filesystem::path FindReplaceableFile(const std::filesystem::path& APath, std::string& AReason);

// True when a save to APath can be made: the file to replace is found
// (FindReplaceableFile) and a file can be created in its folder (one is
// made there and removed at once). Otherwise false with AReason set as
// FindReplaceableFile sets it, or to the system's reason. The target
// itself is not touched.
bool CanReplaceFile(const std::filesystem::path& APath, std::string& AReason);

// A file being written: the temporary file, which takes its name in
// Commit (or CommitNew). Destroyed uncommitted, it removes the temporary
// file. Every failure raises EFileTargetError.
class TvnFileWriter {
 public:
  // Writing that replaces APath (or the file its link names) on Commit.
  static TvnFileWriter Replacing(const std::filesystem::path& APath);
  // Writing a new file in ADirectory, named on CommitNew.
  static TvnFileWriter NewIn(const std::filesystem::path& ADirectory);

  TvnFileWriter(TvnFileWriter&& AOther) noexcept;
  TvnFileWriter& operator=(TvnFileWriter&&) = delete;
  TvnFileWriter(const TvnFileWriter&) = delete;
  TvnFileWriter& operator=(const TvnFileWriter&) = delete;
  ~TvnFileWriter();

  // Writes all of AData (a short write is continued, EINTR retried).
  void Write(std::string_view AData);
  // The temporary file's descriptor, open for reading and writing, for a
  // caller that writes through a device of its own (and seeks); still
  // owned by the writer, closed by Commit. -1 once committed or discarded.
  int Descriptor() const { return FFd; }
  // The file Commit replaces (a link's file); empty for a new file.
  const std::filesystem::path& Target() const { return FTarget; }
  // Flushes and closes the file and moves it over the target.
  void Commit();
  // Flushes and closes the file and gives it the first name of
  // AName(0), AName(1), ... that no entry of the folder has (a name in
  // use is never replaced); AName answers an empty name when it has no
  // more. Answers the path written.
  std::filesystem::path CommitNew(const std::function<std::string(int)>& AName);

 private:
  TvnFileWriter() = default;
  void Open(const std::filesystem::path& AFolder, const std::string& AStem, int AMode);
  void Finish();
  void Discard() noexcept;

  std::filesystem::path FTarget;  // the file replaced; empty for a new file
  std::filesystem::path FFolder;  // where the new file is named (CommitNew)
  std::string FTemp;              // the temporary file's path
  int FFd = -1;
};

// A source of blocks: sets ABlock to the next bytes and answers true, or
// answers false at the end.
using TvnNextBlock = std::function<bool(std::string_view& ABlock)>;

// Replaces (or creates) APath with the blocks ANextBlock gives. An
// exception of ANextBlock leaves everything as it was and passes on.
void WriteFileReplacing(const std::filesystem::path& APath, const TvnNextBlock& ANextBlock);
// The same with the bytes at hand.
void WriteFileReplacing(const std::filesystem::path& APath, std::string_view AData);

// For a program's start, before it writes any file: a write past the file
// size limit (`ulimit -f`) then fails with EFBIG, which the writer reports
// and cleans up after, instead of SIGXFSZ ending the process with its
// temporary file left beside the target. Process-wide; programs that
// start children pass the ignored signal on to them.
void IgnoreFileSizeSignal();
