#pragma once

// Readers against a FIFO: opening one waits for a writer, for ever when
// none comes. ReadsPromptly runs a read on a thread of its own and waits
// for it with a generous limit; a read still waiting then fails the test,
// and LetReadersGo releases it, so that a reader that waits never holds up
// the test run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <thread>

#include <QFile>
#include <QString>
#include <QStringList>

// What came of ARead: the message of what it raised, or "<no error>".
inline QString MessageOf(const std::function<void()>& ARead) {
  try {
    ARead();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no error>");
}

// Makes a FIFO at APath; false when it cannot.
inline bool MakeFifo(const QString& APath) { return ::mkfifo(QFile::encodeName(APath).constData(), 0644) == 0; }

inline bool IsFifo(const QString& APath) {
  struct stat st {};
  return ::lstat(QFile::encodeName(APath).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Opens the FIFOs from the writing side and closes them again until ADone
// answers true: a reader waiting in its open goes on, and its read meets
// the end.
inline void LetReadersGo(const QStringList& AFifos, const std::function<bool()>& ADone) {
  while (!ADone()) {
    for (const QString& fifo : AFifos) {
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
}

// True when ARead ends within ALimit.
inline bool ReadsPromptly(const QStringList& AFifos, const std::function<void()>& ARead,
                          std::chrono::milliseconds ALimit = std::chrono::seconds(10)) {
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  std::thread reader([&] {
    try {
      ARead();
    } catch (...) {
      // The case looks at what the read raised; here only its end counts.
    }
    done.set_value();
  });
  const bool prompt = ended.wait_for(ALimit) == std::future_status::ready;
  LetReadersGo(AFifos, [&] { return ended.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready; });
  reader.join();
  return prompt;
}
