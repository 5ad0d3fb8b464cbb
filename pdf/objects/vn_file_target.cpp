#include "pdf/objects/vn_file_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "pdf/objects/pd_base_exceptions.h"

namespace {

// Links followed before the chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

}  // namespace

std::filesystem::path FindReplaceableFile(const std::filesystem::path& APath, std::string& AReason) {
  std::filesystem::path target = APath;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      const int err = errno;
      if (err == ENOENT) return target;
      AReason = "\"" + target.string() + "\": " + std::strerror(err);
      return {};
    }
    if (S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) {
      AReason = "\"" + target.string() + "\" is not a regular file";
      return {};
    }
    if (hops == kMaxLinkHops) {
      AReason = "\"" + APath.string() + "\": " + std::strerror(ELOOP);
      return {};
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      const int err = n < 0 ? errno : ENAMETOOLONG;
      AReason = "\"" + target.string() + "\": " + std::strerror(err);
      return {};
    }
    link.resize(static_cast<size_t>(n));
    const std::filesystem::path next(link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

std::filesystem::path ReplaceableFile(const std::filesystem::path& APath) {
  std::string reason;
  std::filesystem::path target = FindReplaceableFile(APath, reason);
  if (target.empty())
    throw PDBaseExceptions::ExFileCreateError("File create error: " + reason);
  return target;
}
