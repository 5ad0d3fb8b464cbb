#pragma once

// How the toolkit, the component and the programs over them open a named
// file to read it: only a regular file is opened (links followed). Opening
// a FIFO waits for a writer that may never come, and a device, a socket or
// a folder is no file to read; what stands at the name is looked at before
// it is opened, and once more through the descriptor (opened without
// waiting), in case it was swapped in between. Such a name is refused with
// "Not a regular file", the words the file writer uses for it.

#include <cerrno>
#include <filesystem>
#include <string>

// The reason given for a name that leads to something other than a
// regular file, when the message names that file already.
inline constexpr const char* kNotRegularFileText = "Not a regular file";

// A file OpenRegularFile opened, or why it did not.
struct TvnOpenedFile {
  int Fd = -1;              // the caller's to close; -1 when not opened
  int Error = 0;            // the system's error (errno) when it failed
  bool NotRegular = false;  // refused: no regular file stands at the name

  // Why the file was not opened: kNotRegularFileText or the system's words.
  std::string Reason() const;
  // Nothing stands at the name, or nothing that is a file.
  bool NoFile() const { return NotRegular || Error == ENOENT || Error == ENOTDIR; }
};

// Opens APath for reading (AWrite: for reading and writing) when it leads
// to a regular file. The descriptor is close-on-exec and blocking.
TvnOpenedFile OpenRegularFile(const std::filesystem::path& APath, bool AWrite = false);
