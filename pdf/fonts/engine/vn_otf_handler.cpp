/*
 * Reads OpenType programs whose outlines are CFF. Check accepts the stream only when the "OTTO"
 * tag sits at the given offset, then lets the TrueType reader parse the table directory and
 * tables. ReadTable sends the "CFF " table to a CFF handler and passes every other tag to the
 * TrueType reader. Outline, glyph-name and property queries go to that CFF handler; while it is
 * null they return nullptr, an empty dictionary or empty properties.
 */
#include "pdf/fonts/engine/vn_otf_handler.h"

bool TvnOTFHandler::Check(TvnStream* AStream, uint32_t AOffset) {
  // The 12 bytes are the sfnt header: the 4-byte tag plus four 16-bit directory fields.
  if (!AStream || AStream->GetSize() < uint64_t(AOffset) + 12) return false;
  AStream->SetPosition(AOffset, soBeginning);
  uint8_t tag[4] = {};
  if (AStream->Read(tag, 4) != 4 || tag[0] != 'O' || tag[1] != 'T' || tag[2] != 'T' || tag[3] != 'O') return false;
  // The base Check seeks back to AOffset itself, so the tag just read is read again as the sfnt
  // version.
  return TvnTTFHandler::Check(AStream, AOffset);
}

bool TvnOTFHandler::ReadTable(const std::string& ATag, uint32_t AOffset, uint32_t ALength) {
  if (ATag != "CFF ") return TvnTTFHandler::ReadTable(ATag, AOffset, ALength);
  uint64_t size = FStream->GetSize();
  if (AOffset > size) throw EFontFormatError("Table CFF starts beyond the font program");
  // The length is clipped to what the stream holds: a table declared as 1000 bytes at offset 900
  // of a 1200-byte stream is read as 300 bytes.
  ReadCFFTable(AOffset, static_cast<uint32_t>(std::min<uint64_t>(ALength, size - AOffset)));
  return true;
}

void TvnOTFHandler::ReadCFFTable(uint32_t AOffset, uint32_t ALength) {
  auto bytes = std::make_shared<Bytes>(ALength);
  FStream->SetPosition(AOffset, soBeginning);
  // The buffer shrinks to the bytes actually read, so a short stream gives a shorter table rather
  // than trailing zeros.
  bytes->resize(ALength ? FStream->Read(bytes->data(), ALength) : 0);
  // The table may hold a CID-keyed font: the reader made for CID data reads
  // both kinds.
  FCFFHandler = std::make_unique<TvnType1CFFHandler>(true);
  // A table the CFF handler rejects leaves FCFFHandler null, and then every outline query of this
  // handler returns nullptr.
  if (!FCFFHandler->Check(std::shared_ptr<const Bytes>(bytes))) FCFFHandler.reset();
}

TvnGlyphDrawingData* TvnOTFHandler::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                           TvnFontEncoding AEncoding) {
  return FCFFHandler ? FCFFHandler->GetOutlineForGlyphName(AName, ASize, ADpi, AEncoding) : nullptr;
}

TvnGlyphDrawingData* TvnOTFHandler::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                          TvnFontEncoding AEncoding) {
  if (!FCFFHandler) return nullptr;
  // The cmap first; the CFF font's own encoding when the cmap has nothing.
  uint32_t gid = GetCmapTable() ? GetGlyphID(ACode, AEncoding) : 0;
  if (gid > 0) return FCFFHandler->GetOutlineForGID(static_cast<int32_t>(gid), ASize, ADpi);
  return FCFFHandler->GetOutlineForCharCode(ACode, ASize, ADpi, AEncoding);
}

TvnGlyphDrawingData* TvnOTFHandler::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                         TvnFontEncoding AEncoding) {
  return FCFFHandler ? FCFFHandler->GetOutlineForGlyphID(AGlyphId, ASize, ADpi, AEncoding) : nullptr;
}

const TvnGlyphIdNameDict& TvnOTFHandler::GetGlyphIdNameDict() {
  return FCFFHandler ? FCFFHandler->GetGlyphIdNameDict() : FEmpty;
}

TvnFontProperties TvnOTFHandler::GetAllProperties() {
  return FCFFHandler ? FCFFHandler->GetAllProperties() : TvnFontProperties();
}
