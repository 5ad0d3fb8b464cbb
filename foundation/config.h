#pragma once

#include <memory>

#include <QRect>
#include <QString>
#include <QStringList>

#include "foundation/types.h"

// The window whose placement the settings keep. The main window implements
// it; the settings read and change it through these calls only.
class IFormPlacement {
 public:
  virtual ~IFormPlacement() = default;
  // The normal (not maximized) bounds, in pixels.
  virtual QRect Bounds() const = 0;
  virtual void SetBounds(const QRect& bounds) = 0;
  virtual bool IsMaximized() const = 0;
  virtual void Maximize() = 0;
};

// The program's options, read from and written to the settings file
// (section "Config") with the window placement (section "<user>-Positions").
// A plain value object; not thread-safe. Load gives the caller a new object.
class TConfig {
 public:
  bool LogToFile = false;
  bool HighPerf = true;
  bool ShowStats = false;
  bool WatchFS = true;
  bool ShowConvResult = false;
  bool CleanFilenames = false;
  bool Moveoriginaltotrash = false;
  bool AutoConvertPdf = false;
  QString TempPath;        // empty: the system's temporary folder
  QString DefaultPath;     // empty: no root folder at start
  QString CwebpParameters = QStringLiteral("-q 75");
  TStampView StampView = tsvVert;
  int QueueSize = 2;       // always 1..3 after Load

  // The section of the window placement: the user name + "-Positions".
  static QString GetPositionString();

  // Reads the ini file `Filename` (a missing file gives every default) and,
  // when `aForm` is given, places the form where it was last left. Values
  // out of range load as their defaults: `QueueSize` outside 1..3, a
  // `StampView` that is no orientation, a `TempPath` that is not an existing
  // writable folder, a `DefaultPath` that is not an existing folder.
  static std::unique_ptr<TConfig> Load(const QString& Filename, IFormPlacement* aForm);

  // Writes the placement of `aForm` (when given) and the options into the
  // ini file, each value at once. Throws EIniFileException when the file
  // cannot be written.
  void Save(const QString& Filename, IFormPlacement* aForm) const;

  // The encoder parameters split into separate arguments the way a shell
  // would split them (quotes group, nothing is expanded); they are meant for
  // a process started with an argument list, never for a shell.
  QStringList CwebpArguments() const;
};
