/*
 * Runs a function on the context object's thread through a queued Qt call, or directly when no
 * context was given, and returns a shared TCallDone that is marked once the function has returned.
 */
#include "engine/main_thread_call.h"

#include <QMetaObject>
#include <QObject>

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

TMainThreadPoster::TMainThreadPoster(QObject* Context) : FContext(Context), FQueued(Context != nullptr) {}

std::shared_ptr<TCallDone> TMainThreadPoster::Run(std::function<void()> Fn) const {
  auto done = std::make_shared<TCallDone>();
  if (!FQueued) {
    Fn();
    done->MarkDone();
    return done;
  }
  // A context that is gone (the window closing) drops the call.
  QObject* context = FContext.data();
  if (!context) {
    // Marked done though Fn never ran, so a waiter does not sit out its timeout.
    done->MarkDone();
    return done;
  }
  QMetaObject::invokeMethod(
      context,
      [fn = std::move(Fn), done] {
        fn();
        done->MarkDone();
      },
      Qt::QueuedConnection);
  return done;
}
