/*
 * Owns a loaded PDF's objects and its trailer-level data. LoadDocument builds the reader, takes
 * the trailer and opens encryption. GetObject serves the catalog, the encryption dictionary and
 * the info dictionary from their own slots. It serves anything else from the collection, fetching
 * from the reader on a miss and keeping the result. FCatalogNum, FEncryptNum and FDocInfoNum tie
 * these slots to object numbers. GetObject, IsObjectWritten and NewObjectNumber all consult them
 * alongside the collection. The class also keeps the ID and Info entries of the trailer, detects
 * linearization, and hands out new object numbers.
 */
#include "pdf/document/vn_pd_base_doc.h"

#include <algorithm>

#include "pdf/document/vn_pd_writer.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_encrypt.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_stream.h"

TvnPDBaseDoc::TvnPDBaseDoc() = default;

TvnPDBaseDoc::~TvnPDBaseDoc() {
  // Writer and save-time encryption go first; the password is wiped only after everything that
  // might use it is gone.
  FWriter.reset();
  FSaveEncrypt.reset();
  FLinearizedObject.reset();
  // Cached objects go before the reader whose file they read.
  FCollection.Clear();
  FCatalog.reset();
  FEncrypt.reset();
  FTrailer.reset();
  FReader.reset();
  SecureWipe(FPassword);
}

void TvnPDBaseDoc::LoadDocument(RefPtr<TvnStore> Stream, const std::string& APassword) {
  FReader = std::make_unique<TvnPDReader>(this);
  FReader->LoadFromStream(std::move(Stream));
  // The trailer must be in place before GetEncrypt, and the encryption dictionary before
  // LoadEncryptSettings reads it.
  FTrailer = FReader->GetTrailer();
  if (!FEncrypt) GetEncrypt();
  FIsEncrypted = LoadEncryptSettings();
  if (FIsEncrypted) OpenEncrypted(APassword);
}

void TvnPDBaseDoc::LoadDocument(const std::filesystem::path& FileName, const std::string& APassword) {
  std::error_code ec;
  // The error code is swallowed, so a path that cannot be checked is reported as not found.
  if (!std::filesystem::exists(FileName, ec)) throw PDBaseExceptions::ExFileNotFound("File Not Found");
  RefPtr<TvnFileStore> store = TvnFileStore::Open(FileName, TvnFileStore::omRead);
  if (!store) throw PDBaseExceptions::ExFileOpenError("File Open error");
  LoadDocument(RefPtr<TvnStore>(std::move(store)), APassword);
}

TvnPDBaseObject* TvnPDBaseDoc::GetEncrypt() {
  if (FEncrypt) return FEncrypt.get();
  if (!FTrailer) return nullptr;
  TvnPDBaseObject* ref = FTrailer->LookupRefObj("Encrypt");
  if (!ref || ref->IsNull()) return nullptr;
  // An indirect dictionary is fetched and kept. A direct one is cloned, because the trailer owns
  // the original.
  if (ref->IsIndirectRef()) {
    FEncryptNum = ref->GetObjNumber();
    TvnPDObjectPtr o = FReader ? FReader->Fetch(FEncryptNum) : nullptr;
    // FEncryptNum is already set here even when nothing is kept.
    if (!o || o->IsNull()) return nullptr;
    FEncrypt = std::move(o);
  } else {
    FEncrypt = ref->Clone();
  }
  return FEncrypt.get();
}

TvnPDBaseObject* TvnPDBaseDoc::GetObject(uint32_t ObjectNumber) {
  if (FCatalog && FCatalogNum == ObjectNumber) return FCatalog.get();
  if (FEncrypt && FEncryptNum == ObjectNumber) return FEncrypt.get();
  // Number 0 marks an Info dictionary held directly in the trailer; it never matches a request.
  if (FDocInfo && FDocInfoNum == ObjectNumber && FDocInfoNum != 0) return FDocInfo;
  // A cached error object is not handed out; the reader is asked again.
  if (TvnPDBaseObject* o = FCollection.Get(ObjectNumber); o && !o->IsError()) return o;
  if (!FReader) return nullptr;
  TvnPDObjectPtr fetched = FReader->Fetch(ObjectNumber);
  if (!fetched) return nullptr;
  // Only the first dictionary of type Catalog or Encrypt takes the slot; later ones go to the
  // collection.
  if (fetched->IsDict("Catalog") && !FCatalog) {
    FCatalog = std::move(fetched);
    FCatalogNum = ObjectNumber;
    return FCatalog.get();
  }
  if (fetched->IsDict("Encrypt") && !FEncrypt) {
    FEncrypt = std::move(fetched);
    FEncryptNum = ObjectNumber;
    return FEncrypt.get();
  }
  // Everything else is kept in the collection, also before the catalog is
  // known, so that what the document hands out is always owned.
  TvnPDBaseObject* raw = fetched.get();
  FCollection.Add(std::move(fetched));
  return raw;
}

bool TvnPDBaseDoc::IsObjectWritten(uint32_t ObjectNumber) const {
  if (FCatalog && FCatalogNum == ObjectNumber) return FCatalog->GetIsWritten();
  if (FDocInfo && FDocInfoNum == ObjectNumber) return FDocInfo->GetIsWritten();
  if (FEncrypt && FEncryptNum == ObjectNumber) return FEncrypt->GetIsWritten();
  TvnPDBaseObject* o = FCollection.Get(ObjectNumber);
  // Numbers the document does not hold answer false.
  return o && o->GetIsWritten();
}

void TvnPDBaseDoc::AddToCollection(TvnPDObjectPtr Value) { FCollection.Add(std::move(Value)); }

TvnPDDictionary* TvnPDBaseDoc::GetDocRoot() {
  if (FCatalog && FCatalog->IsDict()) return static_cast<TvnPDDictionary*>(FCatalog.get());
  TvnPDBaseObject* root = FTrailer ? FTrailer->LookUp("Root") : nullptr;
  // The catalog must be a dictionary with a "Pages" entry, or this throws.
  if (!root || !root->IsDict()) throw PDBaseExceptions::ExBadRootObj("Catalog not found");
  auto* dict = static_cast<TvnPDDictionary*>(root);
  if (!dict->LookupRefObj("Pages")) throw PDBaseExceptions::ExNoPageTreeObj("No Page Entry in Catalog");
  // The catalog moves out of the collection, or is copied out of the trailer, into its own slot. A
  // pointer already handed out stays valid.
  if (FCatalog.get() != root) {
    // The catalog moves out of the collection (or is copied out of the
    // trailer) into its own place; a lent pointer to it stays valid.
    TvnPDBaseObject* ref = FTrailer->LookupRefObj("Root");
    if (ref && ref->IsIndirectRef() && FCollection.Get(ref->GetObjNumber()) == root) {
      FCatalogNum = ref->GetObjNumber();
      FCatalog = FCollection.Take(FCatalogNum);
    } else {
      FCatalog = root->Clone();
      // A cloned catalog has number 0, so GetObject never serves it by number.
      FCatalogNum = 0;
    }
  }
  return static_cast<TvnPDDictionary*>(FCatalog.get());
}

TvnPDDictionary* TvnPDBaseDoc::GetDocInfo() {
  if (FDocInfo && FDocInfo->IsDict()) return static_cast<TvnPDDictionary*>(FDocInfo);
  if (!FTrailer) return nullptr;
  TvnPDBaseObject* info = FTrailer->LookUp("Info");
  if (info && info->IsDict()) {
    FDocInfo = info;
    TvnPDBaseObject* ref = FTrailer->LookupRefObj("Info");
    FDocInfoNum = ref && ref->IsIndirectRef() ? ref->GetObjNumber() : 0;
    auto* dict = static_cast<TvnPDDictionary*>(info);
    TvnPDBaseObject* date = dict->LookupRefObj("CreationDate");
    // A hexadecimal creation date is replaced by a literal string of its decoded bytes.
    if (date && date->IsString() && static_cast<TvnPDString*>(date)->IsHexString()) {
      std::string bytes = static_cast<TvnPDString*>(date)->GetHexToString();
      dict->SetKeyValue("CreationDate", std::make_unique<TvnPDString>(std::move(bytes), false));
    }
    return dict;
  }
  // With no usable "Info", a new dictionary gets a fresh number, a "Producer" entry and a trailer
  // reference. The collection owns it while FDocInfo points at it.
  const uint32_t number = NewObjectNumber();
  auto dict = std::make_unique<TvnPDDictionary>(number, 0, this);
  dict->Add("Producer", std::make_unique<TvnPDString>("Tessarin Quillwork v 4.0", false));
  FTrailer->SetKeyValue("Info", std::make_unique<TvnPDIndirectRef>(number, 0));
  FDocInfo = dict.get();
  FDocInfoNum = number;
  AddToCollection(std::move(dict));
  return static_cast<TvnPDDictionary*>(FDocInfo);
}

TvnPDDictionary* TvnPDBaseDoc::FindDocInfo() {
  // Unlike GetDocInfo this creates nothing and caches nothing.
  if (FDocInfo && FDocInfo->IsDict()) return static_cast<TvnPDDictionary*>(FDocInfo);
  TvnPDBaseObject* info = FTrailer ? FTrailer->LookUp("Info") : nullptr;
  return info && info->IsDict() ? static_cast<TvnPDDictionary*>(info) : nullptr;
}

TvnPDDictionary* TvnPDBaseDoc::GetTrailer() {
  // Under a full save, "Prev" is removed each time the trailer is asked for.
  if (FTrailer && FSaveOptions.Full) FTrailer->Remove("Prev");
  return FTrailer.get();
}

void TvnPDBaseDoc::SetSaveOptions(const std::string& Header, bool Incremental, bool Full, bool Copy, bool Linearize,
                                  bool UniDirectional, bool UnCompressed, bool Compressed, bool KeepModDate) {
  // The values go in by position, so their order must match the fields of the save-options type.
  FSaveOptions = {Header, Incremental, Full, Copy, Linearize, UniDirectional, KeepModDate, UnCompressed, Compressed};
}

void TvnPDBaseDoc::GetDocID(std::string& InstanceID, std::string& PermanentID) const {
  TvnPDBaseObject* id = FTrailer ? FTrailer->LookUp("ID") : nullptr;
  if (!id || !id->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(id);
  // Each ID element is returned as its decoded bytes. A missing or non-string element gives an
  // empty string, and a non-array ID leaves both outputs unchanged.
  auto bytes = [&](size_t i) {
    TvnPDBaseObject* s = a->Get(i);
    return s && s->IsString() ? static_cast<TvnPDString*>(s)->GetHexToString() : std::string();
  };
  InstanceID = bytes(0);
  PermanentID = bytes(1);
}

void TvnPDBaseDoc::SetDocID(const std::string& InstanceID, const std::string& PermanentID) {
  if (!FTrailer) return;
  // The bytes as they stand, written as hexadecimal digits.
  auto hex = [](const std::string& ABytes) { return std::make_unique<TvnPDString>(vnMethods::TextToHex(ABytes), true); };
  TvnPDBaseObject* id = FTrailer->LookUp("ID");
  if (!id) {
    auto a = std::make_unique<TvnPDArray>(this);
    a->Add(hex(InstanceID));
    a->Add(hex(PermanentID));
    FTrailer->SetKeyValue("ID", std::move(a));
    return;
  }
  if (!id->IsArray()) return;
  // An array shorter than two gets the missing strings appended.
  auto* a = static_cast<TvnPDArray*>(id);
  const std::string* bytes[] = {&InstanceID, &PermanentID};
  // A one-element array has element 0 replaced and the second appended; extra elements beyond two
  // stay.
  for (size_t i = 0; i < 2; ++i) {
    if (i < a->GetLength())
      a->SetValue(hex(*bytes[i]), i);
    else
      a->Add(hex(*bytes[i]));
  }
}

bool TvnPDBaseDoc::GetNeedAppearance() {
  TvnPDDictionary* root = nullptr;
  try {
    root = GetDocRoot();
  } catch (const EQuillwork&) {
    return false;  // no usable catalog: no AcroForm either
  }
  TvnPDBaseObject* form = root->LookUp("AcroForm");
  TvnPDBaseObject* need = form && form->IsDict() ? static_cast<TvnPDDictionary*>(form)->LookUp("NeedAppearances")
                                                 : nullptr;
  return need && need->IsBoolean() && static_cast<TvnPDBoolean*>(need)->GetValue();
}

TvnPDBaseObject* TvnPDBaseDoc::GetLinearized() {
  // Only a found dictionary is cached; a file that is not linearized is scanned again on every
  // call.
  if (FLinearizedObject) return FLinearizedObject.get();
  TvnBaseStream* file = FReader ? FReader->GetStream() : nullptr;
  if (!file) return nullptr;
  // A window of its own over the file, read from the start. The first
  // indirect object decides (ISO 32000-1, F.2: a linearized file begins
  // with its linearization dictionary), so the scan never reads further
  // than the first "obj", and never past the file's head (a file without
  // objects there is not linearized); what it reads is not kept unless it
  // is the one.
  TvnPDParser parser(
      nullptr,
      std::make_unique<TvnPDLexer>(RefPtr<TvnStream>(file->MakeSubStream(0, kLinearizedHeadBytes, true)), true),
      true);
  // The last two tokens are kept, so that "N G obj" is recognised when "obj" arrives.
  TvnPDObjectPtr prev2, prev1;
  for (;;) {
    TvnPDObjectPtr o = parser.GetObject();
    if (!o || o->IsEOF()) return nullptr;
    if (o->IsCommand("obj") && prev1 && prev1->IsInteger() && prev2 && prev2->IsInteger()) break;
    prev2 = std::move(prev1);
    prev1 = std::move(o);
  }
  // The value after the first "obj" must be a dictionary with a "Linearized" entry.
  TvnPDObjectPtr value = parser.GetObject();
  if (!value || !value->IsDict() || !static_cast<TvnPDDictionary*>(value.get())->LookupRefObj("Linearized"))
    return nullptr;
  FLinearizedObject = std::move(value);
  return FLinearizedObject.get();
}

uint32_t TvnPDBaseDoc::NewObjectNumber() {
  // After the table's last number and its declared size (a damaged file may
  // use numbers beyond its last section), and never the number of an object
  // the document holds: the new object must not take the place of one in use.
  TvnPDXRef* xref = FReader ? FReader->GetXRef() : nullptr;
  // Example: last number 41 gives 42. A declared size of 50 gives 50 instead. If 50 is held, the
  // result is 51.
  uint32_t number = 1;
  if (xref) {
    number = xref->GetLastObjectNumber() + 1;
    if (xref->GetSize() > number) number = static_cast<uint32_t>(std::min<size_t>(xref->GetSize(), UINT32_MAX - 1));
  }
  auto taken = [&](uint32_t n) {
    return FCollection.Get(n) || (FCatalog && FCatalogNum == n) || (FEncrypt && FEncryptNum == n) ||
           (FDocInfo && FDocInfoNum == n);
  };
  while (taken(number)) ++number;
  // Recording the number makes the next call start after it.
  if (xref) xref->SetLastObjectNumber(number);
  return number;
}
