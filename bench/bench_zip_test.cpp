// Tests every entry of ZIP archives the way a reader thread does (CRC and
// size of each entry) and prints the failure lines. Timed against
// `unzip -tq` by zip_test_bench.sh.
//
//   bench_zip_test ARCHIVE...    exit code 0 when every archive is sound

#include <cstdio>
#include <exception>

#include <QString>
#include <QStringList>

#include "foundation/zip_file.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      TZipFile zip;
      zip.Open(QString::fromLocal8Bit(argv[i]), zmRead);
      QStringList results;
      if (!zip.Test(results)) {
        status = 1;
        for (const QString& line : results) std::printf("%s\n", line.toUtf8().constData());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
      status = 2;
    }
  }
  return status;
}
