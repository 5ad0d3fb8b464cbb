/*
 * Keeps a per-thread chain of nested work scopes; ChargeWork adds units to every scope in the
 * chain and throws at the first one over its limit.
 */
#include "pdf/filters/jbig2/vn_jbig2_work.h"

#include <cstring>
#include <string>

#include "pdf/filters/jbig2/vn_jbig2_exception.h"

namespace jbig2 {

namespace {

// Scopes link outward through FOuter, so they must close in the reverse order of opening.
thread_local TvnWorkScope* tInnermost = nullptr;

}  // namespace

TvnWorkScope::TvnWorkScope(uint64_t ALimit, const char* AWhat) : FOuter(tInnermost), FLimit(ALimit), FWhat(AWhat) {
  tInnermost = this;
}

TvnWorkScope::~TvnWorkScope() { tInnermost = FOuter; }

bool TvnWorkScope::IsOpen(const char* AWhat) {
  for (const TvnWorkScope* s = tInnermost; s; s = s->FOuter)
    if (std::strcmp(s->FWhat, AWhat) == 0) return true;
  return false;
}

void AddWork(uint64_t AUnits) noexcept {
  for (TvnWorkScope* s = tInnermost; s; s = s->FOuter)
    s->FUsed = s->FUsed > UINT64_MAX - AUnits ? UINT64_MAX : s->FUsed + AUnits;
}

void ChargeWork(uint64_t AUnits) {
  AddWork(AUnits);
  // Checks from the innermost scope outward, so the message names the innermost scope that ran
  // out.
  for (TvnWorkScope* s = tInnermost; s; s = s->FOuter) {
    if (s->FUsed > s->FLimit)
      Fail("JBIG2: too much decoding work for one " + std::string(s->FWhat) + " (more than " +
           std::to_string(s->FLimit) + " units)");
  }
}

}  // namespace jbig2
