/*
 * Reads and writes the Info dictionary for TvnPDDocInfo. Getters go through Text or Date, which
 * return a non-empty cached string or look the key up in the dictionary from FindDocInfo and cache
 * the converted value. Setters go through Write, which gets the dictionary from GetDocInfo and
 * stores a new string. GetInfo and SetDocInfo dispatch by key name to these.
 */
#include "pdf/document/vn_pd_doc_info.h"

#include <charconv>
#include <memory>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Twelve bytes hold the ten digits of a 32-bit unsigned value. to_chars writes no terminator, so
// the string ends at r.ptr; for example, 2019 gives "2019".
std::string Decimal(unsigned AValue) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, r.ptr);
}

}  // namespace

TvnPDDocInfo::TvnPDDocInfo(TvnPDDocument* AParentDoc, TvnPDCatalog* ACatalog)
    : FParentDoc(AParentDoc), FCatalog(ACatalog) {}

TvnPDDictionary* TvnPDDocInfo::InfoDict() const {
  TvnPDBaseDoc* base = FParentDoc ? FParentDoc->GetBaseDoc() : nullptr;
  return base ? base->FindDocInfo() : nullptr;
}

std::string TvnPDDocInfo::Text(const char* AKey, std::string& ACache) {
  // An empty cache counts as unread, so a key that is absent, empty or not a string is looked up
  // again on every call.
  if (!ACache.empty()) return ACache;
  TvnPDDictionary* info = InfoDict();
  TvnPDBaseObject* v = info ? info->LookUp(AKey) : nullptr;
  // A value that is not a string leaves the cache empty, and the answer is "".
  if (v && v->IsString()) ACache = static_cast<TvnPDString*>(v)->GetHexToString();
  return ACache;
}

// PDF dates (ISO 32000-1, 7.9.4) as "d/m/yyyy" glued to "h:m:s", the form
// the document's callers have always shown.
std::string TvnPDDocInfo::Date(const char* AKey, std::string& ACache) {
  if (!ACache.empty()) return ACache;
  TvnPDDictionary* info = InfoDict();
  TvnPDBaseObject* v = info ? info->LookUp(AKey) : nullptr;
  // A missing or non-string date answers empty and is never parsed.
  if (!v || !v->IsString()) return ACache;
  vnMethods::TvnDate d;
  vnMethods::ParsePDFDate(d, static_cast<TvnPDString*>(v)->GetHexToString());
  ACache = Decimal(d.Day) + "/" + Decimal(d.Month) + "/" + Decimal(d.Year) + Decimal(d.Hour) + ":" +
           Decimal(d.Minute) + ":" + Decimal(d.Second);
  return ACache;
}

void TvnPDDocInfo::Write(const char* AKey, const std::string& AValue, bool AHex) {
  TvnPDBaseDoc* base = FParentDoc ? FParentDoc->GetBaseDoc() : nullptr;
  TvnPDDictionary* info = base ? base->GetDocInfo() : nullptr;
  if (!info) return;
  // A hex string stores the TextToHex form flagged as hex. A literal string stores AValue as
  // given.
  auto s = AHex ? std::make_unique<TvnPDString>(vnMethods::TextToHex(AValue), true)
                : std::make_unique<TvnPDString>(AValue, false);
  info->SetKeyValue(AKey, std::move(s));
}

void TvnPDDocInfo::StampProducer() { SetProducer(kProducerText); }

void TvnPDDocInfo::GetInfo(const std::string& InfoKey, std::string& Value) {
  if (InfoKey == "Author") Value = GetAuthor();
  else if (InfoKey == "Subject") Value = GetSubject();
  else if (InfoKey == "Producer") Value = GetProducer();
  else if (InfoKey == "Title") Value = GetTitle();
  else if (InfoKey == "Creator") Value = GetCreator();
  else if (InfoKey == "Keywords") Value = GetKeyword();
  else if (InfoKey == "ModDate") Value = GetModeDate();
  else if (InfoKey == "CreationDate") Value = GetCreateDate();
}

void TvnPDDocInfo::SetDocInfo(const std::string& InfoKey, const std::string& Value) {
  if (InfoKey == "Author") SetAuthor(Value);
  else if (InfoKey == "Subject") SetSubject(Value);
  else if (InfoKey == "Producer") SetProducer(Value);
  else if (InfoKey == "Title") SetTitle(Value);
  else if (InfoKey == "Creator") SetCreator(Value);
  else if (InfoKey == "Keywords") SetKeyword(Value);
  else if (InfoKey == "ModDate") SetModeDate(Value);
  else if (InfoKey == "CreationDate") SetCreateDate(Value);
}

std::string TvnPDDocInfo::GetXMLMetaData() { return FParentDoc ? FParentDoc->GetXMPMetadata() : std::string(); }
