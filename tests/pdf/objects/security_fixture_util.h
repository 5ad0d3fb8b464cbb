#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pdf/objects/vn_encryption_settings.h"

// Encrypted fixtures made by qpdf from one small hand-written PDF, and what
// qpdf says about them: the reference for the security-handler tests.

struct SecurityVariant {
  const char* Name;
  const char* QpdfArgs;  // between "--static-id --static-aes-iv" and the files
  const char* User;
  const char* Owner;
  bool Cleartext;        // metadata left unencrypted
};

// One encrypted file and qpdf's reading of it (with the user password).
struct SecurityFixture {
  std::filesystem::path File;
  std::string Raw;                       // the file's bytes
  TvnEncryptDictValues Values;           // from the /Encrypt dictionary
  int EncryptNum = 0;
  // Deciphered by qpdf: stream data (not filter-decoded) by object number,
  // and strings by object number and key, as qpdf's JSON gives them (text
  // strings in UTF-8, binary ones as bytes).
  std::map<int, std::string> Streams;
  std::map<int, std::map<std::string, std::string>> Strings;
  std::map<int, std::string> Types;      // /Type of each object that has one
};

// The plain source file: catalog with metadata, a page with content, an
// information dictionary with literal, hexadecimal and UTF-16 strings.
std::string SourcePdf();

// The folder under the build tree where the fixtures and qpdf's answers are
// kept between test processes (keyed by the source and the qpdf arguments).
std::filesystem::path SecurityCacheDir();

// Runs qpdf on ASource into ADir/<name>-<key>.pdf (once) and reads it back.
SecurityFixture MakeSecurityFixture(const std::filesystem::path& ADir, const std::string& ASource,
                                    const SecurityVariant& AVariant);

// What qpdf reports when opening AFile with APassword: the file key in
// hexadecimal ("" when the password is wrong), whether it is the owner
// password, and the permission lines ("print low resolution" -> allowed).
struct QpdfOpening {
  bool Opened = false;
  std::string KeyHex;
  bool Owner = false;
  std::map<std::string, bool> Allowed;
};
QpdfOpening QpdfOpen(const std::filesystem::path& AFile, const std::string& APassword);

// A PDF text string (UTF-16BE with its byte-order mark, else single bytes
// taken as Latin-1) in UTF-8, as qpdf's JSON writes text strings.
std::string PdfTextToUtf8(const std::string& ABytes);
