/*
 * Exercises PDF function objects made by the single MakeFunction factory: the identity name and
 * the exponential, sampled, stitching and calculator types. Each test feeds inputs through a
 * helper and compares the outputs with hand-worked values. Malformed or oversized dictionaries,
 * self-referencing or overly deep stitching chains, and bad calculator programs must make the
 * factory answer null. Programs that do compile must always end with outputs inside their Range.
 * The sampled and calculator fixtures keep the last test document in a field, so it stays alive
 * for the rest of each test.
 */
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/vn_pd_function.h"

namespace {

// Only the first two inputs are set; the rest stay zero, which the one- and two-input cases rely
// on.
TvnDoubleArray Eval(const TvnPDFunction& F, double X0, double X1 = 0) {
  TvnDoubleArray in{}, out{};
  in[0] = X0;
  in[1] = X1;
  F.Transform(in, out);
  return out;
}

std::unique_ptr<TvnPDFunction> FromText(const std::string& AText) {
  auto o = ParseObject(AText);
  return TvnPDFunction::MakeFunction(o.get());
}

TEST(PDFunction, FactoryAnswersNoneForUnusableObjects) {
  // Each entry breaks one rule, named in its trailing comment; the last three are a foreign name,
  // a number and an array rather than a dictionary.
  const char* kNone[] = {
      "<< /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",                  // no FunctionType
      "<< /FunctionType 1 /Domain [0 1] >>",                       // no such type
      "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",          // calculator not in a stream
      "<< /FunctionType (2) /Domain [0 1] /N 1 >>",                // type not an integer
      "<< /FunctionType 2 /Domain [0 1] >>",                       // no N
      "<< /FunctionType 2 /N 1 >>",                                // no Domain
      "<< /FunctionType 2 /Domain [0 1 0 1] /N 1 >>",              // two inputs
      "<< /FunctionType 2 /Domain [0 x] /N 1 >>",                  // not a number
      "<< /FunctionType 2 /Domain [0 1] /Range [0 1] /C0 [0 0] /N 1 >>",  // two C0 for one range pair
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1 >>",      // C1 shorter than C0
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /N 1 >>",              // C1 missing for two outputs
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",  // not a stream
      "/Other", "12", "[/Identity]",
  };
  // The text is printed with a failure so the offending entry can be identified.
  for (const char* text : kNone) EXPECT_EQ(FromText(text), nullptr) << text;
  EXPECT_EQ(TvnPDFunction::MakeFunction(nullptr), nullptr);
}

TEST(PDFunction, Identity) {
  auto f = FromText("/Identity");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), ftIdentity);
  EXPECT_EQ(f->GetInputSize(), 32);
  EXPECT_EQ(f->GetOutputSize(), 32);
  TvnDoubleArray in{}, out{};
  // Values range from −3 to 12.5, so an unchanged output shows that the identity function clips
  // nothing.
  for (int i = 0; i < 32; ++i) in[i] = i * 0.5 - 3;  // outside 0..1 too: not clipped
  f->Transform(in, out);
  EXPECT_EQ(out, in);
  EXPECT_NE(f->Copy(), nullptr);
}

TEST(PDFunction, Exponential) {
  // With no C0 or C1 the function behaves as C0 0 and C1 1, so y = x^N; with N 1 this is the
  // input, limited to the Domain.
  auto f = FromText("<< /FunctionType 2 /Domain [0 1] /N 1 >>");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), ftExponential);
  EXPECT_EQ(f->GetOutputSize(), 1);
  EXPECT_DOUBLE_EQ(Eval(*f, 0.25)[0], 0.25);
  EXPECT_DOUBLE_EQ(Eval(*f, 2)[0], 1);    // limited to the domain
  EXPECT_DOUBLE_EQ(Eval(*f, -1)[0], 0);

  auto g = FromText("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 2 >>");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetOutputSize(), 3);
  // y = C0 + x^N·(C1 − C0): at x 0.5 and N 2, x^N is 0.25, giving 1 − 0.25 = 0.75, then 0 + 0.25 =
  // 0.25, then 0.
  auto y = Eval(*g, 0.5);
  EXPECT_DOUBLE_EQ(y[0], 0.75);
  EXPECT_DOUBLE_EQ(y[1], 0.25);
  EXPECT_DOUBLE_EQ(y[2], 0);

  auto ranged = FromText("<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /N 1 >>");
  ASSERT_NE(ranged, nullptr);
  // 0.9 lies inside the Domain, but the result is limited to the Range maximum 0.5.
  EXPECT_DOUBLE_EQ(Eval(*ranged, 0.9)[0], 0.5);

  auto cube = FromText("<< /FunctionType 2 /Domain [-1 1] /N 3 >>");
  EXPECT_DOUBLE_EQ(Eval(*cube, -0.5)[0], -0.125);  // integral exponent, negative base
  auto zero = FromText("<< /FunctionType 2 /Domain [-1 1] /N 0 >>");
  // 0 to the power 0 is taken as 1.
  EXPECT_DOUBLE_EQ(Eval(*zero, 0)[0], 1);
  auto root = FromText("<< /FunctionType 2 /Domain [-1 1] /N 0.5 >>");
  // A negative base with a fractional exponent gives NaN, which passes through unclamped, as does
  // a NaN input.
  EXPECT_TRUE(std::isnan(Eval(*root, -0.25)[0]));  // no real power; no trap either
  EXPECT_TRUE(std::isnan(Eval(*f, std::numeric_limits<double>::quiet_NaN())[0]));
}

class SampledFunction : public ::testing::Test {
 protected:
  // Prefixes FunctionType 0 so each case supplies only the remaining entries; every call replaces
  // the previous document.
  std::unique_ptr<TvnPDFunction> Make(const std::string& ADict, const std::string& AData) {
    FPdf = std::make_unique<TGraphicsTestPdf>(
        std::vector<std::string>{TGraphicsTestPdf::Stream("/FunctionType 0 " + ADict, AData)});
    return TvnPDFunction::MakeFunction(FPdf->Obj(3));
  }
  std::unique_ptr<TGraphicsTestPdf> FPdf;
};

TEST_F(SampledFunction, OneInputInterpolates) {
  // The two 8-bit samples 0 and 255 normalise to 0 and 1, so the function is the line between
  // them; inputs outside 0..1 are limited first.
  auto f = Make("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), ftSampled);
  const struct {
    double X, Y;
  } kCases[] = {{0.25, 0.25}, {0.75, 0.75}, {2, 1}, {-3, 0}, {1, 1}, {0, 0}};
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(Eval(*f, c.X)[0], c.Y) << c.X;
  // A NaN input lands on the first sample instead of propagating, unlike the exponential type.
  EXPECT_EQ(Eval(*f, std::numeric_limits<double>::quiet_NaN())[0], 0);
}

TEST_F(SampledFunction, SampleWidths) {
  // At 4 bits the two bytes hold the four codes 0, 15, 15 and 0, each divided by 15.
  auto four = Make("/Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 4", std::string("\x0F\xF0", 2));
  ASSERT_NE(four, nullptr);
  // GetSamples holds each code divided by the largest code for its width, before any Decode is
  // applied.
  EXPECT_EQ(static_cast<TvnPDSampledFunction&>(*four).GetSamples(), (std::vector<double>{0, 1, 1, 0}));

  auto sixteen = Make("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 16", std::string("\x80\x00\xFF\xFF", 4));
  ASSERT_NE(sixteen, nullptr);
  // The code 0x8000 is 32768, divided by 65535.
  EXPECT_NEAR(static_cast<TvnPDSampledFunction&>(*sixteen).GetSamples()[0], 32768.0 / 65535, 1e-12);

  // 32-bit samples are read as signed values.
  auto wide = Make("/Domain [0 1] /Range [-1 1] /Size [2] /BitsPerSample 32",
                   std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  ASSERT_NE(wide, nullptr);
  const auto& s = static_cast<TvnPDSampledFunction&>(*wide).GetSamples();
  // 0x7FFFFFFF over 4294967295 is just under 0.5, and all-ones read as signed −1 gives
  // −1/4294967295; the Range does not change the stored samples.
  EXPECT_NEAR(s[0], 0.5, 1e-9);
  EXPECT_NEAR(s[1], -1.0 / 4294967295.0, 1e-15);

  auto twelve = Make("/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12", std::string("\xFF\xF0\x00", 3));
  ASSERT_NE(twelve, nullptr);
  // 12-bit codes straddle byte boundaries: the three bytes give FFF and then 000, which become 1
  // and 0.
  EXPECT_EQ(static_cast<TvnPDSampledFunction&>(*twelve).GetSamples(), (std::vector<double>{1, 0}));
}

TEST_F(SampledFunction, TwoInputsAndDecode) {
  // First input varies fastest: (0,0)=0, (1,0)=1, (0,1)=1, (1,1)=1.
  auto f = Make("/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", std::string("\x00\xFF\xFF\xFF", 4));
  ASSERT_NE(f, nullptr);
  // Bilinear interpolation: at (0.5, 0.5) the four corners average to (0+1+1+1)/4 = 0.75.
  EXPECT_DOUBLE_EQ(Eval(*f, 0.5, 0.5)[0], 0.75);
  EXPECT_DOUBLE_EQ(Eval(*f, 1, 0)[0], 1);
  EXPECT_DOUBLE_EQ(Eval(*f, 0, 0)[0], 0);

  auto d = Make("/Domain [0 1] /Range [0 10] /Decode [10 0] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2));
  ASSERT_NE(d, nullptr);
  // Decode [10 0] maps sample value 0 to 10 and 1 to 0, reversing the output.
  EXPECT_DOUBLE_EQ(Eval(*d, 0)[0], 10);
  EXPECT_DOUBLE_EQ(Eval(*d, 1)[0], 0);

  auto e = Make("/Domain [0 1] /Range [0 1] /Encode [1 0] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2));
  ASSERT_NE(e, nullptr);
  // Encode [1 0] maps input 0 onto the last sample index, which holds 1.
  EXPECT_DOUBLE_EQ(Eval(*e, 0)[0], 1);
}

TEST_F(SampledFunction, HostileSizesAreRefused) {
  // In order: bit widths 0, 33 and negative; sizes 0 and negative; two sizes for one Domain pair;
  // no Range; 65536^3 = 2^48 samples; 2^31−1 samples; a fractional size.
  const char* kBad[] = {
      "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0",
      "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33",
      "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample -8",
      "/Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8",
      "/Domain [0 1] /Range [0 1] /Size [-5] /BitsPerSample 8",
      "/Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",
      "/Domain [0 1] /Size [2] /BitsPerSample 8",
      "/Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [65536 65536 65536] /BitsPerSample 8",
      "/Domain [0 1] /Range [0 1] /Size [2147483647] /BitsPerSample 8",
      "/Domain [0 1] /Range [0 1] /Size [2.5] /BitsPerSample 8",
  };
  for (const char* dict : kBad) EXPECT_EQ(Make(dict, "\x01\x02"), nullptr) << dict;
}

TEST_F(SampledFunction, ShortDataCountsAsZero) {
  auto f = Make("/Domain [0 1] /Range [0 1] /Size [1000] /BitsPerSample 8", std::string("\xFF\xFF", 2));
  ASSERT_NE(f, nullptr);
  // Only samples present in the data are stored; the vector is not padded out to Size.
  EXPECT_EQ(static_cast<TvnPDSampledFunction&>(*f).GetSamples().size(), 2u);
  EXPECT_DOUBLE_EQ(Eval(*f, 0)[0], 1);
  // Input 1 maps to index 999, past the stored samples, which reads as 0.
  EXPECT_DOUBLE_EQ(Eval(*f, 1)[0], 0);
}

TEST(PDFunction, Stitching) {
  TGraphicsTestPdf pdf({
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",      // 3
      "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>",    // 4
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R 4 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",  // 5
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Bounds [] /Encode [1 0] >>",              // 6
      "<< /FunctionType 3 /Domain [0 1] /Functions [7 0 R] /Bounds [] /Encode [0 1] >>",              // 7: itself
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R 9 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",  // 8
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>",  // 9: two outputs
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R 4 0 R] /Bounds [0.5] /Encode [0 1 0] >>",   // 10
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R 4 0 R] /Bounds [] /Encode [0 1 0 1] >>",    // 11
      "<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] /Encode [] >>",                      // 12
      "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R /Identity] /Bounds [0.5] /Encode [0 1 0 1] >>",  // 13
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>",  // 14: red to blue
      "<< /FunctionType 3 /Domain [0 1] /Functions [14 0 R] /Bounds [] /Encode [1 0] >>",  // 15
  });
  // Bounds [0.5] splits the Domain into [0, 0.5] and [0.5, 1]; each part is mapped by its Encode
  // pair onto the input 0..1 of its sub-function.
  auto f = TvnPDFunction::MakeFunction(pdf.Obj(5));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), ftStitching);
  // At exactly the bound, the first function is used at the top of its encoded range, so x 1 gives
  // 1.
  EXPECT_DOUBLE_EQ(Eval(*f, 0.5)[0], 1);    // the first function, at its Encode high end
  // (0.75 − 0.5)/0.5 = 0.5 is encoded to 0.5, and 10 + 0.5·10 = 15.
  EXPECT_DOUBLE_EQ(Eval(*f, 0.75)[0], 15);  // the second, in the middle
  EXPECT_DOUBLE_EQ(Eval(*f, 1.2)[0], 20);   // beyond the pair: the sub-function limits itself
  // 0.25/0.5 = 0.5, passed through the first function unchanged.
  EXPECT_DOUBLE_EQ(Eval(*f, 0.25)[0], 0.5);

  auto reversed = TvnPDFunction::MakeFunction(pdf.Obj(6));
  ASSERT_NE(reversed, nullptr);
  // Encode [1 0] maps 0.25 to 0.75, which the first function returns as is.
  EXPECT_DOUBLE_EQ(Eval(*reversed, 0.25)[0], 0.75);  // f(1 - x)

  // A reversed Encode reads the sub-function backwards; every channel
  // keeps its own meaning (not 1 - each output).
  auto blueToRed = TvnPDFunction::MakeFunction(pdf.Obj(15));
  ASSERT_NE(blueToRed, nullptr);
  // 0.25 encodes to 0.75, and red to blue at 0.75 is (1 − 0.75, 0, 0.75).
  auto c = Eval(*blueToRed, 0.25);
  EXPECT_DOUBLE_EQ(c[0], 0.25);
  EXPECT_DOUBLE_EQ(c[1], 0);
  EXPECT_DOUBLE_EQ(c[2], 0.75);

  // Refused objects: 7 names itself, 8 mixes one- and two-output sub-functions, 10 has three
  // Encode numbers for two functions, 11 lacks the bound between two functions, 12 has no
  // functions, 13 uses the identity name as a sub-function.
  for (uint32_t bad : {7u, 8u, 10u, 11u, 12u, 13u})
    EXPECT_EQ(TvnPDFunction::MakeFunction(pdf.Obj(bad)), nullptr) << bad;
}

class CalculatorFunction : public ::testing::Test {
 protected:
  // Wraps the program text in a FunctionType 4 stream; the braces belong to the program text
  // itself.
  std::unique_ptr<TvnPDFunction> Make(const std::string& ADict, const std::string& AProgram) {
    FPdf = std::make_unique<TGraphicsTestPdf>(
        std::vector<std::string>{TGraphicsTestPdf::Stream("/FunctionType 4 " + ADict, AProgram)});
    return TvnPDFunction::MakeFunction(FPdf->Obj(3));
  }
  std::unique_ptr<TGraphicsTestPdf> FPdf;
};

TEST_F(CalculatorFunction, Programs) {
  // Traces of the cases: the tint case at 0.8 leaves 0.4 0 0 0.8 on the stack; 7 2 idiv is 3 and 7
  // 3 mod is 1, summing to 4; the roll case turns 1 2 3 into 0.1 0.2 0.3; cos 90 is 0 and 1 1 atan
  // is 45, so angles are in degrees; 4 2 copy gives 16 4 16 4, which sums to 40; sqrt 16 with 5 1
  // index add gives 9; 1 8 bitshift is 256, plus 44 is 300.
  const struct {
    const char* Dict;
    const char* Program;
    double X0, X1;
    std::vector<double> Out;
  } kCases[] = {
      // The common tint transform: one tint to CMYK.
      {"/Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{ dup 0.5 mul exch 0 exch 0 exch }", 0.8, 0, {0.4, 0, 0, 0.8}},
      {"/Domain [0 1] /Range [0 1]", "{ 1 exch sub }", 0.25, 0, {0.75}},
      {"/Domain [0 1 0 1] /Range [0 10]", "{ add 3 mul }", 0.5, 1, {4.5}},
      {"/Domain [0 1] /Range [0 1]", "{ 0.5 gt { 1 } { 0 } ifelse }", 0.7, 0, {1}},
      {"/Domain [0 1] /Range [0 1]", "{ 0.5 gt { 1 } { 0 } ifelse }", 0.3, 0, {0}},
      {"/Domain [0 1] /Range [0 1]", "{ dup 0.5 lt { pop 0.2 } if }", 0.3, 0, {0.2}},
      {"/Domain [0 1] /Range [0 1]", "{ dup 0.5 lt { pop 0.2 } if }", 0.6, 0, {0.6}},
      {"/Domain [0 1] /Range [0 1]", "{ dup 0.5 lt { 0.1 lt { 0 } { 0.5 } ifelse } { pop 1 } ifelse }", 0.3, 0, {0.5}},
      {"/Domain [-10 10] /Range [-100 100]", "{ 7 2 idiv exch pop 7 3 mod add }", 0, 0, {4}},
      {"/Domain [0 1] /Range [-1 1 -1 1 -1 1]", "{ pop 1 2 3 3 1 roll 0.1 mul 3 1 roll 0.1 mul 3 1 roll 0.1 mul }",
       0, 0, {0.1, 0.2, 0.3}},
      {"/Domain [0 360] /Range [-1 1 0 360]", "{ cos 1 1 atan }", 90, 0, {0, 45}},
      {"/Domain [0 100] /Range [0 100]", "{ 4 2 copy add add add }", 16, 0, {40}},
      {"/Domain [0 100] /Range [0 100]", "{ sqrt 5 1 index add exch pop }", 16, 0, {9}},
      {"/Domain [0 1] /Range [0 1]", "{ 2 mul }", 0.8, 0, {1}},            // outputs limited to the Range
      {"/Domain [0 1] /Range [0 1]", "{ 0.5 add }", 3, 0, {1}},            // input limited to the Domain first
      {"/Domain [0 1] /Range [0.2 1]", "{ pop pop }", 0.5, 0, {0.2}},     // stack underflow: Range minimum
      {"/Domain [0 1] /Range [0.1 1]", "{ 0 div }", 0.5, 0, {0.1}},        // division by zero
      {"/Domain [0 1] /Range [0 300]", "{ pop 1 8 bitshift true { 44 add } if }", 0, 0, {300}},
  };
  for (const auto& c : kCases) {
    auto f = Make(c.Dict, c.Program);
    ASSERT_NE(f, nullptr) << c.Program;
    EXPECT_EQ(f->GetType(), ftPostScript);
    auto y = Eval(*f, c.X0, c.X1);
    // Only as many outputs as Out lists are compared.
    for (size_t j = 0; j < c.Out.size(); ++j) EXPECT_NEAR(y[j], c.Out[j], 1e-9) << c.Program << " output " << j;
  }
}

TEST_F(CalculatorFunction, BadProgramsAreRefused) {
  // Each entry fails while the program is parsed, so MakeFunction answers null.
  const char* kBad[] = {
      "dup",                         // no braces
      "{ dup",                       // unterminated
      "{ 1 foo }",                   // unknown operator
      "{ { 1 } }",                   // a block without if
      "{ { 1 } { 2 } if }",          // two blocks for if
      "{ { 1 } ifelse }",            // one block for ifelse
      "{ (text) }",                  // strings are not part of the language
  };
  for (const char* p : kBad) EXPECT_EQ(Make("/Domain [0 1] /Range [0 1]", p), nullptr) << p;
  // The program is empty yet valid; the dictionary alone is what gets refused.
  EXPECT_EQ(Make("/Domain [0 1]", "{ }"), nullptr);  // a Range is required
  // Deep nesting is refused, not a deep recursion.
  std::string deep = "{ ";
  for (int i = 0; i < 5000; ++i) deep += "true { ";
  for (int i = 0; i < 5000; ++i) deep += "} if ";
  EXPECT_EQ(Make("/Domain [0 1] /Range [0 1]", deep + "}"), nullptr);
  // A long program runs to its end in one pass; the stack limit holds.
  std::string many = "{ ";
  // 200 dup on one input needs 201 stack entries, past the operand limit, so running fails and the
  // output falls to its Range minimum 0.
  for (int i = 0; i < 200; ++i) many += "dup ";
  auto f = Make("/Domain [0 1] /Range [0 1]", many + "}");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Eval(*f, 0.7)[0], 0);  // overflowed: the Range minimum
}

TEST_F(CalculatorFunction, RandomProgramsEndSafely) {
  // Random mixes of every operator, numbers and blocks: each program
  // either compiles and runs to an answer within its Range, or is refused.
  const char* kWords[] = {"abs", "add", "atan", "ceiling", "cos", "cvi", "cvr", "div", "exp", "floor", "idiv",
                          "ln", "log", "mod", "mul", "neg", "round", "sin", "sqrt", "sub", "truncate", "and",
                          "bitshift", "eq", "false", "ge", "gt", "le", "lt", "ne", "not", "or", "true", "xor",
                          "copy", "dup", "exch", "index", "pop", "roll", "0", "1", "-3", "2.5", "1e3", "{", "}",
                          "if", "ifelse", "7"};
  // A fixed seed makes every run try the same 2000 programs.
  std::mt19937 rng(7);
  int compiled = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string program = "{ ";
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) program += std::string(kWords[rng() % std::size(kWords)]) + " ";
    program += "}";
    auto f = Make("/Domain [-10 10 -10 10] /Range [-5 5 0 1]", program);
    if (!f) continue;
    ++compiled;
    // The first input steps through thirds from −10/3 to 10/3; the second is an integer from −10
    // to 10.
    auto y = Eval(*f, double(int(rng() % 21) - 10) / 3, double(int(rng() % 21) - 10));
    EXPECT_TRUE(y[0] >= -5 && y[0] <= 5) << program;
    EXPECT_TRUE(y[1] >= 0 && y[1] <= 1) << program;
  }
  // At least 100 of the 2000 programs must compile, so that the range checks have programs to run
  // on.
  EXPECT_GT(compiled, 100);
}

TEST(PDFunction, DeepNestingEnds) {
  // Function 3 + i uses 4 + i; 40 levels, more than any real file.
  std::vector<std::string> objs;
  // Object 3 + i refers to 4 + i, so objects 3 to 42 form a 40-level chain ending at the
  // exponential function, object 43.
  for (int i = 0; i < 40; ++i)
    objs.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(4 + i) +
                   " 0 R] /Bounds [] /Encode [0 1] >>");
  objs.push_back("<< /FunctionType 2 /Domain [0 1] /N 1 >>");
  TGraphicsTestPdf pdf(objs);
  EXPECT_EQ(TvnPDFunction::MakeFunction(pdf.Obj(3)), nullptr);
  // From object 40 the chain is 40, 41, 42 and 43, four levels, which is within the limit.
  EXPECT_NE(TvnPDFunction::MakeFunction(pdf.Obj(40)), nullptr);  // four levels
}

TEST(PDFunction, Interpolate) {
  // Interpolate maps x from [xmin, xmax] onto [ymin, ymax]: 0.5 in [0, 1] gives 10 + 0.5·10 = 15,
  // returned in the first slot.
  EXPECT_DOUBLE_EQ(TvnPDFunction::Interpolate(0.5, 0, 1, 10, 20)[0], 15);
  // When xmax is not above xmin, the result is 0, whether the range is empty or reversed.
  EXPECT_EQ(TvnPDFunction::Interpolate(0.5, 1, 1, 10, 20)[0], 0);
  EXPECT_EQ(TvnPDFunction::Interpolate(0.5, 1, 0, 10, 20)[0], 0);
}

}  // namespace
