#pragma once

#include <QString>

// Where the program keeps its files.
//
// Portable mode: when a writable "Stripvault.ini" lies beside the executable,
// settings and logs live beside the program. Otherwise the settings live in
// $XDG_CONFIG_HOME/stripvault/ (default ~/.config/stripvault/) and the logs
// in $XDG_STATE_HOME/stripvault/ (default ~/.local/state/stripvault/).
// STRIPVAULT_CONFIG_DIR, when set and not empty, names the settings folder
// whatever the mode.
//
// The functions only compute paths; they create nothing. All are
// thread-safe (they read the environment and the file system only).

// The folder holding the running executable, without a trailing slash.
QString ProgramFolder();

// True when a writable "Stripvault.ini" lies beside the executable.
bool IsPortableMode();

// The settings folder (see above), without a trailing slash.
QString ConfigFolder();

// The folder of the log files, without a trailing slash. Their archives go
// into its subfolder "Archives".
QString LogFolder();

// The settings file: ConfigFolder() + "/Stripvault.ini".
QString IniFilePath();

// The base name handed to the log: LogFolder() + "/Stripvault.log".
QString LogFilePath();

// The name of the user running the program: the password entry of the
// effective user id, else $USER, else the numeric user id.
QString CurrentUserName();
