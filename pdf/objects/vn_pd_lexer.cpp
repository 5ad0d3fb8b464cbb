#include "pdf/objects/vn_pd_lexer.h"

#include "pdf/objects/limits.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// ISO 32000-1, 7.2.2: white space (1), delimiters (2), regular (0).
struct TCharClasses {
  uint8_t c[256] = {};
  constexpr TCharClasses() {
    for (int w : {0, 9, 10, 12, 13, 32}) c[w] = 1;
    for (char d : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) c[static_cast<uint8_t>(d)] = 2;
  }
};
constexpr TCharClasses kClasses;

// Keywords and names longer than this are cut (see ReadRegular). Real
// files use names of a few hundred bytes (resource names made of whole
// sentences), and the content lexer takes them whole: a shorter cut here
// would name a resource the content stream cannot find.
constexpr size_t kMaxTokenChars = kMaxNameBytes;

}  // namespace

int TvnPDLexer::CharClass(int c) { return c < 0 || c > 255 ? 1 : kClasses.c[c]; }

TvnPDLexer::TvnPDLexer(RefPtr<TvnStream> AStream, bool Owned)
    : FHold(Owned ? AStream : nullptr), FStream(AStream.get()) {}

void TvnPDLexer::SkiptoNextLine() {
  for (;;) {
    int c = FStream->GetChar();
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      if (FStream->LookChar() == '\n') FStream->GetChar();
      return;
    }
  }
}

std::string TvnPDLexer::ReadRegular(int AFirst) {
  std::string text;
  if (AFirst >= 0) text.push_back(static_cast<char>(AFirst));
  for (;;) {
    int c = FStream->LookChar();
    if (c < 0 || kClasses.c[c] != 0) break;
    FStream->GetChar();
    if (text.size() == kMaxTokenChars) {
      // The character past the cap is dropped and the token ends with a
      // NUL byte; what follows starts the next token.
      text.push_back('\0');
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  return text;
}

TvnPDObjectPtr TvnPDLexer::GetObject() {
  int c;
  for (;;) {
    c = FStream->GetChar();
    if (c < 0) return std::make_unique<TvnPDEOF>();
    if (c == '%') {
      do {
        c = FStream->GetChar();
      } while (c >= 0 && c != '\r' && c != '\n');
      if (c < 0) return std::make_unique<TvnPDEOF>();
      continue;
    }
    if (kClasses.c[c] == 1) continue;
    break;
  }
  FOffset = FStream->GetPosition();
  switch (c) {
    case '(':
      return ReadLiteral();
    case '-': case '.': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      return ReadNumber(c);
    case '/':
      return std::make_unique<TvnPDName>(ReadRegular(-1));
    case '<':
      if (FStream->LookChar() == '<') {
        FStream->GetChar();
        return std::make_unique<TvnPDCommand>("<<");
      }
      return ReadHex();
    case '>':
      if (FStream->LookChar() == '>') {
        FStream->GetChar();
        return std::make_unique<TvnPDCommand>(">>");
      }
      return std::make_unique<TvnPDError>();
    case '[':
      return std::make_unique<TvnPDCommand>("[");
    case ']':
      return std::make_unique<TvnPDCommand>("]");
    case '{':
    case '}':
      return std::make_unique<TvnPDError>();
    default:
      break;
  }
  std::string word = ReadRegular(c);
  if (word == "true") return std::make_unique<TvnPDBoolean>(true);
  if (word == "false") return std::make_unique<TvnPDBoolean>(false);
  if (word == "null") return std::make_unique<TvnPDNull>();
  return std::make_unique<TvnPDCommand>(std::move(word));
}

TvnPDObjectPtr TvnPDLexer::ReadNumber(int AFirst) {
  // Unsigned 64-bit arithmetic: any number of digits wraps, never overflows.
  uint64_t value = 0;
  bool negative = false;
  bool real = false;
  if (AFirst == '-') negative = true;
  else if (AFirst == '.') real = true;
  else value = static_cast<uint64_t>(AFirst - '0');
  if (!real) {
    for (int c; (c = FStream->LookChar()) >= '0' && c <= '9';) {
      FStream->GetChar();
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (FStream->LookChar() != '.') {
      if (negative) value = 0 - value;
      if (value == 0xFFFFFFFFull) value = 0;
      // The integer object takes the low 32 bits as a signed number.
      return std::make_unique<TvnPDInteger>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    FStream->GetChar();
  }
  double result = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
  double factor = 0.1;
  for (int c; (c = FStream->LookChar()) == '-' || (c >= '0' && c <= '9');) {
    FStream->GetChar();
    if (c == '-') continue;
    result += (c - '0') * factor;
    factor *= 0.1;
  }
  return std::make_unique<TvnPDReal>(negative ? -result : result);
}

TvnPDObjectPtr TvnPDLexer::ReadLiteral() {
  std::string text;
  int depth = 1;
  for (;;) {
    int c = FStream->GetChar();
    if (c < 0) break;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (c == '\\') {
      c = FStream->GetChar();
      if (c < 0) break;
      switch (c) {
        case 'n': text.push_back('\n'); continue;
        case 'r': text.push_back('\r'); continue;
        case 't': text.push_back('\t'); continue;
        case 'b': text.push_back('\b'); continue;
        case 'f': text.push_back('\f'); continue;
        case '\n': continue;
        case '\r':
          if (FStream->LookChar() == '\n') FStream->GetChar();
          continue;
        default: break;
      }
      if (c >= '0' && c <= '7') {
        unsigned v = static_cast<unsigned>(c - '0');
        for (int i = 0; i < 2; ++i) {
          int d = FStream->LookChar();
          if (d < '0' || d > '7') break;
          FStream->GetChar();
          v = v * 8 + static_cast<unsigned>(d - '0');
        }
        text.push_back(static_cast<char>(v & 0xFF));
        continue;
      }
    }
    text.push_back(static_cast<char>(c));
  }
  return std::make_unique<TvnPDString>(std::move(text), false);
}

TvnPDObjectPtr TvnPDLexer::ReadHex() {
  // Hex digits only: white space and any other character (damage, a cut
  // string) are skipped, so the string holds no text that would be
  // written back as something other readers reject.
  std::string text;
  for (;;) {
    int c = FStream->GetChar();
    if (c < 0 || c == '>') break;
    const int lower = c | 0x20;
    if ((c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f')) text.push_back(static_cast<char>(c));
  }
  return std::make_unique<TvnPDString>(std::move(text), true);
}
