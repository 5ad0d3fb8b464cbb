#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"

// Helpers shared by the object-layer tests.
namespace pdftest {

// A parser over the bytes of AText (no table, streams allowed as asked).
std::unique_ptr<TvnPDParser> ParserOver(const std::string& AText, bool AAllowStreams = true);
// The object written as a direct object (no renumbering, no framing).
std::string Written(TvnPDBaseObject& AObject);
// A PDF file from numbered object bodies with a correct classic table;
// "%XREF%" in ATail is replaced by the table's offset.
std::string BuildPdf(const std::vector<std::string>& AObjects, const std::string& ATrailerExtra = "");
// AData compressed as zlib data (a FlateDecode stream's bytes), level 9.
std::string Deflate(const std::string& AData);
// A read-only stream for tests: every operation but FillBuffer (left to the
// test) does nothing.
class InertStream : public TvnStream {
 public:
  uint32_t Write(const uint8_t*, uint32_t) override { return 0; }
  int64_t GetPosition() override { return 0; }
  TvnStream* GetBaseStream() override { return this; }
  TvnStream* GetUndecodedStream() override { return this; }
  uint64_t GetSize() override { return 0; }
  void Reset() override {}
  void SetPosition(int64_t, TvnSeekOrigin) override {}
  TvnStreamType GetType() override { return stFile; }
};

// Flate data (zlib format) that inflates to ABytes blanks, deflated again
// ALayers - 1 times: a stream of it takes ALayers FlateDecode filters.
std::string FlateBomb(uint64_t ABytes, int ALayers = 1);
// A stream object body of such data ("<< ... /Length N >> stream ... endstream"),
// with AEntries in its dictionary.
std::string FlateBombStream(uint64_t ABytes, int ALayers, const std::string& AEntries = "");

}  // namespace pdftest
