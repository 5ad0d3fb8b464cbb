#include "engine/cbz_worker_thread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/thread_convert.h"
#include "engine/thread_pdf_extract.h"
#include "foundation/zip_file.h"
#include "pipeline_test_support.h"

namespace {

bool HasLine(const QStringList& lines, const QString& part) {
  for (const QString& l : lines)
    if (l.contains(part)) return true;
  return false;
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(scratch.Path("books"));
    QDir().mkpath(scratch.Path("tmp"));
  }
  QString Book(const QString& name) const { return scratch.Path("books/" + name); }
  QStringList BookFiles() const { return QDir(scratch.Path("books")).entryList(QDir::Files, QDir::Name); }
  QStringList TempFiles() const {
    return QDir(scratch.Path("tmp")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }
  TScratch scratch;
};

TEST_F(Pipeline, ConvertsZip7zAndRefusesDamagedBook) {
  // Pages 1, 2, 10 in scrambled container order; TIFF is no page type.
  MakeZip(Book("mixed.cbz"), {{"10.bmp", BmpBytes(TestImage(40, 60, 3))},
                              {"2.gif", GifBytes(TestImage(40, 60, 2))},
                              {"ComicInfo.xml", "<ComicInfo><Title>x</Title></ComicInfo>"},
                              {"1.png", PngBytes(TestImage(40, 60, 1))},
                              {"3.tif", TiffBytes(TestImage(40, 60, 9))}});
  ASSERT_TRUE(Make7z(Book("folders.cb7"), {{"b/1.jpg", JpegBytes(TestImage(40, 60, 6))},
                                           {"a/2.jpg", JpegBytes(TestImage(40, 60, 5))},
                                           {"a/10.jpg", JpegBytes(TestImage(40, 60, 7))},
                                           {"a/1.jpg", JpegBytes(TestImage(40, 60, 4))}}));
  const QByteArray page = JpegBytes(TestImage(40, 60, 8));
  MakeZip(Book("bad.cbz"), {{"1.jpg", JpegBytes(TestImage(40, 60, 1))}, {"2.jpg", page}}, 0);
  DamageStoredData(Book("bad.cbz"), page);
  const QByteArray badBytes = ReadAll(Book("bad.cbz"));

  TTestPipeline p(scratch.Path("tmp"), 2);
  p.Add(Book("mixed.cbz"), arcZip);
  p.Add(Book("folders.cb7"), arc7Zip);
  p.Add(Book("bad.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(CheckBook(Book("mixed.cbz"), {"1.webp", "2.webp", "3.webp", "ComicInfo.xml"}), "OK");
  EXPECT_EQ(Seeds(Book("mixed.cbz")), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(CheckBook(Book("folders.cbz"), {"1.webp", "2.webp", "3.webp", "4.webp"}), "OK");
  EXPECT_EQ(Seeds(Book("folders.cbz")), (std::vector<int>{4, 5, 7, 6}));  // a/1, a/2, a/10, b/1
  EXPECT_TRUE(TCbz::IsConvertedBook(Book("mixed.cbz")));

  EXPECT_EQ(BookFiles(), QStringList({"bad.cbz", "folders.cb7.old", "folders.cbz", "mixed.cbz", "mixed.cbz.old"}));
  EXPECT_EQ(ReadAll(Book("bad.cbz")), badBytes);
  EXPECT_TRUE(HasLine(p.Results(), " Cannot process " + Book("bad.cbz") + " because it has errors."));
  EXPECT_TRUE(HasLine(p.Results(), " Successfuly converted " + Book("mixed.cbz") + " to " + Book("mixed.cbz")));
  EXPECT_EQ(p.BadFiles(), 1);
  EXPECT_EQ(p.Added().size(), 2);
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, NamesAndSetAsideRules) {
  // The target and its first counter name are taken: X (1) (2).cbz.
  MakeZip(Book("Comic.cbr.zip"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  MakeZip(Book("Comic.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  MakeZip(Book("Comic (1).cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  QFile::rename(Book("Comic.cbr.zip"), Book("Comic.cbr"));
  MakeZip(Book("Trash.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  MakeZip(Book("Twice.cbz"), {{"a/ComicInfo.xml", "<a/>"}, {"1.png", PngBytes(TestImage(8, 8, 1))},
                              {"b/ComicInfo.xml", "<b/>"}});
  TTestPipeline p(scratch.Path("tmp"));
  p.Add(Book("Comic.cbr"), arcZip);
  p.Add(Book("Trash.cbz"), arcZip, {opConvert, opDeleteFile});
  p.Add(Book("Twice.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(BookFiles(), QStringList({"Comic (1) (2).cbz", "Comic (1).cbz", "Comic.cbr.old", "Comic.cbz", "Trash.cbz",
                                      "Twice.cbz", "Twice.cbz.old"}));
  EXPECT_TRUE(TCbz::IsConvertedBook(Book("Trash.cbz")));
  // Two metadata entries of one name: the first is kept, the book made.
  EXPECT_EQ(CheckBook(Book("Twice.cbz"), {"1.webp", "ComicInfo.xml"}), "OK");
  EXPECT_TRUE(p.log->Contains("ComicInfo.xml already added, copy skipped."));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, BooksWithoutPagesAndNestedArchives) {
  MakeZip(Book("text.cbz"), {{"readme.txt", "no pages"}});
  MakeZip(scratch.Path("inner.zip"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  const QByteArray inner = ReadAll(scratch.Path("inner.zip"));
  MakeZip(Book("outer.cbz"), {{"sub/part1.cbz", inner}, {"../escape.cbz", inner}});
  MakeZip(Book("clash.cbz"), {{"text.cbz", inner}});
  const QByteArray text = ReadAll(Book("text.cbz"));
  TTestPipeline p(scratch.Path("tmp"));
  p.Add(Book("text.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  p.Add(Book("clash.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  p.Add(Book("outer.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  // Nothing extracted: reported empty and left alone; an existing file of
  // the nested archive's name is never overwritten.
  EXPECT_EQ(ReadAll(Book("text.cbz")), text);
  EXPECT_TRUE(HasLine(p.Results(), "File " + Book("text.cbz") + " is empty."));
  EXPECT_TRUE(QFileInfo::exists(Book("clash.cbz")));
  // A nested name that would leave the folder is refused: the book fails
  // and stays, nothing is written outside.
  EXPECT_FALSE(QFileInfo::exists(scratch.Path("escape.cbz")));
  EXPECT_TRUE(QFileInfo::exists(Book("outer.cbz")));
  EXPECT_TRUE(QFileInfo::exists(Book("sub/part1.cbz")));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, NestedArchiveOnlyBookGoesToTrash) {
  MakeZip(scratch.Path("inner.zip"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  MakeZip(Book("outer.cbz"), {{"sub/part1.cbz", ReadAll(scratch.Path("inner.zip"))}});
  TTestPipeline p(scratch.Path("tmp"));
  p.Add(Book("outer.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_FALSE(QFileInfo::exists(Book("outer.cbz")));
  EXPECT_TRUE(QFileInfo::exists(Book("sub/part1.cbz")));
  EXPECT_TRUE(HasLine(p.Results(), "File " + Book("outer.cbz") + " is empty."));
}

TEST_F(Pipeline, StoppingMidBookLeavesTheSourceAlone) {
  // A slow encoder keeps the book in progress while the pipeline stops.
  scratch.Write("slowcwebp", "#!/bin/sh\nsleep 0.3\nexec cwebp \"$@\"\n");
  QFile::setPermissions(scratch.Path("slowcwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  TCbz::SetCwebpPathOverride(scratch.Path("slowcwebp"));
  std::vector<std::pair<QString, QByteArray>> pages;
  for (int i = 1; i <= 30; ++i) pages.emplace_back(QString::number(i) + ".png", PngBytes(TestImage(16, 16, i)));
  MakeZip(Book("long.cbz"), pages);
  const QByteArray source = ReadAll(Book("long.cbz"));
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.Add(Book("long.cbz"), arcZip);
    for (int i = 0; i < 400 && TempFiles().isEmpty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(TempFiles().isEmpty());
    p.Shutdown();
  }
  TCbz::SetCwebpPathOverride(std::nullopt);
  EXPECT_EQ(BookFiles(), QStringList({"long.cbz"}));
  EXPECT_EQ(ReadAll(Book("long.cbz")), source);
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, CancelAbandonsTheBookAndTheNextOneIsClean) {
  scratch.Write("slowcwebp", "#!/bin/sh\nsleep 0.2\nexec cwebp \"$@\"\n");
  QFile::setPermissions(scratch.Path("slowcwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  TCbz::SetCwebpPathOverride(scratch.Path("slowcwebp"));
  std::vector<std::pair<QString, QByteArray>> pages;
  for (int i = 1; i <= 20; ++i) pages.emplace_back(QString::number(i) + ".png", PngBytes(TestImage(16, 16, i)));
  MakeZip(Book("first.cbz"), pages);
  MakeZip(Book("second.cbz"), {{"1.png", PngBytes(TestImage(16, 16, 30))}, {"2.png", PngBytes(TestImage(16, 16, 31))}});
  const QByteArray first = ReadAll(Book("first.cbz"));
  TTestPipeline p(scratch.Path("tmp"));
  p.Add(Book("first.cbz"), arcZip);
  for (int i = 0; i < 400 && TempFiles().isEmpty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  p.workers[0]->Cancel(nullptr);
  p.Add(Book("second.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  TCbz::SetCwebpPathOverride(std::nullopt);
  EXPECT_EQ(ReadAll(Book("first.cbz")), first);
  // Late results of the abandoned book never land in the next one.
  EXPECT_EQ(Seeds(Book("second.cbz")), (std::vector<int>{30, 31}));
  EXPECT_EQ(BookFiles(), QStringList({"first.cbz", "second.cbz", "second.cbz.old"}));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, FailedMovePutsTheSourceBack) {
  MakeZip(Book("move.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}, {"2.png", PngBytes(TestImage(8, 8, 2))}});
  const QByteArray source = ReadAll(Book("move.cbz"));
  // The temporary book disappears while it is written: its move fails.
  const QString tmp = scratch.Path("tmp");
  TTestPipeline p(tmp, 1, [tmp](QObject*, int32_t, int32_t Pos, int32_t, const QString& Msg) {
    if (Pos >= 1 && Msg.contains("Adding"))
      for (const QString& f : QDir(tmp).entryList(QDir::Files)) QFile::remove(tmp + "/" + f);
  });
  p.Add(Book("move.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(BookFiles(), QStringList({"move.cbz"}));
  EXPECT_EQ(ReadAll(Book("move.cbz")), source);
  EXPECT_TRUE(HasLine(p.Results(), "Cannot move "));
  EXPECT_EQ(p.Added().size(), 0);
}

TEST_F(Pipeline, PdfBooksThroughTheRendererContract) {
  // A stand-in renderer: writes PageN.bmp from prepared bitmaps, except
  // for page 5, which "fails".
  for (int n = 1; n <= 10; ++n) scratch.Write("page" + QString::number(n) + ".bmp", BmpBytes(TestImage(20, 30, n)));
  scratch.Write("leafpress", "#!/bin/sh\n[ \"$2\" = 5 ] && exit 1\ncp \"" + scratch.Root().toUtf8() +
                                 "/page$2.bmp\" \"$3/Page$2.bmp\"\n");
  QFile::setPermissions(scratch.Path("leafpress"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  TThreadConvert::SetLeafpressPathOverride(scratch.Path("leafpress"));
  scratch.Write("books/ten.pdf", "%PDF-1.4 stand-in");
  scratch.Write("books/none.pdf", "%PDF-1.4 stand-in");
  const QByteArray none = ReadAll(Book("none.pdf"));
  {
    TTestPipeline p(scratch.Path("tmp"));
    // Without the PDF component a PDF book fails clearly and stays.
    SetPdfPageCounter(nullptr);
    p.Add(Book("none.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    EXPECT_TRUE(HasLine(p.Results(), Book("none.pdf") + " cannot be converted: this build cannot read PDF books."));
    SetPdfPageCounter([](const QString&) { return 10; });
    p.Add(Book("ten.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    // Nine pages: names of one digit, so the book passes as converted.
    EXPECT_TRUE(HasLine(p.Results(), "(1 page(s) not converted)"));
    EXPECT_TRUE(p.log->Contains("TCbzWorkerThread ConvertImage 4 failed."));
  }
  SetPdfPageCounter(nullptr);
  TThreadConvert::SetLeafpressPathOverride(std::nullopt);
  EXPECT_EQ(ReadAll(Book("none.pdf")), none);
  EXPECT_EQ(CheckBook(Book("ten.cbz"), {"1.webp", "2.webp", "3.webp", "4.webp", "5.webp", "6.webp", "7.webp",
                                        "8.webp", "9.webp"}),
            "OK");
  EXPECT_EQ(Seeds(Book("ten.cbz")), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(TCbz::IsConvertedBook(Book("ten.cbz")));
  EXPECT_EQ(TempFiles(), QStringList());
}

}  // namespace
