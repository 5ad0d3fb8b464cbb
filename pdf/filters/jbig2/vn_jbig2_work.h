// The work budget of JBIG2 decoding. Small JBIG2 data can ask for a great
// deal of work (a halftone region that draws its patterns over a large
// area, a region of millions of pixels coded in a few bytes, the same image
// drawn many times), so decoding is charged in work units, about one
// arithmetic-decoder decision each: decisions, pixels of MMR and copied
// rows, bytes combined by blits, bytes of bitmaps made. Each image's decode
// opens a scope with kMaxImageWork; a page run opens one with kMaxPageWork
// around all of its images. Charging passes every scope open on the thread;
// the first that runs out ends the decode with a TvnJBIG2Exception.
#pragma once

#include <cstdint>

namespace jbig2 {

class TvnWorkScope {
 public:
  // Opens a scope of ALimit units on this thread, inside those already open.
  // AWhat names it in the error ("image", "page").
  TvnWorkScope(uint64_t ALimit, const char* AWhat);
  ~TvnWorkScope();
  TvnWorkScope(const TvnWorkScope&) = delete;
  TvnWorkScope& operator=(const TvnWorkScope&) = delete;

  uint64_t Used() const { return FUsed; }
  // Whether a scope with this name is open on the thread.
  static bool IsOpen(const char* AWhat);

 private:
  friend void ChargeWork(uint64_t AUnits);
  friend void AddWork(uint64_t AUnits) noexcept;
// Adds AUnits without checking (for destructors); the next ChargeWork
// throws when a scope has run out.
void AddWork(uint64_t AUnits) noexcept;
  TvnWorkScope* FOuter;
  uint64_t FLimit;
  uint64_t FUsed = 0;
  const char* FWhat;
};

// Adds AUnits to every open scope; throws TvnJBIG2Exception when one passes
// its limit (that scope stays spent: later charges throw again). Nothing
// happens without an open scope.
void ChargeWork(uint64_t AUnits);
// Adds AUnits without checking (for destructors); the next ChargeWork
// throws when a scope has run out.
void AddWork(uint64_t AUnits) noexcept;

}  // namespace jbig2
