/*
 * Runs an outside program and polls it in short slices until it ends, passes its time limit or
 * sees its cancel flag set, reading its captured output between slices. A thread-local pointer,
 * set and restored by nested cancel scopes, supplies the flag when the caller passes none, so
 * scopes must end in the reverse order of their creation.
 */
#include "engine/execute_and_wait.h"

#include <stdexcept>

#include <QElapsedTimer>
#include <QProcess>

#include "engine/book_error.h"
#include "engine/limits.h"

namespace {

// The flag of the innermost TExecutionCancelScope of this thread.
thread_local const std::atomic<bool>* tScopeCancel = nullptr;

}  // namespace

TExecutionCancelScope::TExecutionCancelScope(const std::atomic<bool>* Cancel) : FPrevious(tScopeCancel) {
  tScopeCancel = Cancel;
}

TExecutionCancelScope::~TExecutionCancelScope() { tScopeCancel = FPrevious; }

TExecuteResult ExecuteAndWait(const QString& Program, const QStringList& Arguments, int TimeoutMs,
                              const std::atomic<bool>* Cancel, QString* ErrorText, QString* OutputText) {
  // An explicit flag wins over the scope's; with neither, only the time limit stops the run.
  if (!Cancel) Cancel = tScopeCancel;
  TExecuteResult result;
  QByteArray errors, output;
  QProcess process;
  process.setProgram(Program.trimmed());
  process.setArguments(Arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  // Channels nobody asked for go to the null device, so they never fill a pipe.
  if (!OutputText) process.setStandardOutputFile(QProcess::nullDevice());
  if (!ErrorText) process.setStandardErrorFile(QProcess::nullDevice());
  // Only the head of each output asked for is kept; the rest is read and dropped
  // so that the program never blocks on a full pipe.
  auto takeErrors = [&] {
    if (ErrorText) {
      const QByteArray chunk = process.readAllStandardError();
      // Once the kept bytes reach the cap, room is zero or less and further chunks are read but
      // dropped.
      const qsizetype room = kMaxErrorTextBytes - qsizetype(errors.size());
      if (room > 0) errors.append(chunk.left(room));
    }
    if (!OutputText) return;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype outRoom = kMaxErrorTextBytes - qsizetype(output.size());
    if (outRoom > 0) output.append(out.left(outRoom));
  };
  process.start(QIODevice::ReadOnly);
  if (!process.waitForStarted(-1)) {
    throw EBookError(
        QStringLiteral("Cannot start \"%1\": %2").arg(Program, process.errorString()));
  }
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // The slice is cut to the time left. Example: with 30 ms left and a longer poll slice, the
    // wait lasts 30 ms.
    int slice = kProcessPollMs;
    if (TimeoutMs > 0) {
      const qint64 left = TimeoutMs - clock.elapsed();
      if (left <= 0) {
        result.TimedOut = true;
        break;
      }
      if (left < slice) slice = int(left);
    }
    // The state check also counts a process that is already not running when waitForFinished
    // returns false.
    const bool ended = process.waitForFinished(slice) || process.state() == QProcess::NotRunning;
    takeErrors();
    if (ended) {
      // A crash leaves Finished false and ExitCode -1.
      result.Finished = process.exitStatus() == QProcess::NormalExit;
      result.ExitCode = result.Finished ? process.exitCode() : -1;
      if (ErrorText) *ErrorText = QString::fromLocal8Bit(errors).trimmed();
      if (OutputText) *OutputText = QString::fromLocal8Bit(output);
      return result;
    }
    // The flag is checked only between slices, so a cancel takes effect after at most one slice.
    if (Cancel && Cancel->load()) {
      result.Canceled = true;
      break;
    }
  }
  // The wait without limit reaps the killed process, and a last read collects what it wrote before
  // it died.
  process.kill();
  process.waitForFinished(-1);
  takeErrors();
  if (ErrorText) *ErrorText = QString::fromLocal8Bit(errors).trimmed();
  if (OutputText) *OutputText = QString::fromLocal8Bit(output);
  return result;
}
