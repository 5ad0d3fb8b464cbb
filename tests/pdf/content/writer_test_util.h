#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_stream.h"

// A document of pages made in memory for the content writer's tests: each
// page gets its MediaBox, optional CropBox, Rotate and resources text, and
// a writer over a new, empty content stream appended to the page.
struct TWriterPage {
  std::string MediaBox = "0 0 612 792";
  std::string CropBox;     // none when empty
  int Rotate = 0;
  std::string Resources;   // a direct dictionary text, none when empty
};

class TWriterTestDoc {
 public:
  explicit TWriterTestDoc(const std::vector<TWriterPage>& APages, const std::vector<std::string>& AExtraObjects = {});
  TvnPDDocument& Doc() { return *FDoc; }
  TvnPDBaseDoc& BaseDoc() { return *FDoc->GetBaseDoc(); }
  TvnPDPage* Page(int AIndex) { return FDoc->GetPage(AIndex + 1); }
  // The writer of page AIndex (0-based), made with its stream on first use.
  TvnPDContentStream& Writer(int AIndex);
  // Everything written on the page so far.
  std::string Text(int AIndex);
  // Sets every new stream's Length and saves the whole document.
  std::string Save();
  // Number of the first extra object (they follow the pages).
  uint32_t ExtraObject(size_t AIndex) const { return static_cast<uint32_t>(3 + FPageCount + AIndex); }

 private:
  std::unique_ptr<TvnPDDocument> FDoc;
  size_t FPageCount = 0;
  std::vector<std::unique_ptr<TvnPDContentStream>> FWriters;
  std::vector<TvnPDStream*> FStreams;
};
