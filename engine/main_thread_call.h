#pragma once

// How the pipeline's threads reach the main window: a call posted to the
// main thread's event loop (queued, carrying copied values), never a
// blocking call, so that shut-down can always wait for those threads.
//
// Each pipeline carries its own poster; a poster without a context (as in
// tests and tools) runs calls at once on the calling thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include <QPointer>
#include <QString>

class QObject;

// Called on the main thread with a line for the results list.
using TResultsProc = std::function<void(const QString& Line)>;
// Called on the main thread with the object that reports (compare only: it
// may be gone by the time the call runs).
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Tells when a posted call has run.
class TCallDone {
 public:
  void MarkDone();
  // Waits until the call ran, at most Timeout, ending early on Stop.
  // True when it ran.
  bool WaitFor(std::chrono::milliseconds Timeout, std::stop_token Stop = {});

 private:
  std::mutex FLock;
  std::condition_variable_any FCond;
  bool FDone = false;
};

// Posts calls to the thread of one object (the main window). The object
// must outlive every thread that posts through a copy of this value; a
// call posted after it is gone is dropped. Copies are independent values:
// give each thread its own.
class TMainThreadPoster {
 public:
  TMainThreadPoster() = default;  // runs calls at once on the calling thread
  explicit TMainThreadPoster(QObject* Context);

  // Runs Fn on the context's thread. Never blocks.
  std::shared_ptr<TCallDone> Run(std::function<void()> Fn) const;

 private:
  QPointer<QObject> FContext;
  bool FQueued = false;
};
