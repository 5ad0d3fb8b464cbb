#pragma once

// Shared helpers of the engine tests: a QCoreApplication, a log that keeps
// its lines, scratch folders, small images and books, and checks of written
// books with outside tools.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "foundation/log.h"

// Keeps every line; thread-safe.
class TMemoryLog : public ILog {
 public:
  void Log(const QString& msg) override {
    std::lock_guard<std::mutex> lock(FLock);
    FLines.append(msg);
  }
  void SetActive(bool) override {}
  QStringList Lines() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLines;
  }
  bool Contains(const QString& part) const {
    for (const QString& l : Lines())
      if (l.contains(part)) return true;
    return false;
  }

 private:
  mutable std::mutex FLock;
  QStringList FLines;
};

void EnsureCoreApplication();
// Runs the event loop until done() or the timeout; the last answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// A scratch folder for one test, with helpers.
class TScratch {
 public:
  TScratch();
  QString Path(const QString& name) const { return FDir.path() + QLatin1Char('/') + name; }
  QString Root() const { return FDir.path(); }
  void Write(const QString& name, const QByteArray& data) const;
  QStringList Files() const;  // names directly in the folder, sorted

 private:
  QTemporaryDir FDir;
};

// A w x h image filled with a colour derived from seed, with a mark in one
// corner so that orientation shows.
QImage TestImage(int w, int h, int seed);
QByteArray PngBytes(const QImage& image);
QByteArray JpegBytes(const QImage& image);
QByteArray BmpBytes(const QImage& image);
// WebP data made through FreeImage (no outside tool).
QByteArray WebpBytes(const QImage& image);

// Writes a ZIP book with `pages` WebP pages named by the converter's rule
// (digits of the page count) and optional extra entries at the end; the
// comment of converted books unless `comment` says otherwise.
void MakeBook(const QString& file, int pages, const QStringList& extraNames = {},
              const QString& comment = QStringLiteral("<default>"), int firstSeed = 0);

// The seed encoded in page data made by MakeBook (colour of the centre),
// or -1.
int PageSeed(const QByteArray& webp);

// Names of the entries of a ZIP file, in order.
QStringList EntryNames(const QString& file);

// Runs a program, returns its exit code (-1 when it could not run) and
// its output.
int RunTool(const QString& program, const QStringList& args, QByteArray* output = nullptr);
bool HaveTool(const QString& program);

// Checks a written book with unzip -t, Python's zipfile (pages stored,
// metadata deflated after the pages, the comment) and dwebp on each WebP
// page. Returns an empty string when all is well, else what failed.
QString CheckBookWithTools(const QString& file);
