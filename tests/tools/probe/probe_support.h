#pragma once

// Small helpers that several pdf_probe command groups use.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_store.h"

namespace probe {

// The "1.N" of the file's %PDF- header, or "unknown".
inline std::string Version(TvnStore& AStore) {
  char head[1024] = {};
  size_t n = AStore.ReadAt(0, reinterpret_cast<uint8_t*>(head), sizeof head - 1);
  std::string_view h(head, n);
  size_t p = h.find("%PDF-");
  if (p == std::string_view::npos || p + 8 > h.size()) return "unknown";
  return std::string(h.substr(p + 5, 3));
}

// Writes AData into AFile as the toolkit writes every file
// (WriteFileReplacing); a failure raises "cannot write FILE: " and the
// reason.
inline void WriteOutputFile(const std::filesystem::path& AFile, std::string_view AData) {
  try {
    WriteFileReplacing(AFile, AData);
  } catch (const EFileTargetError& e) {
    throw std::runtime_error("cannot write " + AFile.string() + ": " + e.ReasonAbout(AFile));
  }
}

// After a reading command's output: the first page the reading could not
// read whole (the component's PageReadErrors, or a command's own), as
// "error: page N: " + its first drawing error on standard error; answers
// the exit code (1 then, else 0).
inline int PageReadResult(const std::map<int32_t, std::string>& AErrors) {
  if (AErrors.empty()) return 0;
  std::fprintf(stderr, "error: page %d: %s\n", AErrors.begin()->first, AErrors.begin()->second.c_str());
  return 1;
}

}  // namespace probe
