/*
 * Implements the shared helpers of the engine tests. A static Environment object points the data
 * and config folders at one temporary tree and shortens the global sleeps before any test runs.
 * The image helpers paint a colour derived from a seed, and PageSeed reads that seed back from a
 * decoded page, so tests can follow a page through a conversion. MakeBook, EntryNames and
 * CheckBookWithTools build ZIP books and inspect them. PumpUntil and EnsureCoreApplication give
 * tests an event loop without a window.
 */
#include "engine_test_support.h"

#include <cstdlib>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "engine/cbz.h"
#include "engine/image_codec.h"
#include "foundation/timings.h"

namespace {

// Trash, settings and temporary files of the tests stay in one scratch
// tree; the polling sleeps are shortened.
struct Environment {
  // Removed together with everything in it when gEnvironment is destroyed at exit.
  QTemporaryDir home;
  Environment() {
    // Set during static initialisation, before any test constructs an object that reads these
    // paths.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("STRIPVAULT_CONFIG_DIR", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QDir().mkpath(home.path() + QStringLiteral("/data"));
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    // Sleeps of 1 ms keep the polling loops of the code under test from slowing the tests down.
    GlobalTimings().StampStepSleepMs = 1;
    GlobalTimings().StampMadeSleepMs = 1;
    GlobalTimings().OperationsIdleSleepMs = 1;
    GlobalTimings().OperationsPageSleepMs = 1;
  }
};
Environment gEnvironment;

// If saving fails, an empty array is returned.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace

// argc and argv are static because QCoreApplication keeps references to them. The application is
// created on the first call and reused after that.
void EnsureCoreApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "engine_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Each round handles events for up to 5 ms, then sleeps 1 ms. On timeout done() is asked once
// more, so a condition that turned true at the last moment still counts.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  EnsureCoreApplication();
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

TScratch::TScratch() {}

void TScratch::Write(const QString& name, const QByteArray& data) const {
  QFile f(Path(name));
  // A scratch file that cannot be written stops the whole run, rather than letting a test go on
  // with missing data.
  if (!f.open(QIODevice::WriteOnly)) abort();
  f.write(data);
}

QStringList TScratch::Files() const {
  // Includes hidden files and excludes folders, sorted by name.
  return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QImage TestImage(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  // Seeds map to well-separated grey-free colours that survive lossy coding.
  const int r = seed % 8 * 32 + 16, g = seed / 8 % 8 * 32 + 16, b = seed / 64 % 8 * 32 + 16;
  image.fill(QColor(r, g, b));
  // A white mark at most 2x2 in the top-left corner, clipped for smaller images.
  for (int y = 0; y < std::min(h, 2); ++y)
    for (int x = 0; x < std::min(w, 2); ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  return image;
}

QByteArray PngBytes(const QImage& image) { return Encode(image, "PNG"); }
QByteArray JpegBytes(const QImage& image) { return Encode(image, "JPEG"); }
QByteArray BmpBytes(const QImage& image) { return Encode(image, "BMP"); }

QByteArray WebpBytes(const QImage& image) {
  std::optional<QByteArray> webp = FreeImageToWebp(PngBytes(image));
  // An empty array when FreeImage cannot encode.
  return webp ? *webp : QByteArray();
}

// Samples the centre pixel, away from the corner mark, and tries all 512 seeds with a tolerance of
// under 12 per channel. Because channel levels are 32 apart, at most one seed can match.
int PageSeed(const QByteArray& webp) {
  std::optional<QImage> image = DecodeImage(webp);
  if (!image || image->isNull()) return -1;
  const QRgb c = image->pixel(image->width() / 2, image->height() / 2);
  for (int seed = 0; seed < 512; ++seed) {
    const int r = seed % 8 * 32 + 16, g = seed / 8 % 8 * 32 + 16, b = seed / 64 % 8 * 32 + 16;
    if (std::abs(qRed(c) - r) < 12 && std::abs(qGreen(c) - g) < 12 && std::abs(qBlue(c) - b) < 12) return seed;
  }
  return -1;
}

void MakeBook(const QString& file, int pages, const QStringList& extraNames, const QString& comment,
              int firstSeed) {
  TZipFile zip;
  zip.Open(file, zmWrite);
  // Page names are zero-padded to the digit count of pages plus extras. With firstSeed 5 and three
  // pages, the pages carry seeds 5, 6 and 7.
  const int digits = DigitCount(pages + extraNames.size());
  for (int i = 0; i < pages; ++i) {
    const QString name = QStringLiteral("%1.webp").arg(i + 1, digits, 10, QLatin1Char('0'));
    zip.Add(WebpBytes(TestImage(16, 24, firstSeed + i)), name, TZipFile::kStored);
  }
  for (const QString& extra : extraNames)
    zip.Add(QByteArray("<ComicInfo/>"), extra, TZipFile::kDeflate);
  // The "<default>" marker selects BookComment(); any other text, including an empty one, is
  // written as given.
  zip.SetComment(comment == QLatin1String("<default>") ? BookComment() : comment);
  zip.Close();
}

QStringList EntryNames(const QString& file) {
  TZipFile zip;
  zip.Open(file, zmRead);
  return zip.FileNames();
}

// stdout and stderr are merged. The result is -1 when the program does not start, runs past 60 s
// or exits abnormally.
int RunTool(const QString& program, const QStringList& args, QByteArray* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(60000)) return -1;
  if (output) *output = p.readAll();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool HaveTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Runs three checks in turn and returns the first failure with the tool's output. unzip -tq
// verifies the CRCs.
QString CheckBookWithTools(const QString& file) {
  QByteArray out;
  if (RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}, &out) != 0)
    return QStringLiteral("unzip -t: ") + QString::fromUtf8(out);
  // Once a non-WebP entry is seen, any later page fails, so pages must come before metadata.
  static const char* kPython = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad: sys.exit("bad CRC " + bad)
if not z.comment.startswith(b"Created using Stripvault version "): sys.exit("comment %r" % z.comment)
seen_meta = False
for i in z.infolist():
    webp = i.filename.lower().endswith(".webp")
    if webp and i.compress_type != zipfile.ZIP_STORED: sys.exit("page not stored " + i.filename)
    if not webp and i.compress_type != zipfile.ZIP_DEFLATED: sys.exit("entry not deflated " + i.filename)
    if webp and seen_meta: sys.exit("page after metadata " + i.filename)
    if not webp: seen_meta = True
print("ok")
)PY";
  // The system interpreter: version-manager shims can take seconds to start.
  const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                               : QStringLiteral("python3");
  // The script is passed with -c, and the book path becomes sys.argv[1].
  if (RunTool(python, {QStringLiteral("-c"), QString::fromLatin1(kPython), file}, &out) != 0)
    return QStringLiteral("python zipfile: ") + QString::fromUtf8(out);
  TZipFile zip;
  zip.Open(file, zmRead);
  QTemporaryDir dir;
  // Each WebP page is written over the same temporary file and decoded by dwebp to /dev/null;
  // other entries are skipped.
  for (int i = 0; i < zip.FileCount(); ++i) {
    if (!zip.GetFileName(i).toLower().endsWith(QLatin1String(".webp"))) continue;
    QByteArray data;
    zip.Read(i, data);
    const QString page = dir.path() + QStringLiteral("/p.webp");
    QFile f(page);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    f.close();
    if (RunTool(QStringLiteral("dwebp"), {page, QStringLiteral("-o"), QStringLiteral("/dev/null")}, &out) != 0)
      return QStringLiteral("dwebp on ") + zip.GetFileName(i) + QStringLiteral(": ") + QString::fromUtf8(out);
  }
  // An empty string means all three checks passed.
  return QString();
}
