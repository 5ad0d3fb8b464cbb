#pragma once

// Test helpers that change process-wide state for the life of an object:
// an environment variable, the working folder.

#include <QByteArray>
#include <QDir>
#include <QString>

// Sets an environment variable (a null value unsets it) for the life of the
// object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name)) {
    FOld = qgetenv(name);
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  ~ScopedEnv() {
    if (FHad) qputenv(FName, FOld);
    else qunsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  bool FHad;
  QByteArray FOld;
};

// Makes Folder the working folder for the life of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const QString& Folder) : FOld(QDir::currentPath()) { QDir::setCurrent(Folder); }
  ~ScopedCurrentDir() { QDir::setCurrent(FOld); }
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  QString FOld;
};
