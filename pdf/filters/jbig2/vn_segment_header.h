// JBIG2 segment headers (ITU-T T.88, 7.2), the segment-data interface and the
// small segment data classes: page information, end of stripe, region segment
// information field, tables and profiles. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_image_bitmap.h"
#include "pdf/filters/jbig2/vn_io_stream.h"

namespace jbig2 {

class TvnJBIG2Document;
class TvnJBIG2Page;
class TvnSegmentHeader;
class TvnRegionSegmentInformation;

// Data of one segment, made once per header by GetSegmentData.
class TvnISegmentData {
public:
  virtual ~TvnISegmentData() = default;
  // Parses the segment's data header. The data object owns AReader.
  virtual void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) = 0;
};

// A region segment: a bitmap with a place on the page.
class TvnIRegion : public TvnISegmentData {
public:
  // The decoded region; owned by the region object.
  virtual TvnImageBitmap* GetRegionBitmap() = 0;
  virtual TvnRegionSegmentInformation* GetRegionInfo() { return nullptr; }
};

using TvnSymbolList = std::vector<const TvnImageBitmap*>;

// A dictionary segment: a list of bitmaps owned by the dictionary.
class TvnIDictionary : public TvnISegmentData {
public:
  virtual const TvnSymbolList& GetDictionary() = 0;
};

// Region segment information field (ITU-T T.88, 7.4.1).
class TvnRegionSegmentInformation {
public:
  explicit TvnRegionSegmentInformation(TvnIOStream* AReader = nullptr) : FsubInputStream(AReader) {}
  // Reads the 17-byte field; throws when it is cut short.
  void ParseHeader();
  // Reads the field's flags byte: the low 3 bits are the external
  // combination operator.
  void ReadCombinationOperator();
  FCombinationOPerator GetCombinationOperator() const { return FCombOPerator; }
  int GetXLocation() const { return FxLocation; }
  int GetYLocation() const { return FyLocation; }
  int GetBitmapWidth() const { return FbitmapWidth; }
  int GetBitmapHeight() const { return FbitmapHeight; }
  void SetBitmapWidth(int AValue) { FbitmapWidth = AValue; }
  void SetBitmapHeight(int AValue) { FbitmapHeight = AValue; }
  // True when the stored height was 0xFFFFFFFF (unknown, T.88 7.4.6.4).
  bool HeightUnknown() const { return FHeightUnknown; }

private:
  TvnIOStream* FsubInputStream;
  FCombinationOPerator FCombOPerator = FCombinationOPerator::OROP;
  int FbitmapWidth = 0, FbitmapHeight = 0, FxLocation = 0, FyLocation = 0;
  bool FHeightUnknown = false;
};

class TvnSegmentHeader {
public:
  // Parses the header at AOffset of AReader's data (sequential organisation).
  // Throws TvnJBIG2Exception("segment rendring error") on a bad header.
  TvnSegmentHeader(TvnJBIG2Document& ADocument, TvnIOStream& AReader, int64_t AOffset);

  // The segment data object, made and initialised on the first call. Throws
  // for a type without data class.
  TvnISegmentData& GetSegmentData();
  // A new reader over this segment's data; the caller owns it.
  std::unique_ptr<TvnIOStream> GetDataInputStream() const;

  int GetSegmentNumber() const { return FSegmentNr; }
  int GetSegmentType() const { return FSEgmentType; }
  int GetPageAssocoation() const { return FPageAssocoation; }
  int64_t GetSegmentDataLength() const { return FsegmentDataLength; }
  int64_t GetSegmentDataStartOffset() const { return FsegmentDataStartOffset; }
  // Random-access organisation: the data lies after all the headers.
  void SetSegmentDataStartOffset(int64_t AOffset) { FsegmentDataStartOffset = AOffset; }
  int64_t GetHeaderEnd() const { return FsegmentDataStartOffset; }
  const std::vector<TvnSegmentHeader*>& GetRTSegments() const { return FrtSegments; }
  TvnJBIG2Document& GetDocument() const { return *FDocument; }
  // The page the segment belongs to, for regions that refine page contents.
  TvnJBIG2Page* GetPage() const { return FPage; }
  void SetPage(TvnJBIG2Page* APage) { FPage = APage; }
  // Row count of an immediate generic region of unknown height (T.88 7.4.6.4); -1 otherwise.
  int64_t GetRowCount() const { return FRowCount; }

private:
  void ResolveUnknownLength(const TvnIOStream& AReader);

  TvnJBIG2Document* FDocument;
  TvnJBIG2Page* FPage = nullptr;
  int FSegmentNr = 0;
  int FSEgmentType = 0;
  uint8_t FRetainFlag = 0;
  int FPageAssocoation = 0;
  uint8_t FPageAssocoationFieldSize = 0;
  std::vector<TvnSegmentHeader*> FrtSegments;  // borrowed; nullptr for unknown numbers
  int64_t FsegmentHeaderLength = 0;
  int64_t FsegmentDataLength = 0;
  int64_t FsegmentDataStartOffset = 0;
  int64_t FRowCount = -1;
  std::unique_ptr<TvnISegmentData> FsegmentData;
  bool FInInit = false;  // guards against a segment that reaches itself
};

// Page information segment (type 48, T.88 7.4.8).
class TvnPageInformation : public TvnISegmentData {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  int GetWidth() const { return FbitmapWidth; }
  int GetBitmapWidth() const { return FbitmapWidth; }
  int64_t GetHeight() const { return FbitmapHieght; }  // -1 = unknown (0xFFFFFFFF)
  int64_t GetBitmapHeight() const { return FbitmapHieght; }
  int GetResolutionX() const { return FresolutionX; }
  int GetResolutionY() const { return FresolutionY; }
  int GetDefaultPixelValue() const { return FdefaultPixelValue; }
  bool IsCombinationOperatorOverrideAllowed() const { return FcombinationOperatorOverrideAllowed; }
  FCombinationOPerator GetCombinationOperator() const { return FCombinationOPerator_; }
  bool IsStriped() const { return FisStriped; }
  bool IsAuxiliaryBufferRequired() const { return FrequiresAuxiliaryBuffer; }
  bool MightContainRefinements() const { return FmightContainRefinements; }
  bool IsLossless() const { return FisLossless; }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  int FbitmapWidth = 0;
  int64_t FbitmapHieght = 0;
  int FresolutionX = 0, FresolutionY = 0;
  bool FcombinationOperatorOverrideAllowed = false;
  FCombinationOPerator FCombinationOPerator_ = FCombinationOPerator::OROP;
  bool FrequiresAuxiliaryBuffer = false;
  int16_t FdefaultPixelValue = 0;
  bool FmightContainRefinements = false, FisLossless = false, FisStriped = false;
};

// End of stripe segment (type 50, T.88 7.4.10).
class TvnEndOfStripe : public TvnISegmentData {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  int64_t GetLineNumber() const { return FlineNumber_Renamed; }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  int64_t FlineNumber_Renamed = 0;
};

// Table segment (type 53, T.88 7.4.13); the lines are read by TvnEncodedTable.
class TvnTable : public TvnISegmentData {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  TvnIOStream& GetSubInputStream() { return *FsubInputStream; }
  int GetHtOOB() const { return FhtOutOfBand; }
  int GetHtPS() const { return FhtPS; }
  int GetHtRS() const { return FhtRS; }
  int GetHtLow() const { return FhtLow; }
  int GetHtHigh() const { return FhtHigh; }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  int FhtOutOfBand = 0, FhtPS = 0, FhtRS = 0, FhtLow = 0, FhtHigh = 0;
};

// Profiles segment (type 52): nothing in it affects decoding.
class TvnProfiles : public TvnISegmentData {
public:
  void Init(TvnSegmentHeader&, std::unique_ptr<TvnIOStream>) override {}
};

// Table segments among the referred-to segments of AHeader, in order.
std::vector<TvnTable*> ReferredTables(TvnSegmentHeader& AHeader);

}  // namespace jbig2
