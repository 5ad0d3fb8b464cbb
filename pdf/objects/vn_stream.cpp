/*
 * Implements the out-of-line parts of TvnStream. Every bulk read goes through Read(uint8_t*,
 * size_t), which drains the buffered range [FPos, FEnd) and calls Fill when it runs dry. Fill runs
 * the concrete FillBuffer and turns foreign exceptions into toolkit ones. The other readers,
 * ReadAll, ReadLine and CopyFrom build on Read or on GetChar/LookChar.
 */
#include "pdf/objects/vn_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pdf/objects/stream_exceptions.h"

using namespace StreamExceptions;

bool TvnStream::Fill() {
  // Decoders run here: whatever they raise reaches the reader as one of the
  // toolkit's own exceptions.
  try {
    return FillBuffer();
  } catch (const EQuillwork&) {
    // Toolkit exceptions derive from std::exception too; this handler must stay ahead of the last
    // one, or they would be rewrapped as ExInvalidStream.
    throw;
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory("Out of Memory");
  } catch (const std::exception&) {
    throw ExInvalidStream("Invalid Stream");
  }
}

// FillBuffer may answer true with an empty block, so FPos < FEnd is checked again before a byte is
// taken.
int TvnStream::Refill() { return Fill() && FPos < FEnd ? *FPos++ : -1; }

int TvnStream::RefillLook() { return Fill() && FPos < FEnd ? *FPos : -1; }

uint32_t TvnStream::Write(const Bytes& Buffer, uint32_t Count) {
  if (Buffer.size() < Count) throw ExInvalidBuffer("Invalid Buffer");
  return Write(Buffer.data(), Count);
}

uint32_t TvnStream::Write(std::string_view Buffer) {
  if (Buffer.size() > UINT32_MAX) throw ExInvalidBuffer("Invalid Buffer");
  return Write(reinterpret_cast<const uint8_t*>(Buffer.data()), static_cast<uint32_t>(Buffer.size()));
}

size_t TvnStream::Read(uint8_t* Buffer, size_t Count) {
  size_t done = 0;
  while (done < Count) {
    if (FPos >= FEnd) {
      // Fill failing or giving an empty block ends the read with what was copied so far.
      if (!Fill() || FPos >= FEnd) break;
    }
    size_t n = std::min<size_t>(Count - done, static_cast<size_t>(FEnd - FPos));
    std::memcpy(Buffer + done, FPos, n);
    FPos += n;
    done += n;
  }
  // A stream whose slow path does not fill the buffer (the empty stream)
  // answers what its buffer gave.
  return done;
}

uint32_t TvnStream::Read(std::string& Buffer, uint32_t Count) {
  if (Count == 0) return 0;
  if (Buffer.size() < Count) throw ExInvalidBuffer("Invalid Buffer");
  size_t n = Read(reinterpret_cast<uint8_t*>(Buffer.data()), Count);
  // Characters from n up to Count become zero: Count 10 with 4 bytes read zeroes characters 4 to
  // 9; those past Count are untouched.
  std::fill(Buffer.begin() + static_cast<std::ptrdiff_t>(n), Buffer.begin() + Count, '\0');
  return static_cast<uint32_t>(n);
}

uint32_t TvnStream::Read(TvnStream& OutStream, uint32_t Count) {
  uint8_t chunk[16384];
  uint32_t total = 0;
  while (total < Count) {
    size_t want = std::min<size_t>(sizeof chunk, Count - total);
    size_t n = Read(chunk, want);
    if (n == 0) break;
    OutStream.Write(chunk, static_cast<uint32_t>(n));
    total += static_cast<uint32_t>(n);
    // A short read means the data has ended, so no further fill is attempted.
    if (n < want) break;
  }
  return total;
}

uint32_t TvnStream::Read(Bytes& Buffer, uint32_t Count) {
  if (Count == 0) return 0;
  if (Buffer.size() < Count) throw ExInvalidBuffer("Invalid Buffer");
  return static_cast<uint32_t>(Read(Buffer.data(), Count));
}

size_t TvnStream::ReadAll(std::string& Out, uint64_t ALimit) {
  size_t total = 0;
  uint8_t chunk[16384];
  for (;;) {
    size_t n = Read(chunk, sizeof chunk);
    // Comparing with ALimit - total cannot overflow, unlike total + n. With ALimit 20000, the
    // second full chunk (16384 > 3616) raises, and Out keeps the first 16384 bytes.
    if (n > ALimit - total) StreamExceptions::RaiseStreamTooLarge(ALimit);
    Out.append(reinterpret_cast<const char*>(chunk), n);
    total += n;
    if (n < sizeof chunk) break;
  }
  return total;
}

int32_t TvnStream::ReadLine(Bytes& Buffer, int32_t Count) {
  if (LookChar() < 0) return 0;
  int32_t stored = 0;
  while (stored < Count) {
    int c = GetChar();
    if (c < 0 || c == 10) break;
    // CR is consumed and LF left in the stream; a CR followed by anything else is stored as data.
    if (c == 13 && LookChar() == 10) break;
    // Count may exceed the buffer; the error comes only when a byte would land past its end.
    if (static_cast<size_t>(stored) >= Buffer.size()) throw ExInvalidBuffer("Invalid Buffer");
    Buffer[static_cast<size_t>(stored++)] = static_cast<uint8_t>(c);
  }
  return stored;
}

uint32_t TvnStream::CopyFrom(TvnStream& Stream, uint32_t Count) {
  Bytes work;
  try {
    work.reserve(Count);
  } catch (const std::bad_alloc&) {
    throw ExOutofMemory("Out of Memory");
  }
  uint8_t chunk[16384];
  for (;;) {
    size_t n = Stream.Read(chunk, sizeof chunk);
    if (n == 0) {
      // The bulk read sees no data; a stream whose bytes come only through
      // GetChar (the empty stream over raw data) is drained byte by byte.
      int c;
      while ((c = Stream.GetChar()) >= 0) work.push_back(static_cast<uint8_t>(c));
      break;
    }
    work.insert(work.end(), chunk, chunk + n);
  }
  // The gathered data is written in one call, whose count is 32-bit.
  if (work.size() > UINT32_MAX) throw ExOutofMemory("Out of Memory");
  return Write(work.data(), static_cast<uint32_t>(work.size()));
}

void StreamExceptions::RaiseStreamTooLarge(uint64_t ALimit) {
  // A limit that is a whole number of MiB is shown in MiB (67108864 gives "64 MiB"); any other
  // limit in bytes.
  const std::string limit =
      ALimit % (1u << 20) == 0 ? std::to_string(ALimit >> 20) + " MiB" : std::to_string(ALimit) + " bytes";
  throw ExStreamTooLarge("Stream data larger than " + limit + " when decoded: the stream is damaged");
}
