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

[[noreturn]] void Refuse(const std::filesystem::path& APath, const std::string& AReason) {
  throw PDBaseExceptions::ExFileCreateError("File create error: \"" + APath.string() + "\"" + AReason);
}

}  // namespace

std::filesystem::path ReplaceableFile(const std::filesystem::path& APath) {
  std::filesystem::path target = APath;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      Refuse(target, ": " + std::string(std::strerror(errno)));
    }
    if (S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) Refuse(target, " is not a regular file");
    if (hops == kMaxLinkHops) Refuse(APath, ": " + std::string(std::strerror(ELOOP)));
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) Refuse(target, ": " + std::string(std::strerror(errno)));
    if (static_cast<size_t>(n) >= link.size()) Refuse(target, ": " + std::string(std::strerror(ENAMETOOLONG)));
    link.resize(static_cast<size_t>(n));
    const std::filesystem::path next(link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}
