#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/vn_object.h"

class TvnPDFont;

// How a font's program is held in the file.
enum TvnFontEmbedding : uint8_t { tfeNone, tfeFull, tfeSubset };

// A colour as the component's texts write it: a standard name such as
// "clRed" or "clBtnFace" where the value has one, else "$00BBGGRR" (eight
// upper-case hexadecimal digits).
std::string ColorToString(vnFont::TColor AColor);
// The reverse: a name (any letter case), "$" and hexadecimal digits, or a
// signed decimal number within 32 bits. Raises vnMethods::EConvertError
// for anything else.
vnFont::TColor StringToColor(std::string_view AText);

// Base of the component's font descriptions.
class TvnPDFFont : public TvnObject {};

// A read-only description of one font of a loaded document. It refers to
// the document's font, which must outlive it, and never frees it.
class TvnPDFFontObject : public TvnPDFFont {
 public:
  // No font: every property reads empty, false or tfeNone.
  TvnPDFFontObject() = default;
  explicit TvnPDFFontObject(TvnPDFont* APDFont) : FPDFont(APDFont) {}

  TvnPDFont* PDFont() const { return FPDFont; }
  std::u16string GetFontName() const;
  std::string GetBaseFont() const;
  std::string GetEncodingName() const;
  // "UnknowType", "Type1", "Type1C", "Type1COT", "Type3", "TrueType",
  // "TrueTypeOT", "CIDType0", "CIDType0C", "CIDType0COT", "CIDType2",
  // "CIDType2OT" by the font type's ordinal.
  std::string GetFontType() const;
  TvnFontEmbedding GetEmbeddingType() const;
  bool GetIsBold() const;
  bool GetIsItalic() const;

  // The text of a font type ordinal; "UnknowType" outside the table.
  static std::string FontTypeText(int AOrdinal);

 private:
  TvnPDFont* FPDFont = nullptr;  // not owned
};

// The descriptions of a document's or a page's fonts; does not own them
// (the component does).
class TvnPDFFontList {
 public:
  size_t Count() const { return FItems.size(); }
  TvnPDFFontObject* Items(size_t AIndex) const { return FItems.at(AIndex); }
  void Add(TvnPDFFontObject* AItem) { FItems.push_back(AItem); }

 private:
  std::vector<TvnPDFFontObject*> FItems;
};

// The default font of a form field: a name, a colour text, a size and a
// font object of its own.
class TvnFontInfo : public TvnObject {
 public:
  const std::string& GetName() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  const std::string& GetColor() const { return FColor; }
  void SetColor(std::string AValue) { FColor = std::move(AValue); }
  double GetActualSize() const { return FActualSize; }
  void SetActualSize(double AValue) { FActualSize = AValue; }
  // Null until first written.
  vnFont::TvnFont* GetFont() const { return FFont.get(); }
  // Copies AValue's settings into a font of its own (the caller keeps
  // AValue).
  void SetFont(const vnFont::TvnFont& AValue);

 private:
  std::string FName;
  std::unique_ptr<vnFont::TvnFont> FFont;
  std::string FColor;
  double FActualSize = 0;
};
