#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/vn_pd_base_object.h"

// One token of a content stream as the interpreter keeps it. Operand slots
// are reused from operator to operator, so that their strings and item
// lists keep their capacity and a token costs no heap allocation once the
// slots have grown.
struct TvnContentToken {
  enum TKind : uint8_t { tkBool, tkInt, tkReal, tkString, tkName, tkArray, tkDict, tkNull, tkOperator, tkEnd };

  TKind Kind = tkEnd;
  bool Hex = false;        // a string written in hex form
  bool BoolValue = false;  // tkBool
  double Num = 0;          // tkInt and tkReal: the value as a real
  int64_t Int = 0;         // tkInt
  // String bytes, name (escapes decoded, no slash), or operator name.
  std::string Text;
  // Array elements, the first ItemCount of Items; an array or dictionary
  // inside an array is kept as an element of that kind without its items.
  std::vector<TvnContentToken> Items;
  size_t ItemCount = 0;
  // The operator packed into 32 bits (up to 3 characters); 0 for longer.
  uint32_t OpCode = 0;

  bool IsNumber() const { return Kind == tkInt || Kind == tkReal; }
};

// Packs an operator name of 1 to 3 characters into 32 bits.
constexpr uint32_t PackOp(std::string_view AName) {
  uint32_t v = 0;
  if (AName.empty() || AName.size() > 3) return 0;
  for (char c : AName) v = (v << 8) | static_cast<uint8_t>(c);
  return v;
}

// Reads the tokens of a content stream held in memory (ISO 32000-1, 7.2,
// 7.3 and 8.9.7). Never raises: unusable bytes are skipped, every string
// and array is bounded, and the end answers tkEnd again and again.
// Hex strings skip white space and anything else that is no hex digit; an
// odd digit count is completed with 0 at the end.
class TvnContentLexer {
 public:
  explicit TvnContentLexer(std::string_view AData) : FData(AData) {}

  // The next token into AToken (its storage reused).
  void Next(TvnContentToken& AToken);
  // The next token as a PDF object (inline-image dictionaries); none at
  // the end. The ID keyword answers a command object.
  TvnPDObjectPtr NextObject();

  size_t Position() const { return FPos; }
  void SetPosition(size_t APos) { FPos = APos < FData.size() ? APos : FData.size(); }
  std::string_view Data() const { return FData; }
  bool AtEnd() const { return FPos >= FData.size(); }

  static bool IsWhite(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
  static bool IsDelimiter(int c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
  }

 private:
  void SkipWhite();
  void ReadNumber(TvnContentToken& AToken);
  void ReadName(std::string& AOut);
  void ReadLiteral(std::string& AOut);
  void ReadHex(std::string& AOut);
  void ReadKeyword(TvnContentToken& AToken);
  // Reads array elements after "[" up to "]".
  void ReadArray(TvnContentToken& AToken);
  // Skips a dictionary after "<<", or a nested array after "[", with all
  // it holds.
  void SkipNested(int AOpenDepth);
  TvnPDObjectPtr ObjectFrom(TvnContentToken& AToken, int ADepth);

  std::string_view FData;
  size_t FPos = 0;
  TvnContentToken FScratch;
};
