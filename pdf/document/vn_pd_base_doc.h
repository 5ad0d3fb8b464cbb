#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/document/vn_pd_collection.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_pd_base_object.h"

class TvnPDReader;
class TvnPDDictionary;
class TvnStream;
class TvnStore;

// Options the writer reads when saving.
struct TvnPDSaveOptions {
  std::string Header;
  bool Incremental = false, Full = false, Copy = false, Linearize = false, UniDirectional = false,
       KeepModDate = false, UnCompressed = false, Compressed = false;
};

// The reader-level half of a loaded PDF file: owns the reader, a copy of
// the trailer, the catalog, Info and Encrypt dictionaries and the cache of
// objects. Every object of the document resolves indirect references
// through GetObject; what it answers belongs to the document (callers never
// free it). One thread at a time.
class TvnPDBaseDoc : public TvnObject {
 public:
  TvnPDBaseDoc();
  ~TvnPDBaseDoc() override;
  TvnPDBaseDoc(const TvnPDBaseDoc&) = delete;
  TvnPDBaseDoc& operator=(const TvnPDBaseDoc&) = delete;

  // Loads from a store (memory or file). Raises what the reader raises
  // (ExInvalidPDFFile for data without PDF structure).
  void LoadDocument(RefPtr<TvnStore> Stream, const std::string& APassword);
  // Raises ExFileNotFound / ExFileOpenError, then loads.
  void LoadDocument(const std::filesystem::path& FileName, const std::string& APassword);

  // The object of that number (lent) or none.
  TvnPDBaseObject* GetObject(uint32_t ObjectNumber);
  bool IsObjectWritten(uint32_t ObjectNumber) const;
  void AddToCollection(TvnPDObjectPtr Value);
  // The catalog; raises ExBadRootObj / ExNoPageTreeObj.
  TvnPDDictionary* GetDocRoot();
  // The Info dictionary, made when absent.
  TvnPDDictionary* GetDocInfo();
  // The file's Info dictionary or none; makes and changes nothing.
  TvnPDDictionary* FindDocInfo();
  TvnPDBaseObject* GetEncrypt();
  // The trailer; "Prev" is removed first when the save options say Full.
  TvnPDDictionary* GetTrailer();
  TvnPDReader* GetReader() const { return FReader.get(); }
  TvnPDCollection& GetCollection() { return FCollection; }
  bool GetIsEncrypted() const { return FIsEncrypted; }
  const std::string& GetPassword() const { return FPassword; }
  TvnPDSaveOptions GetSaveOptions() const { return FSaveOptions; }
  void SetSaveOptions(const std::string& Header, bool Incremental, bool Full, bool Copy, bool Linearize,
                      bool UniDirectional, bool UnCompressed, bool Compressed, bool KeepModDate);
  // The bytes of the trailer's ID strings; unchanged without "ID".
  void GetDocID(std::string& InstanceID, std::string& PermanentID) const;

  // Decryption below the filters and of strings, keyed by object, with the
  // file key found when the document was loaded. ADict is the stream's
  // dictionary (cross-reference streams and clear metadata pass through).
  virtual RefPtr<TvnStream> DecryptStream(RefPtr<TvnStream> AWindow, uint32_t AObjNum, uint32_t AGenNum,
                                          const TvnPDDictionary& ADict);
  virtual std::string DecryptString(std::string ABytes, uint32_t AObjNum, uint32_t AGenNum);

  // Security settings (vn_pd_base_doc_security.cpp). The settings read from
  // the Encrypt dictionary, or none; owned by the document.
  TvnEncryptionSettings* GetEncryptSettings() const { return FEncryptSettings.get(); }
  // The opener's settings (real passwords, level, permissions), or none.
  TvnEncryptionSettings* GetUserEncryptionSettings() const { return FUserEncryptionSettings.get(); }
  // Takes Value over (none, or the settings already held, are ignored).
  void SetUserEncryptionSettings(std::unique_ptr<TvnEncryptionSettings> Value);
  bool GetIsOwner() const { return FIsOwner; }
  // Grows the file's granted rights by the P bits and the requested ones.
  TvnUserPermissions GetPermissions(TvnUserPermissions AUserPermissions);

 private:
  // Reads the Encrypt dictionary into FEncryptSettings; false without one.
  // Raises ExUnsupportedEncryption for what the handler cannot read.
  bool LoadEncryptSettings();
  // Checks APassword; raises ExInvalidPassword "Invalid password".
  void OpenEncrypted(const std::string& APassword);

  // Declaration order: the cached objects hold raw pointers to the document
  // and share streams of the reader's file.
  std::unique_ptr<TvnPDReader> FReader;
  TvnPDCollection FCollection;
  TvnPDSaveOptions FSaveOptions;
  std::string FPassword;
  std::unique_ptr<TvnPDDictionary> FTrailer;
  TvnPDObjectPtr FCatalog;
  TvnPDObjectPtr FEncrypt;
  TvnPDBaseObject* FDocInfo = nullptr;  // lent from the collection
  uint32_t FDocInfoNum = 0;
  uint32_t FCatalogNum = 0;
  uint32_t FEncryptNum = TvnPDBaseObject::kDirect;
  bool FIsEncrypted = false;
  // The crypt stream reads FEncryptSettings: it is declared after them and
  // goes first. Both settings records wipe their secrets when freed.
  std::unique_ptr<TvnEncryptionSettings> FEncryptSettings;
  std::unique_ptr<TvnEncryptionSettings> FUserEncryptionSettings;
  RefPtr<TvnStream> FCryptStream;
  bool FIsOwner = false;
};
