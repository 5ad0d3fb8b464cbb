#include "pdf/filters/vn_jpx_stream.h"

void TvnJPXDecode::Reset() {
  TvnDecode::Reset();
  // Unlike a stream that keeps its place, a JPX stream read twice gives its
  // bytes twice, as every other filter stream does.
  if (FStream) FStream->Reset();
}

bool TvnJPXDecode::FillBuffer() {
  if (!FStream) return false;
  size_t n = FStream->Read(FBlock, sizeof FBlock);
  if (n == 0) return false;
  FPos = FBlock;
  FEnd = FBlock + n;
  return true;
}

TvnJPXStream::TvnJPXStream(RefPtr<TvnStream> AStream, bool AStreamOwned)
    : TvnFilterStream(std::move(AStream), AStreamOwned) {
  FDecoder = std::make_unique<TvnJPXDecode>(FStream);
}
