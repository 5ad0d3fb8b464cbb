/*
 * Connects ASCIIHex to the filter stream classes. The decoder plugs an AsciiHexCore into
 * BlockDecode's source; the encoder, unlike the ASCII85 one, reads from wherever the source
 * stands, without rewinding it.
 */
#include "pdf/filters/vn_ascii_hex_stream.h"

#include <string>

#include "pdf/filters/ascii_cores.h"
#include "pdf/objects/stream_exceptions.h"

TvnASCIIHexDecode::TvnASCIIHexDecode(TvnStream* AStream) : BlockDecode(AStream) {
  FCore = std::make_unique<pdf_filters::AsciiHexCore>(&FSource);
}

uint32_t TvnASCIIHexEncode::Write(TvnStream& OutStream, uint32_t Count) {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  std::string data;
  if (Count == 0) {
    // Count 0 means the whole rest of the source, read with no size cap.
    FStream->ReadAll(data, TvnStream::kNoReadLimit);  // data being written
  } else {
    data.resize(Count);
    data.resize(FStream->Read(reinterpret_cast<uint8_t*>(data.data()), Count));
  }
  std::string text = pdf_filters::EncodeAsciiHex(data);
  return OutStream.Write(std::string_view(text));
}

// The true argument makes the filter stream own its source.
TvnASCIIHexStream::TvnASCIIHexStream(RefPtr<TvnStream> AStream) : TvnFilterStream(std::move(AStream), true) {
  FDecoder = std::make_unique<TvnASCIIHexDecode>(FStream);
  FEncoder = std::make_unique<TvnASCIIHexEncode>(FStream);
}
