/*
 * Checks destinations and file specifications. A TvnPDDestination is built either from an explicit
 * destination array, resolving its page through a model document, or from a page, view and
 * rectangle given directly. The fake document returns its one page only for an indirect reference
 * to object 7 and counts each lookup. TvnPDFileSpec reads and writes the file name, description,
 * flags, file system and embedded file stream of a string or dictionary. Names are converted
 * between PDF text-string encodings and the model's code page.
 */
#include <string>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_file_reference.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"

namespace {

// A document with one page, found by the object number 7.
class TFakeDoc : public TvnObject, public TvnPDModelDocument {
 public:
  // Counts every call, so a case can show that the document was never asked.
  TvnObject* GetPageByIndRef(const TvnPDBaseObject* ARef) override {
    ++Lookups;
    // A direct number or any other object number gives no page.
    return ARef && ARef->IsIndirectRef() && ARef->GetObjNumber() == 7 ? &Page : nullptr;
  }
  TvnPDBaseDoc* GetBaseDoc() const override { return nullptr; }
  TvnObject Page;
  int Lookups = 0;
};

void ExpectRect(const TvnPDRect& R, double L, double T, double Ri, double B) {
  EXPECT_EQ(R.Left(), L);
  EXPECT_EQ(R.Top(), T);
  EXPECT_EQ(R.Right(), Ri);
  EXPECT_EQ(R.Bottom(), B);
}

TEST(PDDestination, ViewsFromArrays) {
  const struct {
    const char* Array;
    TvnPageDisplayOptions View;
    double L, T, R, B;
  } kCases[] = {
      {"[7 0 R /XYZ 100 700 0]", TvnPageDisplayOptions::FitZoom, 100, 700, 0, 0},
      {"[7 0 R /XYZ null null null]", TvnPageDisplayOptions::FitZoom, 0, 0, 0, 0},
      {"[7 0 R /XYZ 72 720 1.5]", TvnPageDisplayOptions::FitZoom, 72, 720, 1.5, 0},
      {"[7 0 R /FitH 500]", TvnPageDisplayOptions::FitHeight, 0, 500, 0, 0},
      {"[7 0 R /FitV 30]", TvnPageDisplayOptions::FitWidth, 30, 0, 0, 0},
      {"[7 0 R /FitR 10 20 300 400]", TvnPageDisplayOptions::FitRect, 10, 20, 300, 400},
      {"[7 0 R /Fit]", TvnPageDisplayOptions::FitAll, 0, 0, 0, 0},
      {"[7 0 R /FitB]", TvnPageDisplayOptions::FitBoundingBox, 0, 0, 0, 0},
      {"[7 0 R /FitBH 9]", TvnPageDisplayOptions::FitBoundingBoxHeight, 0, 9, 0, 0},
      {"[7 0 R /FitBV 8]", TvnPageDisplayOptions::FitBoundingBoxWidth, 8, 0, 0, 0},
      // No view known: the rectangle stays unset.
      {"[7 0 R /Zoom 1 2 3]", TvnPageDisplayOptions::None, -1, -1, -1, -1},
      {"[7 0 R (XYZ) 1 2 3]", TvnPageDisplayOptions::None, -1, -1, -1, -1},
      {"[]", TvnPageDisplayOptions::None, -1, -1, -1, -1},
  };
  TFakeDoc doc;
  for (const auto& c : kCases) {
    auto a = ParseObject(c.Array);
    TvnPDDestination d(&doc, nullptr, a.get());
    EXPECT_EQ(d.GetDisplayOptions(), c.View) << c.Array;
    ExpectRect(*d.GetRect(), c.L, c.T, c.R, c.B);
    // The empty array has no page element, so its page is not checked.
    if (std::string(c.Array) != "[]") {
      EXPECT_EQ(d.GetPage(), &doc.Page) << c.Array;
    }
  }
}

TEST(PDDestination, PagesAndKeptValues) {
  TFakeDoc doc;
  auto other = ParseObject("[8 0 R /Fit]");
  TvnPDDestination missing(&doc, nullptr, other.get());
  EXPECT_EQ(missing.GetPage(), nullptr);
  // A plain number in place of the page reference gives no page.
  auto number = ParseObject("[3 /Fit]");
  TvnPDDestination byNumber(&doc, nullptr, number.get());
  EXPECT_EQ(byNumber.GetPage(), nullptr);
  auto empty = ParseObject("[]");
  TvnPDDestination none(&doc, nullptr, empty.get());
  const int before = doc.Lookups;
  EXPECT_EQ(none.GetPage(), nullptr);
  EXPECT_EQ(doc.Lookups, before);  // no element 0: the document is not asked

  auto xyz = ParseObject("[7 0 R /XYZ 1 2 3]");
  TvnPDDestination d(&doc, nullptr, xyz.get());
  // SetDisplayOptions overrides the view parsed from the array.
  d.SetDisplayOptions(TvnPageDisplayOptions::FitWidth);
  EXPECT_EQ(d.GetDisplayOptions(), TvnPageDisplayOptions::FitWidth);
  // Without a document the page cannot be resolved.
  TvnPDDestination noDoc(nullptr, nullptr, xyz.get());
  EXPECT_EQ(noDoc.GetPage(), nullptr);

  TvnObject page;
  // A null rectangle leaves every field at -1, the same unset value as the default constructor.
  TvnPDDestination made(nullptr, &page, TvnPageDisplayOptions::FitAll, nullptr);
  EXPECT_EQ(made.GetPage(), &page);
  ExpectRect(*made.GetRect(), -1, -1, -1, -1);
  TvnPDRect r(1, 2, 3, 4);
  TvnPDDestination withRect(nullptr, &page, TvnPageDisplayOptions::FitRect, &r);
  ExpectRect(*withRect.GetRect(), 1, 2, 3, 4);
  TvnPDDestination blank;
  EXPECT_EQ(blank.GetPage(), nullptr);
  EXPECT_EQ(blank.GetDisplayOptions(), TvnPageDisplayOptions::None);
  ExpectRect(*blank.GetRect(), -1, -1, -1, -1);
}

TEST(PDFileSpec, StringsDictionariesAndEmbeddedFiles) {
  auto s = ParseObject("(doc.pdf)");
  TvnPDFileSpec str(s.get());
  EXPECT_EQ(str.GetFileName(), "doc.pdf");
  EXPECT_FALSE(str.GetIsEmbedded());
  EXPECT_EQ(str.GetEmbeddedFileStream(), nullptr);
  // The name stays on the spec only; the underlying string object keeps its bytes.
  str.SetFileName("other.pdf");  // a string base object stays unchanged
  EXPECT_EQ(static_cast<TvnPDString*>(s.get())->GetString(), "doc.pdf");

  TGraphicsTestPdf pdf({
      "<< /Type /Filespec /F (a.txt) /Desc <48656C6C6F> /V true /FS /URL /EF << /F 4 0 R >> >>",  // 3
      TGraphicsTestPdf::Stream("/Type /EmbeddedFile", "hello"),                                  // 4
      "<< /Type /Filespec /EF << /F 3 0 R >> >>",                                                // 5
      "<< /Type /Filespec >>",                                                                   // 6
  });
  // /Desc is a hex string, /V sets the volatile flag, /FS /URL maps to fsURL, and /EF /F points to
  // object 4.
  TvnPDFileSpec dict(pdf.Obj(3));
  EXPECT_EQ(dict.GetFileName(), "a.txt");
  EXPECT_EQ(dict.GetDescription(), "Hello");
  EXPECT_TRUE(dict.GetIsVolatile());
  EXPECT_EQ(dict.GetFileSystem(), fsURL);
  EXPECT_TRUE(dict.GetIsEmbedded());
  TvnStream* data = dict.GetEmbeddedFileStream();
  ASSERT_NE(data, nullptr);
  // Reset puts the stream at its start so that ReadAll returns the whole body.
  data->Reset();
  std::string text;
  data->ReadAll(text);
  EXPECT_EQ(text, "hello");

  // /EF alone marks the spec as embedded, but /F there points to a dictionary, so no stream comes
  // back.
  TvnPDFileSpec notStream(pdf.Obj(5));
  EXPECT_TRUE(notStream.GetIsEmbedded());
  EXPECT_EQ(notStream.GetEmbeddedFileStream(), nullptr);

  TvnPDFileSpec bare(pdf.Obj(6));
  EXPECT_EQ(bare.GetFileName(), "");
  // Setting a name on a dictionary without /F adds the entry.
  bare.SetFileName("b.txt");
  auto* d = static_cast<TvnPDDictionary*>(pdf.Obj(6));
  ASSERT_NE(d->LookUp("F"), nullptr);
  EXPECT_TRUE(static_cast<TvnPDString*>(d->LookUp("F"))->IsHexString());  // a UTF-16BE text string
  EXPECT_EQ(static_cast<TvnPDString*>(d->LookUp("F"))->GetHexToString(),
            std::string("\xFE\xFF\x00" "b\x00.\x00t\x00x\x00t", 12));
  EXPECT_EQ(bare.GetFileName(), "b.txt");
  bare.SetIsVolatile(true);
  EXPECT_TRUE(bare.GetIsVolatile());
  bare.SetFileSystem(fsURL);
  EXPECT_TRUE(d->LookUp("FS")->IsName("URL"));
  // fsNone removes /FS rather than writing a name.
  bare.SetFileSystem(fsNone);
  EXPECT_EQ(d->LookUp("FS"), nullptr);
  dict.SetFileName("c.txt");  // an existing string gets the bytes
  EXPECT_EQ(dict.GetFileName(), "c.txt");

  // A default-constructed spec has no base object, so the name set is held on the spec itself.
  TvnPDFileSpec nothing;
  EXPECT_EQ(nothing.GetFileName(), "");
  nothing.SetFileName("kept");
  EXPECT_EQ(nothing.GetFileName(), "kept");
  EXPECT_EQ(nothing.GetEmbeddedFileStream(), nullptr);
}

// The name and description are text strings: bytes without a mark are
// PDFDocEncoding, answered in the model's code page (Windows-1252), or as
// UTF-16BE behind FE FF when they do not fit it; a name set is written as
// a text string again, so that it reads back as set.
TEST(PDFileSpec, NamesAreTextStrings) {
  const struct {
    const char* Entry;  // the /F string as the file holds it
    std::string Model;  // GetFileName
  } kCases[] = {
      {"(f\\205\\200.txt)", "f\x96\x95.txt"},                     // en dash, bullet
      {"<66A02E747874>", "f\x80.txt"},                                  // the euro sign
      {"(\\223)", std::string("\xFE\xFF\xFB\x01", 4)},                // fi ligature: none in Windows-1252
      {"<FEFF0444>", std::string("\xFE\xFF\x04\x44", 4)},               // UTF-16BE: handed on
      {"<EFBBBF66C3A9>", "f\xE9"},                                      // UTF-8 behind its mark
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Entry);
    // /F and /Desc share the same entry, so both getters must decode it the same way; the bare
    // string built below must give the same result too.
    TGraphicsTestPdf pdf({std::string("<< /Type /Filespec /F ") + c.Entry + " /Desc " + c.Entry + " >>"});
    TvnPDFileSpec fileRef(pdf.Obj(3));
    EXPECT_EQ(fileRef.GetFileName(), c.Model);
    EXPECT_EQ(fileRef.GetDescription(), c.Model);
    auto s = ParseObject(c.Entry);
    EXPECT_EQ(TvnPDFileSpec(s.get()).GetFileName(), c.Model);
  }
  // Set on an existing literal string: PDFDocEncoding bytes, read back as
  // set; a name outside PDFDocEncoding becomes UTF-16BE.
  TGraphicsTestPdf pdf({"<< /Type /Filespec /F (a.txt) >>"});
  TvnPDFileSpec fileRef(pdf.Obj(3));
  // Fetches /F at call time, so each check sees the entry as the latest SetFileName left it.
  auto f = [&] { return static_cast<TvnPDString*>(static_cast<TvnPDDictionary*>(pdf.Obj(3))->LookUp("F")); };
  fileRef.SetFileName("\x80\x96.txt");
  EXPECT_EQ(f()->GetHexToString(), "\xA0\x85.txt");
  EXPECT_EQ(fileRef.GetFileName(), "\x80\x96.txt");
  // A name that already carries the UTF-16BE mark is stored and read back unchanged.
  fileRef.SetFileName(std::string("\xFE\xFF\x04\x44", 4));
  EXPECT_EQ(f()->GetHexToString(), std::string("\xFE\xFF\x04\x44", 4));
  EXPECT_EQ(fileRef.GetFileName(), std::string("\xFE\xFF\x04\x44", 4));
}

}  // namespace
