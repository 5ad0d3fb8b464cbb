// Opens fuzzed bytes as a ZIP archive, lists, reads and tests every entry.
// Every input must open or fail with EZipException, without a crash, a
// hang or a large allocation.

#include <cstddef>
#include <cstdint>

#include <QBuffer>

#include "foundation/zip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
  buffer.open(QIODevice::ReadOnly);
  try {
    TZipFile zip;
    zip.Open(&buffer, zmRead);
    (void)zip.FileNames();
    (void)zip.Comment();
    for (int i = 0; i < zip.FileCount() && i < 64; ++i) {
      try {
        QByteArray bytes;
        zip.Read(i, bytes);
      } catch (const EZipException&) {
      }
      try {
        (void)zip.TestFile(i);
      } catch (const EZipException&) {
      }
    }
    QStringList results;
    (void)zip.Test(results);
  } catch (const EZipException&) {
  }
  return 0;
}
