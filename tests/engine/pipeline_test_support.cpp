/*
 * Implements the pipeline test helpers. A static object shortens the sleeps of the workers, the
 * converter and the reader when the program loads. Other functions write GIF and TIFF through
 * FreeImage, build ZIP and 7z archives, corrupt a stored entry and check converted books with a
 * Python script. TTestPipeline wraps a TConversionService made with test settings and a memory
 * log, and collects finished books, result lines and bad-file counts from the service's callbacks
 * under one mutex, so the test thread can read them while workers run.
 */
#include "pipeline_test_support.h"

#include <thread>

#include <FreeImage.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "foundation/timings.h"
#include "foundation/zip_file.h"

namespace {

struct PipelineTimings {
  PipelineTimings() {
    Timings& t = GlobalTimings();
    t.WorkerIdleSleepMs = 1;
    t.WorkerResultSleepMs = 1;
    t.WorkerPageSleepMs = 1;
    t.WorkerDoneSleepMs = 1;
    t.ConvertVisitSleepMs = 1;
    t.ConvertPdfPageSleepMs = 1;
    t.ConvertRemoveRetryMs = 1;
    t.ReaderStepSleepMs = 1;
  }
};
PipelineTimings gPipelineTimings;

// Goes through PNG: load, convert to 24 bits, and quantize with Wu for GIF, which needs a palette.
// Each intermediate bitmap is freed once the next exists.
QByteArray FreeImageBytes(const QImage& image, FREE_IMAGE_FORMAT fif) {
  const QByteArray png = PngBytes(image);
  // The const_cast only satisfies FreeImage's signature; the buffer is only read.
  FIMEMORY* in = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.constData())), DWORD(png.size()));
  FIBITMAP* bmp = FreeImage_LoadFromMemory(FIF_PNG, in, 0);
  FreeImage_CloseMemory(in);
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(bmp);
  FreeImage_Unload(bmp);
  FIBITMAP* out = rgb;
  if (fif == FIF_GIF) {
    out = FreeImage_ColorQuantize(rgb, FIQ_WUQUANT);
    FreeImage_Unload(rgb);
  }
  FIMEMORY* mem = FreeImage_OpenMemory(nullptr, 0);
  FreeImage_SaveToMemory(fif, out, mem, 0);
  FreeImage_Unload(out);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(mem, &data, &size);
  // The bytes are copied before the memory stream is closed, because the acquired buffer belongs
  // to the stream.
  QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  FreeImage_CloseMemory(mem);
  return bytes;
}

}  // namespace

QByteArray GifBytes(const QImage& image) { return FreeImageBytes(image, FIF_GIF); }
QByteArray TiffBytes(const QImage& image) { return FreeImageBytes(image, FIF_TIFF); }

void MakeZip(const QString& file, const std::vector<std::pair<QString, QByteArray>>& entries, uint16_t compression) {
  TZipFile zip;
  zip.Open(file, zmWrite);
  // Entries are written in the given order, all with the same compression.
  for (const auto& e : entries) zip.Add(e.second, e.first, compression);
  zip.Close();
}

// Files are staged under a temporary folder, with subfolders created as needed. 7z runs there with
// relative names so the archive paths match the given ones; the output path is made absolute
// because the working folder changes. Returns false if a file cannot be written or 7z fails or
// runs past 30 s.
bool Make7z(const QString& file, const std::vector<std::pair<QString, QByteArray>>& files) {
  QTemporaryDir stage;
  QStringList names;
  for (const auto& f : files) {
    const QString path = stage.path() + QLatin1Char('/') + f.first;
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(f.second);
    names << f.first;
  }
  QProcess p;
  p.setWorkingDirectory(stage.path());
  p.start(QStringLiteral("7z"), QStringList{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-bd"),
                                             QFileInfo(file).absoluteFilePath()} + names);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Finds the first occurrence of the data and XORs its middle byte with 0x5a; 10 bytes found at
// offset 100 flip byte 105. This only hits entries whose bytes appear verbatim, that is stored
// ones. If the data is not found, nothing changes.
void DamageStoredData(const QString& file, const QByteArray& data) {
  QFile f(file);
  f.open(QIODevice::ReadWrite);
  QByteArray all = f.readAll();
  const int at = all.indexOf(data);
  if (at < 0) return;
  const int pos = at + data.size() / 2;
  all[pos] = char(all[pos] ^ 0x5a);
  f.seek(0);
  f.write(all);
}

int RunTool(const QString& program, const QStringList& args, QString* Output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // Without a separate start check, a program that cannot start fails this wait, which gives -1.
  if (!p.waitForFinished(60000)) return -1;
  if (Output) *Output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {
TConversionSettings PipelineSettings(const QString& Temp, int queues, QObject* context) {
  TConversionSettings settings;
  settings.MainThreadContext = context;
  settings.TempPath = Temp;
  settings.QueueSize = queues;
  // Unlike the conversion service tests, these settings enable HighPerf.
  settings.HighPerf = true;
  settings.Engine.Texts = CurrentUiTexts();  // as the window gives them
  return settings;
}
}  // namespace

TTestPipeline::TTestPipeline(const QString& Temp, int queues, TProgressEvent progress, QObject* context)
    : log(std::make_shared<TMemoryLog>()),
      service(PipelineSettings(Temp, queues, context), log, Events(progress)),
      jobs(service.Jobs()) {}

// Shutdown runs before the members are destroyed.
TTestPipeline::~TTestPipeline() { Shutdown(); }

// The callbacks capture this and may be called from worker threads, hence the lock. BookDone's
// flag is ignored.
TConversionEvents TTestPipeline::Events(TProgressEvent progress) {
  TConversionEvents events;
  events.Progress = std::move(progress);
  events.BookDone = [this](const QString& file, bool) {
    std::lock_guard lock(FLock);
    FAdded << file;
  };
  events.Results = [this](const QString& line) {
    std::lock_guard lock(FLock);
    FResults << line;
  };
  events.BadFile = [this](QObject*) {
    std::lock_guard lock(FLock);
    ++FBad;
  };
  return events;
}

// Polls the job count every 5 ms without handling events. Returns false once timeoutMs passes with
// jobs still listed.
bool TTestPipeline::WaitIdle(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (jobs.Count() > 0) {
    if (t.elapsed() > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

QStringList TTestPipeline::Results() const {
  // Returns a copy taken under the lock, so callers never touch the list while a callback appends.
  std::lock_guard lock(FLock);
  return FResults;
}

QStringList TTestPipeline::Added() const {
  std::lock_guard lock(FLock);
  return FAdded;
}

int TTestPipeline::BadFiles() const {
  std::lock_guard lock(FLock);
  return FBad;
}

// Checks a converted book with Python's zipfile and dwebp: the entry
// names in order, WebP pages stored and decodable, metadata deflated, the
// program's comment. Prints "OK" or what is wrong.
static const char* kCheckScript = R"(
import sys, zipfile, subprocess, tempfile, os
path, expected = sys.argv[1], sys.argv[2].split(',') if sys.argv[2] else []
z = zipfile.ZipFile(path)
names = z.namelist()
if names != expected: print('names', names); sys.exit(1)
if not z.comment.startswith(b'Created using Stripvault version '): print('comment', z.comment); sys.exit(1)
for i in z.infolist():
    if i.filename.endswith('.webp'):
        if i.compress_type != zipfile.ZIP_STORED: print('not stored', i.filename); sys.exit(1)
        with tempfile.NamedTemporaryFile(suffix='.webp', delete=False) as f: f.write(z.read(i))
        r = subprocess.run(['dwebp', '-quiet', f.name, '-ppm', '-o', os.devnull])
        os.unlink(f.name)
        if r.returncode != 0: print('dwebp failed', i.filename); sys.exit(1)
    elif i.compress_type != zipfile.ZIP_DEFLATED: print('not deflated', i.filename); sys.exit(1)
if z.testzip() is not None: print('crc'); sys.exit(1)
print('OK')
)";

// The system's interpreter: it starts faster than a version-manager shim.
static QString Python() {
  return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Expected names are joined with commas, and an empty list expects no entries. The exit code is
// ignored; the trimmed output is "OK" on success, otherwise what failed.
QString CheckBook(const QString& file, const QStringList& names) {
  QString out;
  RunTool(Python(), {QStringLiteral("-c"), QString::fromLatin1(kCheckScript), file, names.join(',')},
          &out);
  return out.trimmed();
}

// The seeds of the pages of a converted book, in entry order.
std::vector<int> Seeds(const QString& file) {
  // Entries not ending in ".webp" are skipped, and a page whose seed cannot be read gives -1.
  std::vector<int> seeds;
  TZipFile zip;
  zip.Open(file, zmRead);
  for (int i = 0; i < zip.FileCount(); ++i) {
    if (!zip.GetFileName(i).endsWith(".webp")) continue;
    QByteArray bytes;
    zip.Read(i, bytes);
    seeds.push_back(PageSeed(bytes));
  }
  return seeds;
}

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  // A file that cannot be opened yields an empty array.
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

