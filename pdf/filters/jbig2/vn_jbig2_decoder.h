// JBIG2 decoder of one PDF image: embedded JBIG2 data (ITU-T T.88, Annex D.3)
// plus an optional JBIG2Globals stream, decoded into the bytes of page 1 as
// a one-bit DeviceGray image (0 = black). Not thread-safe; one decoder serves
// one stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/filters/jbig2/vn_image_bitmap.h"

namespace jbig2 {

class TvnJBIG2Document;
class TvnJBIG2Globals;
class TvnJBIG2Page;

// The front end: the parsed document of the page data with its globals.
class TvnJBIG2 {
public:
  TvnJBIG2();
  ~TvnJBIG2();
  // Parses a globals stream; throws TvnJBIG2Exception on a bad header.
  static std::shared_ptr<TvnJBIG2Globals> ProcessGlobals(std::vector<uint8_t> ABytes);
  void SetGlobals(std::shared_ptr<TvnJBIG2Globals> AGlobals);
  void Load(std::vector<uint8_t> ABytes);
  // Loads the bytes of the file AFileName (at most kMaxFileBytes); throws
  // TvnJBIG2Exception when it cannot be read or is larger.
  void Load(const std::string& AFileName);
  // Drops the input and the globals (and the document made from them).
  void Close();
  // Decodes page ImageIndex (1) and returns its bitmap (1 = black); owned by
  // the front end. Throws TvnJBIG2Exception on any decoding error.
  const TvnImageBitmap& GetDecodedBitmap();
  // Size of page ImageIndex from its page information (a striped page of
  // unknown height is composed to learn its height). Throw like
  // GetDecodedBitmap.
  int GetWidth();
  int64_t GetHeight();
  // Pages of the input; throws TvnJBIG2Exception on a bad header.
  int GetPageCount();
  bool IsWhiteHigh() const { return FWhiteHigh; }
  void SetIsWHiteHigh(bool AValue) { FWhiteHigh = AValue; }
  int ImageIndex() const { return FImageindex; }

private:
  TvnJBIG2Document& Document();
  TvnJBIG2Page& Page();

  bool FWhiteHigh = false;  // stored for the caller; decoding does not use it
  int FImageindex = 1;
  std::vector<uint8_t> FInput;
  std::shared_ptr<TvnJBIG2Globals> FGlobals;
  std::unique_ptr<TvnJBIG2Document> FDocument;
};

class TvnJBIG2Decoder {
public:
  // Copies both byte blocks and parses the globals. A bad globals stream does
  // not throw here: the error is reported by the first GetChar.
  TvnJBIG2Decoder(std::vector<uint8_t> AJBIG2Stream, std::optional<std::vector<uint8_t>> AGlobalCTX,
                  bool AIsBlackHigh);
  ~TvnJBIG2Decoder();

  // Next page byte, inverted (0 = black), 0..255; -1 after the last one.
  // The first call decodes the page. A decoding error throws
  // TvnJBIG2Exception once; afterwards the decoder delivers nothing (-1)
  // and never decodes again.
  int GetChar();
  int LookChar();
  // Decodes if needed and hands out the rest of the page bytes at once:
  // [APos, AEnd) stays valid for the decoder's life. False when nothing is
  // left. Throws like GetChar.
  bool TakeBlock(const uint8_t*& APos, const uint8_t*& AEnd);
  // Rewinds the delivery to the first byte without decoding again.
  void Reset() { FBytePos = 0; }
  int64_t GetPosition() const { return FBytePos; }
  // Size of the decoded page (after a successful decode).
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Failed() const { return FFailed; }
  const std::string& ErrorMessage() const { return FError; }

private:
  void DecodeOnce();

  std::unique_ptr<TvnJBIG2> Fjbig;
  bool FIsDecoded = false;
  bool FFailed = false;
  std::string FError;
  std::vector<uint8_t> FbyteArray;  // page rows, already inverted
  int64_t FBytePos = 0;
  int FWidth = 0, FHeight = 0;
};

}  // namespace jbig2
