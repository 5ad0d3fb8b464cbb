#pragma once

// A conversion thread of the encoding pool. It visits every queue of the
// pool in turn, takes the pending item of lowest index, converts it (WebP
// and metadata copied, other images re-encoded to WebP, PDF pages rendered
// by the page renderer first) and hands the result back to the same queue.
// A page that fails to convert comes back without bytes. While no queue
// holds work it waits on the pool's wake-up, bounded by its polling
// interval. It never calls the main thread.
//
// Owned and joined by the pool. Terminate lets the current item finish;
// Kill also stops a running outside program at once.

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include <QByteArray>
#include <QString>

#include "engine/engine_settings.h"
#include "foundation/log.h"

class TThreadDataPool;
class TThreadDataItem;
struct TDataRec;
struct TConvertReport;

class TThreadConvert {
 public:
  // Starts at once.
  TThreadConvert(const QString& TempPath, TThreadDataPool* DataPool, std::shared_ptr<ILog> Log);
  ~TThreadConvert();  // Kill and wait
  TThreadConvert(const TThreadConvert&) = delete;
  TThreadConvert& operator=(const TThreadConvert&) = delete;

  void Terminate();
  void Kill();
  void WaitFor();
  bool IsTerminated() const { return FTerminated.load(); }

  // The page renderer program the settings name (a missing file means "no
  // renderer"); when they name none: beside this program, else on PATH.
  static QString LeafpressPath(const TEngineSettings& Settings);

 private:
  void Execute(std::stop_token Stop);
  void Work(TThreadDataItem& Queue, TDataRec& Rec, std::stop_token Stop);
  std::optional<QByteArray> ConvertPdfPage(int Index, const QString& Filename, const std::atomic<bool>& Cancel,
                                           std::stop_token Stop, TConvertReport* Report);

  TThreadDataPool* FDataPool;  // not owned; outlives the thread
  std::shared_ptr<ILog> FLog;
  QString FTempPath;
  std::atomic<bool> FTerminated{false};
  std::jthread FThread;  // last: started once every other member is ready
};
