/*
 * Reads font data two ways. TvnBinaryReader wraps a stream and reads exact little-endian numbers
 * through ReadExact, which raises on a short read, while its character reads decode by the chosen
 * encoding and give -1 at the end. TvnByteArrayReader keeps its own position over a shared byte
 * array, reads big-endian values and yields -1 per byte past the end instead of raising. The two
 * line helpers read lines from a raw stream or a binary reader without any buffering of their own.
 */
#include "pdf/fonts/engine/vn_font_readers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <fstream>

#include "pdf/fonts/limits.h"
#include "pdf/objects/vn_base_stream.h"

namespace {
const char kNilArgument[] = "Argument must not be nil";
const char kPastEnd[] = "Attempt to read past end of stream";

// Raises EArgumentOutOfRangeException naming the argument, e.g. "Argument, Count, must be >= 0".
void CheckNonNegative(int32_t AValue, const char* AName) {
  if (AValue < 0) throw EArgumentOutOfRangeException(std::string("Argument, ") + AName + ", must be >= 0");
}
}  // namespace

TvnBinaryReader::TvnBinaryReader(TvnStream* AStream, TvnReaderEncoding AEncoding, bool AOwnsStream)
    : FEncoding(AEncoding), FOwnsStream(AOwnsStream), FTwoBytesPerChar(AEncoding == reUTF16LE) {
  if (!AStream) throw EArgumentNilException(kNilArgument);
  // The reference is held whether or not the reader owns the stream; ownership only decides
  // whether Close closes it.
  FStream = RefPtr<TvnStream>(AStream);
}

// Loads the whole file into a memory stream that the reader owns, so later reads never touch the
// file.
TvnBinaryReader::TvnBinaryReader(const std::string& AFileName, TvnReaderEncoding AEncoding)
    : FEncoding(AEncoding), FOwnsStream(true), FTwoBytesPerChar(AEncoding == reUTF16LE) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) throw EStreamError("Cannot open " + AFileName);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FStream = TvnMemoryStream::Create(std::move(data));
}

TvnBinaryReader::~TvnBinaryReader() = default;

void TvnBinaryReader::Close() {
  // The reference is dropped either way; a stream shared with others lives on.
  if (FOwnsStream && FStream) FStream->Close();
}

void TvnBinaryReader::ReadExact(uint8_t* ABuffer, size_t ACount) {
  if (FStream->Read(ABuffer, ACount) != ACount) throw EReadError(kPastEnd);
}

// Example: bytes 0xAC 0x02 give 0x2C | (0x02 << 7) = 300. A fifth byte that still has its high bit
// set raises EStreamError.
int32_t TvnBinaryReader::ReadSevenBitInteger() {
  uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    uint8_t b;
    ReadExact(&b, 1);
    value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) return static_cast<int32_t>(value);
  }
  throw EStreamError("Invalid 7 bit integer stream encoding");
}

int32_t TvnBinaryReader::Read() {
  int64_t start = FStream->GetPosition();
  int c = FStream->GetChar();
  // -1 means the end; no bytes were consumed.
  if (c < 0) return -1;
  switch (FEncoding) {
    case reLatin1:
      return c;
    case reUTF16LE: {
      int c2 = FStream->GetChar();
      if (c2 < 0) {
        // A lone trailing byte is put back, so the position stays on it.
        FStream->SetPosition(start, soBeginning);
        return -1;
      }
      return c | (c2 << 8);
    }
    case reUTF8:
    default: {
      if (c < 0x80) return c;
      // A lead byte from 0x80 to 0xBF is a stray continuation byte: it is consumed and gives
      // U+FFFD.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra == 0) return 0xFFFD;
      // The mask keeps the lead byte's payload bits. Example: C3 A9 gives (0xC3 & 0x1F) << 6 |
      // 0x29 = 0xE9.
      int32_t cp = c & (0x3F >> extra);
      for (int i = 0; i < extra; ++i) {
        // The byte is only looked at, so a bad continuation byte is left for the next read; bytes
        // already taken stay consumed.
        int n = FStream->LookChar();
        if (n < 0 || (n & 0xC0) != 0x80) return 0xFFFD;
        FStream->GetChar();
        cp = (cp << 6) | (n & 0x3F);
      }
      return cp;
    }
  }
}

int32_t TvnBinaryReader::PeekChar() {
  // Restoring the position puts back every byte of a multi-byte character.
  int64_t pos = FStream->GetPosition();
  int32_t c = Read();
  FStream->SetPosition(pos, soBeginning);
  return c;
}

int32_t TvnBinaryReader::Read(std::u32string& AChars, int32_t AIndex, int32_t ACount) {
  CheckNonNegative(AIndex, "Index");
  CheckNonNegative(ACount, "Count");
  // The check is done in 64 bits so AIndex + ACount cannot overflow. Example: size 10, index 8,
  // count 3 leaves 2 < 3 and raises.
  if (static_cast<int64_t>(AChars.size()) - AIndex < ACount)
    throw EArgumentOutOfRangeException("Offset and length are invalid for the given array");
  int32_t n = 0;
  while (n < ACount) {
    int32_t c = Read();
    if (c < 0) break;
    AChars[static_cast<size_t>(AIndex + n++)] = static_cast<char32_t>(c);
  }
  return n;
}

int32_t TvnBinaryReader::Read(Bytes& ABytes, int32_t AIndex, int32_t ACount) {
  CheckNonNegative(AIndex, "Index");
  CheckNonNegative(ACount, "Count");
  if (static_cast<int64_t>(ABytes.size()) - AIndex < ACount)
    throw EArgumentOutOfRangeException("Offset and length are invalid for the given array");
  // Returns what the stream delivered, which can be fewer than ACount, without raising.
  return static_cast<int32_t>(FStream->Read(ABytes.data() + AIndex, static_cast<size_t>(ACount)));
}

bool TvnBinaryReader::ReadBoolean() {
  uint8_t b;
  ReadExact(&b, 1);
  return b != 0;
}

uint8_t TvnBinaryReader::ReadByte() {
  int c = FStream->GetChar();
  return c < 0 ? 0 : static_cast<uint8_t>(c);
}

bool TvnBinaryReader::IsEOF() { return FStream->GetPosition() >= static_cast<int64_t>(FStream->GetSize()); }

Bytes TvnBinaryReader::ReadBytes(int32_t ACount) {
  CheckNonNegative(ACount, "Count");
  // Clamped to zero when the position is past the size, so the buffer size is never negative.
  int64_t left = static_cast<int64_t>(FStream->GetSize()) - FStream->GetPosition();
  if (left < 0) left = 0;
  Bytes out(static_cast<size_t>(std::min<int64_t>(ACount, left)));
  size_t got = FStream->Read(out.data(), out.size());
  out.resize(got);
  return out;
}

int32_t TvnBinaryReader::ReadChar() {
  int32_t c = Read();
  if (c < 0) throw EStreamError(kPastEnd);
  return c;
}

std::u32string TvnBinaryReader::ReadChars(int32_t ACount) {
  CheckNonNegative(ACount, "Count");
  std::u32string out;
  while (static_cast<int32_t>(out.size()) < ACount) {
    int32_t c = Read();
    if (c < 0) break;
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

double TvnBinaryReader::ReadDouble() {
  const uint64_t v = ReadUInt64();
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

int8_t TvnBinaryReader::ReadShortInt() {
  uint8_t b;
  ReadExact(&b, 1);
  return static_cast<int8_t>(b);
}

int32_t TvnBinaryReader::ReadInteger() {
  uint8_t b[4];
  ReadExact(b, 4);
  // b[3] is widened before the shift, so the top byte does not shift into a signed int. Bytes 01
  // 02 03 04 give 0x04030201.
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

int64_t TvnBinaryReader::ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }

int16_t TvnBinaryReader::ReadSmallInt() { return static_cast<int16_t>(ReadWord()); }

float TvnBinaryReader::ReadSingle() {
  uint32_t v = static_cast<uint32_t>(ReadInteger());
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

std::string TvnBinaryReader::ReadString() {
  int32_t len = ReadSevenBitInteger();
  if (len < 0) throw EStreamError("Invalid string length");
  if (len == 0) return {};
  // The cap is checked before allocating, so a damaged length cannot request a huge buffer.
  if (len > kMaxReaderString) throw EStreamError("Invalid string length");
  std::string out(static_cast<size_t>(len), '\0');
  if (FStream->Read(reinterpret_cast<uint8_t*>(out.data()), out.size()) != out.size()) throw EStreamError(kPastEnd);
  return out;
}

uint16_t TvnBinaryReader::ReadWord() {
  uint8_t b[2];
  ReadExact(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TvnBinaryReader::ReadCardinal() {
  int64_t left = static_cast<int64_t>(FStream->GetSize()) - FStream->GetPosition();
  if (left < 4) return 0;
  return static_cast<uint32_t>(ReadInteger());
}

uint64_t TvnBinaryReader::ReadUInt64() {
  uint8_t b[8];
  ReadExact(b, 8);
  uint64_t v = 0;
  // Walking from b[7] down to b[0] puts b[0] in the low byte.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

uint32_t TvnBinaryReader::ReadBEUInt32() {
  uint8_t b[4];
  ReadExact(b, 4);
  // Bytes 00 00 01 00 give 256.
  return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

TvnByteArrayReader::TvnByteArrayReader(std::shared_ptr<const Bytes> ABytes)
    : FFontArr(ABytes ? std::move(ABytes) : std::make_shared<const Bytes>()) {}

TvnByteArrayReader::TvnByteArrayReader(Bytes ABytes)
    : FFontArr(std::make_shared<const Bytes>(std::move(ABytes))) {}

std::string TvnByteArrayReader::GetString() const { return std::string(FFontArr->begin(), FFontArr->end()); }

void TvnByteArrayReader::Close() {
  // Only this reader's reference is swapped for an empty array; the creator's bytes are untouched.
  FFontArr = std::make_shared<const Bytes>();
  FFilePointer = 0;
}

int32_t TvnByteArrayReader::ReadUnsignedShort() {
  int32_t a = Read();
  int32_t b = Read();
  // Bytes 0x01 0x02 give 258.
  return a * 256 + b;
}

uint32_t TvnByteArrayReader::ReadOffset(int32_t AOffSize) {
  uint32_t v = 0;
  // At most 4 bytes are used, and an AOffSize of 0 gives 0. With size 3, bytes 01 00 00 give
  // 65536.
  for (int32_t i = 0; i < AOffSize && i < 4; ++i) v = (v << 8) + static_cast<uint32_t>(Read());
  return v;
}

Bytes TvnByteArrayReader::ReadBytes(int32_t ACount) {
  if (ACount <= 0) return {};
  // Past the end every byte reads as the low byte of -1; a count far beyond
  // what the array holds is damage, not data.
  if (ACount > ALength() + 65536) throw EFontFormatError("Byte count beyond the font data");
  Bytes out;
  out.reserve(static_cast<size_t>(ACount));
  for (int32_t i = 0; i < ACount; ++i) out.push_back(static_cast<uint8_t>(Read()));
  return out;
}

int32_t TvnByteArrayReader::ReadInt() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) + static_cast<uint32_t>(Read());
  return static_cast<int32_t>(v);
}

int16_t TvnByteArrayReader::ReadShort() {
  uint32_t a = static_cast<uint32_t>(Read());
  uint32_t b = static_cast<uint32_t>(Read());
  // Bytes FF FE give 0xFFFE, which becomes -2.
  return static_cast<int16_t>(((a << 8) + b) & 0xFFFF);
}

std::string TvnByteArrayReader::ReadLine() {
  std::string line;
  for (;;) {
    int32_t c = Read();
    if (c < 0 || c == 10) break;
    if (c == 13) {
      int64_t after = FFilePointer;
      // A CR followed by anything else rewinds to that byte, so it starts the next line.
      if (Read() != 10) FFilePointer = after;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

std::string ReadLineFromStream(TvnStream& AStream) {
  std::string line;
  for (;;) {
    int c = AStream.GetChar();
    if (c < 0 || c == 10) break;
    if (c == 13) {
      // The LF is only looked at first, so a non-LF byte stays for the next line.
      if (AStream.LookChar() == 10) AStream.GetChar();
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

std::string ReadLineFromReader(TvnBinaryReader& AReader) {
  std::string line;
  // The loop stops on IsEOF rather than on ReadByte, because ReadByte gives 0 at the end.
  while (!AReader.IsEOF()) {
    char c = static_cast<char>(AReader.ReadByte());
    line.push_back(c);
    if (c == 13 || c == 10) break;
  }
  return line;
}
