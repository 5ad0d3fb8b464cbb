#pragma once

// One undo step of a book: what an edit changed and the page data needed to
// put it back. Streams()[k] is the saved content of page Indexes()[k]; the
// two always have the same length for opReplace and opDelete (only pages
// whose content was saved are listed), and Streams() is empty for opAdd.
// A step may instead be a group: the steps of the edits that one user
// action made (a split is a replacement and an insertion), the most recent
// first, undone together; a group has no indexes and no streams of its own.
// Owned by the book's undo list. Not thread-safe.

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>

#include "foundation/types.h"

class TUndoObject {
 public:
  TUndoObject(std::vector<int32_t> Indexes, TOperation Operation, std::vector<QByteArray> Streams)
      : FIndexes(std::move(Indexes)), FOperation(Operation), FStreams(std::move(Streams)) {}
  // A group of steps, the most recent first (at least one).
  explicit TUndoObject(std::vector<std::unique_ptr<TUndoObject>> Steps)
      : FOperation(Steps.front()->Operation()), FSteps(std::move(Steps)) {}

  const std::vector<int32_t>& Indexes() const { return FIndexes; }
  // For a group: the operation of its most recent step.
  TOperation Operation() const { return FOperation; }
  const std::vector<QByteArray>& Streams() const { return FStreams; }

  bool IsGroup() const { return !FSteps.empty(); }
  // The steps of a group, the most recent first; empty for a plain step.
  const std::vector<std::unique_ptr<TUndoObject>>& Steps() const { return FSteps; }
  // Drops the most recent step of a group once it has been undone.
  void DropFirstStep() {
    if (!FSteps.empty()) FSteps.erase(FSteps.begin());
  }

 private:
  std::vector<int32_t> FIndexes;
  TOperation FOperation;
  std::vector<QByteArray> FStreams;  // aligned with FIndexes (see above)
  std::vector<std::unique_ptr<TUndoObject>> FSteps;
};
