#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Helpers of the security-handler tests: hex text, running qpdf, building
// small PDF files and pulling raw (still enciphered) values out of them.

std::string ToHex(const uint8_t* AData, size_t ALength);
std::string ToHex(const std::string& ABytes);
std::string FromHex(const std::string& AHex);
inline const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Runs a shell command line; answers its standard output, *AExit its status.
std::string RunCommand(const std::string& ACommand, int* AExit = nullptr);
std::string ShellQuote(const std::string& AText);
bool HaveQpdf();

std::string ReadFileBytes(const std::filesystem::path& APath);
void WriteFileBytes(const std::filesystem::path& APath, const std::string& AData);

// A PDF file whose objects 1..n are the given bodies ("<< ... >>" or a
// dictionary followed by "stream ... endstream"), with a correct
// cross-reference table and the given trailer entries.
std::string BuildPdf(const std::vector<std::string>& ABodies, const std::string& ATrailerEntries);

// The bytes between "N 0 obj" and "endobj" of a file written without object
// streams for that object; empty when absent.
std::string RawObject(const std::string& AFile, int ANum);
// The enciphered data of stream object ANum (its /Length bytes after
// "stream" and its end of line).
std::string RawStreamData(const std::string& AFile, int ANum);
// Every "/Key (literal)" or "/Key <hex>" string of a raw object: key -> bytes.
std::map<std::string, std::string> RawStrings(const std::string& AObject);
// The integer after "/Key " in a text, or ADefault.
long long RawInteger(const std::string& AText, const std::string& AKey, long long ADefault);

// A scratch folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};
