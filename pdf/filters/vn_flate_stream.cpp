/*
 * Couples the Flate decoder and encoder to a filter stream: reads go through TvnFlateDecode and
 * writes through TvnFlateEncode, both borrowing the filter's FStream. Both Write overloads
 * compress in one shot with Deflate, which holds all input and output in memory and turns each
 * zlib failure into ExCompressionError.
 */
#include "pdf/filters/vn_flate_stream.h"

#include <zlib.h>

#include <string>

#include "pdf/filters/vn_flate_decode.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_store.h"

namespace {

// zlib format at level 1 (RFC 1950 wrapper with its Adler-32 trailer).
std::string Deflate(const uint8_t* AData, size_t ASize) {
  z_stream zs{};
  int rc = deflateInit(&zs, 1);
  if (rc != Z_OK) throw StreamExceptions::ExCompressionError(std::string("Compression error ") + zError(rc));
  std::string out;
  // deflateBound gives the worst-case output size for this input, so a single Z_FINISH call can
  // finish the stream.
  out.resize(deflateBound(&zs, static_cast<uLong>(ASize)) + 16);
  zs.next_in = const_cast<Bytef*>(AData);
  zs.avail_in = static_cast<uInt>(ASize);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&zs, Z_FINISH);
  std::string message = zs.msg ? zs.msg : zError(rc);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  // The output is trimmed and the zlib state freed before the check, so a failing call still
  // releases the state.
  if (rc != Z_STREAM_END) throw StreamExceptions::ExCompressionError("Compression error " + message);
  return out;
}

}  // namespace

uint32_t TvnFlateEncode::Write(TvnStream& OutStream, uint32_t Count) {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  // The whole source, from its first byte: from its storage when it has
  // one, else by reading it from the start.
  std::string data;
  if (TvnStore* store = FStream->GetTStream()) {
    data.resize(static_cast<size_t>(store->Size()));
    // ReadAt may deliver fewer bytes than Size; the string is cut to what was read.
    data.resize(store->ReadAt(0, reinterpret_cast<uint8_t*>(data.data()), data.size()));
  } else {
    FStream->Reset();
    FStream->ReadAll(data, TvnStream::kNoReadLimit);  // data being written
  }
  // avail_in is a uInt and the answer a uint32_t, so larger input is refused before compressing.
  if (data.size() > UINT32_MAX) throw StreamExceptions::ExCompressionError("Compression error input too large");
  std::string packed = Deflate(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  if (TvnStore* out = OutStream.GetTStream()) {
    out->WriteAt(out->Size(), reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    // This path answers the storage's total size after the append, not the bytes just added.
    return static_cast<uint32_t>(out->Size());
  }
  return OutStream.Write(reinterpret_cast<const uint8_t*>(packed.data()), static_cast<uint32_t>(packed.size()));
}

uint32_t TvnFlateEncode::Write(std::string_view Buffer, uint32_t Count) {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  // A Count beyond Buffer's size is clamped, so only bytes Buffer holds are read.
  size_t n = std::min<size_t>(Count, Buffer.size());
  std::string packed = Deflate(reinterpret_cast<const uint8_t*>(Buffer.data()), n);
  return FStream->Write(std::string_view(packed));
}

TvnFlateStream::TvnFlateStream(RefPtr<TvnStream> AStream, int APredictor, int AColumns, int AColors, int ABits,
                               bool AStreamOwned)
    : TvnFilterStream(std::move(AStream), AStreamOwned) {
  FDecoder = std::make_unique<TvnFlateDecode>(FStream, APredictor, AColumns, AColors, ABits);
  FEncoder = std::make_unique<TvnFlateEncode>(FStream);
}

// The constructor always makes FDecoder a TvnFlateDecode, so the cast holds.
bool TvnFlateStream::HadError() const { return static_cast<TvnFlateDecode*>(FDecoder.get())->HadError(); }
