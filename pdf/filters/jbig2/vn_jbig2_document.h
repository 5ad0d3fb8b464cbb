// A parsed embedded JBIG2 stream (ITU-T T.88, Annex D.3: sequential
// organisation without file header; a standalone file's header, D.4, is
// recognised and skipped): its segment headers, pages and global segments,
// and the composition of a page bitmap. Not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_image_bitmap.h"
#include "pdf/filters/jbig2/vn_io_stream.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

class TvnJBIG2Document;

// Segments of the globals stream with page association 0, by number.
class TvnJBIG2Globals {
public:
  explicit TvnJBIG2Globals(std::unique_ptr<TvnJBIG2Document> ADocument);
  ~TvnJBIG2Globals();
  TvnSegmentHeader* GetSegment(int ANumber) const;

private:
  std::unique_ptr<TvnJBIG2Document> FDocument;  // owns the headers
};

class TvnJBIG2Page {
public:
  TvnJBIG2Page(TvnJBIG2Document& ADocument, int APageNumber)
      : FDocument(&ADocument), FPageNumber(APageNumber) {}
  void Add(TvnSegmentHeader& AHeader);
  // The page's header of that number, else the document's global one, else nullptr.
  TvnSegmentHeader* GetSegment(int ANumber) const;
  // Composes the page on the first call (T.88, 8.2); owned by the page.
  // Throws TvnJBIG2Exception on any decoding error.
  const TvnImageBitmap& GetBitmap();
  // The page bitmap as far as it is composed; regions that refine the page
  // (a refinement region without reference) read it. nullptr before page information.
  TvnImageBitmap* CurrentBitmap() { return FPageBitmap.get(); }
  TvnSegmentHeader* GetPageInformationSegment() const;
  // Size from the page information (0 without one). A height that the page
  // information leaves unknown (striped pages) is the composed page's.
  // Throw TvnJBIG2Exception on a bad segment.
  int GetWidth() const;
  int64_t GetHeight();

private:
  void Compose();
  void GrowTo(int64_t AHeight);

  // The page's document and number: not read by the composition, kept to
  // identify the page when debugging.
  [[maybe_unused]] TvnJBIG2Document* FDocument;
  [[maybe_unused]] int FPageNumber;
  std::vector<TvnSegmentHeader*> FOrdered;       // headers in stream order
  std::map<int, TvnSegmentHeader*> FSegments;   // by number; a later one replaces
  std::unique_ptr<TvnImageBitmap> FPageBitmap;
  int FDefaultPixel = 0;
  bool FComposed = false;
};

class TvnJBIG2Document {
public:
  // Parses every segment header of ABytes. AGlobals may be null. Throws
  // TvnJBIG2Exception on a bad header.
  TvnJBIG2Document(std::vector<uint8_t> ABytes, std::shared_ptr<TvnJBIG2Globals> AGlobals);
  ~TvnJBIG2Document();

  // nullptr when the stream has no such page.
  TvnJBIG2Page* GetPage(int ANumber) const;
  int GetAmountOfPages() const { return int(FPages.size()); }
  // True unless the data starts with a standalone file header that states
  // the page count (embedded data never states it).
  bool IsAmountOfPagesUnknown() const;
  // This stream's segments with page association 0, by number (the
  // globals stream's own are looked up through GetGlobalSegment).
  const std::map<int, TvnSegmentHeader*>& GetGlobalSegments() const { return FglobalSegments; }
  // A segment with page association 0, from this stream or the globals.
  TvnSegmentHeader* GetGlobalSegment(int ANumber) const;
  // A referred-to segment as seen from page APage.
  TvnSegmentHeader* LookUpSegment(int ANumber, int APage) const;
  const std::shared_ptr<TvnJBIG2Data>& GetData() const { return FData; }

private:
  void StreamParse();
  // Where the segments begin: past the header of a standalone JBIG2 file
  // when the data starts with one, else 0. ARandomAccess: that header
  // announces the random-access organisation.
  int64_t SkipFileHeader(bool& ARandomAccess) const;

  std::shared_ptr<TvnJBIG2Data> FData;
  std::shared_ptr<TvnJBIG2Globals> FExternalGlobals;
  std::vector<std::unique_ptr<TvnSegmentHeader>> FHeaders;  // owns every header
  std::map<int, TvnSegmentHeader*> FglobalSegments;         // page association 0
  std::map<int, std::unique_ptr<TvnJBIG2Page>> FPages;
};

}  // namespace jbig2
