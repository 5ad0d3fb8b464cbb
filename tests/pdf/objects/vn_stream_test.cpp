/*
 * Exercises the stream layer: file windows sharing one store, memory streams with sub-windows,
 * reference counts, filter streams decoding through a chain, the EOF stream, how exceptions from
 * buffer filling are turned into stream errors, and the size limit of ReadAll. The helpers at the
 * top make a byte pattern that does not repeat every 256 bytes, and temporary files that are
 * removed when they go out of scope. The local UpperDecode and UpperStream show what a filter
 * supplies: FillBuffer points FPos and FEnd at a freshly decoded block and returns false once the
 * input is used up.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_filter_stream.h"

namespace {

std::string Numbers(size_t n) {
  std::string s(n, '\0');
  // 7 * 256 is a multiple of 256, so i * 7 alone would repeat every 256 bytes. Adding i / 256
  // shifts each period: i = 0 gives 0, and i = 256 gives 1793, which truncates to 1. A read from
  // the wrong window offset therefore shows up as a wrong byte.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

class TempFile {
 public:
  explicit TempFile(const std::string& data) {
    // The process id and the object's address keep parallel test runs, and several TempFiles in
    // one run, from sharing a path.
    FPath = std::filesystem::temp_directory_path() / ("sv_stream_" + std::to_string(::getpid()) + "_" +
                                                       std::to_string(reinterpret_cast<uintptr_t>(this)));
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before any store opens it.
    std::ofstream(FPath, std::ios::binary) << data;
  }
  ~TempFile() { std::filesystem::remove(FPath); }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace

TEST(FileStream, LimitedWindowYieldsExactlyItsBytes) {
  std::string data = Numbers(5000);
  TempFile f(data);
  auto store = TvnFileStore::Open(f.Path(), TvnFileStore::omRead);
  ASSERT_TRUE(store);
  // The last argument limits the stream to a window: 10 bytes starting at offset 300.
  TvnFileStream w(store, 300, 10, true);
  for (int i = 300; i < 310; ++i) EXPECT_EQ(static_cast<uint8_t>(data[i]), w.GetChar());
  // Once the window is used up, both reading and peeking give -1, even though the file goes on.
  EXPECT_EQ(-1, w.GetChar());
  EXPECT_EQ(-1, w.LookChar());
  EXPECT_EQ(5000u, w.GetSize());  // the whole store
}

TEST(FileStream, TwoWindowsReadAlternately) {
  std::string data = Numbers(20000);
  TempFile f(data);
  auto store = TvnFileStore::Open(f.Path(), TvnFileStore::omRead);
  // Without a limit, each stream reads from its start offset on, and both share one store.
  // Alternating reads check that each keeps its own position.
  TvnFileStream a(store, 0, 0, false);
  TvnFileStream b(store, 10000, 0, false);
  for (int i = 0; i < 9000; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(data[i]), a.GetChar());
    ASSERT_EQ(static_cast<uint8_t>(data[10000 + i]), b.GetChar());
  }
}

TEST(FileStream, SetPositionAndWriting) {
  std::string data = Numbers(1000);
  TempFile f(data);
  auto store = TvnFileStore::Open(f.Path(), TvnFileStore::omRead);
  TvnFileStream w(store, 0, 0, false);
  w.GetChar();
  w.SetPosition(700, soBeginning);
  EXPECT_EQ(700, w.GetPosition());
  EXPECT_EQ(static_cast<uint8_t>(data[700]), w.GetChar());
  EXPECT_EQ(701, w.GetPosition());
  // The offset counts from the end: 1000 - 10 = 990.
  w.SetPosition(-10, soEnd);
  EXPECT_EQ(990, w.GetPosition());

  // Creates or truncates the output file before it is opened for reading and writing.
  std::ofstream(f.Path().string() + ".out", std::ios::binary);
  auto out = TvnFileStore::Open(f.Path().string() + ".out", TvnFileStore::omReadWrite);
  ASSERT_TRUE(out);
  TvnFileStream wr(out, 0, 0, false);
  EXPECT_EQ(5u, wr.Write(std::string_view("hello")));
  EXPECT_EQ(1u, wr.Write(uint8_t('!')));
  // The position follows the written bytes: 5 from "hello" plus 1 from the single byte.
  EXPECT_EQ(6, wr.GetPosition());
  EXPECT_EQ(6u, wr.GetSize());
  std::filesystem::remove(f.Path().string() + ".out");
}

TEST(MemoryStream, ReadsWritesAndSubWindows) {
  auto m = TvnMemoryStream::Create("abcdefghij");
  EXPECT_EQ('a', m->LookChar());
  EXPECT_EQ('a', m->GetChar());
  // Bytes at offsets 3 to 6 of the parent, so the sub-stream reads "defg" with its own position.
  auto sub = m->MakeSubStream(3, 4, true);
  std::string got;
  sub->ReadAll(got);
  EXPECT_EQ("defg", got);
  EXPECT_EQ('b', m->GetChar());  // the parent window is not disturbed
  // Seeking to the end and writing there grows the shared memory store.
  m->SetPosition(0, soEnd);
  m->Write(std::string_view("XY"));
  EXPECT_EQ("abcdefghijXY", m->GetMemStore()->Data());
  m->Reset();
  EXPECT_EQ('a', m->GetChar());
  sub.reset();  // a sub-window never frees the store
  EXPECT_EQ('b', m->GetChar());
}

TEST(MemoryStream, ReadVariants) {
  auto m = TvnMemoryStream::Create("abc");
  std::string buf(8, 'x');
  // Only 3 bytes exist, so 3 is returned, and the rest of the requested 8 is cleared to zero.
  EXPECT_EQ(3u, m->Read(buf, 8));
  EXPECT_EQ(std::string("abc\0\0\0\0\0", 8), buf);
  m->Reset();
  Bytes small(2);
  // Asking for more bytes than the buffer holds throws ExInvalidBuffer instead of writing past it.
  EXPECT_THROW(m->Read(small, 3), StreamExceptions::ExInvalidBuffer);
  auto src = TvnMemoryStream::Create(Numbers(250));
  auto dst = TvnMemoryStream::Create();
  EXPECT_EQ(250u, dst->CopyFrom(*src, 1));
  EXPECT_EQ(Numbers(250), dst->GetMemStore()->Data());
}

TEST(MemoryStream, ReadLine) {
  struct Case {
    std::string in, line;
    int next;
  } cases[] = {{"ab\r\ncd", "ab", '\n'}, {"a\rb\n", "a\rb", -1}, {"xyz", "xyz", -1}, {"\nq", "", 'q'}};
  for (const auto& c : cases) {
    auto m = TvnMemoryStream::Create(c.in);
    Bytes buf(16);
    int32_t n = m->ReadLine(buf, 16);
    EXPECT_EQ(c.line, std::string(buf.begin(), buf.begin() + n)) << c.in;
    EXPECT_EQ(c.next, m->GetChar()) << c.in;
  }
}

TEST(RefCount, DecRefKeepsSharedStreamAlive) {
  auto m = TvnMemoryStream::Create("q");
  m->IncRef();
  // IncRef took the count from 1 to 2, so DecRef returns 1 and the RefPtr m still keeps the stream
  // alive.
  EXPECT_EQ(1, m->DecRef());
  EXPECT_EQ('q', m->GetChar());
}

namespace {

// A decoder that upper-cases its input, one block per underlying read.
class UpperDecode : public TvnDecode {
 public:
  explicit UpperDecode(TvnStream* s) : FIn(s) {}
  void Reset() override {
    TvnDecode::Reset();
    // The input is rewound as well, so decoding restarts at its first byte instead of going on
    // from where the input stopped.
    FIn->Reset();
  }

 protected:
  bool FillBuffer() override {
    // At most 3 bytes per fill: "hello world" takes fills of 3, 3, 3 and 2, and the fifth fill
    // ends the stream.
    size_t n = FIn->Read(FBlock, 3);
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) FBlock[i] = static_cast<uint8_t>(toupper(FBlock[i]));
    FPos = FBlock;
    FEnd = FBlock + n;
    return true;
  }

 private:
  TvnStream* FIn;
  uint8_t FBlock[3];
};

class UpperStream : public TvnFilterStream {
 public:
  UpperStream(RefPtr<TvnStream> s, bool owned) : TvnFilterStream(std::move(s), owned) {
    // FStream is the wrapped stream, set by the base constructor, so the decoder reads from the
    // layer below.
    FDecoder = std::make_unique<UpperDecode>(FStream);
  }
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stWeird; }
};

class BareStream : public TvnFilterStream {
 public:
  // No decoder is made, so nothing can be read through this filter.
  explicit BareStream(RefPtr<TvnStream> s) : TvnFilterStream(std::move(s), false) {}
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stWeird; }
};

}  // namespace

TEST(FilterStream, DecodesThroughChainAndFindsBase) {
  auto base = TvnMemoryStream::Create("hello world");
  // The inner filter does not own base, and the outer one owns the inner. GetBaseStream walks down
  // both layers to the memory stream.
  auto top = MakeRef<UpperStream>(MakeRef<UpperStream>(base, false), true);
  EXPECT_EQ(base.get(), top->GetBaseStream());
  std::string out;
  top->ReadAll(out);
  EXPECT_EQ("HELLO WORLD", out);
  top->Reset();
  EXPECT_EQ('H', top->GetChar());
  top->SetPosition(0, soBeginning);  // ignored
  EXPECT_EQ('E', top->GetChar());
  uint8_t buf[4];
  // Four bytes span two 3-byte decoded blocks: "LLO " comes from "LLO" and " ".
  EXPECT_EQ(4u, top->Read(buf, 4));
  EXPECT_EQ("LLO ", std::string(buf, buf + 4));
  // Dropping the outer filter frees the inner one, which it owns.
  top.reset();
  // Not owned: the base stays readable.
  base->Reset();
  EXPECT_EQ('h', base->GetChar());
}

TEST(FilterStream, WithoutDecoderIgnoresReset) {
  auto base = TvnMemoryStream::Create("abc");
  auto f = MakeRef<BareStream>(base);
  f->Reset();
  EXPECT_EQ(-1, f->GetChar());
  EXPECT_EQ(-1, f->ReadRawChar());
}

TEST(EOFStream, LookSeesNothingGetCharPassesBytes) {
  auto base = TvnMemoryStream::Create("12345");
  auto e = MakeRef<TvnEOFStream>(base.get());
  // Peeking, block reads and the size all report nothing, but GetChar below still passes every
  // byte of the base.
  EXPECT_EQ(-1, e->LookChar());
  uint8_t buf[8];
  EXPECT_EQ(0u, e->Read(buf, 8));
  EXPECT_EQ(0u, e->GetSize());
  EXPECT_EQ(stWeird, e->GetType());
  std::string got;
  for (int c; (c = e->GetChar()) >= 0;) got += static_cast<char>(c);
  EXPECT_EQ("12345", got);
  e->Reset();
  // Reset rewinds the base stream, so reading starts again at '1'.
  EXPECT_EQ('1', e->GetChar());
}

namespace {

// A read-only stream whose decoding raises AThrow().
using ThrowingStreamBase = pdftest::InertStream;

// A stream whose decoding raises an exception from outside the toolkit.
template <class E>
class ThrowingStream final : public ThrowingStreamBase {
 protected:
  bool FillBuffer() override { throw E("decoder trouble"); }
};

class BadAllocStream final : public ThrowingStreamBase {
 protected:
  bool FillBuffer() override { throw std::bad_alloc(); }
};

}  // namespace

TEST(Stream, DecoderExceptionsBecomeStreamErrors) {
  ThrowingStream<std::length_error> s1;
  // A standard exception from FillBuffer reaches the caller as ExInvalidStream, whether it came
  // through GetChar, LookChar or Read.
  EXPECT_THROW(s1.GetChar(), StreamExceptions::ExInvalidStream);
  ThrowingStream<std::runtime_error> s2;
  EXPECT_THROW(s2.LookChar(), StreamExceptions::ExInvalidStream);
  uint8_t buf[4];
  EXPECT_THROW(s2.Read(buf, sizeof buf), StreamExceptions::ExInvalidStream);
  BadAllocStream s3;
  // std::bad_alloc becomes ExOutofMemory instead.
  EXPECT_THROW(s3.GetChar(), StreamExceptions::ExOutofMemory);
  // The toolkit's own exceptions pass unchanged.
  ThrowingStream<StreamExceptions::ExCompressionError> s4;
  EXPECT_THROW(s4.GetChar(), StreamExceptions::ExCompressionError);
}

TEST(Stream, ReadAllStopsAtItsLimit) {
  const std::string data = Numbers(40000);
  std::string out;
  auto s = TvnMemoryStream::Create(data);
  EXPECT_EQ(data.size(), s->ReadAll(out, data.size()));
  EXPECT_EQ(data, out);
  s->Reset();
  out.clear();
  try {
    // The limit is one byte below the data size, so decoding must stop with ExStreamTooLarge, and
    // the message names the limit.
    s->ReadAll(out, data.size() - 1);
    ADD_FAILURE() << "no error past the limit";
  } catch (const StreamExceptions::ExStreamTooLarge& e) {
    EXPECT_STREQ("Stream data larger than 39999 bytes when decoded: the stream is damaged", e.what());
  }
  // Bytes read before the limit was hit stay in out.
  EXPECT_LT(out.size(), data.size());
}
