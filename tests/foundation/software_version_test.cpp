/*
 * Tests TSoftwareVersion, a four-part version with 16-bit unsigned parts: parsing from text,
 * printing, packing into one integer, comparison, increments, and reading the version of a program
 * file.
 */
#include "foundation/software_version.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "version_info.h"

namespace {

TEST(SoftwareVersion, ParsesAndPrints) {
  // Missing parts become 0, extra parts are dropped, non-numbers become 0 and numbers wrap to 16
  // bits (70000 − 65536 = 4464, and −1 gives 65535), while 99999999999 gives 0.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.3.4", "1.2.3.4"},   {"", "0.0.0.0"},           {"2.1", "2.1.0.0"},
      {"1.2.3.4.5", "1.2.3.4"}, {"1.70000.0.0", "1.4464.0.0"}, {"a.b.c.d", "0.0.0.0"},
      {"1..3", "1.0.3.0"},      {"-1.2", "65535.2.0.0"},   {"3.x1.7", "3.0.7.0"},
      {"99999999999.1", "0.1.0.0"}, {"65535.65535.65535.65535", "65535.65535.65535.65535"},
  };
  for (const auto& [text, printed] : cases)
    EXPECT_EQ(QString::fromLatin1(printed), SoftwareVersionFromString(QString::fromLatin1(text))->ToString()) << text;
  // ToInt puts major in the top 16 of 64 bits, then minor, release and build.
  EXPECT_EQ((int64_t(1) << 48) + (int64_t(2) << 32) + (3 << 16) + 4, TSoftwareVersion::FromString("1.2.3.4")->ToInt());
}

TEST(SoftwareVersion, ComparesPartsAsUnsignedNumbers) {
  auto v = [](const char* s) { return SoftwareVersionFromString(QString::fromLatin1(s)); };
  EXPECT_EQ(1, v("1.10.0.0")->CompareWith(v("1.9.0.0"), false));
  EXPECT_EQ(-1, v("1.9.0.0")->CompareWith(v("1.10.0.0"), false));
  EXPECT_EQ(0, v("1.2.3.4")->CompareWith(v("1.2.3.4"), false));
  EXPECT_EQ(0, v("0.0.0.0")->CompareWith(v("1.0.0.0"), true));
  EXPECT_EQ(-1, v("0.0.0.0")->CompareWith(v("1.0.0.0"), false));
  EXPECT_EQ(0, v("1.0.0.0")->CompareWith(nullptr, true));
  EXPECT_EQ(1, v("1.0.0.0")->CompareWith(nullptr, false));
  // A major part of 32768 or more is newer, not negative.
  EXPECT_EQ(1, v("40000.0.0.0")->CompareWith(v("2.0.0.0"), false));
  EXPECT_EQ(-1, v("2.0.0.0")->CompareWith(v("65535.0.0.0"), false));
}

TEST(SoftwareVersion, IncrementsResetLowerPartsAndWrap) {
  auto x = SoftwareVersionFromString("1.2.3.4");
  x->IncMinor();
  EXPECT_EQ("1.3.0.0", x->ToString());
  x = SoftwareVersionFromString("1.2.3.4");
  x->IncRelease();
  EXPECT_EQ("1.2.4.0", x->ToString());
  x->IncMajor();
  EXPECT_EQ("2.0.0.0", x->ToString());
  // Release wraps from 65535 to 0 without carrying into minor, and build resets.
  x = SoftwareVersionFromString("65535.65535.65535.9");
  x->IncRelease();
  EXPECT_EQ("65535.65535.0.0", x->ToString());
  // Only the low 16 bits are kept, so 0x12345 becomes 0x2345.
  x->SetBuild(0x12345);
  EXPECT_EQ(0x2345, x->Build());
}

TEST(SoftwareVersion, OwnVersionFromTheRunningProgram) {
  const QString expected = QString::fromLatin1(SV_VERSION_STRING);
  // /proc/self/exe is the running test program, whose version must equal SV_VERSION_STRING.
  EXPECT_EQ(expected, SoftwareVersionFromFile(QStringLiteral("/proc/self/exe"))->ToString());
  // An empty name names no file: no version resource, so 0.0.0.0.
  EXPECT_EQ("0.0.0.0", SoftwareVersionFromFile(QString())->ToString());
  // A file without a version, or a missing file, gives 0.0.0.0.
  EXPECT_EQ("0.0.0.0", SoftwareVersionFromFile(QStringLiteral("/bin/sh"))->ToString());
  EXPECT_EQ("0.0.0.0", SoftwareVersionFromFile(QStringLiteral("/no/such/file"))->ToString());
}

}  // namespace
