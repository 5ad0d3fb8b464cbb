// The document operations that have no effect in this toolkit (watermarks
// and thumbnails through the document, page labels, threads, optional
// content, notes, XMP properties) answer their constants and leave the
// document as it was: a save afterwards writes the same bytes.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace {

// Saves the whole document into a new memory stream and answers its bytes. Both saves in the test
// use the same flags, sfFull | sfKeepModDate, so two results differ only if the document itself
// changed.
std::string Saved(TvnPDDocument& doc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull | sfKeepModDate);
  return out->GetMemStore()->Data();
}

}  // namespace

TEST(DocumentInertOperations, AnswerConstantsAndChangeNothing) {
  // The catalog already holds a PageLabels entry and an empty Threads array, so the label and
  // thread calls meet real entries that they must leave as they are.
  const std::string file = pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> /Threads [] >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
  });
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(file)));
  // The pages are looked up first: a page tree walked writes itself back
  // in its own key order, whatever follows.
  TvnPDPage* page = doc.GetPage(1);
  ASSERT_NE(nullptr, page);
  // These are the reference bytes: every call below must leave a later save identical to this one.
  const std::string before = Saved(doc);

  // A second load of the same file, used only as the source document for ImportNotes.
  TvnPDDocument other;
  other.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(file)));
  TvnPDWatermarkTextParams text;
  text.SourceText = "DRAFT";
  TvnPDAddWatermarkParams params;
  // The watermark, thumbnail and open-action calls answer nothing to check here; the byte
  // comparison at the end shows that they wrote nothing.
  doc.AddWatermarkFromText(text, params);
  doc.AddWatermarkFromPage(page, params);
  doc.AddThumbnails(1, 2, nullptr, TvnPDColorSpaceType::DeviceRGB, 8, 0, "");
  doc.DeleteThumbs(1, 2);
  EXPECT_EQ(nullptr, doc.CreateTextSelect(1, TvnPDRect(0, 0, 100, 100)));
  // The trapped value is not stored: the getter still answers trapUnknown after trapTrue is set.
  doc.SetTrapped(TvnPDTrapped::trapTrue);
  EXPECT_EQ(TvnPDTrapped::trapUnknown, doc.GetTrapped());
  doc.SetOpenAction(nullptr);
  doc.RemoveOpenAction();
  EXPECT_EQ(nullptr, doc.GetOpenAction());

  // The label starts as a sentinel, so the test can tell that GetLabelForPage wrote nothing into
  // it, even though the file has a PageLabels entry.
  std::string label = "kept";
  doc.GetLabelForPage(1, label);
  EXPECT_EQ("kept", label);
  EXPECT_EQ(0, doc.FindPageNumForLabel("i"));
  doc.SetPageLabel(1, nullptr);
  doc.RemovePageLabel(1);
  // Both out-parameters start at -1, so it shows if one is left untouched; only first is checked.
  int32_t first = -1, last = -1;
  EXPECT_EQ(nullptr, doc.GetPageLabel(1, first, last));
  EXPECT_EQ(-1, first);

  doc.AddThread(0, nullptr);
  doc.RemoveThread(0);
  EXPECT_EQ(nullptr, doc.GetThread(0));
  EXPECT_EQ(0, doc.GetNumThreads());

  // All five enumerations share one counter. Each callback would return true to go on, so a final
  // count of zero means no callback ran at all.
  int called = 0;
  doc.EnumOCConfigs([&](TvnPDOCConfig*) { return ++called > 0; });
  doc.EnumOCGs([&](TvnPDOCG*) { return ++called > 0; });
  doc.EnumXObjectResources(1, 2, [&](TvnPDBaseObject*) { return ++called > 0; });
  doc.EnumColorSpaceResources(1, 2, [&](TvnPDBaseObject*) { return ++called > 0; });
  doc.EnumProcSetResources(1, 2, [&](TvnPDBaseObject*) { return ++called > 0; });
  EXPECT_EQ(0, called);
  EXPECT_EQ(0, doc.GetNumOCGs());
  EXPECT_FALSE(doc.HasOC());
  EXPECT_FALSE(doc.FlattenOC(nullptr));
  EXPECT_EQ(nullptr, doc.GetOCConfig());
  EXPECT_EQ(nullptr, doc.GetOCContext());
  EXPECT_TRUE(doc.GetOCGs().empty());
  doc.ReplaceOCG(nullptr, nullptr);

  // Exporting answers no notes, and importing from the other document answers zero notes for both
  // the colour overload and the filter overload.
  EXPECT_EQ(nullptr, doc.ExportNotes());
  EXPECT_EQ(nullptr, doc.ExportSomeNotes({TvnPDAnnotType::annotText}));
  EXPECT_EQ(0, doc.ImportNotes(&other, TvnPDColorValue{}));
  EXPECT_EQ(0, doc.ImportNotes(&other, [](TvnPDDictionary*) { return true; }));

  // The XMP reads answer zero or empty strings, and the setters and MergeXMPKeywords store
  // nothing, so the whole packet still reads as empty afterwards.
  EXPECT_EQ(0, doc.CountXMPMetadataArrayItems("http://purl.org/dc/elements/1.1/", "creator"));
  EXPECT_EQ("", doc.GetXMPMetadataArrayItem("http://purl.org/dc/elements/1.1/", "creator", 0));
  EXPECT_EQ("", doc.GetXMPMetadataProperty("http://ns.adobe.com/pdf/1.3/", "Producer"));
  EXPECT_EQ("", doc.GetMergedXMPKeywords());
  doc.SetXMPMetadataArrayItem("http://purl.org/dc/elements/1.1/", "dc", "creator", 0, "me");
  doc.SetXMPMetadataProperty("http://ns.adobe.com/pdf/1.3/", "pdf", "Producer", "me");
  doc.MergeXMPKeywords();
  EXPECT_EQ("", doc.GetXMPMetadata());

  // The save after every call equals the save made before them, and both pages are still there.
  EXPECT_EQ(before, Saved(doc));
  EXPECT_EQ(2, doc.GetPageCount());
}
