/*
 * Turns the bytes of a content stream into tokens: numbers, names, strings, booleans, null,
 * operators and one-level arrays. It skips white space and comments and ignores stray closing
 * delimiters. Next reads arrays through ReadArray, and it jumps over dictionaries and deeper
 * arrays with SkipNested, which stays in step by counting brackets. NextObject and ObjectFrom
 * instead build full objects up to kMaxObjectDepth levels. Text is capped at kMaxTokenBytes and
 * arrays at kMaxArrayOperand items, and FScratch is shared scratch space for array items and
 * skipped strings.
 */
#include "pdf/content/vn_pd_content_lexer.h"

#include <cmath>

#include "pdf/content/limits.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Objects nested inside one inline-image value.
constexpr int kMaxObjectDepth = 16;

// -1 marks a non-hex byte, which callers skip or leave undecoded.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A regular byte is neither white space nor a delimiter; names, keywords and junk glued to numbers
// all run over such bytes.
bool IsRegular(int c) { return !TvnContentLexer::IsWhite(c) && !TvnContentLexer::IsDelimiter(c); }

}  // namespace

// A comment runs up to the next CR or LF, which is left for the white-space branch to consume.
void TvnContentLexer::SkipWhite() {
  const size_t n = FData.size();
  while (FPos < n) {
    const int c = static_cast<uint8_t>(FData[FPos]);
    if (IsWhite(c)) {
      ++FPos;
    } else if (c == '%') {
      while (FPos < n && FData[FPos] != '\n' && FData[FPos] != '\r') ++FPos;
    } else {
      break;
    }
  }
}

// Hex and OpCode are reset on each call because the token is reused; other fields keep their old
// values unless the kind read sets them. The loop repeats only after skipping a stray ), > or ].
void TvnContentLexer::Next(TvnContentToken& AToken) {
  AToken.Hex = false;
  AToken.OpCode = 0;
  for (;;) {
    SkipWhite();
    if (FPos >= FData.size()) {
      AToken.Kind = TvnContentToken::tkEnd;
      return;
    }
    const int c = static_cast<uint8_t>(FData[FPos]);
    // Any byte that can start a number goes to ReadNumber, so a lone - yields the integer 0 and a
    // lone . yields the real 0.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      ReadNumber(AToken);
      return;
    }
    switch (c) {
      case '/':
        ++FPos;
        AToken.Kind = TvnContentToken::tkName;
        ReadName(AToken.Text);
        return;
      case '(':
        ++FPos;
        AToken.Kind = TvnContentToken::tkString;
        ReadLiteral(AToken.Text);
        return;
      case '<':
        // << starts a dictionary, which is skipped whole and reported as tkDict with no content; a
        // single < starts a hex string.
        if (FPos + 1 < FData.size() && FData[FPos + 1] == '<') {
          FPos += 2;
          SkipNested(1);
          AToken.Kind = TvnContentToken::tkDict;
          return;
        }
        ++FPos;
        AToken.Kind = TvnContentToken::tkString;
        AToken.Hex = true;
        ReadHex(AToken.Text);
        return;
      case '[':
        ++FPos;
        ReadArray(AToken);
        return;
      case '{':
      case '}':
        // PostScript braces: an operator no table knows.
        ++FPos;
        AToken.Kind = TvnContentToken::tkOperator;
        AToken.Text.assign(1, static_cast<char>(c));
        AToken.OpCode = PackOp(AToken.Text);
        return;
      case ')':
      case '>':
      case ']':
        ++FPos;  // stray closing delimiter
        continue;
      default:
        ReadKeyword(AToken);
        return;
    }
  }
}

// Digits build both an int64 and a double. The int64 stops growing before it could overflow, and
// the result is an integer only with no point, no overflow and a value up to INT32_MAX. With
// several signs the first one decides, so -+5 gives -5.
void TvnContentLexer::ReadNumber(TvnContentToken& AToken) {
  const size_t n = FData.size();
  bool negative = false;
  // Signs: the first one counts, repeated ones are tolerated.
  bool signSeen = false;
  while (FPos < n && (FData[FPos] == '-' || FData[FPos] == '+')) {
    if (!signSeen) negative = FData[FPos] == '-';
    signSeen = true;
    ++FPos;
  }
  int64_t whole = 0;
  bool overflow = false;
  double real = 0;
  while (FPos < n && FData[FPos] >= '0' && FData[FPos] <= '9') {
    const int d = FData[FPos] - '0';
    if (whole < (INT64_MAX - 9) / 10)
      whole = whole * 10 + d;
    else
      overflow = true;
    real = real * 10 + d;
    ++FPos;
  }
  bool isReal = false;
  if (FPos < n && FData[FPos] == '.') {
    isReal = true;
    ++FPos;
    // Fraction digits add d × 0.1^k, so .25 gives 0.2 + 0.05.
    double scale = 0.1;
    while (FPos < n && FData[FPos] >= '0' && FData[FPos] <= '9') {
      real += (FData[FPos] - '0') * scale;
      scale *= 0.1;
      ++FPos;
    }
  }
  // Regular characters glued to the number (1.2.3, 5e3) are dropped.
  while (FPos < n && IsRegular(static_cast<uint8_t>(FData[FPos]))) ++FPos;
  // The limit applies to the unsigned magnitude, so -2147483648 becomes a real while -12 stays an
  // integer.
  if (!isReal && !overflow && whole <= INT32_MAX) {
    AToken.Kind = TvnContentToken::tkInt;
    AToken.Int = negative ? -whole : whole;
    AToken.Num = static_cast<double>(AToken.Int);
  } else {
    AToken.Kind = TvnContentToken::tkReal;
    AToken.Num = negative ? -real : real;
    // A very long digit run can overflow the double to infinity, which is stored as 0.
    if (!std::isfinite(AToken.Num)) AToken.Num = 0;
  }
}

// # followed by two hex digits decodes to one byte, and a # followed by anything else is kept. For
// example, /A#20B gives A, space, B, and /A#zz stays A#zz. Bytes past kMaxTokenBytes are consumed
// but dropped.
void TvnContentLexer::ReadName(std::string& AOut) {
  AOut.clear();
  const size_t n = FData.size();
  while (FPos < n && IsRegular(static_cast<uint8_t>(FData[FPos]))) {
    char c = FData[FPos++];
    if (c == '#' && FPos + 1 < n) {
      const int h = HexValue(static_cast<uint8_t>(FData[FPos]));
      const int l = HexValue(static_cast<uint8_t>(FData[FPos + 1]));
      if (h >= 0 && l >= 0) {
        c = static_cast<char>(h * 16 + l);
        FPos += 2;
      }
    }
    if (AOut.size() < kMaxTokenBytes) AOut.push_back(c);
  }
}

// Unescaped parentheses nest: depth counts them, inner ( and ) are kept in the text, and the
// string ends when depth returns to 0. An unterminated string runs to the end of the data.
void TvnContentLexer::ReadLiteral(std::string& AOut) {
  AOut.clear();
  const size_t n = FData.size();
  int depth = 1;
  while (FPos < n) {
    char c = FData[FPos++];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    } else if (c == '\r') {
      // An end of line inside a string reads as one LF.
      if (FPos < n && FData[FPos] == '\n') ++FPos;
      c = '\n';
    } else if (c == '\\') {
      // A backslash as the last byte ends the string without adding anything.
      if (FPos >= n) return;
      const char e = FData[FPos++];
      switch (e) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        // A backslash before an end of line joins the lines and adds nothing.
        case '\r':
          if (FPos < n && FData[FPos] == '\n') ++FPos;
          continue;
        case '\n':
          continue;
        default:
          // Up to three octal digits are read and masked to one byte, so \101 gives A and \777
          // gives 0xFF.
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            for (int k = 0; k < 2 && FPos < n && FData[FPos] >= '0' && FData[FPos] <= '7'; ++k)
              v = v * 8 + (FData[FPos++] - '0');
            c = static_cast<char>(v & 0xFF);
          } else {
            c = e;  // \( \) \\ and unknown escapes: the character itself
          }
      }
    }
    if (AOut.size() < kMaxTokenBytes) AOut.push_back(c);
  }
}

// Each pair of hex digits makes one byte, and an odd final digit is padded with 0, so <41 4> gives
// 0x41 then 0x40. Non-hex bytes are skipped, and the string ends at > or at the end of the data.
void TvnContentLexer::ReadHex(std::string& AOut) {
  AOut.clear();
  const size_t n = FData.size();
  int high = -1;
  while (FPos < n) {
    const int c = static_cast<uint8_t>(FData[FPos++]);
    if (c == '>') break;
    const int v = HexValue(c);
    if (v < 0) continue;  // white space (and stray bytes) inside the string
    if (high < 0) {
      high = v;
    } else {
      if (AOut.size() < kMaxTokenBytes) AOut.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0 && AOut.size() < kMaxTokenBytes) AOut.push_back(static_cast<char>(high * 16));
}

// The keyword text is cut to 64 bytes, while FPos still moves past the whole word.
void TvnContentLexer::ReadKeyword(TvnContentToken& AToken) {
  const size_t start = FPos;
  const size_t n = FData.size();
  while (FPos < n && IsRegular(static_cast<uint8_t>(FData[FPos]))) ++FPos;
  if (FPos == start) ++FPos;  // cannot happen for a regular first byte; keep moving
  const std::string_view word = FData.substr(start, std::min<size_t>(FPos - start, 64));
  if (word == "true" || word == "false") {
    AToken.Kind = TvnContentToken::tkBool;
    AToken.BoolValue = word == "true";
  } else if (word == "null") {
    AToken.Kind = TvnContentToken::tkNull;
  } else {
    AToken.Kind = TvnContentToken::tkOperator;
    AToken.Text.assign(word);
    AToken.OpCode = PackOp(word);
  }
}

// Reads one level of an array. Nested arrays and dictionaries are skipped and kept as empty items
// of their kind, scalars are copied from FScratch, and operators inside are dropped. Items past
// kMaxArrayOperand are read but not stored. Items grows only when needed and is reused across
// calls, so ItemCount, not Items.size(), is the count.
void TvnContentLexer::ReadArray(TvnContentToken& AToken) {
  AToken.Kind = TvnContentToken::tkArray;
  AToken.ItemCount = 0;
  for (;;) {
    SkipWhite();
    if (FPos >= FData.size()) return;
    const char c = FData[FPos];
    if (c == ']') {
      ++FPos;
      return;
    }
    if (c == '[') {
      ++FPos;
      SkipNested(-1);
      FScratch.Kind = TvnContentToken::tkArray;
    } else if (c == '<' && FPos + 1 < FData.size() && FData[FPos + 1] == '<') {
      FPos += 2;
      SkipNested(1);
      FScratch.Kind = TvnContentToken::tkDict;
    } else {
      const size_t before = FPos;
      Next(FScratch);
      // The end of the data ends the array as if ] had been read.
      if (FScratch.Kind == TvnContentToken::tkEnd) return;
      // Forces progress if Next consumed nothing.
      if (FPos == before) ++FPos;
      // A keyword other than true, false, null ends nothing: it is dropped.
      if (FScratch.Kind == TvnContentToken::tkOperator) continue;
    }
    if (AToken.ItemCount >= kMaxArrayOperand) continue;
    if (AToken.Items.size() <= AToken.ItemCount) AToken.Items.emplace_back();
    TvnContentToken& item = AToken.Items[AToken.ItemCount++];
    item.Kind = FScratch.Kind;
    item.Hex = FScratch.Hex;
    item.BoolValue = FScratch.BoolValue;
    item.Num = FScratch.Num;
    item.Int = FScratch.Int;
    item.ItemCount = 0;
    // Text is swapped in only for strings and names; other kinds keep whatever the reused item
    // held before.
    if (FScratch.Kind == TvnContentToken::tkString || FScratch.Kind == TvnContentToken::tkName)
      item.Text.swap(FScratch.Text);
  }
}

// Called just after the opening bracket. Strings are read whole, so brackets inside them do not
// count, and a single > closes a level as >> does. For example, after << the input /A [1 2] >>
// takes the depth from 1 to 2, then 1, then 0.
void TvnContentLexer::SkipNested(int AOpenDepth) {
  // Positive depths count dictionaries, negative ones arrays; both kinds
  // close on either of their brackets, which is enough to stay in step.
  int depth = AOpenDepth > 0 ? AOpenDepth : -AOpenDepth;
  const size_t n = FData.size();
  while (FPos < n && depth > 0) {
    const char c = FData[FPos];
    if (c == '(') {
      ++FPos;
      ReadLiteral(FScratch.Text);
    } else if (c == '<') {
      if (FPos + 1 < n && FData[FPos + 1] == '<') {
        FPos += 2;
        ++depth;
      } else {
        ++FPos;
        ReadHex(FScratch.Text);
      }
    } else if (c == '>') {
      FPos += (FPos + 1 < n && FData[FPos + 1] == '>') ? 2 : 1;
      --depth;
    } else if (c == '[') {
      ++FPos;
      ++depth;
    } else if (c == ']') {
      ++FPos;
      --depth;
    } else if (c == '%') {
      // A comment is skipped as white space, so brackets inside it do not count.
      SkipWhite();
    } else {
      ++FPos;
    }
  }
}

// A container's opening bracket is consumed here and its contents are built by ObjectFrom; any
// other token comes from Next.
TvnPDObjectPtr TvnContentLexer::NextObject() {
  TvnContentToken t;
  const size_t start = FPos;
  SkipWhite();
  if (FPos >= FData.size()) return nullptr;
  const char c = FData[FPos];
  // Containers are built element by element here (Next skips their
  // insides).
  if (c == '[' || (c == '<' && FPos + 1 < FData.size() && FData[FPos + 1] == '<')) {
    t.Kind = c == '[' ? TvnContentToken::tkArray : TvnContentToken::tkDict;
    FPos += c == '[' ? 1 : 2;
    return ObjectFrom(t, 0);
  }
  Next(t);
  if (t.Kind == TvnContentToken::tkEnd) {
    // At the end of the data, FPos moves to the end, or stays where it was if it is already past
    // it, and null is returned.
    FPos = start < FData.size() ? FData.size() : start;
    return nullptr;
  }
  return ObjectFrom(t, 0);
}

// Scalars map one to one onto objects. The narrowing to int32 holds because ReadNumber keeps
// integer magnitudes at or below INT32_MAX.
TvnPDObjectPtr TvnContentLexer::ObjectFrom(TvnContentToken& AToken, int ADepth) {
  switch (AToken.Kind) {
    case TvnContentToken::tkBool:
      return std::make_unique<TvnPDBoolean>(AToken.BoolValue);
    case TvnContentToken::tkInt:
      return std::make_unique<TvnPDInteger>(static_cast<int32_t>(AToken.Int));
    case TvnContentToken::tkReal:
      return std::make_unique<TvnPDReal>(AToken.Num);
    case TvnContentToken::tkString:
      return std::make_unique<TvnPDString>(AToken.Text, false);
    case TvnContentToken::tkName: {
      auto name = std::make_unique<TvnPDName>("");
      name->SetName(AToken.Text);
      return name;
    }
    case TvnContentToken::tkNull:
      return std::make_unique<TvnPDNull>();
    case TvnContentToken::tkOperator:
      return std::make_unique<TvnPDCommand>(AToken.Text);
    case TvnContentToken::tkArray:
    case TvnContentToken::tkDict: {
      const bool isArray = AToken.Kind == TvnContentToken::tkArray;
      // Past kMaxObjectDepth, the container's content is skipped and replaced by null, so
      // recursion goes no deeper.
      if (ADepth >= kMaxObjectDepth) {
        SkipNested(isArray ? -1 : 1);
        return std::make_unique<TvnPDNull>();
      }
      std::unique_ptr<TvnPDArray> array;
      std::unique_ptr<TvnPDDictionary> dict;
      if (isArray)
        array = std::make_unique<TvnPDArray>(static_cast<TvnPDObjectHolder*>(nullptr));
      else
        dict = std::make_unique<TvnPDDictionary>(static_cast<TvnPDObjectHolder*>(nullptr));
      std::string key;
      size_t count = 0;
      for (;;) {
        SkipWhite();
        if (FPos >= FData.size()) break;
        const char c = FData[FPos];
        if (isArray && c == ']') {
          ++FPos;
          break;
        }
        if (!isArray && c == '>' && FPos + 1 < FData.size() && FData[FPos + 1] == '>') {
          FPos += 2;
          break;
        }
        TvnContentToken t;
        if (c == '[' || (c == '<' && FPos + 1 < FData.size() && FData[FPos + 1] == '<')) {
          t.Kind = c == '[' ? TvnContentToken::tkArray : TvnContentToken::tkDict;
          FPos += c == '[' ? 1 : 2;
        } else {
          const size_t before = FPos;
          Next(t);
          if (t.Kind == TvnContentToken::tkEnd) break;
          if (FPos == before) ++FPos;
        }
        // More than kMaxArrayOperand tokens skips the rest and ends the container with what it
        // holds. In a dictionary, keys and values count separately.
        if (++count > kMaxArrayOperand) {
          SkipNested(isArray ? -1 : 1);
          break;
        }
        // In a dictionary, a token becomes the key only when it is a non-empty name. Any other
        // token in key position is dropped, with containers skipped, and the next token is tried
        // as the key.
        if (!isArray && key.empty()) {
          if (t.Kind == TvnContentToken::tkName && !t.Text.empty()) key = t.Text;
          else if (t.Kind == TvnContentToken::tkArray || t.Kind == TvnContentToken::tkDict)
            SkipNested(t.Kind == TvnContentToken::tkArray ? -1 : 1);
          continue;
        }
        TvnPDObjectPtr value = ObjectFrom(t, ADepth + 1);
        if (isArray) {
          array->Add(std::move(value));
        } else {
          // The key is cleared after each value so the next token is read as a new key.
          dict->Add(key, std::move(value));
          key.clear();
        }
      }
      if (isArray) return array;
      return dict;
    }
    // tkEnd gives null, as does falling out of the switch.
    case TvnContentToken::tkEnd:
      break;
  }
  return nullptr;
}
