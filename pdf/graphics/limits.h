#pragma once

#include <cstddef>
#include <cstdint>

// Named caps on what a PDF file can ask of the graphics building blocks.

// Nested colour spaces (Indexed over Separation over ICCBased ...): real
// files nest two or three deep; a deeper chain is a loop or an attack.
constexpr int kMaxColorSpaceDepth = 16;
// Nested functions (stitching functions of stitching functions).
constexpr int kMaxFunctionDepth = 16;
// Inputs and outputs of one function; colour spaces have at most 32
// components (TvnColor), so no function needs more.
constexpr int kMaxFunctionInputs = 32;
constexpr int kMaxFunctionOutputs = 32;
// Sub-functions of one stitching function.
constexpr int kMaxStitchedFunctions = 1024;
// Samples (grid points x outputs) of one sampled function: 4 M values is
// 32 MB of doubles, far above any real table (a 256-step RGB cube of a
// three-input function is 50 K).
constexpr uint64_t kMaxFunctionSamples = uint64_t(1) << 22;
// Calculator (type 4) functions: bytes of program text, compiled steps
// (real programs have tens; each evaluation may run them all, and an image
// or a shading evaluates many times), nesting of { } blocks and operand
// stack entries (the stack limit real programs are written for is 100).
constexpr size_t kMaxCalculatorText = 1 << 20;
constexpr int kMaxCalculatorSteps = 4096;
constexpr int kMaxCalculatorDepth = 64;
constexpr int kMaxCalculatorStack = 100;
// Colour components of one colour space (the size of TvnColor).
constexpr int kMaxColorComps = 32;
// Palette entries of an Indexed space: hival is at most 255.
constexpr int kMaxIndexedHival = 255;
// CMaps pulled in through usecmap, one inside the other (vertical CMaps
// use their horizontal sibling, which may use a third).
constexpr int kMaxUseCMapDepth = 8;
// Bytes of one CMap file: the largest predefined CMaps are about 1 MB.
constexpr int64_t kMaxCMapFileSize = 16 * 1024 * 1024;
// Entries of one CMap's range or code lists.
constexpr uint32_t kMaxCMapEntries = 4'000'000;
// Hex digits of one CMap code (4 bytes).
constexpr int kMaxCMapCodeDigits = 8;
// UTF-16 units kept of one single-code destination (a ligature or a word).
constexpr size_t kMaxCMapTextUnits = 32;
