#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_stream.h"

// A keyword token ("obj", "R", "[", "<<", operators ...).
class TvnPDCommand : public TvnPDBaseObject {
 public:
  explicit TvnPDCommand(std::string AValue) : FValue(std::move(AValue)) {}
  bool IsCommand() const override { return true; }
  bool IsCommand(std::string_view ACommand) const override { return FValue == ACommand; }
  TvnPDObjectPtr Clone() const override { return std::make_unique<TvnPDCommand>(FValue); }
  const std::string& Value() const { return FValue; }

 private:
  std::string FValue;
};

// The end of the input (answered again on every further call).
class TvnPDEOF : public TvnPDBaseObject {
 public:
  bool IsEOF() const override { return true; }
  TvnPDObjectPtr Clone() const override { return std::make_unique<TvnPDEOF>(); }
};

// An unusable character, or an object that could not be built.
class TvnPDError : public TvnPDBaseObject {
 public:
  bool IsError() const override { return true; }
  TvnPDObjectPtr Clone() const override { return std::make_unique<TvnPDError>(); }
};

// Turns the bytes of a stream into tokens, one new object per call
// (ISO 32000-1, 7.2 and 7.3). Never raises and never fails: unusable input
// gives error tokens, the end gives end tokens. Owns its stream (holds a
// reference) when created owning it.
class TvnPDLexer : public TvnObject {
 public:
  // Owned: the lexer keeps the reference it is given; otherwise the stream
  // is borrowed and must outlive the lexer.
  TvnPDLexer(RefPtr<TvnStream> AStream, bool Owned);
  TvnPDLexer(const TvnPDLexer&) = delete;
  TvnPDLexer& operator=(const TvnPDLexer&) = delete;

  // The next token; the caller owns it.
  TvnPDObjectPtr GetObject();
  int64_t GetPosition() { return FStream->GetPosition(); }
  void SetPosition(int64_t APosition) { FStream->SetPosition(APosition, soBeginning); }
  TvnStream* GetStream() const { return FStream; }
  // The position just after the first byte of the last token.
  int64_t GetCurrentObjOffset() const { return FOffset; }
  void SkipChar() { FStream->GetChar(); }
  // Drops bytes up to and including the next LF, or CR (with an LF right
  // after it), or to the end.
  void SkiptoNextLine();

  // Character classes: 1 white space, 2 delimiter, 0 regular.
  static int CharClass(int c);

 private:
  TvnPDObjectPtr ReadNumber(int AFirst);
  TvnPDObjectPtr ReadLiteral();
  TvnPDObjectPtr ReadHex();
  // Regular characters after AFirst, at most kMaxNameBytes (see the .cpp).
  std::string ReadRegular(int AFirst);

  RefPtr<TvnStream> FHold;  // set when the lexer owns the stream
  TvnStream* FStream;
  int64_t FOffset = 0;
};
