// Merging whole documents into the component: the file list (appended in
// order), the object list (walked from its end, each source in front of
// page 1), status texts and progress, bookmarks, and the sources living
// until the save.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace fs = std::filesystem;

namespace {

// Re-exports the protected PDDoc accessor so the helpers below can read page dictionaries that the
// public interface does not reach.
class TDoc : public TvnCustomPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// Pages tagged APrefix1.., each with an outline item "APrefix n" to it.
std::string Book(const std::string& APrefix, int ACount) {
  // Objects are numbered by position from 1, as the references assume: catalog 1, page tree 2,
  // pages 3 to 2+ACount, the outline root 3+ACount, then one item per page. For ACount 2 that
  // gives pages 3 and 4, root 5, and items 6 and 7.
  const int outlines = 3 + ACount;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines " + std::to_string(outlines) +
                                      " 0 R >>"};
  std::string kids;
  for (int i = 0; i < ACount; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(ACount) +
                    " /MediaBox [0 0 200 300] >>");
  for (int i = 0; i < ACount; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /Tag /" + APrefix + std::to_string(i + 1) + " >>");
  // The first item follows the outline root and the last is first + ACount - 1, which the root's
  // /Last must match.
  const int first = outlines + 1;
  objects.push_back("<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " +
                    std::to_string(first + ACount - 1) + " 0 R /Count " + std::to_string(ACount) + " >>");
  // The items form one flat sibling chain: /Prev appears only from the second item on and /Next
  // only up to the last. Each /Dest fits page object 3 + i, which is page i + 1.
  for (int i = 0; i < ACount; ++i) {
    std::string item = "<< /Title (" + APrefix + " " + std::to_string(i + 1) + ") /Parent " +
                       std::to_string(outlines) + " 0 R /Dest [" + std::to_string(3 + i) + " 0 R /Fit]";
    if (i > 0) item += " /Prev " + std::to_string(first + i - 1) + " 0 R";
    if (i + 1 < ACount) item += " /Next " + std::to_string(first + i + 1) + " 0 R";
    objects.push_back(item + " >>");
  }
  return pdftest::BuildPdf(objects);
}

// Pages are read from 1 to GetPageCount inclusive. A page without a dictionary, or whose /Tag is
// not a name, yields "?", so a lost tag shows up as a mismatch and not as a crash.
std::vector<std::string> Tags(TDoc& ADoc) {
  std::vector<std::string> tags;
  for (int32_t i = 1; i <= ADoc.GetPageCount(); ++i) {
    TvnPDDictionary* d = ADoc.PDDoc()->GetPage(i)->GetDict();
    TvnPDBaseObject* v = d ? d->LookUp("Tag") : nullptr;
    // Drops the first character of the written name, its slash, which leaves for example "A1".
    tags.push_back(v && v->IsName() ? pdftest::Written(*v).substr(1) : "?");
  }
  return tags;
}

// Expands {"A", 2}, {"B", 1} into A1, A2, B1, the same form that Tags returns.
std::vector<std::string> Seq(std::initializer_list<std::pair<const char*, int>> AParts) {
  std::vector<std::string> v;
  for (const auto& [prefix, count] : AParts)
    for (int i = 1; i <= count; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// The outline as "depth title page" lines.
std::vector<std::string> Outline(TvnCustomPDFDocument& ADoc) {
  std::vector<std::string> lines;
  std::vector<TvnBookmarkTreeNode> tree;
  ADoc.GetBookMarks(tree);
  // A std::function is used because the lambda calls itself. Depth 0 is the top level and each
  // child list is one level deeper.
  std::function<void(const std::vector<TvnBookmarkTreeNode>&, int)> walk = [&](const auto& ANodes, int ADepth) {
    for (const TvnBookmarkTreeNode& n : ANodes) {
      // Copies each UTF-16 unit into a char, which is enough for the ASCII titles these tests use.
      std::string title(n.Text.begin(), n.Text.end());
      lines.push_back(std::to_string(ADepth) + " " + title + " " + std::to_string(n.PageNo));
      walk(n.Children, ADepth + 1);
    }
  };
  walk(tree, 0);
  return lines;
}

class ComponentMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the suite from sharing or deleting each other's
    // folder.
    FDir = fs::temp_directory_path() / ("sv_compmerge_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    // a.pdf holds pages A1 and A2 with two outline items, and b.pdf holds B1 to B3 with three.
    FA = Write("a.pdf", Book("A", 2));
    FB = Write("b.pdf", Book("B", 3));
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path Write(const std::string& AName, const std::string& ABytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(FDir / AName, std::ios::binary) << ABytes;
    return FDir / AName;
  }
  void Attach(TvnCustomPDFDocument& ADoc) {
    // Both callbacks append to fixture vectors. Progress is recorded as "operation:current/total",
    // with the operation as its integer value.
    ADoc.OnStatusMessage = [this](TvnCustomPDFDocument*, const std::string& AText) { FStatus.push_back(AText); };
    ADoc.OnOperationProgress = [this](TvnCustomPDFDocument*, TvnOperation AOp, int32_t ACur, int32_t ATotal) {
      FProgress.push_back(std::to_string(int(AOp)) + ":" + std::to_string(ACur) + "/" + std::to_string(ATotal));
    };
  }
  fs::path FDir, FA, FB;
  std::vector<std::string> FStatus, FProgress;
};

}  // namespace

TEST_F(ComponentMerge, FilesIntoAnEmptyComponent) {
  TDoc doc;
  Attach(doc);
  // Files are appended in list order. Each file gives one status text and one progress step, and a
  // summary text follows at the end.
  doc.MergeDocs(std::vector<fs::path>{FA, FB});
  EXPECT_EQ(Seq({{"A", 2}, {"B", 3}}), Tags(doc));
  EXPECT_EQ((std::vector<std::string>{"Merging File: a.pdf", "Merging File: b.pdf", "2 documents merged successfully"}),
            FStatus);
  EXPECT_EQ((std::vector<std::string>{"0:1/2", "0:2/2"}), FProgress);
  // No outline option: only the first file's own outline (it was loaded).
  EXPECT_EQ((std::vector<std::string>{"0 A 1 1", "0 A 2 2"}), Outline(doc));
}

// Files go after the pages that are already loaded, so C1 stays first.
TEST_F(ComponentMerge, FilesAfterTheLoadedDocument) {
  TDoc doc;
  ASSERT_TRUE(doc.LoadFromStream(Book("C", 1), ""));
  doc.MergeDocs(std::vector<fs::path>{FA, FB});
  EXPECT_EQ(Seq({{"C", 1}, {"A", 2}, {"B", 3}}), Tags(doc));
}

TEST_F(ComponentMerge, ObjectListPutsEachSourceInFront) {
  const std::string a = Book("A", 2), b = Book("B", 3), c = Book("C", 1);
  {
    TDoc doc;
    Attach(doc);
    // The object list is walked from its end and each source is put in front of page 1. So b goes
    // in first and a then goes in front of it, which gives list order again. Progress reports 1/2
    // for both items.
    doc.MergeDocs(std::vector<TvnMergeItem>{a, b});
    EXPECT_EQ(Seq({{"A", 2}, {"B", 3}}), Tags(doc));
    EXPECT_EQ((std::vector<std::string>{"0:1/2", "0:1/2"}), FProgress);
    EXPECT_EQ("2 documents merged successfully", FStatus.back());
  }
  {
    TDoc doc;
    // Against a loaded document, the same insertion puts A1 and A2 before C's only page.
    ASSERT_TRUE(doc.LoadFromStream(c, ""));
    doc.MergeDocs(std::vector<TvnMergeItem>{a});
    EXPECT_EQ(Seq({{"A", 2}, {"C", 1}}), Tags(doc));
  }
  {
    // Other components lend their pages; unknown items are skipped.
    TDoc other;
    ASSERT_TRUE(other.LoadFromStream(b, ""));
    TDoc doc;
    // The empty item is skipped without error, and lending pages leaves other with its own three
    // pages.
    doc.MergeDocs(std::vector<TvnMergeItem>{a, std::monostate{}, &other});
    EXPECT_EQ(Seq({{"A", 2}, {"B", 3}}), Tags(doc));
    EXPECT_EQ(3, other.GetPageCount());
    TDoc doc2;
    // Reversing the list reverses the result, so the lent component's pages come first.
    doc2.MergeDocs(std::vector<TvnMergeItem>{&other, a});
    EXPECT_EQ(Seq({{"B", 3}, {"A", 2}}), Tags(doc2));
    // The merged documents are saved whole.
    doc2.SaveToFile(FDir / "lent.pdf", false, false);
    // Reloading the saved file checks that lent pages are written whole, not as references into
    // other.
    TDoc back;
    ASSERT_TRUE(back.LoadFromFile(FDir / "lent.pdf", ""));
    EXPECT_EQ(Seq({{"B", 3}, {"A", 2}}), Tags(back));
  }
}

TEST_F(ComponentMerge, SourcesLiveUntilTheSave) {
  TDoc doc;
  doc.MergeDocs(std::vector<fs::path>{FA, FB});
  // Deleting b.pdf between the merge and the save must not lose its pages, so each source has to
  // stay usable until the save writes it.
  fs::remove(FB);
  doc.SaveToFile(FDir / "out.pdf", false, false);
  TDoc back;
  ASSERT_TRUE(back.LoadFromFile(FDir / "out.pdf", ""));
  EXPECT_EQ(Seq({{"A", 2}, {"B", 3}}), Tags(back));
}

TEST_F(ComponentMerge, ALoadErrorStopsTheMergeWithoutTheFinalText) {
  // bad.pdf sits third, after two good files and before a fourth.
  const fs::path bad = Write("bad.pdf", "not a pdf");
  TDoc doc;
  Attach(doc);
  EXPECT_ANY_THROW(doc.MergeDocs(std::vector<fs::path>{FA, FB, bad, FA}));
  // The pages merged before the failing file remain, and the fourth file is never appended. The
  // last status text is not the summary.
  EXPECT_EQ(Seq({{"A", 2}, {"B", 3}}), Tags(doc));
  EXPECT_NE("3 documents merged successfully", FStatus.back());
}

TEST_F(ComponentMerge, OutlinesAtTheTopOrUnderAGroupItem) {
  {
    TDoc doc;
    // With outlines included, each file's items are appended at the top level, with page numbers
    // shifted by the pages before it. C takes page 1, so A 1 points at page 2 and B 1 at page 4.
    doc.SetMergeOptions(moIncludeOutlines);
    ASSERT_TRUE(doc.LoadFromStream(Book("C", 1), ""));
    doc.MergeDocs(std::vector<fs::path>{FA, FB});
    EXPECT_EQ((std::vector<std::string>{"0 C 1 1", "0 A 1 2", "0 A 2 3", "0 B 1 4", "0 B 2 5", "0 B 3 6"}),
              Outline(doc));
  }
  {
    TDoc doc;
    doc.SetMergeOptions(moIncludeOutlines);
    std::vector<std::string> names;
    // The handler is called once per merged file, before that file's items go in. Renaming ATitle
    // creates a group item that holds the file's items as its children.
    doc.OnBookmarkMerge = [&](TvnCustomPDFDocument*, std::string& AFile, std::u16string& ATitle,
                              TvnPDFAction*& AAction, TvnBookmarkAttribute*&) {
      names.push_back(fs::path(AFile).filename().string());
      // names already holds the current file, so the first call gives "Group 1" and the second
      // gives "Group 2".
      ATitle = u"Group " + std::u16string(1, char16_t('0' + names.size()));
      EXPECT_NE(nullptr, AAction);
    };
    ASSERT_TRUE(doc.LoadFromStream(Book("C", 1), ""));
    doc.MergeDocs(std::vector<fs::path>{FA, FB});
    EXPECT_EQ((std::vector<std::string>{"a.pdf", "b.pdf"}), names);
    // The expected lines show each group item on page 1, while its children keep the shifted
    // pages.
    EXPECT_EQ((std::vector<std::string>{"0 C 1 1", "0 Group 1 1", "1 A 1 2", "1 A 2 3", "0 Group 2 1", "1 B 1 4",
                                        "1 B 2 5", "1 B 3 6"}),
              Outline(doc));
  }
  {
    // The object list: each source's bookmarks open its own pages.
    TDoc doc;
    doc.SetMergeOptions(moIncludeOutlines);
    // From the object list, each source's bookmarks still open that source's pages. The outline is
    // sorted before comparing, so only the set of lines is checked.
    doc.MergeDocs(std::vector<TvnMergeItem>{Book("A", 2), Book("B", 3), Book("C", 1)});
    EXPECT_EQ(Seq({{"A", 2}, {"B", 3}, {"C", 1}}), Tags(doc));
    std::vector<std::string> outline = Outline(doc);
    std::sort(outline.begin(), outline.end());
    EXPECT_EQ((std::vector<std::string>{"0 A 1 1", "0 A 2 2", "0 B 1 3", "0 B 2 4", "0 B 3 5", "0 C 1 6"}), outline);
  }
}

TEST_F(ComponentMerge, FormFieldOptionsChangeNothing) {
  std::vector<std::string> results;
  // The three runs differ only in their options. The sources contain no form fields, so page tags
  // and outline lines must match in all three runs.
  for (TvnMergeOptions options : {0u, unsigned(moIncludeFormFields), unsigned(moRenameLikeNameFields)}) {
    TDoc doc;
    doc.SetMergeOptions(options);
    doc.MergeDocs(std::vector<fs::path>{FA, FB});
    std::string summary;
    for (const std::string& t : Tags(doc)) summary += t + " ";
    for (const std::string& l : Outline(doc)) summary += l + ";";
    results.push_back(summary);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}
