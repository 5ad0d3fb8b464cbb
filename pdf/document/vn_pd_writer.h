#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_object.h"

class TvnBaseStream;
class TvnPDArray;
class TvnPDBaseObject;
class TvnPDBaseDoc;
class TvnPDDictionary;
class TvnPDXRef;

// Turns a loaded document into a PDF file: a full save (header, binary
// comment, every object reachable from the catalog, the document
// information and the /Encrypt dictionary, renumbered from 1) or an
// incremental save (the loaded file copied unchanged, then the changed
// objects), then the cross-reference section, the trailer, "startxref" and
// "%%EOF". An encrypted save computes the /Encrypt dictionary and the file
// identifier; a save of a document flagged for signing fills the signature
// placeholder with the byte ranges and a PKCS #7 signature. One writer per
// save, one thread.
class TvnPDWriter : public TvnObject {
 public:
  explicit TvnPDWriter(TvnPDBaseDoc* ParentDoc);
  ~TvnPDWriter() override;
  TvnPDWriter(const TvnPDWriter&) = delete;
  TvnPDWriter& operator=(const TvnPDWriter&) = delete;

  // Writes the whole output through AStream from its position 0. Raises
  // PDBaseExceptions::ExInvalidStream without a stream; errors of the object
  // writers and of signing pass through. A signed save that cannot sign
  // (no placeholder, no certificate matching its key, a signature that
  // cannot be made) raises PDBaseExceptions::ExInvalidObject.
  void SaveDocument(RefPtr<TvnBaseStream> AStream);
  TvnPDXRef* GetXRef() const { return FXRef.get(); }
  TvnBaseStream* GetFileStream() const { return FStream.get(); }

  // The room between "<<" and ">>" of a signature placeholder, and the
  // hexadecimal digits kept for the signature inside it.
  static constexpr size_t kPlaceholderSpaces = 15500;
  static constexpr size_t kContentsDigits = 15000;
  // The key of the placeholder's only entry.
  static constexpr const char* kPlaceholderKey = "Tessarin";

 private:
  void PrepareIncremental();
  void WriteHeader();
  // The /Encrypt dictionary to write (lent from the document), or none.
  TvnPDDictionary* PrepareEncryptDictionary();
  void WriteTrailer();
  // The offset just after the "<<" of the signature placeholder, or 0.
  uint32_t FindSignatureOffset();
  // The placeholder signature dictionary under "V" of the first signature
  // field of AFields and their "Kids" (depth and cycles bounded), or none.
  static TvnPDBaseObject* FindPlaceholder(TvnPDArray* AFields);
  void WriteSignature();
  void SignByteRanges(uint32_t AStart1, uint32_t AEnd1, uint32_t AStart2, uint32_t ALength2);
  void WriteAt(uint32_t AOffset, const std::string& AText);

  std::string FEOFBytes = "%%EOF";
  RefPtr<TvnBaseStream> FStream;
  std::unique_ptr<TvnPDXRef> FXRef;
  TvnPDBaseDoc* FParentDoc;  // not owned
  bool FIncremental = false;
  size_t FPlaceholderRoom = 0;  // bytes between "<<" and ">>" found
};
