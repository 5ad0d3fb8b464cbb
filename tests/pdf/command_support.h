#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Running the reference tools and our own probe from the toolkit tests.
namespace pdftest {

struct CommandOutput {
  int Status = -1;  // the exit code; -1 when it could not run or did not exit
  std::string Out;  // all it wrote to standard output
};

// Our pdf_probe in the build tree, and the shared PDF corpus.
inline std::filesystem::path Probe() { return std::filesystem::path(SV_BINARY_DIR) / "bin" / "pdf_probe"; }
inline std::filesystem::path Corpus() { return std::filesystem::path(SV_FIXTURES_DIR) / "pdf" / "corpus"; }

// Runs ACommand through the shell and collects its standard output.
CommandOutput RunShell(const std::string& ACommand);

// True when the shell finds ATool on the PATH.
bool HaveTool(const std::string& ATool);

// AText as one single-quoted shell word.
std::string ShellQuoted(const std::string& AText);

// The rows of pdffonts' table, each as its seven columns (name, type,
// encoding, emb, sub, uni, object ID) as they stand, blanks included;
// columns are placed by the dashes under the header.
std::vector<std::vector<std::string>> PdffontsRows(const std::string& AOut);

// Runs ACheck on every file from a few worker threads (two to four), so
// that a corpus check that runs tools per file does not take long; ACheck
// guards whatever it shares.
void ForEachFileInParallel(const std::vector<std::filesystem::path>& AFiles,
                           const std::function<void(const std::filesystem::path&)>& ACheck);

}  // namespace pdftest
