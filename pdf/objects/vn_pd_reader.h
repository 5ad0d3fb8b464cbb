#pragma once

#include <filesystem>
#include <memory>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"

class TvnPDObjectHolder;
class TvnPDXRef;
class TvnPDDictionary;
class TvnBaseStream;
class TvnStore;

// The file side of a loaded document: a file window over the store, the
// cross-reference table built at load time, object fetches and the trailer.
// Files of 2 GiB or more are refused (the toolkit uses 32-bit offsets).
// Not thread-safe.
class TvnPDReader : public TvnObject {
 public:
  explicit TvnPDReader(TvnPDObjectHolder* ParentDoc);
  ~TvnPDReader() override;
  TvnPDReader(const TvnPDReader&) = delete;
  TvnPDReader& operator=(const TvnPDReader&) = delete;

  // Raises ExFileNotFound ("File Not Found") or ExFileOpenError ("File Open
  // error"), then loads.
  bool LoadFromFile(const std::filesystem::path& Filename);
  // Builds the table over the store; answers GenerateTable's result. Raises
  // ExInvalidPDFFile for an empty or too large store.
  bool LoadFromStream(RefPtr<TvnStore> FileStream);
  // The object (caller owns it), or none when it cannot be fetched.
  TvnPDObjectPtr Fetch(uint32_t ObjectNumber);
  // A clone of the trailer (caller owns it), or none.
  std::unique_ptr<TvnPDDictionary> GetTrailer() const;
  TvnPDXRef* GetXRef() const { return FXRef.get(); }
  TvnStore* GetFileStream() const { return FFile.get(); }
  TvnBaseStream* GetStream() const { return FStream.get(); }

 private:
  // Declaration order: the table reads FStream, which keeps FFile alive.
  RefPtr<TvnStore> FFile;
  RefPtr<TvnBaseStream> FStream;
  std::unique_ptr<TvnPDXRef> FXRef;
  TvnPDObjectHolder* FParentDoc;  // not owned
};
