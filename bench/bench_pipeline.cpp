// Converts the books given on the command line the way the program does
// (job pool, encoding pool with one conversion thread per logical
// processor, two book workers, the program's own timings) and prints the
// wall time. Timed against `xargs -P$(nproc) cwebp` on the same pages by
// pipeline_bench.sh.
//
//   bench_pipeline BOOK...    exit code 0 when every book was converted

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "engine/cbz.h"
#include "engine/conversion_service.h"

int main(int argc, char** argv) {
  QTemporaryDir temp;
  std::atomic<int> done{0};
  std::atomic<int> failed{0};
  const auto start = std::chrono::steady_clock::now();
  {
    TConversionSettings settings;
    settings.TempPath = temp.path();
    settings.QueueSize = 2;
    settings.HighPerf = true;
    // The program's own words, so that a finished book's line says so.
    settings.Engine.Texts = CurrentUiTexts();
    TConversionEvents events;
    events.BookDone = [&](const QString&, bool) { ++done; };
    events.Results = [&](const QString& line) {
      if (!line.contains(QLatin1String("Successfuly"))) {
        ++failed;
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
      }
    };
    TConversionService service(settings, nullptr, events);
    for (int i = 1; i < argc; ++i) {
      const QString book = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i]));
      service.AddJob(book, GetArcType(book), {opConvert});
    }
    while (service.Jobs().Count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    service.Shutdown();
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d books converted in %.3f s\n", done.load(), secs);
  return (done.load() == argc - 1 && failed.load() == 0) ? 0 : 1;
}
