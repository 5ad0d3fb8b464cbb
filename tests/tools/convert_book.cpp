// Test driver: converts books with one book worker, as the program does,
// and can kill itself (SIGKILL) at a chosen step of putting a new book in
// place. Used by the tests that check what a kill leaves behind.
//
//   convert_book TEMP NOTES STEP [--copy] [--trash] BOOK...
//
// TEMP: the workers' temporary folder; NOTES: the folder of replacement
// notes; STEP: none, note, copying, staged, aside or placed (the process
// kills itself when the first book reaches it); --copy copies the new book
// into the book's folder even on one file system; --trash sends sources to
// the trash instead of renaming them ".old". Prints the results lines.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QStringList>

#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/conversion_service.h"
#include "foundation/log.h"

namespace {

class TNullLog : public ILog {
 public:
  void Log(const QString&) override {}
  void SetActive(bool) override {}
};

bool StepByName(const char* name, TBookSwapStep* step) {
  static const struct {
    const char* Name;
    TBookSwapStep Step;
  } kSteps[] = {{"note", TBookSwapStep::NoteWritten}, {"copying", TBookSwapStep::Copying},
                {"staged", TBookSwapStep::Staged},     {"aside", TBookSwapStep::SetAside},
                {"placed", TBookSwapStep::Placed}};
  for (const auto& s : kSteps)
    if (std::strcmp(name, s.Name) == 0) {
      *step = s.Step;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: convert_book TEMP NOTES STEP [--copy] [--trash] BOOK...\n");
    return 2;
  }
  const QString temp = QString::fromLocal8Bit(argv[1]);
  TBookSwapStep killAt{};
  const bool kill = StepByName(argv[3], &killAt);
  TBookSwapOptions hooks;
  hooks.NoteFolder = QString::fromLocal8Bit(argv[2]);
  bool trash = false;
  QStringList books;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--copy") == 0) hooks.ForceCopy = true;
    else if (std::strcmp(argv[i], "--trash") == 0) trash = true;
    else books << QString::fromLocal8Bit(argv[i]);
  }
  if (kill)
    hooks.Step = [killAt](TBookSwapStep step) {
      if (step == killAt) ::raise(SIGKILL);
    };

  auto log = std::make_shared<TNullLog>();
  std::mutex lock;
  QStringList results;
  TConversionSettings settings;
  settings.TempPath = temp;
  settings.QueueSize = 1;
  settings.HighPerf = true;
  settings.Engine.BookSwap = hooks;
  TConversionEvents events;
  events.Results = [&](const QString& line) {
    std::lock_guard<std::mutex> hold(lock);
    results << line;
  };
  TConversionService service(settings, log, events);
  for (const QString& book : books)
    service.AddJob(book, GetArcType(book),
                   trash ? TImgOperations{opConvert, opDeleteFile} : TImgOperations{opConvert});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (service.Jobs().Count() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.Shutdown();
  const int left = service.Jobs().Count();
  std::lock_guard<std::mutex> hold(lock);
  for (const QString& line : results) std::printf("%s\n", line.toUtf8().constData());
  return left == 0 ? 0 : 1;
}
