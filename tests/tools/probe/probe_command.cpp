/*
 * Parses and checks the command-line arguments of the probe commands, keeps the table those
 * commands register into, and formats their tab-separated output records. A command first takes
 * its options out of TProbeArgs with TakeFlag, TakeOption or TakeOptionValues, then calls
 * ExpectNoOptions to refuse any "--" item left over, and then reads what remains by position. Each
 * TProbeRegistrar appends one entry to the table that Commands returns. All the number parsers
 * report bad text through BadNumber as a TUsageError that names the argument.
 */
#include "tests/tools/probe/probe_command.h"

#include <charconv>
#include <cmath>

#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"

namespace probe {

namespace {

// A function-local static is built on first use, so registrars running during the static
// initialisation of other files always find the table constructed, whatever order those files are
// initialised in.
std::vector<TCommand>& Table() {
  static std::vector<TCommand> table;
  return table;
}

}  // namespace

TProbeArgs::TProbeArgs(std::vector<std::string> AArgs, std::string APassword)
    : FArgs(std::move(AArgs)), FPassword(std::move(APassword)) {}

TProbeArgs::~TProbeArgs() { SecureWipe(FPassword); }

bool TProbeArgs::TakeFlag(std::string_view AName) {
  for (auto it = FArgs.begin(); it != FArgs.end(); ++it) {
    // Needs an exact match: the size test keeps "--pages" from matching "page". Only the first
    // occurrence is removed, so a repeated flag stays in the list and ExpectNoOptions refuses it.
    if (it->size() == AName.size() + 2 && it->compare(0, 2, "--") == 0 && it->compare(2, AName.size(), AName) == 0) {
      FArgs.erase(it);
      return true;
    }
  }
  return false;
}

bool TProbeArgs::TakeOption(std::string_view AName, std::string& AValue) {
  std::vector<std::string> values;
  if (!TakeOptionValues(AName, 1, values)) return false;
  AValue = values[0];
  return true;
}

bool TProbeArgs::TakeOptionValues(std::string_view AName, size_t ACount, std::vector<std::string>& AValues) {
  for (size_t i = 0; i < FArgs.size(); ++i) {
    const std::string& a = FArgs[i];
    if (a.size() == AName.size() + 2 && a.compare(0, 2, "--") == 0 && a.compare(2, AName.size(), AName) == 0) {
      // Counts the items after the name; for ["--page"] and ACount 1 that is 1-0-1 = 0, which
      // throws. Values are taken as they are, even when they begin with "--".
      if (FArgs.size() - i - 1 < ACount) throw TUsageError{"--" + std::string(AName) + " needs a value"};
      AValues.assign(FArgs.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     FArgs.begin() + static_cast<std::ptrdiff_t>(i + 1 + ACount));
      // Removes the name together with its values, so the positional items keep their order.
      FArgs.erase(FArgs.begin() + static_cast<std::ptrdiff_t>(i),
                  FArgs.begin() + static_cast<std::ptrdiff_t>(i + 1 + ACount));
      return true;
    }
  }
  return false;
}

// Only items longer than two characters count as options, so a bare "--" is left as a positional
// item.
void TProbeArgs::ExpectNoOptions() const {
  for (const std::string& a : FArgs)
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) throw TUsageError{"unknown option " + a};
}

TProbeRegistrar::TProbeRegistrar(const char* AName, const char* AUsage, TCommandFn ARun) {
  Table().push_back({AName, AUsage, ARun});
}

const std::vector<TCommand>& Commands() { return Table(); }

std::string Utf8(std::u16string_view AText) { return vnMethods::WideToUtf8(AText); }

std::u16string Utf16(std::string_view AText) {
  bool valid = true;
  std::u16string out = vnMethods::Utf8ToWide(AText, &valid);
  if (!valid) throw TUsageError{"not UTF-8: " + std::string(AText)};
  return out;
}

std::string Field(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (char c : AText) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Number(double AValue) {
  // Turns NaN and infinities into "0".
  if (!std::isfinite(AValue)) AValue = 0;
  // Rounds to thousandths: 1.23456 gives 1234.56, which rounds to 1235 and becomes 1.235; 2.5
  // prints as "2.500" and is trimmed to "2.5", 3 to "3".
  double r = std::round(AValue * 1000.0) / 1000.0;
  // -0.0004 rounds to -0, which compares equal to 0 and is replaced by +0.
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 3);
  std::string s(buf, res.ptr);
  // Drop trailing zeros and a trailing decimal mark.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string Rect(double AX0, double AY0, double AX1, double AY1) {
  return Number(AX0) + " " + Number(AY0) + " " + Number(AX1) + " " + Number(AY1);
}

void PrintRecord(const std::vector<std::string>& AFields) {
  std::string line;
  for (size_t i = 0; i < AFields.size(); ++i) {
    if (i) line += '\t';
    line += AFields[i];
  }
  line += '\n';
  // Fields are not escaped here; callers pass them through Field first.
  std::fwrite(line.data(), 1, line.size(), stdout);
}

namespace {

[[noreturn]] void BadNumber(std::string_view AText, std::string_view AName, const std::string& AWant) {
  throw TUsageError{std::string(AName) + ": not " + AWant + ": '" + std::string(AText) + "'"};
}

}  // namespace

double NumberArg(std::string_view AText, std::string_view AName) {
  double v = 0;
  const char* end = AText.data() + AText.size();
  // res.ptr != end refuses trailing text such as "1.5x"; from_chars takes no leading blank or "+".
  const auto res = std::from_chars(AText.data(), end, v);
  if (AText.empty() || res.ec != std::errc() || res.ptr != end || !std::isfinite(v))
    BadNumber(AText, AName, "a number");
  return v;
}

int64_t IntegerArg(std::string_view AText, std::string_view AName, int64_t AMin, int64_t AMax) {
  int64_t v = 0;
  const char* end = AText.data() + AText.size();
  const auto res = std::from_chars(AText.data(), end, v);
  if (AText.empty() || res.ec != std::errc() || res.ptr != end || v < AMin || v > AMax)
    BadNumber(AText, AName, "a whole number from " + std::to_string(AMin) + " to " + std::to_string(AMax));
  return v;
}

int32_t IntArg(std::string_view AText, std::string_view AName, int32_t AMin, int32_t AMax) {
  // IntegerArg has already checked v against AMin..AMax, which are int32_t values, so the cast
  // keeps the value.
  return static_cast<int32_t>(IntegerArg(AText, AName, AMin, AMax));
}

// Only the lower bound is checked; callers compare the page with the document's page count.
int PageArg(std::string_view AText) { return IntArg(AText, "page", 1); }

uint32_t ColourArg(std::string_view AText, std::string_view AName) {
  uint32_t v = 0;
  const char* end = AText.data() + AText.size();
  const auto res = std::from_chars(AText.data(), end, v, 16);
  // Exactly six hex digits: "FF8000" gives 0xFF8000. A "0x" prefix or fewer digits is refused.
  if (AText.size() != 6 || res.ec != std::errc() || res.ptr != end) BadNumber(AText, AName, "a colour RRGGBB");
  return v;
}

std::vector<double> NumbersArg(std::string_view AText, size_t ACount, std::string_view AName,
                               std::string_view ASeparators) {
  // Blanks among the separators may come in runs ("1, 2").
  const bool runs = ASeparators.find(' ') != std::string_view::npos;
  std::vector<double> out;
  for (size_t start = 0;;) {
    // With ", " as separators, "1, 2" splits into "1", "" and "2"; the empty item is skipped. With
    // "," alone, the empty item in "1,,2" reaches NumberArg and is refused.
    const size_t end = AText.find_first_of(ASeparators, start);
    const std::string_view item = AText.substr(start, end == std::string_view::npos ? end : end - start);
    if (!item.empty() || !runs) out.push_back(NumberArg(item, AName));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The message quotes only the first separator.
  if (out.size() != ACount)
    BadNumber(AText, AName,
              std::to_string(ACount) + " numbers separated by '" + std::string(ASeparators.substr(0, 1)) + "'");
  return out;
}

}  // namespace probe
