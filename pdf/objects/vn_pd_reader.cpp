/*
 * Loads a document's file: the path is checked, a store is opened, the store is wrapped in a base
 * stream of the matching kind (file or memory), and the cross-reference table is built over that
 * stream. Fetch and GetTrailer then read through that table, and every load starts by dropping the
 * previous table.
 */
#include "pdf/objects/vn_pd_reader.h"

#include <cerrno>
#include <system_error>

#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_xref.h"

TvnPDReader::TvnPDReader(TvnPDObjectHolder* ParentDoc) : FParentDoc(ParentDoc) {}

TvnPDReader::~TvnPDReader() = default;

bool TvnPDReader::LoadFromFile(const std::filesystem::path& Filename) {
  std::error_code ec;
  if (!std::filesystem::exists(Filename, ec)) throw PDBaseExceptions::ExFileNotFound("File Not Found");
  RefPtr<TvnFileStore> store = TvnFileStore::Open(Filename, TvnFileStore::omRead);
  if (!store) throw PDBaseExceptions::ExFileOpenError("File Open error");
  return LoadFromStream(store);
}

bool TvnPDReader::LoadFromStream(RefPtr<TvnStore> FileStream) {
  // The old table reads the old stream, so it goes before FFile and FStream are replaced.
  FXRef.reset();
  FFile = std::move(FileStream);
  if (!FFile) throw PDBaseExceptions::ExInvalidPDFFile("Invalid PDF Document");
  if (FFile->Size() > kMaxFileSize)
    throw PDBaseExceptions::ExInvalidPDFFile("Invalid PDF Document (files of 2 GiB or more are not supported)");
  // Any store that is not a file store is taken as a memory store.
  if (auto* file = dynamic_cast<TvnFileStore*>(FFile.get()))
    FStream = MakeRef<TvnFileStream>(RefPtr<TvnFileStore>(file), 0, 0, false);
  else
    FStream = MakeRef<TvnMemoryStream>(RefPtr<TvnMemStore>(static_cast<TvnMemStore*>(FFile.get())), 0, 0, false);
  FXRef = std::make_unique<TvnPDXRef>(FParentDoc, FStream.get());
  return FXRef->GenerateTable();
}

TvnPDObjectPtr TvnPDReader::Fetch(uint32_t ObjectNumber) {
  if (!FXRef) return nullptr;
  TvnPDObjectPtr o = FXRef->Fetch(ObjectNumber);
  // Error objects count as none; a fetched object is marked unwritten so that a later save writes
  // it.
  if (!o || o->IsError()) return nullptr;
  o->SetIsWritten(false);
  return o;
}

std::unique_ptr<TvnPDDictionary> TvnPDReader::GetTrailer() const {
  if (!FXRef || !FXRef->GetTrailorDict()) return nullptr;
  // A clone, so the table keeps its own trailer.
  return std::unique_ptr<TvnPDDictionary>(static_cast<TvnPDDictionary*>(FXRef->GetTrailorDict()->Clone().release()));
}
