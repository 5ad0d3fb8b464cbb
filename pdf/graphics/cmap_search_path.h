#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where predefined CMap files are looked for: the document's CMap folder
// (by default "./CMAPS/"), then every subfolder of the poppler-data CMap
// tree ("/usr/share/poppler/cMap/<collection>/"). Names come from PDF files,
// so only plain file names are accepted. Thread-safe (no shared state).
namespace vnCMapSearchPath {

// The folder a document uses when none is set.
inline constexpr std::string_view kDefaultCMapFolder = "./CMAPS/";
// The system CMap tree searched after the document's folder.
inline constexpr std::string_view kSystemCMapRoot = "/usr/share/poppler/cMap/";

// Whether a CMap name may be used as a file name: [A-Za-z0-9._-]+ and not
// starting with a dot (no separators, no "..", no hidden or device files).
bool IsValidCMapName(std::string_view AName);

// The folders searched, in order: AFolder (ending with a separator; empty
// gives the default folder), then the subfolders of ASystemRoot in name
// order.
std::vector<std::string> SearchFolders(std::string_view AFolder,
                                       std::string_view ASystemRoot = kSystemCMapRoot);

// The path of the regular file ANAME in the first folder of AFolders that
// has one; empty when the name is not valid or no folder has it.
std::string FindCMapFile(const std::vector<std::string>& AFolders, std::string_view AName);

}  // namespace vnCMapSearchPath
