/*
 * Passes a stream's data through an encoder on writing and a decoder on reading; each call goes to
 * whichever one is set, and answers zero or false without it.
 */
#include "pdf/objects/vn_filter_stream.h"

// Only an owned stream is held by reference; FStream points at it either way, so a stream that is
// not owned must outlive this one.
TvnFilterStream::TvnFilterStream(RefPtr<TvnStream> AStream, bool AStreamOwned)
    : FStreamHold(AStreamOwned ? AStream : nullptr), FStream(AStream.get()), FStreamOwned(AStreamOwned) {}

uint32_t TvnFilterStream::Write(std::string_view Buffer) {
  // A buffer longer than the encoder's 32-bit count is refused whole, answering 0 rather than
  // writing part of it.
  if (!FEncoder || Buffer.size() > UINT32_MAX) return 0;
  return FEncoder->Write(Buffer, static_cast<uint32_t>(Buffer.size()));
}

uint32_t TvnFilterStream::Write(TvnStream& OutStream, uint32_t Count) {
  return FEncoder ? FEncoder->Write(OutStream, Count) : 0;
}

void TvnFilterStream::Reset() {
  if (!FDecoder) return;
  // The buffered block is dropped before the decoder restarts, so no bytes from before the reset
  // are read after it.
  DropBuffer();
  FDecoder->Reset();
}

bool TvnFilterStream::CheckPassword(std::unique_ptr<TvnEncryptionSettings>& Settings, const std::string& Password) {
  return FDecoder ? FDecoder->CheckPassword(Settings, Password) : false;
}

// The decoder sets FPos and FEnd to its next block; false means there is no decoder or no more
// data.
bool TvnFilterStream::FillBuffer() { return FDecoder && FDecoder->TakeBlock(FPos, FEnd); }

TvnEOFStream::TvnEOFStream(TvnStream* AStream) : TvnFilterStream(RefPtr<TvnStream>(AStream), false) {}

// The wrapped stream itself is reset, not a decoder.
void TvnEOFStream::Reset() {
  if (FStream) FStream->Reset();
}
