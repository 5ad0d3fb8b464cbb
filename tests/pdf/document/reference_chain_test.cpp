// Long chains of references through the document writer and the page copy:
// bookmarks linked by /Next, actions linked by /Next. Valid files of any
// chain length are saved and copied whole; a cycle is written once; only
// arrays nested inside one object keep a bound.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/pdf/command_support.h"
#include "tests/pdf/document/document_test_util.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace {

// Far beyond the old bound of 3,000 nested writes, and beyond what the stack
// would hold by recursion.
constexpr int kChain = 20'000;

// One page with AItems sibling bookmarks linked by /Next and /Prev
// (objects 5 ..), each going to the page.
std::string BookmarkChain(int AItems) {
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Outlines /First 5 0 R /Last " + std::to_string(4 + AItems) + " 0 R /Count " +
          std::to_string(AItems) + " >>"};
  for (int i = 0; i < AItems; ++i) {
    const int n = 5 + i;
    std::string item = "<< /Title (B" + std::to_string(i) + ") /Parent 4 0 R /Dest [3 0 R /Fit]";
    if (i > 0) item += " /Prev " + std::to_string(n - 1) + " 0 R";
    if (i + 1 < AItems) item += " /Next " + std::to_string(n + 1) + " 0 R";
    o.push_back(item + " >>");
  }
  return pdftest::BuildPdf(o);
}

TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

std::string TitleOf(TvnPDDictionary* AItem) {
  TvnPDBaseObject* t = AItem ? AItem->LookUp("Title") : nullptr;
  return t && t->IsString() ? static_cast<TvnPDString*>(t)->GetString() : std::string();
}

// The titles of the outline's first level, read back from the file.
std::vector<std::string> OutlineTitles(const std::string& APdf) {
  auto doc = documenttest::Load(APdf);
  TvnPDDictionary* outlines = DictOf(doc->GetBaseDoc()->GetDocRoot()->LookUp("Outlines"));
  std::vector<std::string> titles;
  for (TvnPDDictionary* item = outlines ? DictOf(outlines->LookUp("First")) : nullptr;
       item && titles.size() <= size_t(kChain); item = DictOf(item->LookUp("Next")))
    titles.push_back(TitleOf(item));
  return titles;
}

std::string Saved(TvnPDDocument& ADoc, uint32_t AFlags) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveDocument(RefPtr<TvnBaseStream>(out), AFlags);
  return out->GetMemStore()->Data();
}

}  // namespace

TEST(ReferenceChain, BookmarksLinkedByNextSaveWhole) {
  const std::string pdf = BookmarkChain(kChain);
  for (const uint32_t flags : {uint32_t(sfFull), uint32_t(sfIncremental)}) {
    SCOPED_TRACE(flags == sfFull ? "full save" : "incremental save");
    auto doc = documenttest::Load(pdf);
    // The last bookmark changed: an incremental save writes it and every
    // bookmark before it again (each names the next one).
    DictOf(doc->GetBaseDoc()->GetObject(4 + kChain))->SetIsChanged(true);
    const std::string saved = Saved(*doc, flags);
    const std::vector<std::string> titles = OutlineTitles(saved);
    ASSERT_EQ(titles.size(), size_t(kChain));
    EXPECT_EQ(titles.front(), "B0");
    EXPECT_EQ(titles.back(), "B" + std::to_string(kChain - 1));
  }
}

TEST(ReferenceChain, EveryWritingCommandSavesALongChain) {
  filters_test::TempDir dir;
  const std::filesystem::path in = dir.Path() / "chain.pdf";
  filters_test::WriteFile(in, BookmarkChain(kChain));
  const bool qpdf = pdftest::HaveTool("qpdf");
  struct TCase {
    const char* Name;
    std::string Args;  // after IN OUT
  };
  const TCase cases[] = {{"save", ""}, {"copy", "--changes"}, {"watermark", "--range 1 --text X"}, {"flatten", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path out = dir.Path() / (std::string(c.Name) + ".pdf");
    const pdftest::CommandOutput run =
        pdftest::RunShell(pdftest::ShellQuoted(pdftest::Probe().string()) + " " + c.Name + " " +
                          pdftest::ShellQuoted(in.string()) + " " + pdftest::ShellQuoted(out.string()) + " " + c.Args +
                          " 2>&1");
    ASSERT_EQ(run.Status, 0) << run.Out;
    if (qpdf) EXPECT_EQ(pdftest::RunShell("qpdf --check " + pdftest::ShellQuoted(out.string())).Status, 0);
    const std::vector<std::string> titles = OutlineTitles(filters_test::ReadFile(out));
    ASSERT_EQ(titles.size(), size_t(kChain));
    EXPECT_EQ(titles.back(), "B" + std::to_string(kChain - 1));
  }
}

TEST(ReferenceChain, ACycleOfReferencesIsWrittenOnce) {
  // Two bookmarks that name each other as /Next (and /Prev): each object
  // goes out once, and the references still meet.
  auto doc = documenttest::Load(pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
      "<< /Title (A) /Parent 4 0 R /Next 6 0 R /Prev 6 0 R >>",
      "<< /Title (B) /Parent 4 0 R /Next 5 0 R /Prev 5 0 R >>",
  }));
  const std::string saved = documenttest::Saved(*doc);
  size_t objects = 0;
  for (size_t at = saved.find(" obj\r\n"); at != std::string::npos; at = saved.find(" obj\r\n", at + 1)) ++objects;
  EXPECT_EQ(objects, 7u);  // six objects and the document information
  auto again = documenttest::Load(saved);
  TvnPDDictionary* outlines = DictOf(again->GetBaseDoc()->GetDocRoot()->LookUp("Outlines"));
  TvnPDDictionary* a = DictOf(outlines->LookUp("First"));
  TvnPDDictionary* b = DictOf(a->LookUp("Next"));
  EXPECT_EQ(TitleOf(a), "A");
  EXPECT_EQ(TitleOf(b), "B");
  EXPECT_EQ(DictOf(b->LookUp("Next")), a);
}

TEST(ReferenceChain, ArraysNestedTooDeepInOneObjectAreRefused) {
  // Made by code (the parser nests no deeper than 64): the writer follows
  // this nesting by recursion, and refuses it past its bound instead of
  // running the stack out.
  auto doc = documenttest::Load(BookmarkChain(1));
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  auto deep = std::make_unique<TvnPDArray>(base);
  for (int i = 0; i < 5'000; ++i) {
    auto outer = std::make_unique<TvnPDArray>(base);
    outer->Add(std::move(deep));
    deep = std::move(outer);
  }
  base->GetDocRoot()->Add("Deep", std::move(deep));
  try {
    documenttest::Saved(*doc);
    FAIL() << "saved";
  } catch (const PDBaseExceptions::ExInvalidObject& e) {
    EXPECT_NE(std::string(e.what()).find("nested too deep"), std::string::npos) << e.what();
  }
}

TEST(ReferenceChain, PageCopyTakesAChainOfActionsWhole) {
  // A link whose action names the next one, 2,000 times: far more than the
  // nesting of arrays and dictionaries a copy allows inside one object.
  constexpr int kActions = 2'000;
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 100 100] /A 5 0 R >>"};
  for (int i = 0; i < kActions; ++i) {
    std::string action = "<< /S /URI /URI (http://example.org/" + std::to_string(i) + ")";
    if (i + 1 < kActions) action += " /Next " + std::to_string(6 + i) + " 0 R";
    o.push_back(action + " >>");
  }
  auto source = documenttest::Load(pdftest::BuildPdf(o));
  auto doc = documenttest::Load(BookmarkChain(1));
  doc->InsertPages(1, source.get(), 1, 1, InsertAll);
  // Counted in the copy, and again in the file it saves.
  auto count = [](TvnPDDocument& ADoc) {
    auto* annots = static_cast<TvnPDArray*>(ADoc.GetPage(2)->GetDict()->LookUp("Annots"));
    TvnPDDictionary* link = annots ? DictOf(annots->Get(0)) : nullptr;
    std::string last;
    int n = 0;
    for (TvnPDDictionary* a = link ? DictOf(link->LookUp("A")) : nullptr; a && n <= kActions;
         a = DictOf(a->LookUp("Next"))) {
      TvnPDBaseObject* uri = a->LookUp("URI");
      if (!uri || !uri->IsString()) break;
      ++n;
      last = static_cast<TvnPDString*>(uri)->GetString();
    }
    return std::make_pair(n, last);
  };
  const std::string last = "http://example.org/" + std::to_string(kActions - 1);
  EXPECT_EQ(count(*doc), std::make_pair(kActions, last));
  auto again = documenttest::Load(documenttest::Saved(*doc));
  EXPECT_EQ(count(*again), std::make_pair(kActions, last));
}
