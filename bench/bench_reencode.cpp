// Re-encodes the JPEG pages of a book to WebP through the engine
// (TCbz::ConvertImageToStream: temporary file, cwebp, output check) and,
// interleaved in the same run, by starting cwebp directly on the same pages
// with the same parameters. Prints both times and their ratio.
//
//   bench_reencode [BOOK] [ROUNDS]
// BOOK defaults to the shared fixture test.cbz; the target ratio is <= 1.1.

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
  const QString book = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral(SV_FIXTURES_DIR "/books/test.cbz");
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  const QString tool = TCbz::CwebpPath();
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
  const QStringList params = QProcess::splitCommand(CwebpParams());
  const QString temp = dir.path() + QStringLiteral("/engine");
  QDir().mkpath(temp);

  std::vector<double> direct, engine;
  for (int r = 0; r < rounds; ++r) {
    double t0 = Now();
    for (const QString& in : inputs) {
      QStringList args = params;
      args << QStringLiteral("-mt") << QStringLiteral("-quiet") << in << QStringLiteral("-o")
           << dir.path() + QStringLiteral("/direct.webp");
      if (!RunCwebpDirectly(tool, args)) return 3;
    }
    direct.push_back(Now() - t0);
    t0 = Now();
    for (const QByteArray& page : pages)
      if (!TCbz::ConvertImageToStream(page, temp, nullptr)) return 3;
    engine.push_back(Now() - t0);
  }
  std::sort(direct.begin(), direct.end());
  std::sort(engine.begin(), engine.end());
  const double d = direct[direct.size() / 2], e = engine[engine.size() / 2];
  std::printf("pages: %zu, rounds: %d\n", pages.size(), rounds);
  std::printf("cwebp directly: %.1f ms (median)\n", d * 1000);
  std::printf("engine:         %.1f ms (median)\n", e * 1000);
  std::printf("ratio engine / cwebp: %.3f (target <= 1.1)\n", e / d);
  return e / d <= 1.1 ? 0 : 1;
}
