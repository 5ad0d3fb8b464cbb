#include "test_support.h"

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
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < AObjects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + AObjects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(AObjects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", off);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(AObjects.size() + 1) + " /Root 1 0 R " + ATrailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace pdftest
