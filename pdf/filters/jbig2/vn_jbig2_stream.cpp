/*
 * The JBIG2Decode filter copies its source and the optional globals stream into a
 * jbig2::TvnJBIG2Decoder when it is constructed. The filter's buffer then points straight into the
 * decoder's page bytes: the first FillBuffer makes the decoder decode, and Reset only rewinds the
 * delivery.
 */
#include "pdf/filters/jbig2/vn_jbig2_stream.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pdf/objects/limits.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"

namespace {

// The encoded data, read whole: data past the bound of a stream read whole
// is left out (a source that never ends, a Flate bomb under the JBIG2
// data, stops there), so the decoder finds its segments cut short.
std::vector<uint8_t> CopyAll(TvnStream& AStream) {
  // Rewinds first, so the copy holds the whole stream whatever was read from it before.
  AStream.Reset();
  std::vector<uint8_t> Bytes;
  uint8_t Block[16384];
  for (;;) {
    const size_t N = AStream.Read(Block, sizeof Block);
    if (N == 0) break;
    // With a bound of 100 and 90 bytes kept, a 16384-byte block adds only 10 and the loop stops.
    const size_t Room = static_cast<size_t>(kMaxDecodedStreamBytes) - Bytes.size();
    Bytes.insert(Bytes.end(), Block, Block + std::min(N, Room));
    if (N >= Room) break;
  }
  // Rewinds again, so later direct reads of the source start at its beginning.
  AStream.Reset();
  return Bytes;
}

}  // namespace

TvnJBIG2Stream::TvnJBIG2Stream(RefPtr<TvnStream> Astream, bool StreamOwned)
    : TvnFilterStream(std::move(Astream), StreamOwned) {}

TvnJBIG2Stream::TvnJBIG2Stream(RefPtr<TvnStream> Astream, RefPtr<TvnStream> AGlobals,
                               bool isWhiteHigh, bool StreamOwned)
    : TvnFilterStream(std::move(Astream), StreamOwned), FIsWhiteHigh(false) {
  std::vector<uint8_t> Data;
  if (FStream) Data = CopyAll(*FStream);
  std::optional<std::vector<uint8_t>> Globals;
  // An absent globals stream stays nullopt, unlike a present but empty one.
  if (AGlobals) Globals = CopyAll(*AGlobals);
  FJBIG2Decoder = std::make_unique<jbig2::TvnJBIG2Decoder>(std::move(Data), std::move(Globals), isWhiteHigh);
}

TvnJBIG2Stream::~TvnJBIG2Stream() = default;

void TvnJBIG2Stream::Reset() {
  DropBuffer();
  if (FStream) FStream->Reset();
  if (FJBIG2Decoder) FJBIG2Decoder->Reset();
}

TvnStream* TvnJBIG2Stream::Stream() {
  if (FStream) FStream->Reset();
  return FStream;
}

bool TvnJBIG2Stream::FillBuffer() {
  // TakeBlock points FPos and FEnd at all the remaining page bytes in one block; without a decoder
  // the stream ends at once.
  return FJBIG2Decoder && FJBIG2Decoder->TakeBlock(FPos, FEnd);
}

void TvnJBIG2Stream::SetDecodeArray(const TvnPDArray* ADecodeArray) {
  if (!ADecodeArray || ADecodeArray->GetLength() == 0) return;
  const TvnPDBaseObject* first = ADecodeArray->Get(0);
  double value = 0;
  if (first && first->IsInteger()) value = static_cast<double>(static_cast<const TvnPDInteger*>(first)->GetValue());
  else if (first && first->IsReal()) value = static_cast<const TvnPDReal*>(first)->GetValue();
  // Only a first element equal to 1.0 changes the field; any other value leaves it as it was.
  if (value == 1.0) FIsWhiteHigh = false;
}
