#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDDictionary;
class TvnPDDocument;
class TvnStream;

// Writes a document's form data as an FDF file: "%FDF-1.2", object 1 with
// the FDF dictionary (Fields, Version, F, UF), "endobj", the trailer (Root,
// the document's ID in hex when it has one) and "%%EOF", lines ended by
// CR LF, without a cross-reference section. Fields are those of every
// page's widgets in page order (each field once): text, list and combo
// boxes give their value as a string, check boxes and radio buttons as a
// name, signatures no value; push buttons are left out. Field names, text
// values and UF are text strings: PDFDocEncoding when every character has
// a code there, else UTF-16BE behind FE FF; F keeps the file name's bytes.
// A file is written under a temporary name and renamed once complete. One
// export per object.
class TvnPDFDFDocument : public TvnPDElement {
 public:
  // Writes into AStream (lent).
  TvnPDFDFDocument(TvnPDDocument* AParentDoc, TvnStream* AStream);
  // Writes a new file at FDFDocumentPath.
  TvnPDFDFDocument(TvnPDDocument* AParentDoc, const std::filesystem::path& FDFDocumentPath);
  ~TvnPDFDFDocument() override;

  // Raises PDDocExceptions::ExFileCreateError "Error occured when creating
  // the File: " and the reason when the file cannot be written
  // (WriteFileReplacing: a link is kept, a FIFO or device refused, the
  // file's mode kept). True once written.
  bool ExportToFDFDocument();
  // The bytes of the FDF file (what ExportToFDFDocument writes).
  std::string BuildText();

 private:
  std::unique_ptr<TvnPDDictionary> BuildFields();

  TvnStream* FStream = nullptr;  // lent
  std::filesystem::path FFileName;
};
