#include "engine/cbz_worker_thread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/image_codec.h"
#include "foundation/zip_file.h"
#include "tests/tools/render_harness.h"
#include "tests/tools/render_metric.h"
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
    EXPECT_EQ(GetArcType(folder + "/" + name), kind);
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
    EXPECT_TRUE(IsConvertedBook(folder + "/test.cbz"));
  }
  EXPECT_EQ(p.Added().size(), present);
  EXPECT_EQ(QDir(scratch.Path("tmp")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The shared PDF book (two A4 pages) converted as a user would: the book
// worker counts its pages with the document component and renders each
// through the leafpress program built beside the tests.
TEST(PipelineCorpus, ConvertsThePdfBookThroughLeafpress) {
  const QString source = QStringLiteral(SV_FIXTURES_DIR) + "/books/test.pdf";
  if (!QFileInfo::exists(source)) GTEST_SKIP() << "fixture absent: " << source.toStdString();
  TScratch scratch;
  QDir().mkpath(scratch.Path("tmp"));
  QDir().mkpath(scratch.Path("library"));
  const QString book = scratch.Path("library") + "/test.pdf";
  ASSERT_TRUE(QFile::copy(source, book));
  QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(GetArcType(book), arcPdf);
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.Add(book, arcPdf);
    ASSERT_TRUE(p.WaitIdle(60000));
    EXPECT_EQ(p.Added().size(), 1);
  }
  const QString cbz = scratch.Path("library") + "/test.cbz";
  ASSERT_EQ(CheckBook(cbz, {"1.webp", "2.webp"}), "OK");
  EXPECT_TRUE(IsConvertedBook(cbz));
  // The source is kept beside the new book, as for the other kinds.
  EXPECT_EQ(ReadAll(scratch.Path("library") + "/test.pdf.old"), ReadAll(source));
  TZipFile zip;
  zip.Open(cbz, zmRead);
  int pages = 0;
  for (int i = 0; i < zip.FileCount(); ++i) {
    if (!zip.GetFileName(i).endsWith(".webp")) continue;
    QByteArray bytes;
    zip.Read(i, bytes);
    const std::optional<QImage> page = DecodeImage(bytes);
    ASSERT_TRUE(page && !page->isNull()) << zip.GetFileName(i).toStdString();
    // 595.2 x 841.92 points at 150 dpi.
    EXPECT_EQ(page->width(), 1240);
    EXPECT_EQ(page->height(), 1754);
    ++pages;
    // The page shows what the source page shows (pdftoppm's render as the
    // reference, through the tolerant metric: WebP is lossy).
    if (!render_harness::HaveTool("pdftoppm")) continue;
    render_metric::RgbImage ours, ref;
    const QImage rgb = page->convertToFormat(QImage::Format_RGB888);
    ours.Width = rgb.width();
    ours.Height = rgb.height();
    for (int y = 0; y < rgb.height(); ++y)
      ours.Pixels.insert(ours.Pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + size_t(rgb.width()) * 3);
    ASSERT_TRUE(render_harness::Reference("pdftoppm", source.toStdString(), pages, scratch.Path("ref").toStdString(),
                                          ref));
    const render_metric::Result m = render_metric::Compare(ours, ref);
    EXPECT_TRUE(m.Pass) << "page " << pages << ": IoU " << m.IoU << " diff " << m.MeanDiff << " bad " << m.BadShare;
  }
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(QDir(scratch.Path("tmp")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
