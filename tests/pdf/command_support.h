#pragma once

#include <string>

// Running the reference tools and our own probe from the toolkit tests.
namespace pdftest {

struct CommandOutput {
  int Status = -1;  // the exit code; -1 when it could not run or did not exit
  std::string Out;  // all it wrote to standard output
};

// Runs ACommand through the shell and collects its standard output.
CommandOutput RunShell(const std::string& ACommand);

// AText as one single-quoted shell word.
std::string ShellQuoted(const std::string& AText);

}  // namespace pdftest
