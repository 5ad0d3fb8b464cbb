#pragma once

#include <filesystem>
#include <string>

// The file a save to APath replaces through a temporary file renamed over
// it: APath itself, or, when APath is a symbolic link, the file the link
// names (links followed one by one, a relative link read from the link's
// own folder), so the link stays and the file it names gets the new bytes.
// Raises PDBaseExceptions::ExFileCreateError "File create error: " and the
// reason when what is there is no regular file (a FIFO, a device, a socket,
// a folder), when the links loop, or when it cannot be looked at. A name
// where nothing is yet is answered as it stands.
std::filesystem::path ReplaceableFile(const std::filesystem::path& APath);

// The same without raising: the file to replace, or an empty path with
// AReason set to what follows "File create error: " (the quoted name and
// the system's words, or the quoted name and "is not a regular file").
std::filesystem::path FindReplaceableFile(const std::filesystem::path& APath, std::string& AReason);
