#pragma once

// One undo step of a book: what an edit changed and the page data needed to
// put it back. Streams()[k] is the saved content of page Indexes()[k]; the
// two always have the same length for opReplace and opDelete (only pages
// whose content was saved are listed), and Streams() is empty for opAdd.
// Owned by the book's undo list. Not thread-safe.

#include <cstdint>
#include <vector>

#include <QByteArray>

#include "foundation/types.h"

class TUndoObject {
 public:
  TUndoObject(std::vector<int32_t> Indexes, TOperation Operation, std::vector<QByteArray> Streams)
      : FIndexes(std::move(Indexes)), FOperation(Operation), FStreams(std::move(Streams)) {}

  const std::vector<int32_t>& Indexes() const { return FIndexes; }
  TOperation Operation() const { return FOperation; }
  const std::vector<QByteArray>& Streams() const { return FStreams; }

 private:
  std::vector<int32_t> FIndexes;
  TOperation FOperation;
  std::vector<QByteArray> FStreams;  // aligned with FIndexes (see above)
};
