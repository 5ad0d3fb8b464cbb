/*
 * Builds a small PDF in memory from page descriptions and gives each page a content-stream writer
 * over a stream made on first use. The constructor lays out objects in push order: catalog 1, page
 * tree 2, pages from 3, extra objects after them. Writer adds the stream to the document and
 * points the page's Contents at it. Text and Save read that stream back. Save only covers pages
 * whose writer was asked for.
 */
#include "writer_test_util.h"

#include "../objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"

TWriterTestDoc::TWriterTestDoc(const std::vector<TWriterPage>& APages, const std::vector<std::string>& AExtraObjects) {
  FPageCount = APages.size();
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Page i is object 3 + i, so two pages give "Kids [3 0 R 4 0 R ]".
  for (size_t i = 0; i < APages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages.size()) + " >>");
  for (const TWriterPage& p : APages) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [" + p.MediaBox + "]";
    if (!p.CropBox.empty()) page += " /CropBox [" + p.CropBox + "]";
    // A Rotate of 0 writes no entry at all.
    if (p.Rotate) page += " /Rotate " + std::to_string(p.Rotate);
    if (!p.Resources.empty()) page += " /Resources " + p.Resources;
    objects.push_back(page + " >>");
  }
  for (const std::string& o : AExtraObjects) objects.push_back(o);
  FDoc = std::make_unique<TvnPDDocument>();
  FDoc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objects))));
  // One empty slot per page; Writer fills a slot on first use.
  FWriters.resize(APages.size());
  FStreams.resize(APages.size());
}

TvnPDContentStream& TWriterTestDoc::Writer(int AIndex) {
  if (!FWriters[AIndex]) {
    TvnPDBaseDoc& doc = BaseDoc();
    auto dict = std::make_unique<TvnPDDictionary>(&doc);
    // Length starts at 0; Save sets the real size once the text is known.
    dict->Add("Length", std::make_unique<TvnPDInteger>(0));
    auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create()), std::move(dict),
                                                doc.NewObjectNumber(), 0);
    // The raw pointer is taken before ownership moves into the document's collection below.
    FStreams[AIndex] = stream.get();
    const uint32_t number = stream->GetObjNumber();
    doc.AddToCollection(std::move(stream));
    TvnPDPage* page = Page(AIndex);
    // Sets the page's Contents to the new stream, whatever the entry held before.
    page->GetDict()->SetKeyValue("Contents", std::make_unique<TvnPDIndirectRef>(number, 0));
    FWriters[AIndex] = std::make_unique<TvnPDContentStream>(&Doc(), page, FStreams[AIndex]);
  }
  return *FWriters[AIndex];
}

std::string TWriterTestDoc::Text(int AIndex) {
  // Makes sure the stream exists, so a page never written reads as empty.
  Writer(AIndex);
  TvnStream* s = FStreams[AIndex]->GetStream();
  // Rewinds first, because writing leaves the position at the end.
  s->SetPosition(0, soBeginning);
  std::string out;
  s->ReadAll(out);
  return out;
}

std::string TWriterTestDoc::Save() {
  for (size_t i = 0; i < FStreams.size(); ++i) {
    // Pages whose writer was never asked for keep no stream and are skipped.
    if (!FStreams[i]) continue;
    const std::string text = Text(static_cast<int>(i));
    FStreams[i]->GetDict()->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(text.size())));
    FStreams[i]->SetIsChanged(true);
  }
  auto out = TvnMemoryStream::Create();
  BaseDoc().SetSaveOptions("%PDF-1.4\r\n", false, true, false, false, false, false, false, false);
  BaseDoc().SaveDocument(RefPtr<TvnBaseStream>(out));
  // Rewinds the saved output so it can be read back from the start.
  out->SetPosition(0, soBeginning);
  std::string bytes;
  out->ReadAll(bytes);
  return bytes;
}
