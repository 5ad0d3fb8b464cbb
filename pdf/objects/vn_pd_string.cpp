/*
 * Holds a PDF string's value and a flag that chooses hex or literal form, and converts between the
 * stored value, its decoded bytes and the text written to a file. A hex string normally stores
 * hexadecimal digits: GetHexToString decodes them and HexDigits normalises them before writing. A
 * literal string stores raw bytes, which EscapeLiteral escapes at save time. SaveToStream writes
 * the form the flag picks. SaveEncrypted always decodes first, enciphers the bytes when the
 * document asks for it, and writes them as hex digits.
 */
#include "pdf/objects/vn_pd_string.h"

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_stream.h"

TvnPDString::TvnPDString(std::string_view AStringForHex)
    : FValue(vnMethods::WideToHexUTF16(vnMethods::AnsiToWide(AStringForHex))), FIsHex(true) {}

TvnPDString::TvnPDString(std::string AValue, uint32_t AObjNumber, uint32_t AGenNumber, bool IsHex)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FValue(std::move(AValue)), FIsHex(IsHex) {}

TvnPDString::TvnPDString(std::string AValue, bool IsHex) : FValue(std::move(AValue)), FIsHex(IsHex) {}

std::unique_ptr<TvnPDString> TvnPDString::MakeText(std::u16string_view AText) {
  auto s = std::make_unique<TvnPDString>(std::string(), false);
  s->SetText(AText);
  return s;
}

void TvnPDString::SetText(std::u16string_view AText) {
  std::string bytes = vnMethods::WideToTextString(AText);
  // The converter's output picks the form: bytes that begin FE FF are UTF-16 and are kept as hex
  // digits, and any other output is kept as a literal. rfind with position 0 is a starts-with
  // test.
  FIsHex = bytes.rfind("\xFE\xFF", 0) == 0;
  // A hex value is stored as digits, so GetHexToString and HexDigits treat it exactly like a hex
  // string read from a file.
  FValue = FIsHex ? vnMethods::TextToHex(bytes) : std::move(bytes);
}

std::string TvnPDString::GetHexToString() const {
  // A literal string, and a value that IsHexText rejects, is answered as stored, with no decoding.
  if (!FIsHex || !vnMethods::IsHexText(FValue)) return FValue;
  // The string's own bytes: a UTF-16 text keeps its FE FF mark and code
  // units (a detour through the single-byte code page would lose every
  // character outside it, and corrupt binary strings that start FE FF).
  Bytes b = vnMethods::HexTextToBytes(FValue);
  return std::string(b.begin(), b.end());
}

std::string TvnPDString::HexDigits() const {
  // A value set with other characters among its digits is written from
  // the bytes its digits give, so the file never holds them.
  if (vnMethods::IsHexText(FValue)) return FValue;
  const Bytes b = vnMethods::HexTextToBytes(FValue);
  return vnMethods::TextToHex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TvnPDString::SetHexToString(std::string_view Value) {
  // For a hex string, Value is stored as FE FF and UTF-16 digits, as the one-argument constructor
  // does. A literal string stores Value unchanged.
  FValue = FIsHex ? vnMethods::WideToHexUTF16(vnMethods::AnsiToWide(Value)) : std::string(Value);
}

TvnPDObjectPtr TvnPDString::Clone() const {
  // The numbers and the changed and written flags are copied too, so the clone saves exactly as
  // the original would.
  auto c = std::make_unique<TvnPDString>(FValue, FObjNumber, FGenNumber, FIsHex);
  c->FIsChanged = FIsChanged;
  c->FIsWritten = FIsWritten;
  return c;
}

void TvnPDString::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  // A source that is not a string passes on only its base-class state, and this string's value and
  // form stay as they were.
  if (ASourceObj.IsString()) {
    const auto& s = static_cast<const TvnPDString&>(ASourceObj);
    FValue = s.FValue;
    FIsHex = s.FIsHex;
  }
}

// Each byte is copied except the eight listed, which get a backslash escape. For example, the
// bytes a(b become (a\(b). An unescaped parenthesis could otherwise end or unbalance the string
// when it is read back.
std::string TvnPDString::EscapeLiteral(std::string_view ABytes) {
  std::string out = "(";
  out.reserve(ABytes.size() + 8);
  for (char c : ABytes) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  out += ')';
  return out;
}

uint32_t TvnPDString::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  uint32_t total = 0;
  // When BeginWrite declines, nothing is written and 0 is answered. Otherwise total, passed by
  // reference, may already count bytes BeginWrite wrote.
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Stream->Write(FIsHex ? "<" + HexDigits() + ">" : EscapeLiteral(FValue));
  EndWrite(Stream, total);
  return total;
}

uint32_t TvnPDString::SaveEncrypted(TvnStream* Stream, TvnPDXRef* XRef, TvnPDObjectHolder& ADoc, uint32_t AObjNum,
                                    uint32_t AGenNum) {
  uint32_t total = 0;
  const bool indirect = !IsDirect();
  // Only an indirect string replaces AObjNum and AGenNum with its own numbers. A direct one uses
  // the caller's numbers.
  if (indirect) {
    WriteObjHeader(Stream, XRef, total);
    AObjNum = FObjNumber;
    AGenNum = FGenNumber;
  }
  // Enciphering works on the decoded bytes, not on the hex digits. The result is always written as
  // hex, whatever FIsHex says, since enciphered bytes may take any value.
  const std::string plain = GetHexToString();
  const std::string written = ADoc.EnciphersStringsOnSave() ? ADoc.EncryptForSave(plain, AObjNum, AGenNum) : plain;
  total += Stream->Write("<" + vnMethods::TextToHex(written) + ">");
  // Marked written here because this path does not go through BeginWrite.
  FIsWritten = true;
  EndWrite(Stream, total);
  return total;
}
