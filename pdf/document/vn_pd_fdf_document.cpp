/*
 * Builds an FDF file from the parent document's form fields and writes it either to a lent stream
 * or to a file path. BuildFields walks each page's Annots for widgets and resolves each widget to
 * its field: the widget itself when it has a T, else its Parent. It emits one T/V entry per field.
 * BuildText wraps that Fields array in an FDF dictionary with Version, F and UF, serialised as
 * object 1, and adds a trailer pointing Root at it. ExportToFDFDocument only writes the resulting
 * text, so BuildText can also be called alone to get the same bytes.
 */
#include "pdf/document/vn_pd_fdf_document.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_file_save.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// Bounds every Parent walk here, so a Parent chain that leads back to an earlier node still ends
// after 64 steps.
constexpr int kMaxFieldParents = 64;

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// A field entry found on the field or inherited from its parents.
TvnPDBaseObject* Inherited(TvnPDDictionary* AField, const char* AKey) {
  // The nearest node wins, so the field's own entry overrides any ancestor's; an entry found
  // nowhere within the bound gives nullptr.
  for (int i = 0; AField && i < kMaxFieldParents; ++i, AField = AsDict(AField->LookUp("Parent")))
    if (TvnPDBaseObject* v = AField->LookUp(AKey)) return v;
  return nullptr;
}

std::u16string FullName(TvnPDDictionary* AField) {
  std::u16string name;
  // Each ancestor's T is put in front with a "." separator, so ancestors come first: a field
  // "city" under "addr" gives "addr.city".
  for (int i = 0; AField && i < kMaxFieldParents; ++i, AField = AsDict(AField->LookUp("Parent"))) {
    std::string t = PDFileSave::StringBytes(AField->LookUp("T"));
    // Only a node with no T entry at all is skipped; a T that is present but empty still adds a
    // separator once the name has content, e.g. ".city".
    if (t.empty() && !AField->LookUp("T")) continue;
    name = name.empty() ? vnMethods::TextStringToWide(t) : vnMethods::TextStringToWide(t) + u"." + name;
  }
  return name;
}

// The object's serialised bytes, written into a memory stream and read back, for pasting into the
// FDF text.
std::string Serialised(TvnPDBaseObject& AObject) {
  auto out = TvnMemoryStream::Create();
  AObject.SaveToStream(out.get(), false, nullptr);
  return out->GetMemStore()->Data();
}

}  // namespace

// Which of FStream or FFileName is set decides where ExportToFDFDocument writes.
TvnPDFDFDocument::TvnPDFDFDocument(TvnPDDocument* AParentDoc, TvnStream* AStream)
    : TvnPDElement(AParentDoc, nullptr, nullptr), FStream(AStream) {}

TvnPDFDFDocument::TvnPDFDFDocument(TvnPDDocument* AParentDoc, const std::filesystem::path& FDFDocumentPath)
    : TvnPDElement(AParentDoc, nullptr, nullptr), FFileName(FDFDocumentPath) {}

TvnPDFDFDocument::~TvnPDFDFDocument() = default;

std::unique_ptr<TvnPDDictionary> TvnPDFDFDocument::BuildFields() {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  auto fields = std::make_unique<TvnPDArray>(static_cast<TvnPDBaseDoc*>(nullptr));
  // A field reached through several widgets, such as radio-button kids sharing one Parent, gets a
  // single entry.
  std::unordered_set<const TvnPDBaseObject*> done;
  const int32_t count = doc ? doc->GetPageCount() : 0;
  for (int32_t p = 1; p <= count; ++p) {
    TvnPDPage* page = doc->GetPage(p);
    TvnPDDictionary* d = page ? page->GetDict() : nullptr;
    TvnPDBaseObject* annots = d ? d->LookUp("Annots") : nullptr;
    if (!annots || !annots->IsArray()) continue;
    auto* a = static_cast<TvnPDArray*>(annots);
    for (size_t i = 0; i < a->GetLength(); ++i) {
      TvnPDDictionary* widget = AsDict(a->Get(i));
      TvnPDBaseObject* subtype = widget ? widget->LookUp("Subtype") : nullptr;
      if (!subtype || !subtype->IsName("Widget")) continue;
      // A widget without a name of its own is a kid of its field.
      TvnPDDictionary* field = widget->LookUp("T") ? widget : AsDict(widget->LookUp("Parent"));
      if (!field || !done.insert(field).second) continue;
      TvnPDBaseObject* type = Inherited(field, "FT");
      if (!type || !type->IsName()) continue;
      TvnPDBaseObject* flagsObj = Inherited(field, "Ff");
      // A missing or non-integer Ff counts as no flags.
      const int64_t flags = flagsObj && flagsObj->IsInteger() ? static_cast<TvnPDInteger*>(flagsObj)->GetValue() : 0;
      const bool button = type->IsName("Btn");
      if (button && (flags & (1 << 16))) continue;  // push button
      auto entry = std::make_unique<TvnPDDictionary>(static_cast<TvnPDBaseDoc*>(nullptr));
      entry->Add("T", TvnPDString::MakeText(FullName(field)));
      TvnPDBaseObject* v = Inherited(field, "V");
      if (button) {
        // A name value is kept as it is, and a string's bytes are used as a name; anything else or
        // empty becomes Off, so a check box with no V exports /V /Off.
        std::string state = v && v->IsName() ? static_cast<TvnPDName*>(v)->GetValue() : PDFileSave::StringBytes(v);
        if (state.empty()) state = "Off";
        entry->Add("V", std::make_unique<TvnPDName>(state));
      } else if (type->IsName("Tx") || type->IsName("Ch")) {
        // A string, a name's value, or the first element of an array value (only the first choice
        // of a multi-select list). Other field types, such as signatures, get a T but no V.
        std::string value = PDFileSave::StringBytes(v);
        if (v && v->IsName()) value = static_cast<TvnPDName*>(v)->GetValue();
        if (v && v->IsArray() && static_cast<TvnPDArray*>(v)->GetLength() > 0)
          value = PDFileSave::StringBytes(static_cast<TvnPDArray*>(v)->Get(0));
        entry->Add("V", TvnPDString::MakeText(vnMethods::TextStringToWide(value)));
      }
      fields->Add(std::move(entry));
    }
  }
  auto body = std::make_unique<TvnPDDictionary>(static_cast<TvnPDBaseDoc*>(nullptr));
  body->Add("Fields", std::move(fields));
  return body;
}

std::string TvnPDFDFDocument::BuildText() {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  std::string text = "%FDF-" + vnMethods::FormatNumber(1.2) + "\r\n";
  std::unique_ptr<TvnPDDictionary> body = BuildFields();
  // GetVersion indexes this table: 4 gives "1.4", while 0 and 1 give an empty Version string.
  static const char* const kVersions[] = {"", "", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};
  body->Add("Version", std::make_unique<TvnPDString>(doc ? kVersions[doc->GetVersion()] : "", false));
  std::filesystem::path source = doc ? doc->GetFileName() : std::filesystem::path();
  std::string file = source.string();
  // When the FDF is written in the source document's folder, F holds only the file name:
  // /a/b/form.pdf exported to /a/b/out.fdf gives "form.pdf". A stream target keeps the full path.
  if (!FFileName.empty() && source.parent_path() == FFileName.parent_path()) file = source.filename().string();
  // F holds the name's bytes; UF is a text string of it (file names are
  // UTF-8 here).
  body->Add("F", std::make_unique<TvnPDString>(file, false));
  body->Add("UF", TvnPDString::MakeText(vnMethods::Utf8ToWide(file)));
  TvnPDDictionary root(static_cast<TvnPDBaseDoc*>(nullptr));
  root.Add("FDF", std::move(body));
  // The object number 1 here must match the trailer's Root reference 1 0.
  text += "1 0 obj\r\n" + Serialised(root) + "\r\nendobj\r\n";

  TvnPDDictionary trailer(static_cast<TvnPDBaseDoc*>(nullptr));
  trailer.Add("Root", std::make_unique<TvnPDIndirectRef>(1, 0));
  std::string first, second;
  // The ID pair is written only when the document has a non-empty first ID part; both parts are
  // hex-encoded.
  if (doc && doc->GetBaseDoc()) doc->GetBaseDoc()->GetDocID(first, second);
  if (!first.empty()) {
    auto id = std::make_unique<TvnPDArray>(static_cast<TvnPDBaseDoc*>(nullptr));
    id->Add(std::make_unique<TvnPDString>(vnMethods::TextToHex(first), true));
    id->Add(std::make_unique<TvnPDString>(vnMethods::TextToHex(second), true));
    trailer.Add("ID", std::move(id));
  }
  text += "trailer\r\n" + Serialised(trailer) + "\r\n%%EOF";
  return text;
}

bool TvnPDFDFDocument::ExportToFDFDocument() {
  const std::string text = BuildText();
  // A stream target is written directly, so its errors are not turned into the create error.
  if (FStream) {
    FStream->Write(text);
    return true;
  }
  // The model's create error, with the system's reason.
  TvnPDDocument::WithModelCreateError([&] {
    // A file target with no path reports ENOENT's system message through the create error.
    if (FFileName.empty()) throw EFileTargetError(std::strerror(ENOENT));
    WriteFileReplacing(FFileName, text);
  });
  return true;
}
