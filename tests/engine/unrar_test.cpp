/*
 * Builds small RAR 4 and RAR 5 books in a scratch folder and drives TUnrar through open, list,
 * test and extract, recording what its two callbacks receive. The extract callback fills a map
 * keyed by the index it is given, and the test callback lists names in call order, so each test
 * can set the listing order against the archive order. Errors are checked by their exact exception
 * text. Damaged archives must end in an exception with a message, never a crash.
 */
#include "engine/unrar.h"

#include <gtest/gtest.h>

#include <map>

#include "engine_test_support.h"
#include "rar_test_support.h"

namespace {

struct Collected {
  std::map<int, QByteArray> Extracted;
  QStringList Tested;
};

std::unique_ptr<TUnrar> MakeReader(Collected& c) {
  return std::make_unique<TUnrar>(
      [&c](TUnrar*, int32_t index, QByteArray data) {
        c.Extracted[index] = data;
        return true;
      },
      [&c](TUnrar*, const QString& name, int32_t, int32_t) {
        c.Tested << name;
        return true;
      });
}

// Returns the message of a std::exception thrown by f, or "(no error)" when nothing is thrown. A
// missing failure then shows up as a readable mismatch.
std::string What(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Five entries in archive order, mixing images, a text file, a folder entry and an XML file. Each
// call rebuilds the same list, which the tests use as expected data.
std::vector<TRarTestEntry> Book() {
  return {{"page.jpg", JpegBytes(TestImage(16, 16, 1))},
          {"notes.txt", "not a page"},
          {"sub", QByteArray(), true},
          {"back.jpg", JpegBytes(TestImage(16, 16, 2))},
          {"cover.xml", "<ComicInfo/>"}};
}

class UnrarFormats : public ::testing::TestWithParam<int> {
 protected:
  QByteArray Make(const std::vector<TRarTestEntry>& e, const TRarTestOptions& o = {}) {
    // Parameter 4 picks the RAR 4 builder; any other value, here only 5, picks RAR 5.
    return GetParam() == 4 ? MakeRar4(e, o) : MakeRar5(e, o);
  }
  TScratch scratch;
};

TEST_P(UnrarFormats, ListsTestsAndExtractsInNaturalOrder) {
  scratch.Write("b.cbr", Make(Book()));
  Collected c;
  auto rar = MakeReader(c);
  rar->Open(scratch.Path("b.cbr"));
  EXPECT_TRUE(rar->Opened());
  // The text file and the folder are neither counted nor tested.
  ASSERT_EQ(rar->FileCount(), 3);
  // The listing is sorted by name while Test below follows archive order. The indexes passed to
  // the extract callback are positions in this sorted list.
  EXPECT_EQ(rar->GetFilename(0), "back.jpg");
  EXPECT_EQ(rar->GetFilename(1), "cover.xml");
  EXPECT_EQ(rar->GetFilename(2), "page.jpg");
  rar->Test();
  EXPECT_EQ(c.Tested, QStringList({"page.jpg", "back.jpg", "cover.xml"}));
  rar->Extract();
  ASSERT_EQ(c.Extracted.size(), 3u);
  EXPECT_EQ(c.Extracted[1], "<ComicInfo/>");
  // Index 0 is back.jpg in the sorted list, which is entry 3 of Book().
  EXPECT_EQ(c.Extracted[0], Book()[3].Data);
  c.Extracted.clear();
  rar->Extract("page.jpg");
  ASSERT_EQ(c.Extracted.size(), 1u);
  // Extracting by name reports the same index as the full extract, because page.jpg is third in
  // the sorted list.
  EXPECT_EQ(c.Extracted.begin()->first, 2);
}

TEST_P(UnrarFormats, CorruptedStoredEntryFailsTheTest) {
  TRarTestOptions o;
  o.CorruptEntry = 3;  // back.jpg
  scratch.Write("bad.cbr", Make(Book(), o));
  Collected c;
  auto rar = MakeReader(c);
  rar->Open(scratch.Path("bad.cbr"));
  // Test throws on the bad checksum, and the extract callback is never reached.
  EXPECT_EQ(What([&] { rar->Test(); }), "CRC error");
  EXPECT_TRUE(c.Extracted.empty());
}

TEST_P(UnrarFormats, EncryptedAndMultiVolumeBooksAreRefused) {
  TRarTestOptions enc;
  enc.EncryptedFile = true;
  scratch.Write("enc.cbr", Make(Book(), enc));
  TRarTestOptions vol;
  vol.MultiVolume = true;
  scratch.Write("vol.cbr", Make(Book(), vol));
  Collected c;
  auto rar = MakeReader(c);
  EXPECT_EQ(What([&] { rar->Open(scratch.Path("enc.cbr")); }),
            (scratch.Path("enc.cbr") + ": encrypted archives are not supported").toStdString());
  // A refused archive leaves the reader closed.
  EXPECT_FALSE(rar->Opened());
  EXPECT_EQ(What([&] { rar->Open(scratch.Path("vol.cbr")); }),
            (scratch.Path("vol.cbr") + ": multi-volume archives are not supported").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Rar, UnrarFormats, ::testing::Values(4, 5));

TEST(Unrar, OpenErrors) {
  TScratch scratch;
  scratch.Write("plain.cbr", "PK\x03\x04 this is no RAR");
  scratch.Write("cut.cbr", MakeRar4(Book()).left(30));
  Collected c;
  auto rar = MakeReader(c);
  EXPECT_EQ(What([&] { rar->Open(scratch.Path("plain.cbr")); }),
            (scratch.Path("plain.cbr") + " is not RAR archive").toStdString());
  EXPECT_EQ(What([&] { rar->Open(scratch.Path("none.cbr")); }),
            ("Cannot open " + scratch.Path("none.cbr")).toStdString());
  EXPECT_EQ(What([&] { rar->Open(scratch.Path("cut.cbr")); }),
            (scratch.Path("cut.cbr") + ": archive header broken").toStdString());
  // Passing null for both callbacks is rejected in the constructor.
  EXPECT_EQ(What([] { TUnrar r(nullptr, nullptr); }), "Wrong constructor.");
}

TEST(Unrar, SameNameTwiceGetsTwoPlaces) {
  TScratch scratch;
  // Two entries share a name. Each keeps its own index, and in the sorted listing they stay in
  // archive order.
  scratch.Write("twice.cbr", MakeRar5({{"a.jpg", "first"}, {"a.jpg", "second"}}));
  Collected c;
  auto rar = MakeReader(c);
  rar->Open(scratch.Path("twice.cbr"));
  rar->Extract();
  ASSERT_EQ(c.Extracted.size(), 2u);
  EXPECT_EQ(c.Extracted[0], "first");
  EXPECT_EQ(c.Extracted[1], "second");
}

}  // namespace

namespace {

// Every cut of a book, and bytes flipped through its headers, open and
// walk or fail with an error: never a crash or a hang.
TEST(Unrar, DamagedHeadersFailCleanly) {
  TScratch scratch;
  for (int version : {4, 5}) {
    const QByteArray whole = version == 4 ? MakeRar4(Book()) : MakeRar5(Book());
    std::vector<QByteArray> variants;
    // Cuts start at 0, so an empty file is among the variants, and every 11th length short of the
    // whole book is tried.
    for (int cut = 0; cut < whole.size(); cut += 11) variants.push_back(whole.left(cut));
    // Each variant inverts every bit of one byte, stepping by 3 over the first 160 bytes, or over
    // the whole book if it is shorter.
    for (int at = 7; at < std::min<int>(whole.size(), 160); at += 3) {
      QByteArray b = whole;
      b[at] = char(b[at] ^ 0xff);
      variants.push_back(b);
    }
    for (const QByteArray& v : variants) {
      scratch.Write("v.cbr", v);
      Collected c;
      auto rar = MakeReader(c);
      try {
        rar->Open(scratch.Path("v.cbr"));
        rar->Test();
        rar->Extract();
      } catch (const std::exception& e) {
        // Finishing without an exception is also accepted; only an empty message fails.
        EXPECT_STRNE(e.what(), "");
      }
    }
  }
}

}  // namespace
