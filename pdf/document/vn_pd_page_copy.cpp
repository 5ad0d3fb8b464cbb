// Copying pages from another document: the deep copy of a page dictionary
// and everything it reaches, and the page made from it.
#include <string>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_filter_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

bool SkippedKey(const std::string& AKey, bool AIsPage) {
  // Back links ("P", "Parent", a page's beads "B") would pull in the source's
  // page tree and other pages; destinations and actions name places of the
  // source document.
  return AKey == "P" || AKey == "Parent" || AKey == "Dest" || AKey == "DPart" || AKey == "A" ||
         (AIsPage && AKey == "B");
}

// The deciphering layer under a stream's filters, or none.
TvnStream* CryptLayer(TvnStream* ATop) {
  for (TvnStream* s = ATop; s;) {
    if (s->GetType() == stCrypt) return s;
    auto* f = dynamic_cast<TvnFilterStream*>(s);
    s = f ? f->GetNextStream() : nullptr;
  }
  return nullptr;
}

std::unique_ptr<TvnPDArray> BoxArray(TvnPDBaseDoc* ADoc, const TvnPDRect& ABox) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : {ABox.Left(), ABox.Top(), ABox.Right(), ABox.Bottom()}) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

}  // namespace

TvnPDObjectPtr TvnPDPage::CopyValue(const TvnPDBaseObject* AStored, const TvnPDBaseObject* AResolved,
                                    TvnPDCopyTable& ATable, int ADepth) {
  if (!AResolved || ADepth >= kMaxCopyDepth) return nullptr;
  TvnPDBaseDoc* doc = static_cast<TvnPDDocument*>(FParentDoc)->GetBaseDoc();
  const bool numbered = AStored && AStored->IsIndirectRef();
  if (AResolved->IsDict("Pages") || (AResolved->IsDict("Page") && AResolved != FCopySource)) return nullptr;
  if (AResolved->IsIndirectRef() || AResolved->IsCommand() || AResolved->IsEOF() || AResolved->IsError())
    return nullptr;
  if (!numbered && !AResolved->IsStream()) return CopyContainer(AResolved, TvnPDBaseObject::kDirect, ATable, ADepth);
  // A numbered object is copied once per table; the number of the copy is
  // taken before its content is copied, so a cycle ends at the reference.
  const uint32_t key = numbered ? AStored->GetObjNumber() : AResolved->GetObjNumber();
  if (auto it = ATable.Copied.find(key); it != ATable.Copied.end() && key != TvnPDBaseObject::kDirect)
    return std::make_unique<TvnPDIndirectRef>(it->second, 0);
  const uint32_t number = doc->NewObjectNumber();
  if (key != TvnPDBaseObject::kDirect) ATable.Copied[key] = number;
  TvnPDObjectPtr copy = CopyContainer(AResolved, number, ATable, ADepth);
  if (!copy) {
    // Nothing to refer to: a later reference to the same object is left out
    // as well.
    ATable.Copied.erase(key);
    return nullptr;
  }
  doc->AddToCollection(std::move(copy));
  return std::make_unique<TvnPDIndirectRef>(number, 0);
}

TvnPDObjectPtr TvnPDPage::CopyContainer(const TvnPDBaseObject* ASource, uint32_t ANumber, TvnPDCopyTable& ATable,
                                        int ADepth) {
  TvnPDBaseDoc* doc = static_cast<TvnPDDocument*>(FParentDoc)->GetBaseDoc();
  const uint32_t gen = ANumber == TvnPDBaseObject::kDirect ? TvnPDBaseObject::kDirect : 0;
  if (ASource->IsArray()) {
    auto* src = static_cast<const TvnPDArray*>(ASource);
    auto copy = ANumber == TvnPDBaseObject::kDirect ? std::make_unique<TvnPDArray>(doc)
                                                    : std::make_unique<TvnPDArray>(doc, ANumber, 0);
    for (size_t i = 0; i < src->GetLength(); ++i) {
      TvnPDObjectPtr e = CopyValue(src->GetRefObj(i), src->Get(i), ATable, ADepth + 1);
      // An element left out keeps the positions of the others.
      copy->Add(e ? std::move(e) : std::make_unique<TvnPDNull>());
    }
    return copy;
  }
  if (ASource->IsDict() || ASource->IsStream()) {
    const TvnPDDictionary* src = ASource->IsStream() ? static_cast<const TvnPDStream*>(ASource)->GetDict()
                                                     : static_cast<const TvnPDDictionary*>(ASource);
    auto dict = ASource->IsStream() || ANumber == TvnPDBaseObject::kDirect
                    ? std::make_unique<TvnPDDictionary>(doc)
                    : std::make_unique<TvnPDDictionary>(ANumber, 0, doc);
    if (src) {
      const bool isPage = src->IsDict("Page");
      for (size_t i = 0; i < src->GetLength(); ++i) {
        const std::string key = src->GetKey(i);
        if (SkippedKey(key, isPage)) continue;
        TvnPDObjectPtr v = CopyValue(src->GetValueRefObj(i), src->GetValue(i), ATable, ADepth + 1);
        if (v) dict->Add(key, std::move(v));
      }
    }
    if (!ASource->IsStream()) return dict;
    // The data is shared with the source, not copied; flagged changed, the
    // stream is written from its decoded (and deciphered) data.
    dict->SetIsChanged(true);
    auto* stream = static_cast<const TvnPDStream*>(ASource);
    if (TvnStream* crypt = CryptLayer(stream->GetStream())) {
      // The copy is written from the deciphered bytes under its filters:
      // its length is theirs, not that of the enciphered data.
      std::string raw;
      crypt->Reset();
      crypt->ReadAll(raw, TvnStream::kNoReadLimit);  // raw file data
      dict->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(raw.size())));
    }
    auto copy = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(stream->GetStream()), std::move(dict), ANumber, gen);
    copy->SetIsChanged(true);
    return copy;
  }
  // Booleans, numbers, strings (hex flag kept), names and nulls.
  TvnPDObjectPtr copy = ASource->Clone();
  copy->SetObjNumber(ANumber);
  copy->SetGenNumber(gen);
  return copy;
}

TvnPDObjectPtr TvnPDPage::DuplicateObject(const TvnPDBaseObject* ASource, TvnPDCopyTable& ATable) {
  if (!ASource || !FParentDoc) return nullptr;
  if (ASource->IsDirect()) return CopyValue(nullptr, ASource, ATable, 0);
  TvnPDIndirectRef ref(ASource->GetObjNumber(), ASource->GetGenNumber());
  return CopyValue(&ref, ASource, ATable, 0);
}

void TvnPDPage::Assign(TvnPDPage* Page, TvnPDCopyTable& ATable) {
  TvnPDDictionary* srcDict = Page ? Page->GetDict() : nullptr;
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (!srcDict || !doc || !doc->GetBaseDoc()) return;
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  FCopySource = srcDict;
  TvnPDObjectPtr r = DuplicateObject(srcDict, ATable);
  FCopySource = nullptr;
  TvnPDDictionary* copy = nullptr;
  if (r && r->IsIndirectRef()) {
    TvnPDBaseObject* o = base->GetObject(r->GetObjNumber());
    if (o && o->IsDict()) copy = static_cast<TvnPDDictionary*>(o);
  } else if (r && r->IsDict()) {
    // A page listed as a direct dictionary: its copy gets a number.
    const uint32_t n = base->NewObjectNumber();
    TvnPDObjectPtr numbered = std::move(r);
    numbered->SetObjNumber(n);
    numbered->SetGenNumber(0);
    copy = static_cast<TvnPDDictionary*>(numbered.get());
    base->AddToCollection(std::move(numbered));
  }
  if (!copy) return;
  SetDict(copy);
  copy->SetIsChanged(true);

  // What the page inherited from the nodes above it goes with it.
  if (!copy->LookupRefObj("MediaBox"))
    if (TvnPDRect* m = Page->GetMediabox()) copy->Add("MediaBox", BoxArray(base, *m));
  if (!copy->LookupRefObj("CropBox")) {
    TvnPDRect* c = Page->GetCropbox();
    if (!c) c = Page->GetMediabox();
    if (c) copy->Add("CropBox", BoxArray(base, *c));
  }
  if (!copy->LookupRefObj("Resources")) {
    if (TvnPDDictionary* res = Page->GetResourceDict()) {
      TvnPDObjectPtr dup = DuplicateObject(res, ATable);
      if (dup) copy->Add("Resources", std::move(dup));
    }
  }

  // Form fields of the page (annotations that are field dictionaries) are
  // entered in this document's AcroForm.
  TvnPDBaseObject* annots = copy->LookUp("Annots");
  TvnPDCatalog* catalog = doc->GetCatalog();
  TvnPDDictionary* root = catalog && catalog->BaseObject() && catalog->BaseObject()->IsDict()
                              ? static_cast<TvnPDDictionary*>(catalog->BaseObject())
                              : nullptr;
  if (!annots || !annots->IsArray() || !root) return;
  auto* list = static_cast<TvnPDArray*>(annots);
  std::vector<uint32_t> fields;
  for (size_t i = 0; i < list->GetLength(); ++i) {
    TvnPDBaseObject* ref = list->GetRefObj(i);
    TvnPDBaseObject* a = list->Get(i);
    if (ref && ref->IsIndirectRef() && a && a->IsDict() && static_cast<TvnPDDictionary*>(a)->LookupRefObj("FT"))
      fields.push_back(ref->GetObjNumber());
  }
  if (fields.empty()) return;
  TvnPDBaseObject* form = root->LookUp("AcroForm");
  if (form && form->IsDict()) {
    TvnPDBaseObject* f = static_cast<TvnPDDictionary*>(form)->LookUp("Fields");
    if (f && f->IsArray())
      for (uint32_t n : fields) static_cast<TvnPDArray*>(f)->Add(std::make_unique<TvnPDIndirectRef>(n, 0));
    return;
  }
  if (form) return;
  auto acro = std::make_unique<TvnPDDictionary>(base);
  acro->Add("NeedAppearances", std::make_unique<TvnPDBoolean>(false));
  auto arr = std::make_unique<TvnPDArray>(base);
  for (uint32_t n : fields) arr->Add(std::make_unique<TvnPDIndirectRef>(n, 0));
  acro->Add("Fields", std::move(arr));
  root->Add("AcroForm", std::move(acro));
}
