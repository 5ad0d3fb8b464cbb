#pragma once

#include <cstdint>

// Named caps of the document component.

// Rounds of the password handler for one load. A handler that keeps
// answering a wrong password with "go on" (a script, a stuck prompt) would
// otherwise re-read the file for ever; people give up long before this.
constexpr int32_t kMaxPasswordTries = 16;
