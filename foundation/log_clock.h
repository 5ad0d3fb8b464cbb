#pragma once

#include <memory>

#include <QDateTime>

// Where the log takes the time from: the local time of the system, or a
// clock a test sets. Implementations must be thread-safe.
class ILogClock {
 public:
  virtual ~ILogClock() = default;
  virtual QDateTime Now() const = 0;
};

// The system's local time.
std::shared_ptr<ILogClock> SystemLogClock();
