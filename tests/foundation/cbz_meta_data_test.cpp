/*
 * Tests TCbzMetaData loading and saving comic book XML through in-memory QBuffers, and its page
 * list, which renumbers entries. Load replaces the fields and pages from a stream. Save writes
 * UTF-8 with a byte order mark, CR LF line ends and tab indentation. A failed load leaves an error
 * text and an object that refuses to save until a later load succeeds.
 */
#include "foundation/cbz_meta_data.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include "foundation/xml_errors.h"

namespace {

std::unique_ptr<QIODevice> StreamOf(const QByteArray& aBytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(aBytes);
  buffer->open(QIODevice::ReadOnly);
  buffer->seek(aBytes.size());  // Load starts from the beginning anyway
  return buffer;
}

// Saves into a fresh read-write buffer and requires Save to leave the position back at 0.
QByteArray Saved(TCbzMetaData& aMeta) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  aMeta.Save(out);
  EXPECT_EQ(out.pos(), 0);
  return out.data();
}

// Width and height are offset from the size so each attribute shows a distinct number in the saved
// XML: Page(10) gives 10, 11 and 12.
TCbzMetaDataPage Page(int aSize, const QString& aType = QString()) {
  TCbzMetaDataPage p;
  p.ImageSize = aSize;
  p.ImageWidth = aSize + 1;
  p.ImageHeight = aSize + 2;
  p.ImageType = aType;
  return p;
}

// The pages carry Image numbers 5, 9 and 2. One page lacks width and height and one has a
// non-numeric size, to test renumbering and defaults.
const QByteArray kComicInfo =
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"
    "<ComicInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
    "  <Series>Hero</Series>\r\n  <Number>2</Number>\r\n  <Year>2005</Year>\r\n"
    "  <LanguageISO>fr</LanguageISO>\r\n"
    "  <Pages>\r\n"
    "    <Page Image=\"5\" ImageSize=\"1000\" ImageWidth=\"1240\" ImageHeight=\"1754\" Type=\"FrontCover\" />\r\n"
    "    <Page Image=\"9\" ImageSize=\"2000\" />\r\n"
    "    <Page Image=\"2\" ImageSize=\"bad\" Type=\"Story\" />\r\n"
    "  </Pages>\r\n"
    "</ComicInfo>\r\n";

}  // namespace

TEST(CbzMetaData, FreshObjectSavesEmptyFields) {
  TCbzMetaData meta;
  EXPECT_EQ(meta.GetSeries(), QString());
  const QByteArray saved = Saved(meta);
  EXPECT_FALSE(meta.Modified());
  // Series is written even when empty, while the other unset fields are not. The document element
  // is XmlDoc when nothing was loaded.
  EXPECT_EQ(saved, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<XmlDoc>\r\n\t<Series/>\r\n\t<PageCount>0</PageCount>\r\n\t<Pages/>\r\n</XmlDoc>\r\n"));
}

TEST(CbzMetaData, FieldsAndPagesAreWritten) {
  TCbzMetaData meta;
  meta.SetSeries(QStringLiteral("Alpha"));
  meta.SetNumber(QStringLiteral("12"));
  meta.SetYear(QStringLiteral("1999"));
  EXPECT_TRUE(meta.Modified());
  meta.Pages().Add(Page(10, QStringLiteral("FrontCover")));
  meta.Pages().Add(Page(20));
  // Type is written only for the page that has one, and the Image attributes are the page
  // positions 0 and 1.
  EXPECT_EQ(Saved(meta), "\xEF\xBB\xBF" +
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "<XmlDoc>\r\n"
                           "\t<Series>Alpha</Series>\r\n"
                           "\t<Number>12</Number>\r\n"
                           "\t<Year>1999</Year>\r\n"
                           "\t<PageCount>2</PageCount>\r\n"
                           "\t<Pages>\r\n"
                           "\t\t<Page Image=\"0\" ImageSize=\"10\" ImageWidth=\"11\" ImageHeight=\"12\" Type=\"FrontCover\"/>\r\n"
                           "\t\t<Page Image=\"1\" ImageSize=\"20\" ImageWidth=\"21\" ImageHeight=\"22\"/>\r\n"
                           "\t</Pages>\r\n"
                           "</XmlDoc>\r\n").toUtf8());
}

TEST(CbzMetaData, ComicInfoLoadsAndNumbersPagesByPosition) {
  TCbzMetaData meta;
  ASSERT_TRUE(meta.Load(StreamOf(kComicInfo)));
  EXPECT_EQ(meta.GetSeries(), QStringLiteral("Hero"));
  EXPECT_EQ(meta.GetNumber(), QStringLiteral("2"));
  EXPECT_EQ(meta.GetLanguageISO(), QStringLiteral("fr"));
  EXPECT_EQ(meta.GetPublisher(), QString());
  EXPECT_FALSE(meta.Modified());
  ASSERT_EQ(meta.Pages().Count(), 3);
  // Image numbers come from position, not from the file's 5, 9 and 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(meta.Pages()[i].ImageNb, i);
  EXPECT_EQ(meta.Pages()[0].ImageWidth, 1240);
  EXPECT_EQ(meta.Pages()[0].ImageType, QStringLiteral("FrontCover"));
  // Missing attributes and the unparsable "bad" size load as 0.
  EXPECT_EQ(meta.Pages()[1].ImageHeight, 0);
  EXPECT_EQ(meta.Pages()[2].ImageSize, 0);

  // A second load replaces the page list.
  ASSERT_TRUE(meta.Load(StreamOf(kComicInfo)));
  EXPECT_EQ(meta.Pages().Count(), 3);
  // Saving keeps the document element and its namespace declarations.
  const QByteArray saved = Saved(meta);
  EXPECT_TRUE(saved.contains("<ComicInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
  EXPECT_TRUE(saved.contains("\t<PageCount>3</PageCount>\r\n"));
}

TEST(CbzMetaData, GarbageIsReportedAndNeverSavedBack) {
  TCbzMetaData meta;
  meta.Pages().Add(Page(1));
  EXPECT_FALSE(meta.Load(StreamOf("this is not xml <<<")));
  // The failed load also drops the page added before it and leaves Modified false.
  EXPECT_FALSE(meta.LoadError().isEmpty());
  EXPECT_EQ(meta.Pages().Count(), 0);
  EXPECT_EQ(meta.GetSeries(), QString());
  EXPECT_FALSE(meta.Modified());
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  // While the last load has failed, Save throws before writing anything.
  EXPECT_THROW(meta.Save(out), EXmlError);
  EXPECT_TRUE(out.data().isEmpty());

  EXPECT_FALSE(meta.Load(StreamOf(QByteArray())));
  EXPECT_FALSE(meta.Load(nullptr));
  // A good load afterwards makes the object savable again.
  ASSERT_TRUE(meta.Load(StreamOf(kComicInfo)));
  EXPECT_TRUE(meta.LoadError().isEmpty());
  EXPECT_NO_THROW(Saved(meta));
}

TEST(CbzMetaData, PageListKeepsNumbers) {
  TCbzMetaDataPages pages;
  // Add returns the index of the new page.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pages.Add(Page(i)), i);
  pages.Insert(1, Page(99));
  ASSERT_EQ(pages.Count(), 4);
  // Insert shifts the later pages and renumbers all of them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pages[i].ImageNb, i);
  EXPECT_EQ(pages[1].ImageSize, 99);
  pages.Delete(1);
  ASSERT_EQ(pages.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].ImageNb, i);
    EXPECT_EQ(pages[i].ImageSize, i);
  }
  pages.Delete(2);
  EXPECT_EQ(pages[1].ImageNb, 1);
  // With two pages left, 3 is past the end for Insert and 2 is past the end for Delete. The failed
  // calls leave the count unchanged.
  EXPECT_THROW(pages.Insert(3, Page(0)), EXmlListError);
  EXPECT_THROW(pages.Insert(-1, Page(0)), EXmlListError);
  EXPECT_THROW(pages.Delete(2), EXmlListError);
  EXPECT_EQ(pages.Count(), 2);
}
