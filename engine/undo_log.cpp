/*
 * Keeps undo steps newest first at the front of the vector, and folds the steps recorded inside
 * the outermost BeginGroup and EndGroup pair into one group step.
 */
#include "engine/undo_log.h"

void TUndoLog::Record(std::unique_ptr<TUndoObject> Step) { FSteps.insert(FSteps.begin(), std::move(Step)); }

void TUndoLog::DropHead() {
  if (!FSteps.empty()) FSteps.erase(FSteps.begin());
}

void TUndoLog::Clear() {
  FSteps.clear();
  FGroupBase = 0;
}

void TUndoLog::BeginGroup() {
  // Only the outermost begin records the size; nested begins just deepen the count.
  if (FGroupDepth++ == 0) FGroupBase = FSteps.size();
}

void TUndoLog::EndGroup() {
  if (FGroupDepth == 0 || --FGroupDepth > 0) return;
  // Opening another book empties the list: then there is nothing to join.
  if (FSteps.size() < FGroupBase + 2) return;
  // Steps go in at the front, so those added since BeginGroup are the first entries, already
  // newest first as a group step expects.
  const size_t added = FSteps.size() - FGroupBase;
  std::vector<std::unique_ptr<TUndoObject>> steps;
  steps.reserve(added);
  for (size_t k = 0; k < added; ++k) steps.push_back(std::move(FSteps[k]));
  FSteps.erase(FSteps.begin(), FSteps.begin() + std::ptrdiff_t(added));
  FSteps.insert(FSteps.begin(), std::make_unique<TUndoObject>(std::move(steps)));
}
