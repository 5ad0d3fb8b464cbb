#include "engine/main_thread_call.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace {
std::mutex gContextLock;
QPointer<QObject> gContext;  // guarded by gContextLock
bool gContextSet = false;    // guarded by gContextLock
}  // namespace

void TCallDone::MarkDone() {
  {
    std::lock_guard lock(FLock);
    FDone = true;
  }
  FCond.notify_all();
}

bool TCallDone::WaitFor(std::chrono::milliseconds Timeout, std::stop_token Stop) {
  std::unique_lock lock(FLock);
  return FCond.wait_for(lock, Stop, Timeout, [this] { return FDone; });
}

void SetMainThreadContext(QObject* Context) {
  std::lock_guard lock(gContextLock);
  gContext = Context;
  gContextSet = Context != nullptr;
}

std::shared_ptr<TCallDone> RunOnMainThread(std::function<void()> Fn) {
  auto done = std::make_shared<TCallDone>();
  QPointer<QObject> context;
  bool queued = false;
  {
    std::lock_guard lock(gContextLock);
    context = gContext;
    queued = gContextSet;
  }
  if (!queued) {
    Fn();
    done->MarkDone();
    return done;
  }
  // A context that is gone (the window closing) drops the call.
  if (!context) {
    done->MarkDone();
    return done;
  }
  QMetaObject::invokeMethod(
      context.data(),
      [fn = std::move(Fn), done] {
        fn();
        done->MarkDone();
      },
      Qt::QueuedConnection);
  return done;
}
