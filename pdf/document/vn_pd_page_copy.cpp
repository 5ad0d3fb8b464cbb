// Copying pages from another document: the deep copy of a page dictionary
// and everything it reaches, and the page made from it.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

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

const TvnPDDictionary* AsDict(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<const TvnPDDictionary*>(AObject)
                                                              : nullptr;
}

bool HasName(const TvnPDDictionary* ADict, const char* AKey, const char* AName) {
  const TvnPDBaseObject* v = ADict ? ADict->LookUp(AKey) : nullptr;
  return v && v->IsName(AName);
}

// Keys that name places of the source document where they stand: the
// copied page's tree node, beads and document part; an annotation's page;
// a link's destination and go-to action. The same keys anywhere else
// (resource and appearance names, a widget's field, a button's action)
// are ordinary entries.
bool SkippedKey(const std::string& AKey, const TvnPDDictionary* ASource, bool AIsPage, bool AIsAnnot) {
  if (AIsPage) return AKey == "Parent" || AKey == "B" || AKey == "DPart";
  if (!AIsAnnot) return false;
  if (AKey == "P") return true;
  if (!HasName(ASource, "Subtype", "Link")) return false;
  return AKey == "Dest" || (AKey == "A" && HasName(AsDict(ASource->LookUp("A")), "S", "GoTo"));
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
                                    TvnPDCopyTable& ATable, int ADepth, TvnPDCopyRole ARole) {
  if (!AResolved || ADepth >= kMaxCopyDepth) return nullptr;
  TvnPDBaseDoc* doc = static_cast<TvnPDDocument*>(FParentDoc)->GetBaseDoc();
  const bool numbered = AStored && AStored->IsIndirectRef();
  if (AResolved->IsDict("Pages") || (AResolved->IsDict("Page") && AResolved != FCopySource)) return nullptr;
  if (AResolved->IsIndirectRef() || AResolved->IsCommand() || AResolved->IsEOF() || AResolved->IsError())
    return nullptr;
  if (!numbered && !AResolved->IsStream())
    return CopyContainer(AResolved, TvnPDBaseObject::kDirect, ATable, ADepth, ARole);
  // A numbered object is copied once per table; the number of the copy is
  // taken when the object is first met, so a cycle ends at the reference.
  // Its content is copied later from the table's pending list (CopyPending),
  // with a nesting of its own: only arrays and dictionaries nested inside
  // one object count against kMaxCopyDepth, not the chain of references
  // that led to it.
  const uint32_t key = numbered ? AStored->GetObjNumber() : AResolved->GetObjNumber();
  if (auto it = ATable.Copied.find(key); it != ATable.Copied.end() && key != TvnPDBaseObject::kDirect)
    return std::make_unique<TvnPDIndirectRef>(it->second, 0);
  const uint32_t number = doc->NewObjectNumber();
  if (key != TvnPDBaseObject::kDirect) ATable.Copied[key] = number;
  ATable.Pending.push_back({AResolved, number, ARole});
  return std::make_unique<TvnPDIndirectRef>(number, 0);
}

void TvnPDPage::CopyPending(TvnPDCopyTable& ATable) {
  TvnPDBaseDoc* doc = static_cast<TvnPDDocument*>(FParentDoc)->GetBaseDoc();
  while (!ATable.Pending.empty()) {
    const TvnPDCopyTable::TPending next = ATable.Pending.back();
    ATable.Pending.pop_back();
    // Arrays, dictionaries, streams and scalars all give a copy.
    if (TvnPDObjectPtr copy = CopyContainer(next.Source, next.Number, ATable, 0, next.Role))
      doc->AddToCollection(std::move(copy));
  }
}

TvnPDObjectPtr TvnPDPage::CopyContainer(const TvnPDBaseObject* ASource, uint32_t ANumber, TvnPDCopyTable& ATable,
                                        int ADepth, TvnPDCopyRole ARole) {
  TvnPDBaseDoc* doc = static_cast<TvnPDDocument*>(FParentDoc)->GetBaseDoc();
  const uint32_t gen = ANumber == TvnPDBaseObject::kDirect ? TvnPDBaseObject::kDirect : 0;
  if (ASource->IsArray()) {
    auto* src = static_cast<const TvnPDArray*>(ASource);
    auto copy = ANumber == TvnPDBaseObject::kDirect ? std::make_unique<TvnPDArray>(doc)
                                                    : std::make_unique<TvnPDArray>(doc, ANumber, 0);
    for (size_t i = 0; i < src->GetLength(); ++i) {
      // The elements of the page's "Annots" are its annotations.
      const TvnPDCopyRole role = ARole == TvnPDCopyRole::Annots ? TvnPDCopyRole::Annot : TvnPDCopyRole::Plain;
      TvnPDObjectPtr e = CopyValue(src->GetRefObj(i), src->Get(i), ATable, ADepth + 1, role);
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
      const bool isPage = src == FCopySource;
      // An annotation met elsewhere first (a widget through its field's
      // /Kids, a popup through its parent) is one all the same.
      const bool isAnnot = ARole == TvnPDCopyRole::Annot || src->IsDict("Annot") ||
                           HasName(src, "Subtype", "Widget") || HasName(src, "Subtype", "Link");
      for (size_t i = 0; i < src->GetLength(); ++i) {
        const std::string key = src->GetKey(i);
        if (SkippedKey(key, src, isPage, isAnnot)) continue;
        const TvnPDCopyRole role = isPage && key == "Annots" ? TvnPDCopyRole::Annots : TvnPDCopyRole::Plain;
        TvnPDObjectPtr v = CopyValue(src->GetValueRefObj(i), src->GetValue(i), ATable, ADepth + 1, role);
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
  TvnPDObjectPtr copy;
  if (ASource->IsDirect()) {
    copy = CopyValue(nullptr, ASource, ATable, 0);
  } else {
    TvnPDIndirectRef ref(ASource->GetObjNumber(), ASource->GetGenNumber());
    copy = CopyValue(&ref, ASource, ATable, 0);
  }
  CopyPending(ATable);
  return copy;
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

  EnterCopiedFields(Page, ATable);
}

namespace {

// The top of the field tree above a widget of the copy (the widget itself
// when it is a field of its own); none for an annotation that is no field.
const TvnPDDictionary* TopField(const TvnPDDictionary* AWidget) {
  if (!HasName(AWidget, "Subtype", "Widget") && !AWidget->LookupRefObj("FT")) return nullptr;
  const TvnPDDictionary* field = AWidget;
  std::unordered_set<const TvnPDBaseObject*> met{field};
  for (int depth = 0; depth < kMaxCopyDepth; ++depth) {
    const TvnPDDictionary* parent = AsDict(field->LookUp("Parent"));
    if (!parent || !met.insert(parent).second) break;
    field = parent;
  }
  return field;
}

TvnPDDictionary* FormOf(TvnPDDocument* ADoc) {
  TvnPDCatalog* catalog = ADoc ? ADoc->GetCatalog() : nullptr;
  TvnPDBaseObject* form = catalog ? catalog->GetAcroFormDict() : nullptr;
  return form && form->IsDict() ? static_cast<TvnPDDictionary*>(form) : nullptr;
}

}  // namespace

void TvnPDPage::EnterCopiedFields(TvnPDPage* ASource, TvnPDCopyTable& ATable) {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  TvnPDDictionary* copy = GetDict();
  TvnPDBaseObject* annots = copy->LookUp("Annots");
  TvnPDCatalog* catalog = doc->GetCatalog();
  TvnPDDictionary* root = catalog && catalog->BaseObject() && catalog->BaseObject()->IsDict()
                              ? static_cast<TvnPDDictionary*>(catalog->BaseObject())
                              : nullptr;
  if (!annots || !annots->IsArray() || !root) return;
  auto* list = static_cast<TvnPDArray*>(annots);
  std::vector<uint32_t> fields;
  for (size_t i = 0; i < list->GetLength(); ++i) {
    const TvnPDDictionary* a = AsDict(list->Get(i));
    const TvnPDDictionary* top = a ? TopField(a) : nullptr;
    if (top && !top->IsDirect() && std::find(fields.begin(), fields.end(), top->GetObjNumber()) == fields.end())
      fields.push_back(top->GetObjNumber());
  }
  if (fields.empty()) return;
  TvnPDBaseObject* formObj = root->LookUp("AcroForm");
  // An entry that is no form is left alone (the catalog may hold it).
  if (formObj && (!formObj->IsDict() || formObj->IsStream())) return;
  auto* form = static_cast<TvnPDDictionary*>(formObj);
  if (!form) {
    auto made = std::make_unique<TvnPDDictionary>(base);
    made->Add("NeedAppearances", std::make_unique<TvnPDBoolean>(false));
    form = made.get();
    root->Add("AcroForm", std::move(made));
  }
  // What the copied fields draw with when their appearances are made again.
  if (const TvnPDDictionary* source = FormOf(static_cast<TvnPDDocument*>(ASource->FParentDoc))) {
    for (const char* key : {"DA", "DR"}) {
      if (form->LookupRefObj(key)) continue;
      const TvnPDBaseObject* v = source->LookUp(key);
      TvnPDObjectPtr dup = v ? CopyValue(source->LookupRefObj(key), v, ATable, 1) : nullptr;
      CopyPending(ATable);
      if (dup) form->Add(key, std::move(dup));
    }
  }
  TvnPDBaseObject* f = form->LookUp("Fields");
  if (!f || !f->IsArray()) {
    form->SetKeyValue("Fields", std::make_unique<TvnPDArray>(base));
    f = form->LookUp("Fields");
  }
  auto* array = static_cast<TvnPDArray*>(f);
  std::unordered_set<uint32_t> listed;
  for (size_t i = 0; i < array->GetLength(); ++i)
    if (const TvnPDBaseObject* e = array->GetRefObj(i); e && e->IsIndirectRef()) listed.insert(e->GetObjNumber());
  for (uint32_t n : fields)
    if (listed.insert(n).second) array->Add(std::make_unique<TvnPDIndirectRef>(n, 0));
  array->SetIsChanged(true);
  form->SetIsChanged(true);
}
