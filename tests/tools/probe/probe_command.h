#pragma once

// The command table of pdf_probe and what its commands share: the argument
// list, the listing format and the usage error. Each command group lives in
// a file of its own in this folder and adds its commands with a
// TProbeRegistrar at namespace scope.

#include <cstdint>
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

// Numbers in arguments, one parser for all of them: the whole text in the
// "C" form (no blanks, no "+", "." as the decimal mark), in range; anything
// else is a usage error that names the argument (AName) and quotes the
// text.
// A finite decimal number.
double NumberArg(std::string_view AText, std::string_view AName);
// A decimal integer from AMin to AMax.
int64_t IntegerArg(std::string_view AText, std::string_view AName, int64_t AMin, int64_t AMax);
// An int32_t (AMin, AMax within its range).
int32_t IntArg(std::string_view AText, std::string_view AName, int32_t AMin = INT32_MIN, int32_t AMax = INT32_MAX);
// A 1-based page number.
int PageArg(std::string_view AText);
// A colour as six hexadecimal digits RRGGBB: 0xRRGGBB.
uint32_t ColourArg(std::string_view AText, std::string_view AName);
// ACount finite numbers separated by one of ASeparators (a rectangle's
// "x0,y0,x1,y1", a point list). When the separators hold a blank, empty
// items between separators are skipped ("1, 2, 3").
std::vector<double> NumbersArg(std::string_view AText, size_t ACount, std::string_view AName,
                               std::string_view ASeparators = ",");

}  // namespace probe
