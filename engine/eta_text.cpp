#include "engine/eta_text.h"

#include <algorithm>

namespace {
QString Two(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

QString EtaText(const QString& ETA, const QString& Calculating, int64_t Done, int64_t Total, int64_t ElapsedMs) {
  if (Total <= 0 || Done <= 0 || double(Done) * 100.0 / double(Total) < 5.0) return ETA + Calculating;
  // 64-bit arithmetic: a long run's milliseconds times the items left would
  // overflow 32 bits. Whole milliseconds per item, as the estimate has
  // always been computed.
  const int64_t elapsed = std::clamp<int64_t>(ElapsedMs, 0, INT32_MAX);
  const int64_t secs = std::max<int64_t>(0, elapsed / Done * (Total - Done) / 1000);
  const QString head = ETA + QLatin1Char(' ');
  if (secs >= 3600)
    return head + Two(secs / 3600) + QLatin1Char(':') + Two(secs / 60 % 60) + QLatin1Char(':') + Two(secs % 60);
  if (secs >= 60) return head + Two(secs / 60) + QLatin1Char(':') + Two(secs % 60);
  return head + Two(secs) + QStringLiteral(" sec");
}
