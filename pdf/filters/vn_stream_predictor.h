#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/filters/bulk_decoder.h"

// Undoes the TIFF predictor 2 and the PNG predictors 10 to 15 (ISO 32000-1,
// 7.4.4.4) on the output of the Flate and LZW decoders, row by row. The rows
// are pulled from the decoder's plain output (`ASource`, not owned) and
// reconstructed in place; the previous row is kept for the "up" predictors.
//
// A predictor whose parameters are unusable (zero or negative sizes)
// answers IsOk() false and the decoders pass their data through unchanged;
// one whose rows are larger than the caps (limits.h) answers IsOk() false
// with a Refusal(), and reading the decoder's data then fails with it.
// Not thread-safe.
class TvnStreamPredictor {
 public:
  TvnStreamPredictor(pdf_filters::BulkDecoder* ASource, int APredictor, int AComponents, int AWidth,
                     int ABits);

  bool IsOk() const { return FOk; }
  // Why rows of these parameters are declined; empty for usable or
  // unusable (zero or negative) parameters.
  const std::string& Refusal() const { return FRefusal; }
  // Next reconstructed byte, -1 at the end; LookChar does not advance.
  int ReadChar();
  int LookChar();
  // Reconstructs the next row; false at the end of the data.
  bool GetNextLine();
  // Hands out the rest of the current row (fetching the next one when it
  // is used up); false at the end of the data.
  bool TakeRow(const uint8_t*& ABegin, const uint8_t*& AEnd);
  // Starts again from the first row: the previous row becomes zeros, so a
  // stream read twice decodes the same both times.
  void Reset();

  size_t GetRowBytes() const { return FRowBytes; }

 private:
  void UndoTiff();
  void AllocateRows();

  pdf_filters::BulkDecoder* FSource;  // not owned
  int FPredictor;
  int FWidth;
  int FComps;
  int FBits;
  size_t FPixBytes = 0;   // bytes per pixel, at least 1
  size_t FRowBytes = 0;   // FPixBytes + bytes of one row's samples
  size_t FLineIndex = 0;  // next byte of FLine to hand out; FPixBytes <= it <= FRowBytes
  // The current row (empty until the first read), after FPixBytes zero bytes standing for the pixel left
  // of the first one; FPrev holds the previous row the same way.
  std::vector<uint8_t> FLine;
  std::vector<uint8_t> FPrev;
  std::vector<uint8_t> FRaw;  // the row as read, type byte first for PNG rows
  bool FOk = false;
  std::string FRefusal;
};
