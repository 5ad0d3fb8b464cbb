// The conversion service: the per-file rule for scanned files, with and
// without a look prepared on another thread, and the queue size.
#include <thread>

#include <gtest/gtest.h>

#include <QFile>

#include "engine/cbz.h"
#include "engine/conversion_service.h"
#include "foundation/zip_file.h"
#include "pipeline_test_support.h"

namespace {

void WriteConverted(const QString& file) {
  TZipFile zip;
  zip.Open(file, zmWrite);
  zip.Add(QByteArray("RIFF"), QStringLiteral("1.webp"), 0);
  zip.SetComment(BookComment());
  zip.Close();
}

void WriteFile(const QString& file, const QByteArray& data) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

TConversionSettings Settings(const QString& temp) {
  TConversionSettings s;
  s.TempPath = temp;
  s.QueueSize = 1;
  s.HighPerf = false;
  return s;
}

class ConversionService : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteConverted(scratch.Path("done.cbz"));
    MakeZip(scratch.Path("pages.cbz"), {{"a.png", PngBytes(TestImage(4, 4, 1))}});
    MakeZip(scratch.Path("empty.cbz"), {});
    WriteFile(scratch.Path("junk.cbz"), "not a book at all");
    WriteFile(scratch.Path("broken.cbz"), QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x'));
  }
  TScratch scratch;
};

TEST_F(ConversionService, ScannedFilesFollowThePerFileRuleWhereverTheyWereRead) {
  const struct {
    const char* Name;
    TScanVerdict Verdict;
    bool Queued;
  } cases[] = {
      {"done.cbz", TScanVerdict::Show, false},   {"empty.cbz", TScanVerdict::Show, false},
      {"pages.cbz", TScanVerdict::Queue, true},  {"junk.cbz", TScanVerdict::Ignore, false},
      {"broken.cbz", TScanVerdict::Ignore, false},
  };
  for (bool prepared : {false, true}) {
    TConversionService service(Settings(scratch.Path("tmp")), nullptr, {});
    service.Shutdown();  // no worker takes the jobs: the queue can be checked
    for (const auto& c : cases) {
      const QString file = scratch.Path(c.Name);
      if (prepared) std::thread([&] { service.PrepareScannedFile(file); }).join();
      EXPECT_EQ(service.DecideScannedFile(file, false), c.Verdict) << c.Name << " prepared " << prepared;
    }
    EXPECT_EQ(service.Jobs().JobFilenames(), QStringList{scratch.Path("pages.cbz")});
  }
}

TEST_F(ConversionService, AListedBookIsLeftAloneAndAChangedFileIsReadAgain) {
  TConversionService service(Settings(scratch.Path("tmp")), nullptr, {});
  service.Shutdown();  // nothing takes the jobs
  const QString pages = scratch.Path("pages.cbz");
  EXPECT_EQ(service.DecideScannedFile(pages, true), TScanVerdict::Queue);
  EXPECT_EQ(service.DecideScannedFile(pages, true), TScanVerdict::Listed);

  // Looked at as a book to convert, then replaced by a converted book
  // before the decision: the decision reads it again.
  const QString later = scratch.Path("later.cbz");
  MakeZip(later, {{"a.png", PngBytes(TestImage(4, 4, 2))}, {"b.png", PngBytes(TestImage(4, 4, 3))}});
  service.PrepareScannedFile(later);
  QFile::remove(later);
  WriteConverted(later);
  EXPECT_EQ(service.DecideScannedFile(later, false), TScanVerdict::Show);
}

TEST_F(ConversionService, QueueSizeGrowsAndShrinksTheWorkers) {
  TConversionService service(Settings(scratch.Path("tmp")), nullptr, {});
  EXPECT_EQ(service.WorkerCount(), 1);
  service.SetQueueSize(3);
  EXPECT_EQ(service.WorkerCount(), 3);
  TCbzWorkerThread* first = service.Worker(0);
  service.SetQueueSize(1);
  EXPECT_EQ(service.WorkerCount(), 1);
  EXPECT_EQ(service.Worker(0), first);
  EXPECT_EQ(service.Worker(1), nullptr);
  EXPECT_TRUE(service.CancelHandlerFor(first) != nullptr);
  EXPECT_TRUE(service.CancelHandlerFor(nullptr) == nullptr);
  service.Shutdown();
  EXPECT_EQ(service.WorkerCount(), 0);
  EXPECT_EQ(service.EncodingThreadCount(), 0);
}

}  // namespace

namespace {

// Two pipelines with their own encoder options convert side by side, each
// with its own options; a change reaches the next book.
TEST_F(ConversionService, EachServiceEncodesWithItsOwnSettings) {
  const QString log = scratch.Path("cwebp.log");
  scratch.Write("cwebp", "#!/bin/sh\necho \"$*\" >> \"" + log.toUtf8() +
                             "\"\ncommand -v cwebp >/dev/null && exec cwebp \"$@\"\nexit 1\n");
  QFile::setPermissions(scratch.Path("cwebp"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  MakeZip(scratch.Path("a.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 1))}});
  MakeZip(scratch.Path("b.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 2))}});
  MakeZip(scratch.Path("c.cbz"), {{"1.png", PngBytes(TestImage(8, 8, 3))}});
  {
    // The temporary folders do not exist yet: the pipeline makes them before
    // the first page is written there.
    TConversionSettings first = Settings(scratch.Path("tmp1"));
    first.Engine.CwebpParams = QStringLiteral("-q 11");
    first.Engine.CwebpPath = scratch.Path("cwebp");
    TConversionSettings second = Settings(scratch.Path("tmp2"));
    second.Engine.CwebpParams = QStringLiteral("-q 22");
    second.Engine.CwebpPath = scratch.Path("cwebp");
    TConversionService one(first, nullptr, {});
    TConversionService two(second, nullptr, {});
    one.AddJob(scratch.Path("a.cbz"), arcZip, {opConvert});
    two.AddJob(scratch.Path("b.cbz"), arcZip, {opConvert});
    // A job leaves the list when a worker takes it: wait for the books
    // themselves, so the change below cannot reach a book still encoding.
    EXPECT_TRUE(PumpUntil([&] {
      return IsConvertedBook(scratch.Path("a.cbz")) && IsConvertedBook(scratch.Path("b.cbz"));
    }));
    TEngineSettings changed = one.EngineSettings();
    changed.CwebpParams = QStringLiteral("-q 33");
    one.SetEngineSettings(changed);
    one.AddJob(scratch.Path("c.cbz"), arcZip, {opConvert});
    EXPECT_TRUE(PumpUntil([&] { return IsConvertedBook(scratch.Path("c.cbz")); }));
  }
  const QString calls = QString::fromUtf8(ReadAll(log));
  EXPECT_TRUE(calls.contains(QStringLiteral("-q 11 "))) << calls.toStdString();
  EXPECT_TRUE(calls.contains(QStringLiteral("-q 22 "))) << calls.toStdString();
  EXPECT_TRUE(calls.contains(QStringLiteral("-q 33 "))) << calls.toStdString();
  EXPECT_FALSE(calls.contains(QStringLiteral("-q 75"))) << calls.toStdString();
  for (const char* book : {"a.cbz", "b.cbz", "c.cbz"})
    EXPECT_TRUE(IsConvertedBook(scratch.Path(book))) << book;
}

}  // namespace
