#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "version_info.h"

// The version compiled in has four numeric parts.
TEST(BuildVersion, HasFourParts) {
  std::string v = SV_VERSION_STRING;
  EXPECT_EQ(3, std::count(v.begin(), v.end(), '.'));
}
