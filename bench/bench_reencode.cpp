// Re-encodes the JPEG pages of a book to WebP through the engine
// (ConvertImageToStream: temporary file, cwebp, output check) and,
// interleaved in the same run, by starting cwebp directly on the same pages
// with the same parameters. Prints both times and their ratio.
//
//   bench_reencode [BOOK] [ROUNDS]
// BOOK defaults to the shared fixture test.cbz; ROUNDS to 9. The figure is
// the median of the per-round ratios (engine / direct); the target is <= 1.1.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "engine/cbz.h"

extern char** environ;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// cwebp as a user would run it: one process per page, output to a file.
bool RunCwebpDirectly(const QString& tool, const QStringList& args) {
  std::vector<QByteArray> bytes;
  bytes.push_back(QFile::encodeName(tool));
  for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QString book = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral(SV_FIXTURES_DIR "/books/test.cbz");
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
  const QString tool = CwebpPath();
  if (tool.isEmpty()) {
    std::fprintf(stderr, "cwebp not found\n");
    return 2;
  }
  std::vector<QByteArray> pages;
  try {
    TZipFile zip;
    zip.Open(book, zmRead);
    for (int i = 0; i < zip.FileCount(); ++i) {
      if (!zip.GetFileName(i).toLower().endsWith(QLatin1String(".jpg"))) continue;
      QByteArray data;
      zip.Read(i, data);
      pages.push_back(data);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(book), e.what());
    return 2;
  }
  QTemporaryDir dir;
  QStringList inputs;
  for (size_t i = 0; i < pages.size(); ++i) {
    const QString name = dir.path() + QStringLiteral("/page%1.jpg").arg(i);
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(pages[i]);
    inputs << name;
  }
  const QStringList params = QProcess::splitCommand(TEngineSettings{}.CwebpParams);
  const QString temp = dir.path() + QStringLiteral("/engine");
  QDir().mkpath(temp);

  auto runDirect = [&] {
    const double t0 = Now();
    for (const QString& in : inputs) {
      QStringList args = params;
      args << QStringLiteral("-mt") << QStringLiteral("-quiet") << in << QStringLiteral("-o")
           << dir.path() + QStringLiteral("/direct.webp");
      if (!RunCwebpDirectly(tool, args)) return -1.0;
    }
    return Now() - t0;
  };
  auto runEngine = [&] {
    const double t0 = Now();
    for (const QByteArray& page : pages)
      if (!ConvertImageToStream(page, temp, nullptr)) return -1.0;
    return Now() - t0;
  };
  // Interleaved, the order swapped every round, so that a burst of load on
  // the machine falls on both sides alike; the best round of each counts.
  std::vector<double> direct, engine;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      direct.push_back(runDirect());
      engine.push_back(runEngine());
    } else {
      engine.push_back(runEngine());
      direct.push_back(runDirect());
    }
    if (direct.back() < 0 || engine.back() < 0) return 3;
  }
  // Paired: each round's ratio, then the median of the ratios.
  std::vector<double> ratios;
  for (size_t r = 0; r < direct.size(); ++r) ratios.push_back(engine[r] / direct[r]);
  std::sort(ratios.begin(), ratios.end());
  std::sort(direct.begin(), direct.end());
  std::sort(engine.begin(), engine.end());
  const double d = direct.front(), e = engine.front();
  const double ratio = ratios[ratios.size() / 2];
  std::printf("pages: %zu, rounds: %d\n", pages.size(), rounds);
  std::printf("cwebp directly: best %.1f ms, median %.1f ms\n", d * 1000, direct[direct.size() / 2] * 1000);
  std::printf("engine:         best %.1f ms, median %.1f ms\n", e * 1000, engine[engine.size() / 2] * 1000);
  std::printf("ratio of the best rounds: %.3f\n", e / d);
  std::printf("ratio engine / cwebp (median of paired rounds): %.3f (target <= 1.1)\n", ratio);
  return ratio <= 1.1 ? 0 : 1;
}
