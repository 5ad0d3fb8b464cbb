#pragma once

#include <unordered_set>

class TvnPDBaseObject;

// Bounds the nesting of objects built from other objects (colour spaces
// over colour spaces, stitching functions over functions): a depth limit
// and the set of objects being built, so that a file whose colour space or
// function refers to itself ends in "no object" instead of a stack
// overflow. One guard per top-level build; not thread-safe.
class TvnBuildGuard {
 public:
  explicit TvnBuildGuard(int AMaxDepth) : FMaxDepth(AMaxDepth) {}

  // Enters AObject; false when the depth is used up or AObject is already
  // being built (then nothing is entered).
  bool Enter(const TvnPDBaseObject* AObject) {
    if (FDepth >= FMaxDepth) return false;
    if (AObject && !FInProgress.insert(AObject).second) return false;
    ++FDepth;
    return true;
  }
  void Leave(const TvnPDBaseObject* AObject) {
    --FDepth;
    if (AObject) FInProgress.erase(AObject);
  }

 private:
  int FMaxDepth;
  int FDepth = 0;
  std::unordered_set<const TvnPDBaseObject*> FInProgress;
};

// Enter in the constructor, Leave in the destructor when entered.
class TvnBuildScope {
 public:
  TvnBuildScope(TvnBuildGuard& AGuard, const TvnPDBaseObject* AObject)
      : FGuard(AGuard), FObject(AObject), FEntered(AGuard.Enter(AObject)) {}
  ~TvnBuildScope() {
    if (FEntered) FGuard.Leave(FObject);
  }
  TvnBuildScope(const TvnBuildScope&) = delete;
  TvnBuildScope& operator=(const TvnBuildScope&) = delete;
  explicit operator bool() const { return FEntered; }

 private:
  TvnBuildGuard& FGuard;
  const TvnPDBaseObject* FObject;
  bool FEntered;
};
