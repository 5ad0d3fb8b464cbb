/*
 * Builds encrypted PDF fixtures by running qpdf on a small hand-made source PDF, then reads back
 * qpdf's own view of them so the tests have an outside reference. Every file and command result is
 * kept in a cache folder under a name made from a hash of its inputs, so later test processes
 * reuse it instead of running qpdf again. Temporary names carrying the process id, followed by a
 * rename, keep processes running at once apart. MakeSecurityFixture writes the source, has qpdf
 * encrypt it, pipes qpdf's JSON through the embedded Python script and parses the flat lines into
 * maps, from which it fills the /Encrypt values. QpdfOpen parses qpdf's text report for one
 * password, and PdfTextToUtf8 brings deciphered strings into the UTF-8 form that qpdf's JSON uses.
 */
#include "pdf/objects/security_fixture_util.h"

#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "pdf/objects/crypt_test_util.h"

namespace {

// Turns qpdf's JSON (version 2) into lines the test reads without a JSON
// parser: "S num hex" for stream data, "T num key.path kind hex" for
// strings, "I num key.path value" for integers, "N num key.path name",
// "B num key.path true|false".
constexpr const char* kFlatten = R"PY(
import json, sys, base64
j = json.load(sys.stdin)
def walk(n, path, v):
    if isinstance(v, dict):
        for k, x in v.items():
            walk(n, path + [k.lstrip('/')], x)
    elif isinstance(v, list):
        for i, x in enumerate(v):
            walk(n, path + [str(i)], x)
    elif isinstance(v, bool):
        print('B', n, '.'.join(path), 'true' if v else 'false')
    elif isinstance(v, int):
        print('I', n, '.'.join(path), v)
    elif isinstance(v, str) and v[:2] in ('u:', 'b:'):
        b = bytes.fromhex(v[2:]) if v[:2] == 'b:' else v[2:].encode('utf-8')
        print('T', n, '.'.join(path), v[0], b.hex())
    elif isinstance(v, str) and v.startswith('/'):
        print('N', n, '.'.join(path), v[1:])
for entry in j['qpdf'][1:]:
    for k, v in entry.items():
        if k == 'trailer':
            walk('0', [], v.get('value'))
            continue
        if not k.startswith('obj:'):
            continue
        n = k.split()[0][4:]
        if 'stream' in v:
            print('S', n, base64.b64decode(v['stream'].get('data', '')).hex())
            walk(n, [], v['stream']['dict'])
        else:
            walk(n, [], v.get('value'))
)PY";

}  // namespace

// BuildPdf numbers the bodies 1 to 7 in this order, so the catalog's references 2 and 5, the
// trailer's 6 and the page's 4 and 7 land on the intended bodies. The three streams get exact
// /Length values, and the last one has 17 bytes, so it does not fill whole 16-byte cipher blocks.
// The information dictionary mixes a literal string, a hexadecimal string with the FEFF mark, a
// string over 32 bytes and an empty one.
std::string SourcePdf() {
  const std::string content = "BT /F1 12 Tf 20 100 Td (Hello, encrypted world) Tj ET";
  const std::string meta =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "</x:xmpmeta><?xpacket end='w'?>";
  const std::string odd = "seventeen bytes!!";
  return BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
       "/PieceInfo << /X << /Private 7 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream",
       "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(meta.size()) +
           " >>\nstream\n" + meta + "\nendstream",
       "<< /Title (Secret title) /Author <FEFF00410042> /Subject (A subject that is longer "
       "than two cipher blocks of sixteen bytes) /Keywords () >>",
       "<< /Length " + std::to_string(odd.size()) + " >>\nstream\n" + odd + "\nendstream"},
      "/Root 1 0 R /Info 6 0 R");
}

namespace {

// Gives std::hash of the text as at least 16 zero-padded hexadecimal digits, for use in file
// names; buf has room for 16 digits and the terminating zero.
std::string HashHex(const std::string& AText) {
  char buf[20];
  std::snprintf(buf, sizeof(buf), "%016zx", std::hash<std::string>{}(AText));
  return buf;
}

// Writes a file under a temporary name and renames it into place, so that
// test processes running at once never read a half-written file.
void WriteAtomically(const std::filesystem::path& APath, const std::string& AData) {
  // The process id in the temporary name keeps two processes writing the same target from sharing
  // one temporary file; rename then replaces the target in one step.
  const auto tmp = APath.string() + ".tmp" + std::to_string(::getpid());
  WriteFileBytes(tmp, AData);
  std::filesystem::rename(tmp, APath);
}

// The standard output of a command that depends only on its text and on
// files named in it, kept in ADir between test processes.
std::string CachedRun(const std::filesystem::path& ADir, const std::string& ACommand) {
  // The key is the command text alone, so a cached result stays right only while the files named
  // in the command keep their content; the fixture names below carry a hash of their own inputs
  // for that reason.
  const auto cached = ADir / (HashHex(ACommand) + ".out");
  // An existing file is returned as it is, even an empty one, with no check of how it was made.
  if (std::filesystem::exists(cached)) return ReadFileBytes(cached);
  std::string out = RunCommand(ACommand);
  WriteAtomically(cached, out);
  return out;
}

}  // namespace

std::filesystem::path SecurityCacheDir() {
  // SV_BINARY_DIR comes from the build, and create_directories does nothing when the folder
  // already exists.
  const auto dir = std::filesystem::path(SV_BINARY_DIR) / "test-cache" / "security";
  std::filesystem::create_directories(dir);
  return dir;
}

SecurityFixture MakeSecurityFixture(const std::filesystem::path& ADir, const std::string& ASource,
                                    const SecurityVariant& AVariant) {
  SecurityFixture f;
  // The key joins the source text and the qpdf arguments, so a change in either gives a new file
  // name; the passwords alone do not change it.
  const std::string key = HashHex(ASource + AVariant.QpdfArgs);
  // The source is named by the hash of its own bytes, so different sources can share the folder.
  const auto source = ADir / ("source-" + HashHex(ASource) + ".pdf");
  if (!std::filesystem::exists(source)) WriteAtomically(source, ASource);
  f.File = ADir / (std::string(AVariant.Name) + "-" + key + ".pdf");
  if (!std::filesystem::exists(f.File)) {
    const std::string tmp = f.File.string() + ".tmp" + std::to_string(::getpid());
    int rc = -1;
    // --static-id and --static-aes-iv make qpdf's output identical on every run, and
    // --compress-streams=n leaves stream data unfiltered; stderr is merged into the output, which
    // is discarded.
    RunCommand("qpdf --static-id --static-aes-iv --compress-streams=n " + std::string(AVariant.QpdfArgs) +
                   " " + ShellQuote(source.string()) + " " + ShellQuote(tmp) + " 2>&1",
               &rc);
    // qpdf exits with 3 when it only warned, so that status still counts as a written file.
    if (rc != 0 && rc != 3) throw std::runtime_error("qpdf failed for " + f.File.string());
    std::filesystem::rename(tmp, f.File);
  }
  f.Raw = ReadFileBytes(f.File);

  // The script is named by its hash, so an edited script lands in a new file instead of reusing an
  // older one.
  const auto script = ADir / ("flatten-" + HashHex(kFlatten) + ".py");
  if (!std::filesystem::exists(script)) WriteAtomically(script, kFlatten);
  // With --decode-level=none qpdf deciphers stream data but leaves its filters applied, using the
  // variant's user password. The whole pipeline result is cached by its command text, which
  // includes the fixture's hashed name.
  const std::string lines = CachedRun(
      ADir, "qpdf --json --json-key=qpdf --json-stream-data=inline --decode-level=none --password=" +
                ShellQuote(AVariant.User) + " " + ShellQuote(f.File.string()) + " | python3 " +
                ShellQuote(script.string()));

  // Each map goes from an object number (0 for the trailer) to dotted key paths such as
  // "CF.StdCF.CFM" or "ID.0".
  std::map<int, std::map<std::string, std::string>> names;
  std::map<int, std::map<std::string, long long>> ints;
  std::map<int, std::map<std::string, bool>> bools;
  std::map<int, std::map<std::string, char>> kinds;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string tag, key, value;
    int num = 0;
    // Every line starts with a tag and an object number; a line with any other tag is skipped.
    l >> tag >> num;
    if (tag == "S") {
      l >> value;
      f.Streams[num] = FromHex(value);
    } else if (tag == "T") {
      std::string kind;
      l >> key >> kind >> value;
      f.Strings[num][key] = FromHex(value);
      // The kind is the first letter of qpdf's prefix: 'u' for a text string, 'b' for a binary
      // one.
      kinds[num][key] = kind[0];
    } else if (tag == "I") {
      long long v;
      l >> key >> v;
      ints[num][key] = v;
    } else if (tag == "N") {
      l >> key >> value;
      names[num][key] = value;
      // Only a top-level /Type is kept, because a nested one has a dotted path and never equals
      // "Type".
      if (key == "Type") f.Types[num] = value;
    } else if (tag == "B") {
      l >> key >> value;
      bools[num][key] = value == "true";
    }
  }
  std::smatch m;
  static const std::regex kEncryptRef(R"(/Encrypt\s+([0-9]+)\s+[0-9]+\s+R)");
  // The first /Encrypt reference in the raw bytes wins. Without one, EncryptNum stays 0 and the
  // lookups below read the trailer's maps.
  if (std::regex_search(f.Raw, m, kEncryptRef)) f.EncryptNum = std::stoi(m[1]);
  const int e = f.EncryptNum;
  auto& v = f.Values;
  // Each value is copied only when present, so absent keys keep the defaults of
  // TvnEncryptDictValues.
  if (names[e].count("Filter")) v.Filter = names[e]["Filter"];
  if (ints[e].count("V")) v.V = ints[e]["V"];
  if (ints[e].count("R")) v.R = ints[e]["R"];
  if (ints[e].count("Length")) v.Length = ints[e]["Length"];
  if (ints[e].count("P")) v.P = ints[e]["P"];
  if (names[e].count("CF.StdCF.CFM")) v.CFM = names[e]["CF.StdCF.CFM"];
  if (names[e].count("StmF")) v.StmF = names[e]["StmF"];
  if (names[e].count("StrF")) v.StrF = names[e]["StrF"];
  if (bools[e].count("EncryptMetadata")) v.EncryptMetadata = bools[e]["EncryptMetadata"];
  // operator[] gives '\0' for a missing O or U, so a missing entry throws here, as does one that
  // qpdf wrote as text; the raw bytes are needed as binary.
  if (kinds[e]["O"] != 'b' || kinds[e]["U"] != 'b') throw std::runtime_error("O/U as text");
  v.O = f.Strings[e]["O"];
  v.U = f.Strings[e]["U"];
  v.OHex = v.UHex = true;
  // This is the first element of the trailer's /ID array.
  v.FileID = f.Strings[0]["ID.0"];
  return f;
}

QpdfOpening QpdfOpen(const std::filesystem::path& AFile, const std::string& APassword) {
  QpdfOpening o;
  // qpdf prints the parameters even for a wrong password, after a line
  // saying so; the exit status is not needed.
  const std::string out = CachedRun(AFile.parent_path(),
                                    "qpdf --show-encryption --show-encryption-key --password=" +
                                        ShellQuote(APassword) + " " + ShellQuote(AFile.string()) +
                                        " 2>/dev/null; echo");
  // A wrong password is recognised by qpdf's message, and a report with no "R = " line also counts
  // as not opened; the appended echo makes the shell's status 0 and ends the output with a line
  // break.
  if (out.find("Incorrect password supplied") != std::string::npos || out.find("R = ") == std::string::npos) {
    return o;
  }
  o.Opened = true;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const std::string keyTag = "Encryption key = ";
    // rfind at position 0 tests for a prefix, so only a line that starts with the tag gives the
    // key.
    if (line.rfind(keyTag, 0) == 0) o.KeyHex = line.substr(keyTag.size());
    if (line == "Supplied password is owner password") o.Owner = true;
    // Permission lines look like "print low resolution: allowed", which sets Allowed["print low
    // resolution"] to true; any other text after ": " leaves the map unchanged.
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      const std::string what = line.substr(colon + 2);
      if (what == "allowed" || what == "not allowed")
        o.Allowed[line.substr(0, colon)] = what == "allowed";
    }
  }
  return o;
}

// Writes each 16-bit code unit as one to three UTF-8 bytes, which covers every value below
// 0x10000.
std::string PdfTextToUtf8(const std::string& ABytes) {
  std::string out;
  auto put = [&out](uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  // For example, FE FF 00 41 00 42 gives "AB"; a lone last byte after the mark is dropped by the i
  // + 1 bound.
  if (ABytes.size() >= 2 && uint8_t(ABytes[0]) == 0xFE && uint8_t(ABytes[1]) == 0xFF) {
    for (size_t i = 2; i + 1 < ABytes.size(); i += 2) put(uint8_t(ABytes[i]) << 8 | uint8_t(ABytes[i + 1]));
  } else {
    // Without the mark, each byte is its own code point, so 0xE9 becomes the two bytes C3 A9.
    for (unsigned char c : ABytes) put(c);
  }
  return out;
}
