#pragma once

#include <filesystem>

// The file a save to APath replaces through a temporary file renamed over
// it: APath itself, or, when APath is a symbolic link, the file the link
// names (links followed one by one, a relative link read from the link's
// own folder), so the link stays and the file it names gets the new bytes.
// Raises PDBaseExceptions::ExFileCreateError "File create error: " and the
// reason when what is there is no regular file (a FIFO, a device, a socket,
// a folder), when the links loop, or when it cannot be looked at. A name
// where nothing is yet is answered as it stands.
std::filesystem::path ReplaceableFile(const std::filesystem::path& APath);
