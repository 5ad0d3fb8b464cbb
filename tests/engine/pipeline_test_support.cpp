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

QByteArray FreeImageBytes(const QImage& image, FREE_IMAGE_FORMAT fif) {
  const QByteArray png = PngBytes(image);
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
  for (const auto& e : entries) zip.Add(e.second, e.first, compression);
  zip.Close();
}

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
  if (!p.waitForFinished(60000)) return -1;
  if (Output) *Output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TTestPipeline::TTestPipeline(const QString& Temp, int queues, TProgressEvent progress)
    : log(std::make_shared<TMemoryLog>()), jobs(log) {
  pool = std::make_unique<TThreadDataPool>(Temp, queues, log, true);
  for (int i = 0; i < queues; ++i) {
    workers.push_back(std::make_unique<TCbzWorkerThread>(
        &jobs, pool->GetPool(i), Temp, progress,
        [this](const QString& file, bool) {
          std::lock_guard lock(FLock);
          FAdded << file;
        },
        log,
        [this](const QString& line) {
          std::lock_guard lock(FLock);
          FResults << line;
        },
        [this](QObject*) {
          std::lock_guard lock(FLock);
          ++FBad;
        }));
  }
}

TTestPipeline::~TTestPipeline() { Shutdown(); }

void TTestPipeline::Shutdown() {
  if (pool) pool->Stop();
  for (auto& w : workers) w->Terminate();
  workers.clear();
  pool.reset();
}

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
