#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

// Written by the handler, read by the notifier; -1 while no instance lives.
volatile sig_atomic_t gWriteFd = -1;
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[kSignalCount];

extern "C" void OnTerminationSignal(int Signal) {
  // Only async-signal-safe calls here: one byte into the pipe. A full pipe
  // already holds a wake-up, so a failed write loses nothing.
  const int saved = errno;
  const int fd = gWriteFd;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(Signal);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int Signal)> OnSignal, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal)) {
  if (gPipe[0] >= 0) return;  // another instance holds the signals
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  gWriteFd = gPipe[1];
  FNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, &gPrevious[i]);
  }
  FInstalled = true;
}

TTerminationSignals::~TTerminationSignals() {
  if (!FInstalled) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWriteFd = -1;
  delete FNotifier;
  FNotifier = nullptr;
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TTerminationSignals::ReadSignals() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(gPipe[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (FOnSignal) FOnSignal(int(bytes[i]));
  }
}
