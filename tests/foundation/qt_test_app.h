#pragma once

#include <functional>

// Makes sure a QCoreApplication exists for tests that need an event loop.
void EnsureCoreApplication();

// Runs the event loop until `done` answers true or `timeoutMs` passes;
// returns the last answer of `done`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the event loop for `ms` milliseconds.
void PumpFor(int ms);
