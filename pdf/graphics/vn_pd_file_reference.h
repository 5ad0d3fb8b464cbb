#pragma once

#include <string>
#include <string_view>

#include "pdf/graphics/vn_pd_element.h"

class TvnStream;
class TvnPDDictionary;

enum TvnPDFileSystem { fsNone, fsURL };

// A PDF file reference, the filespec of ISO 32000-1 7.11: a string, or a dictionary with
// /F, /Desc, /EF, /V and /FS. Values are read on first use and kept;
// setters write into the dictionary at once (a new string entry as a
// UTF-16BE text string). Only /F gives the name. Owns nothing: the
// embedded file's stream belongs to its stream object.
class TvnPDFileSpec : public TvnPDElement {
 public:
  TvnPDFileSpec() = default;
  // AFileSpecObject: a string, a dictionary, or null.
  explicit TvnPDFileSpec(TvnPDBaseObject* AFileSpecObject);

  std::string GetFileName();
  void SetFileName(std::string_view AValue);
  std::string GetDescription();
  void SetDescription(std::string_view AValue);
  bool GetIsVolatile();
  void SetIsVolatile(bool AValue);
  bool GetIsEmbedded() const { return FIsEmbedded; }
  void SetIsEmbedded(bool AValue) { FIsEmbedded = AValue; }
  // The decoded data of /EF /F when it is a stream; null otherwise. Lent.
  TvnStream* GetEmbeddedFileStream();
  void SetEmbeddedFileStream(TvnStream* AValue) { FEmbeddedStream = AValue; }
  TvnPDFileSystem GetFileSystem();
  // fsURL writes /FS /URL; fsNone removes /FS.
  void SetFileSystem(TvnPDFileSystem AValue);

 private:
  TvnPDDictionary* Dict() const;
  void WriteString(const char* AKey, std::string_view AValue);

  std::string FFileName;
  bool FIsVolatile = false;
  std::string FDescription;
  bool FIsEmbedded = false;
  TvnStream* FEmbeddedStream = nullptr;  // not owned
  bool FEmbeddedRead = false;
  TvnPDBaseObject* FEFObj = nullptr;  // the /EF dictionary; not owned
  TvnPDFileSystem FFileSystem = fsNone;
};

// The bytes of a string object: hex digits decoded for a hex string.
std::string PDStringText(const TvnPDBaseObject* AString);
