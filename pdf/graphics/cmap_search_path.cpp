/*
 * Resolves predefined CMap names to files. IsValidCMapName rejects names that could reach outside
 * a folder, SearchFolders lists the document's folder and then the system root's subfolders, and
 * FindCMapFile returns the first regular file with that name along that list.
 */
#include "pdf/graphics/cmap_search_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vnCMapSearchPath {

bool IsValidCMapName(std::string_view AName) {
  if (AName.empty() || AName.front() == '.' || AName.size() > 255) return false;
  return std::all_of(AName.begin(), AName.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::vector<std::string> SearchFolders(std::string_view AFolder, std::string_view ASystemRoot) {
  std::vector<std::string> folders;
  std::string first(AFolder.empty() ? kDefaultCMapFolder : AFolder);
  // Documents from the Windows world name the folder with backslashes.
  std::replace(first.begin(), first.end(), '\\', '/');
  if (first.back() != '/') first += '/';
  folders.push_back(first);
  std::error_code ec;
  std::vector<std::string> sub;
  // Any error while listing ends the scan without a report, so an unreadable or missing root
  // leaves only the document's folder in the list.
  for (std::filesystem::directory_iterator it(std::filesystem::path(ASystemRoot), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_directory(ec)) sub.push_back(it->path().string() + "/");
  }
  // Sorted because directory iteration order is unspecified; this keeps the lookup order the same
  // on every run.
  std::sort(sub.begin(), sub.end());
  folders.insert(folders.end(), sub.begin(), sub.end());
  return folders;
}

std::string FindCMapFile(const std::vector<std::string>& AFolders, std::string_view AName) {
  if (!IsValidCMapName(AName)) return {};
  std::error_code ec;
  for (const std::string& folder : AFolders) {
    std::string path = folder + std::string(AName);
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

}  // namespace vnCMapSearchPath
