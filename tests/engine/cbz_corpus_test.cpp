// The shared fixture books: container kinds, decoding and re-encoding of
// their JPEG pages into a book of WebP pages.

#include "engine/cbz.h"
#include "engine/cbz_book_ops.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "engine_test_support.h"

namespace {

// SV_FIXTURES_DIR is a string literal, joined with "/books/" at compile time.
QString Fixture(const char* name) { return QStringLiteral(SV_FIXTURES_DIR "/books/") + QLatin1String(name); }

TEST(CbzCorpus, KindsOfTheFixtureBooks) {
  // The test is skipped when the fixture books are not present.
  if (!QFileInfo::exists(Fixture("test.cbz"))) GTEST_SKIP() << "fixtures folder absent: " << SV_FIXTURES_DIR;
  EXPECT_EQ(GetArcType(Fixture("test.cbz")), arcZip);
  EXPECT_EQ(GetArcType(Fixture("test.cbr")), arcRar);
  EXPECT_EQ(GetArcType(Fixture("test.cb7")), arc7Zip);
  EXPECT_EQ(GetArcType(Fixture("test.pdf")), arcPdf);
  // The JPEG fixture does not yet count as a converted book.
  EXPECT_FALSE(IsConvertedBook(Fixture("test.cbz")));
}

TEST(CbzCorpus, JpegPagesBecomeAWebpBook) {
  if (!QFileInfo::exists(Fixture("test.cbz"))) GTEST_SKIP() << "fixtures folder absent: " << SV_FIXTURES_DIR;
  auto log = std::make_shared<TMemoryLog>();
  TCbz source(log, QString(), -1, -1, nullptr);
  source.Open(Fixture("test.cbz"), zmRead);
  ASSERT_EQ(source.Zip().FileCount(), 2);
  // Decoding the first JPEG page gives its full size.
  EXPECT_EQ(source.GetImage(0)->size(), QSize(1240, 1754));
  TScratch dir;
  const QString out = dir.Path(QStringLiteral("out.cbz"));
  {
    TCbz target(log, QString(), -1, -1, nullptr);
    target.Open(out, zmWrite, nullptr, 1);
    CopyPages(target, source, nullptr, {});
    target.Close();
  }
  EXPECT_EQ(EntryNames(out), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp")}));
  // After the copy, the written book counts as converted.
  EXPECT_TRUE(IsConvertedBook(out));
  // The check with outside tools runs only when both unzip and dwebp are installed.
  if (HaveTool(QStringLiteral("unzip")) && HaveTool(QStringLiteral("dwebp"))) {
    EXPECT_EQ(CheckBookWithTools(out), QString());
  }
}

}  // namespace
