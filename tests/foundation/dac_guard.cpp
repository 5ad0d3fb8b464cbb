/*
 * When running as root, lowers the calling thread's file-permission override capabilities for the
 * guard's lifetime and puts them back in the destructor; for other users it changes nothing.
 * FActive tells whether permission checks will apply, and FDropped whether there is anything to
 * restore.
 */
#include "foundation/dac_guard.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Both bits lie below 32, so they sit in the first of the two capability words.
constexpr unsigned kDacBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCaps(__user_cap_data_struct (&data)[2]) {
  // Version 3 uses two 32-bit data words, and pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

DacGuard::DacGuard() {
  if (::geteuid() != 0) {
    FActive = true;
    return;
  }
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  FSavedEffective = data[0].effective;
  data[0].effective &= ~kDacBits;
  // If reading or setting fails, the guard stays inactive and the destructor changes nothing.
  if (!SetCaps(data)) return;
  FDropped = true;
  FActive = true;
}

DacGuard::~DacGuard() {
  if (!FDropped) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  data[0].effective = FSavedEffective;
  SetCaps(data);
}
