/*
 * Builds the RunLengthDecode filter stream. Its decoder runs a RunLength core over the borrowed
 * source. Its encoder rereads the rest of the source on every Write and encodes it whole.
 */
#include "pdf/filters/vn_run_length_stream.h"

#include <string>

#include "pdf/filters/run_length_core.h"
#include "pdf/objects/stream_exceptions.h"

TvnRunLengthDecode::TvnRunLengthDecode(TvnStream* AStream) : BlockDecode(AStream) {
  FCore = std::make_unique<pdf_filters::RunLengthCore>(&FSource);
}

uint32_t TvnRunLengthEncode::Write(TvnStream& OutStream, uint32_t Count) {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  std::string data;
  // This consumes the source, so a second Write sees only what remains.
  FStream->ReadAll(data, TvnStream::kNoReadLimit);  // data being written
  std::string encoded = pdf_filters::EncodeRunLength(data);
  // Encoded output longer than Count is cut there, which can split a run.
  encoded.resize(Count, '\0');
  return OutStream.Write(reinterpret_cast<const uint8_t*>(encoded.data()), Count);
}

TvnRunLengthStream::TvnRunLengthStream(RefPtr<TvnStream> AStream, bool AStreamOwned)
    : TvnFilterStream(std::move(AStream), AStreamOwned) {
  FDecoder = std::make_unique<TvnRunLengthDecode>(FStream);
  FEncoder = std::make_unique<TvnRunLengthEncode>(FStream);
}
