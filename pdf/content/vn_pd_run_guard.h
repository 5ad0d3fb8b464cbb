#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the nested content runs of one page run share: the nesting depth,
// the content objects (and graphics states) in progress, and the operator
// count of the page run. The page run owns it; every graphics state of the
// run points at it, so that forms, patterns, soft masks and Type 3 glyphs
// run by the device find it again. A content run started without one owns
// one of its own.
namespace vnContentRun {

struct TRunContext {
  int Depth = 0;
  std::vector<const void*> InProgress;
  uint64_t Operators = 0;
  // While a page run lasts: decoded content of the streams run so far,
  // keyed by stream object (cleared when the page run ends, so no key
  // outlives its object).
  bool PageRun = false;
  std::map<const void*, std::shared_ptr<const std::string>> Data;
  uint64_t DataBytes = 0;  // the sizes of Data's strings
};

// Enters AKey into AContext for its lifetime unless the depth limit is reached or AKey
// is already in progress (then Entered is false and nothing is entered).
class TRunScope {
 public:
  TRunScope(TRunContext& AContext, const void* AKey);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;
  bool Entered() const { return FEntered; }

 private:
  TRunContext& FContext;
  bool FEntered = false;
};

bool InProgress(const TRunContext& AContext, const void* AKey);

}  // namespace vnContentRun
