// Every pdf_probe command that writes a file, run as a child process
// against the targets a save meets: a FIFO (nothing opens it, so nothing
// hangs), a folder, a symbolic link (kept; the file it names is replaced
// with its mode), a private file (its mode kept), a set-ID file of another
// owner (its owner and group kept, never its set-ID bits), a link to
// /dev/full, a file size limit of 0 (nothing left, an old file untouched),
// a new file under umask 077, a folder that takes no file, and the file
// being read itself, by its name or through a link (replaced as any other
// file). A command that saves into a folder under a name of its own finds
// the thing at that name.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/sign_test_util.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

// A child that has not ended after this long is killed and fails its case
// (a command blocked on a FIFO never ends).
constexpr auto kChildLimit = std::chrono::seconds(60);

std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& AFile, const std::string& AData, fs::perms AMode = fs::perms(0644)) {
  std::ofstream(AFile, std::ios::binary) << AData;
  fs::permissions(AFile, AMode, fs::perm_options::replace);
}

fs::perms ModeOf(const fs::path& AFile) { return fs::status(AFile).permissions() & fs::perms::all; }

std::set<std::string> Entries(const fs::path& ADir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(ADir)) names.insert(e.path().filename().string());
  return names;
}

std::vector<std::string> Words(const std::string& AText) {
  std::vector<std::string> words;
  std::istringstream in(AText);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct TRun {
  int Status = -1;  // the exit code; -1 when killed or not started
  bool Killed = false;
  std::string Out, Err;
};

// Runs pdf_probe with AArgs, its file size limit 0 when AFileSizeZero,
// under AUmask, with SIGXFSZ at its default action as a shell leaves it
// (an ignored signal would pass to the child through fork and exec, and
// hide a program that does not ignore it itself). Standard output and
// error are pipes: the size limit does not touch them.
TRun RunProbe(const std::vector<std::string>& AArgs, bool AFileSizeZero, mode_t AUmask) {
  TRun run;
  const std::string probe = std::string(SV_BINARY_DIR) + "/bin/pdf_probe";
  std::vector<std::string> args = {probe};
  args.insert(args.end(), AArgs.begin(), AArgs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGXFSZ, SIG_DFL);
    if (AFileSizeZero) {
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ::umask(AUmask);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.Out, &run.Err};
  int open = pid > 0 ? 2 : 0;
  while (open > 0) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      run.Killed = true;
      break;
    }
    if (::poll(fds, 2, int(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  return run;
}

// A folder no file can be made in, for the time of the object: its write
// bits taken away, or for root (whom bits do not stop) the immutable
// attribute where the file system has it.
class TLockedFolder {
 public:
  explicit TLockedFolder(const fs::path& AFolder) : FFolder(AFolder), FRoot(::geteuid() == 0) {
    if (FRoot)
      FLocked = std::system(("chattr +i '" + FFolder.string() + "' 2>/dev/null").c_str()) == 0;
    else
      FLocked = ::chmod(FFolder.c_str(), 0555) == 0;
  }
  ~TLockedFolder() {
    if (!FLocked) return;
    if (FRoot)
      (void)std::system(("chattr -i '" + FFolder.string() + "' 2>/dev/null").c_str());
    else
      ::chmod(FFolder.c_str(), 0755);
  }
  bool Locked() const { return FLocked; }

 private:
  fs::path FFolder;
  bool FRoot;
  bool FLocked = false;
};

// One writing command: its arguments with {IN}, {OUT} (the target),
// {DIR} (the target's folder), {PFX}, {PW} and {FILE} filled in, and the
// name of the file it writes (in {DIR} for commands that name their own
// files). NewFile: the command never writes over a name in use, it takes a
// copy name instead.
struct TCommand {
  const char* Name;
  const char* Args;
  const char* Target;
  bool NewFile = false;
};

// True when the command reads a file and writes another that may be it.
bool WritesOverItsInput(const TCommand& ACommand) {
  const std::vector<std::string> words = Words(ACommand.Args);
  auto has = [&](const char* AWord) { return std::find(words.begin(), words.end(), AWord) != words.end(); };
  return has("{IN}") && has("{OUT}");
}

// The pages of a PDF file; -1 when it does not load.
int PageCountOf(const fs::path& AFile) {
  TvnCustomPDFDocument doc;
  try {
    return doc.LoadFromFile(AFile, "") ? doc.GetPageCount() : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

// A case prints as its name (gtest would dump its bytes).
void PrintTo(const TCommand& ACommand, std::ostream* AOut) { *AOut << ACommand.Name; }

const TCommand kCommands[] = {
    {"save", "save {IN} {OUT}", "out.pdf"},
    {"save_incremental", "save {IN} {OUT} --incremental", "out.pdf"},
    {"copy", "copy {IN} {OUT}", "out.pdf"},
    {"copy_changes", "copy {IN} {OUT} --changes", "out.pdf"},
    {"edit", "edit {IN} {OUT} rotate=1:90", "out.pdf"},
    {"edit_incremental", "edit {IN} {OUT} --incremental rotate=1:90", "out.pdf"},
    {"sign", "sign {IN} {OUT} --pfx {PFX} --password-file {PW}", "out.pdf"},
    {"fdf", "fdf {IN} {OUT}", "out.fdf"},
    {"fill", "fill {IN} {OUT} name=w", "out.pdf"},
    {"flatten", "flatten {IN} {OUT}", "out.pdf"},
    {"watermark", "watermark {IN} {OUT} --text W", "out.pdf"},
    {"merge", "merge {OUT} {IN}", "out.pdf"},
    {"stitch", "stitch {IN} {OUT} 1 2", "out.pdf"},
    {"outline_edit", "outline-edit {IN} {OUT} add=:T:1", "out.pdf"},
    {"textout", "textout {IN} {OUT} 1 20 40 hi", "out.pdf"},
    {"annotate", "annotate {IN} {OUT} 1 Square 10,10,50,50", "out.pdf"},
    {"addfield", "addfield {IN} {OUT} 1 text other 10,10,100,30", "out.pdf"},
    {"attach", "attach {IN} {OUT} {FILE}", "out.pdf"},
    {"xmp", "xmp {IN} {OUT} dc title T", "out.pdf"},
    {"prefs", "prefs {IN} HideToolbar=true --out {OUT}", "out.pdf"},
    {"savetext", "savetext {IN} {OUT}", "out.txt"},
    {"images_bmp", "images {IN} {DIR} --type bmp --range 1", "in_Page_1.bmp"},
    {"images_mtiff", "images {IN} {DIR} --type mtiff", "in.tiff"},
    {"xobjects", "xobjects {IN} 1 {DIR}", "Im1.bmp"},
    {"elements", "elements {IN} 1 --dump {DIR}", "image-1.bmp"},
    {"render", "render {IN} 1 {OUT} --dpi 10", "out.ppm"},
    {"replace", "replace {IN} {OUT} Hello Bye", "out.pdf"},
    {"draw", "draw {OUT}", "out.pdf"},
    {"blank", "blank {IN} {OUT}", "out.pdf"},
    {"action", "action {IN} {OUT} open URI=http://example.com/", "out.pdf"},
    {"annot_set", "annot-set {IN} 1 1 Contents=x {OUT}", "out.pdf"},
    {"embedfonts", "embedfonts {IN} {OUT}", "out.pdf"},
    {"attachments", "attachments {IN} --save {DIR}", "a.txt", true},
};

std::string Stream(const std::string& AEntries, const std::string& AData) {
  return "<< " + AEntries + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

class ProbeWriteTargets : public ::testing::TestWithParam<TCommand> {
 protected:
  static void SetUpTestSuite() {
    const std::string base = (fs::temp_directory_path() / "sv_write_targets_XXXXXX").string();
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    ASSERT_NE(nullptr, ::mkdtemp(name.data()));
    FBase = name.data();
    // Two pages: text, an image, a text field, a square and an embedded file.
    Write(FBase / "in.pdf",
          pdftest::BuildPdf(
              {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> "
               "/Names << /EmbeddedFiles << /Names [(a.txt) 9 0 R] >> >> >>",
               "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 7 0 R >> >> /Annots [8 0 R 6 0 R] >>",
               Stream("", "BT /F1 12 Tf 20 150 Td (Hello) Tj ET q 50 0 0 50 20 20 cm /Im1 Do Q"),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
               "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (v) /Rect [20 100 120 120] /P 3 0 R >>",
               Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      "ABCDEFGHIJKL"),
               "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>",
               "<< /Type /Filespec /F (a.txt) /EF << /F 11 0 R >> >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
               Stream("/Type /EmbeddedFile", "hello")}));
    Write(FBase / "note.txt", "a note");
    FSigner = std::make_unique<signtest::TSigner>("write_targets");
  }
  static void TearDownTestSuite() {
    FSigner.reset();
    std::error_code ec;
    fs::remove_all(FBase, ec);
  }

  // The command's arguments for a target in ADir, reading AIn (the
  // suite's input file when empty).
  std::vector<std::string> Args(const fs::path& ADir, const fs::path& AIn = {}) const {
    std::vector<std::string> args;
    for (std::string w : Words(GetParam().Args)) {
      auto fill = [&](const std::string& AKey, const std::string& AValue) {
        if (w == AKey) w = AValue;
      };
      fill("{IN}", (AIn.empty() ? FBase / "in.pdf" : AIn).string());
      fill("{OUT}", (ADir / GetParam().Target).string());
      fill("{DIR}", ADir.string());
      fill("{PFX}", FSigner->Pfx().string());
      fill("{PW}", (FSigner->Dir / "pw.txt").string());
      fill("{FILE}", (FBase / "note.txt").string());
      args.push_back(w);
    }
    return args;
  }

  // A new, empty folder for one case.
  fs::path CaseFolder(const std::string& ACase) const {
    const fs::path dir = FBase / (std::string(GetParam().Name) + "_" + ACase);
    fs::create_directories(dir);
    return dir;
  }

  void SetUp() override {
    if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
    if (std::string(GetParam().Name) == "sign" && !FSigner->Ok) GTEST_SKIP() << "no openssl to make a PFX";
  }

  // Checks a failed run: exit 1, one "error: " line carrying AReason, no
  // child left hanging.
  static void ExpectFailure(const TRun& ARun, const std::string& AReason) {
    EXPECT_FALSE(ARun.Killed) << "the command did not end";
    EXPECT_EQ(1, ARun.Status) << ARun.Err;
    EXPECT_EQ(0u, ARun.Err.rfind("error: ", 0)) << ARun.Err;
    EXPECT_NE(std::string::npos, ARun.Err.find(AReason)) << ARun.Err;
  }
  // Checks a run refused for what stands at AFile: the reason given, the
  // file named once (in the command's words, or in the reason of a
  // command whose words do not name it).
  static void ExpectNotRegular(const TRun& ARun, const fs::path& AFile) {
    ExpectFailure(ARun, "ot a regular file");
    size_t names = 0;
    for (size_t at = ARun.Err.find(AFile.string()); at != std::string::npos;
         at = ARun.Err.find(AFile.string(), at + 1))
      ++names;
    EXPECT_EQ(1u, names) << ARun.Err;
  }
  static void ExpectSuccess(const TRun& ARun) {
    EXPECT_FALSE(ARun.Killed) << "the command did not end";
    EXPECT_EQ(0, ARun.Status) << ARun.Err;
  }

  static fs::path FBase;
  static std::unique_ptr<signtest::TSigner> FSigner;
};

fs::path ProbeWriteTargets::FBase;
std::unique_ptr<signtest::TSigner> ProbeWriteTargets::FSigner;

TEST_P(ProbeWriteTargets, EveryTargetGetsTheRulesOfEveryFile) {
  const TCommand& c = GetParam();
  const std::string name = c.Target;
  const std::string copy = name.substr(0, name.rfind('.')) + "_Copy1" + name.substr(name.rfind('.'));
  const std::string notRegular = "\" is not a regular file";
  const std::string tooLarge = std::strerror(EFBIG);

  {
    SCOPED_TRACE("a new file");
    const fs::path dir = CaseFolder("new");
    ExpectSuccess(RunProbe(Args(dir), false, 022));
    EXPECT_TRUE(fs::is_regular_file(dir / name));
    EXPECT_EQ(fs::perms(0644), ModeOf(dir / name));
  }
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    const fs::path dir = CaseFolder(fifo ? "fifo" : "folder");
    if (fifo) {
      ASSERT_EQ(0, ::mkfifo((dir / name).c_str(), 0644));
    } else {
      fs::create_directory(dir / name);
    }
    const TRun run = RunProbe(Args(dir), false, 022);
    // Left as it was: nothing opened it, nothing wrote into it.
    EXPECT_TRUE(fifo ? fs::is_fifo(dir / name) : fs::is_directory(dir / name) && fs::is_empty(dir / name));
    if (c.NewFile) {
      ExpectSuccess(run);
      EXPECT_EQ((std::set<std::string>{name, copy}), Entries(dir));
    } else {
      ExpectNotRegular(run, dir / name);
      EXPECT_EQ(std::set<std::string>{name}, Entries(dir));
    }
  }
  {
    SCOPED_TRACE("a symbolic link");
    const fs::path dir = CaseFolder("link");
    fs::create_directory(dir / "real");
    Write(dir / "real" / name, "old", fs::perms(0640));
    fs::create_symlink(fs::path("real") / name, dir / name);
    const TRun run = RunProbe(Args(dir), false, 022);
    ExpectSuccess(run);
    EXPECT_TRUE(fs::is_symlink(dir / name));
    EXPECT_EQ(fs::path("real") / name, fs::read_symlink(dir / name));
    EXPECT_EQ(fs::perms(0640), ModeOf(dir / "real" / name));
    EXPECT_EQ(std::set<std::string>{name}, Entries(dir / "real"));
    if (c.NewFile) {
      EXPECT_EQ("old", Read(dir / "real" / name));
      EXPECT_EQ((std::set<std::string>{name, copy, "real"}), Entries(dir));
    } else {
      EXPECT_NE("old", Read(dir / "real" / name));
      EXPECT_FALSE(Read(dir / "real" / name).empty());
      EXPECT_EQ((std::set<std::string>{name, "real"}), Entries(dir));
    }
  }
  {
    SCOPED_TRACE("a private file");
    const fs::path dir = CaseFolder("private");
    Write(dir / name, "old", fs::perms(0600));
    ExpectSuccess(RunProbe(Args(dir), false, 022));
    EXPECT_EQ(fs::perms(0600), ModeOf(dir / name));
    if (c.NewFile) {
      EXPECT_EQ("old", Read(dir / name));
      EXPECT_EQ((std::set<std::string>{name, copy}), Entries(dir));
    } else {
      EXPECT_NE("old", Read(dir / name));
      EXPECT_EQ(std::set<std::string>{name}, Entries(dir));
    }
  }
  {
    SCOPED_TRACE("a set-ID file of another owner");
    const fs::path dir = CaseFolder("setid");
    Write(dir / name, "old");
    // Root gives the file to another owner and group; anyone else to a
    // group of their own other than the one new files get, where they
    // have one. The set-ID bits come last: a change of owner drops them.
    std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
    groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
    if (::geteuid() == 0) {
      ASSERT_EQ(0, ::chown((dir / name).c_str(), 4321, 8765)) << std::strerror(errno);
    } else {
      for (const gid_t g : groups)
        if (g != ::getegid() && ::chown((dir / name).c_str(), uid_t(-1), g) == 0) break;
    }
    fs::permissions(dir / name, fs::perms(06755), fs::perm_options::replace);
    struct stat old {};
    ASSERT_EQ(0, ::stat((dir / name).c_str(), &old));
    ExpectSuccess(RunProbe(Args(dir), false, 022));
    struct stat now {};
    ASSERT_EQ(0, ::stat((dir / name).c_str(), &now));
    EXPECT_EQ(old.st_uid, now.st_uid);
    EXPECT_EQ(old.st_gid, now.st_gid);
    if (c.NewFile) {
      EXPECT_EQ("old", Read(dir / name));
      EXPECT_EQ(06755u, now.st_mode & 07777);
    } else {
      EXPECT_NE("old", Read(dir / name));
      EXPECT_EQ(0755u, now.st_mode & 07777);
    }
  }
  if (WritesOverItsInput(c)) {
    const std::string input = Read(FBase / "in.pdf");
    for (const bool link : {false, true}) {
      SCOPED_TRACE(link ? "the file being read, through a link" : "the file being read");
      const fs::path dir = CaseFolder(link ? "self_link" : "self");
      // The command reads the file and writes to its name or to a link.
      const fs::path file = dir / (link ? "read_" + name : name);
      Write(file, input, fs::perms(0640));
      if (link) fs::create_symlink(file.filename(), dir / name);
      ExpectSuccess(RunProbe(Args(dir, file), false, 022));
      const std::string now = Read(file);
      EXPECT_FALSE(now.empty());
      EXPECT_EQ(fs::perms(0640), ModeOf(file));
      const std::set<std::string> entries =
          link ? std::set<std::string>{name, file.filename().string()} : std::set<std::string>{name};
      EXPECT_EQ(entries, Entries(dir));
      if (link) {
        EXPECT_TRUE(fs::is_symlink(dir / name));
      }
      if (name.ends_with(".pdf")) {
        EXPECT_GT(PageCountOf(file), 0);
      } else {
        EXPECT_NE(input, now);
      }
      // An update appends to the very bytes it read.
      if (std::string(c.Args).find("--incremental") != std::string::npos) {
        EXPECT_EQ(0u, now.rfind(input, 0));
        EXPECT_GT(now.size(), input.size());
      }
    }
  }
  if (fs::exists("/dev/full")) {
    SCOPED_TRACE("a link to /dev/full");
    const fs::path dir = CaseFolder("full");
    fs::create_symlink("/dev/full", dir / name);
    const TRun run = RunProbe(Args(dir), false, 022);
    EXPECT_EQ(fs::path("/dev/full"), fs::read_symlink(dir / name));
    if (c.NewFile) {
      ExpectSuccess(run);
      EXPECT_EQ((std::set<std::string>{name, copy}), Entries(dir));
    } else {
      ExpectFailure(run, "\"/dev/full" + notRegular);
      EXPECT_EQ(std::set<std::string>{name}, Entries(dir));
    }
  }
  {
    SCOPED_TRACE("a file size limit of 0 over an old file");
    const fs::path dir = CaseFolder("limit");
    Write(dir / name, "old");
    ExpectFailure(RunProbe(Args(dir), true, 022), tooLarge);
    EXPECT_EQ("old", Read(dir / name));
    EXPECT_EQ(std::set<std::string>{name}, Entries(dir));
  }
  {
    SCOPED_TRACE("a file size limit of 0 and no file");
    const fs::path dir = CaseFolder("limit_new");
    ExpectFailure(RunProbe(Args(dir), true, 022), tooLarge);
    EXPECT_EQ(std::set<std::string>{}, Entries(dir));
  }
  {
    SCOPED_TRACE("a new file under umask 077");
    const fs::path dir = CaseFolder("umask");
    ExpectSuccess(RunProbe(Args(dir), false, 077));
    EXPECT_EQ(fs::perms(0600), ModeOf(dir / name));
  }
  {
    SCOPED_TRACE("a folder that takes no file");
    const fs::path dir = CaseFolder("locked");
    Write(dir / name, "old");
    TLockedFolder lock(dir);
    if (lock.Locked()) {
      const TRun run = RunProbe(Args(dir), false, 022);
      EXPECT_EQ(1, run.Status) << run.Err;
      const bool reason = run.Err.find(std::strerror(EACCES)) != std::string::npos ||
                          run.Err.find(std::strerror(EPERM)) != std::string::npos;
      EXPECT_TRUE(reason) << run.Err;
      EXPECT_EQ("old", Read(dir / name));
      EXPECT_EQ(std::set<std::string>{name}, Entries(dir));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWritingCommand, ProbeWriteTargets, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<TCommand>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
