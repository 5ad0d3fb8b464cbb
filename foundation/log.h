#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <QString>

#include "foundation/log_clock.h"

class TLogList;
class TLogThread;

// The program's one log. Any thread may write a line; lines are dropped
// while logging is off. Shared by reference count: the last holder's
// release destroys the log, which archives its files.
class ILog {
 public:
  virtual ~ILog() = default;
  // Records one line (formatted at once, on the calling thread).
  virtual void Log(const QString& msg) = 0;
  // Switches logging on or off.
  virtual void SetActive(bool bState) = 0;
};

// The log: a buffer of formatted lines and, while active, a writer thread
// (TLogThread) that puts them into dated files beside the base name
// `Filename` (".../Stripvault.log") and archives finished files into
// "Archives". Thread-safe. Never throws because of the file system.
class TLog : public ILog {
 public:
  TLog(const QString& Filename, bool Activate, int MaxLogSizeMb,
       std::shared_ptr<ILogClock> Clock = nullptr);
  // Logs "Logger destroying.", stops the writer after its last flush, then
  // archives the log files of the folder and prunes the archives.
  ~TLog() override;
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  void Log(const QString& msg) override;
  void SetActive(bool bState) override;
  // Writes the waiting lines now, on the calling thread (when active).
  void Dump();

  bool Active() const;
  // The file being written, or empty while inactive.
  QString CurrentFileName() const;
  // Bytes waiting in the buffer.
  int64_t BufferSize() const;
  // Caps the buffer (it only fills while files cannot be written).
  void SetMaxBufferSize(int64_t bytes);

 private:
  void StartWriter();
  void StopWriter();

  QString FFilename;
  std::unique_ptr<TLogList> FList;
  std::unique_ptr<TLogThread> FLogThread;  // absent while inactive
  bool FActive = false;
  int32_t FMaxLogSizeMb;
  std::shared_ptr<ILogClock> FClock;
  mutable std::mutex FStateLock;            // guards FActive and FLogThread
};

// Creates the log; the caller and everyone it hands the pointer to share it.
std::shared_ptr<ILog> CreateLog(const QString& Filename, bool Activate, int MaxLogSizeMb,
                                std::shared_ptr<ILogClock> Clock = nullptr);
