#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QString>
#include <QStringList>

#include "foundation/types.h"

enum TSearchFileOption : uint8_t {
  sfoRecurse = 0,  // search for files in all subfolders too
  sfoNoFiles = 1,  // report no files
  sfoFolders = 2,  // report the folders directly inside the searched folder
};

// A set of TSearchFileOption in one byte, bit n = ordinal n.
class TSearchFileOptions {
 public:
  constexpr TSearchFileOptions() = default;
  constexpr TSearchFileOptions(std::initializer_list<TSearchFileOption> options) {
    for (TSearchFileOption o : options) FBits = uint8_t(FBits | (1u << o));
  }
  constexpr bool Contains(TSearchFileOption o) const { return (FBits >> o) & 1u; }
  constexpr uint8_t Bits() const { return FBits; }

 private:
  uint8_t FBits = 0;
};

// One folder (IsFolder true) or file found. Runs on the main thread.
using TFoundFileCallback = std::function<void(const QString& Filename, bool IsFolder)>;
// The search has ended. Runs on the main thread.
using TNotifyEvent = std::function<void(QObject* Sender)>;
// Looks at one file on the search thread before the file is reported, so
// that work that reads the file stays off the main thread. Must be
// thread-safe.
using TFileCheck = std::function<void(const QString& Filename)>;

// Scans a folder on a thread of its own and hands every folder and file it
// finds to the main thread, one at a time, waiting for each call to return.
//
// Order: the folders directly inside the searched folder (with sfoFolders),
// then the files that match a mask (unless sfoNoFiles): in each folder its
// files, then its subfolders (with sfoRecurse), each sorted by name. The
// whole list is made before the first item is reported.
// Symbolic links to folders are not followed; a subfolder that cannot be
// read is skipped and listed in SkippedFolders(). When the searched folder
// itself cannot be read, nothing is reported and FatalMessage() says why.
//
// Create it on the main thread, which must run an event loop: the calls
// reach it as queued events. The creator owns the object; destroying it asks
// the thread to stop and joins it. No callback runs after Terminate().
// A callback must not destroy the object it is called by: release it later,
// from a queued call, once the end callback has returned.
class TThreadSearchFiles : public QObject {
 public:
  TThreadSearchFiles(const QString& Path, const QString& Masks, TFoundFileCallback CallBack,
                     TNotifyEvent OnTerminate, TProgressEvent OnProgress, const QString& str_scanning,
                     TSearchFileOptions Options, TFileCheck Check = {});
  ~TThreadSearchFiles() override;
  TThreadSearchFiles(const TThreadSearchFiles&) = delete;
  TThreadSearchFiles& operator=(const TThreadSearchFiles&) = delete;

  // Asks the thread to stop before its next item. Any thread may call it.
  void Terminate();
  bool Terminated() const { return FThread.get_stop_token().stop_requested(); }
  // Waits until the thread body has ended. Call it from the creator's
  // thread; it never deadlocks against a call waiting for the main thread.
  void WaitFor();
  // True once the thread body has ended.
  bool Finished() const { return FFinished.load(); }

  // Why the searched folder could not be listed; empty when it could.
  // Valid once Finished() is true.
  QString FatalMessage() const;
  // Subfolders that could not be read and were skipped, in the order met.
  QStringList SkippedFolders() const;

  // Test hook: matches a file name against one mask ("*" any run, "?" one
  // character, letters without regard to case).
  static bool MatchesMask(const QString& Name, const QString& Mask);

 private:
  void Execute(std::stop_token Stop);
  // Runs fn on the main thread and waits for it (or for Terminate()).
  void RunOnMain(std::function<void()> fn);
  void Progress(int32_t pos, int32_t max, const QString& msg);
  void Pause();
  void ListFiles(const QString& folder, const QStringList& masks, int depth, QStringList* out);

  QString FPath;
  QString FMasks;
  QString Fstr_scanning;
  TFoundFileCallback FCallBack;
  TProgressEvent FOnProgress;
  TSearchFileOptions FOptions;
  TNotifyEvent FOnTerminate;
  TFileCheck FCheck;
  int32_t FProgressID = 0;

  std::atomic<bool> FFinished{false};
  mutable std::mutex FLock;           // guards the fields below and the waits
  std::condition_variable_any FWake;  // main-thread call done (Terminate() wakes it too)
  std::stop_token FStop;              // the thread's own; set and read on it
  uint64_t FCallsDone = 0;
  QString FFatalMessage;
  QStringList FSkippedFolders;
  std::jthread FThread;               // last: starts once the rest is set
};

// Creates and starts a search; the caller owns the result.
std::unique_ptr<TThreadSearchFiles> StartSearchFiles(const QString& Path, const QString& Masks,
                                                     TFoundFileCallback CallBack, TNotifyEvent OnTerminate,
                                                     TProgressEvent OnProgress, const QString& str_scanning,
                                                     TSearchFileOptions Options, TFileCheck Check = {});
