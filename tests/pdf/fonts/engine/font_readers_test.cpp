/*
 * Exercises the engine's low-level readers: TvnBinaryReader over a memory stream,
 * TvnByteArrayReader over Bytes, three line readers with different terminator rules, glyph drawing
 * copies and an engine with no handlers. Each test reads one stream in order, so every expectation
 * depends on the position the earlier reads left.
 */
#include <gtest/gtest.h>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

// Readers take s.get(), so the returned RefPtr must outlive them.
RefPtr<TvnMemoryStream> Mem(std::string AData) { return TvnMemoryStream::Create(std::move(AData)); }

TEST(FontBinaryReader, CardinalAndByteAtTheEnd) {
  auto s = Mem(std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  TvnBinaryReader r(s.get());
  // Little-endian: bytes 01 02 03 04 give 0x04030201.
  EXPECT_EQ(r.ReadCardinal(), 0x04030201u);  // exactly four left
  EXPECT_EQ(r.ReadCardinal(), 0u);           // three left: 0, no move
  EXPECT_EQ(r.GetPosition(), 4);
  EXPECT_EQ(r.ReadByte(), 5);
  EXPECT_EQ(r.ReadByte(), 6);
  EXPECT_EQ(r.ReadByte(), 7);
  EXPECT_TRUE(r.IsEOF());
  // Past the end ReadByte returns 0, while ReadWord and ReadChar throw.
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_TRUE(r.IsEOF());
  EXPECT_THROW(r.ReadWord(), EReadError);
  EXPECT_THROW(r.ReadChar(), EStreamError);
}

TEST(FontBinaryReader, StringsAndSevenBitIntegers) {
  // Bytes: length 3 then "abc", length 0, 80 01, five FF then 01, then length 5 at position 13
  // with two bytes after it.
  auto s = Mem(std::string("\x03" "abc" "\x00" "\x80\x01" "\xFF\xFF\xFF\xFF\xFF\x01" "\x05" "ab", 16));
  TvnBinaryReader r(s.get());
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadString(), "");
  // 0x80 gives 0 and continues; 0x01 adds 1 shifted by 7, giving 128.
  EXPECT_EQ(r.ReadSevenBitInteger(), 128);
  EXPECT_THROW(r.ReadSevenBitInteger(), EStreamError);
  r.SetPosition(13);
  EXPECT_THROW(r.ReadString(), EStreamError);  // length 5, two bytes left
  EXPECT_THROW(TvnBinaryReader(nullptr), EArgumentNilException);
}

TEST(FontBinaryReader, ArgumentChecksAndBigEndianHelpers) {
  auto s = Mem(std::string("\x12\x34\x56\x78", 4));
  TvnBinaryReader r(s.get());
  Bytes buf(2);
  EXPECT_THROW(r.Read(buf, -1, 1), EArgumentOutOfRangeException);
  // Index 1 plus count 2 exceeds the two-byte buffer.
  EXPECT_THROW(r.Read(buf, 1, 2), EArgumentOutOfRangeException);
  EXPECT_EQ(r.ReadBEUInt16(), 0x1234);
  // PeekChar does not advance, so ReadBEInt16 still reads 0x56 0x78.
  EXPECT_EQ(r.PeekChar(), 0x56);
  EXPECT_EQ(r.ReadBEInt16(), 0x5678);
}

TEST(FontByteArrayReader, BigEndianAndPastTheEnd) {
  TvnByteArrayReader r(Bytes{0x12, 0x34, 0x01});
  EXPECT_EQ(r.ReadUnsignedShort(), 4660);
  EXPECT_EQ(r.ReadOffset(1), 1u);
  EXPECT_FALSE(r.HasRemaining());
  // Read returns -1 at the end without moving the pointer past 3, and ReadBytes then gives 255 for
  // each missing byte.
  EXPECT_EQ(r.Read(), -1);
  EXPECT_EQ(r.GetFilePointer(), 3);
  Bytes tail = r.ReadBytes(2);
  EXPECT_EQ(tail, (Bytes{255, 255}));
}

TEST(FontLineReaders, TerminatorsAsEachRoutineDefinesThem) {
  // ReadLine consumes CR LF as one terminator, leaving the pointer at 4; a lone CR also ends a
  // line.
  TvnByteArrayReader a(Bytes{'a', 'b', 13, 10, 'c', 'd'});
  EXPECT_EQ(a.ReadLine(), "ab");
  EXPECT_EQ(a.GetFilePointer(), 4);
  TvnByteArrayReader b(Bytes{'a', 'b', 13, 'c', 'd'});
  EXPECT_EQ(b.ReadLine(), "ab");
  EXPECT_EQ(b.ReadLine(), "cd");
  EXPECT_EQ(b.ReadLine(), "");

  auto s = Mem("ab\r\n");
  TvnBinaryReader r(s.get());
  // ReadLineFromReader keeps the CR and returns the LF as a line of its own.
  EXPECT_EQ(ReadLineFromReader(r), "ab\r");
  EXPECT_EQ(ReadLineFromReader(r), "\n");

  auto s2 = Mem("ab\rcd\nef");
  // ReadLineFromStream drops CR or LF and returns a final line with no terminator.
  EXPECT_EQ(ReadLineFromStream(*s2), "ab");
  EXPECT_EQ(ReadLineFromStream(*s2), "cd");
  EXPECT_EQ(ReadLineFromStream(*s2), "ef");
}

TEST(FontGlyphDrawingData, CopiesAreIndependent) {
  TvnGlyphDrawingData copy;
  {
    TvnGlyphDrawingData src;
    src.Add(otLineTo, {1, 2, 3, 4});
    src.Add(otClosePath);
    // Add(src) copies the commands, so copy stays readable after src is destroyed; arguments that
    // were not given read as 0.
    copy.Add(src);
    ASSERT_EQ(copy.Count(), 2u);
  }
  EXPECT_EQ(copy.Get(0).Command, otLineTo);
  EXPECT_EQ(copy.Get(0).Arguments[3], 4);
  EXPECT_EQ(copy.Get(0).Arguments[4], 0);
  EXPECT_EQ(copy.Get(1).Command, otClosePath);
}

TEST(FontEngine, EmptyStreamIsAcceptedByNoHandler) {
  TvnFontEngine engine;
  auto s = Mem("");
  EXPECT_EQ(engine.CreateFontFromStream(s.get()), nullptr);
  EXPECT_EQ(engine.CreateFontFromStream(nullptr), nullptr);
  EXPECT_EQ(engine.HandlerCount(), 0u);
  EXPECT_STREQ(FontEncodingName(fe_Microsoft_Unicode_Full), "Microsoft_Unicode_Full");
  EXPECT_EQ(static_cast<int>(fe_Microsoft_Unicode_Full), 44);
  EXPECT_EQ(static_cast<int>(fe_None), 47);
}

}  // namespace
