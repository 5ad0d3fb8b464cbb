#include "pdf/objects/vn_file_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "pdf/objects/vn_file_source.h"

namespace {

// Links followed before the chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name a temporary name carries: the temporary name
// stays within the folder's name limit however long the target's is.
constexpr size_t kTempStemBytes = 64;
// Random names tried before giving up on a folder full of them.
constexpr int kTempTries = 100;
// The mode bits a replaced file hands on: read, write and execute for
// owner, group and others. Set-user-ID and set-group-ID would turn new,
// unvetted content into a program that runs with the old file's rights
// (the kernel drops both whenever an unprivileged writer changes a file
// in place for that reason); the sticky bit means nothing on a file.
constexpr mode_t kKeptModeBits = 0777;

[[noreturn]] void Fail(int AErr) { throw EFileTargetError(std::strerror(AErr)); }

// Six characters of a file name, random enough that two writers beside one
// target do not meet.
std::string RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bits = now ^ (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  }
  std::string out(6, 'X');
  for (char& c : out) {
    c = kChars[bits % (sizeof kChars - 1)];
    bits /= sizeof kChars - 1;
  }
  return out;
}

// The first bytes of AName, cut between UTF-8 sequences.
std::string Stem(const std::string& AName) {
  if (AName.size() <= kTempStemBytes) return AName;
  size_t keep = kTempStemBytes;
  while (keep > 0 && (static_cast<uint8_t>(AName[keep]) & 0xC0) == 0x80) --keep;
  return AName.substr(0, keep);
}

std::filesystem::path FolderOf(const std::filesystem::path& AFile) {
  return AFile.has_parent_path() ? AFile.parent_path() : std::filesystem::path(".");
}

// Creates a new file in AFolder under a random name beginning with "." and
// AStem, with AMode less the umask. Answers the descriptor (APath set), or
// -1 with errno set.
int CreateTemporary(const std::filesystem::path& AFolder, const std::string& AStem, int AMode, std::string& APath) {
  for (int i = 0; i < kTempTries; ++i) {
    APath = (AFolder / ("." + Stem(AStem) + "." + RandomSuffix())).string();
    const int fd = ::open(APath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, AMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Makes the names of AFolder's entries durable (a rename is a change of
// the folder, which fsync of the file does not cover). A folder that
// cannot be synced leaves the file written all the same.
void SyncFolder(const std::filesystem::path& AFolder) {
  const int fd = ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives the file behind AFd the owner and group of AOld where the process
// may: only root gives a file away, and an owner may give it a group it
// belongs to. Anyone else's file becomes the writer's, with the writer's
// group (the rename needs no more than the folder's write right).
void GiveOwner(int AFd, const struct stat& AOld) {
  const uid_t self = ::geteuid();
  if (self != 0 && self != AOld.st_uid) return;
  if (::fchown(AFd, AOld.st_uid, AOld.st_gid) == 0) return;
  // A group the owner is not in (or an id this system cannot map): the
  // file keeps the owner's own group.
  if (errno == EPERM || errno == EINVAL) return;
  Fail(errno);
}

// The quoted name of what stands at a target and what is wrong with it:
// the system's error AErr, or with AErr 0 that it is no regular file.
std::string TargetReason(const std::filesystem::path& AFile, int AErr) {
  if (AErr == 0) return "\"" + AFile.string() + "\" is not a regular file";
  return "\"" + AFile.string() + "\": " + std::strerror(AErr);
}

// The file a save to APath replaces (links followed), or an empty path
// with AFile set to the file found wanting and AErr to the system's error
// about it (0: it is no regular file).
std::filesystem::path LocateTarget(const std::filesystem::path& APath, std::filesystem::path& AFile, int& AErr) {
  std::filesystem::path target = APath;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      AFile = target;
      AErr = errno;
      return {};
    }
    if (S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) {
      AFile = target;
      AErr = 0;
      return {};
    }
    if (hops == kMaxLinkHops) {
      AFile = APath;
      AErr = ELOOP;
      return {};
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      AFile = target;
      AErr = n < 0 ? errno : ENAMETOOLONG;
      return {};
    }
    link.resize(static_cast<size_t>(n));
    const std::filesystem::path next(link);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

}  // namespace

EFileTargetError::EFileTargetError(const std::filesystem::path& AFile, int AErr)
    : PDBaseExceptions::ExFileCreateError("File create error: " + TargetReason(AFile, AErr)),
      FReason(TargetReason(AFile, AErr)),
      FFile(AFile),
      FWords(AErr == 0 ? kNotRegularFileText : std::strerror(AErr)) {}

std::string EFileTargetError::ReasonAbout(const std::filesystem::path& AName) const {
  return FFile.empty() || FFile == AName ? FWords : FReason;
}

std::filesystem::path FindReplaceableFile(const std::filesystem::path& APath, std::string& AReason) {
  std::filesystem::path file;
  int err = 0;
  std::filesystem::path target = LocateTarget(APath, file, err);
  if (target.empty()) AReason = TargetReason(file, err);
  return target;
}

std::filesystem::path ReplaceableFile(const std::filesystem::path& APath) {
  std::filesystem::path file;
  int err = 0;
  std::filesystem::path target = LocateTarget(APath, file, err);
  if (target.empty()) throw EFileTargetError(file, err);
  return target;
}

bool CanReplaceFile(const std::filesystem::path& APath, std::string& AReason) {
  const std::filesystem::path target = FindReplaceableFile(APath, AReason);
  if (target.empty()) return false;
  std::string probe;
  const int fd = CreateTemporary(FolderOf(target), target.filename().string(), 0600, probe);
  if (fd < 0) {
    AReason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

TvnFileWriter TvnFileWriter::Replacing(const std::filesystem::path& APath) {
  TvnFileWriter writer;
  writer.FTarget = ReplaceableFile(APath);
  struct stat st {};
  if (::stat(writer.FTarget.c_str(), &st) == 0) {
    // The new file takes the owner, group and permission bits of the one
    // it replaces before any byte is written: a private file's new content
    // is never readable by others, not even by the writer's own group.
    writer.Open(FolderOf(writer.FTarget), writer.FTarget.filename().string(), 0600);
    GiveOwner(writer.FFd, st);
    if (::fchmod(writer.FFd, st.st_mode & kKeptModeBits) != 0) Fail(errno);
  } else {
    writer.Open(FolderOf(writer.FTarget), writer.FTarget.filename().string(), 0666);
  }
  return writer;
}

TvnFileWriter TvnFileWriter::NewIn(const std::filesystem::path& ADirectory) {
  TvnFileWriter writer;
  writer.FFolder = ADirectory.empty() ? std::filesystem::path(".") : ADirectory;
  writer.Open(writer.FFolder, "new", 0666);
  return writer;
}

TvnFileWriter::TvnFileWriter(TvnFileWriter&& AOther) noexcept
    : FTarget(std::move(AOther.FTarget)),
      FFolder(std::move(AOther.FFolder)),
      FTemp(std::move(AOther.FTemp)),
      FFd(AOther.FFd) {
  AOther.FFd = -1;
  AOther.FTemp.clear();
}

TvnFileWriter::~TvnFileWriter() { Discard(); }

void TvnFileWriter::Open(const std::filesystem::path& AFolder, const std::string& AStem, int AMode) {
  FFd = CreateTemporary(AFolder, AStem, AMode, FTemp);
  if (FFd < 0) {
    FTemp.clear();
    Fail(errno);
  }
}

void TvnFileWriter::Discard() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FTemp.clear();
}

void TvnFileWriter::Write(std::string_view AData) {
  if (FFd < 0) Fail(EBADF);
  size_t done = 0;
  while (done < AData.size()) {
    const ssize_t n = ::write(FFd, AData.data() + done, AData.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      Discard();
      Fail(err);
    }
    done += static_cast<size_t>(n);
  }
}

void TvnFileWriter::Finish() {
  if (FFd < 0) Fail(EBADF);
  int err = ::fsync(FFd) != 0 ? errno : 0;
  if (::close(FFd) != 0 && err == 0) err = errno;
  FFd = -1;
  if (err != 0) {
    Discard();
    Fail(err);
  }
}

void TvnFileWriter::Commit() {
  Finish();
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
    const int err = errno;
    Discard();
    Fail(err);
  }
  FTemp.clear();
  SyncFolder(FolderOf(FTarget));
}

std::filesystem::path TvnFileWriter::CommitNew(const std::function<std::string(int)>& AName) {
  Finish();
  int err = EEXIST;
  for (int i = 0;; ++i) {
    const std::string name = AName(i);
    if (name.empty()) break;
    const std::filesystem::path candidate = FFolder / name;
    // A hard link fails on a name in use: no file is ever replaced.
    if (::link(FTemp.c_str(), candidate.c_str()) == 0) {
      Discard();
      SyncFolder(FFolder);
      return candidate;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) {
      err = errno;
      break;
    }
    // No hard links here: the name is claimed first, then the file moved
    // over the claim.
    const int claim = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) {
      if (errno == EEXIST) continue;
      err = errno;
      break;
    }
    ::close(claim);
    if (::rename(FTemp.c_str(), candidate.c_str()) != 0) {
      err = errno;
      ::unlink(candidate.c_str());
      break;
    }
    FTemp.clear();
    SyncFolder(FFolder);
    return candidate;
  }
  Discard();
  Fail(err);
}

void WriteFileReplacing(const std::filesystem::path& APath, const TvnNextBlock& ANextBlock) {
  TvnFileWriter writer = TvnFileWriter::Replacing(APath);
  std::string_view block;
  while (ANextBlock(block)) writer.Write(block);
  writer.Commit();
}

void WriteFileReplacing(const std::filesystem::path& APath, std::string_view AData) {
  TvnFileWriter writer = TvnFileWriter::Replacing(APath);
  writer.Write(AData);
  writer.Commit();
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}
