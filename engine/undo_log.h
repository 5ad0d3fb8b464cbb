#pragma once

// The undo steps of one book, the most recent first, and the grouping of
// the steps that one user action makes into one step (a split is a
// replacement and an insertion). Owned by the book's page edits
// (TPageEdits); main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/undo_object.h"

class TUndoLog {
 public:
  bool Empty() const { return FSteps.empty(); }
  int Count() const { return int(FSteps.size()); }
  // The step Undo reverts next; null when there is none.
  const TUndoObject* Head() const { return FSteps.empty() ? nullptr : FSteps.front().get(); }
  TUndoObject& Front() { return *FSteps.front(); }

  // Records the step of an edit that is done.
  void Record(std::unique_ptr<TUndoObject> Step);
  // Drops the step that has been undone.
  void DropHead();
  // Forgets every step (another book was opened); an open group starts afresh.
  void Clear();

  // The steps recorded between BeginGroup and the matching EndGroup become
  // one step (groups may nest; the outermost one counts). TUndoGroup pairs
  // the two calls.
  void BeginGroup();
  void EndGroup();

  // True while a step is undone: its edits record no steps of their own.
  bool Undoing() const { return FUndoing; }
  void SetUndoing(bool Value) { FUndoing = Value; }

 private:
  std::vector<std::unique_ptr<TUndoObject>> FSteps;  // most recent first
  bool FUndoing = false;
  int FGroupDepth = 0;
  size_t FGroupBase = 0;  // FSteps.size() when the outermost group began
};

// Makes the edits of one user action a single undo step for the life of the
// scope, also when an edit throws.
class TUndoGroup {
 public:
  explicit TUndoGroup(TUndoLog& Log) : FLog(Log) { FLog.BeginGroup(); }
  ~TUndoGroup() { FLog.EndGroup(); }
  TUndoGroup(const TUndoGroup&) = delete;
  TUndoGroup& operator=(const TUndoGroup&) = delete;

 private:
  TUndoLog& FLog;
};
