#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"

class TvnPDDictionary;
class TvnPDReader;
class TvnStream;

// Options the writer reads when saving.
struct TvnPDSaveOptions {
  std::string Header;
  bool Incremental = false, Full = false, Copy = false, Linearize = false, UniDirectional = false,
       KeepModDate = false, UnCompressed = false, Compressed = false;
};

// What the objects of a file need of the document that holds them: indirect
// references resolve through it, new objects get their numbers from it and
// join its collection, and strings and streams are deciphered (on load) and
// enciphered (on save) with its keys. The reader-level document implements
// it; objects keep a plain pointer to it, under the rule that the document
// outlives every object it hands out.
class TvnPDObjectHolder {
 public:
  virtual ~TvnPDObjectHolder() = default;

  // Resolving and making objects.
  // The object of that number (lent) or none.
  virtual TvnPDBaseObject* GetObject(uint32_t ObjectNumber) = 0;
  // Takes a new numbered object over.
  virtual void AddToCollection(TvnPDObjectPtr Value) = 0;
  // A number for a new object, above every number in use.
  virtual uint32_t NewObjectNumber() = 0;

  // Deciphering what the file holds.
  virtual bool GetIsEncrypted() const = 0;
  // ADict is the stream's dictionary (cross-reference streams and clear
  // metadata pass through).
  virtual RefPtr<TvnStream> DecryptStream(RefPtr<TvnStream> AWindow, uint32_t AObjNum, uint32_t AGenNum,
                                          const TvnPDDictionary& ADict) = 0;
  virtual std::string DecryptString(std::string ABytes, uint32_t AObjNum, uint32_t AGenNum) = 0;

  // The save under way.
  virtual bool IsObjectWritten(uint32_t ObjectNumber) const = 0;
  // Notes an object the save writes (and so renumbers until it ends).
  virtual void NoteSaving(TvnPDBaseObject* AObject) = 0;
  virtual bool GetEncryptOnSave() const = 0;
  virtual std::string EncryptForSave(std::string_view ABytes, uint32_t AObjNum, uint32_t AGenNum) = 0;
  // False for a stream (given by the dictionary it is written with) or for
  // strings that the file being written says are clear (/EncryptMetadata
  // false, crypt filters that name /Identity): they are then written
  // without EncryptForSave.
  virtual bool EnciphersStreamOnSave(const TvnPDDictionary& ADict) { return true; }
  virtual bool EnciphersStringsOnSave() { return true; }
  virtual TvnPDSaveOptions GetSaveOptions() const = 0;
  virtual bool GetSignDoc() const = 0;
  // The folder of predefined CMap files that the fonts of this document
  // read (ending with a separator); empty for the default folder.
  virtual std::string_view GetCMapFolder() const { return {}; }
  // The loaded file's reader (none for a new document) and trailer.
  virtual TvnPDReader* GetReader() const = 0;
  virtual TvnPDDictionary* GetTrailer() = 0;
};
