#include "engine/cbz_worker_thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/thread_convert.h"
#include "engine/main_thread_call.h"
#include "engine/thread_pdf_extract.h"
#include "foundation/file_writer.h"
#include "foundation/zip_file.h"
#include "tests/foundation/file_size_limit.h"
#include "foundation/ui_strings.h"
#include "pdf/objects/test_support.h"
#include "pipeline_test_support.h"
#include "rar_test_support.h"

namespace {

// Every "kept as <path>" of the results names a file that exists beside
// the source: a book said to be kept must outlive the run.
void ExpectKeptClaimsHold(const QStringList& lines, const QString& sourceFolder) {
  static const QRegularExpression kept(QStringLiteral("kept as \"?(.+?)\"?\\.(?: |$)"));
  for (const QString& l : lines) {
    const QRegularExpressionMatch m = kept.match(l);
    if (!m.hasMatch()) continue;
    const QString path = m.captured(1);
    EXPECT_TRUE(QFileInfo::exists(path)) << l.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(sourceFolder).absoluteFilePath()) << l.toStdString();
  }
}

// Waits for a condition, with a limit generous enough for a loaded machine.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool HasLine(const QStringList& lines, const QString& part) {
  for (const QString& l : lines)
    if (l.contains(part)) return true;
  return false;
}

// A PNG of random pixels: it does not compress, so its size is known
// roughly (about 3 bytes a pixel).
QByteArray NoisePng(int w, int h, quint32 seed) {
  QImage image(w, h, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
  return PngBytes(image);
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(scratch.Path("books"));
    QDir().mkpath(scratch.Path("tmp"));
  }
  QString Book(const QString& name) const { return scratch.Path("books/" + name); }
  // Hidden files too: nothing of a replacement may stay beside the books.
  QStringList BookFiles() const {
    return QDir(scratch.Path("books")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  QStringList TempFiles() const {
    return QDir(scratch.Path("tmp")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }
  TScratch scratch;
};

TEST_F(Pipeline, ConvertsZip7zAndRefusesDamagedBook) {
  // Pages 1, 2, 10 in scrambled container order; TIFF is no page type.
  const QByteArray webp = WebpBytes(TestImage(40, 60, 10));
  const QByteArray info = "<ComicInfo><Title>x</Title></ComicInfo>";
  MakeZip(Book("mixed.cbz"), {{"10.bmp", BmpBytes(TestImage(40, 60, 3))},
                              {"11.webp", webp},
                              {"2.gif", GifBytes(TestImage(40, 60, 2))},
                              {"ComicInfo.xml", info},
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
  EXPECT_EQ(CheckBook(Book("mixed.cbz"), {"1.webp", "2.webp", "3.webp", "4.webp", "ComicInfo.xml"}), "OK");
  EXPECT_EQ(Seeds(Book("mixed.cbz")), (std::vector<int>{1, 2, 3, 10}));
  // WebP pages and metadata are copied byte for byte.
  TZipFile made;
  made.Open(Book("mixed.cbz"), zmRead);
  QByteArray bytes;
  made.Read("4.webp", bytes);
  EXPECT_EQ(bytes, webp);
  made.Read("ComicInfo.xml", bytes);
  EXPECT_EQ(bytes, info);
  made.Close();
  EXPECT_EQ(CheckBook(Book("folders.cbz"), {"1.webp", "2.webp", "3.webp", "4.webp"}), "OK");
  EXPECT_EQ(Seeds(Book("folders.cbz")), (std::vector<int>{4, 5, 7, 6}));  // a/1, a/2, a/10, b/1
  EXPECT_TRUE(IsConvertedBook(Book("mixed.cbz")));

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
  EXPECT_TRUE(IsConvertedBook(Book("Trash.cbz")));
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
  // The user is told where the book went, and it is not called empty.
  EXPECT_TRUE(HasLine(p.Results(), Book("outer.cbz") + " holds only other books (sub/part1.cbz): they were extracted "
                                                       "beside it and it was moved to the trash."));
  EXPECT_FALSE(HasLine(p.Results(), " is empty."));
  EXPECT_EQ(p.BadFiles(), 0);
}

TEST_F(Pipeline, StoppingMidBookLeavesTheSourceAlone) {
  // A hung encoder keeps the book in progress while the pipeline stops:
  // it is killed, so the stop is quick.
  // The encoder says when it has started (the book is then being written).
  scratch.Write("slowcwebp", "#!/bin/sh\ntouch \"" + scratch.Path("started").toUtf8() + "\"\nexec sleep 30\n");
  QFile::setPermissions(scratch.Path("slowcwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  std::vector<std::pair<QString, QByteArray>> pages;
  for (int i = 1; i <= 30; ++i) pages.emplace_back(QString::number(i) + ".png", PngBytes(TestImage(16, 16, i)));
  MakeZip(Book("long.cbz"), pages);
  const QByteArray source = ReadAll(Book("long.cbz"));
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.ChangeEngine([&](TEngineSettings& e) { e.CwebpPath = scratch.Path("slowcwebp"); });
    p.Add(Book("long.cbz"), arcZip);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(scratch.Path("started")); }));
    ASSERT_FALSE(TempFiles().isEmpty());
    QElapsedTimer clock;
    clock.start();
    p.Shutdown();
    EXPECT_LT(clock.elapsed(), 10000);
  }
  EXPECT_EQ(BookFiles(), QStringList({"long.cbz"}));
  EXPECT_EQ(ReadAll(Book("long.cbz")), source);
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, CancelAbandonsTheBookAndTheNextOneIsClean) {
  // The first page's encoder hangs: cancelling kills it.
  // The encoder hangs while the marker exists: cancelling the first book
  // must kill its encoders, or the second book waits for them.
  // The encoder says when it has started: the first book is then being
  // written, so the cancel reaches it (a cancel while idle would not).
  scratch.Write("hang", "");
  scratch.Write("slowcwebp", "#!/bin/sh\nif [ -e \"" + scratch.Path("hang").toUtf8() + "\" ]; then touch \"" +
                                 scratch.Path("started").toUtf8() + "\"; exec sleep 30; fi\nexec cwebp \"$@\"\n");
  QFile::setPermissions(scratch.Path("slowcwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  std::vector<std::pair<QString, QByteArray>> pages;
  for (int i = 1; i <= 20; ++i) pages.emplace_back(QString::number(i) + ".png", PngBytes(TestImage(16, 16, i)));
  MakeZip(Book("first.cbz"), pages);
  MakeZip(Book("second.cbz"), {{"1.png", PngBytes(TestImage(16, 16, 30))}, {"2.png", PngBytes(TestImage(16, 16, 31))}});
  const QByteArray first = ReadAll(Book("first.cbz"));
  TTestPipeline p(scratch.Path("tmp"));
  p.ChangeEngine([&](TEngineSettings& e) { e.CwebpPath = scratch.Path("slowcwebp"); });
  p.Add(Book("first.cbz"), arcZip);
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(scratch.Path("started")); }));
  QElapsedTimer clock;
  clock.start();
  p.service.Worker(0)->Cancel();
  QFile::remove(scratch.Path("hang"));
  p.Add(Book("second.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  // Far less than the hung encoders' 30 s: they were killed.
  EXPECT_LT(clock.elapsed(), 25000);
  EXPECT_EQ(ReadAll(Book("first.cbz")), first);
  // Late results of the abandoned book never land in the next one.
  EXPECT_EQ(Seeds(Book("second.cbz")), (std::vector<int>{30, 31}));
  EXPECT_EQ(BookFiles(), QStringList({"first.cbz", "second.cbz", "second.cbz.old"}));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, AWriteFailureFailsTheWholeBookAndKeepsTheSource) {
  // Page 1 is small; pages 2 and 3 are larger than the files the disk still
  // takes, so their encoder input cannot be written. They are not pages
  // that cannot be decoded: the book must not be written without them.
  MakeZip(Book("full.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))},
                             {"2.png", NoisePng(128, 128, 2)},
                             {"3.png", NoisePng(128, 128, 3)}});
  const QByteArray source = ReadAll(Book("full.cbz"));
  ASSERT_GT(NoisePng(128, 128, 2).size(), 32 * 1024);
  TTestPipeline p(scratch.Path("tmp"));
  {
    TFileSizeLimit limit(32 * 1024);
    p.Add(Book("full.cbz"), arcZip);
    ASSERT_TRUE(p.WaitIdle());
  }
  EXPECT_EQ(BookFiles(), QStringList({"full.cbz"}));
  EXPECT_EQ(ReadAll(Book("full.cbz")), source);
  EXPECT_TRUE(HasLine(p.Results(), Book("full.cbz") + " was not converted: Cannot write ")) << p.Results().join('\n').toStdString();
  EXPECT_TRUE(HasLine(p.Results(), QString::fromLocal8Bit(strerror(EFBIG)))) << p.Results().join('\n').toStdString();
  EXPECT_EQ(p.Added().size(), 0);
  EXPECT_EQ(p.BadFiles(), 1);
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, AFullDiskLeavesEveryBookWholeOrUntouched) {
  // A small file system of its own: first only the temporary folder on it,
  // too small for any of the books; then the library with its temporary
  // folder inside, a little larger than the books. Needs the right to
  // mount one.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  struct Case {
    const char* Name;
    const char* Size;
    bool LibraryToo;
  };
  for (const Case& c : {Case{"temp", "64k", false}, Case{"library", "1100k", true}}) {
    SCOPED_TRACE(c.Name);
    const QString disk = scratch.Path(QString("disk-") + c.Name);
    QDir().mkpath(disk);
    if (RunTool("mount", QStringList{"-t", "tmpfs", "-o", QString("size=") + c.Size, "tmpfs", disk},
                static_cast<QString*>(nullptr)) != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    struct Unmount {
      QString Folder;
      ~Unmount() { RunTool("umount", QStringList{Folder}, static_cast<QString*>(nullptr)); }
    } unmount{disk};
    const QString books = c.LibraryToo ? disk + "/books" : scratch.Path(QString("books-") + c.Name);
    const QString tmp = disk + "/tmp";
    QDir().mkpath(books);
    QDir().mkpath(tmp);
    std::vector<QByteArray> sources;
    for (int b = 0; b < 3; ++b) {
      std::vector<std::pair<QString, QByteArray>> pages;
      for (int i = 1; i <= 6; ++i)
        pages.emplace_back(QString::number(i) + ".png", NoisePng(128, 128, quint32(b * 10 + i)));
      MakeZip(books + "/book" + QString::number(b) + ".cbz", pages);
      sources.push_back(ReadAll(books + "/book" + QString::number(b) + ".cbz"));
    }
    {
      TTestPipeline p(tmp, 2);
      for (int b = 0; b < 3; ++b) p.Add(books + "/book" + QString::number(b) + ".cbz", arcZip);
      ASSERT_TRUE(p.WaitIdle(60000));
      EXPECT_TRUE(HasLine(p.Results(), QString::fromLocal8Bit(strerror(ENOSPC))))
          << p.Results().join('\n').toStdString();
    }
    for (int b = 0; b < 3; ++b) {
      const QString name = books + "/book" + QString::number(b) + ".cbz";
      if (QFileInfo::exists(name + ".old")) {
        EXPECT_EQ(Seeds(name).size(), 6u) << name.toStdString();
      } else {
        EXPECT_EQ(ReadAll(name), sources[size_t(b)]) << name.toStdString();
      }
    }
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
  }
}

TEST_F(Pipeline, RefusalsTellTheUserWhatIsWrong) {
  const QByteArray png = PngBytes(TestImage(8, 8, 1));
  // A ZIP64 entry: its central size is the ZIP64 marker.
  MakeZip(Book("zip64.cbz"), {{"1.png", png}}, 0);
  {
    QFile f(Book("zip64.cbz"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const int cd = all.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(cd, 0);
    all.replace(cd + 24, 4, QByteArray(4, '\xff'));
    f.seek(0);
    f.write(all);
  }
  // A page far larger than a page may be (it compresses to almost nothing).
  scratch.Write("one.png", png);
  ASSERT_EQ(RunTool(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                    {"-c",
                     "import zipfile, sys\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "  z.writestr('001.png', open(sys.argv[2], 'rb').read())\n"
                     "  with z.open('002.png', 'w') as f:\n"
                     "    for i in range(101): f.write(bytes(1 << 20))\n",
                     Book("bomb.cbz"), scratch.Path("one.png")},
                    static_cast<QString*>(nullptr)),
            0);
  // 7z books: one protected by a password (names hidden too), one whose
  // data is damaged, one cut short.
  const bool have7z = Make7z(Book("damaged.cb7"), {{"1.png", png}, {"2.png", PngBytes(TestImage(64, 64, 2))}});
  if (have7z) {
    RunTool("7z", {"a", "-t7z", "-bd", "-pSecret", "-mhe=on", Book("locked.cb7"), scratch.Path("one.png")},
            static_cast<QString*>(nullptr));
    RunTool("7z", {"a", "-t7z", "-bd", "-pSecret", Book("locked2.cb7"), scratch.Path("one.png")},
            static_cast<QString*>(nullptr));
    QFile::copy(Book("damaged.cb7"), Book("short.cb7"));
    QFile(Book("short.cb7")).resize(QFileInfo(Book("short.cb7")).size() / 2);
    QFile f(Book("damaged.cb7"));
    f.open(QIODevice::ReadWrite);
    f.seek(40);
    const char byte = f.peek(1).at(0);
    f.putChar(char(byte ^ 0x55));
  }
  // Pages none of which can be decoded.
  MakeZip(Book("garbage.cbz"), {{"1.png", "not an image"}, {"2.jpg", "nor this"}});
  const QStringList before = BookFiles();
  std::map<QString, QByteArray> sources;
  for (const QString& name : before) sources[name] = ReadAll(Book(name));

  TTestPipeline p(scratch.Path("tmp"));
  p.Add(Book("zip64.cbz"), arcZip);
  p.Add(Book("bomb.cbz"), arcZip);
  p.Add(Book("garbage.cbz"), arcZip);
  if (have7z)
    for (const char* name : {"locked.cb7", "locked2.cb7", "damaged.cb7", "short.cb7"}) p.Add(Book(name), arc7Zip);
  ASSERT_TRUE(p.WaitIdle(60000));
  const QStringList results = p.Results();
  const std::string all = results.join('\n').toStdString();
  EXPECT_TRUE(HasLine(results, "Cannot process " + Book("zip64.cbz") +
                                   ": the entry 1.png is stored as ZIP64, which is not supported."))
      << all;
  EXPECT_TRUE(HasLine(results, Book("bomb.cbz") + ": the entry 002.png is too large (101 MB; a page may have up to "
                                                  "100 MB)."))
      << all;
  EXPECT_TRUE(HasLine(results, "No page of " + Book("garbage.cbz") + " could be decoded")) << all;
  if (have7z) {
    for (const char* name : {"locked.cb7", "locked2.cb7"})
      EXPECT_TRUE(HasLine(results, Book(name) + " is encrypted (protected by a password)")) << name << all;
    // The time, a space, then the text.
    const QRegularExpression damaged("^\\d\\d:\\d\\d:\\d\\d Cannot process " +
                                     QRegularExpression::escape(Book("damaged.cb7")) + " because it has errors\\.$");
    EXPECT_TRUE(std::any_of(results.begin(), results.end(), [&](const QString& l) { return damaged.match(l).hasMatch(); }))
        << all;
    // A book cut short gives a reason, never an empty one.
    bool shortTold = false;
    for (const QString& l : results)
      if (l.contains(Book("short.cb7"))) shortTold = !l.trimmed().endsWith(':') && l.size() > Book("short.cb7").size() + 2;
    EXPECT_TRUE(shortTold) << all;
  }
  EXPECT_EQ(BookFiles(), before);
  for (const auto& [name, bytes] : sources) EXPECT_EQ(ReadAll(Book(name)), bytes) << name.toStdString();
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, AFailingCwebpIsToldOncePerBookAndTheFallbackConverts) {
  scratch.Write("badcwebp", "#!/bin/sh\necho \"Error! Could not process option -q banana\" >&2\nexit 1\n");
  QFile::setPermissions(scratch.Path("badcwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  MakeZip(Book("three.cbz"), {{"1.png", PngBytes(TestImage(16, 16, 1))},
                              {"2.png", PngBytes(TestImage(16, 16, 2))},
                              {"3.png", PngBytes(TestImage(16, 16, 3))}});
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.ChangeEngine([&](TEngineSettings& e) { e.CwebpPath = scratch.Path("badcwebp"); });
    p.Add(Book("three.cbz"), arcZip);
    ASSERT_TRUE(p.WaitIdle());
    const QString line = "TCbzWorkerThread cwebp failed on " + Book("three.cbz") +
                         " (Error! Could not process option -q banana); the fallback encoder converts its pages.";
    EXPECT_EQ(p.log->Lines().filter(line).size(), 1) << p.log->Lines().join('\n').toStdString();
  }
  EXPECT_EQ(Seeds(Book("three.cbz")), (std::vector<int>{1, 2, 3}));
}

TEST_F(Pipeline, FailedMovePutsTheSourceBack) {
  MakeZip(Book("move.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}, {"2.png", PngBytes(TestImage(8, 8, 2))}});
  const QByteArray source = ReadAll(Book("move.cbz"));
  // The temporary book disappears while it is written: its move fails.
  // (Only the book: an encoder's files vanishing would fail the book sooner.)
  const QString tmp = scratch.Path("tmp");
  TTestPipeline p(tmp, 1, [tmp](QObject*, int32_t, int32_t Pos, int32_t, const QString& Msg) {
    if (Pos >= 1 && Msg.contains("Adding"))
      for (const QString& f : QDir(tmp).entryList({"*.cbz"}, QDir::Files)) QFile::remove(tmp + "/" + f);
  });
  p.Add(Book("move.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle());
  EXPECT_EQ(BookFiles(), QStringList({"move.cbz"}));
  EXPECT_EQ(ReadAll(Book("move.cbz")), source);
  EXPECT_TRUE(HasLine(p.Results(), "Cannot "));
  ExpectKeptClaimsHold(p.Results(), scratch.Path("books"));
  EXPECT_EQ(p.Added().size(), 0);
}

// The final rename fails once the source is set aside: the source comes
// back, or the results say truly where everything is.
TEST_F(Pipeline, AFailedFinalMoveReportsOnlyWhatIsTrue) {
  const QString books = scratch.Path("books");
  for (const bool nameTaken : {false, true}) {
    SCOPED_TRACE(nameTaken ? "the source's name is taken meanwhile" : "the source can go back");
    for (const QString& f : QDir(books).entryList(QDir::Files | QDir::Hidden)) QFile::remove(books + "/" + f);
    MakeZip(Book("fail.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}, {"2.png", PngBytes(TestImage(8, 8, 2))}});
    const QByteArray source = ReadAll(Book("fail.cbz"));
    TBookSwapOptions hooks;
    hooks.Step = [books, nameTaken, this](TBookSwapStep step) {
      if (step != TBookSwapStep::SetAside) return;
      for (const QString& f : QDir(books).entryList({".stripvault-*.new"}, QDir::Files | QDir::Hidden))
        QFile::remove(books + "/" + f);
      if (nameTaken) scratch.Write("books/fail.cbz", "someone else's file");
    };
    TTestPipeline p(scratch.Path("tmp"), 1);
    p.ChangeEngine([&](TEngineSettings& e) { e.BookSwap = hooks; });
    p.Add(Book("fail.cbz"), arcZip);
    ASSERT_TRUE(p.WaitIdle());
    ExpectKeptClaimsHold(p.Results(), books);
    EXPECT_EQ(p.Added().size(), 0);
    if (!nameTaken) {
      EXPECT_EQ(BookFiles(), QStringList({"fail.cbz"}));
      EXPECT_EQ(ReadAll(Book("fail.cbz")), source);
      EXPECT_TRUE(HasLine(p.Results(), Book("fail.cbz") + " was not changed."));
    } else {
      EXPECT_EQ(BookFiles(), QStringList({"fail.cbz", "fail.cbz.old"}));
      EXPECT_EQ(ReadAll(Book("fail.cbz.old")), source);
      EXPECT_TRUE(HasLine(p.Results(), "The source book is at " + Book("fail.cbz.old") + "."));
    }
    EXPECT_EQ(TempFiles(), QStringList());
  }
}

TEST_F(Pipeline, PdfBooksThroughTheRendererContract) {
  // A stand-in renderer: writes PageN.bmp from prepared bitmaps, except
  // for page 5, which "fails".
  for (int n = 1; n <= 10; ++n) scratch.Write("page" + QString::number(n) + ".bmp", BmpBytes(TestImage(20, 30, n)));
  scratch.Write("leafpress", "#!/bin/sh\n[ \"$2\" = 5 ] && exit 1\ncp \"" + scratch.Root().toUtf8() +
                                 "/page$2.bmp\" \"$3/Page$2.bmp\"\n");
  QFile::setPermissions(scratch.Path("leafpress"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  // Ten real pages: the component counts them; /Count claims more.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int n = 0; n < 10; ++n) kids += std::to_string(3 + n) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 12 >>");
  for (int n = 0; n < 10; ++n) objects.push_back("<< /Type /Page /Parent 2 0 R >>");
  scratch.Write("books/ten.pdf", QByteArray::fromStdString(pdftest::BuildPdf(objects)));
  scratch.Write("books/none.pdf", "%PDF-1.4 stand-in");
  const QByteArray none = ReadAll(Book("none.pdf"));
  // One page below 300 page-tree nodes: more than the toolkit walks.
  std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int k = 1; k <= 300; ++k) deep.push_back("<< /Type /Pages /Kids [" + std::to_string(k + 2) + " 0 R] >>");
  deep.push_back("<< /Type /Page >>");
  scratch.Write("books/deep.pdf", QByteArray::fromStdString(pdftest::BuildPdf(deep)));
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.ChangeEngine([&](TEngineSettings& e) { e.LeafpressPath = scratch.Path("leafpress"); });
    // A PDF book the component cannot read fails clearly and stays.
    p.Add(Book("none.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    EXPECT_TRUE(HasLine(p.Results(), Book("none.pdf") + ": Catalog not found"));
    // So does one whose page tree is nested too deep (not an empty book).
    p.Add(Book("deep.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    EXPECT_TRUE(HasLine(p.Results(), Book("deep.pdf") + ": Page tree nested too deep (more than 256 levels)"))
        << p.Results().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(Book("deep.pdf")));
    p.Add(Book("ten.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    // Nine pages: names of one digit, so the book passes as converted.
    EXPECT_TRUE(HasLine(p.Results(), "(1 page(s) not converted)"));
    EXPECT_TRUE(p.log->Contains("TCbzWorkerThread ConvertImage 4 failed."));
    // Without the renderer the book fails, and its line says why (not as
    // a book whose pages could not be decoded).
    p.ChangeEngine([&](TEngineSettings& e) { e.LeafpressPath = scratch.Path("missing-leafpress"); });
    scratch.Write("books/norenderer.pdf", QByteArray::fromStdString(pdftest::BuildPdf(
                                              {"<< /Type /Catalog /Pages 2 0 R >>",
                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page >>"})));
    p.Add(Book("norenderer.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle());
    EXPECT_TRUE(HasLine(p.Results(), Book("norenderer.pdf") +
                                         " was not converted: The page renderer leafpress was not found"));
    EXPECT_FALSE(HasLine(p.Results(), "could be decoded"));
    EXPECT_TRUE(QFileInfo::exists(Book("norenderer.pdf")));
  }
  EXPECT_EQ(ReadAll(Book("none.pdf")), none);
  EXPECT_EQ(CheckBook(Book("ten.cbz"), {"1.webp", "2.webp", "3.webp", "4.webp", "5.webp", "6.webp", "7.webp",
                                        "8.webp", "9.webp"}),
            "OK");
  EXPECT_EQ(Seeds(Book("ten.cbz")), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(IsConvertedBook(Book("ten.cbz")));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(Pipeline, PdfPageDrawnWithErrorsIsConvertedAndCounted) {
  // The real renderer: page 2 holds an image no decoder reads, then a
  // square; it is drawn with an error, converted, and counted as such.
  const std::string content = "q 100 0 0 100 50 50 cm /Im1 Do Q 0 g 10 10 50 50 re f";
  const std::string jpx = std::string("\0\0\0\x0CjP  \r\n\x87\n garbage", 22);
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
      "/Resources << /XObject << /Im1 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Filter /JPXDecode /Length " + std::to_string(jpx.size()) + " >>\nstream\n" + jpx + "\nendstream"};
  scratch.Write("books/damaged.pdf", QByteArray::fromStdString(pdftest::BuildPdf(objects)));
  {
    TTestPipeline p(scratch.Path("tmp"));
    p.Add(Book("damaged.pdf"), arcPdf);
    ASSERT_TRUE(p.WaitIdle(60000));
    EXPECT_EQ(p.Added().size(), 1);
    EXPECT_TRUE(HasLine(p.Results(), "(1 page(s) drawn with errors)"));
    EXPECT_FALSE(HasLine(p.Results(), "not converted"));
  }
  EXPECT_EQ(CheckBook(Book("damaged.cbz"), {"1.webp", "2.webp"}), "OK");
}

}  // namespace

namespace {

TEST_F(Pipeline, RarBooksKeepNaturalOrderAndRefuseDamage) {
  const std::vector<TRarTestEntry> entries = {{"page.jpg", JpegBytes(TestImage(16, 16, 2))},
                                              {"back.jpg", JpegBytes(TestImage(16, 16, 1))},
                                              {"cover.xml", "<ComicInfo/>"}};
  scratch.Write("books/four.cbr", MakeRar4(entries));
  scratch.Write("books/five.cbr", MakeRar5(entries));
  TRarTestOptions damaged;
  damaged.CorruptEntry = 0;
  scratch.Write("books/bad.cbr", MakeRar4(entries, damaged));
  const QByteArray bad = ReadAll(Book("bad.cbr"));
  TTestPipeline p(scratch.Path("tmp"));
  for (const char* name : {"four.cbr", "five.cbr", "bad.cbr"}) p.Add(Book(name), arcRar);
  ASSERT_TRUE(p.WaitIdle());
  for (const char* name : {"four.cbz", "five.cbz"}) {
    EXPECT_EQ(CheckBook(Book(name), {"1.webp", "2.webp", "cover.xml"}), "OK") << name;
    EXPECT_EQ(Seeds(Book(name)), (std::vector<int>{1, 2})) << name;
  }
  EXPECT_EQ(ReadAll(Book("bad.cbr")), bad);
  EXPECT_TRUE(HasLine(p.Results(), "RarExtract " + SError + " : " + Book("bad.cbr") + " CRC error"));
  EXPECT_TRUE(p.log->Contains("TThreadRarExtract Error :  CRC error"));
  EXPECT_EQ(BookFiles(), QStringList({"bad.cbr", "five.cbr.old", "five.cbz", "four.cbr.old", "four.cbz"}));
  EXPECT_EQ(TempFiles(), QStringList());
}

}  // namespace

namespace {

// With a main-thread context, results, progress and finished books arrive
// as queued calls on the thread that runs the event loop.
TEST_F(Pipeline, ReportsReachTheMainThreadThroughItsEventLoop) {
  EnsureCoreApplication();
  MakeZip(Book("queued.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}, {"2.png", PngBytes(TestImage(8, 8, 2))}});
  QObject context;
  const auto mainThread = std::this_thread::get_id();
  std::atomic<int> progressCalls{0}, offThread{0};
  {
    TTestPipeline p(
        scratch.Path("tmp"), 1,
        [&](QObject*, int32_t, int32_t, int32_t, const QString&) {
          ++progressCalls;
          if (std::this_thread::get_id() != mainThread) ++offThread;
        },
        &context);
    p.Add(Book("queued.cbz"), arcZip);
    EXPECT_TRUE(PumpUntil([&] { return p.jobs.Count() == 0 && p.Added().size() == 1; }, 20000));
    EXPECT_TRUE(HasLine(p.Results(), " Successfuly converted "));
  }
  EXPECT_GT(progressCalls.load(), 0);
  EXPECT_EQ(offThread.load(), 0);
  EXPECT_TRUE(IsConvertedBook(Book("queued.cbz")));
}

}  // namespace
