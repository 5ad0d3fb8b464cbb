/*
 * Turns messages into log lines and holds them as UTF-8 bytes in a capped buffer until a flush
 * appends them to a file. Every member of TLogList takes the one lock. When a new line would pass
 * the cap, Add drops whole lines from the head and replaces the single notice line with a new
 * count. Flush writes the notice before the buffer and clears both only when the whole write has
 * succeeded.
 */
#include "foundation/log_list.h"

#include <unistd.h>

#include <algorithm>

#include <QFile>

namespace {

const QByteArray kEol = "\r\n";

}  // namespace

QString FormatLogLine(const QDateTime& time, int64_t threadId, const QString& msg) {
  return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QStringLiteral(" Thread ID : ") +
         QStringLiteral("%1").arg(threadId, 6, 10, QLatin1Char('0')) + QStringLiteral(" : ") + msg;
}

void TLogList::Add(const QString& line, const QDateTime& now) {
  const QByteArray bytes = line.toUtf8() + kEol;
  std::lock_guard<std::mutex> lock(FLock);
  if (FBuffer.size() + bytes.size() > FMaxSize) {
    // Drop whole lines from the head until the new one fits; a line larger
    // than the whole buffer replaces everything.
    qsizetype cut = 0;
    // Example: cap 1024, ten 100-byte lines waiting and a 100-byte line coming in. One cut gives
    // 900 + 100 ≤ 1024, so one line goes. FDropped keeps counting across Adds until a flush
    // succeeds.
    while (cut < FBuffer.size() && FBuffer.size() - cut + bytes.size() > FMaxSize) {
      const qsizetype eol = FBuffer.indexOf('\n', cut);
      cut = eol < 0 ? FBuffer.size() : eol + 1;
      ++FDropped;
    }
    FBuffer.remove(0, cut);
    FNotice = FormatLogLine(now, ::gettid(),
                            QStringLiteral("Log buffer full: %1 older lines dropped.").arg(FDropped))
                  .toUtf8() +
              kEol;
  }
  FBuffer += bytes;
}

int64_t TLogList::Size() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FNotice.size() + FBuffer.size();
}

bool TLogList::Flush(QFile& file) {
  std::lock_guard<std::mutex> lock(FLock);
  if (FBuffer.isEmpty() && FNotice.isEmpty()) return true;
  const qint64 end = file.size();
  if (!file.seek(end)) return false;
  const QByteArray data = FNotice + FBuffer;
  if (file.write(data) != data.size() || !file.flush()) {
    // Take back what went in part, so the next flush writes it whole once.
    file.resize(end);
    return false;
  }
  FBuffer.clear();
  FNotice.clear();
  FDropped = 0;
  return true;
}

int64_t TLogList::MaxSize() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FMaxSize;
}

void TLogList::SetMaxSize(int64_t bytes) {
  std::lock_guard<std::mutex> lock(FLock);
  // The floor is 1024 bytes, so SetMaxSize(0) gives 1024. A smaller cap trims nothing until the
  // next Add.
  FMaxSize = std::max<int64_t>(bytes, 1024);
}
