#include "pdf/objects/vn_pd_parser.h"

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/stream_decoding.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"

namespace {

// Counts the nesting of one parser for the length of a container.
class TDepthGuard {
 public:
  explicit TDepthGuard(int& ADepth) : FDepth(ADepth) { ++FDepth; }
  ~TDepthGuard() { --FDepth; }

 private:
  int& FDepth;
};

}  // namespace

TvnPDParser::TvnPDParser(TvnPDXRef* AXRef, std::unique_ptr<TvnPDLexer> ALexer, bool AAllowStreams)
    : FXRef(AXRef), FLexer(std::move(ALexer)), FAllowStreams(AAllowStreams) {
  FLexer->GetStream()->Reset();
  FBufObject1 = FLexer->GetObject();
  FOffset2 = FLexer->GetCurrentObjOffset();
  FBufObject2 = FLexer->GetObject();
  FOffset3 = FLexer->GetCurrentObjOffset();
}

TvnPDObjectHolder* TvnPDParser::ParentDoc() const { return FXRef ? FXRef->GetParentDoc() : nullptr; }

void TvnPDParser::Shift() {
  if (FInlineImage == 1) {
    FInlineImage = 2;
  } else if (FInlineImage >= 2) {
    FInlineImage = 0;
  } else if (FBufObject2 && FBufObject2->IsCommand("ID")) {
    FLexer->SkipChar();  // the white space after "ID"
    FInlineImage = 1;
  }
  FOffset1 = FOffset2;
  FOffset2 = FOffset3;
  FBufObject1 = std::move(FBufObject2);
  if (FInlineImage >= 1) {
    // The image data after "ID" is read by the caller from the stream.
    FBufObject2 = std::make_unique<TvnPDNull>();
  } else {
    FBufObject2 = FLexer->GetObject();
  }
  FOffset3 = FLexer->GetCurrentObjOffset();
}

TvnPDObjectPtr TvnPDParser::GetObject(const std::string& AFileKey, TvnCryptAlgorithm AEncryptAlg, int AKeyLength,
                                      uint32_t AObjNum, uint32_t AGenNum) {
  if (FInlineImage == 2) {
    FBufObject1 = FLexer->GetObject();
    FOffset2 = FLexer->GetCurrentObjOffset();
    FBufObject2 = FLexer->GetObject();
    FOffset3 = FLexer->GetCurrentObjOffset();
    FInlineImage = 0;
  }
  if (FBufObject1->IsCommand("[") || FBufObject1->IsCommand("<<")) {
    if (FDepth >= kMaxParseDepth) {
      // Too deep: the opening token becomes an error token; its contents
      // are read as siblings by the levels above, without recursion.
      Shift();
      return std::make_unique<TvnPDError>();
    }
    TDepthGuard guard(FDepth);
    if (FBufObject1->IsCommand("[")) return ReadArray(AFileKey, AEncryptAlg, AKeyLength, AObjNum, AGenNum);
    return ReadDictionary(AFileKey, AEncryptAlg, AKeyLength, AObjNum, AGenNum);
  }
  if (FBufObject1->IsInteger()) {
    int64_t n = static_cast<TvnPDInteger&>(*FBufObject1).GetValue();
    Shift();
    if (FBufObject1->IsInteger() && FBufObject2->IsCommand("R")) {
      int64_t g = static_cast<TvnPDInteger&>(*FBufObject1).GetValue();
      Shift();
      Shift();
      return std::make_unique<TvnPDIndirectRef>(static_cast<uint32_t>(n), static_cast<uint32_t>(g));
    }
    return std::make_unique<TvnPDInteger>(static_cast<int32_t>(n));
  }
  if (FBufObject1->IsString() && !AFileKey.empty()) {
    TvnPDObjectHolder* doc = ParentDoc();
    TvnPDObjectPtr result;
    if (doc && doc->GetIsEncrypted()) {
      auto& s = static_cast<TvnPDString&>(*FBufObject1);
      // Cipher bytes: hex digits decoded as they stand, with no text rules.
      const Bytes hex = s.IsHexString() ? vnMethods::HexTextToBytes(s.GetString()) : Bytes();
      std::string plain = doc->DecryptString(s.IsHexString() ? std::string(hex.begin(), hex.end()) : s.GetString(),
                                             AObjNum, AGenNum);
      result = std::make_unique<TvnPDString>(std::move(plain), s.GetObjNumber(), s.GetGenNumber(), false);
    } else {
      result = FBufObject1->Clone();
    }
    Shift();
    return result;
  }
  TvnPDObjectPtr result = FBufObject1->Clone();
  Shift();
  return result;
}

TvnPDObjectPtr TvnPDParser::ReadArray(const std::string& AKey, TvnCryptAlgorithm AAlg, int AKeyLen, uint32_t AObj,
                                      uint32_t AGen) {
  Shift();
  auto array = std::make_unique<TvnPDArray>(ParentDoc());
  while (!FBufObject1->IsCommand("]") && !FBufObject1->IsEOF()) {
    array->GetElementList()->Add(GetObject(AKey, AAlg, AKeyLen, AObj, AGen));
  }
  Shift();
  return array;
}

TvnPDObjectPtr TvnPDParser::ReadDictionary(const std::string& AKey, TvnCryptAlgorithm AAlg, int AKeyLen, uint32_t AObj,
                                           uint32_t AGen) {
  Shift();
  auto dict = std::make_unique<TvnPDDictionary>(ParentDoc());
  for (;;) {
    if (FBufObject1->IsCommand(">>") || FBufObject1->IsEOF()) break;
    if (!FBufObject1->IsName()) {
      Shift();
      continue;
    }
    std::string key = static_cast<TvnPDName&>(*FBufObject1).GetValue();
    Shift();
    if (FBufObject1->IsEOF() || FBufObject1->IsError()) break;
    if (FBufObject1->IsCommand(">>")) {
      // A key without a value before the end: null, and the dictionary
      // ends here rather than running on into what follows it.
      dict->GetDict()->Add(key, std::make_unique<TvnPDNull>());
      break;
    }
    dict->GetDict()->Add(key, GetObject(AKey, AAlg, AKeyLen, AObj, AGen));
  }
  if (FAllowStreams && FBufObject1->IsCommand(">>") && FBufObject2->IsCommand("stream")) {
    TvnPDObjectPtr s = ReadStreamBody(std::move(dict), AObj, AGen);
    if (!s) return std::make_unique<TvnPDError>();
    return s;
  }
  Shift();
  return dict;
}

int64_t TvnPDParser::ResolveLength(TvnPDDictionary& ADict) {
  TvnPDBaseObject* v = ADict.LookupRefObj("Length");
  if (!v) return -1;
  if (v->IsInteger()) return static_cast<TvnPDInteger*>(v)->GetValue();
  if (!v->IsIndirectRef() || !FResolveLength || !FXRef) return -1;
  // Resolved through the table, which refuses an object already being
  // fetched (a /Length that points at its own stream) and deep chains.
  TvnPDObjectPtr owned;
  TvnPDBaseObject* target = nullptr;
  if (TvnPDObjectHolder* doc = ParentDoc()) {
    target = doc->GetObject(v->GetObjNumber());
  } else {
    owned = FXRef->Fetch(v->GetObjNumber());
    target = owned.get();
  }
  return target && target->IsInteger() ? static_cast<TvnPDInteger*>(target)->GetValue() : -1;
}

int64_t TvnPDParser::FindEndStream(int64_t AStart) {
  auto* base = dynamic_cast<TvnBaseStream*>(FLexer->GetStream()->GetBaseStream());
  if (!base || !base->GetTStream()) return 0;
  // The table remembers its searches of the file; other stores are searched directly.
  if (FXRef && FXRef->GetStream() && FXRef->GetStream()->GetTStream() == base->GetTStream())
    return FXRef->FindEndStream(AStart);
  return vnMethods::FindTextInStream(*base->GetTStream(), "endstream", AStart);
}

TvnPDObjectPtr TvnPDParser::ReadStreamBody(std::unique_ptr<TvnPDDictionary> ADict, uint32_t AObj, uint32_t AGen) {
  auto* base = dynamic_cast<TvnBaseStream*>(FLexer->GetStream()->GetBaseStream());
  if (!base) return nullptr;
  FLexer->SkiptoNextLine();
  const int64_t start = FLexer->GetPosition();
  const int64_t end = base->GetLimit();

  // Moves the lexer to start + ALength and answers whether "endstream"
  // stands there; the buffer then holds the tokens after it.
  auto tryLength = [&](int64_t ALength) {
    FLexer->SetPosition(start + ALength);
    Shift();
    Shift();
    if (FBufObject1->IsCommand("endstream")) {
      Shift();
      return true;
    }
    return false;
  };
  auto search = [&]() -> int64_t {
    // ISO 32000-1, 7.3.8.1: the end-of-line before "endstream" is not data.
    int64_t p = FindEndStream(start);
    return p > 0 ? p - 1 : -1;
  };

  int64_t length = ResolveLength(*ADict);
  bool exact = false;
  if (length >= 0 && length <= end - start) exact = tryLength(length);
  if (!exact) {
    // No usable /Length, or no "endstream" where it says: the data runs to
    // the first "endstream" after it (each search reads forward only).
    int64_t found = search();
    if (found >= 0) {
      tryLength(found);
      length = found;
    } else {
      if (length < 0 || length > end - start) {
        length = -1;
        FLexer->SetPosition(start);
        Shift();
        Shift();
      }
      length += 5000;
    }
  }
  RefPtr<TvnStream> window = base->MakeSubStream(start, length, true);
  TvnPDObjectHolder* doc = ParentDoc();
  if (doc && doc->GetIsEncrypted()) window = doc->DecryptStream(std::move(window), AObj, AGen, *ADict);
  try {
    return MakeDecodedStream(std::move(ADict), std::move(window));
  } catch (const EQuillwork&) {
    return nullptr;
  }
}
