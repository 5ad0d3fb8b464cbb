#pragma once

#include <functional>

#include <QHash>
#include <QString>

// The window's commands by the object name of the action that runs them;
// each controller adds its own.
using TCommandTable = QHash<QString, std::function<void()>>;
// Runs a command the way the window runs the user's commands: an error ends
// in the window's error report.
using TCommandRunner = std::function<void(const std::function<void()>&)>;
