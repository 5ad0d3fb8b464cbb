/*
 * Helpers for tests that drive external tools. RunShell runs a shell command and collects its
 * standard output and exit status. ShellQuoted turns an argument into a single shell word for such
 * commands, and HaveTool combines the two to probe the PATH. PdffontsRows slices pdffonts'
 * fixed-width table by the dash ruler under its header. ForEachFileInParallel spreads a per-file
 * check over a few threads.
 */
#include "pdf/command_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>

namespace pdftest {

CommandOutput RunShell(const std::string& ACommand) {
  CommandOutput r;
  FILE* p = popen(ACommand.c_str(), "r");
  // If popen fails, the result keeps Status -1 and an empty Out.
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int st = pclose(p);
  // A process ended by a signal reports -1, the same as one that never ran.
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string ShellQuoted(const std::string& AText) {
  std::string q = "'";
  // Each quote closes the quoted word, adds an escaped quote and reopens: it's becomes 'it'\''s'.
  for (char c : AText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::vector<std::string>> PdffontsRows(const std::string& AOut) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(AOut);
  std::string line;
  std::vector<std::pair<size_t, size_t>> cols;
  while (std::getline(in, line)) {
    if (cols.empty()) {
      // Columns come from the first line that begins with four dashes; every line before it is
      // skipped. Each dash run gives a start and width, so "---- --" gives {0,4} and {5,2}.
      if (line.rfind("----", 0) == 0) {
        for (size_t p = 0; p < line.size();) {
          size_t e = line.find(' ', p);
          if (e == std::string::npos) e = line.size();
          cols.push_back({p, e - p});
          p = line.find('-', e);
          if (p == std::string::npos) break;
        }
      }
      continue;
    }
    // With fewer than seven columns no rows are produced. A line too short to reach the seventh
    // column is skipped, and that last column runs to the end of the line.
    if (cols.size() < 7 || line.size() < cols[6].first) continue;
    std::vector<std::string> row;
    for (size_t i = 0; i < 7; ++i) row.push_back(line.substr(cols[i].first, i == 6 ? std::string::npos : cols[i].second));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool HaveTool(const std::string& ATool) {
  return RunShell("command -v " + ShellQuoted(ATool) + " >/dev/null 2>&1").Status == 0;
}

void ForEachFileInParallel(const std::vector<std::filesystem::path>& AFiles,
                           const std::function<void(const std::filesystem::path&)>& ACheck) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  // Between two and four workers; a hardware_concurrency of 0 (unknown) gives two.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      // The atomic counter hands each index to exactly one thread, and a thread stops once the
      // index it draws is past the end.
      for (size_t i = next++; i < AFiles.size(); i = next++) ACheck(AFiles[i]);
    });
  for (auto& t : pool) t.join();
}

}  // namespace pdftest
