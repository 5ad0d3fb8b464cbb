#pragma once

// Entry helpers shared by the annotation kinds: typed look-ups that never
// read past an array's end, and writers that test an entry's kind before
// changing it in place (an entry of another kind is replaced, never
// reinterpreted).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/pd_types.h"

class TvnPDArray;
class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDString;

namespace annot_internal {

// The object as a dictionary (not a stream), else null.
TvnPDDictionary* AsDict(TvnPDBaseObject* AObject);
TvnPDArray* AsArray(TvnPDBaseObject* AObject);
// A real or an integer; false for anything else (and for null).
bool NumberOf(const TvnPDBaseObject* AObject, double& AValue);
// Element AIndex of a number array, when present and a number.
bool ArrayNumber(TvnPDArray* AArray, size_t AIndex, double& AValue);

// The text of a string entry (a hex-form string decoded first): bytes
// without a byte-order mark are PDFDocEncoding, turned into the model's
// 8-bit code page; UTF-16 behind its mark stays as it is in a literal
// string (the component widens it) and is turned into the code page from a
// hex-form one.
std::string StringText(const TvnPDBaseObject* AString);
// Replaces the value of AKey where it stands (the last entry spelt exactly
// so, as look-ups find it), else adds it: the dictionary keeps its order
// and never holds a key twice.
void ReplaceEntry(TvnPDDictionary* ADict, std::string_view AKey, std::unique_ptr<TvnPDBaseObject> AValue);

// A new literal text string of AText: UTF-16BE behind FE FF as it stands,
// else the model's 8-bit code page written as PDFDocEncoding.
std::unique_ptr<TvnPDString> TextEntry(const std::string& AText);
// Writes AText (the model's 8-bit code page) into the string entry AKey: an
// existing string keeps its form (a hex-form string gets the "FEFF" UTF-16
// hex of the text, a literal one the text string's bytes: PDFDocEncoding
// when every character has a code there, else FE FF and UTF-16BE); an entry
// of another kind or no entry becomes a new string in hex UTF-16 form, or a
// literal one when ALiteral.
void WriteText(TvnPDDictionary* ADict, std::string_view AKey, std::string_view AText, bool ALiteral = false);
// Writes the name AName under AKey: an existing name is renamed, anything
// else is replaced by a new name.
void WriteName(TvnPDDictionary* ADict, std::string_view AKey, std::string_view AName);
// Writes an integer: an existing integer is set, anything else replaced.
void WriteInteger(TvnPDDictionary* ADict, std::string_view AKey, int64_t AValue);
// Writes a real: an existing real is set, an integer or a missing entry
// becomes a new real; an entry of another kind is left when AKeepOthers.
void WriteReal(TvnPDDictionary* ADict, std::string_view AKey, double AValue, bool AKeepOthers);

// Sets element AIndex of an array to the real AValue: a real is set in
// place, an integer is replaced at the same index, an element of another
// kind is replaced too unless AKeepOthers. A shorter array is first filled
// with zeros up to AIndex. Marks the array changed.
void SetArrayReal(TvnPDArray* AArray, size_t AIndex, double AValue, bool AKeepOthers);
// The same for a name: a name is renamed, anything else replaced; a
// shorter array is filled with /None.
void SetArrayName(TvnPDArray* AArray, size_t AIndex, std::string_view AName);

// Reads components 0 to 2 of an RGB colour array into AColor (DeviceRGB):
// an element that is missing or of another kind leaves its component; with
// AIntegersToo false only reals are taken.
void ReadColor(TvnPDArray* AArray, TvnPDColorValue& AColor, bool AIntegersToo = true);
// Writes components 0 to 2 under AKey: an existing array has its first
// three elements set (SetArrayReal), anything else becomes a new array of
// three reals.
void WriteColor(TvnPDDictionary* ADict, std::string_view AKey, const TvnPDColorValue& AColor);

// The border effect ("BE", ISO 32000-1, 12.5.4) of the polygon, square
// and circle: "I" read while ACached is -1; "S" /C is cloudy. A new "BE"
// made by the intensity setter holds "CA" 0 as well when AWithCA.
double ReadIntensity(TvnPDDictionary* ADict, double ACached);
void WriteIntensity(TvnPDDictionary* ADict, double AValue, bool AWithCA);
bool ReadCloudy(TvnPDDictionary* ADict, bool ACached);
void WriteCloudy(TvnPDDictionary* ADict, bool AValue);

// "Vertices" of the polyline and polygon. ReadVertices fills AList from the
// array's numbers (an integer as such, a real as "0.######"), other
// elements skipped; without an array AList stays. Answers AList joined by
// ",".
std::string ReadVertices(TvnPDDictionary* ADict, std::vector<std::string>& AList);
// Splits AText at ","; every item must be a number (raises
// vnMethods::EConvertError otherwise, before anything is written).
std::vector<double> ParseNumberList(std::string_view AText, std::vector<std::string>& AItems);
std::string JoinList(const std::vector<std::string>& AList);

// Marks the dictionary changed so that the next save writes it.
void Touch(TvnPDDictionary* ADict);

}  // namespace annot_internal
