// pdf_probe: the PDF toolkit's commands for checking it against qpdf,
// poppler and mutool. Each command group is a file of tests/tools/probe/;
// `pdf_probe --help` lists every command with its syntax.
//
// Common options, anywhere after the command: "--password P" opens an
// encrypted input, "--password-file F" reads the password from the first
// line of F. Exit code 0 on success; 1 with one line "error: " + message on
// standard error when the operation fails; 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_file_target.h"
#include "tests/tools/probe/probe_command.h"

namespace {

void PrintHelp(FILE* AOut) {
  std::fprintf(AOut, "usage: pdf_probe COMMAND ARGS... [--password P | --password-file F]\ncommands:\n");
  for (const probe::TCommand& c : probe::Commands()) std::fprintf(AOut, "  pdf_probe %s\n", c.Usage);
}

const probe::TCommand* Find(const std::string& AName) {
  for (const probe::TCommand& c : probe::Commands())
    if (AName == c.Name) return &c;
  return nullptr;
}

// Reads the first line of a password file.
bool ReadPasswordFile(const std::string& APath, std::string& APassword) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) return false;
  std::getline(in, APassword);
  if (!APassword.empty() && APassword.back() == '\r') APassword.pop_back();
  return true;
}

int Run(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const probe::TCommand* command = Find(argv[1]);
  if (!command) {
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    PrintHelp(stderr);
    return 2;
  }
  std::string password;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--password-file") == 0 && i + 1 < argc) {
      if (!ReadPasswordFile(argv[++i], password)) {
        std::fprintf(stderr, "error: cannot read the password file %s\n", argv[i]);
        return 1;
      }
      continue;
    }
    args.emplace_back(argv[i]);
  }
  probe::TProbeArgs probeArgs(std::move(args), password);
  SecureWipe(password);
  try {
    return command->Run(probeArgs);
  } catch (const probe::TUsageError& e) {
    if (!e.Message.empty()) std::fprintf(stderr, "%s\n", e.Message.c_str());
    std::fprintf(stderr, "usage: pdf_probe %s\n", command->Usage);
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails with its reason (exit 1), not
  // with the signal, which would leave the temporary file behind.
  IgnoreFileSizeSignal();
  try {
    return Run(argc, argv);
  } catch (const EQuillwork& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s: %s\n", e.ClassName(), e.what());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: std::exception: %s\n", e.what());
  }
  return 1;
}
