#pragma once

// How the pipeline's threads reach the main window: a call posted to the
// main thread's event loop (queued, carrying copied values), never a
// blocking call, so that shut-down can always wait for those threads.
//
// Without a main-thread context (SetMainThreadContext never called, as in
// tests and tools) calls run at once on the calling thread.
// Thread-safe.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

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

// The object whose thread runs the posted calls (the main window); nullptr
// makes calls run on the caller's thread.
void SetMainThreadContext(QObject* Context);

// Runs Fn on the main thread. Never blocks.
std::shared_ptr<TCallDone> RunOnMainThread(std::function<void()> Fn);
