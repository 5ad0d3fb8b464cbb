#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/vn_pd_base_object.h"

class TvnPDObjectHolder;

// A PDF string: its bytes and whether it is (to be) written in hex form.
// A hex string keeps its hexadecimal digits as read and decodes them on
// request (GetHexToString).
class TvnPDString : public TvnPDBaseObject {
 public:
  // A hex string of "FEFF" and the UTF-16 code units of the Windows-1252
  // text AStringForHex.
  explicit TvnPDString(std::string_view AStringForHex);
  TvnPDString(std::string AValue, uint32_t AObjNumber, uint32_t AGenNumber, bool IsHex);
  TvnPDString(std::string AValue, bool IsHex);
  // A text string holding AText: PDFDocEncoding as a literal when every
  // character has a code there, else FE FF and UTF-16BE in hex form.
  static std::unique_ptr<TvnPDString> MakeText(std::u16string_view AText);
  // This string becomes such a text string (its numbers kept).
  void SetText(std::u16string_view AText);

  bool IsString() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;

  const std::string& GetString() const { return FValue; }
  void SetString(std::string AString) { FValue = std::move(AString); }
  bool IsHexString() const { return FIsHex; }
  void SetIsHex(bool Value) { FIsHex = Value; }
  // The string's bytes: hex digits decoded for a hex string (an unpaired
  // last digit completed with 0).
  std::string GetHexToString() const;
  void SetHexToString(std::string_view Value);
  // A hex string's digits as written: the value when it holds hex digits
  // only, else the digits of the bytes its hex digits give.
  std::string HexDigits() const;

  // The literal form with its escapes, parentheses included.
  static std::string EscapeLiteral(std::string_view ABytes);

  // Writes the string enciphered for the save of ADoc, as hexadecimal
  // digits: an indirect string is renumbered and framed and enciphered
  // under its own numbers, a direct one under AObjNum and AGenNum (those of
  // the object holding it). Answers the bytes written.
  uint32_t SaveEncrypted(TvnStream* Stream, TvnPDXRef* XRef, TvnPDObjectHolder& ADoc, uint32_t AObjNum, uint32_t AGenNum);

 private:
  std::string FValue;
  bool FIsHex;
};
