/*
 * Wraps a PDF file specification, which may be a bare string or a dictionary, and gives access to
 * its name, description, volatile flag, file system and embedded file stream. The constructor
 * notes only whether an /EF entry exists. Getters read the dictionary through Dict() and keep what
 * they find in a field. Setters update the field and, when the object is a dictionary, its entry.
 * The embedded stream is looked up at most once, guarded by FEmbeddedRead.
 */
#include "pdf/graphics/vn_pd_file_reference.h"

#include <memory>

#include "pdf/graphics/graphics_internal.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnGraphicsInternal;

// A null or non-string object gives an empty string. A hex string is answered through
// GetHexToString, any other string through GetString.
std::string PDStringText(const TvnPDBaseObject* AString) {
  if (!AString || !AString->IsString()) return {};
  auto* s = static_cast<const TvnPDString*>(AString);
  return s->IsHexString() ? s->GetHexToString() : s->GetString();
}

// The element has no document or parent. FIsEmbedded is true whenever /EF is present, whatever its
// type.
TvnPDFileSpec::TvnPDFileSpec(TvnPDBaseObject* AFileSpecObject) : TvnPDElement(nullptr, nullptr, AFileSpecObject) {
  if (const TvnPDDictionary* d = DictOf(AFileSpecObject)) {
    FEFObj = d->LookUp("EF");
    FIsEmbedded = FEFObj != nullptr;
  }
}

// Null for a string file spec, so the setters then change only their field and write nothing.
TvnPDDictionary* TvnPDFileSpec::Dict() const {
  return FBaseObject && FBaseObject->IsDict() ? static_cast<TvnPDDictionary*>(FBaseObject) : nullptr;
}

void TvnPDFileSpec::WriteString(const char* AKey, std::string_view AValue) {
  WriteTextString(Dict(), AKey, AValue);
}

// The name and description are text strings, answered in the model's
// code page (UTF-16BE behind FE FF when they do not fit it).
std::string TvnPDFileSpec::GetFileName() {
  if (TvnPDDictionary* d = Dict()) {
    const TvnPDBaseObject* f = d->LookUp("F");
    // Read again on every call. When /F is missing or not a string, the last stored name, such as
    // one from SetFileName, is answered instead.
    if (f && f->IsString()) FFileName = vnMethods::TextStringToModel(PDStringText(f));
  } else if (FBaseObject && FBaseObject->IsString()) {
    FFileName = vnMethods::TextStringToModel(PDStringText(FBaseObject));
  }
  return FFileName;
}

void TvnPDFileSpec::SetFileName(std::string_view AValue) {
  WriteString("F", AValue);
  // The field keeps the caller's text, but a dictionary spec replaces it with the reread /F on the
  // next GetFileName.
  FFileName = AValue;
}

std::string TvnPDFileSpec::GetDescription() {
  // Only a non-empty description is kept, so an empty or missing /Desc is looked up again on each
  // call.
  if (FDescription.empty())
    if (TvnPDDictionary* d = Dict()) FDescription = vnMethods::TextStringToModel(PDStringText(d->LookUp("Desc")));
  return FDescription;
}

void TvnPDFileSpec::SetDescription(std::string_view AValue) {
  WriteString("Desc", AValue);
  FDescription = AValue;
}

bool TvnPDFileSpec::GetIsVolatile() {
  if (TvnPDDictionary* d = Dict()) {
    const TvnPDBaseObject* v = d->LookUp("V");
    // A missing or non-boolean /V leaves the last stored value, false at first.
    if (v && v->IsBoolean()) FIsVolatile = static_cast<const TvnPDBoolean*>(v)->GetValue();
  }
  return FIsVolatile;
}

void TvnPDFileSpec::SetIsVolatile(bool AValue) {
  FIsVolatile = AValue;
  if (TvnPDDictionary* d = Dict()) d->SetKeyValue("V", std::make_unique<TvnPDBoolean>(AValue));
}

TvnStream* TvnPDFileSpec::GetEmbeddedFileStream() {
  // With no base object the flag stays unset, so a later call tries again. The stream is lent by
  // its stream object.
  if (!FEmbeddedRead && FBaseObject) {
    FEmbeddedRead = true;
    if (const TvnPDDictionary* ef = DictOf(FEFObj)) {
      TvnPDBaseObject* f = ef->LookUp("F");
      if (f && f->IsStream()) FEmbeddedStream = static_cast<TvnPDStream*>(f)->GetStream();
    }
  }
  return FEmbeddedStream;
}

TvnPDFileSystem TvnPDFileSpec::GetFileSystem() {
  if (TvnPDDictionary* d = Dict()) {
    const TvnPDBaseObject* fs = d->LookUp("FS");
    // Any other /FS leaves FFileSystem unchanged, so once fsURL has been read or set it is
    // answered even if /FS goes away.
    if (fs && fs->IsName() && static_cast<const TvnPDName*>(fs)->GetValue() == "URL") FFileSystem = fsURL;
  }
  return FFileSystem;
}

void TvnPDFileSpec::SetFileSystem(TvnPDFileSystem AValue) {
  FFileSystem = AValue;
  TvnPDDictionary* d = Dict();
  if (!d) return;
  // /FS is removed only when present, so a dictionary without it is left as it is.
  if (AValue == fsURL)
    d->SetKeyValue("FS", std::make_unique<TvnPDName>("URL"));
  else if (d->LookupRefObj("FS"))
    d->Remove("FS");  // a file system other than URL is said by its absence
}
