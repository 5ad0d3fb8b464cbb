#include "app/language_files.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/app_folders.h"

QString LanguageFileName(const QString& ClassName, const QString& Abbrev) {
  const QString name = ClassName + QLatin1Char('.') + Abbrev + QStringLiteral(".xml");
  const QString user = ConfigFolder() + QLatin1Char('/') + name;
  if (QFileInfo(user).isFile()) return user;
  // The install layout: <prefix>/bin/stripvault and <prefix>/share/stripvault/.
  const QString shared =
      QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/stripvault/") + name);
  if (QFileInfo(shared).isFile()) return shared;
  return user;
}
