#pragma once

#include <cstdint>

#include <QString>

// The estimate of the time left that the progress strips show: ETA, a
// blank and "ss sec", "mm:ss" or "hh:mm:ss", computed from the time the
// first Done of Total items took. Before 5 % of the items are done the
// estimate would be noise: ETA followed by Calculating. Pure; any thread.
QString EtaText(const QString& ETA, const QString& Calculating, int64_t Done, int64_t Total, int64_t ElapsedMs);
