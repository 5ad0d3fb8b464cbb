#include <cstdio>

#include <gtest/gtest.h>

#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "test_support.h"

namespace {

std::unique_ptr<TvnPDReader> Read(const std::string& bytes) {
  auto r = std::make_unique<TvnPDReader>(nullptr);
  r->LoadFromStream(MakeRef<TvnMemStore>(bytes));
  return r;
}

int64_t IntOf(TvnPDReader& r, uint32_t num) {
  TvnPDObjectPtr o = r.Fetch(num);
  return o && o->IsInteger() ? static_cast<TvnPDInteger&>(*o).GetValue() : -999;
}

std::string Row(size_t off, int gen, char kind) {
  char row[32];
  std::snprintf(row, sizeof row, "%010zu %05d %c \n", off, gen, kind);
  return row;
}

}  // namespace

TEST(XRef, StartXrefForms) {
  std::string base = pdftest::BuildPdf({"<< /Pages 2 0 R >>", "11"});
  size_t xrefAt = base.find("xref\n");
  auto r = Read(base);
  EXPECT_EQ(xrefAt, r->GetXRef()->GetStartXref());
  EXPECT_EQ(11, IntOf(*r, 2));

  // On one line with "%%EOF" the number does not read; the "xref" search
  // in the tail stands in (here: inside "startxref", which leads to the
  // rebuild) and the file still opens.
  std::string oneLine = base.substr(0, base.rfind("startxref")) + "startxref " + std::to_string(xrefAt) + " %%EOF\n";
  auto r2 = Read(oneLine);
  EXPECT_EQ(11, IntOf(*r2, 2));

  // An update appended after the file: the last "startxref" is the newest.
  std::string update = base;
  size_t o2 = update.size();
  update += "2 0 obj\n22\nendobj\n";
  size_t x2 = update.size();
  update += "xref\n2 1\n" + Row(o2, 0, 'n') + "trailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(xrefAt) +
            " >>\nstartxref\n" + std::to_string(x2) + "\n%%EOF\n";
  auto r3 = Read(update);
  EXPECT_EQ(22, IntOf(*r3, 2));
  EXPECT_NE(nullptr, r3->Fetch(1));
  EXPECT_EQ(xkClassic, r3->GetXRef()->GetKind());
}

TEST(XRef, SubsectionStartingAtOneIsShifted) {
  // Rows describe objects 0, 1 and 2 under the header "1 3".
  std::string pdf = "%PDF-1.4\n";
  size_t o1 = pdf.size();
  pdf += "1 0 obj 5 endobj\n";
  size_t o2 = pdf.size();
  pdf += "2 0 obj 6 endobj\n";
  size_t x = pdf.size();
  pdf += "xref\n1 3\n" + Row(0, 65535, 'f') + Row(o1, 0, 'n') + Row(o2, 0, 'n') +
         "trailer\n<< /Size 3 >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  auto r = Read(pdf);
  EXPECT_EQ(5, IntOf(*r, 1));
  EXPECT_EQ(6, IntOf(*r, 2));
  EXPECT_FALSE(r->GetXRef()->IsRebuilt());
}

TEST(XRef, RebuildRules) {
  // Two definitions of object 3 and two trailers, no usable table.
  std::string pdf = "%PDF-1.4\n1 0 obj << /Pages 2 0 R >> endobj\n3 0 obj 1 endobj\ntrailer << /Root 1 0 R /A 1 >>\n"
                    "3 0 obj 2 endobj\ntrailer << /Root 1 0 R /A 2 >>\n";
  auto r = Read(pdf);
  EXPECT_TRUE(r->GetXRef()->IsRebuilt());
  EXPECT_EQ(2, IntOf(*r, 3));
  EXPECT_EQ(2, r->GetTrailer()->LookUpInt("A", 0));

  // No trailer at all: none after the rebuild, which runs once.
  auto r2 = Read("%PDF-1.4\n1 0 obj 7 endobj\n");
  EXPECT_EQ(nullptr, r2->GetTrailer());
  EXPECT_EQ(7, IntOf(*r2, 1));
  EXPECT_EQ(nullptr, r2->Fetch(5));

  // After the rebuild a header that still does not match answers none.
  std::string base = pdftest::BuildPdf({"<< /Pages 2 0 R >>", "11"});
  base.replace(base.find("2 0 obj"), 7, "9 0 obj");
  auto r3 = Read(base);
  EXPECT_EQ(nullptr, r3->Fetch(2));
  EXPECT_TRUE(r3->GetXRef()->IsRebuilt());
}

TEST(XRef, OffsetAtPreviousEndobj) {
  std::string base = pdftest::BuildPdf({"<< /Pages 2 0 R >>", "11"});
  size_t at = base.find("2 0 obj");
  size_t endobj = base.rfind("endobj", at);
  char row[32];
  std::snprintf(row, sizeof row, "%010zu", at);
  char newRow[32];
  std::snprintf(newRow, sizeof newRow, "%010zu", endobj);
  base.replace(base.find(row), 10, newRow);
  auto r = Read(base);
  EXPECT_EQ(11, IntOf(*r, 2));
  EXPECT_FALSE(r->GetXRef()->IsRebuilt());
}

TEST(XRef, StreamSectionWithIndex) {
  // W [1 2 1], Index [0 3 10 2]: entries 0, 1, 2, 10 and 11.
  std::string pdf = "%PDF-1.5\n";
  size_t o1 = pdf.size();
  pdf += "1 0 obj << /Pages 2 0 R >> endobj\n";
  size_t o10 = pdf.size();
  pdf += "10 0 obj 42 endobj\n";
  size_t x = pdf.size();
  auto row = [](int t, size_t f2, int f3) {
    return std::string{static_cast<char>(t), static_cast<char>(f2 >> 8), static_cast<char>(f2 & 255),
                       static_cast<char>(f3)};
  };
  std::string rows = row(0, 0, 255) + row(1, o1, 0) + row(0, 0, 0) + row(1, o10, 0) + row(1, x, 0);
  pdf += "11 0 obj << /Type /XRef /Size 12 /W [1 2 1] /Index [0 3 10 2] /Root 1 0 R /Length " +
         std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream endobj\nstartxref\n" + std::to_string(x) +
         "\n%%EOF\n";
  auto r = Read(pdf);
  TvnPDXRef* xref = r->GetXRef();
  EXPECT_EQ(xkStream, xref->GetKind());
  EXPECT_EQ(xeUnCompressed, xref->GetEntry(1).GetEntryType());
  EXPECT_EQ(xeUnCompressed, xref->GetEntry(10).GetEntryType());
  EXPECT_EQ(xeUnCompressed, xref->GetEntry(11).GetEntryType());
  EXPECT_TRUE(xref->IsEntryFree(5));
  EXPECT_EQ(42, IntOf(*r, 10));
  EXPECT_EQ(nullptr, r->Fetch(0));
}

TEST(XRef, CompressedStreamOfManyEntriesInASmallFile) {
  // 65,563 entries (most of them free) in a Flate stream of a file of a
  // few kilobytes: all are read, none refused for the file's size, and the
  // catalog at the top number is found without a rebuild.
  constexpr size_t kEntries = 65563;
  std::string pdf = "%PDF-1.5\n";
  const size_t oCat = pdf.size();
  pdf += "65562 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  const size_t x = pdf.size();
  std::string rows;
  for (size_t n = 0; n < kEntries; ++n) {
    const size_t off = n == 65562 ? oCat : n == 1 ? x : 0;
    const int type = off ? 1 : 0;
    rows += {char(type), char(off >> 16), char(off >> 8 & 255), char(off & 255), char(n == 0 ? 255 : 0)};
  }
  const std::string packed = pdftest::Deflate(rows);
  pdf += "1 0 obj << /Type /XRef /Size " + std::to_string(kEntries) +
         " /W [1 3 1] /Root 65562 0 R /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
         " >>\nstream\n" + packed + "\nendstream endobj\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  ASSERT_LT(pdf.size(), 65536u);
  auto r = Read(pdf);
  TvnPDXRef* xref = r->GetXRef();
  EXPECT_EQ(xkStream, xref->GetKind());
  EXPECT_FALSE(xref->IsRebuilt());
  EXPECT_EQ(xeUnCompressed, xref->GetEntry(65562).GetEntryType());
  TvnPDObjectPtr cat = r->Fetch(65562);
  ASSERT_NE(nullptr, cat);
  EXPECT_TRUE(cat->IsDict("Catalog"));
}

TEST(XRef, StartXrefWithTooManyDigits) {
  // 26 digits after "startxref" do not make a number: the "xref" search in
  // the tail stands in, and the table still reads.
  std::string base = pdftest::BuildPdf({"<< /Pages 2 0 R >>", "11"});
  std::string longNumber = base.substr(0, base.rfind("startxref")) + "startxref\n12345678901234567890123456\n%%EOF\n";
  auto r = Read(longNumber);
  EXPECT_EQ(11, IntOf(*r, 2));
  // A bare file of the same shape, without any table.
  auto r2 = Read("%PDF-1.4\nstartxref\n99999999999999999999999999\n%%EOF\n");
  EXPECT_EQ(nullptr, r2->Fetch(1));
}

namespace {

// A small file whose page is object 700000: a classic table with the
// subsections "0 3" and "700000 2".
std::string SparseFile() {
  std::string pdf = "%PDF-1.4\n";
  size_t o1 = pdf.size();
  pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  size_t o2 = pdf.size();
  pdf += "2 0 obj << /Type /Pages /Kids [700000 0 R] /Count 1 >> endobj\n";
  size_t o3 = pdf.size();
  pdf += "700000 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 700001 0 R >> endobj\n";
  size_t o4 = pdf.size();
  pdf += "700001 0 obj << /Length 0 >>\nstream\n\nendstream endobj\n";
  size_t x = pdf.size();
  pdf += "xref\n0 3\n" + Row(0, 65535, 'f') + Row(o1, 0, 'n') + Row(o2, 0, 'n') + "700000 2\n" + Row(o3, 0, 'n') +
         Row(o4, 0, 'n') + "trailer\n<< /Size 700002 /Root 1 0 R >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

TEST(XRef, SparseObjectNumbers) {
  std::string pdf = SparseFile();
  ASSERT_LT(pdf.size(), 1024u);
  auto r = Read(pdf);
  TvnPDXRef* xref = r->GetXRef();
  EXPECT_EQ(xkClassic, xref->GetKind());
  TvnPDObjectPtr page = r->Fetch(700000);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsDict());
  EXPECT_TRUE(page->IsDict("Page"));
  TvnPDObjectPtr contents = r->Fetch(700001);
  ASSERT_NE(nullptr, contents);
  EXPECT_TRUE(contents->IsStream());
  EXPECT_FALSE(xref->IsRebuilt());
  // The walk over present entries sees the four objects and the free head.
  std::vector<size_t> present;
  for (size_t i = 0; xref->NextEntry(i); ++i) present.push_back(i);
  EXPECT_EQ((std::vector<size_t>{0, 1, 2, 700000, 700001}), present);
  EXPECT_EQ(700002u, xref->GetSize());

  // The same numbers found by the rebuild (no usable table).
  std::string noTable = pdf.substr(0, pdf.find("xref\n"));
  auto r2 = Read(noTable);
  EXPECT_TRUE(r2->GetXRef()->IsRebuilt());
  TvnPDObjectPtr page2 = r2->Fetch(700000);
  ASSERT_NE(nullptr, page2);
  EXPECT_TRUE(page2->IsDict("Page"));
}

namespace {

// The kind of each of the objects 1..ACount, fetched in the given order.
std::vector<std::string> KindsInOrder(const std::string& APdf, const std::vector<uint32_t>& AOrder, uint32_t ACount) {
  auto r = Read(APdf);
  std::vector<std::string> kinds(ACount + 1);
  for (uint32_t n : AOrder) {
    TvnPDObjectPtr o = r->Fetch(n);
    kinds[n] = !o ? "none" : o->IsStream() ? "stream" : o->IsDict() ? "dict" : o->IsInteger() ? "int" : "other";
  }
  return kinds;
}

}  // namespace

TEST(XRef, FetchAfterRebuildDoesNotDependOnOrder) {
  // Objects 1 and 2 plain, 3 and 4 members of the object stream 5 (found
  // through the cross-reference stream 6), object 7 plain but missing from
  // the table, object 8's offset wrong (it points at the file's start).
  std::string pdf = "%PDF-1.5\n";
  size_t o1 = pdf.size();
  pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  size_t o2 = pdf.size();
  pdf += "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
  std::string members = "3 0 4 3 33 44";
  size_t o5 = pdf.size();
  pdf += "5 0 obj << /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(members.size()) + " >>\nstream\n" +
         members + "\nendstream endobj\n";
  pdf += "7 0 obj 77 endobj\n";
  pdf += "8 0 obj 88 endobj\n";
  size_t x = pdf.size();
  auto row = [](int t, size_t f2, int f3) {
    return std::string{static_cast<char>(t), static_cast<char>(f2 >> 8), static_cast<char>(f2 & 255),
                       static_cast<char>(f3)};
  };
  std::string rows = row(0, 0, 255) + row(1, o1, 0) + row(1, o2, 0) + row(2, 5, 0) + row(2, 5, 1) + row(1, o5, 0) +
                     row(1, x, 0) + row(0, 0, 0) + row(1, 0, 0);
  pdf += "6 0 obj << /Type /XRef /Size 9 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
         " >>\nstream\n" + rows + "\nendstream endobj\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";

  const std::vector<std::string> expected = {"", "dict", "dict", "int", "int", "stream", "stream", "int", "int"};
  // Ascending, descending, and the damaged object first: every order gives
  // the same answers.
  EXPECT_EQ(expected, KindsInOrder(pdf, {1, 2, 3, 4, 5, 6, 7, 8}, 8));
  EXPECT_EQ(expected, KindsInOrder(pdf, {8, 7, 6, 5, 4, 3, 2, 1}, 8));
  EXPECT_EQ(expected, KindsInOrder(pdf, {7, 1, 2, 3, 4, 5, 6, 8}, 8));
  EXPECT_EQ(expected, KindsInOrder(pdf, {3, 8, 4, 7, 1, 2, 5, 6}, 8));

  // The object stream's own offset damaged and its members missing from
  // the table: whether the stream or one of its members is read first,
  // both are found.
  std::string moved = pdf;
  const std::string good = row(1, o5, 0);
  moved.replace(moved.find(good), good.size(), row(1, o5 + 1, 0));
  const std::string members34 = row(2, 5, 0) + row(2, 5, 1);
  moved.replace(moved.find(members34), members34.size(), row(0, 0, 0) + row(0, 0, 0));
  EXPECT_EQ(expected, KindsInOrder(moved, {5, 3, 4, 1, 2, 6, 7, 8}, 8));
  EXPECT_EQ(expected, KindsInOrder(moved, {3, 5, 4, 1, 2, 6, 7, 8}, 8));

  // With the cross-reference stream gone, the members of the object stream
  // are found through the stream itself.
  std::string lost = pdf.substr(0, x);
  EXPECT_EQ((std::vector<std::string>{"", "dict", "dict", "int", "int", "stream", "none", "int", "int"}),
            KindsInOrder(lost, {4, 3, 1, 2, 5, 6, 7, 8}, 8));
}

TEST(XRef, CompressedObjectFoundByNumberWhenItsIndexWrapped) {
  // A writer whose index field wrapped (object streams of more than 65,535
  // members) lists the catalog (object 1) at index 0, where object 3 sits:
  // the object is found by its number in the stream's own list. Object 9
  // is in no object stream's list: an error token, so nothing.
  std::string pdf = "%PDF-1.5\n";
  size_t o2 = pdf.size();
  pdf += "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
  const std::string first = "3 0 1 3 ";
  const std::string members = first + "33 << /Type /Catalog /Pages 2 0 R >>";
  size_t o5 = pdf.size();
  pdf += "5 0 obj << /Type /ObjStm /N 2 /First " + std::to_string(first.size()) + " /Length " +
         std::to_string(members.size()) + " >>\nstream\n" + members + "\nendstream endobj\n";
  size_t x = pdf.size();
  auto row = [](int t, size_t f2, int f3) {
    return std::string{static_cast<char>(t), static_cast<char>(f2 >> 8), static_cast<char>(f2 & 255),
                       static_cast<char>(f3)};
  };
  std::string rows = row(0, 0, 255) + row(2, 5, 0) + row(1, o2, 0) + row(2, 5, 0) + row(0, 0, 0) + row(1, o5, 0) +
                     row(1, x, 0) + row(0, 0, 0) + row(0, 0, 0) + row(2, 5, 1);
  pdf += "6 0 obj << /Type /XRef /Size 10 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
         " >>\nstream\n" + rows + "\nendstream endobj\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  auto r = Read(pdf);
  TvnPDObjectPtr catalog = r->Fetch(1);
  ASSERT_NE(nullptr, catalog);
  EXPECT_TRUE(catalog->IsDict("Catalog"));
  EXPECT_EQ(33, IntOf(*r, 3));
  EXPECT_EQ(nullptr, r->Fetch(9));
}
