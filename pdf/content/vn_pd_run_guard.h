#pragma once

#include <cstdint>
#include <vector>

// What nested content runs on one thread share: the nesting depth, the
// content objects (and graphics states) in progress, and the operator
// count of the page run.
namespace vnContentRun {

struct TRunContext {
  int Depth = 0;
  std::vector<const void*> InProgress;
  uint64_t Operators = 0;
};

TRunContext& Context();

// Enters AKey for its lifetime unless the depth limit is reached or AKey
// is already in progress (then Entered is false and nothing is entered).
class TRunScope {
 public:
  explicit TRunScope(const void* AKey);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;
  bool Entered() const { return FEntered; }

 private:
  bool FEntered = false;
};

bool InProgress(const void* AKey);

}  // namespace vnContentRun
