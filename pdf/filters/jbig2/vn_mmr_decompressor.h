// MMR (ITU-T T.6 two-dimensional coding) decoder for JBIG2 generic regions
// (ITU-T T.88, 6.2.6). Not thread-safe; the code tables are shared, built once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/jbig2/vn_image_bitmap.h"
#include "pdf/filters/jbig2/vn_io_stream.h"

namespace jbig2 {

// One code table entry: bit length and meaning (run length, mode, or < 0 special).
struct TvnCodei {
  int FbitLength = 0;
  int FcodeWord = 0;
  int FrunLength = 0;
  // "bit length/code word/run length".
  std::string ToString() const;
  bool Equals(const TvnCodei& AOther) const {
    return FbitLength == AOther.FbitLength && FcodeWord == AOther.FcodeWord && FrunLength == AOther.FrunLength;
  }
};

class TvnMMRDecompressor {
public:
  // Decodes from AData[0..ALength). The data must outlive the decompressor.
  TvnMMRDecompressor(int Awidth, int Aheight, const uint8_t* AData, int64_t ALength);
  // Decodes the whole window of Astream (from its position 0), which must
  // outlive the decompressor.
  TvnMMRDecompressor(int Awidth, int Aheight, const TvnIOStream& Astream)
      : TvnMMRDecompressor(Awidth, Aheight, Astream.WindowData(), Astream.GetLength()) {}

  // Decodes Aheight lines into a new bitmap. Stops early (rest white) at an
  // end-of-facsimile block or when the data runs out; damaged codes are
  // skipped, never fatal. Data that begins with an end-of-line code is read
  // as one-dimensional (T.4) lines.
  std::unique_ptr<TvnImageBitmap> Uncompress();
  // Bytes used by the last Uncompress, including a trailing EOFB, rounded up.
  int64_t BytesConsumed() const { return (FOffset + 7) / 8; }

private:
  enum TLine { lnDone, lnEndOfBlock, lnDataEnd };
  uint32_t Peek24() const;
  bool Exhausted() const;
  bool AtEndOfBlock() const;
  int DecodeRun(int AColour);
  TLine DecodeLine();
  TLine DecodeLine1D();
  void FinishLine(int N);

  int Fwidth, Fheight;
  const uint8_t* FData;
  int64_t FLength;
  int64_t FOffset = 0;  // bit position of the next code
  std::vector<int> FreferenceOffsets;  // changing elements of the line above, then sentinels
  std::vector<int> FrunOffsets;        // changing elements of the line being decoded
  int FRefCount = 0;
  int FCurCount = 0;
};

}  // namespace jbig2
