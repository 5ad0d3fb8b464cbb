// The document's object cache: objects by number, and what happens to an
// object that a later one of the same number replaces.
#include "pdf/document/vn_pd_collection.h"

#include <gtest/gtest.h>

#include "pdf/objects/pd_base_exceptions.h"

namespace {

// An integer object that says when it is destroyed.
class TWatchedInteger : public TvnPDInteger {
 public:
  TWatchedInteger(int32_t AValue, uint32_t ANumber, bool& ADestroyed)
      : TvnPDInteger(AValue, ANumber, 0), FDestroyed(ADestroyed) {}
  ~TWatchedInteger() override { FDestroyed = true; }

 private:
  bool& FDestroyed;
};

TEST(Collection, StoresByNumberAndRefusesNone) {
  TvnPDCollection c;
  EXPECT_THROW(c.Add(nullptr), PDBaseExceptions::ExInvalidObject);
  c.Add(std::make_unique<TvnPDInteger>(1, 4'000'000'000u, 0));
  EXPECT_EQ(1u, c.Count());
  EXPECT_NE(nullptr, c.Get(4'000'000'000u));
  EXPECT_EQ(nullptr, c.Get(3));
}

// A pointer lent out for a number stays valid when another object takes
// that number (the base document replaces an object it fetches again), as
// the cache of the original design kept the replaced object alive.
TEST(Collection, ReplacedObjectStaysAliveUntilTheCollectionGoes) {
  bool firstGone = false, secondGone = false;
  {
    TvnPDCollection c;
    c.Add(std::make_unique<TWatchedInteger>(1, 7, firstGone));
    auto* lent = static_cast<TvnPDInteger*>(c.Get(7));
    c.Add(std::make_unique<TWatchedInteger>(2, 7, secondGone));
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(1, lent->GetValue());
    EXPECT_EQ(2, static_cast<TvnPDInteger*>(c.Get(7))->GetValue());
    EXPECT_EQ(1u, c.Count());
  }
  EXPECT_TRUE(firstGone);
  EXPECT_TRUE(secondGone);
}

}  // namespace
