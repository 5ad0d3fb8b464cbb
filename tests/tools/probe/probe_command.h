#pragma once

// The command table of pdf_probe and what its commands share: the argument
// list, the listing format and the usage error. Each command group lives in
// a file of its own in this folder and adds its commands with a
// TProbeRegistrar at namespace scope.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace probe {

// The arguments after the command name. "--password P" and
// "--password-file F" are taken out before a command sees them.
class TProbeArgs {
 public:
  TProbeArgs(std::vector<std::string> AArgs, std::string APassword);
  ~TProbeArgs();
  TProbeArgs(const TProbeArgs&) = delete;
  TProbeArgs& operator=(const TProbeArgs&) = delete;

  // Takes "--NAME" out of the list; true when it was there.
  bool TakeFlag(std::string_view AName);
  // Takes "--NAME VALUE" out of the list; false when absent. A flag
  // without its value is a usage error (TUsageError).
  bool TakeOption(std::string_view AName, std::string& AValue);
  // Takes "--NAME V1 .. VN" (ACount values) out of the list; false when
  // absent, a usage error when values are missing.
  bool TakeOptionValues(std::string_view AName, size_t ACount, std::vector<std::string>& AValues);
  // What is left, in order.
  const std::vector<std::string>& Positional() const { return FArgs; }
  size_t Count() const { return FArgs.size(); }
  const std::string& operator[](size_t AIndex) const { return FArgs.at(AIndex); }
  // Refuses options nobody took ("--x" left over) as a usage error.
  void ExpectNoOptions() const;
  const std::string& Password() const { return FPassword; }

 private:
  std::vector<std::string> FArgs;
  std::string FPassword;
};

// A usage error: pdf_probe prints the command's usage and exits with 2.
struct TUsageError {
  std::string Message;
};

using TCommandFn = int (*)(TProbeArgs&);

struct TCommand {
  const char* Name;
  const char* Usage;  // the syntax after "pdf_probe "
  TCommandFn Run;
};

// Adds a command to the table.
struct TProbeRegistrar {
  TProbeRegistrar(const char* AName, const char* AUsage, TCommandFn ARun);
};

const std::vector<TCommand>& Commands();

// Listing helpers: a text field with TAB, CR, LF and backslash escaped; a
// number with at most 3 decimals and "." as the decimal mark; four numbers
// separated by blanks.
// UTF-16 text as UTF-8.
std::string Utf8(std::u16string_view AText);
// UTF-8 (as the shell gives it) to UTF-16; a malformed text is a usage error.
std::u16string Utf16(std::string_view AText);
std::string Field(std::string_view AText);
std::string Number(double AValue);
std::string Rect(double AX0, double AY0, double AX1, double AY1);
// Prints the fields of one record joined by TAB, ended by LF.
void PrintRecord(const std::vector<std::string>& AFields);

// A 1-based page number or a usage error.
int PageArg(const std::string& AText);

// A finite decimal number, the whole text, or a usage error.
double NumberArg(const std::string& AText);

}  // namespace probe
