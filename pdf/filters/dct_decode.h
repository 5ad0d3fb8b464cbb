#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/dct_image_decoder.h"
#include "pdf/objects/vn_decode.h"

class TvnStream;

// The reason readers of DCT data are given for a frame the decoder refuses
// (pdf_filters::DctFrameRefusal): the filter's name, then the frame's.
std::string DctRefusalReason(const std::string& AFrameRefusal);

// Decoder of "DCTDecode" data (JPEG, ITU-T T.81) over a source stream:
// delivers the samples, components interleaved per pixel, rows top to
// bottom. Reset reads the headers (and decodes progressive and multi-scan
// images whole); interleaved sequential images are decoded one MCU row at a
// time as bytes are asked for. Bad data gives an empty or shortened output;
// a missing source raises (ExInvalidStream), a failed allocation
// (ExOutofMemory), and reading a frame the decoder refuses for its size
// raises ExDecodeRefused with the reason (Reset itself does not). The source
// is borrowed and must outlive the decoder.
class TvnDCTDecode : public TvnDecode {
 public:
  // AColorXForm: the ColorTransform parameter, -1 when not given.
  TvnDCTDecode(TvnStream* AStream, int32_t AColorXForm);

  void Reset() override;
  int64_t GetPosition() override;
  // Empties the row buffer (decoding starts again at the next Reset or read).
  void Close();

 protected:
  bool FillBuffer() override;

 private:
  void Start();

  TvnStream* FStream;  // the source, borrowed
  int32_t FColorXForm;
  std::unique_ptr<pdf_filters::DctImageDecoder> FCore;
  bool FStarted = false;
  std::vector<uint8_t> FRow;  // the row being delivered
  std::string FRefusal;       // why the frame is refused; empty when it is not
};
