#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C) into a call on
// the main thread, so the program stops through its normal shut-down. The
// handler only writes the signal's number into a pipe; a socket notifier
// reads it in the event loop. One instance at a time; the previous signal
// actions come back when it is destroyed.
class TTerminationSignals : public QObject {
 public:
  // OnSignal runs on the thread that owns this object, once per signal.
  explicit TTerminationSignals(std::function<void(int Signal)> OnSignal, QObject* Parent = nullptr);
  ~TTerminationSignals() override;
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // False when the pipe or the handlers could not be set up (the signals
  // then keep their default action).
  bool Installed() const { return FInstalled; }

 private:
  void ReadSignals();

  std::function<void(int)> FOnSignal;
  QSocketNotifier* FNotifier = nullptr;
  bool FInstalled = false;
};
