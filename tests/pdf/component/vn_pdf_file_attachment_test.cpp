// The component's file-attachment description, custom information entry
// and page/document action holders.
#include "pdf/component/vn_pdf_file_attachment.h"

#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "pdf/objects/vn_base_stream.h"
#include "tests/pdf/annotations/annot_test_util.h"

using annottest::Make;

namespace {

// Object 5: a file reference embedding object 6, a stream of ABytes.
std::vector<std::string> Embedded(const std::string& ABytes) {
  // The stream's /Length is computed from ABytes, so the parser reads exactly those bytes. For
  // example, "attached bytes" gives /Length 14. That is the count SaveToStream returns in
  // OverAPageAnnotation.
  return {"<< /Type /Filespec /F (dir/a.txt) /EF << /F 6 0 R >> >>",
          "<< /Length " + std::to_string(ABytes.size()) + " >>\nstream\n" + ABytes + "\nendstream"};
}

}  // namespace

// A default-constructed description makes and owns its own model annotation, so AnnotIsExternal is
// false and every getter below reads that fresh model.
TEST(PDFFileAttachment, NewDescriptionReadsItsModelAnnotation) {
  TvnPDFFileAttachment fa;
  // ASSERT rather than EXPECT, because every later call goes through this annotation and would
  // fail on a null one.
  ASSERT_NE(nullptr, fa.Annot());
  EXPECT_FALSE(fa.AnnotIsExternal());
  EXPECT_EQ(vnExPDFDoc::annotFileAttachment, fa.GetAnnotType());
  // The model's own icon for a new attachment, not a value kept aside.
  EXPECT_EQ(vnExPDFDoc::faPushPin, fa.GetFileAttachmentIcon());
  EXPECT_EQ(TColor(0x0000FF), fa.GetIconColor());  // the model's red

  struct TColorCase {
    TColor Written;
    TColor Read;
  };
  // Bytes in, bytes out; a system colour's high byte is not resolved, only
  // its three low bytes reach the model.
  const TColorCase kColors[] = {
      {0x0000FF, 0x0000FF}, {0x00FF00, 0x00FF00}, {0xFF0000, 0xFF0000},
      {0x123456, 0x123456}, {0x000000, 0x000000}, {0x8000000F, 0x00000F},
  };
  // SCOPED_TRACE prints the written colour on failure, so a failing case among the six can be told
  // apart.
  for (const TColorCase& c : kColors) {
    SCOPED_TRACE(c.Written);
    fa.SetIconColor(c.Written);
    EXPECT_EQ(c.Read, fa.GetIconColor());
  }

  // Each of the four named icons must round-trip through the model unchanged.
  for (auto icon : {vnExPDFDoc::faGraph, vnExPDFDoc::faPaperclip, vnExPDFDoc::faPushPin, vnExPDFDoc::faTag}) {
    fa.SetFileAttachmentIcon(icon);
    EXPECT_EQ(icon, fa.GetFileAttachmentIcon());
  }
  // Outside the enumeration: nothing is written.
  fa.SetFileAttachmentIcon(static_cast<vnExPDFDoc::TvnFileAttachmentIcon>(9));
  // faTag is the last value the loop wrote. Still reading it after the write of 9 shows the
  // out-of-range value was dropped, not clamped or stored.
  EXPECT_EQ(vnExPDFDoc::faTag, fa.GetFileAttachmentIcon());

  // These accented letters lie inside Windows-1252, so unlike the attachment name below they
  // survive the round trip.
  fa.SetFileName(u"report \u00E9t\u00E9.txt");
  EXPECT_EQ(u"report \u00E9t\u00E9.txt", fa.GetFileName());
  // Outside Windows-1252 the model holds "?".
  fa.SetAttachmentName(u"\u4E2D.bin");
  EXPECT_EQ(u"?.bin", fa.GetAttachmentName());
  fa.SetContents(u"note");
  EXPECT_EQ(u"note", fa.GetContents());
}

// The description wraps an annotation it did not create. Its file name comes through /FS to object
// 5, and its bytes come from the embedded stream object 6.
TEST(PDFFileAttachment, OverAPageAnnotation) {
  auto m = Make("<< /Type /Annot /Subtype /FileAttachment /Rect [10 20 30 40] /FS 5 0 R /Name /Tag /C [0 0 1] >>",
                true, Embedded("attached bytes"));
  {
    // The block ends right after the writes, so the checks after it run once the description is
    // destroyed.
    TvnPDFFileAttachment fa(m.Get());
    EXPECT_TRUE(fa.AnnotIsExternal());
    EXPECT_EQ(u"dir/a.txt", fa.GetFileName());
    EXPECT_EQ(vnExPDFDoc::faTag, fa.GetFileAttachmentIcon());
    // The colour array maps red, green and blue to the low, middle and high byte. So [0 0 1] reads
    // as 0xFF0000, consistent with 0x0000FF being red.
    EXPECT_EQ(TColor(0xFF0000), fa.GetIconColor());
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    EXPECT_EQ(14u, fa.SaveToStream(out.get()));
    EXPECT_EQ("attached bytes", out->GetMemStore()->Data());

    // Writes reach the dictionary at once.
    fa.SetFileAttachmentIcon(vnExPDFDoc::faGraph);
    // 0x00FF00 is the same in either byte order and is stored as the array [ 0 1 0 ] checked
    // below.
    fa.SetIconColor(0x00FF00);
  }
  // The description never frees the page's annotation.
  ASSERT_NE(nullptr, m.Get());
  // Entry reads the raw dictionary after the description is gone, proving the setters wrote
  // through and nothing was kept aside.
  EXPECT_EQ("/Graph", m.Entry("Name"));
  EXPECT_EQ("[ 0 1 0 ]", m.Entry("C"));
}

TEST(PDFFileAttachment, UnicodeTextStringsReadAsText) {
  // Literal strings holding UTF-16BE after FE FF.
  auto m = Make("<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] /Contents (\\376\\377N-\\000A) "
                "/FS << /F (\\376\\377\\000\\351\\000.\\000t) >> >>");
  TvnPDFFileAttachment fa(m.Get());
  EXPECT_EQ(u"\u4E2DA", fa.GetContents());
  EXPECT_EQ(u"\u00E9.t", fa.GetFileName());
  // Bytes without the mark are PDFDocEncoding (0x80 the bullet, 0xA0 the
  // euro sign).
  auto plain = Make("<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] /Contents <80A0FE> >>");
  // A temporary description is built and read in one expression; the bytes carry no FE FF mark.
  EXPECT_EQ(u"\u2022\u20AC\u00FE", TvnPDFFileAttachment(plain.Get()).GetContents());
}

TEST(PDFFileAttachment, WithoutAModelAttachmentNothingHappens) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create("keep");
  // With no model annotation, getters return empty or zero and setters change nothing.
  TvnPDFFileAttachment none(nullptr);
  // Zero bytes are reported, and the stream's "keep" content stays untouched, as checked at the
  // end.
  EXPECT_EQ(0u, none.SaveToStream(out.get()));
  EXPECT_EQ(u"", none.GetFileName());
  none.SetFileName(u"x");
  none.SetIconColor(0xFF);
  EXPECT_EQ(TColor(0), none.GetIconColor());

  // Over an annotation of another kind: reads empty, writes nothing.
  auto m = Make("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>");
  // A /Text annotation is not a file attachment, so the description treats it like a missing one.
  TvnPDFFileAttachment other(m.Get());
  other.SetFileName(u"x.txt");
  other.SetFileAttachmentIcon(vnExPDFDoc::faTag);
  EXPECT_EQ(u"", other.GetFileName());
  // Entry returns "" for an absent key, so the setters above added neither /FS nor /Name.
  EXPECT_EQ("", m.Entry("FS"));
  EXPECT_EQ("", m.Entry("Name"));
  EXPECT_EQ(0u, other.SaveToStream(out.get()));
  EXPECT_EQ("keep", out->GetMemStore()->Data());
  // A null output stream also yields 0 rather than a write.
  EXPECT_EQ(0u, none.SaveToStream(nullptr));
}

TEST(CustomPDFInfo, KeepsItsSchemaAndValues) {
  const vnExPDFDoc::TvnCustomInfoSchema kSchemas[] = {vnExPDFDoc::scAdobePDF,   vnExPDFDoc::scBasic,
                                                      vnExPDFDoc::scDublinCore, vnExPDFDoc::scJobTicket,
                                                      vnExPDFDoc::scRightsManagement, vnExPDFDoc::scPagedText};
  // Each of the six schema values passed to the constructor is reported back unchanged.
  for (auto schema : kSchemas) {
    TvnCustomPDFInfo info(schema);
    EXPECT_EQ(schema, info.GetSchema());
  }
  TvnCustomPDFInfo info;
  // The default constructor picks scAdobePDF.
  EXPECT_EQ(vnExPDFDoc::scAdobePDF, info.GetSchema());
  info.SetSchema(vnExPDFDoc::scDublinCore);
  info.SetURI(u"http://purl.org/dc/elements/1.1/");
  info.SetName(u"source");
  info.SetValue(u"scan \u00E9");
  EXPECT_EQ(vnExPDFDoc::scDublinCore, info.GetSchema());
  EXPECT_EQ(u"http://purl.org/dc/elements/1.1/", info.GetURI());
  EXPECT_EQ(u"source", info.GetName());
  EXPECT_EQ(u"scan \u00E9", info.GetValue());
}

TEST(LevelActions, DocumentTriggerIsIndependentOfThePageTrigger) {
  TvnPDFURIAction uri;
  TvnPDFJavaScriptAction js;
  {
    // Scoped so both holders are destroyed before the actions are used again below.
    TvnPDFDocumentLevelAction doc;
    EXPECT_EQ(nullptr, doc.GetOpenAction());
    EXPECT_EQ(nullptr, doc.GetAdditionalAction());
    doc.SetOpenAction(&uri);
    doc.SetAdditionalAction(&js);
    doc.SetTriggerType(vnExPDFDoc::aatAfterDocPrint);
    // Qualifying with the base class calls the page-level setter, which the document-level
    // SetTriggerType hides. The two triggers are kept apart.
    doc.TvnPDFPageLevelAction::SetTriggerType(vnExPDFDoc::aatAfterPageClose);
    EXPECT_EQ(vnExPDFDoc::aatAfterDocPrint, doc.GetTriggerType());
    EXPECT_EQ(vnExPDFDoc::aatAfterPageClose, doc.TvnPDFPageLevelAction::GetTriggerType());
    doc.SetTriggerType(vnExPDFDoc::aatBeforeDocOpen);
    // Rewriting the document trigger leaves the page trigger as it was.
    EXPECT_EQ(vnExPDFDoc::aatAfterPageClose, doc.TvnPDFPageLevelAction::GetTriggerType());
    EXPECT_EQ(&uri, doc.GetOpenAction());
    EXPECT_EQ(&js, doc.GetAdditionalAction());

    TvnPDFPageLevelAction page;
    // A page-level holder starts on aatBeforePageOpen.
    EXPECT_EQ(vnExPDFDoc::aatBeforePageOpen, page.GetTriggerType());
    page.SetAdditionalAction(&uri);
    EXPECT_EQ(&uri, page.GetAdditionalAction());
  }
  // The holders freed nothing: the actions are still the caller's.
  uri.SetURI(u"https://example.org");
  // The holders only pointed at uri and js, so the stack objects are still usable after the
  // holders are gone.
  EXPECT_EQ(u"https://example.org", uri.GetURI());
}
