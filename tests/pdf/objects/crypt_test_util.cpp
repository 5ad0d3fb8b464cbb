#include "pdf/objects/crypt_test_util.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

std::string ToHex(const uint8_t* AData, size_t ALength) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < ALength; ++i) {
    out.push_back(kDigits[AData[i] >> 4]);
    out.push_back(kDigits[AData[i] & 15]);
  }
  return out;
}

std::string ToHex(const std::string& ABytes) { return ToHex(U8(ABytes), ABytes.size()); }

std::string FromHex(const std::string& AHex) {
  std::string out;
  int high = -1;
  for (char c : AHex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(static_cast<char>(high * 16));
  return out;
}

std::string RunCommand(const std::string& ACommand, int* AExit) {
  FILE* pipe = popen(ACommand.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + ACommand);
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  if (AExit) *AExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ShellQuote(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

bool HaveQpdf() {
  int rc = -1;
  RunCommand("qpdf --version >/dev/null 2>&1", &rc);
  return rc == 0;
}

std::string ReadFileBytes(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::filesystem::path& APath, const std::string& AData) {
  std::ofstream out(APath, std::ios::binary);
  out << AData;
}

std::string BuildPdf(const std::vector<std::string>& ABodies, const std::string& ATrailerEntries) {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < ABodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + ABodies[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(ABodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(ABodies.size() + 1) + " " + ATrailerEntries +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string RawObject(const std::string& AFile, int ANum) {
  const std::string head = "\n" + std::to_string(ANum) + " 0 obj";
  const size_t start = AFile.find(head);
  if (start == std::string::npos) return {};
  const size_t end = AFile.find("endobj", start);
  return AFile.substr(start + head.size(), end - start - head.size());
}

std::string RawStreamData(const std::string& AFile, int ANum) {
  const std::string object = RawObject(AFile, ANum);
  const size_t dictEnd = object.find("stream");
  if (dictEnd == std::string::npos) return {};
  const long long length = RawInteger(object.substr(0, dictEnd), "Length", -1);
  size_t data = dictEnd + 6;
  if (object[data] == '\r') ++data;
  if (object[data] == '\n') ++data;
  if (length < 0) return {};
  return object.substr(data, static_cast<size_t>(length));
}

std::map<std::string, std::string> RawHexStrings(const std::string& AObject) {
  std::map<std::string, std::string> out;
  static const std::regex kEntry(R"(/([A-Za-z0-9]+)\s*<([0-9A-Fa-f\s]*)>)");
  for (auto it = std::sregex_iterator(AObject.begin(), AObject.end(), kEntry);
       it != std::sregex_iterator(); ++it) {
    out[(*it)[1]] = FromHex((*it)[2]);
  }
  return out;
}

long long RawInteger(const std::string& AText, const std::string& AKey, long long ADefault) {
  const std::regex re("/" + AKey + R"(\s+(-?[0-9]+)(?![0-9]*\s+[0-9]+\s+R))");
  std::smatch m;
  if (!std::regex_search(AText, m, re)) return ADefault;
  return std::stoll(m[1]);
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "sv_crypt_XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}
