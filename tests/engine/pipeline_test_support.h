#pragma once

// Shared helpers of the conversion-pipeline tests: a running pipeline (job
// pool, encoding pool, book workers) over a scratch temporary folder, book
// makers (ZIP, 7z, damaged ZIP) and image data in the formats FreeImage
// writes (GIF, TIFF). Pipeline timings are shortened to a millisecond.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/conversion_service.h"
#include "engine_test_support.h"

// GIF or TIFF data of the image, through FreeImage.
QByteArray GifBytes(const QImage& image);
QByteArray TiffBytes(const QImage& image);

// Writes a ZIP whose entries are (name, data), deflated, in that order.
void MakeZip(const QString& file, const std::vector<std::pair<QString, QByteArray>>& entries,
             uint16_t compression = 8);
// Writes a 7z archive of the given (relative path, data) files with the 7z
// tool; false when the tool is missing or fails.
bool Make7z(const QString& file, const std::vector<std::pair<QString, QByteArray>>& files);
// Flips one byte inside the stored data of a ZIP file (found by content).
void DamageStoredData(const QString& file, const QByteArray& data);

// Runs a program; its exit code, with stdout+stderr in Output.
int RunTool(const QString& program, const QStringList& args, QString* Output = nullptr);

// Checks a converted book with Python's zipfile and dwebp: entry names in
// order, WebP pages stored and decodable, metadata deflated, the program's
// comment, CRCs. "OK" or what is wrong.
QString CheckBook(const QString& file, const QStringList& names);
// The seeds (TestImage) of the pages of a converted book, in entry order.
std::vector<int> Seeds(const QString& file);
QByteArray ReadAll(const QString& file);

// A pipeline with `queues` book workers, writing temporary books into
// Temp. Destroying it stops the pool and the workers like the main window.
class TTestPipeline {
 public:
  // With a context, the reports run as queued calls on its thread.
  explicit TTestPipeline(const QString& Temp, int queues = 1, TProgressEvent progress = nullptr,
                         QObject* context = nullptr);
  ~TTestPipeline();

  void Add(const QString& file, TArcType kind, TImgOperations ops = {opConvert}) { jobs.AddJob(file, kind, ops); }
  // Waits until the job pool is empty (every book done); false on time-out.
  bool WaitIdle(int timeoutMs = 20000);
  QStringList Results() const;
  QStringList Added() const;
  int BadFiles() const;

  // Changes the engine settings the pipeline works with (tool paths,
  // book-swap hooks) before books are added.
  void ChangeEngine(const std::function<void(TEngineSettings&)>& Change) {
    TEngineSettings settings = service.EngineSettings();
    Change(settings);
    service.SetEngineSettings(settings);
  }

  // Stops everything now (as the main window's shut-down does).
  void Shutdown() { service.Shutdown(); }

 private:
  TConversionEvents Events(TProgressEvent progress);

  mutable std::mutex FLock;
  QStringList FResults;
  QStringList FAdded;
  int FBad = 0;

 public:
  std::shared_ptr<TMemoryLog> log;
  TConversionService service;
  TJobPool& jobs;
};
