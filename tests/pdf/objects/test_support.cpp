/*
 * Builds inputs for the object-layer tests: a parser over an in-memory string, an object's written
 * bytes, a whole PDF with a correct cross-reference table, and zlib data, including large flate
 * streams stacked in several layers. The helpers return plain strings, so tests can cut and
 * combine them freely.
 */
#include "test_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace pdftest {

std::unique_ptr<TvnPDParser> ParserOver(const std::string& AText, bool AAllowStreams) {
  auto stream = TvnMemoryStream::Create(AText);
  return std::make_unique<TvnPDParser>(nullptr, std::make_unique<TvnPDLexer>(stream, true), AAllowStreams);
}

std::string Written(TvnPDBaseObject& AObject) {
  auto out = TvnMemoryStream::Create();
  AObject.SaveToStream(out.get(), false, nullptr);
  return out->GetMemStore()->Data();
}

std::string BuildPdf(const std::vector<std::string>& AObjects, const std::string& ATrailerExtra) {
  // The bytes above 127 on the second line mark the file as binary.
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < AObjects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + AObjects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The table starts at object 0, which is always free with generation 65535, so it has one row
  // more than there are objects.
  pdf += "xref\n0 " + std::to_string(AObjects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char row[32];
    // Each row is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a space,
    // "n", a space and a newline.
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", off);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(AObjects.size() + 1) + " /Root 1 0 R " + ATrailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string Deflate(const std::string& AData) {
  uLongf size = compressBound(uLong(AData.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(AData.data()),
            uLong(AData.size()), 9);
  out.resize(size);
  return out;
}

std::string FlateBomb(uint64_t ABytes, int ALayers) {
  z_stream zs{};
  deflateInit(&zs, 9);
  // Spaces are fed in chunks of up to 1 MiB, so the full input never exists in memory; when ABytes
  // is 0, a single empty Z_FINISH pass runs.
  const std::string block(1 << 20, ' ');
  std::string out;
  char buf[1 << 16];
  for (uint64_t left = ABytes;;) {
    const uint64_t n = std::min<uint64_t>(left, block.size());
    left -= n;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    zs.avail_in = uInt(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      rc = deflate(&zs, flush);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&zs);
  // Each extra layer compresses the previous output once more, matching the filter list built
  // below.
  for (int i = 1; i < ALayers; ++i) out = Deflate(out);
  return out;
}

std::string FlateBombStream(uint64_t ABytes, int ALayers, const std::string& AEntries) {
  const std::string data = FlateBomb(ABytes, ALayers);
  std::string filters;
  for (int i = 0; i < ALayers; ++i) filters += " /FlateDecode";
  return "<< " + AEntries + " /Filter [" + filters + " ] /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         data + "\nendstream";
}

}  // namespace pdftest
