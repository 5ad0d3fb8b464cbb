// A FIFO named like a book, or like a page to insert, in the library: every
// reader of the engine ends at once, refusing it as no regular file (and
// leaving it a FIFO), where opening it would wait for a writer and hold
// the window or a book worker for ever.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "engine/book_format.h"
#include "engine/cbz.h"
#include "engine/clean_filename.h"
#include "engine/page_edits.h"
#include "engine/rar_headers.h"
#include "engine/thread_pdf_extract.h"
#include "engine/unrar.h"
#include "engine_test_support.h"
#include "pipeline_test_support.h"
#include "tests/foundation/fifo_read.h"

namespace {

// One reader: reads the FIFO AFile (named Name) and answers what came of
// it, which must contain Expected.
struct TBookReaderCase {
  const char* Reader;
  const char* Name;
  std::function<QString(const QString& AFile, TScratch& AScratch)> Read;
  const char* Expected;
};

void PrintTo(const TBookReaderCase& ACase, std::ostream* AOut) { *AOut << ACase.Reader; }

const TBookReaderCase kBookReaders[] = {
    {"KindOfBook", "book.cbz", [](const QString& F, TScratch&) { return MessageOf([&] { GetArcType(F); }); },
     "Not a regular file"},
    {"ZipBook", "book.cbz",
     [](const QString& F, TScratch& S) {
       TCbz book(std::make_shared<TMemoryLog>(), S.Path(QStringLiteral("tmp")), -1, -1, nullptr);
       return MessageOf([&] { book.Open(F, zmRead); });
     },
     "Not a regular file"},
    {"RarHeaders", "book.cbr",
     [](const QString& F, TScratch&) {
       return ReadRarHeaders(F).CannotOpen ? QStringLiteral("cannot open") : QStringLiteral("read");
     },
     "cannot open"},
    {"RarBook", "book.cbr",
     [](const QString& F, TScratch&) {
       TUnrar rar([](TUnrar*, int32_t, QByteArray) { return true; },
                  [](TUnrar*, const QString&, int32_t, int32_t) { return true; });
       return MessageOf([&] { rar.Open(F); });
     },
     "Cannot open"},
    {"PdfBook", "book.pdf", [](const QString& F, TScratch&) { return MessageOf([&] { CountPdfPages(F); }); },
     "File Not Found"},
    {"CleanerRules", "rules.xml",
     [](const QString& F, TScratch&) { return QStringLiteral("%1 words").arg(TCleanFilename(F).WordList().size()); },
     "0 words"},
    {"PageToInsert", "page.png",
     [](const QString& F, TScratch& S) {
       MakeBook(S.Path(QStringLiteral("book.cbz")), 2);
       TCbz book(std::make_shared<TMemoryLog>(), S.Path(QStringLiteral("tmp")), -1, -1, nullptr);
       book.Open(S.Path(QStringLiteral("book.cbz")), zmRead);
       return MessageOf([&] { book.Edits().Insert(QStringList{F}, 0, nullptr); });
     },
     "Not a regular file"},
};

class BookReaders : public ::testing::TestWithParam<TBookReaderCase> {
 protected:
  void SetUp() override { EnsureCoreApplication(); }
  TScratch FScratch;
};

TEST_P(BookReaders, AFifoIsRefusedAtOnce) {
  const QString fifo = FScratch.Path(QString::fromLatin1(GetParam().Name));
  ASSERT_TRUE(MakeFifo(fifo));
  QString outcome;
  EXPECT_TRUE(ReadsPromptly({fifo}, [&] { outcome = GetParam().Read(fifo, FScratch); }))
      << "the read waited on the FIFO";
  EXPECT_TRUE(outcome.contains(QLatin1String(GetParam().Expected))) << outcome.toStdString();
  EXPECT_TRUE(IsFifo(fifo));
}

INSTANTIATE_TEST_SUITE_P(EveryReader, BookReaders, ::testing::ValuesIn(kBookReaders),
                         [](const ::testing::TestParamInfo<TBookReaderCase>& AInfo) {
                           return std::string(AInfo.param.Reader);
                         });

// A FIFO of every kind of book, queued or looked at as the scan looks at
// every file it finds: the look ends at once, and every worker job ends
// with the book refused and the FIFO left as it was.
TEST(BookWorkers, AFifoNamedLikeABookIsRefusedAtOnce) {
  EnsureCoreApplication();
  TScratch scratch;
  const struct {
    const char* Name;
    TArcType Kind;
  } books[] = {{"a.cbz", arcZip}, {"b.cb7", arc7Zip}, {"c.cbr", arcRar}, {"d.pdf", arcPdf}};
  QStringList fifos;
  for (const auto& b : books) {
    fifos << scratch.Path(QString::fromLatin1(b.Name));
    ASSERT_TRUE(MakeFifo(fifos.last()));
  }
  TTestPipeline p(scratch.Path(QStringLiteral("tmp")));
  EXPECT_TRUE(ReadsPromptly(fifos, [&] { p.service.PrepareScannedFile(fifos.first()); }))
      << "the look at the file waited on the FIFO";
  for (size_t i = 0; i < std::size(books); ++i) p.Add(fifos[int(i)], books[i].Kind);
  const bool idle = p.WaitIdle();
  LetReadersGo(fifos, [&] { return p.WaitIdle(20); });
  EXPECT_TRUE(idle) << "a worker waited on a FIFO";
  const QString results = p.Results().join(QLatin1Char('\n'));
  for (const QString& fifo : fifos) {
    EXPECT_TRUE(results.contains(fifo)) << results.toStdString();
    EXPECT_TRUE(IsFifo(fifo)) << fifo.toStdString();
  }
  EXPECT_EQ(p.Added(), QStringList());
}

}  // namespace
