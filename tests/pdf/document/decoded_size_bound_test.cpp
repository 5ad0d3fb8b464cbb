// Streams read whole are bounded by their decoded size: Flate bombs (one
// layer and two) in page contents, metadata and embedded files read as
// damaged with a clear error instead of filling memory.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/vn_pd_image_device.h"
#include "pdf/content/vn_text_export.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "tests/pdf/document/document_test_util.h"

namespace {

// The exact message carried by ExStreamTooLarge when a stream read whole passes
// kMaxDecodedStreamBytes; the tests compare against it verbatim.
constexpr const char* kTooLarge = "Stream data larger than 64 MiB when decoded: the stream is damaged";

// One page; object 4 is its content (or AContents names the contents),
// object 5 whatever AFifth is.
std::string Page(const std::string& AFourth, const std::string& ACatalogExtra = "",
                 const std::string& AContents = "4 0 R", const std::string& AFifth = "null") {
  // Objects are numbered in order, so AFourth is object 4 and AFifth is object 5. AFifth defaults
  // to null, so object 5 always exists.
  return pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R " + ACatalogExtra + " >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + AContents + " >>",
                            AFourth, AFifth});
}

using documenttest::Load;

TvnPDStream& StreamObject(TvnPDDocument& ADoc, uint32_t ANumber) {
  TvnPDBaseObject* o = ADoc.GetBaseDoc()->GetObject(ANumber);
  // A failed check is recorded but does not stop the test; the cast below still runs.
  EXPECT_TRUE(o && o->IsStream());
  return *static_cast<TvnPDStream*>(o);
}

// The first drawing error of page 1 on the image device.
std::string RenderError(TvnPDDocument& ADoc) {
  TvnPDImageDevice device(true);
  ADoc.DisplayPage(&device, 1, 72, 72, 0, false, true, false, false);
  // Gives an empty string when the device saw no drawing error.
  return device.DrawingErrors() > 0 ? device.FirstDrawingError() : std::string();
}

}  // namespace

TEST(DecodedSizeBound, StreamsReadWholeStopAtTheBound) {
  struct Case {
    const char* Name;
    uint64_t Bytes;
    int Layers;
    bool Reads;
  };
  // The bound itself still reads. One byte past it fails, whether the bomb has one Flate layer or
  // two.
  const Case cases[] = {
      {"one layer at the bound", kMaxDecodedStreamBytes, 1, true},
      {"one layer past it", kMaxDecodedStreamBytes + 1, 1, false},
      {"two layers past it", kMaxDecodedStreamBytes + 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(Page(pdftest::FlateBombStream(c.Bytes, c.Layers)));
    TvnPDStream& content = StreamObject(*doc, 4);
    if (c.Reads) {
      EXPECT_EQ(c.Bytes, content.ReadAllData().size());
      continue;
    }
    try {
      content.ReadAllData();
      ADD_FAILURE() << "read past the bound";
    } catch (const StreamExceptions::ExStreamTooLarge& e) {
      EXPECT_STREQ(kTooLarge, e.what());
    }
  }
}

TEST(DecodedSizeBound, ImagesAreBoundedByWhatTheirSamplesTake) {
  struct Case {
    const char* Entries;
    uint64_t Samples;  // bytes the samples take
  };
  // The expected bound is kMaxDecodedStreamBytes plus the sample bytes. For example, a 3 x 2 RGB
  // image at 16 bits takes 3*2*3*2 = 36 bytes. A 9 x 2 mask has rows rounded up to whole bytes:
  // 2*2 = 4. A 10 x 10 Indexed image at 1 bit gives 2*10 = 20. DeviceN with 5 components at the
  // default 8 bits gives 50. A form gets no sample allowance.
  const Case cases[] = {
      {"/Subtype /Image /Width 9000 /Height 8000 /ColorSpace /DeviceGray /BitsPerComponent 8", 72000000},
      {"/Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 16", 36},
      {"/Subtype /Image /Width 9 /Height 2 /ImageMask true", 4},
      {"/Subtype /Image /Width 10 /Height 10 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /BitsPerComponent 1",
       20},
      {"/Subtype /Image /Width 10 /Height 1 /ColorSpace [/DeviceN [/A /B /C /D /E] /DeviceCMYK null]", 50},
      {"/Subtype /Image /Width 10 /Height 1 /ColorSpace /Pattern", 40},  // unknown: four components
      {"/Subtype /Form /Width 9000 /Height 8000", 0},
      {"/Subtype /Image /Width 2147483647 /Height 2147483647 /ColorSpace [/DeviceN [/A /B /C /D /E] /G null] "
       "/BitsPerComponent 16",
       kMaxDecodedBytes - kMaxDecodedStreamBytes},  // saturates: never "no bound"
      {"/Subtype /Image /Width 2147483647 /Height 2147483647 /ColorSpace /DeviceCMYK /BitsPerComponent 16",
       kMaxDecodedBytes - kMaxDecodedStreamBytes},
      {"/Subtype /Image /Width 40000 /Height 40000 /ColorSpace /DeviceRGB /BitsPerComponent 8", 4800000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entries);
    auto doc = Load(Page(std::string("<< ") + c.Entries + " /Length 0 >>\nstream\n\nendstream"));
    EXPECT_EQ(kMaxDecodedStreamBytes + c.Samples, StreamObject(*doc, 4).DecodedSizeBound());
  }
  // An image larger than the bound of other streams reads whole.
  auto doc = Load(Page(pdftest::FlateBombStream(
      72000000, 1, "/Subtype /Image /Width 9000 /Height 8000 /ColorSpace /DeviceGray /BitsPerComponent 8")));
  // 9000*8000 = 72000000 bytes decode in full, past the plain stream limit, because the image's
  // samples raise its bound.
  EXPECT_EQ(72000000u, StreamObject(*doc, 4).ReadAllData().size());
}

TEST(DecodedSizeBound, PageContentPastTheBoundIsADrawingError) {
  for (int layers : {1, 2}) {
    SCOPED_TRACE(layers);
    const std::string bomb = pdftest::FlateBombStream(kMaxDecodedStreamBytes + 1, layers);
    auto doc = Load(Page(bomb));
    // A bomb in the page content surfaces as the first drawing error rather than an exception.
    EXPECT_EQ(kTooLarge, RenderError(*doc));
    TvnWideStringList lines;
    {
      TvnTextExport text(&lines, false);
      doc->DisplayPage(&text, 1, 72, 72, 0, true, false, false, false);
    }
    // The text export of the same page yields no lines.
    EXPECT_EQ(0, lines.GetCount());
  }
  // The parts of a contents array share the bound: two halves that each
  // fit do not together.
  const std::string half = pdftest::FlateBombStream(kMaxDecodedStreamBytes / 2 + 1, 1);
  // Objects 4 and 5 are the same half, each L/2 + 1 bytes for limit L. The error names the bytes
  // left for the second part, L - (L/2 + 2), rather than the fixed limit.
  auto doc = Load(Page(half, "", "[4 0 R 5 0 R]", half));
  EXPECT_EQ("Content stream cannot be decoded: Stream data larger than " +
                std::to_string(kMaxDecodedStreamBytes - (kMaxDecodedStreamBytes / 2 + 2)) +
                " bytes when decoded: the stream is damaged",
            RenderError(*doc));
}

TEST(DecodedSizeBound, MetadataAndEmbeddedFilesPastTheBound) {
  const std::string bomb = pdftest::FlateBombStream(kMaxDecodedStreamBytes + 1, 2, "/Type /Metadata /Subtype /XML");
  auto doc = Load(Page(bomb, "/Metadata 4 0 R"));
  // Metadata behind a two-layer bomb throws when read.
  EXPECT_THROW(doc->GetXMPMetadata(), StreamExceptions::ExStreamTooLarge);

  const std::string file = pdftest::FlateBombStream(kMaxDecodedStreamBytes + 1, 1, "/Type /EmbeddedFile");
  auto files = Load(Page(file, "/Names << /EmbeddedFiles << /Names [(big) << /F (big.txt) /EF << /F 4 0 R >> >>] >> >>"));
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  // The embedded file's bomb throws during the save.
  EXPECT_THROW(files->SaveEmbeddedFiles(out.get()), StreamExceptions::ExStreamTooLarge);
  // The output holds no more than the limit, so the bomb's data was not written out in full.
  EXPECT_LE(out->GetMemStore()->Data().size(), kMaxDecodedStreamBytes);
}
