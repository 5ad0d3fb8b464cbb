#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnPDAction;
class TvnPDBaseObject;
class TvnPDBookmark;
class TvnPDDestination;
struct TvnPDOutlineFlag;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDPage;
class TvnPDPageTree;
class TvnPDViewerPref;
class TvnPDFormField;
class TvnPDXFADocument;
namespace vnFont {
class TvnFont;
}

// The document catalog (the trailer's Root, ISO 32000-1, 7.7.2). Reads
// nothing when made: each part is looked up on first request, turned into
// its model object and kept (the page tree, the viewer preferences). The
// objects answered belong to the catalog. One thread at a time.
class TvnPDCatalog : public TvnPDElement {
 public:
  TvnPDCatalog(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDCatalog() override;

  TvnPDPageTree* GetPageTree();
  TvnPDPage* GetPage(int32_t PageNumber);
  // An unknown name reads lmNone / pmNone and is looked up again next time.
  TvnPDLayoutMode GetPageLayout();
  void SetPageLayout(TvnPDLayoutMode Value);
  TvnPDPageMode GetPageMode();
  void SetPageMode(TvnPDPageMode Value);
  // Over the catalog's ViewerPreferences; a catalog without one gets the
  // dictionary only when a preference is set.
  TvnPDViewerPref* GetViewerPref();
  // The XMP text of the catalog's Metadata stream (decoded), read once;
  // none without one. Lent.
  const std::string* GetMetadata();
  // The "AcroForm" object, or none.
  TvnPDBaseObject* GetAcroFormDict();
  // The outline root. A document without an outline gets a root whose
  // dictionary enters the catalog only when a first item is added.
  TvnPDBookmark* GetBookmarkRoot();
  // With an outline: its root, unchanged. Without: a first item with that
  // title and destination (or action) under a new outline; answers it.
  TvnPDBookmark* CreateNewBookmark(const std::string& Title, TvnPDDestination* ADestination,
                                   const TvnPDOutlineFlag& AOutlineFlag);
  TvnPDBookmark* CreateNewBookmark(const std::string& Title, TvnPDAction* Action,
                                   const TvnPDOutlineFlag& AOutlineFlag);
  // Document actions: atBeforeDocOpen sets "OpenAction"; the others want a
  // JavaScript action (else EQuillwork "Java Script Action required") kept
  // in "AA" under WC, WS, DS, WP or DP.
  void AddAction(TvnPDAction* AAction, TvnDocActionTrigger ATriggerType);
  void RemoveAction(TvnDocActionTrigger ATriggerType);
  // A new Metadata stream (XML) with that text; GetMetadata answers it.
  void SetXMPMetadata(const std::string& Metadata);
  void RemoveXFA();
  void RemovePerms();
  void Update() override;

  // ---- Form fields (vn_pd_catalog_fields.cpp) ----
  // The field object of a field or widget dictionary: the listed field of
  // that object number, else (a widget kid without a name of its own) the
  // group object of its parent field (a radio group) or a clone of the
  // parent's field over the kid; none for an object of no field. Loads the
  // AcroForm's fields on first use. Lent: the catalog owns every field.
  TvnPDFormField* GetAcroFormField(TvnPDBaseObject* AFormFieldObj);
  // Every field object made from the AcroForm, in the order of its walk
  // (loaded on first use).
  const std::vector<TvnPDFormField*>& GetFormFieldList();
  // Whether the fields were loaded (none of them changed before).
  bool FormFieldsLoaded() const { return FFormFieldsLoaded; }
  // Takes a field object over and lists it (a field a page adds).
  void AddFormFieldObject(std::unique_ptr<TvnPDFormField> AField);
  // Unlists and frees the field object.
  void RemoveFormFieldObject(TvnPDFormField* AField);
  // Grows whenever the field list gains or loses a field: a walk over the
  // fields that kept this value can go on where it stopped.
  uint64_t GetFormFieldChanges() const { return FFormFieldChanges; }
  // The XFA packets of the AcroForm, made on first use; none without an
  // "XFA" array or when a packet does not parse. Lent.
  TvnPDXFADocument* GetPDXFADoc();
  // A font from a default-appearance text ("/Helv 12 Tf 0 0 1 rg"): the
  // name of the font resource (its BaseFont when AFontDict names it), the
  // size (0: auto size, 8) and the fill colour.
  static std::unique_ptr<vnFont::TvnFont> ParseDefaultAppearance(const std::string& ADA, TvnPDBaseObject* AFontDict);

 private:
  TvnPDDictionary* Dict() const;
  void LoadFormFields(TvnPDBaseObject* AAcroForm);
  void LoadFormField(TvnPDFormField* AParent, TvnPDBaseObject* AObject, TvnFormFieldVals& ARec, int ADepth,
                     std::unordered_set<const TvnPDBaseObject*>& AInProgress);

  // A field dictionary as the field look-up tells it: a numbered object by
  // its number, a direct one by identity.
  struct TFieldKey {
    const TvnPDBaseObject* Object = nullptr;  // direct objects only
    uint32_t Number = 0;                      // numbered objects only
    bool operator==(const TFieldKey& A) const { return Object == A.Object && Number == A.Number; }
  };
  struct TFieldKeyHash {
    size_t operator()(const TFieldKey& A) const {
      return std::hash<const void*>()(A.Object) ^ (std::hash<uint32_t>()(A.Number) << 1);
    }
  };
  using TFieldIndex = std::unordered_map<TFieldKey, std::vector<TvnPDFormField*>, TFieldKeyHash>;
  static std::optional<TFieldKey> KeyOf(const TvnPDBaseObject* AObject);
  // Appends AField to FFormFieldList and enters it in the indexes.
  void ListFormField(TvnPDFormField* AField);
  void IndexFormField(TvnPDFormField* AField);
  // Takes AField out of the indexes; false when an entry was not where it
  // was put (its dictionary was renumbered since), and the indexes are then
  // made again from the list.
  bool UnindexFormField(TvnPDFormField* AField);
  void ReindexFormFields();

  std::vector<TvnPDFormField*> FFormFieldList;                   // lookup order; not owning
  // Kept with FFormFieldList, so that a widget is looked up without a walk
  // of the list: the listed fields of each dictionary, and the listed fields
  // whose "Kids" name each dictionary, both in list order (the first is the
  // one the look-up answers).
  TFieldIndex FFieldIndex;
  TFieldIndex FKidIndex;
  uint64_t FFormFieldChanges = 0;
  std::vector<std::unique_ptr<TvnPDFormField>> FFormObjectRef;  // every field object made
  bool FFormFieldsLoaded = false;
  std::unordered_set<const TvnPDBaseObject*> FLoadedFields;  // dictionaries already loaded once
  std::unique_ptr<TvnPDXFADocument> FPDXFADoc;
  bool FPDXFADocRead = false;

  std::unique_ptr<TvnPDPageTree> FPageTree;
  TvnPDLayoutMode FPageLayout = TvnPDLayoutMode::lmNone;
  TvnPDPageMode FPageMode = TvnPDPageMode::pmNone;
  std::unique_ptr<TvnPDViewerPref> FViewerPref;
  TvnPDBaseObject* FAcroFormFields = nullptr;  // not owned
  std::optional<std::string> FMetadata;
  std::unique_ptr<TvnPDBookmark> FBookmarkRoot;
};
