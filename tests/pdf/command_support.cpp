#include "pdf/command_support.h"

#include <sys/wait.h>

#include <cstdio>

namespace pdftest {

CommandOutput RunShell(const std::string& ACommand) {
  CommandOutput r;
  FILE* p = popen(ACommand.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string ShellQuoted(const std::string& AText) {
  std::string q = "'";
  for (char c : AText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace pdftest
