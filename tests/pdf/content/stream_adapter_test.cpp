// The stream adapter's copy: empty requests, requests past the data, short
// and failing targets, and a target that raises.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pdf/content/vn_stream_adapter.h"
#include "pdf/objects/vn_store.h"

namespace {

class TTarget : public TvnStreamTarget {
 public:
  // The mode picks the behaviour: accept all bytes, accept half of each write, return its own
  // failure code, or throw.
  enum TMode { mAll, mShort, mFail, mThrow };
  explicit TTarget(TMode AMode) : FMode(AMode) {}
  uint32_t Write(const uint8_t* ABuffer, uint32_t ACount, uint32_t& AWritten) override {
    ++Calls;
    if (FMode == mThrow) throw std::runtime_error("target broke");
    if (FMode == mFail) {
      AWritten = 0;
      return 0x80030070u;  // a target's own failure code
    }
    // In short mode only half the count is reported written, and only that half is kept in Data.
    AWritten = FMode == mShort ? ACount / 2 : ACount;
    Data.append(reinterpret_cast<const char*>(ABuffer), AWritten);
    return kStreamOk;
  }
  std::string Data;
  int Calls = 0;

 private:
  TMode FMode;
};

TvnStreamAdapter Adapter(const std::string& AData) { return TvnStreamAdapter(MakeRef<TvnMemStore>(AData)); }

}  // namespace

TEST(StreamAdapter, CopyToEdgeCases) {
  // The data is over 3 MiB, so an unlimited copy needs several blocks.
  const std::string data(3 * 1048576 + 17, 'x');
  struct TCase {
    TTarget::TMode Mode;
    uint64_t Count;
    uint32_t Result;
    uint64_t Read, Written;
  };
  // Read counts what was taken from the store and Written what the target accepted. A half write
  // ends the copy with kStreamFail after one 100-byte read, a target's own code is returned as it
  // is, and a throw becomes kStreamUnexpected.
  for (const TCase& c : {
           TCase{TTarget::mAll, 0, kStreamOk, 0, 0},
           TCase{TTarget::mAll, 10, kStreamOk, 10, 10},
           TCase{TTarget::mAll, UINT64_MAX, kStreamOk, data.size(), data.size()},
           TCase{TTarget::mShort, 100, kStreamFail, 100, 50},
           TCase{TTarget::mFail, 100, 0x80030070u, 100, 0},
           TCase{TTarget::mThrow, 100, kStreamUnexpected, 100, 0},
       }) {
    SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Count);
    TvnStreamAdapter a = Adapter(data);
    TTarget target(c.Mode);
    // Both start at 99, so the test sees that the adapter sets them even for a zero-byte request.
    uint64_t read = 99, written = 99;
    EXPECT_EQ(a.CopyTo(target, c.Count, &read, &written), c.Result);
    EXPECT_EQ(read, c.Read);
    EXPECT_EQ(written, c.Written);
    EXPECT_EQ(target.Data.size(), c.Written);
  }
}

TEST(StreamAdapter, CopiesFromThePositionInBlocks) {
  TvnStreamAdapter a = Adapter(std::string(2 * 1048576 + 5, 'y') + "tail");
  // The position is 4 bytes before the end, so a request for 100 bytes copies only the 4-byte
  // tail.
  a.Seek(-4, TvnStreamAdapter::soEnd);
  TTarget target(TTarget::mAll);
  EXPECT_EQ(a.CopyTo(target, 100, nullptr, nullptr), kStreamOk);
  EXPECT_EQ(target.Data, "tail");
  a.Seek(0, TvnStreamAdapter::soBeginning);
  TTarget big(TTarget::mAll);
  EXPECT_EQ(a.CopyTo(big, UINT64_MAX, nullptr, nullptr), kStreamOk);
  EXPECT_EQ(big.Calls, 3);  // at most 1 MiB a write
  EXPECT_EQ(a.Seek(-100, TvnStreamAdapter::soBeginning), 0);
}
