// The component's document information, XMP text, content hash, and the
// version, page mode and page layout setters.
#include "pdf/component/vn_pdf_doc_info.h"

#include <charconv>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_xml_document.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

// The destructor wipes the password with SecureWipe before the string's memory is released, so the
// text does not stay behind in freed storage.
TvnEMailInfo::~TvnEMailInfo() { SecureWipe(Password); }

// The pointer is kept together with a weak copy of the liveness token. The token, not the pointer,
// decides whether later reads and writes reach the document.
TvnPDFInfo::TvnPDFInfo(TvnPDDocument* ADoc, std::shared_ptr<const void> AAlive)
    : FPDDoc(ADoc), FAlive(AAlive) {}

// Answers null once no owner holds the token any more, so a reset or replaced document is never
// reached through the stale FPDDoc.
TvnPDDocument* TvnPDFInfo::Doc() const { return FAlive.expired() ? nullptr : FPDDoc; }

// Walks from document to base document to Info dictionary to entry. Any missing link, or an entry
// that is not a string, gives an empty string rather than an error.
std::string TvnPDFInfo::RawValue(const char* AKey) const {
  TvnPDDocument* doc = Doc();
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  TvnPDDictionary* info = base ? base->FindDocInfo() : nullptr;
  TvnPDBaseObject* v = info ? info->LookUp(AKey) : nullptr;
  return v && v->IsString() ? static_cast<TvnPDString*>(v)->GetHexToString() : std::string();
}

// A text string: UTF-16BE or UTF-8 behind their marks, else PDFDocEncoding.
std::u16string TvnPDFInfo::Text(const char* AKey) const { return vnMethods::TextStringToWide(RawValue(AKey)); }

namespace {

std::string Decimal(unsigned AValue) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, r.ptr);
}

}  // namespace

// The document model's date form: "d/m/yyyy" glued to "h:m:s".
std::string TvnPDFInfo::DateText(const char* AKey) const {
  // A missing entry gives empty text instead of a parsed default date.
  const std::string bytes = RawValue(AKey);
  if (bytes.empty()) return {};
  vnMethods::TvnDate d;
  vnMethods::ParsePDFDate(d, bytes);
  // No field is zero-padded and year and hour share no separator: 5 March 2021 at 14:07:09 gives
  // "5/3/202114:7:9".
  return Decimal(d.Day) + "/" + Decimal(d.Month) + "/" + Decimal(d.Year) + Decimal(d.Hour) + ":" +
         Decimal(d.Minute) + ":" + Decimal(d.Second);
}

void TvnPDFInfo::SetText(const char* AKey, const std::u16string& AValue) {
  // The model hex-encodes the bytes it is given: UTF-16BE after FE FF.
  std::string bytes = "\xFE\xFF";
  // Two bytes per UTF-16 unit plus the two-byte mark: u"Hi" becomes FE FF 00 48 00 69. A surrogate
  // pair passes through as its two units.
  bytes.reserve(2 + AValue.size() * 2);
  for (char16_t c : AValue) {
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  SetBytes(AKey, bytes);
}

// Writes go through the document's DocInfo model, not the dictionary that RawValue reads. With no
// live document the call does nothing.
void TvnPDFInfo::SetBytes(const char* AKey, const std::string& ABytes) {
  TvnPDDocument* doc = Doc();
  TvnPDDocInfo* info = doc ? doc->GetDocInfo() : nullptr;
  if (info) info->SetDocInfo(AKey, ABytes);
}

std::string TvnPDFInfo::GetXMLMetaData() const {
  TvnPDDocument* doc = Doc();
  TvnPDDocInfo* info = doc ? doc->GetDocInfo() : nullptr;
  return info ? info->GetXMLMetaData() : std::string();
}

TvnPDFInfo* TvnCustomPDFDocument::DocInfo() {
  if (!FPDDoc) return nullptr;
  // The wrapper is made on first use and shares the component's FModelAlive token.
  // ReleaseEditState drops it, so the next call builds a fresh one over the current document.
  if (!FPDFInfo) FPDFInfo = std::make_unique<TvnPDFInfo>(FPDDoc.get(), FModelAlive);
  return FPDFInfo.get();
}

std::string TvnCustomPDFDocument::GetXMLMetaData() {
  TvnPDFInfo* info = DocInfo();
  return info ? info->GetXMLMetaData() : std::string();
}

std::unique_ptr<TvnXMLDocument> TvnCustomPDFDocument::GetMetaDataXMLDocument() {
  auto doc = std::make_unique<TvnXMLDocument>();
  // An empty or malformed packet throws EQuillwork instead of returning an empty XML document.
  if (!doc->LoadFromXML(GetXMLMetaData())) throw EQuillwork("Unable to Load XML Document.");
  return doc;
}

uint32_t TvnCustomPDFDocument::GetDocumentHash() {
  // The hash is computed once from the loaded stream and cached. Zero also means "not yet
  // computed", so a hash that comes out as 0 is computed again on the next call. Before loading,
  // or without a stream, the answer is 0.
  if (FIsLoaded && FHash == 0 && FStream) FHash = vnMethods::HashStream(*FStream, kDocumentHashSeed);
  return FHash;
}

void TvnCustomPDFDocument::SetPDFVersion(TvnPDFVersion AValue) {
  // Values outside pvPDF10..pvPDF17 are ignored. Values inside are cast straight across, so both
  // enumerations must keep the same order.
  if (!FPDDoc || AValue < pvPDF10 || AValue > pvPDF17) return;
  FPDDoc->SetVersion(static_cast<TvnPDVersion>(AValue));
}

void TvnCustomPDFDocument::SetPageMode(TvnPageMode AValue) {
  if (!FPDDoc) return;
  TvnPDPageMode mode;
  // Mapped case by case because the names differ on the model side (outlines become bookmarks;
  // attachments and OC become "visible" modes). Any other value leaves the mode unchanged.
  switch (AValue) {
    case pmNone: mode = TvnPDPageMode::pmNone; break;
    case pmUseOutlines: mode = TvnPDPageMode::pmUseBookmarks; break;
    case pmUseThumbs: mode = TvnPDPageMode::pmUseThumbs; break;
    case pmFullScreen: mode = TvnPDPageMode::pmFullScreen; break;
    case pmUseAttachments: mode = TvnPDPageMode::pmAttachmentsVisible; break;
    case pmUseOC: mode = TvnPDPageMode::pmOCVisible; break;
    default: return;
  }
  FPDDoc->SetPageMode(mode);
}

void TvnCustomPDFDocument::SetPageLayout(TvnPageLayout AValue) {
  // Only plNone..plTwoPageRight are accepted, cast straight to the model's layout ordinals.
  // Anything else is ignored.
  if (!FPDDoc || AValue < plNone || AValue > plTwoPageRight) return;
  FPDDoc->SetLayoutMode(static_cast<TvnPDLayoutMode>(AValue));
}

void TvnCustomPDFDocument::SetEMailInfo(const TvnEMailInfo& AValue) {
  // Without this check, the wipe below would erase the very password that is about to be copied
  // in.
  if (&AValue == FEmailInfo.get()) return;
  // The old password is wiped before the assignment, because assigning may reuse or free the old
  // buffer without clearing it.
  SecureWipe(FEmailInfo->Password);
  *FEmailInfo = AValue;
}

// Drops per-document edit state. Clearing FHash makes GetDocumentHash recompute for the next
// document, and clearing FPDFInfo forces DocInfo to rebuild against it.
void TvnCustomPDFDocument::ReleaseEditState() {
  FAppendPagesObjList.clear();
  FInsertDocObjList.clear();
  FMergeObjectList.clear();
  FPDFInfo.reset();
  FHash = 0;
  FOutputFilename.clear();
  FFormFieldCount = 0;
}
