// The comic book: page names, container kinds, converted-book test, adding
// pages, decoding and the comment of written books.

#include "engine/cbz.h"
#include "engine/book_error.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "engine_test_support.h"
#include "version_info.h"

namespace {

// A fresh log for each book, so one case's log lines never show up in another.
std::shared_ptr<TMemoryLog> NewLog() { return std::make_shared<TMemoryLog>(); }

// Read mode takes the digit count from the entries already in the book: 9 gives one digit, 10 and
// 99 give two, 120 gives three. Write mode takes it from nbChar, where 0 means no padding.
// GetNextFilename numbers the entry after the last one.
TEST(CbzPageNames, WidthFollowsEntryCount) {
  struct Case {
    int entries;
    TZipMode mode;
    int nbChar;
    const char* firstPage;  // name of page 1 under the pattern
    const char* next;       // GetNextFilename
  };
  const Case cases[] = {
      {9, zmRead, 0, "1.webp", "10.webp"},       {10, zmRead, 0, "01.webp", "11.webp"},
      {120, zmRead, 0, "001.webp", "121.webp"},  {0, zmWrite, 3, "001.webp", "001.webp"},
      {0, zmWrite, 0, "1.webp", "1.webp"},       {99, zmRead, 0, "01.webp", "100.webp"},
  };
  for (const Case& c : cases) {
    TScratch dir;
    const QString file = dir.Path(QStringLiteral("b.cbz"));
    // Only read mode needs an existing book; write mode starts from an empty one.
    if (c.mode == zmRead) MakeBook(file, c.entries);
    TCbz book(NewLog(), QString(), -1, -1, nullptr);
    book.Open(file, c.mode, nullptr, c.nbChar);
    EXPECT_EQ(book.PageNumberText(1) + QStringLiteral(".webp"), QLatin1String(c.firstPage)) << c.entries;
    EXPECT_EQ(book.GetNextFilename(), QLatin1String(c.next)) << c.entries;
    book.Close();
  }
}

TEST(CbzArcType, FirstBytesDecide) {
  struct Case {
    QByteArray bytes;
    TArcType type;
  };
  const Case cases[] = {
      {QByteArray("PK\x03"), arcUnknown},       // fewer than four bytes
      {QByteArray("PK\x03\x04"), arcZip},       {QByteArray("PKxx"), arcZip},
      {QByteArray("Rar!\x1a\x07"), arcRar},     {QByteArray("7z\xbc\xaf"), arc7Zip},
      {QByteArray("%PDF-1.4"), arcPdf},         {QByteArray("%PD"), arcUnknown},
      {QByteArray("GIF89a"), arcUnknown},       {QByteArray(), arcUnknown},
      {QByteArray("Rar"), arcUnknown},
  };
  TScratch dir;
  for (const Case& c : cases) {
    dir.Write(QStringLiteral("f"), c.bytes);
    // The bytes are shown in hex so a failing case can be told apart.
    EXPECT_EQ(GetArcType(dir.Path(QStringLiteral("f"))), c.type) << c.bytes.toHex().constData();
    EXPECT_EQ(IsArcFile(dir.Path(QStringLiteral("f"))), c.type != arcUnknown);
  }
  // A missing file is an error for both calls, not arcUnknown; IsArcFile reports it as EBookError.
  EXPECT_THROW(GetArcType(dir.Path(QStringLiteral("missing"))), std::runtime_error);
  // A file that cannot be opened is not "no book": the reason reaches the caller.
  EXPECT_THROW(IsArcFile(dir.Path(QStringLiteral("missing"))), EBookError);
}

// The expectations pin two conditions. The comment must start with the 24-character prefix: one
// character less fails, while extra text after it passes. Entry 0 must have the padded name the
// page count calls for: 12 pages need "01.webp", 9 pages need "1.webp". A first entry that is not
// WebP or an empty book also fails.
TEST(CbzConvertedBook, CommentAndFirstPageName) {
  const QString ours = QStringLiteral("Created using Stripvault version 1.2.0.5");
  struct Case {
    int pages;
    QString comment;
    QString firstName;  // renames entry 0 when not empty
    bool converted;
  };
  const Case cases[] = {
      {12, ours, QString(), true},
      {12, ours, QStringLiteral("1.webp"), false},
      {9, ours, QStringLiteral("01.webp"), false},
      {9, ours, QString(), true},
      {12, QStringLiteral("Created using Stripvault"), QString(), true},  // exactly 24 characters
      {12, QStringLiteral("Created using Stripvaul"), QString(), false},
      {12, QStringLiteral("Created using StripvaultX and more"), QString(), true},
      {12, QStringLiteral("something else"), QString(), false},
      {12, ours, QStringLiteral("01.jpg"), false},
      {0, ours, QString(), false},
  };
  for (const Case& c : cases) {
    TScratch dir;
    const QString file = dir.Path(QStringLiteral("b.cbz"));
    {
      TZipFile zip;
      zip.Open(file, zmWrite);
      for (int i = 0; i < c.pages; ++i) {
        // DigitCount gives the width for the page count, e.g. 12 gives two digits ("01.webp") and
        // 9 gives one ("1.webp").
        QString name = QStringLiteral("%1.webp").arg(i + 1, DigitCount(c.pages), 10, QLatin1Char('0'));
        if (i == 0 && !c.firstName.isEmpty()) name = c.firstName;
        zip.Add(QByteArray("x"), name, TZipFile::kStored);
      }
      zip.SetComment(c.comment);
    }
    EXPECT_EQ(IsConvertedBook(file), c.converted) << c.pages << " " << c.comment.toStdString();
  }
  TScratch dir;
  dir.Write(QStringLiteral("junk.cbz"), "not a zip");
  // A file that is not a ZIP gives false rather than an exception.
  EXPECT_FALSE(IsConvertedBook(dir.Path(QStringLiteral("junk.cbz"))));
}

TEST(CbzWrite, ClosingWritesTheComment) {
  TScratch dir;
  const QString file = dir.Path(QStringLiteral("new.cbz"));
  {
    TCbz book(NewLog(), QString(), -1, -1, nullptr);
    book.Open(file, zmWrite, nullptr, 1);
    // AddFile given image bytes encodes them as WebP and returns the name it used.
    EXPECT_EQ(book.AddFile(PngBytes(TestImage(20, 30, 3))), QStringLiteral("1.webp"));
    EXPECT_EQ(book.AddFile(WebpBytes(TestImage(20, 30, 4))), QStringLiteral("2.webp"));
    book.Close();
  }
  TZipFile zip;
  zip.Open(file, zmRead);
  // The running program's own version, not the 0.0.0.0 of a file without one.
  EXPECT_EQ(zip.Comment(), QStringLiteral("Created using Stripvault version " SV_VERSION_STRING));
  // Pages are expected stored, not deflated.
  EXPECT_EQ(zip.GetFileInfo(0).CompressionMethod, TZipFile::kStored);
  zip.Close();
  if (HaveTool(QStringLiteral("unzip")) && HaveTool(QStringLiteral("dwebp"))) {
    EXPECT_EQ(CheckBookWithTools(file), QString());
  }
}

TEST(CbzAddFile, MasksAndWebpFiles) {
  TScratch dir;
  dir.Write(QStringLiteral("ComicInfo.xml"), "<x/>");
  dir.Write(QStringLiteral("page.WEBP"), WebpBytes(TestImage(8, 8, 1)));
  dir.Write(QStringLiteral("page.png"), PngBytes(TestImage(8, 8, 2)));
  dir.Write(QStringLiteral("notes.txt"), "hello");
  TCbz book(NewLog(), QString(), -1, -1, nullptr);
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmWrite, nullptr, 2);
  // The expectations show metadata and text files given to AddFile as paths are neither added nor
  // named.
  EXPECT_EQ(book.AddFile(dir.Path(QStringLiteral("ComicInfo.xml"))), QString());
  EXPECT_EQ(book.AddFile(dir.Path(QStringLiteral("notes.txt"))), QString());
  EXPECT_EQ(book.Zip().FileCount(), 0);
  EXPECT_EQ(book.AddFile(dir.Path(QStringLiteral("page.WEBP"))), QString());  // added from disk, no name returned
  // A WebP file is added as it is and keeps its upper-case extension.
  EXPECT_EQ(book.Zip().GetFileName(0), QStringLiteral("1.WEBP"));
  // A PNG file is encoded, gets a lower-case .webp name, and that name is returned.
  EXPECT_EQ(book.AddFile(dir.Path(QStringLiteral("page.png"))), QStringLiteral("2.webp"));
  EXPECT_EQ(book.Zip().FileCount(), 2);
  EXPECT_EQ(book.ImageCount(), 2);
  book.Close();
}

TEST(CbzPages, DecodingAndBadIndexes) {
  TScratch dir;
  const QString file = dir.Path(QStringLiteral("b.cbz"));
  {
    TZipFile zip;
    zip.Open(file, zmWrite);
    zip.Add(WebpBytes(TestImage(16, 24, 5)), QStringLiteral("1.webp"), TZipFile::kStored);
    zip.Add(QByteArray("not an image at all"), QStringLiteral("2.webp"), TZipFile::kStored);
    // The length is passed so the embedded zero bytes stay in the data.
    zip.Add(QByteArray("RIFF\x10\0\0\0WEBPVP8 garbage", 24), QStringLiteral("3.webp"), TZipFile::kStored);
    zip.Add(QByteArray("<ComicInfo/>"), QStringLiteral("ComicInfo.xml"), TZipFile::kDeflate);
  }
  auto log = NewLog();
  TCbz book(log, QString(), -1, -1, nullptr);
  book.Open(file, zmRead);
  std::optional<QImage> page = book.GetImage(0);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->size(), QSize(16, 24));
  EXPECT_EQ(PageSeed(WebpBytes(*page)), 5);
  std::optional<QImage> unknown = book.GetImage(1);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_TRUE(unknown->isNull());  // not an image: an empty picture
  EXPECT_FALSE(book.GetImage(2).has_value());  // damaged WebP: no picture, a log line
  EXPECT_TRUE(log->Contains(QStringLiteral("DoGetImage Error")));
  // Indexes outside 0..3 throw out_of_range instead of returning no picture.
  EXPECT_THROW(book.GetImage(-1), std::out_of_range);
  EXPECT_THROW(book.GetImage(4), std::out_of_range);
  EXPECT_TRUE(book.HasMetaData());
  EXPECT_EQ(book.ImageCount(), 3);
  // ImageCount counts only the three .webp entries; AllowedFileCount also counts ComicInfo.xml.
  EXPECT_EQ(book.AllowedFileCount(), 4);
  EXPECT_TRUE(book.IsWebp(0));
  EXPECT_FALSE(book.IsWebp(3));
}

// Extensions are matched case-insensitively on the last part of the path: "dir.jpg/noext" has no
// extension and is refused, while "dir.webp/info.xml" counts as metadata.
TEST(CbzTypes, FileTables) {
  EXPECT_TRUE(AllowedFile(QStringLiteral("a/B.JPEG")));
  EXPECT_TRUE(AllowedFile(QStringLiteral("ComicInfo.XML")));
  EXPECT_FALSE(AllowedFile(QStringLiteral("Thumbs.db")));
  EXPECT_FALSE(AllowedImg(QStringLiteral("x.xml")));
  EXPECT_TRUE(AllowedImg(QStringLiteral("x.GiF")));
  EXPECT_TRUE(IsMetaFile(QStringLiteral("dir.webp/info.xml")));
  EXPECT_FALSE(AllowedFile(QStringLiteral("dir.jpg/noext")));
}

TEST(CbzTempFolder, MadeWhenMissing) {
  TScratch dir;
  const QString folder = dir.Path(QStringLiteral("a/b/c"));
  // The temporary folder and its missing parents are created when the book is made.
  TCbz book(NewLog(), folder, -1, -1, nullptr);
  EXPECT_EQ(book.TempFolder(), folder);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  const QString name = MakeTempBookName(book.TempFolder());
  EXPECT_TRUE(name.startsWith(folder + QStringLiteral("/Cbz")));
  EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp.cbz")));
  TCbz plain(NewLog(), QString(), -1, -1, nullptr);
  // With an empty folder a temporary name is still produced.
  EXPECT_FALSE(MakeTempBookName(plain.TempFolder()).isEmpty());
}

}  // namespace
