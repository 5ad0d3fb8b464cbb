/*
 * Wraps a borrowed archive device as three unbuffered QIODevice streams. One passes bytes straight
 * through, with an optional read limit. One decodes raw deflate from a bounded slice of compressed
 * input. One encodes raw deflate into the archive. Every read and write goes to the archive device
 * at its current position, so moving that device between calls changes what a stream sees. The
 * decoder refills FInput in blocks and inflates into the caller's buffer. The encoder deflates
 * caller data into FOutput and writes each filled block out, and its output is only complete once
 * Finish has run, which close and the destructor both call.
 */
#include "foundation/z_compression_stream.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace {

// The magnitude 15 asks zlib for its largest window, 32 KiB; the minus sign is what drops the
// header and trailer.
constexpr int kRawDeflateWindowBits = -15;  // raw deflate: no zlib header
constexpr int kMemLevel = 8;
// 262,144 bytes: the largest inflate input block and the deflate output block.
constexpr size_t kZBufferSize = 256 * 1024;

}  // namespace

// ---------------------------------------------------------------- stored

TStoredStream::TStoredStream(QIODevice* Archive, int64_t Limit)
    : FArchive(Archive), FStart(Archive->pos()), FLimit(Limit) {
  // Unbuffered, so each QIODevice read or write reaches readData/writeData at once and this
  // stream's position stays in step with the archive's.
  QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TStoredStream::~TStoredStream() = default;

qint64 TStoredStream::size() const {
  // With a limit, the size is the limit even when the archive holds fewer bytes. Without one, it
  // is whatever follows FStart, clamped to 0.
  if (FLimit >= 0) return FLimit;
  return std::max<qint64>(0, FArchive->size() - FStart);
}

bool TStoredStream::seek(qint64 Pos) {
  // The archive moves first; this device's own position changes only when that succeeds, so the
  // two never disagree.
  if (Pos < 0 || !FArchive->seek(FStart + Pos)) return false;
  return QIODevice::seek(Pos);
}

qint64 TStoredStream::readData(char* Data, qint64 MaxSize) {
  if (FLimit >= 0) {
    // The remaining budget comes from the archive's real position: FLimit 100, FStart 500 and the
    // archive at 560 leave 40, so a 64-byte request is cut to 40.
    const qint64 left = FLimit - (FArchive->pos() - FStart);
    if (left <= 0) return 0;
    MaxSize = std::min(MaxSize, left);
  }
  const qint64 n = FArchive->read(Data, MaxSize);
  if (n < 0) setErrorString(FArchive->errorString());
  return n;
}

qint64 TStoredStream::writeData(const char* Data, qint64 Size) {
  const qint64 n = FArchive->write(Data, Size);
  if (n < 0) setErrorString(FArchive->errorString());
  return n;
}

// ---------------------------------------------------------------- inflate

TZDecompressionStream::TZDecompressionStream(QIODevice* Archive, int64_t InputLimit)
    : FArchive(Archive), FInputLeft(std::max<int64_t>(0, InputLimit)), FZ(std::make_unique<z_stream>()) {
  *FZ = z_stream{};
  if (inflateInit2(FZ.get(), kRawDeflateWindowBits) != Z_OK) FFailed = true;
  // The buffer is min(256 KiB, limit), at least 1 byte: a 1,000-byte entry gets 1,000 bytes, and a
  // limit of 0 still leaves a valid data().
  FInput.resize(size_t(std::min<int64_t>(int64_t(kZBufferSize), std::max<int64_t>(1, FInputLeft))));
  QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(FZ.get()); }

// Once failed, every later readData returns -1 without touching zlib.
qint64 TZDecompressionStream::Fail(const QString& Reason) {
  FFailed = true;
  setErrorString(Reason);
  return -1;
}

qint64 TZDecompressionStream::readData(char* Data, qint64 MaxSize) {
  if (FFailed) return -1;
  // After Z_STREAM_END each call returns 0, QIODevice's end-of-data signal.
  if (FEnded || MaxSize <= 0) return 0;
  z_stream& z = *FZ;
  z.next_out = reinterpret_cast<Bytef*>(Data);
  // avail_out is a uInt, so a request above UINT_MAX is partly served, and callers read again.
  z.avail_out = uInt(std::min<qint64>(MaxSize, UINT_MAX));
  const uInt asked = z.avail_out;
  while (z.avail_out > 0) {
    // Refill only once zlib has used all its input. FInputLeft stops reads at the entry's
    // compressed size, so bytes of the next entry are never taken.
    if (z.avail_in == 0 && FInputLeft > 0) {
      const qint64 want = std::min<qint64>(qint64(FInput.size()), FInputLeft);
      const qint64 got = FArchive->read(FInput.data(), want);
      if (got <= 0) break;  // reported below as truncated data
      FInputLeft -= got;
      z.next_in = reinterpret_cast<Bytef*>(FInput.data());
      z.avail_in = uInt(got);
    }
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    const int ret = inflate(&z, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      FEnded = true;
      break;
    }
    // Bytes already decoded in this call are still handed back; FFailed makes the next call report
    // -1.
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
      const qint64 produced = asked - z.avail_out;
      setErrorString(QStringLiteral("Erreur de données (zlib) : %1")
                         .arg(QString::fromLatin1(z.msg ? z.msg : "invalid deflate data")));
      FFailed = true;
      return produced > 0 ? produced : -1;
    }
    // When inflate moved neither input nor output, nothing can advance without more input, which
    // is exhausted.
    if (z.avail_in == inBefore && z.avail_out == outBefore) break;  // no input left to make progress
  }
  const qint64 produced = asked - z.avail_out;
  // No output before the stream end means input ran out mid-stream (limit reached or archive read
  // failed), reported as truncated data.
  if (produced == 0 && !FEnded) {
    return Fail(QStringLiteral("Erreur de données (zlib) : fin inattendue des données compressées"));
  }
  return produced;
}

// ---------------------------------------------------------------- deflate

TZCompressionStream::TZCompressionStream(QIODevice* Archive, int Level)
    : FArchive(Archive), FZ(std::make_unique<z_stream>()), FOutput(kZBufferSize) {
  *FZ = z_stream{};
  // Level -1 is zlib's default level. An init failure only sets FFailed, so every write then
  // returns -1.
  if (deflateInit2(FZ.get(), Level, Z_DEFLATED, kRawDeflateWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    FFailed = true;
  QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TZCompressionStream::~TZCompressionStream() {
  // Finish runs before deflateEnd so pending deflate output still reaches the archive; it does
  // nothing after an earlier Finish or failure.
  Finish();
  deflateEnd(FZ.get());
}

bool TZCompressionStream::Drain(int FlushMode) {
  z_stream& z = *FZ;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(FOutput.data());
    z.avail_out = uInt(FOutput.size());
    const int ret = deflate(&z, FlushMode);
    if (ret == Z_STREAM_ERROR) return false;
    const qint64 have = qint64(FOutput.size() - z.avail_out);
    if (have > 0 && FArchive->write(FOutput.data(), have) != have) return false;
    // With Z_FINISH the loop runs until zlib reports the stream end. Otherwise it stops once input
    // is used up and the output buffer was not filled, since a full buffer may mean zlib holds
    // more.
    if (FlushMode == Z_FINISH ? ret == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return true;
  }
}

qint64 TZCompressionStream::writeData(const char* Data, qint64 Size) {
  if (FFailed || FFinished) return -1;
  qint64 done = 0;
  while (done < Size) {
    // The chunk is capped to fit uInt: a 3 GiB write goes through as three 1 GiB chunks.
    const uInt chunk = uInt(std::min<qint64>(Size - done, 1 << 30));
    FZ->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data + done));
    FZ->avail_in = chunk;
    if (!Drain(Z_NO_FLUSH)) {
      FFailed = true;
      setErrorString(FArchive->errorString());
      return -1;
    }
    done += chunk;
  }
  // Success reports every byte as taken, though some may still sit inside zlib until Finish.
  return Size;
}

bool TZCompressionStream::Finish() {
  if (!FFinished && !FFailed) {
    // Set before draining so a failing finish is not retried and later writes return -1.
    FFinished = true;
    FZ->next_in = nullptr;
    FZ->avail_in = 0;
    if (!Drain(Z_FINISH)) FFailed = true;
  }
  return !FFailed;
}

void TZCompressionStream::close() {
  // The result of Finish is dropped here; callers needing it call Finish before close.
  Finish();
  QIODevice::close();
}
