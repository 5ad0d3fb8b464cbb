#include "engine/cbz_worker_thread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/cbz.h"
#include "pipeline_test_support.h"

namespace {

// The shared RAR, 7z and ZIP books (two JPEG pages each) converted in one
// run, each in its own folder since all three become test.cbz.
TEST(PipelineCorpus, ConvertsTheFixtureBooks) {
  const QString books = QStringLiteral(SV_FIXTURES_DIR) + "/books";
  const std::vector<std::pair<QString, TArcType>> kinds = {{"test.cbr", arcRar}, {"test.cb7", arc7Zip},
                                                           {"test.cbz", arcZip}};
  TScratch scratch;
  QDir().mkpath(scratch.Path("tmp"));
  TTestPipeline p(scratch.Path("tmp"), 2);
  int present = 0;
  for (const auto& [name, kind] : kinds) {
    if (!QFileInfo::exists(books + "/" + name)) continue;
    const QString folder = scratch.Path(QFileInfo(name).suffix());
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(books + "/" + name, folder + "/" + name));
    QFile::setPermissions(folder + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(TCbz::GetArcType(folder + "/" + name), kind);
    p.Add(folder + "/" + name, kind);
    ++present;
  }
  if (present == 0) GTEST_SKIP() << "fixtures absent under " << books.toStdString();
  ASSERT_TRUE(p.WaitIdle(60000));
  for (const auto& [name, kind] : kinds) {
    const QString folder = scratch.Path(QFileInfo(name).suffix());
    if (!QDir(folder).exists()) continue;
    EXPECT_EQ(CheckBook(folder + "/test.cbz", {"1.webp", "2.webp"}), "OK") << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + name + ".old")) << name.toStdString();
    EXPECT_TRUE(TCbz::IsConvertedBook(folder + "/test.cbz"));
  }
  EXPECT_EQ(p.Added().size(), present);
  EXPECT_EQ(QDir(scratch.Path("tmp")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
