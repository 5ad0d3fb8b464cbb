#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/fonts/engine/vn_font_engine.h"

// Readers the font-program parsers use: TvnBinaryReader reads little-endian
// numbers, bytes and text from a stream (the sfnt readers swap the bytes of
// each value), TvnByteArrayReader reads big-endian numbers from bytes in
// memory (the CFF parsers).

// Text encodings TvnBinaryReader decodes characters with.
enum TvnReaderEncoding { reUTF8, reUTF16LE, reLatin1 };

class TvnBinaryReader {
 public:
  // AStream must not be null (EArgumentNilException "Argument must not be nil").
  TvnBinaryReader(TvnStream* AStream, TvnReaderEncoding AEncoding = reUTF8, bool AOwnsStream = false);
  // Opens a file read-only; raises EStreamError when it cannot be opened.
  TvnBinaryReader(const std::string& AFileName, TvnReaderEncoding AEncoding);
  virtual ~TvnBinaryReader();
  TvnBinaryReader(const TvnBinaryReader&) = delete;
  TvnBinaryReader& operator=(const TvnBinaryReader&) = delete;

  virtual TvnStream* GetBaseStream() { return FStream.get(); }
  // A 32-bit value stored 7 bits per byte, low group first.
  virtual int32_t ReadSevenBitInteger();
  virtual void Close();
  // Next character code without consuming it, or -1.
  virtual int32_t PeekChar();
  // Next character code, or -1 at the end.
  virtual int32_t Read();
  // Decodes up to ACount characters into AChars from AIndex.
  virtual int32_t Read(std::u32string& AChars, int32_t AIndex, int32_t ACount);
  // Reads up to ACount bytes into ABytes from AIndex.
  virtual int32_t Read(Bytes& ABytes, int32_t AIndex, int32_t ACount);
  virtual bool ReadBoolean();
  // The next byte; 0 at the end, without moving.
  virtual uint8_t ReadByte();
  virtual bool IsEOF();
  // Up to ACount bytes (fewer at the end).
  virtual Bytes ReadBytes(int32_t ACount);
  virtual int32_t ReadChar();
  virtual std::u32string ReadChars(int32_t ACount);
  virtual double ReadDouble();
  virtual int8_t ReadShortInt();
  virtual int32_t ReadInteger();
  virtual int64_t ReadInt64();
  virtual int16_t ReadSmallInt();
  virtual float ReadSingle();
  // Length-prefixed (7-bit integer) text, decoded as UTF-8 bytes.
  virtual std::string ReadString();
  virtual uint16_t ReadWord();
  // 4 bytes when at least 4 remain, otherwise 0 without moving.
  virtual uint32_t ReadCardinal();
  virtual uint64_t ReadUInt64();

  uint16_t ReadUInt16() { return ReadWord(); }
  uint32_t ReadUInt32() { return ReadCardinal(); }
  int32_t ReadInt32() { return ReadInteger(); }
  int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }

  // Big-endian helpers of the sfnt readers (exact reads).
  uint16_t ReadBEUInt16() { return vnFontEngine::SwapUInt16(ReadWord()); }
  int16_t ReadBEInt16() { return vnFontEngine::SwapInt16(ReadWord()); }
  uint32_t ReadBEUInt32();
  int32_t ReadBEInt32() { return static_cast<int32_t>(ReadBEUInt32()); }

  int64_t GetPosition() { return FStream->GetPosition(); }
  void SetPosition(int64_t APos) { FStream->SetPosition(APos, soBeginning); }
  int64_t GetSize() { return static_cast<int64_t>(FStream->GetSize()); }

 private:
  // Reads exactly ACount bytes or raises EReadError.
  void ReadExact(uint8_t* ABuffer, size_t ACount);

  TvnReaderEncoding FEncoding;
  bool FOwnsStream;
  bool FTwoBytesPerChar;
  RefPtr<TvnStream> FStream;
};

// Big-endian reader over bytes held in memory (shared with the creator).
// Never fails on reading past the end: each byte there reads as -1.
class TvnByteArrayReader {
 public:
  explicit TvnByteArrayReader(std::shared_ptr<const Bytes> ABytes);
  explicit TvnByteArrayReader(Bytes ABytes);
  virtual ~TvnByteArrayReader() = default;

  int64_t GetFilePointer() const { return FFilePointer; }
  void SetFilePointer(int64_t APos) { FFilePointer = APos; }
  void Seek(int64_t APos) { FFilePointer = APos; }
  int64_t ALength() const { return static_cast<int64_t>(FFontArr->size()); }
  bool HasRemaining() const { return FFilePointer < ALength(); }
  // The whole array, one character per byte.
  std::string GetString() const;
  const Bytes& GetBytes() const { return *FFontArr; }
  void Close();

  // The byte at the position (0..255), or -1 at/after the end.
  int32_t Read() {
    if (FFilePointer >= 0 && FFilePointer < static_cast<int64_t>(FFontArr->size()))
      return (*FFontArr)[static_cast<size_t>(FFilePointer++)];
    return -1;
  }
  int32_t ReadUnsignedByte() { return Read(); }
  int32_t ReadByte() { return Read(); }
  int32_t ReadCard8() { return Read(); }
  int32_t ReadOffSize() { return Read(); }
  int32_t ReadUnsignedShort();
  int32_t ReadCard16() { return ReadUnsignedShort(); }
  int32_t ReadSID() { return ReadUnsignedShort(); }
  uint32_t ReadOffset(int32_t AOffSize);
  Bytes ReadBytes(int32_t ACount);
  int32_t ReadInt();
  int16_t ReadShort();
  int16_t ReadChar() { return ReadShort(); }
  bool ReadBoolean() { return Read() != 0; }
  std::string ReadLine();

 protected:
  std::shared_ptr<const Bytes> FFontArr;
  int64_t FFilePointer = 0;
};

// One line read byte by byte (CR, LF or CR LF end it; the terminator is
// consumed, not returned).
std::string ReadLineFromStream(TvnStream& AStream);
// Bytes up to and including the first CR or LF (CR LF leaves the LF for the
// next line).
std::string ReadLineFromReader(TvnBinaryReader& AReader);
