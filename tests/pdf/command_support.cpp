#include "pdf/command_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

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

void ForEachFileInParallel(const std::vector<std::filesystem::path>& AFiles,
                           const std::function<void(const std::filesystem::path&)>& ACheck) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i = next++; i < AFiles.size(); i = next++) ACheck(AFiles[i]);
    });
  for (auto& t : pool) t.join();
}

}  // namespace pdftest
