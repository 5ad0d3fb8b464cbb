#pragma once

// Root of the toolkit's classes. Carries nothing; it gives every toolkit
// object a virtual destructor so that any of them may be held by its root.
class TvnObject {
 public:
  TvnObject() = default;
  TvnObject(const TvnObject&) = default;
  TvnObject& operator=(const TvnObject&) = default;
  virtual ~TvnObject() = default;
};
