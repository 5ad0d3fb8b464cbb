#pragma once

// Runs an outside program (the WebP encoder, the page renderer) and waits
// for it. The program and its arguments are passed as a list, never through
// a shell. Thread-safe: each call owns its process.

#include <atomic>

#include <QString>
#include <QStringList>

// How a run ended.
struct TExecuteResult {
  int ExitCode = -1;      // valid when Finished
  bool Finished = false;  // the process ended by itself (not killed, not crashed)
  bool TimedOut = false;  // killed after the time limit
  bool Canceled = false;  // killed because *Cancel became true
};

// Starts Program with Arguments (no window, the caller's environment and
// current folder, standard input closed, output discarded) and waits for
// its end. The process is killed when it runs past TimeoutMs (a value below
// 1 waits without limit) or when *Cancel (optional) becomes true.
// Throws EBookError with the system's text when the program cannot
// be started.
// With ErrorText, the program's error output is kept there (its first
// kMaxErrorTextBytes bytes, trimmed) instead of being discarded; with
// OutputText, its standard output likewise.
TExecuteResult ExecuteAndWait(const QString& Program, const QStringList& Arguments, int TimeoutMs,
                              const std::atomic<bool>* Cancel = nullptr, QString* ErrorText = nullptr,
                              QString* OutputText = nullptr);

// While it lives, runs started on this thread without a Cancel flag of
// their own use Cancel (the conversion threads mark the runs of one page
// with the flag of that page's book, so that an abandoned book's encoder
// is killed at once).
class TExecutionCancelScope {
 public:
  explicit TExecutionCancelScope(const std::atomic<bool>* Cancel);
  ~TExecutionCancelScope();
  TExecutionCancelScope(const TExecutionCancelScope&) = delete;
  TExecutionCancelScope& operator=(const TExecutionCancelScope&) = delete;

 private:
  const std::atomic<bool>* FPrevious;
};
