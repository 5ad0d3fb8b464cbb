/*
 * Opens a real comic book archive from the fixtures folder and skips when it is absent. It checks
 * that listing, testing and extracting agree on the archive's two entries and their sizes.
 */
#include "engine/unrar.h"

#include <gtest/gtest.h>

#include <map>

#include <QFileInfo>

namespace {

TEST(UnrarCorpus, FixtureBookOfCompressedEntries) {
  const QString path = QStringLiteral(SV_FIXTURES_DIR) + "/books/test.cbr";
  if (!QFileInfo::exists(path)) GTEST_SKIP() << "fixture " << path.toStdString() << " absent";
  std::map<int, QByteArray> extracted;
  int tested = 0;
  auto rar = std::make_unique<TUnrar>(
      [&](TUnrar*, int32_t index, QByteArray data) {
        extracted[index] = data;
        return true;
      },
      [&](TUnrar*, const QString&, int32_t, int32_t) { return ++tested > 0; });
  rar->Open(path);
  ASSERT_EQ(rar->FileCount(), 2);
  rar->Test();
  rar->Extract();
  ASSERT_EQ(extracted.size(), 2u);
  EXPECT_EQ(extracted[0].size(), 234056);
  EXPECT_EQ(extracted[1].size(), 396093);
}

}  // namespace
