/*
 * Connects ASCII85 to the filter stream classes. The decoder plugs an Ascii85Core into
 * BlockDecode's source, and the encoder reads raw bytes and writes their base-85 text.
 */
#include "pdf/filters/vn_ascii85_stream.h"

#include <string>

#include "pdf/filters/ascii_cores.h"
#include "pdf/objects/stream_exceptions.h"

TvnASCII85Decode::TvnASCII85Decode(TvnStream* AStream) : BlockDecode(AStream) {
  FCore = std::make_unique<pdf_filters::Ascii85Core>(&FSource);
}

uint32_t TvnASCII85Encode::Write(TvnStream& OutStream, uint32_t Count) {
  if (!Fstream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  if (Count == 0) return 0;
  // Rewinds first, so encoding always starts at the source's first byte; a shorter source yields
  // fewer than Count bytes.
  Fstream->Reset();
  std::string data(Count, '\0');
  data.resize(Fstream->Read(reinterpret_cast<uint8_t*>(data.data()), Count));
  std::string text = pdf_filters::EncodeAscii85(data);
  return OutStream.Write(std::string_view(text));
}

TvnASCII85Stream::TvnASCII85Stream(RefPtr<TvnStream> AStream, bool AStreamOwned)
    : TvnFilterStream(std::move(AStream), AStreamOwned) {
  FDecoder = std::make_unique<TvnASCII85Decode>(FStream);
  FEncoder = std::make_unique<TvnASCII85Encode>(FStream);
}
