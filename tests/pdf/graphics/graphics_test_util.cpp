/*
 * Builds a small PDF file as text and loads it into a document, or parses one object from text
 * with no document. The constructor writes each object while recording its byte offset, then
 * writes the cross-reference table and trailer from those offsets.
 */
#include "graphics_test_util.h"

#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_store.h"

TGraphicsTestPdf::TGraphicsTestPdf(const std::vector<std::string>& AObjects) {
  // Objects 1 and 2 are the catalog and an empty page tree, so AObjects[i] becomes object i + 3.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
  bodies.insert(bodies.end(), AObjects.begin(), AObjects.end());
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    std::string n = std::to_string(off);
    // Offsets are zero-padded to ten digits, so 512 becomes 0000000512.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  FDoc.LoadDocument(MakeRef<TvnMemStore>(pdf), "");
}

std::string TGraphicsTestPdf::Stream(const std::string& ADictEntries, const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " " + ADictEntries + " >>\nstream\n" + AData +
         "\nendstream";
}

TvnPDObjectPtr ParseObject(const std::string& AText) {
  // The appended space ends the last token at a delimiter.
  auto lexer = std::make_unique<TvnPDLexer>(TvnMemoryStream::Create(AText + " "), true);
  TvnPDParser parser(nullptr, std::move(lexer), false);
  return parser.GetObject();
}
