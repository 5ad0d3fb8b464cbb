/*
 * Reads and writes Boolean entries of the catalog's ViewerPreferences dictionary. Each entry's
 * answer is kept in its own tri-state cache field. The constructor takes that dictionary only when
 * it exists. Prefs hands it out, or makes one in the catalog when asked to. Get fills a cache on
 * the first read, and Set updates the cache and the entry together.
 */
#include "pdf/document/vn_pd_viewer_pref.h"

#include <memory>

#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_dictionary.h"

TvnPDViewerPref::TvnPDViewerPref(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDDictionary* ACatalog)
    : TvnPDElement(AParentDoc, AParentElement, nullptr), FCatalog(ACatalog) {
  if (FCatalog) {
    TvnPDBaseObject* p = FCatalog->LookUp("ViewerPreferences");
    // A ViewerPreferences value that is not a dictionary is left unused, so the first set puts a
    // new dictionary under that key.
    if (p && p->IsDict()) FBaseObject = p;
  }
}

TvnPDDictionary* TvnPDViewerPref::Prefs(bool AMake) {
  if (FBaseObject) return static_cast<TvnPDDictionary*>(FBaseObject);
  if (!AMake || !FCatalog) return nullptr;
  auto d = std::make_unique<TvnPDDictionary>(FCatalog->GetParentDoc());
  // The pointer is taken before the move, because the catalog owns the dictionary from then on.
  FBaseObject = d.get();
  FCatalog->SetKeyValue("ViewerPreferences", std::move(d));
  return static_cast<TvnPDDictionary*>(FBaseObject);
}

bool TvnPDViewerPref::Get(int32_t& ACache, const char* AKey) {
  if (ACache == -1) {
    // The cache is set to 0 first, so a missing dictionary or entry caches false and is never
    // looked up again.
    ACache = 0;
    TvnPDDictionary* d = Prefs(false);
    TvnPDBaseObject* v = d ? d->LookUp(AKey) : nullptr;
    if (v && v->IsBoolean() && static_cast<TvnPDBoolean*>(v)->GetValue()) ACache = 1;
  }
  return ACache == 1;
}

void TvnPDViewerPref::Set(int32_t& ACache, const char* AKey, bool AValue) {
  TvnPDDictionary* d = Prefs(true);
  if (!d) return;
  ACache = AValue ? 1 : 0;
  TvnPDBaseObject* v = d->LookUp(AKey);
  // An existing Boolean is changed in place; any other value under the key is replaced by a new
  // Boolean.
  if (v && v->IsBoolean())
    static_cast<TvnPDBoolean*>(v)->SetBool(AValue);
  else
    d->SetKeyValue(AKey, std::make_unique<TvnPDBoolean>(AValue));
}
