#include "pdf/filters/inflater.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pdf/filters/adler32.h"
#include "pdf/filters/limits.h"

namespace pdf_filters {

namespace {

constexpr size_t kWindow = kInflateWindow;
// Bytes decoded per run before the window slides back to the buffer start.
constexpr size_t kChunk = 128 * 1024;
constexpr size_t kOutStop = kWindow + kChunk;
// A match (258 bytes) starting just below kOutStop, plus the overshoot of
// the 8-byte match copy.
constexpr size_t kOutSize = kOutStop + 258 + 16;
constexpr size_t kInSize = 32 * 1024;

constexpr int kLitRootBits = 10;
constexpr int kDistRootBits = 8;
constexpr int kCodeLenRootBits = 7;

// RFC 1951, 3.2.7: the order in which code-length code lengths arrive.
constexpr uint8_t kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                       11, 4, 12, 3, 13, 2, 14, 1, 15};

struct FixedTables {
  HuffTable lit;
  HuffTable dist;
};

// RFC 1951, 3.2.6: the fixed Huffman codes, built once per process.
const FixedTables& Fixed() {
  static const FixedTables tables = [] {
    FixedTables t;
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    BuildHuffTable(lengths, 288, HuffKind::LitLen, kLitRootBits, t.lit);
    uint8_t dist[32];
    std::fill(dist, dist + 32, 5);
    BuildHuffTable(dist, 32, HuffKind::Dist, kDistRootBits, t.dist);
    return t;
  }();
  return tables;
}

static_assert(std::endian::native == std::endian::little,
              "the bit reader loads input words little-endian");

}  // namespace

Inflater::Inflater(ByteSource* source) : FSource(source) {}

Inflater::~Inflater() = default;

void Inflater::Restart() {
  FSource->Rewind();
  FOutEnd = FReadPos = FAdlerPos = 0;
  FTotalOut = 0;
  FAdler = 1;
  FInPos = FInEnd = FIn.get();
  FSourceDone = false;
  FBitBuf = 0;
  FBitCount = 0;
  FPadBits = 0;
  FMode = Mode::Header;
  FFinalBlock = false;
  FError = false;
  FStoredLeft = 0;
  FLit = FDist = nullptr;
}

size_t Inflater::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max) {
    if (FReadPos == FOutEnd && !Fill()) break;
    size_t n = std::min(max - done, FOutEnd - FReadPos);
    std::memcpy(dst + done, FOut + FReadPos, n);
    FReadPos += n;
    done += n;
  }
  return done;
}

// The buffers (about 200 KiB) exist only while the stream is being decoded:
// a document may hold thousands of stream objects that are never read, or
// read once.
bool Inflater::Fill() {
  while (FReadPos == FOutEnd) {
    if (FMode == Mode::Done) {
      FOutStore.reset();
      FIn.reset();
      FOut = nullptr;
      FInPos = FInEnd = nullptr;
      FOutEnd = FReadPos = FAdlerPos = 0;
      return false;
    }
    if (!FOutStore) {
      FOutStore.reset(new uint8_t[kOutSize]);
      FOut = FOutStore.get();
    }
    if (!FIn) {
      // Input may already be buffered only when FIn exists, so nothing is lost.
      FIn.reset(new uint8_t[kInSize]);
      FInPos = FInEnd = FIn.get();
    }
    Produce();
  }
  return true;
}

bool Inflater::PullInput() {
  if (FSourceDone) return false;
  size_t n = FSource->Pull(FIn.get(), kInSize);
  if (n == 0) {
    FSourceDone = true;
    return false;
  }
  FInPos = FIn.get();
  FInEnd = FInPos + n;
  return true;
}

// Fills the bit buffer to at least 56 bits. Past the end of the input it
// adds zero bytes and counts them in FPadBits, so that decoding never reads
// out of bounds and Overrun() can tell when real data ran out.
inline void Inflater::Refill() {
  if (FInEnd - FInPos >= 8) {
    // Whole-word refill: the bytes above the new count that the word also
    // carries are the next input bytes at their right places, so OR-ing them
    // in again later changes nothing.
    uint64_t word;
    std::memcpy(&word, FInPos, 8);
    FBitBuf |= word << FBitCount;
    FInPos += (63 - FBitCount) >> 3;
    FBitCount |= 56;
  } else {
    RefillSlow();
  }
}

void Inflater::RefillSlow() {
  while (FBitCount <= 56) {
    if (FInPos == FInEnd && !PullInput()) {
      FBitCount += 8;
      FPadBits += 8;
      continue;
    }
    FBitBuf |= static_cast<uint64_t>(*FInPos++) << FBitCount;
    FBitCount += 8;
  }
}

int Inflater::ReadBits(unsigned n) {
  Refill();
  int v = static_cast<int>(FBitBuf & ((1u << n) - 1));
  DropBits(n);
  return Overrun() ? -1 : v;
}

int Inflater::TakeByte() {
  if (FBitCount >= FPadBits + 8) {
    int v = static_cast<int>(FBitBuf & 0xFF);
    DropBits(8);
    return v;
  }
  if (FBitCount > FPadBits) return -1;  // not byte-aligned: cannot happen
  if (FPadBits) return -1;              // the input has ended
  FBitBuf = 0;                          // drop word-refill look-ahead
  FBitCount = 0;
  if (FInPos == FInEnd && !PullInput()) return -1;
  return *FInPos++;
}

void Inflater::ReadHeader() {
  // RFC 1950, 2.2: CM must be 8 (deflate), the check bits make CMF*256+FLG
  // a multiple of 31, and a preset dictionary (FDICT) cannot be honoured.
  int cmf = TakeByte();
  int flg = cmf < 0 ? -1 : TakeByte();
  if (flg < 0 || (cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) {
    Fail();
    return;
  }
  FMode = Mode::BlockStart;
}

void Inflater::UseFixedTables() {
  FLit = &Fixed().lit;
  FDist = &Fixed().dist;
}

void Inflater::StartBlock() {
  int header = ReadBits(3);
  if (header < 0) {
    Fail();
    return;
  }
  FFinalBlock = header & 1;
  switch (header >> 1) {
    case 0: {
      // RFC 1951, 3.2.4: a stored block starts at the next byte boundary.
      DropBits(FBitCount & 7);
      int b0 = TakeByte(), b1 = TakeByte(), b2 = TakeByte(), b3 = TakeByte();
      if (b0 < 0 || b1 < 0 || b2 < 0 || b3 < 0) {
        Fail();
        return;
      }
      FStoredLeft = static_cast<uint32_t>(b0 | (b1 << 8));
      // NLEN must be the complement of LEN; a mismatch marks the stream
      // damaged but the block is still copied.
      if (((b2 | (b3 << 8)) ^ 0xFFFF) != static_cast<int>(FStoredLeft)) FError = true;
      FMode = Mode::Stored;
      return;
    }
    case 1:
      UseFixedTables();
      FMode = Mode::Huffman;
      return;
    case 2:
      if (ReadDynamicTables()) {
        FMode = Mode::Huffman;
      } else {
        Fail();
      }
      return;
    default:
      Fail();  // block type 3 is reserved
      return;
  }
}

bool Inflater::ReadDynamicTables() {
  // RFC 1951, 3.2.7.
  int hlit = ReadBits(5), hdist = ReadBits(5), hclen = ReadBits(4);
  if (hlit < 0 || hdist < 0 || hclen < 0) return false;
  hlit += 257;
  hdist += 1;
  hclen += 4;
  if (hdist > 30) return false;
  if (hlit > 286) FError = true;  // symbols 286, 287 never occur in valid data
  uint8_t codeLenLengths[19] = {};
  for (int i = 0; i < hclen; ++i) {
    int v = ReadBits(3);
    if (v < 0) return false;
    codeLenLengths[kCodeLenOrder[i]] = static_cast<uint8_t>(v);
  }
  HuffTable codeLenTable;
  HuffBuild built = BuildHuffTable(codeLenLengths, 19, HuffKind::CodeLengths, kCodeLenRootBits,
                                   codeLenTable);
  if (built == HuffBuild::OverSubscribed) return false;
  if (built == HuffBuild::Incomplete) FError = true;

  uint8_t lengths[288 + 32] = {};
  const int total = hlit + hdist;
  int n = 0;
  uint8_t prev = 0;
  const uint32_t mask = (1u << codeLenTable.rootBits) - 1;
  while (n < total) {
    Refill();
    HuffEntry e = codeLenTable.entries[FBitBuf & mask];
    DropBits(e.bits);
    if (e.op != kHuffLiteral || Overrun()) return false;
    int sym = e.value;
    if (sym < 16) {
      lengths[n++] = static_cast<uint8_t>(sym);
      prev = static_cast<uint8_t>(sym);
      continue;
    }
    int repeat;
    uint8_t value = 0;
    if (sym == 16) {
      if (n == 0) FError = true;  // nothing to repeat: taken as length 0
      repeat = 3 + ReadBits(2);
      value = prev;
    } else if (sym == 17) {
      repeat = 3 + ReadBits(3);
    } else {
      repeat = 11 + ReadBits(7);
    }
    if (Overrun() || n + repeat > total) return false;
    std::fill(lengths + n, lengths + n + repeat, value);
    n += repeat;
    prev = value;
  }
  built = BuildHuffTable(lengths, hlit, HuffKind::LitLen, kLitRootBits, FLitTable);
  if (built == HuffBuild::OverSubscribed) return false;
  if (built == HuffBuild::Incomplete || lengths[256] == 0) FError = true;
  built = BuildHuffTable(lengths + hlit, hdist, HuffKind::Dist, kDistRootBits, FDistTable);
  if (built == HuffBuild::OverSubscribed) return false;
  if (built == HuffBuild::Incomplete) FError = true;
  FLit = &FLitTable;
  FDist = &FDistTable;
  return true;
}

// Decodes literal/length and distance codes until the output run is full,
// the block ends or the data fails. The fast variant runs only while at
// least 8 input bytes are buffered, so its refills never run out of input;
// the careful one checks each code against the end of the input.
template <bool kCareful>
void Inflater::DecodeHuffman() {
  uint8_t* const start = FOut + FOutEnd;
  uint8_t* out = start;
  uint8_t* const stop = FOut + kOutStop;
  const HuffEntry* lit = FLit->entries.data();
  const HuffEntry* dist = FDist->entries.data();
  const uint32_t litMask = (1u << FLit->rootBits) - 1;
  const uint32_t distMask = (1u << FDist->rootBits) - 1;

  while (out < stop) {
    if constexpr (!kCareful) {
      if (FInEnd - FInPos < 8) break;
    } else {
      if (FInEnd - FInPos >= 8) break;  // back to the fast loop
    }
    // One refill serves a whole length/distance pair: 15 + 5 + 15 + 13 bits.
    Refill();
    HuffEntry e = lit[FBitBuf & litMask];
    if (e.op & kHuffLink) {
      DropBits(e.bits);
      e = lit[e.value + (FBitBuf & ((1u << (e.op & 15)) - 1))];
    }
    DropBits(e.bits);
    if (kCareful && Overrun()) {
      Fail();
      break;
    }
    if (e.op == kHuffLiteral) {
      *out++ = static_cast<uint8_t>(e.value);
      continue;
    }
    if (e.op & kHuffBase) {
      if (e.op == kHuffBaseUnused) FError = true;  // still copied, as length 258
      unsigned extra = e.op & 15;
      unsigned length = e.value + static_cast<unsigned>(FBitBuf & ((1u << extra) - 1));
      DropBits(extra);
      HuffEntry d = dist[FBitBuf & distMask];
      if (d.op & kHuffLink) {
        DropBits(d.bits);
        d = dist[d.value + (FBitBuf & ((1u << (d.op & 15)) - 1))];
      }
      DropBits(d.bits);
      if (!(d.op & kHuffBase)) {
        Fail();  // distance symbol 30, 31 or a pattern no code reaches
        break;
      }
      unsigned dextra = d.op & 15;
      unsigned distance = d.value + static_cast<unsigned>(FBitBuf & ((1u << dextra) - 1));
      DropBits(dextra);
      if (kCareful && Overrun()) {
        Fail();
        break;
      }
      // A reference before the first byte of the data is damage, not a
      // reason to hand out whatever the buffer held.
      if (distance > FTotalOut + static_cast<uint64_t>(out - start)) {
        Fail();
        break;
      }
      const uint8_t* src = out - distance;
      uint8_t* end = out + length;
      if (distance >= 8) {
        do {
          std::memcpy(out, src, 8);
          out += 8;
          src += 8;
        } while (out < end);
      } else if (distance == 1) {
        std::memset(out, *src, length);
      } else {
        while (out < end) *out++ = *src++;
      }
      out = end;
      continue;
    }
    if (e.op == kHuffEnd) {
      FMode = FFinalBlock ? Mode::Trailer : Mode::BlockStart;
      break;
    }
    Fail();  // a bit pattern no literal/length code reaches
    break;
  }
  FTotalOut += static_cast<uint64_t>(out - start);
  FOutEnd = static_cast<size_t>(out - FOut);
}

void Inflater::CopyStored() {
  size_t room = kOutStop - FOutEnd;
  while (FStoredLeft && room) {
    if (FBitCount >= FPadBits + 8) {
      FOut[FOutEnd++] = static_cast<uint8_t>(FBitBuf & 0xFF);
      DropBits(8);
      --FStoredLeft;
      --room;
      ++FTotalOut;
      continue;
    }
    if (FPadBits) {
      Fail();  // cut short inside the block
      return;
    }
    FBitBuf = 0;
    FBitCount = 0;
    if (FInPos == FInEnd && !PullInput()) {
      Fail();
      return;
    }
    size_t n = std::min<size_t>({FStoredLeft, room, static_cast<size_t>(FInEnd - FInPos)});
    std::memcpy(FOut + FOutEnd, FInPos, n);
    FInPos += n;
    FOutEnd += n;
    FTotalOut += n;
    FStoredLeft -= static_cast<uint32_t>(n);
    room -= n;
  }
  if (!FStoredLeft) FMode = FFinalBlock ? Mode::Trailer : Mode::BlockStart;
}

void Inflater::ReadTrailer() {
  // RFC 1950, 2.2: the Adler-32 of the data follows the last block, most
  // significant byte first, at a byte boundary.
  FAdler = UpdateAdler32(FAdler, FOut + FAdlerPos, FOutEnd - FAdlerPos);
  FAdlerPos = FOutEnd;
  DropBits(FBitCount & 7);
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) {
    int b = TakeByte();
    if (b < 0) {
      Fail();
      return;
    }
    stored = (stored << 8) | static_cast<uint32_t>(b);
  }
  if (stored != FAdler) FError = true;
  FMode = Mode::Done;
}

void Inflater::Produce() {
  if (FOutEnd + kWindow > kOutStop) {
    // Keep the last 32 KiB as the window; everything before is handed out.
    std::memmove(FOut, FOut + FOutEnd - kWindow, kWindow);
    FOutEnd = FReadPos = FAdlerPos = kWindow;
  }
  while (FOutEnd < kOutStop && FMode != Mode::Done) {
    switch (FMode) {
      case Mode::Header:
        ReadHeader();
        break;
      case Mode::BlockStart:
        StartBlock();
        break;
      case Mode::Huffman:
        DecodeHuffman<false>();
        if (FMode == Mode::Huffman && FOutEnd < kOutStop) DecodeHuffman<true>();
        break;
      case Mode::Stored:
        CopyStored();
        break;
      case Mode::Trailer:
        ReadTrailer();
        break;
      case Mode::Done:
        break;
    }
  }
  FAdler = UpdateAdler32(FAdler, FOut + FAdlerPos, FOutEnd - FAdlerPos);
  FAdlerPos = FOutEnd;
}

}  // namespace pdf_filters
