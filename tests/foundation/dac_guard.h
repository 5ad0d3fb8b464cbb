#pragma once

// Makes file permission bits count for the calling thread even when the
// tests run as root: drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from
// the thread's effective capabilities (threads started afterwards inherit
// that) and raises them again on destruction. Without root nothing changes.
class DacGuard {
 public:
  DacGuard();
  ~DacGuard();
  DacGuard(const DacGuard&) = delete;
  DacGuard& operator=(const DacGuard&) = delete;

  // True when permission bits now apply to this thread.
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  bool FDropped = false;
  unsigned FSavedEffective = 0;
};
