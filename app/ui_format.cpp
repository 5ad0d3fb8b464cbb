/*
 * Scans the format once, copying each character and replacing each "%s" or "%d" with the next
 * argument in turn.
 */
#include "app/ui_format.h"

QString UiFormat(const QString& Format, const QVariantList& Args) {
  QString out;
  out.reserve(Format.size() + 32);
  qsizetype next = 0;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    const QChar c = Format[i];
    if (c != QLatin1Char('%') || i + 1 >= Format.size()) {
      out += c;
      continue;
    }
    const QChar k = Format[i + 1];
    if (k == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
    } else if ((k == QLatin1Char('s') || k == QLatin1Char('d')) && next < Args.size()) {
      const QVariant& v = Args[next++];
      out += k == QLatin1Char('d') ? QString::number(v.toLongLong()) : v.toString();
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}
