/*
 * TvnJBIG2 holds the input bytes, optional globals and a document built on first use; Load and
 * SetGlobals drop the document, so the next access rebuilds it. TvnJBIG2Decoder offers the decoded
 * page as a stream of bytes. Its first read decodes once within a work scope, inverts the page
 * bytes and serves them from FbyteArray. A globals or decoding error is stored and thrown at the
 * first read, and later reads find no data.
 */
#include "pdf/filters/jbig2/vn_jbig2_decoder.h"

#include <filesystem>
#include <fstream>

#include "pdf/filters/jbig2/vn_jbig2_document.h"
#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"

namespace jbig2 {

TvnJBIG2::TvnJBIG2() = default;
TvnJBIG2::~TvnJBIG2() = default;

std::shared_ptr<TvnJBIG2Globals> TvnJBIG2::ProcessGlobals(std::vector<uint8_t> ABytes) {
  // Globals are parsed as a document of their own that has no globals.
  return std::make_shared<TvnJBIG2Globals>(
      std::make_unique<TvnJBIG2Document>(std::move(ABytes), nullptr));
}

void TvnJBIG2::SetGlobals(std::shared_ptr<TvnJBIG2Globals> AGlobals) {
  FGlobals = std::move(AGlobals);
  FDocument.reset();
}

void TvnJBIG2::Load(std::vector<uint8_t> ABytes) {
  FInput = std::move(ABytes);
  FDocument.reset();
}

void TvnJBIG2::Load(const std::string& AFileName) {
  std::error_code Ec;
  // The error_code overloads report problems without throwing; if the size cannot be read, only
  // the limit in the read loop applies.
  if (!std::filesystem::is_regular_file(AFileName, Ec)) Fail("JBIG2: no file " + AFileName);
  const uintmax_t Size = std::filesystem::file_size(AFileName, Ec);
  if (!Ec && Size > kMaxFileBytes) Fail("JBIG2: file larger than the data bound");
  std::ifstream In(AFileName, std::ios::binary);
  if (!In) Fail("JBIG2: cannot open " + AFileName);
  std::vector<uint8_t> Bytes;
  char Block[16384];
  // gcount lets the loop keep a short last block after read fails at the end of the file.
  while (In.read(Block, sizeof Block) || In.gcount() > 0) {
    // Checked before the insert, so the buffer never grows past the bound.
    if (Bytes.size() + size_t(In.gcount()) > kMaxFileBytes) Fail("JBIG2: file larger than the data bound");
    Bytes.insert(Bytes.end(), Block, Block + In.gcount());
  }
  if (In.bad()) Fail("JBIG2: cannot read " + AFileName);
  Load(std::move(Bytes));
}

void TvnJBIG2::Close() {
  FDocument.reset();
  FGlobals.reset();
  // Swapping with an empty vector frees the capacity as well as the contents.
  std::vector<uint8_t>().swap(FInput);
}

TvnJBIG2Document& TvnJBIG2::Document() {
  // Built from the current input and globals.
  if (!FDocument) FDocument = std::make_unique<TvnJBIG2Document>(FInput, FGlobals);
  return *FDocument;
}

TvnJBIG2Page& TvnJBIG2::Page() {
  TvnJBIG2Page* P = Document().GetPage(FImageindex);
  if (!P) Fail("JBIG2: the stream has no page " + std::to_string(FImageindex));
  return *P;
}

const TvnImageBitmap& TvnJBIG2::GetDecodedBitmap() { return Page().GetBitmap(); }
int TvnJBIG2::GetWidth() { return Page().GetWidth(); }
int64_t TvnJBIG2::GetHeight() { return Page().GetHeight(); }
int TvnJBIG2::GetPageCount() { return Document().GetAmountOfPages(); }

TvnJBIG2Decoder::TvnJBIG2Decoder(std::vector<uint8_t> AJBIG2Stream,
                                 std::optional<std::vector<uint8_t>> AGlobalCTX, bool AIsBlackHigh)
    : Fjbig(std::make_unique<TvnJBIG2>()) {
  Fjbig->SetIsWHiteHigh(AIsBlackHigh);
  // A globals error is not thrown here; it is kept for DecodeOnce to report.
  if (AGlobalCTX) {
    try {
      Fjbig->SetGlobals(TvnJBIG2::ProcessGlobals(std::move(*AGlobalCTX)));
    } catch (const std::exception& E) {
      FFailed = true;
      FError = std::string("JBIG2 globals: ") + E.what();
    }
  }
  Fjbig->Load(std::move(AJBIG2Stream));
}

TvnJBIG2Decoder::~TvnJBIG2Decoder() = default;

void TvnJBIG2Decoder::DecodeOnce() {
  // FIsDecoded is set before any throw, so a failed decode is never tried again.
  if (FIsDecoded) return;
  if (FFailed) {
    // Report a globals error at the first read, then deliver nothing.
    FIsDecoded = true;
    throw TvnJBIG2Exception(FError);
  }
  FIsDecoded = true;
  try {
    // One image's work is bounded, and counts towards the page's when a
    // page run has opened its scope.
    TvnWorkScope Work(kMaxImageWork, "image");
    const TvnImageBitmap& B = Fjbig->GetDecodedBitmap();
    FWidth = B.GetWidth();
    FHeight = B.GetHeight();
    FbyteArray = B.GetByteArray();
    // 1 is black in JBIG2; a one-bit DeviceGray image has 0 for black.
    for (uint8_t& V : FbyteArray) V = uint8_t(~V);
  } catch (const std::exception& E) {
    // No half-composed page: the stream ends here, and the error goes once
    // to the reader.
    FFailed = true;
    FError = E.what();
    // With the buffer empty, later reads answer -1 or false.
    FbyteArray.clear();
    throw TvnJBIG2Exception(FError);
  }
}

int TvnJBIG2Decoder::GetChar() {
  DecodeOnce();
  if (FBytePos >= int64_t(FbyteArray.size())) return -1;
  return FbyteArray[size_t(FBytePos++)];
}

// Hands over everything left in one block and moves to the end; the pointers stay valid while
// FbyteArray is unchanged.
bool TvnJBIG2Decoder::TakeBlock(const uint8_t*& APos, const uint8_t*& AEnd) {
  DecodeOnce();
  if (FBytePos >= int64_t(FbyteArray.size())) return false;
  APos = FbyteArray.data() + FBytePos;
  AEnd = FbyteArray.data() + FbyteArray.size();
  FBytePos = int64_t(FbyteArray.size());
  return true;
}

// Like GetChar but does not advance.
int TvnJBIG2Decoder::LookChar() {
  DecodeOnce();
  if (FBytePos >= int64_t(FbyteArray.size())) return -1;
  return FbyteArray[size_t(FBytePos)];
}

}  // namespace jbig2
