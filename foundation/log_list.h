#pragma once

#include <cstdint>
#include <mutex>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QFile;

// One log line without its line end: the local time
// ("yyyy-MM-dd hh:mm:ss.zzz"), " Thread ID : ", the thread id with at least
// six digits (leading zeros), " : " and the message.
QString FormatLogLine(const QDateTime& time, int64_t threadId, const QString& msg);

// The waiting lines of the log: UTF-8 text without signature, each line
// ended by CR LF, guarded by one lock. Thread-safe.
//
// While the file cannot be written the buffer would grow without end; past
// MaxSize() the oldest lines are dropped and one line at the head of the
// next flush tells how many.
class TLogList {
 public:
  static constexpr int64_t kDefaultMaxSize = 8 * 1024 * 1024;

  TLogList() = default;
  TLogList(const TLogList&) = delete;
  TLogList& operator=(const TLogList&) = delete;

  // Appends a formatted line (the line end is added). `now` dates the
  // notice written when older lines must be dropped.
  void Add(const QString& line, const QDateTime& now);
  // Bytes waiting, the notice of dropped lines included.
  int64_t Size() const;
  // Writes every waiting line at the end of `file` and empties the buffer;
  // on a failed write the buffer stays as it was and false is returned.
  // The lock is held for the whole write.
  bool Flush(QFile& file);

  int64_t MaxSize() const;
  void SetMaxSize(int64_t bytes);

 private:
  mutable std::mutex FLock;
  QByteArray FBuffer;            // whole lines only
  int64_t FMaxSize = kDefaultMaxSize;
  int64_t FDropped = 0;          // lines dropped since the last flush
  QByteArray FNotice;            // the line telling about them, or empty
};
