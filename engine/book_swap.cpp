#include "engine/book_swap.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "engine/book_error.h"
#include "foundation/files.h"
#include "pdf/objects/vn_file_source.h"

namespace {

constexpr char kNoteMagic[] = "stripvault-book-swap-1";
constexpr qint64 kMaxNoteBytes = 64 * 1024;  // four paths; anything bigger is not a note
constexpr int kMaxCounter = 10000;            // names tried before giving up
constexpr size_t kCopyChunk = 1 << 20;

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString FolderOf(const QString& Path) { return QFileInfo(Path).absolutePath(); }

// Makes the names of a folder's entries durable (renames, creations).
void SyncFolder(const QString& Folder) {
  const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Exists(const QString& Path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// The staged book takes the first free name of Target's chain.
QString PlaceInChain(const QString& Staged, const QString& Target) {
  QString name = Target;
  for (int k = 1;; ++k) {
    const int error = RenameNoReplace(Staged, name);
    if (error == 0) return name;
    if (error != EEXIST || k > kMaxCounter)
      Fail(QStringLiteral("Cannot move \"%1\" to \"%2\": %3").arg(Staged, name, SystemError(error)));
    name = NextCounterName(name, k);
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

QString RandomTag() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString tag;
  for (int i = 0; i < 6; ++i) tag += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
  return tag;
}

// Creates Path, which must not exist yet: the descriptor, or -1 (errno).
int CreateExclusive(const QString& Path) {
  return ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

QString StagedName(const QString& Folder, const QString& Tag, const char* Ext) {
  return Folder + QStringLiteral("/.stripvault-") + Tag + QLatin1String(Ext);
}

// Brings a set-aside source back under its name (the trash may lie on
// another file system); false when it cannot.
bool MoveBack(const QString& From, const QString& To) {
  try {
    MoveFileNoReplace(From, To);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A book taken back out of the trash leaves its description there.
void RemoveTrashInfo(const QString& PathInTrash) {
  const QFileInfo file(PathInTrash);
  QFile::remove(file.absolutePath() + QStringLiteral("/../info/") + file.fileName() + QStringLiteral(".trashinfo"));
}

struct TNote {
  QString Source, Target, Part, New;
  QByteArray Identity;  // the source's inode number when the note was written
};

// The inode number of a file, empty when it does not exist. The device
// number is left out: a network share may get another one when it is
// mounted again.
QByteArray IdentityOf(const QString& Path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(Path).constData(), &st) != 0) return QByteArray();
  return QByteArray::number(qulonglong(st.st_ino));
}

bool ParseNote(const QByteArray& Bytes, TNote& Note) {
  const QList<QByteArray> fields = Bytes.split('\0');
  // magic, four paths, the source's identity and the empty rest after the
  // final NUL
  if (fields.size() != 7 || fields[0] != kNoteMagic || !fields[6].isEmpty()) return false;
  for (int i = 1; i < 5; ++i)
    if (fields[i].isEmpty() || !fields[i].startsWith('/')) return false;
  Note = {QFile::decodeName(fields[1]), QFile::decodeName(fields[2]), QFile::decodeName(fields[3]),
          QFile::decodeName(fields[4]), fields[5]};
  // Every file lies in the source's folder.
  const QString folder = FolderOf(Note.Source);
  return FolderOf(Note.Target) == folder && FolderOf(Note.Part) == folder && FolderOf(Note.New) == folder;
}

}  // namespace

QString NextCounterName(const QString& Name, int k) {
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = Name.lastIndexOf(QLatin1Char('/'));
  const QString stem = dot > slash ? Name.left(dot) : Name;
  return stem + QStringLiteral(" (") + QString::number(k) + QStringLiteral(").cbz");
}

// ---------------------------------------------------------------- one replacement

TBookSwap::TBookSwap(const QString& Source, const QString& TargetName, std::shared_ptr<ILog> Log,
                     TBookSwapOptions Options)
    : FSource(QFileInfo(Source).absoluteFilePath()),
      FTarget(QFileInfo(TargetName).absoluteFilePath()),
      FLog(std::move(Log)),
      FOptions(std::move(Options)) {
  const QString folder = FolderOf(FSource);
  QString tag;
  const QString noteFolder = FOptions.NoteFolder;
  if (!noteFolder.isEmpty() && QDir().mkpath(noteFolder)) {
    // The note's unique name gives the tag of the staged names. A sweeper
    // may take a note between its creation and its lock: then it is made
    // again.
    for (int attempt = 0; attempt < 8 && FNoteFd < 0; ++attempt) {
      QByteArray pattern = QFile::encodeName(noteFolder + QStringLiteral("/book-XXXXXX.swap"));
      const int fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
      if (fd < 0) break;
      struct stat st {};
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
        FNoteFd = fd;
        FNote = QFile::decodeName(pattern);
        tag = FNote.mid(FNote.lastIndexOf(QLatin1Char('/')) + 6, 6);
      } else {
        ::close(fd);
      }
    }
  }
  if (tag.isEmpty()) tag = RandomTag();
  FStagedPart = StagedName(folder, tag, ".part");
  FStagedNew = StagedName(folder, tag, ".new");
  if (FNoteFd >= 0) {
    QByteArray bytes = QByteArray(kNoteMagic) + '\0';
    for (const QString& path : {FSource, FTarget, FStagedPart, FStagedNew}) bytes += QFile::encodeName(path) + '\0';
    bytes += IdentityOf(FSource) + '\0';
    if (!WriteAll(FNoteFd, bytes.constData(), size_t(bytes.size())) || ::fsync(FNoteFd) != 0) {
      if (FLog) FLog->Log(QStringLiteral("TBookSwap Cannot write ") + FNote + QStringLiteral(": ") + SystemError(errno));
      RemoveNote();
    } else {
      SyncFolder(FolderOf(FNote));
    }
  } else if (FLog && !noteFolder.isEmpty()) {
    FLog->Log(QStringLiteral("TBookSwap No note for ") + FSource + QStringLiteral(" in ") + noteFolder);
  }
  Step(TBookSwapStep::NoteWritten);
}

TBookSwap::~TBookSwap() {
  if (FDone) return;
  QFile::remove(FStagedPart);
  QFile::remove(FStagedNew);
  RemoveNote();
}

void TBookSwap::RemoveNote() {
  if (!FNote.isEmpty()) ::unlink(QFile::encodeName(FNote).constData());
  if (FNoteFd >= 0) ::close(FNoteFd);
  FNoteFd = -1;
  FNote.clear();
}

void TBookSwap::Step(TBookSwapStep Value) const {
  if (FOptions.Step) FOptions.Step(Value);
}

void TBookSwap::Stage(const QString& NewBook) {
  const QString folder = FolderOf(FSource);
  const TvnOpenedFile opened = OpenRegularFile(std::filesystem::path(QFile::encodeName(NewBook).toStdString()));
  const int in = opened.Fd;
  if (in < 0) Fail(QStringLiteral("Cannot read \"%1\": %2").arg(NewBook, QString::fromLocal8Bit(opened.Reason())));

  if (!FOptions.ForceCopy) {
    // One file system: the synced book is renamed into the folder.
    if (::fsync(in) != 0) {
      const int error = errno;
      ::close(in);
      Fail(QStringLiteral("Cannot write \"%1\": %2").arg(NewBook, SystemError(error)));
    }
    const int error = RenameNoReplace(NewBook, FStagedNew);
    if (error == 0) {
      ::close(in);
      SyncFolder(folder);
      Step(TBookSwapStep::Staged);
      return;
    }
    if (error != EXDEV && error != EINVAL && error != ENOSYS) {
      ::close(in);
      Fail(QStringLiteral("Cannot move \"%1\" to \"%2\": %3").arg(NewBook, FStagedNew, SystemError(error)));
    }
  }

  // Another file system: copied under the ".part" name, synced, then named
  // complete.
  const int out = CreateExclusive(FStagedPart);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    Fail(QStringLiteral("Cannot create \"%1\": %2").arg(FStagedPart, SystemError(error)));
  }
  std::vector<char> buffer(kCopyChunk);
  int error = 0;
  bool first = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), size_t(n))) {
      error = errno;
      break;
    }
    if (first) Step(TBookSwapStep::Copying);
    first = false;
  }
  error = CompletePart(out, error);
  ::close(in);
  if (error != 0) Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(NewBook, folder, SystemError(error)));
  QFile::remove(NewBook);
  Step(TBookSwapStep::Staged);
}

int TBookSwap::CompletePart(int Fd, int Error) {
  if (Error == 0 && ::fsync(Fd) != 0) Error = errno;
  if (::close(Fd) != 0 && Error == 0) Error = errno;
  if (Error == 0) Error = RenameNoReplace(FStagedPart, FStagedNew);
  if (Error != 0) {
    QFile::remove(FStagedPart);
    return Error;
  }
  SyncFolder(FolderOf(FSource));
  return 0;
}

QString TBookSwap::CreatePart() {
  const int fd = CreateExclusive(FStagedPart);
  if (fd < 0) Fail(QStringLiteral("Cannot create \"%1\": %2").arg(FStagedPart, SystemError(errno)));
  ::close(fd);
  Step(TBookSwapStep::Copying);
  return FStagedPart;
}

void TBookSwap::PartWritten() {
  // The writer has closed the file; a descriptor of our own syncs it.
  const int fd = ::open(QFile::encodeName(FStagedPart).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int error = fd < 0 ? errno : CompletePart(fd, 0);
  if (fd < 0) QFile::remove(FStagedPart);
  if (error != 0) Fail(QStringLiteral("Cannot write \"%1\": %2").arg(FStagedPart, SystemError(error)));
  Step(TBookSwapStep::Staged);
}

void TBookSwap::SourceSetAside() {
  SyncFolder(FolderOf(FSource));
  Step(TBookSwapStep::SetAside);
}

QString TBookSwap::SetSourceAside(TSetAside How) {
  if (FLog) FLog->Log(QStringLiteral("TBookSwap Delete ") + FSource);
  FSetAsideHow = How;
  if (How == TSetAside::Trash) {
    QString error;
    if (!MoveToTrash(FSource, &FSetAside, &error))
      Fail(FSource + QStringLiteral(" could not be sent to the trash: ") + error);
  } else {
    QString old = FSource + QStringLiteral(".old");
    while (Exists(old)) old += QStringLiteral(".old");
    try {
      MoveFileNoReplace(FSource, old);
    } catch (const std::exception& e) {
      Fail(QString::fromUtf8(e.what()));
    }
    FSetAside = old;
  }
  SourceSetAside();
  return FSetAside;
}

QString TBookSwap::Place() {
  const QString placed = PlaceInChain(FStagedNew, FTarget);
  SyncFolder(FolderOf(FSource));
  Step(TBookSwapStep::Placed);
  FDone = true;
  RemoveNote();
  return placed;
}

QString TBookSwap::PlaceOrRestore() {
  if (FLog) FLog->Log(QStringLiteral("TBookSwap Rename ") + FStagedNew + QStringLiteral(" -> ") + FTarget);
  try {
    return Place();
  } catch (const std::exception& e) {
    QString message = QString::fromUtf8(e.what()) + QLatin1Char('.');
    if (!FSetAside.isEmpty() && MoveBack(FSetAside, FSource)) {
      if (FSetAsideHow == TSetAside::Trash) RemoveTrashInfo(FSetAside);
      message += QStringLiteral(" ") + FSource + QStringLiteral(" was not changed.");
    } else {
      const QString kept = Keep();
      message += Exists(kept) ? QStringLiteral(" The converted book is kept as ") + kept + QStringLiteral(".")
                              : QStringLiteral(" The converted book is lost.");
      if (!FSetAside.isEmpty()) message += QStringLiteral(" The source book is at ") + FSetAside + QStringLiteral(".");
    }
    Fail(message);
  }
}

QString TBookSwap::Keep() {
  FDone = true;
  if (FNoteFd >= 0) ::close(FNoteFd);  // the note stays, unlocked
  FNoteFd = -1;
  FNote.clear();
  return FStagedNew;
}

// ---------------------------------------------------------------- recovery

QStringList RecoverBookSwaps(const QString& NoteFolder, const std::shared_ptr<ILog>& Log) {
  QStringList lines;
  if (NoteFolder.isEmpty()) return lines;
  const auto say = [&](const QString& line) {
    lines << line;
    if (Log) Log->Log(QStringLiteral("TBookSwap ") + line);
  };
  const QDir notes(NoteFolder);
  for (const QString& name : notes.entryList({QStringLiteral("book-*.swap")}, QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString notePath = notes.filePath(name);
    const int fd = ::open(QFile::encodeName(notePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its process is still at work
      ::close(fd);
      continue;
    }
    QByteArray bytes;
    {
      QFile f;
      if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) bytes = f.read(kMaxNoteBytes + 1);
    }
    TNote note;
    bool finished = true;
    if (bytes.size() > kMaxNoteBytes || !ParseNote(bytes, note)) {
      // Written only in part: nothing else had been made yet.
      say(QStringLiteral("Unfinished note removed : ") + notePath);
    } else if (!QFileInfo(FolderOf(note.Source)).isDir()) {
      finished = false;  // the book's disk is not there now; later
    } else {
      try {
        if (Exists(note.Part)) {
          QFile::remove(note.Part);
          say(QStringLiteral("Incomplete copy removed : ") + note.Part);
        }
        // A note without the source's identity is a new book's (nothing had
        // the name when it was written): there is no source to keep or to
        // bring back. Otherwise the source is there when its own file still
        // has its name (another file may have taken the name since it was
        // set aside).
        const bool newBook = note.Identity.isEmpty();
        const QByteArray identity = IdentityOf(note.Source);
        const bool sourceThere = !newBook && identity == note.Identity;
        if (Exists(note.New)) {
          if (sourceThere) {
            // The source was never set aside: it stays the book.
            QFile::remove(note.New);
            say(note.Source + QStringLiteral(" kept; its unfinished replacement removed"));
          } else {
            const QString placed = PlaceInChain(note.New, note.Target);
            say((newBook ? QStringLiteral("New book ") : QStringLiteral("Replacement of ")) + note.Source +
                QStringLiteral(" finished : ") + placed);
          }
        } else if (!newBook && !sourceThere && !Exists(note.Target)) {
          // Neither the source nor its replacement has a name: the set-aside
          // source goes back.
          QString old = note.Source + QStringLiteral(".old");
          QString last;
          while (Exists(old)) {
            last = old;
            old += QStringLiteral(".old");
          }
          if (!last.isEmpty() && RenameNoReplace(last, note.Source) == 0)
            say(last + QStringLiteral(" restored as ") + note.Source);
        }
        SyncFolder(FolderOf(note.Source));
      } catch (const std::exception& e) {
        finished = false;
        say(QString::fromUtf8(e.what()));
      }
    }
    if (finished) ::unlink(QFile::encodeName(notePath).constData());
    ::close(fd);
  }
  return lines;
}
