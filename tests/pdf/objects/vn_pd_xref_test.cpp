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
