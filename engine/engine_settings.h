#pragma once

// The settings the book engine works with, handed around as values: the
// conversion service gives them to its threads, the window to its books.

#include <mutex>

#include <QString>

struct TEngineSettings {
  QString CwebpParams = QStringLiteral("-q 75");  // cwebp's options for every page
  bool CleanFilenames = false;                    // new books get cleaned names
};

// One settings value read by several threads and replaced by its owner;
// readers take a copy.
class TSharedEngineSettings {
 public:
  TEngineSettings Get() const {
    std::lock_guard lock(FLock);
    return FValue;
  }
  void Set(const TEngineSettings& Value) {
    std::lock_guard lock(FLock);
    FValue = Value;
  }

 private:
  mutable std::mutex FLock;
  TEngineSettings FValue;
};
