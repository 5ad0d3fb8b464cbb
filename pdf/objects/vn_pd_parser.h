#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_types.h"

class TvnPDXRef;
class TvnPDObjectHolder;
class TvnPDDictionary;
class TvnEncryptionSettings;

// Builds PDF objects from a lexer's tokens with two tokens of look-ahead:
// arrays, dictionaries, "n g R" references and stream objects (whose data
// window is set up, not read). Never raises on bad syntax: it answers what
// it could build, and error tokens where nothing fits. Nesting deeper than
// kMaxParseDepth gives error tokens. Owns its lexer. One thread at a time.
class TvnPDParser : public TvnObject {
 public:
  // AXRef (may be none) gives the document and resolves "Length".
  TvnPDParser(TvnPDXRef* AXRef, std::unique_ptr<TvnPDLexer> ALexer, bool AAllowStreams);

  // The next object; the caller owns it. A non-empty AFileKey decrypts
  // strings (and streams) with the key of AObjNum/AGenNum.
  TvnPDObjectPtr GetObject(const std::string& AFileKey = {}, TvnCryptAlgorithm AEncryptAlg = cryptRC4,
                           int AKeyLength = 0, uint32_t AObjNum = 0, uint32_t AGenNum = 0);
  int64_t GetPosition() { return FLexer->GetPosition(); }
  TvnStream* GetStream() const { return FLexer->GetStream(); }
  TvnPDLexer* GetLexer() const { return FLexer.get(); }
  // The current token (lent).
  const TvnPDBaseObject* Current() const { return FBufObject1.get(); }
  // While scanning a damaged file, "Length" is not resolved through the
  // half-built table.
  void SetResolveLength(bool V) { FResolveLength = V; }

  int64_t FOffset1 = 0;  // token offset (start + 1) of the token last moved out
  int64_t FOffset2 = 0;  // of FBufObject1
  int64_t FOffset3 = 0;  // of FBufObject2

 private:
  void Shift();
  TvnPDObjectPtr ReadArray(const std::string& AKey, TvnCryptAlgorithm AAlg, int AKeyLen, uint32_t AObj, uint32_t AGen);
  TvnPDObjectPtr ReadDictionary(const std::string& AKey, TvnCryptAlgorithm AAlg, int AKeyLen, uint32_t AObj,
                                uint32_t AGen);
  TvnPDObjectPtr ReadStreamBody(std::unique_ptr<TvnPDDictionary> ADict, uint32_t AObj, uint32_t AGen);
  int64_t ResolveLength(TvnPDDictionary& ADict);
  int64_t FindEndStream(int64_t AStart);
  TvnPDObjectHolder* ParentDoc() const;

  TvnPDXRef* FXRef;  // not owned
  std::unique_ptr<TvnPDLexer> FLexer;
  TvnPDObjectPtr FBufObject1;
  TvnPDObjectPtr FBufObject2;
  int FInlineImage = 0;
  bool FAllowStreams;
  bool FResolveLength = true;
  int FDepth = 0;  // nesting of arrays and dictionaries being read
};
