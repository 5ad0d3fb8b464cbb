#include "pdf/document/vn_pd_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_encrypt.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_pkcs7.h"
#include "pdf/objects/vn_store.h"

namespace {

// The binary comment after the header: "%", four bytes above 127, CR LF.
constexpr std::string_view kBinaryComment = "%\xE2\xE3\xCF\xD3\r\n";

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// The trailer entry AKey as a reference to the object it resolves to, with
// the numbers that object carries now, or a copy of a direct value; none
// when absent or null.
TvnPDObjectPtr TrailerValue(TvnPDDictionary& ATrailer, std::string_view AKey) {
  TvnPDBaseObject* target = ATrailer.LookUp(AKey);
  if (!target || target->IsNull()) return nullptr;
  if (target->IsDirect()) return target->Clone();
  return std::make_unique<TvnPDIndirectRef>(target->GetObjNumber(), target->GetGenNumber());
}

std::string HexString(const std::string& ABytes) { return vnMethods::TextToHex(ABytes); }

}  // namespace

TvnPDWriter::TvnPDWriter(TvnPDBaseDoc* ParentDoc) : FParentDoc(ParentDoc) {}

TvnPDWriter::~TvnPDWriter() = default;

void TvnPDWriter::SaveDocument(RefPtr<TvnBaseStream> AStream) {
  if (!AStream) throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  TvnPDBaseDoc& doc = *FParentDoc;
  FStream = std::move(AStream);
  FStream->SetPosition(0, soBeginning);
  TvnPDXRef* loaded = doc.GetReader() ? doc.GetReader()->GetXRef() : nullptr;
  FXRef = std::make_unique<TvnPDXRef>(&doc, FStream.get());
  FXRef->AddDefaultEntries(loaded ? loaded->GetSize() : 0);

  if (doc.GetSignDoc()) {
    const bool again = doc.GetIsSigned();
    doc.SetSaveOptions("%PDF-1.5\r\n", again, !again, false, false, true, false, true, true);
  }
  const TvnPDSaveOptions options = doc.GetSaveOptions();
  FIncremental = options.Incremental;
  // The keys of an enciphered save come from the document information,
  // which is made now when the file has none, before any object is written.
  doc.GetDocInfo();
  doc.SetSaveKeepsFileKey((FIncremental && doc.GetIsEncrypted()) || doc.GetSaveKeepsOpenedAES256());
  doc.GetSaveEncrypt();
  if (FIncremental) PrepareIncremental();
  else if (options.Full) WriteHeader();

  TvnPDDictionary* root = doc.GetDocRoot();
  doc.NoteSaving(root);
  root->SaveToStream(FStream.get(), FIncremental, FXRef.get());
  if (TvnPDDictionary* info = doc.GetDocInfo()) {
    doc.NoteSaving(info);
    info->SaveToStream(FStream.get(), FIncremental, FXRef.get());
  }

  if (TvnPDDictionary* encrypt = PrepareEncryptDictionary()) {
    // The trailer points at the dictionary's present number; writing it
    // renumbers it, and the trailer written below follows.
    doc.GetTrailer()->SetKeyValue("Encrypt",
                                  std::make_unique<TvnPDIndirectRef>(encrypt->GetObjNumber(), encrypt->GetGenNumber()));
    doc.NoteSaving(encrypt);
    encrypt->SaveToStream(FStream.get(), FIncremental, FXRef.get());
    encrypt->SetIsWritten(true);
  } else if (TvnPDBaseObject* encrypt = doc.GetIsEncrypted() ? doc.GetEncrypt() : nullptr) {
    doc.NoteSaving(encrypt);
    encrypt->SaveToStream(FStream.get(), FIncremental, FXRef.get());
  }

  FStream->SetPosition(0, soEnd);
  FXRef->SaveToStream(*FStream);
  if (!(FXRef->GetWriteAsStream() && doc.GetSignDoc() && FIncremental)) WriteTrailer();
  FStream->Write("startxref\r\n" + vnMethods::IntToText(FXRef->GetWrittenStartXref()) + "\r\n" + FEOFBytes);

  if (doc.GetSignDoc()) WriteSignature();
}

void TvnPDWriter::PrepareIncremental() {
  TvnPDBaseDoc& doc = *FParentDoc;
  TvnPDReader* reader = doc.GetReader();
  TvnStore* source = reader ? reader->GetFileStream() : nullptr;
  if (source) {
    std::string block(1 << 16, '\0');
    int64_t pos = 0;
    while (pos < source->Size()) {
      const size_t n = source->ReadAt(pos, reinterpret_cast<uint8_t*>(block.data()), block.size());
      if (n == 0) break;
      FStream->Write(std::string_view(block.data(), n));
      pos += static_cast<int64_t>(n);
    }
  }
  // The end-of-file line keeps the loaded file's line end.
  const int64_t size = static_cast<int64_t>(FStream->GetSize());
  std::string tail(static_cast<size_t>(std::min<int64_t>(size, 24)), '\0');
  FStream->GetTStream()->ReadAt(size - static_cast<int64_t>(tail.size()), reinterpret_cast<uint8_t*>(tail.data()),
                                tail.size());
  const size_t eof = tail.find("%%EOF", 1);
  FEOFBytes = eof == std::string::npos ? "%%EOF" : tail.substr(eof);
  FStream->SetPosition(0, soEnd);
  if (FEOFBytes.find("\r\n") == std::string::npos) {
    FStream->Write(std::string_view("\r\n"));
    FEOFBytes = "%%EOF\r\n";
  }
  // New objects are numbered after every number the loaded file uses.
  TvnPDXRef* loaded = reader ? reader->GetXRef() : nullptr;
  uint32_t last = 0;
  if (loaded) {
    last = loaded->GetLastObjectNumber();
    if (loaded->GetSize() > 0) last = std::max<uint32_t>(last, static_cast<uint32_t>(loaded->GetSize() - 1));
  }
  FXRef->SetStartObjectNumber(last + 1);
  FXRef->SetLastObjectNumber(last);
}

void TvnPDWriter::WriteHeader() {
  FStream->Write(FParentDoc->GetSaveOptions().Header);
  FStream->Write(kBinaryComment);
  FXRef->SetStartObjectNumber(0);
  if (FEOFBytes.find("\r\n") == std::string::npos) {
    FStream->Write(std::string_view("\r\n"));
    FEOFBytes = "%%EOF\r\n";
  }
}

TvnPDDictionary* TvnPDWriter::PrepareEncryptDictionary() {
  TvnPDBaseDoc& doc = *FParentDoc;
  // An update of an enciphered file keeps the file's /Encrypt and /ID: the
  // objects it does not rewrite stay enciphered under the file's key.
  if (doc.GetSaveKeepsFileKey()) return nullptr;
  TvnEncrypt* e = doc.GetSaveEncrypt();
  if (!e) return nullptr;
  TvnPDDictionary* trailer = doc.GetTrailer();
  const std::string id = HexString(e->GetFileID());
  auto idString = [&] { return std::make_unique<TvnPDString>(id, true); };
  TvnPDBaseObject* oldId = trailer->LookUp("ID");
  if (oldId && oldId->IsArray() && static_cast<TvnPDArray*>(oldId)->GetLength() >= 2) {
    auto* a = static_cast<TvnPDArray*>(oldId);
    a->SetValue(idString(), 0);
    a->SetValue(idString(), 1);
  } else {
    auto a = std::make_unique<TvnPDArray>(&doc);
    a->Add(idString());
    a->Add(idString());
    trailer->SetKeyValue("ID", std::move(a));
  }

  const int32_t keyBits = 8 * e->KeyLength();
  // An AES-256 save needs entries and a crypt filter the old dictionary may
  // lack: it gets a dictionary of its own.
  if (TvnPDDictionary* old = e->Level() != elAES_256Bit ? AsDict(doc.GetEncrypt()) : nullptr) {
    auto replace = [&](std::string_view key, TvnPDObjectPtr value) {
      if (old->LookupRefObj(key)) old->SetKeyValue(key, std::move(value));
    };
    replace("U", std::make_unique<TvnPDString>(HexString(e->GetUserKey()), true));
    replace("O", std::make_unique<TvnPDString>(HexString(e->GetOwnerKey()), true));
    replace("P", std::make_unique<TvnPDInteger>(e->GetPermissionValue()));
    if (e->Level() == elRC4_40Bit) {
      replace("V", std::make_unique<TvnPDInteger>(1));
      replace("R", std::make_unique<TvnPDInteger>(2));
    } else if (e->Level() == elRC4_128Bit) {
      replace("V", std::make_unique<TvnPDInteger>(2));
      replace("R", std::make_unique<TvnPDInteger>(3));
    }
    replace("Length", std::make_unique<TvnPDInteger>(keyBits));
    // Everything this save writes is enciphered with the standard filter:
    // crypt filters that left data clear (/Identity) no longer apply.
    replace("StmF", std::make_unique<TvnPDName>("StdCF"));
    replace("StrF", std::make_unique<TvnPDName>("StdCF"));
    old->Remove("EFF");
    // The new key is derived with metadata enciphered, and metadata is
    // written enciphered: a clear-metadata flag would make readers derive
    // another key.
    old->Remove("EncryptMetadata");
    return old;
  }

  auto dict = std::make_unique<TvnPDDictionary>(doc.NewObjectNumber(), 0, &doc);
  dict->Add("Filter", std::make_unique<TvnPDName>("Standard"));
  dict->Add("U", std::make_unique<TvnPDString>(HexString(e->GetUserKey()), true));
  dict->Add("O", std::make_unique<TvnPDString>(HexString(e->GetOwnerKey()), true));
  dict->Add("P", std::make_unique<TvnPDInteger>(e->GetPermissionValue()));
  const bool aes256 = e->Level() == elAES_256Bit;
  const int v = e->Level() == elRC4_40Bit ? 1 : e->Level() == elRC4_128Bit ? 2 : aes256 ? 5 : 4;
  const int r = e->Level() == elRC4_40Bit ? 2 : e->Level() == elRC4_128Bit ? 3 : aes256 ? 6 : 4;
  dict->Add("V", std::make_unique<TvnPDInteger>(v));
  dict->Add("R", std::make_unique<TvnPDInteger>(r));
  if (aes256) {
    dict->Add("OE", std::make_unique<TvnPDString>(HexString(e->GetOwnerEncryptedKey()), true));
    dict->Add("UE", std::make_unique<TvnPDString>(HexString(e->GetUserEncryptedKey()), true));
    dict->Add("Perms", std::make_unique<TvnPDString>(HexString(e->GetPerms()), true));
    if (!e->EncryptMetadata()) dict->Add("EncryptMetadata", std::make_unique<TvnPDBoolean>(false));
  }
  if (e->Level() == elAES_128Bit || aes256) {
    auto stdcf = std::make_unique<TvnPDDictionary>(&doc);
    stdcf->Add("Length", std::make_unique<TvnPDInteger>(aes256 ? 32 : 16));
    stdcf->Add("AuthEvent", std::make_unique<TvnPDName>("DocOpen"));
    stdcf->Add("CFM", std::make_unique<TvnPDName>(aes256 ? "AESV3" : "AESV2"));
    auto cf = std::make_unique<TvnPDDictionary>(&doc);
    cf->Add("StdCF", std::move(stdcf));
    dict->Add("CF", std::move(cf));
    dict->Add("StmF", std::make_unique<TvnPDName>("StdCF"));
    dict->Add("StrF", std::make_unique<TvnPDName>("StdCF"));
  }
  dict->Add("Length", std::make_unique<TvnPDInteger>(keyBits));
  TvnPDDictionary* raw = dict.get();
  doc.AddToCollection(std::move(dict));
  return raw;
}

void TvnPDWriter::WriteTrailer() {
  TvnPDBaseDoc& doc = *FParentDoc;
  TvnPDDictionary* trailer = doc.GetTrailer();
  TvnPDXRef* loaded = doc.GetReader() ? doc.GetReader()->GetXRef() : nullptr;
  TvnPDDictionary out(static_cast<TvnPDBaseDoc*>(nullptr));
  uint64_t size = static_cast<uint64_t>(FXRef->GetLastObjectNumber()) + 1;
  // An update never declares fewer entries than the file it extends.
  if (FIncremental && loaded) size = std::max<uint64_t>(size, loaded->GetSize());
  out.Add("Size", std::make_unique<TvnPDInteger>(static_cast<int32_t>(size)));
  if (FIncremental && loaded) out.Add("Prev", std::make_unique<TvnPDInteger>(static_cast<int32_t>(loaded->GetStartXref())));
  // /Encrypt only for an enciphered save: a damaged entry of a file that
  // reads as not encrypted (naming no object, or no dictionary) would name
  // whatever object now carries that number.
  for (const char* key : {"Root", "Info", "Encrypt"}) {
    if (std::string_view(key) == "Encrypt" && !doc.GetEncryptOnSave()) continue;
    if (TvnPDObjectPtr v = TrailerValue(*trailer, key)) out.Add(key, std::move(v));
  }
  if (TvnPDBaseObject* id = trailer->LookUp("ID"); id && id->IsArray()) {
    auto copy = std::make_unique<TvnPDArray>(static_cast<TvnPDBaseDoc*>(nullptr));
    copy->Assign(*id);
    copy->SetObjNumber(TvnPDBaseObject::kDirect);
    out.Add("ID", std::move(copy));
  }
  FStream->Write(std::string_view("trailer\r\n"));
  out.SaveToStream(FStream.get(), false, nullptr);
  FStream->Write(std::string_view("\r\n"));
}

void TvnPDWriter::WriteAt(uint32_t AOffset, const std::string& AText) {
  FStream->GetTStream()->WriteAt(AOffset, reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
}

namespace {

// Field trees deeper than this are not followed.
constexpr int kMaxFieldDepth = 32;

struct TPlaceholderWalk {
  std::set<const TvnPDBaseObject*> Seen;
  size_t Visited = 0;
};

TvnPDBaseObject* WalkForPlaceholder(TvnPDArray* AList, bool AInheritedSig, int ADepth, TPlaceholderWalk& AWalk) {
  if (!AList || ADepth > kMaxFieldDepth) return nullptr;
  for (size_t i = 0; i < AList->GetLength(); ++i) {
    // A damaged form that lists a huge number of fields is not walked to its end.
    if (++AWalk.Visited > 100000) return nullptr;
    TvnPDDictionary* field = AsDict(AList->Get(i));
    if (!field || !AWalk.Seen.insert(field).second) continue;
    TvnPDBaseObject* ft = field->LookUp("FT");
    const bool isSig = ft && ft->IsName() ? ft->IsName("Sig") : AInheritedSig;
    TvnPDDictionary* v = AsDict(field->LookUp("V"));
    if (isSig && v && v->LookupRefObj(TvnPDWriter::kPlaceholderKey) && !v->IsDirect()) return v;
    TvnPDBaseObject* kids = field->LookUp("Kids");
    if (kids && kids->IsArray())
      if (TvnPDBaseObject* found = WalkForPlaceholder(static_cast<TvnPDArray*>(kids), isSig, ADepth + 1, AWalk))
        return found;
  }
  return nullptr;
}

}  // namespace

TvnPDBaseObject* TvnPDWriter::FindPlaceholder(TvnPDArray* AFields) {
  TPlaceholderWalk walk;
  return WalkForPlaceholder(AFields, false, 0, walk);
}

uint32_t TvnPDWriter::FindSignatureOffset() {
  TvnPDBaseDoc& doc = *FParentDoc;
  TvnPDBaseDoc written;
  // The output as written so far, opened with the password it now has.
  TvnEncrypt* e = doc.GetSaveEncrypt();
  std::string password = e && doc.GetUserEncryptionSettings() ? doc.GetUserEncryptionSettings()->UserPassword()
                                                               : doc.GetPassword();
  TvnStore* store = FStream->GetTStream();
  written.LoadDocument(RefPtr<TvnStore>(store), password);
  SecureWipe(password);
  TvnPDDictionary* form = AsDict(written.GetDocRoot()->LookUp("AcroForm"));
  TvnPDBaseObject* fields = form ? form->LookUp("Fields") : nullptr;
  if (!fields || !fields->IsArray()) return 0;
  // The first signature field of the form tree (fields before their kids)
  // whose value holds the placeholder: a field signed under a parent is
  // found as well as a top-level one.
  TvnPDBaseObject* found = FindPlaceholder(static_cast<TvnPDArray*>(fields));
  if (!found) return 0;
  const uint32_t n = found->GetObjNumber(), g = found->GetGenNumber();
  const TvnPDXRefEntry entry = FXRef->GetEntry(n);
  if (entry.IsUnset() || entry.GetEntryType() == xeFree) return 0;
  return entry.GetOffset() +
         static_cast<uint32_t>((vnMethods::IntToText(n) + " " + vnMethods::IntToText(g) + "<<").size()) + 6;
}

void TvnPDWriter::WriteSignature() {
  const TvnSignature& sig = FParentDoc->GetSignature();
  std::string text = "/Type /Sig /Filter /" + sig.Filter + " /SubFilter /" + sig.Subfilter;
  // The texts go in as PDF literal strings, so that parentheses and
  // backslashes in them keep the dictionary's syntax.
  if (!sig.Author.empty()) text += " /Name " + TvnPDString::EscapeLiteral(sig.Author);
  if (!sig.Reason.empty()) text += " /Reason " + TvnPDString::EscapeLiteral(sig.Reason);
  if (!sig.Location.empty()) text += " /Location " + TvnPDString::EscapeLiteral(sig.Location);
  if (!sig.ContactInfo.empty()) text += " /ContactInfo " + TvnPDString::EscapeLiteral(sig.ContactInfo);
  if (sig.DateTime != 0) text += " /M (" + vnMethods::FormatPDFDate(vnMethods::DateFromDays(sig.DateTime)) + ")";
  text += " /Contents<";

  // A save asked to sign that finds nowhere to put the signature raises:
  // an unsigned file must not pass for a signed one.
  const uint32_t a = FindSignatureOffset();
  if (a == 0) throw PDBaseExceptions::ExInvalidObject("No signature placeholder found");
  // The placeholder's own text must be where the table says.
  const std::string expected = std::string("/") + kPlaceholderKey + " /";
  std::string seen(expected.size(), '\0');
  FStream->GetTStream()->ReadAt(a, reinterpret_cast<uint8_t*>(seen.data()), seen.size());
  if (seen != expected) throw PDBaseExceptions::ExInvalidObject("Invalid Object");

  const uint32_t l = static_cast<uint32_t>(text.size());
  const uint32_t b = a + l + static_cast<uint32_t>(kContentsDigits) + 1;
  const uint32_t s = static_cast<uint32_t>(FStream->GetSize());
  const std::string ranges = "/ByteRange [0 " + vnMethods::IntToText(a + l - 1) + " " + vnMethods::IntToText(b) +
                             " " + vnMethods::IntToText(s - b) + "]";
  // Everything must fit between "<<" and ">>": the key, the slash, the
  // spaces and the space after them.
  const size_t room = expected.size() + kPlaceholderSpaces;
  if (text.size() + kContentsDigits + 1 + ranges.size() > room)
    throw PDBaseExceptions::ExInvalidObject("Signature entries do not fit the placeholder");
  WriteAt(a, text);
  WriteAt(b, ranges);
  SignByteRanges(0, a + l - 1, b, s - b);
}

void TvnPDWriter::SignByteRanges(uint32_t AStart1, uint32_t AEnd1, uint32_t AStart2, uint32_t ALength2) {
  TvnStore* store = FStream->GetTStream();
  std::string buffer;
  try {
    buffer.resize(static_cast<size_t>(AEnd1 - AStart1) + ALength2);
  } catch (const std::bad_alloc&) {
    throw PDBaseExceptions::ExOutOfMemory("Out of memory");
  }
  store->ReadAt(AStart1, reinterpret_cast<uint8_t*>(buffer.data()), AEnd1 - AStart1);
  store->ReadAt(AStart2, reinterpret_cast<uint8_t*>(buffer.data()) + (AEnd1 - AStart1), ALength2);

  const TvnSignature& sig = FParentDoc->GetSignature();
  TvnPKCS7 pkcs7;
  TvnCertificatePtr cert = pkcs7.GetPFXCertWithPvtKey(sig.PFXFileName, sig.PFXPassWord);
  // "adbe.pkcs7.detached" signs the ranges themselves; every other format
  // gets the signed message holding their SHA-1 digest.
  const bool detached = sig.Subfilter == "adbe.pkcs7.detached";
  const std::string digest = detached ? std::string() : pkcs7.ComputeHash(buffer);
  if (!detached) buffer = std::string();
  // Without a certificate that has its private key, or when signing fails
  // (a certificate that does not match the key), the save raises rather
  // than write a signature nobody can verify.
  if (!cert || !cert->Cert || !cert->Key)
    throw PDBaseExceptions::ExInvalidObject("The certificate file holds no certificate with its private key");
  std::string signature = detached          ? pkcs7.SignMessage(*cert, buffer, true)
                          : digest.empty() ? std::string()
                                           : pkcs7.SignMessage(*cert, digest, false);
  buffer = std::string();
  if (signature.empty()) throw PDBaseExceptions::ExInvalidObject("The signature could not be made");
  std::string hex = vnMethods::TextToHex(signature);
  if (hex.size() > kContentsDigits)
    throw PDBaseExceptions::ExInvalidObject("The signature does not fit the placeholder");
  hex.resize(kContentsDigits, '0');
  WriteAt(AEnd1 + 1, hex + ">");
}

// ---- The save entry points of the document ----

TvnSignature::~TvnSignature() { SecureWipe(PFXPassWord); }

TvnSignature& TvnPDBaseDoc::GetSignature() {
  if (!FSignature) FSignature = std::make_unique<TvnSignature>();
  return *FSignature;
}

bool TvnPDBaseDoc::GetEncryptOnSave() const {
  return FIsEncrypted || (FUserEncryptionSettings && FUserEncryptionSettings->Enabled());
}

TvnEncrypt* TvnPDBaseDoc::GetSaveEncrypt() {
  if (!GetEncryptOnSave() || !FUserEncryptionSettings || GetSaveKeepsOpenedAES256()) return nullptr;
  if (!FSaveEncrypt) {
    std::string date;
    if (TvnPDDictionary* info = GetDocInfo()) {
      TvnPDBaseObject* d = info->LookUp("CreationDate");
      if (d && d->IsString()) date = static_cast<TvnPDString*>(d)->GetHexToString();
    }
    FSaveEncrypt = std::make_unique<TvnEncrypt>(std::string(), date, *FUserEncryptionSettings, cryptRC4, 0, 0, 0);
  }
  return FSaveEncrypt.get();
}

std::string TvnPDBaseDoc::EncryptForSave(std::string_view ABytes, uint32_t AObjNum, uint32_t AGenNum) {
  if (FSaveKeepsFileKey && FEncryptSettings && FEncryptSettings->HasCachedFileKey())
    return TvnEncrypt::EncryptBytes(FEncryptSettings->CachedFileKey().data(), FEncryptSettings->Level(), ABytes,
                                    static_cast<int32_t>(AObjNum), static_cast<int32_t>(AGenNum));
  TvnEncrypt* e = GetSaveEncrypt();
  if (!e) return std::string(ABytes);
  std::string out;
  e->EncryptBuffer(ABytes, out, static_cast<int32_t>(AObjNum), static_cast<int32_t>(AGenNum));
  return out;
}

bool TvnPDBaseDoc::EnciphersStreamOnSave(const TvnPDDictionary& ADict) {
  // A kept /Encrypt dictionary keeps its /EncryptMetadata and crypt
  // filters; a new one enciphers every stream.
  return !(FSaveKeepsFileKey && FEncryptSettings) || StreamEnciphered(ADict);
}

bool TvnPDBaseDoc::EnciphersStringsOnSave() {
  return !(FSaveKeepsFileKey && FEncryptSettings) || !FEncryptSettings->StringsClear();
}

void TvnPDBaseDoc::NoteSaving(TvnPDBaseObject* AObject) {
  // An error object may be replaced in the cache by a later fetch: it is
  // never written, so it is not noted either.
  if (!AObject || AObject->IsError()) return;
  FSaving.push_back({AObject, AObject->GetObjNumber(), AObject->GetGenNumber(), AObject->GetIsWritten(),
                     AObject->GetIsChanged()});
}

void TvnPDBaseDoc::EndSave() {
  // In reverse order: an object noted twice ends with what it had first.
  for (auto it = FSaving.rbegin(); it != FSaving.rend(); ++it) {
    it->Object->SetObjNumber(it->ObjNumber);
    it->Object->SetGenNumber(it->GenNumber);
    it->Object->SetIsWritten(it->Written);
    // The loaded file still lacks the changes: a later update writes them
    // again.
    it->Object->SetIsChanged(it->Changed);
  }
  FSaving.clear();
  FSaveEncrypt.reset();
  FSaveKeepsFileKey = false;
  FSaved = true;
}

void TvnPDBaseDoc::SaveDocument(RefPtr<TvnBaseStream> AStream) {
  struct TEnd {
    TvnPDBaseDoc* Doc;
    ~TEnd() {
      Doc->FWriter.reset();
      Doc->EndSave();
    }
  } end{this};
  FWriter = std::make_unique<TvnPDWriter>(this);
  FWriter->SaveDocument(std::move(AStream));
}

void TvnPDBaseDoc::SaveDocument(const std::filesystem::path& AFileName) {
  if (AFileName.empty()) throw PDBaseExceptions::ExInvalidFileName("Invalid file name");
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  SaveDocument(RefPtr<TvnBaseStream>(out));
  // Written beside the target under a temporary name, then moved over it:
  // the target is never left truncated, and the loaded file stays readable
  // until the new one is complete.
  WriteFileReplacing(AFileName, out->GetMemStore()->Data());
}
