// The encrypted-file side of TvnPDBaseDoc: reading the Encrypt dictionary,
// checking the password when the file is loaded, and deciphering strings
// and streams object by object with the file key found then.
#include "pdf/document/vn_pd_base_doc.h"

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_stream.h"
#include "pdf/objects/vn_decrypt.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// The bytes a string holds: hexadecimal digits decoded as they stand (no
// text conversions: O, U, the identifier and cipher text are binary).
std::string StringBytes(const TvnPDString& AString) {
  if (!AString.IsHexString()) return AString.GetString();
  const Bytes b = vnMethods::HexTextToBytes(AString.GetString());
  return std::string(b.begin(), b.end());
}

const TvnPDDictionary* AsDict(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<const TvnPDDictionary*>(AObject) : nullptr;
}

std::optional<std::string> NameOf(const TvnPDDictionary* ADict, std::string_view AKey) {
  const TvnPDBaseObject* v = ADict ? ADict->LookUp(AKey) : nullptr;
  if (v && v->IsName()) return static_cast<const TvnPDName*>(v)->GetValue();
  return std::nullopt;
}

std::optional<int64_t> IntegerOf(const TvnPDDictionary* ADict, std::string_view AKey) {
  const TvnPDBaseObject* v = ADict ? ADict->LookUp(AKey) : nullptr;
  if (v && v->IsInteger()) return static_cast<const TvnPDInteger*>(v)->GetValue();
  return std::nullopt;
}

// The crypt filter a stream names for itself: a /Crypt filter, which
// stands first in its /Filter list (ISO 32000-1, 7.4.10), names one in its
// parameters' /Name, /Identity when they name none. None without a /Crypt
// filter.
std::optional<std::string> OwnCryptFilter(const TvnPDDictionary& ADict) {
  const TvnPDBaseObject* filter = ADict.LookUp("Filter");
  const TvnPDBaseObject* parms = ADict.LookUp("DecodeParms");
  if (filter && filter->IsArray()) {
    filter = static_cast<const TvnPDArray*>(filter)->Get(0);
    parms = parms && parms->IsArray() ? static_cast<const TvnPDArray*>(parms)->Get(0) : nullptr;
  }
  if (!filter || !filter->IsName("Crypt")) return std::nullopt;
  return NameOf(AsDict(parms), "Name").value_or("Identity");
}

}  // namespace

bool TvnPDBaseDoc::LoadEncryptSettings() {
  const TvnPDDictionary* encrypt = AsDict(FEncrypt.get());
  if (!FEncrypt) return false;
  if (!encrypt) {
    // An /Encrypt that is no dictionary cannot describe any encryption:
    // the file is read as not encrypted, as the reference readers do.
    FEncrypt.reset();
    FEncryptNum = 0;
    return false;
  }

  TvnEncryptDictValues v;
  v.Filter = NameOf(encrypt, "Filter");
  v.V = IntegerOf(encrypt, "V");
  v.R = IntegerOf(encrypt, "R");
  v.Length = IntegerOf(encrypt, "Length");
  v.P = IntegerOf(encrypt, "P");
  v.StmF = NameOf(encrypt, "StmF");
  v.StrF = NameOf(encrypt, "StrF");
  v.EFF = NameOf(encrypt, "EFF");
  const TvnPDDictionary* cf = AsDict(encrypt->LookUp("CF"));
  v.CFM = NameOf(AsDict(cf ? cf->LookUp("StdCF") : nullptr), "CFM");
  const TvnPDBaseObject* meta = encrypt->LookUp("EncryptMetadata");
  if (meta && meta->IsBoolean()) v.EncryptMetadata = static_cast<const TvnPDBoolean*>(meta)->GetValue();
  for (auto [key, bytes, hex] : {std::tuple{"O", &v.O, &v.OHex}, std::tuple{"U", &v.U, &v.UHex}}) {
    const TvnPDBaseObject* s = encrypt->LookUp(key);
    if (s && s->IsString()) {
      *bytes = StringBytes(*static_cast<const TvnPDString*>(s));
      *hex = static_cast<const TvnPDString*>(s)->IsHexString();
    }
  }
  for (auto [key, bytes] : {std::pair{"OE", &v.OE}, std::pair{"UE", &v.UE}}) {
    const TvnPDBaseObject* s = encrypt->LookUp(key);
    if (s && s->IsString()) *bytes = StringBytes(*static_cast<const TvnPDString*>(s));
  }
  // The identifier's bytes, whichever form the file wrote them in.
  const TvnPDBaseObject* id = FTrailer ? FTrailer->LookUp("ID") : nullptr;
  if (id && id->IsArray()) {
    const TvnPDBaseObject* first = static_cast<const TvnPDArray*>(id)->Get(0);
    if (first && first->IsString()) v.FileID = StringBytes(*static_cast<const TvnPDString*>(first));
  }

  // Crypt streams of cached objects point at this record: keep it across
  // loads and refill it.
  if (!FEncryptSettings) FEncryptSettings = std::make_unique<TvnEncryptionSettings>();
  ::LoadEncryptSettings(*FEncryptSettings, v);
  SecureWipe(v.O);
  SecureWipe(v.U);
  SecureWipe(v.OE);
  SecureWipe(v.UE);
  return true;
}

void TvnPDBaseDoc::OpenEncrypted(const std::string& APassword) {
  FCryptStream = MakeRef<TvnCryptStream>(RefPtr<TvnStream>(), std::string(), FEncryptSettings.get(),
                                         FEncryptSettings->Algorithm(), 0, 0, 0);
  auto user = std::make_unique<TvnEncryptionSettings>();
  user->SetAlgorithm(FEncryptSettings->Algorithm());
  user->SetLevel(FEncryptSettings->Level());
  if (!static_cast<TvnCryptStream&>(*FCryptStream).CheckPassword(user, APassword)) {
    FUserEncryptionSettings.reset();
    throw PDBaseExceptions::ExInvalidPassword("Invalid password");
  }
  FUserEncryptionSettings = std::move(user);
  FSaveSettingsFromFile = true;
  FIsOwner = FUserEncryptionSettings->IsOwner();
  SecureWipe(FPassword);
  FPassword = APassword;
}

void TvnPDBaseDoc::SetUserEncryptionSettings(std::unique_ptr<TvnEncryptionSettings> Value) {
  if (!Value || Value.get() == FUserEncryptionSettings.get()) return;
  FUserEncryptionSettings = std::move(Value);
  FSaveSettingsFromFile = false;
}

bool TvnPDBaseDoc::GetSaveKeepsOpenedAES256() const {
  return FIsEncrypted && FSaveSettingsFromFile && FEncryptSettings && FEncryptSettings->Level() == elAES_256Bit &&
         FEncryptSettings->HasCachedFileKey();
}

TvnUserPermissions TvnPDBaseDoc::GetPermissions(TvnUserPermissions AUserPermissions) {
  return FEncryptSettings ? FEncryptSettings->MergePermissions(AUserPermissions) : AUserPermissions;
}

RefPtr<TvnStream> TvnPDBaseDoc::DecryptStream(RefPtr<TvnStream> AWindow, uint32_t AObjNum, uint32_t AGenNum,
                                              const TvnPDDictionary& ADict) {
  if (!FEncryptSettings || !FEncryptSettings->HasCachedFileKey()) return AWindow;
  if (!StreamEnciphered(ADict)) return AWindow;
  // The crypt stream holds the window; it starts with the cached file key,
  // so no password check runs per stream.
  return MakeRef<TvnCryptStream>(std::move(AWindow), std::string(), FEncryptSettings.get(),
                                 FEncryptSettings->Algorithm(), 0, static_cast<int32_t>(AObjNum),
                                 static_cast<int32_t>(AGenNum), true);
}

std::string TvnPDBaseDoc::DecryptString(std::string ABytes, uint32_t AObjNum, uint32_t AGenNum) {
  if (!FEncryptSettings || !FEncryptSettings->HasCachedFileKey()) return ABytes;
  // The Encrypt dictionary's own strings are never enciphered (ISO 32000-1,
  // 7.6.1), also when it is read again by number.
  if (AObjNum == FEncryptNum || FEncryptSettings->StringsClear()) return ABytes;
  TvnDecrypt decrypt(std::string(), std::string(), FEncryptSettings.get(), FEncryptSettings->Algorithm(), 0,
                     static_cast<int32_t>(AObjNum), static_cast<int32_t>(AGenNum));
  std::string plain;
  decrypt.DecryptString(ABytes, plain, static_cast<int32_t>(AObjNum), static_cast<int32_t>(AGenNum));
  return plain;
}

bool TvnPDBaseDoc::StreamEnciphered(const TvnPDDictionary& ADict) const {
  const std::optional<std::string> type = NameOf(&ADict, "Type");
  const std::optional<std::string> own = OwnCryptFilter(ADict);
  return StreamNeedsDecryption(*FEncryptSettings, type.value_or(""),
                               own ? std::optional<std::string_view>(*own) : std::nullopt);
}
