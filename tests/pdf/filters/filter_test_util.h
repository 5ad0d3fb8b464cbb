/*
 * Helpers that build in-memory streams, PDF objects and temporary files for the filter tests. Mem
 * wraps bytes in a reference-counted TvnMemoryStream. Name, Int, Dict and Array return owned
 * objects that are ready to move into dictionaries and arrays. ReadAll drains a stream either per
 * byte or in bulk. Run and HaveTool go through the shell, and TempDir deletes its folder when it
 * is destroyed.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_stream.h"

// Test helpers for the filter streams.
namespace filters_test {

inline RefPtr<TvnStream> Mem(const std::string& data) { return RefPtr<TvnStream>(TvnMemoryStream::Create(data)); }
// Copies the vector's bytes into a string and reuses the string overload, so both overloads build
// the same kind of stream.
inline RefPtr<TvnStream> Mem(const std::vector<uint8_t>& data) { return Mem(std::string(data.begin(), data.end())); }

// Reads a stream to its end with GetChar (or, with bulk, with Read).
inline std::string ReadAll(TvnStream& s, bool bulk = false) {
  std::string out;
  if (bulk) {
    s.ReadAll(out);
    return out;
  }
  // Stops at the first negative value from GetChar, which the tests treat as the end of the
  // stream; every value before that is stored narrowed to char.
  for (int c; (c = s.GetChar()) >= 0;) out.push_back(static_cast<char>(c));
  return out;
}

inline std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline std::unique_ptr<TvnPDName> Name(const char* n) { return std::make_unique<TvnPDName>(n); }
inline std::unique_ptr<TvnPDInteger> Int(int v) { return std::make_unique<TvnPDInteger>(v); }

inline std::unique_ptr<TvnPDDictionary> Dict() { return std::make_unique<TvnPDDictionary>(nullptr); }
inline std::unique_ptr<TvnPDArray> Array() { return std::make_unique<TvnPDArray>(nullptr); }

// Runs a shell command; answers its exit status.
inline int Run(const std::string& cmd) { return std::system(cmd.c_str()); }
// Uses the POSIX shell builtin command -v with all output discarded; a zero exit status means the
// tool is found on PATH.
inline bool HaveTool(const std::string& tool) { return Run("command -v " + tool + " >/dev/null 2>&1") == 0; }

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  // Reads the whole file in binary mode; a file that cannot be opened gives an empty string
  // because the iterator range is empty.
  return std::string(std::istreambuf_iterator<char>(f), {});
}
inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  // mkdtemp fills in the XXXXXX of the local template in place and creates the folder; FPath
  // copies the result before the template goes out of scope.
  TempDir() {
    char tmpl[] = "/tmp/svfiltersXXXXXX";
    FPath = mkdtemp(tmpl);
  }
  // Deletes the folder together with everything the test wrote into it.
  ~TempDir() { std::filesystem::remove_all(FPath); }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace filters_test
