#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_collection.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_object_holder.h"

class TvnPDReader;
class TvnPDDictionary;
class TvnPDWriter;
class TvnStream;
class TvnStore;
class TvnBaseStream;
class TvnPDBaseObject;

// Called per object by an object enumeration; false stops it.
using TvnEnumObjectsEvent = std::function<bool(TvnPDBaseObject* AObject)>;

// The signature settings of a save that signs the document. The PFX
// password is wiped when the record goes.
struct TvnSignature {
  std::string Author, ContactInfo, Location, Reason, Filter, PFXFileName, PFXPassWord, Subfilter;
  int32_t CerificationLevel = 0;
  double DateTime = 0;  // days since 1899-12-30; 0 for none
  bool Visible = false;
  ~TvnSignature();
};

class TvnEncrypt;

// The reader-level half of a loaded PDF file: owns the reader, a copy of
// the trailer, the catalog, Info and Encrypt dictionaries and the cache of
// objects. Every object of the document resolves indirect references
// through GetObject; what it answers belongs to the document (callers never
// free it). One thread at a time.
class TvnPDBaseDoc : public TvnObject, public TvnPDObjectHolder {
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

  // The object of that number (lent) or none. A fetched dictionary of Type
  // Catalog becomes the catalog and, while the document has none, one of
  // Type Encrypt its Encrypt dictionary.
  TvnPDBaseObject* GetObject(uint32_t ObjectNumber) override;
  // Objects are not found by path: always none.
  TvnPDBaseObject* GetObject(const std::string& ObjectPath) { return nullptr; }
  bool IsObjectWritten(uint32_t ObjectNumber) const override;
  void AddToCollection(TvnPDObjectPtr Value) override;
  // The catalog; raises ExBadRootObj / ExNoPageTreeObj.
  TvnPDDictionary* GetDocRoot();
  // The Info dictionary, made when absent.
  TvnPDDictionary* GetDocInfo();
  // The file's Info dictionary or none; makes and changes nothing.
  TvnPDDictionary* FindDocInfo();
  TvnPDBaseObject* GetEncrypt();
  // The trailer; "Prev" is removed first when the save options say Full.
  TvnPDDictionary* GetTrailer() override;
  TvnPDReader* GetReader() const override { return FReader.get(); }
  // The writer of the save under way; none outside SaveDocument.
  TvnPDWriter* GetWriter() const { return FWriter.get(); }
  TvnPDCollection& GetCollection() { return FCollection; }
  bool GetIsEncrypted() const override { return FIsEncrypted; }
  const std::string& GetPassword() const { return FPassword; }
  TvnPDSaveOptions GetSaveOptions() const override { return FSaveOptions; }
  void SetSaveOptions(const std::string& Header, bool Incremental, bool Full, bool Copy, bool Linearize,
                      bool UniDirectional, bool UnCompressed, bool Compressed, bool KeepModDate);
  // Writes the document (vn_pd_writer.cpp): a full save, or an incremental
  // one, as the save options say. The store receives the whole file.
  void SaveDocument(RefPtr<TvnBaseStream> AStream);
  // Saves into a file: written beside it under a temporary name and moved
  // over it only once complete, so that a failed save leaves the file (also
  // the loaded file itself) as it was. Raises ExInvalidFileName for an empty
  // name, ExFileCreateError when the file cannot be written.
  void SaveDocument(const std::filesystem::path& AFileName);
  bool GetIsSaved() const { return FSaved; }
  // Kept for callers of the interface: these save nothing.
  void SaveDocument() {}
  void SaveDocument(const TvnPDSaveOptions& ASaveOptions) {}
  void SaveDocument(RefPtr<TvnBaseStream> AStream, const TvnPDSaveOptions& ASaveOptions) {}
  void SaveDocument(const std::filesystem::path& AFileName, const TvnPDSaveOptions& ASaveOptions) {}
  // Kept for callers of the interface: they do nothing or answer the
  // constant given (the document is always read whole, never linearized
  // or compressed on save).
  void CloseDocument() {}
  void ForceIntermediateSave() {}
  void EnumerateObjects(const TvnEnumObjectsEvent& EnumObjects) {}
  void SetMaxDocStorage(uint32_t Value) {}
  TvnPDBaseObject* GetHintTable() { return nullptr; }
  int32_t GetMajorVersion() const { return 0; }
  int32_t GetMinorVersion() const { return 0; }
  bool IsFullCompressed() const { return false; }
  bool IsLinearized() const { return false; }
  bool IsPartialCompressed() const { return false; }
  // The linearization dictionary: the first indirect dictionary of the
  // file, when it has the key "Linearized" (kept once found, owned by the
  // document); else none, and the next call reads the file again.
  TvnPDBaseObject* GetLinearized();
  // The Boolean "NeedAppearances" of the catalog's AcroForm; false when
  // either is missing.
  bool GetNeedAppearance();
  // The document is to be signed by the next save; it is signed already.
  bool GetSignDoc() const override { return FSignDoc; }
  void SetSignDoc(bool V) { FSignDoc = V; }
  bool GetIsSigned() const { return FIsSigned; }
  void SetIsSigned(bool V) { FIsSigned = V; }
  TvnSignature& GetSignature();
  // The object number of the trailer's Encrypt dictionary (kDirect without).
  uint32_t GetEncryptNum() const { return FEncryptNum; }
  // Whether strings and streams written now are enciphered, and the
  // enciphering of one object's data for the save under way.
  bool GetEncryptOnSave() const override;
  // The cipher of the save under way (made on first use), or none when the
  // save is not enciphered.
  TvnEncrypt* GetSaveEncrypt();
  std::string EncryptForSave(std::string_view ABytes, uint32_t AObjNum, uint32_t AGenNum) override;
  bool EnciphersStreamOnSave(const TvnPDDictionary& ADict) override;
  bool EnciphersStringsOnSave() override;
  // An incremental save of an enciphered file enciphers what it writes
  // under the file's own key and keeps its /Encrypt and /ID.
  bool GetSaveKeepsFileKey() const { return FSaveKeepsFileKey; }
  void SetSaveKeepsFileKey(bool V) { FSaveKeepsFileKey = V; }
  // An AES-256 file saved with the settings its password check gave keeps
  // its own key and /Encrypt entries: the password that was not given
  // cannot be recovered at these revisions, so new keys would lose it.
  bool GetSaveKeepsOpenedAES256() const;
  // A number for a new object: above every number of the loaded file's
  // table and of the objects the document holds; the table's last object
  // number becomes it.
  uint32_t NewObjectNumber() override;
  // Notes an object that the save under way writes, and so renumbers for
  // the new file: its numbers and its written and changed flags go back to
  // what they were when the save ends, so that the document reads, and saves again, as it
  // did before.
  void NoteSaving(TvnPDBaseObject* AObject) override;
  // Drops what a save kept (the cipher of the save) and gives the objects
  // it wrote their own numbers back.
  void EndSave();

  // The bytes of the trailer's ID strings; unchanged without "ID".
  void GetDocID(std::string& InstanceID, std::string& PermanentID) const;
  // A trailer without "ID" gets an array of the two strings (hexadecimal
  // form); an "ID" array has its first two strings replaced in place;
  // any other "ID" is left alone.
  void SetDocID(const std::string& InstanceID, const std::string& PermanentID);
  // The folder of predefined CMap files the document's fonts read (the
  // model document sets it); empty: the default folder.
  std::string_view GetCMapFolder() const override { return FCMapFolder; }
  void SetCMapFolder(std::string AFolder) { FCMapFolder = std::move(AFolder); }

  // Decryption below the filters and of strings, keyed by object, with the
  // file key found when the document was loaded. ADict is the stream's
  // dictionary (cross-reference streams and clear metadata pass through).
  RefPtr<TvnStream> DecryptStream(RefPtr<TvnStream> AWindow, uint32_t AObjNum, uint32_t AGenNum,
                                  const TvnPDDictionary& ADict) override;
  std::string DecryptString(std::string ABytes, uint32_t AObjNum, uint32_t AGenNum) override;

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
  // Whether the loaded file enciphers the stream of this dictionary.
  bool StreamEnciphered(const TvnPDDictionary& ADict) const;

  // Declaration order: the cached objects hold raw pointers to the document
  // and share streams of the reader's file.
  std::unique_ptr<TvnPDReader> FReader;
  TvnPDCollection FCollection;
  TvnPDSaveOptions FSaveOptions;
  std::string FPassword;
  std::unique_ptr<TvnPDDictionary> FTrailer;
  TvnPDObjectPtr FLinearizedObject;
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
  bool FSaved = false;
  bool FSignDoc = false;
  bool FIsSigned = false;
  bool FSaveKeepsFileKey = false;
  // The save settings are the ones the password check filled at load.
  bool FSaveSettingsFromFile = false;
  std::unique_ptr<TvnSignature> FSignature;
  std::string FCMapFolder;
  // Exists only while SaveDocument runs.
  std::unique_ptr<TvnPDWriter> FWriter;
  // The cipher of the save under way, made on first use (every instance
  // made from the same settings derives the same keys).
  std::unique_ptr<TvnEncrypt> FSaveEncrypt;
  // The objects the save under way has written, with what they were before.
  struct TSavedObject {
    TvnPDBaseObject* Object;
    uint32_t ObjNumber, GenNumber;
    bool Written, Changed;
  };
  std::vector<TSavedObject> FSaving;
};
