/*
 * Tests how a stream is written when saved on its own. A filtered stream read unchanged from a
 * file is copied as raw bytes. A stream built in memory is Flate-compressed with /Filter and
 * /Length rewritten. A Metadata stream stays uncompressed, and a stream with no /Length writes no
 * data. Saved writes to a fresh memory stream with no cross-reference table and returns the bytes.
 */
#include <gtest/gtest.h>

#include "pdf/objects/stream_decoding.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "test_support.h"

namespace {

std::string Saved(TvnPDBaseObject& o) {
  auto out = TvnMemoryStream::Create();
  // false writes the object whether or not it changed.
  o.SaveToStream(out.get(), false, nullptr);
  return out->GetMemStore()->Data();
}

}  // namespace

TEST(StreamSave, UnchangedFilteredStreamCopiesRawBytes) {
  std::string packed = CompressFlate("hello hello hello");
  std::string pdf = pdftest::BuildPdf({"<< /Pages 2 0 R >>", "<< /Filter /FlateDecode /Length " +
                                                                   std::to_string(packed.size()) + " >>\nstream\n" +
                                                                   packed + "\nendstream"});
  TvnPDReader reader(nullptr);
  reader.LoadFromStream(MakeRef<TvnMemStore>(pdf));
  TvnPDObjectPtr o = reader.Fetch(2);
  ASSERT_TRUE(o && o->IsStream());
  // ReadAllData returns the decoded text, not the packed bytes.
  EXPECT_EQ("hello hello hello", static_cast<TvnPDStream&>(*o).ReadAllData());
  // As ObjectWriters shows, a numbered object is written inside an "n 0 obj ... endobj" wrapper.
  // kDirect makes the saved text start at the dictionary instead.
  o->SetObjNumber(TvnPDBaseObject::kDirect);
  std::string text = Saved(*o);
  // The packed bytes are copied exactly, and the expected text ends right after them.
  EXPECT_EQ("<</Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\r\nstream\r\n" + packed,
            text);
}

TEST(StreamSave, ChangedStreamIsRecompressedAndMetadataKept) {
  auto dict = std::make_unique<TvnPDDictionary>(nullptr);
  dict->Add("Length", std::make_unique<TvnPDInteger>(5));
  TvnPDStream s(TvnMemoryStream::Create("abcde"), std::move(dict));
  // Data built in memory has no /Filter, so saving compresses it and sets /Length to the
  // compressed size.
  std::string text = Saved(s);
  EXPECT_NE(std::string::npos, text.find("/Filter /FlateDecode"));
  std::string expected = CompressFlate("abcde");
  EXPECT_NE(std::string::npos, text.find("/Length " + std::to_string(expected.size())));
  // The 8 skipped bytes are "stream\r\n", so what follows is exactly the Flate output.
  EXPECT_EQ(expected, text.substr(text.find("stream\r\n") + 8));

  auto meta = std::make_unique<TvnPDDictionary>(nullptr);
  meta->Add("Type", std::make_unique<TvnPDName>("Metadata"));
  meta->Add("Length", std::make_unique<TvnPDInteger>(3));
  TvnPDStream m(TvnMemoryStream::Create("xyz"), std::move(meta));
  std::string mt = Saved(m);
  // A stream of /Type /Metadata gets no /Filter and keeps its plain bytes.
  EXPECT_EQ(std::string::npos, mt.find("/Filter"));
  EXPECT_EQ("xyz", mt.substr(mt.find("stream\r\n") + 8));

  auto empty = std::make_unique<TvnPDDictionary>(nullptr);
  TvnPDStream e(TvnMemoryStream::Create("data"), std::move(empty));
  std::string et = Saved(e);
  // The text ends with the stream keyword and its CRLF, so none of "data" is written.
  EXPECT_EQ("stream\r\n", et.substr(et.size() - 8));  // no /Length: empty data
}
