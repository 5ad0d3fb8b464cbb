/*
 * Compiles a calculator function's stream text into a flat step list and runs that list per call.
 * The constructor reads the stream up to kMaxCalculatorText characters, requires an opening brace
 * and lets Compile turn tokens into steps, patching jump slots when if or ifelse arrives.
 * Transform pushes the domain-clamped inputs onto a fixed TCalcStack, runs the steps, and takes
 * the top FN values as outputs clamped to Range. After any run-time failure every output falls to
 * its range's low end. FOk, set only when compiling succeeds, gates Transform.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_pd_function.h"

using namespace vnGraphicsInternal;

// ISO 32000-1, 7.10.5: a calculator program of numbers, operators and
// {...} blocks before if / ifelse. The program is compiled once into a flat
// list of steps where the blocks become forward jumps, so running it is
// one loop over at most kMaxCalculatorSteps steps: no recursion, no loops,
// and a stack of kMaxCalculatorStack values.

namespace {

using Op = TvnPDPostScriptFunction::TOp;

// Maps each operator name to its step code; Compile searches it linearly.
struct TOpName {
  const char* Name;
  Op Code;
};

constexpr TOpName kOps[] = {
    {"abs", Op::Abs},         {"add", Op::Add},       {"atan", Op::Atan},       {"ceiling", Op::Ceiling},
    {"cos", Op::Cos},         {"cvi", Op::Cvi},       {"cvr", Op::Cvr},         {"div", Op::Div},
    {"exp", Op::Exp},         {"floor", Op::Floor},   {"idiv", Op::Idiv},       {"ln", Op::Ln},
    {"log", Op::Log},         {"mod", Op::Mod},       {"mul", Op::Mul},         {"neg", Op::Neg},
    {"round", Op::Round},     {"sin", Op::Sin},       {"sqrt", Op::Sqrt},       {"sub", Op::Sub},
    {"truncate", Op::Truncate}, {"and", Op::And},     {"bitshift", Op::Bitshift}, {"eq", Op::Eq},
    {"false", Op::False},     {"ge", Op::Ge},         {"gt", Op::Gt},           {"le", Op::Le},
    {"lt", Op::Lt},           {"ne", Op::Ne},         {"not", Op::Not},         {"or", Op::Or},
    {"true", Op::True},       {"xor", Op::Xor},       {"copy", Op::Copy},       {"dup", Op::Dup},
    {"exch", Op::Exch},       {"index", Op::Index},   {"pop", Op::Pop},         {"roll", Op::Roll},
};

// The tokenizer handles '%' as a comment before a token starts; inside a token, any of these ends
// it.
bool IsDelimiter(int c) { return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == '/' || c == '%'; }
// A NUL byte counts as white space.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// Tokens of the program text: "{", "}", a number or an operator name.
class TTokens {
 public:
  // Keeps a reference, so the text must outlive the tokenizer; the constructor passes the FCode
  // member.
  explicit TTokens(const std::string& AText) : FText(AText) {}
  // False at the end of the text.
  bool Next(std::string& AToken) {
    // Skips white space and comments; a comment runs to the end of its line.
    while (FPos < FText.size()) {
      const int c = static_cast<unsigned char>(FText[FPos]);
      if (IsSpace(c)) {
        ++FPos;
      } else if (c == '%') {
        while (FPos < FText.size() && FText[FPos] != '\n' && FText[FPos] != '\r') ++FPos;
      } else {
        break;
      }
    }
    if (FPos >= FText.size()) return false;
    const int c = static_cast<unsigned char>(FText[FPos]);
    // Braces are always one-character tokens, even when glued: "1}" yields "1" and then "}".
    if (c == '{' || c == '}') {
      AToken.assign(1, static_cast<char>(c));
      ++FPos;
      return true;
    }
    const size_t start = FPos;
    while (FPos < FText.size() && !IsSpace(static_cast<unsigned char>(FText[FPos])) &&
           !IsDelimiter(static_cast<unsigned char>(FText[FPos])))
      ++FPos;
    // Without this step, a lone "/" or "(" would give an empty token and never advance.
    if (FPos == start) ++FPos;  // a stray delimiter is a token of its own (and an error later)
    AToken.assign(FText, start, FPos - start);
    return true;
  }

 private:
  const std::string& FText;
  size_t FPos = 0;
};

bool ParseNumber(const std::string& AToken, TvnPDPostScriptFunction::TStep& AStep) {
  if (AToken.empty()) return false;
  const char c = AToken[0];
  // Only a sign, digit or dot may start a number, so "inf" and "nan" go on to the operator lookup
  // and fail there.
  if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
  bool real = false;
  for (char d : AToken) {
    if (d == '.' || d == 'e' || d == 'E') real = true;
    else if (!(d == '-' || d == '+' || (d >= '0' && d <= '9'))) return false;
  }
  char* end = nullptr;
  const double v = std::strtod(AToken.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  AStep.Code = Op::Push;
  AStep.Value = v;
  // "3" is an integer, while "3.0" and "1e3" are reals. An integer-looking "3000000000" lies
  // outside int32 and becomes a real.
  AStep.IsInt = !real && v >= -2147483648.0 && v <= 2147483647.0;
  return true;
}

}  // namespace

TvnPDPostScriptFunction::TvnPDPostScriptFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict) {
  // Each early return leaves FOk false, so Transform never touches its output.
  if (!ADict || !Init(ADict) || !FHasRange || FM < 1 || FN < 1 || !AFunctObj || !AFunctObj->IsStream()) return;
  auto* stream = const_cast<TvnPDStream*>(static_cast<const TvnPDStream*>(AFunctObj));
  TvnStream* data = stream->GetStream();
  if (!data) return;
  try {
    data->Reset();
    std::string text;
    // Text past kMaxCalculatorText characters is not read.
    for (int c; text.size() < kMaxCalculatorText && (c = data->GetChar()) >= 0;) text += static_cast<char>(c);
    FCode = text;
  } catch (const std::exception&) {
    return;
  }
  TTokens tokens(FCode);
  std::string t;
  if (!tokens.Next(t) || t != "{") return;
  // Compile returns at the outermost closing brace, so any text after it is never tokenized.
  if (!Compile(&tokens, 0)) return;
  FOk = true;
}

// One block, after its "{", up to its "}": steps appended to FSteps.
bool TvnPDPostScriptFunction::Compile(TTokensRef ATokens, int ADepth) {
  // ATokens is the tokenizer passed opaquely; the depth limit bounds the recursion.
  auto& tokens = *static_cast<TTokens*>(ATokens);
  if (ADepth > kMaxCalculatorDepth) return false;
  std::string t;
  // Blocks seen since the last operator: waiting for if / ifelse.
  std::vector<std::pair<size_t, size_t>> blocks;  // [start, end) in FSteps, each behind a jump slot
  while (tokens.Next(t)) {
    if (FSteps.size() >= static_cast<size_t>(kMaxCalculatorSteps)) return false;
    // A closing brace with a block still waiting for if or ifelse fails the compile.
    if (t == "}") return blocks.empty();
    if (t == "{") {
      // A third pending block can never be consumed, since ifelse takes two.
      if (blocks.size() >= 2) return false;
      const size_t slot = FSteps.size();
      // A placeholder jump is reserved before the block's steps and patched once if or ifelse
      // arrives.
      FSteps.push_back({Op::JumpIfFalse, 0, false, 0});
      if (!Compile(ATokens, ADepth + 1)) return false;
      blocks.push_back({slot, FSteps.size()});
      continue;
    }
    if (t == "if") {
      if (blocks.size() != 1) return false;
      // The conditional jump then lands just past the block. For a slot at 5 and block steps 6..8,
      // the target is 9.
      FSteps[blocks[0].first].Target = static_cast<uint32_t>(FSteps.size());
      blocks.clear();
      continue;
    }
    if (t == "ifelse") {
      if (blocks.size() != 2) return false;
      // cond {A} {B}: jump over A when false; A ends with a jump over B.
      // The second block's slot becomes that jump.
      FSteps[blocks[0].first].Target = static_cast<uint32_t>(blocks[1].first + 1);
      // Trace: slot 5, A at 6..8, slot 9, B at 10..12. Step 5 jumps to 10 when the condition is
      // false, and step 9 becomes a jump to 13, so running A skips B. Only step 5 pops the
      // condition.
      FSteps[blocks[1].first] = {Op::Jump, 0, false, static_cast<uint32_t>(FSteps.size())};
      blocks.clear();
      continue;
    }
    // A number or operator right after a block is an error.
    if (!blocks.empty()) return false;  // a block not followed by if / ifelse
    TStep step{};
    if (ParseNumber(t, step)) {
      FSteps.push_back(step);
      continue;
    }
    const TOpName* op = std::find_if(std::begin(kOps), std::end(kOps), [&](const TOpName& o) { return t == o.Name; });
    // An unknown name fails the whole program.
    if (op == std::end(kOps)) return false;
    FSteps.push_back({op->Code, 0, false, 0});
  }
  // Running out of tokens inside a block is an error.
  return false;  // the text ended inside a block
}

namespace {

struct TValue {
  double V;
  // Booleans are stored as 1 or 0 in V, and Kind keeps them apart from numbers.
  enum : uint8_t { Int, Real, Bool } Kind;
};

// The calculator's operand stack; any misuse marks it failed.
class TCalcStack {
 public:
  // Failed is sticky; Transform stops at the first misuse.
  bool Failed = false;
  int Size = 0;
  TValue Items[kMaxCalculatorStack];

  void Push(TValue AV) {
    if (Size >= kMaxCalculatorStack) {
      Failed = true;
      return;
    }
    Items[Size++] = AV;
  }
  // A NaN or infinite result is stored as 0: -8 0.5 exp gives 0.
  void PushReal(double AV) { Push({std::isfinite(AV) ? AV : 0.0, TValue::Real}); }
  // Integers beyond int32 are stored as reals.
  void PushInt(double AV) {
    if (AV >= -2147483648.0 && AV <= 2147483647.0)
      Push({AV, TValue::Int});
    else
      PushReal(AV);
  }
  void PushBool(bool AB) { Push({AB ? 1.0 : 0.0, TValue::Bool}); }
  // Underflow sets Failed and hands back a dummy 0.
  TValue Pop() {
    if (Size <= 0) {
      Failed = true;
      return {0, TValue::Real};
    }
    return Items[--Size];
  }
  // Also answers false when the stack has already failed.
  bool Has(int AN) {
    if (Size < AN) Failed = true;
    return !Failed;
  }
};

int64_t AsInt(const TValue& AV) { return static_cast<int64_t>(AV.V); }

}  // namespace

void TvnPDPostScriptFunction::Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const {
  if (!FOk) return;
  TCalcStack s;
  for (int i = 0; i < FM; ++i) {
    double x = AInput[i];
    // The negated test also catches NaN, which becomes the low end. With domain [0 1], an input of
    // 1.5 becomes 1.
    if (!(x >= FDomain[i][0])) x = FDomain[i][0];
    if (x > FDomain[i][1]) x = FDomain[i][1];
    s.PushReal(x);
  }
  const size_t count = FSteps.size();
  // Every jump target lies past its own step, so the loop runs each step at most once.
  for (size_t pc = 0; pc < count && !s.Failed;) {
    const TStep& st = FSteps[pc++];
    switch (st.Code) {
      case Op::Push: s.Push({st.Value, st.IsInt ? TValue::Int : TValue::Real}); break;
      case Op::Jump: pc = st.Target; break;
      case Op::JumpIfFalse: {
        const TValue c = s.Pop();
        // A non-boolean condition fails; a false one takes the jump.
        if (c.Kind != TValue::Bool) s.Failed = true;
        else if (c.V == 0) pc = st.Target;
        break;
      }
      case Op::Abs: case Op::Neg: case Op::Ceiling: case Op::Floor: case Op::Round: case Op::Truncate: {
        const TValue a = s.Pop();
        double r = a.V;
        switch (st.Code) {
          case Op::Abs: r = std::fabs(r); break;
          case Op::Neg: r = -r; break;
          case Op::Ceiling: r = std::ceil(r); break;
          case Op::Floor: r = std::floor(r); break;
          case Op::Round: r = std::floor(r + 0.5); break;
          default: r = std::trunc(r); break;
        }
        // The operand's kind is kept: 2.5 round gives 3.0 as a real, and -2.5 round gives -2.
        if (a.Kind == TValue::Int) s.PushInt(r); else s.PushReal(r);
        break;
      }
      case Op::Add: case Op::Sub: case Op::Mul: {
        const TValue b = s.Pop(), a = s.Pop();
        const double r = st.Code == Op::Add ? a.V + b.V : st.Code == Op::Sub ? a.V - b.V : a.V * b.V;
        // Two integers whose result leaves int32 yield a real through PushInt.
        if (a.Kind == TValue::Int && b.Kind == TValue::Int) s.PushInt(r); else s.PushReal(r);
        break;
      }
      case Op::Div: {
        const TValue b = s.Pop(), a = s.Pop();
        // Division always yields a real, and dividing by zero fails.
        if (b.V == 0) s.Failed = true; else s.PushReal(a.V / b.V);
        break;
      }
      case Op::Idiv: case Op::Mod: {
        const TValue b = s.Pop(), a = s.Pop();
        const int64_t x = AsInt(a), y = AsInt(b);
        if (y == 0 || a.Kind != TValue::Int || b.Kind != TValue::Int) s.Failed = true;
        else s.PushInt(static_cast<double>(st.Code == Op::Idiv ? x / y : x % y));
        break;
      }
      case Op::Atan: {
        const TValue b = s.Pop(), a = s.Pop();
        if (a.V == 0 && b.V == 0) {
          s.Failed = true;
          break;
        }
        // The result is in degrees, moved into 0..360: 0 -1 atan gives 180.
        double deg = std::atan2(a.V, b.V) * 180.0 / M_PI;
        if (deg < 0) deg += 360;
        s.PushReal(deg);
        break;
      }
      // Both cos and sin take their argument in degrees.
      case Op::Cos: s.PushReal(std::cos(s.Pop().V * M_PI / 180.0)); break;
      case Op::Sin: s.PushReal(std::sin(s.Pop().V * M_PI / 180.0)); break;
      case Op::Sqrt: {
        const double a = s.Pop().V;
        if (a < 0) s.Failed = true; else s.PushReal(std::sqrt(a));
        break;
      }
      case Op::Exp: {
        const TValue e = s.Pop(), b = s.Pop();
        s.PushReal(std::pow(b.V, e.V));
        break;
      }
      case Op::Ln: case Op::Log: {
        const double a = s.Pop().V;
        if (a <= 0) s.Failed = true; else s.PushReal(st.Code == Op::Ln ? std::log(a) : std::log10(a));
        break;
      }
      // Truncation toward zero; a value beyond int32 stays a real.
      case Op::Cvi: s.PushInt(std::trunc(s.Pop().V)); break;
      case Op::Cvr: s.PushReal(s.Pop().V); break;
      case Op::True: s.PushBool(true); break;
      case Op::False: s.PushBool(false); break;
      case Op::Eq: case Op::Ne: case Op::Gt: case Op::Ge: case Op::Lt: case Op::Le: {
        const TValue b = s.Pop(), a = s.Pop();
        bool r;
        switch (st.Code) {
          // Only values are compared, so true and 1 are equal.
          case Op::Eq: r = a.V == b.V; break;
          case Op::Ne: r = a.V != b.V; break;
          case Op::Gt: r = a.V > b.V; break;
          case Op::Ge: r = a.V >= b.V; break;
          case Op::Lt: r = a.V < b.V; break;
          default: r = a.V <= b.V; break;
        }
        s.PushBool(r);
        break;
      }
      case Op::And: case Op::Or: case Op::Xor: {
        const TValue b = s.Pop(), a = s.Pop();
        if (a.Kind == TValue::Bool && b.Kind == TValue::Bool) {
          const bool x = a.V != 0, y = b.V != 0;
          s.PushBool(st.Code == Op::And ? (x && y) : st.Code == Op::Or ? (x || y) : (x != y));
        } else if (a.Kind == TValue::Int && b.Kind == TValue::Int) {
          const int64_t x = AsInt(a), y = AsInt(b);
          // Integers combine bitwise, and mixed kinds fail.
          s.PushInt(static_cast<double>(st.Code == Op::And ? (x & y) : st.Code == Op::Or ? (x | y) : (x ^ y)));
        } else {
          s.Failed = true;
        }
        break;
      }
      case Op::Not: {
        const TValue a = s.Pop();
        if (a.Kind == TValue::Bool) s.PushBool(a.V == 0);
        else if (a.Kind == TValue::Int) s.PushInt(static_cast<double>(~static_cast<int32_t>(AsInt(a))));
        else s.Failed = true;
        break;
      }
      case Op::Bitshift: {
        const TValue b = s.Pop(), a = s.Pop();
        if (a.Kind != TValue::Int || b.Kind != TValue::Int) {
          s.Failed = true;
          break;
        }
        const uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(AsInt(a)));
        const int64_t n = AsInt(b);
        uint32_t r = 0;
        // A positive count shifts left and a negative one shifts right without sign fill, while
        // counts of 32 or more give 0. Thus 1 3 bitshift gives 8, -8 -1 bitshift gives 2147483644,
        // and 1 31 bitshift wraps to -2147483648.
        if (n > 0 && n < 32) r = x << n;
        else if (n < 0 && n > -32) r = x >> -n;
        else if (n == 0) r = x;
        s.PushInt(static_cast<double>(static_cast<int32_t>(r)));
        break;
      }
      case Op::Dup:
        // Push itself fails the run when the stack is full.
        if (s.Has(1)) s.Push(s.Items[s.Size - 1]);
        break;
      case Op::Pop: s.Pop(); break;
      case Op::Exch:
        if (s.Has(2)) std::swap(s.Items[s.Size - 1], s.Items[s.Size - 2]);
        break;
      case Op::Copy: {
        const TValue n = s.Pop();
        const int64_t k = AsInt(n);
        if (n.Kind != TValue::Int || k < 0 || k > s.Size || s.Size + k > kMaxCalculatorStack) {
          s.Failed = true;
          break;
        }
        // Copies the top k values in order, checked against both the depth and the free room.
        for (int64_t i = 0; i < k; ++i) s.Items[s.Size + i] = s.Items[s.Size - k + i];
        s.Size += static_cast<int>(k);
        break;
      }
      case Op::Index: {
        const TValue n = s.Pop();
        const int64_t k = AsInt(n);
        if (n.Kind != TValue::Int || k < 0 || k >= s.Size) {
          s.Failed = true;
          break;
        }
        // 0 index acts as dup.
        s.Push(s.Items[s.Size - 1 - k]);
        break;
      }
      case Op::Roll: {
        const TValue j = s.Pop(), n = s.Pop();
        const int64_t k = AsInt(n);
        if (n.Kind != TValue::Int || j.Kind != TValue::Int || k < 0 || k > s.Size) {
          s.Failed = true;
          break;
        }
        if (k == 0) break;
        int64_t shift = AsInt(j) % k;
        if (shift < 0) shift += k;
        // Rolling up by shift: the top shift values move to the bottom of the k.
        TValue* first = s.Items + (s.Size - k);
        // Moves the top shift values to the bottom of the k. For a b c, 3 1 roll gives c a b, and
        // 3 -1 roll gives b c a.
        std::rotate(first, first + (k - shift), first + k);
        break;
      }
    }
  }
  for (int j = 0; j < FN; ++j) {
    double y = FRange[j][0];
    // The top FN values are the outputs, the deepest of them output 0, and values below them are
    // ignored. A failed run, too few values or a non-finite value leaves the range's low end.
    if (!s.Failed && s.Size >= FN) {
      const TValue& v = s.Items[s.Size - FN + j];
      if (std::isfinite(v.V)) y = v.V;
    }
    // The negated test again sends NaN to the low end.
    if (!(y >= FRange[j][0])) y = FRange[j][0];
    if (y > FRange[j][1]) y = FRange[j][1];
    AOutput[j] = y;
  }
}
