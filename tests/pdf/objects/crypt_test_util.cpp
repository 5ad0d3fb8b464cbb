/*
 * Supplies the crypt tests with hex conversion, shell commands with a qpdf check, and whole-file
 * reads and writes. It also has a minimal PDF writer and text scanners that pull a numbered
 * object, its raw stream data, its string values or an integer entry out of a file without a PDF
 * parser. TempDir makes a fresh directory and removes it with all its contents when destroyed.
 */
#include "pdf/objects/crypt_test_util.h"

#include <array>
#include <cctype>
#include <cstring>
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
    // High nibble first, in lower case, so 0xAB gives ab.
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
    // Characters other than hex digits, such as spaces, are skipped.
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
  // An odd last digit becomes a high nibble over zero, so abc gives 0xAB 0xC0.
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
  // A command ended by a signal reports -1 instead of an exit code.
  if (AExit) *AExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ShellQuote(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) {
    // Each quote closes the quoted text, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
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
    // Ten-digit zero-padded offsets keep every xref entry the same width.
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", off);
    pdf += line;
  }
  // /Size counts object 0 as well, so it is one more than the number of bodies.
  pdf += "trailer\n<< /Size " + std::to_string(ABodies.size() + 1) + " " + ATrailerEntries +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string RawObject(const std::string& AFile, int ANum) {
  // The leading newline keeps object 12 from matching a search for object 2.
  const std::string head = "\n" + std::to_string(ANum) + " 0 obj";
  const size_t start = AFile.find(head);
  if (start == std::string::npos) return {};
  const size_t end = AFile.find("endobj", start);
  return AFile.substr(start + head.size(), end - start - head.size());
}

std::string RawStreamData(const std::string& AFile, int ANum) {
  const std::string object = RawObject(AFile, ANum);
  // The first "stream" in the object text is the keyword after the dictionary.
  const size_t dictEnd = object.find("stream");
  if (dictEnd == std::string::npos) return {};
  const long long length = RawInteger(object.substr(0, dictEnd), "Length", -1);
  size_t data = dictEnd + 6;
  // A CR LF or LF line end after the keyword is skipped.
  if (object[data] == '\r') ++data;
  if (object[data] == '\n') ++data;
  if (length < 0) return {};
  return object.substr(data, static_cast<size_t>(length));
}

std::map<std::string, std::string> RawStrings(const std::string& AObject) {
  // Each "/Key" followed by a literal or hexadecimal string (ISO 32000-1,
  // 7.3.4); enough of the syntax for the files qpdf writes.
  std::map<std::string, std::string> out;
  size_t i = 0;
  const size_t n = AObject.size();
  // A value that is a name is scanned next as a key itself, so only a key directly followed by a
  // string gets an entry.
  while ((i = AObject.find('/', i)) != std::string::npos) {
    size_t j = i + 1;
    while (j < n && std::isalnum(static_cast<unsigned char>(AObject[j]))) ++j;
    const std::string key = AObject.substr(i + 1, j - i - 1);
    while (j < n && std::isspace(static_cast<unsigned char>(AObject[j]))) ++j;
    i = j;
    if (j >= n) break;
    // A single < starts a hex string, while << starts a dictionary and is passed over.
    if (AObject[j] == '<' && j + 1 < n && AObject[j + 1] != '<') {
      const size_t close = AObject.find('>', j);
      out[key] = FromHex(AObject.substr(j + 1, close - j - 1));
      i = close;
    } else if (AObject[j] == '(') {
      std::string value;
      int depth = 1;
      size_t k = j + 1;
      for (; k < n && depth > 0; ++k) {
        char c = AObject[k];
        if (c == '\\' && k + 1 < n) {
          char e = AObject[++k];
          // Up to three octal digits form one byte, so \101 gives 65. k is then stepped back one
          // so the loop's increment lands on the next character.
          if (e >= '0' && e <= '7') {
            int v = 0, digits = 0;
            while (digits < 3 && k < n && AObject[k] >= '0' && AObject[k] <= '7') {
              v = v * 8 + (AObject[k++] - '0');
              ++digits;
            }
            --k;
            value.push_back(static_cast<char>(v));
          } else if (e == '\r' || e == '\n') {
            // A backslash before a line break joins the lines, and CR LF counts as one break.
            if (e == '\r' && k + 1 < n && AObject[k + 1] == '\n') ++k;
          } else {
            const char* from = "nrtbf";
            const char* to = "\n\r\t\b\f";
            const char* hit = std::strchr(from, e);
            // Other escaped characters, such as ( and ), stand for themselves.
            value.push_back(hit ? to[hit - from] : e);
          }
          continue;
        }
        if (c == '(') ++depth;
        // Balanced nested parentheses stay in the value, and only the one closing the string ends
        // it.
        if (c == ')' && --depth == 0) break;
        value.push_back(c);
      }
      out[key] = value;
      i = k;
    }
  }
  return out;
}

long long RawInteger(const std::string& AText, const std::string& AKey, long long ADefault) {
  // The lookahead rejects indirect references. For /Length 12 0 R it fails on 12 and, through
  // [0-9]*, on the shorter 1 as well, so the default is returned.
  const std::regex re("/" + AKey + R"(\s+(-?[0-9]+)(?![0-9]*\s+[0-9]+\s+R))");
  std::smatch m;
  if (!std::regex_search(AText, m, re)) return ADefault;
  return std::stoll(m[1]);
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "sv_crypt_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, giving a newly made, uniquely named directory.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing in the destructor.
  std::filesystem::remove_all(FPath, ec);
}
