// The extended component's own operations: the font list, annotations and
// file attachments, document and page actions, blank pages and stitching.
#include "pdf/component/vn_ex_pdf_doc.h"

#include <exception>
#include <string>
#include <string_view>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_file_save.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_file_reference.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

TvnExPDFDocument::~TvnExPDFDocument() = default;

// ---- Fonts ----

void TvnExPDFDocument::DropFontList() {
  // The list goes first because it holds raw pointers into FFontObjects, so it never outlives the
  // objects it points to. Clearing FFontListAlive makes the next GetFontList call rebuild.
  FFontList.reset();
  FFontObjects.clear();
  FFontListAlive.reset();
}

// Builds the font list lazily and caches it. Each TvnPDFFontObject is owned by FFontObjects, and
// the list only holds pointers to them. Later calls return the same list until the model behind
// ModelAlive changes or DropFontList runs.
TvnPDFFontList* TvnExPDFDocument::GetFontList() {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return nullptr;
  // A list made over an earlier document model points into freed fonts.
  if (FFontList && FFontListAlive.lock() != ModelAlive()) DropFontList();
  if (!FFontList) {
    // The list is filled in a local first, so FFontList stays null until it is complete.
    auto list = std::make_unique<TvnPDFFontList>();
    for (TvnPDFont* font : doc->GetFontList()) {
      FFontObjects.push_back(std::make_unique<TvnPDFFontObject>(font));
      list->Add(FFontObjects.back().get());
    }
    FFontList = std::move(list);
    FFontListAlive = ModelAlive();
  }
  return FFontList.get();
}

TvnPDFFontList* TvnExPDFDocument::GetFontList(int32_t APageNo) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return nullptr;
  // Same staleness check as the document-wide overload, for the same reason.
  if (FFontList && FFontListAlive.lock() != ModelAlive()) DropFontList();
  if (!FFontList) {
    auto list = std::make_unique<TvnPDFFontList>();
    // A page with no font list from the model still yields an empty list, and that empty list is
    // cached. Null font entries are skipped.
    if (auto* fonts = doc->GetFontList(APageNo)) {
      for (const auto& font : *fonts) {
        if (!font) continue;
        FFontObjects.push_back(std::make_unique<TvnPDFFontObject>(font.get()));
        list->Add(FFontObjects.back().get());
      }
    }
    FFontList = std::move(list);
    FFontListAlive = ModelAlive();
  }
  return FFontList.get();
}

void TvnExPDFDocument::EmbedUsedTrueTypeFonts() {
  // Does nothing when no document model exists.
  if (TvnPDDocument* doc = PDDoc()) doc->EmbedUsedTrueTypeFonts();
}

void TvnExPDFDocument::EmbedUsedTrueTypeFonts(const std::string& AFontName, uint8_t AFontStyles) {
  // Always asks for full embedding of the named font in the given styles.
  if (TvnPDDocument* doc = PDDoc())
    doc->EmbedUsedTrueTypeFonts(AFontName, AFontStyles, TvnPDFFontEmbeddingType::etFull);
}

// ---- Annotations ----

namespace {

// Maps a model annotation to its description wrapper by type. Widgets (form fields) yield null, so
// GetAnnotations leaves them out. Types without a dedicated wrapper get the base TvnPDFAnnotation.
std::unique_ptr<TvnPDFAnnotation> DescriptionOf(TvnPDAnnot* AAnnot) {
  switch (AAnnot->GetAnnotType()) {
    case TvnPDAnnotType::annotText: return std::make_unique<TvnPDFTextAnnotation>(AAnnot);
    case TvnPDAnnotType::annotLink: return std::make_unique<TvnPDFLinkAnnotation>(AAnnot);
    case TvnPDAnnotType::annotFreeText: return std::make_unique<TvnPDFFreeTextAnnotation>(AAnnot);
    case TvnPDAnnotType::annotLine: return std::make_unique<TvnPDFLineAnnotation>(AAnnot);
    case TvnPDAnnotType::annotSquare: return std::make_unique<TvnPDFSquareAnnotation>(AAnnot);
    case TvnPDAnnotType::annotCircle: return std::make_unique<TvnPDFCircleAnnotation>(AAnnot);
    case TvnPDAnnotType::annotFileAttachment: return std::make_unique<TvnPDFFileAttachment>(AAnnot);
    case TvnPDAnnotType::annotWidget: return nullptr;
    default: return std::make_unique<TvnPDFAnnotation>(AAnnot);
  }
}

// The thirteen description classes whose annotations a page takes.
bool Insertable(const TvnPDFAnnotation* A) {
  return dynamic_cast<const TvnPDFLineAnnotation*>(A) || dynamic_cast<const TvnPDFCircleAnnotation*>(A) ||
         dynamic_cast<const TvnPDFSquareAnnotation*>(A) || dynamic_cast<const TvnPDFPolygonAnnotation*>(A) ||
         dynamic_cast<const TvnPDFPolylineAnnotation*>(A) || dynamic_cast<const TvnPDFLinkAnnotation*>(A) ||
         dynamic_cast<const TvnPDFCaretAnnotation*>(A) || dynamic_cast<const TvnPDFStampAnnotation*>(A) ||
         dynamic_cast<const TvnPDFTextAnnotation*>(A) || dynamic_cast<const TvnPDFFreeTextAnnotation*>(A) ||
         dynamic_cast<const TvnPDFInkAnnotation*>(A) || dynamic_cast<const TvnPDFMarkUpAnnotation*>(A) ||
         dynamic_cast<const TvnPDFFileAttachment*>(A);
}

}  // namespace

// Page numbers start at 1, matching the loops in SaveFileAttachmentTo. CheckPage runs before any
// list is built. The caller owns the returned list; FAnnotList keeps only a raw pointer to it.
std::unique_ptr<TvnAnnotationList> TvnExPDFDocument::GetAnnotations(int32_t PageNum) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return nullptr;
  CheckPage(PageNum);
  auto list = std::make_unique<TvnAnnotationList>();
  TvnPDPage* page = doc->GetPage(PageNum);
  // A page the model cannot return is treated like a page with no annotations, giving an empty
  // list.
  const std::vector<TvnPDAnnot*>* annots = page ? page->GetAnnots() : nullptr;
  if (annots)
    for (TvnPDAnnot* annot : *annots)
      if (annot)
        if (std::unique_ptr<TvnPDFAnnotation> d = DescriptionOf(annot)) list->Add(std::move(d));
  FAnnotList = list.get();
  return list;
}

// The order of steps matters. A link's action destination is resolved first, then the document's
// measurement unit is set on the description. Both happen even if the annotation is later found
// not insertable or has no model annotation, in which case the call returns without changing the
// page.
void TvnExPDFDocument::InsertAnnotation(TvnPDFAnnotation* Annot, int32_t PageNumber) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !Annot) return;
  CheckPage(PageNumber);
  // A link without an action has nothing to ready.
  if (auto* link = dynamic_cast<TvnPDFLinkAnnotation*>(Annot))
    if (TvnPDFAction* action = link->GetAction()) ResolveActionDestination(action);
  Annot->SetMeasurementUnit(MeasurementUnit());
  if (!Insertable(Annot) || !Annot->Annot()) return;
  if (TvnPDPage* page = doc->GetPage(PageNumber)) page->InsertAnnotation(Annot->Annot());
}

// The index is passed straight through to the page's RemoveAnnot. This method neither checks the
// index's range nor its numbering base.
void TvnExPDFDocument::RemoveAnnotation(int32_t PageIndex, int32_t AnnotIndex) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return;
  CheckPage(PageIndex);
  if (TvnPDPage* page = doc->GetPage(PageIndex)) page->RemoveAnnot(AnnotIndex);
}

void TvnExPDFDocument::RemoveAnnotation(int32_t PageIndex, TvnPDFAnnotation* AnnotObject) {
  TvnPDDocument* doc = PDDoc();
  // Removal goes through the model annotation behind the description, so a description without one
  // is ignored.
  if (!doc || !AnnotObject || !AnnotObject->Annot()) return;
  CheckPage(PageIndex);
  if (TvnPDPage* page = doc->GetPage(PageIndex)) page->RemoveAnnot(AnnotObject->Annot());
}

// ---- Attachments ----

namespace {

// The last part of an attachment's name: "/", "\" and the escaped
// backslash "#5C" separate parts; a NUL becomes "_"; a name that names no
// file becomes "attachment".
std::string AttachmentFileName(const std::string& AName) {
  std::string name = vnMethods::ReplaceAll(AName, "#5C", "\\");
  name = vnMethods::ReplaceAll(name, "#5c", "\\");
  const size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  for (char& c : name)
    if (c == '\0') c = '_';
  // For example, "a/b/.." cuts to "..", which becomes "attachment", as does "dir/" which cuts to
  // "".
  if (name.empty() || name == "." || name == "..") name = "attachment";
  return name;
}

// The file name of attachment AIndex of APage: the file reference's
// Unicode name (/UF) when it has one, else the name its description reads.
std::u16string AttachmentName(TvnPDPage* APage, int32_t AIndex) {
  TvnPDFileAttachmentAnnot* attachment = APage->GetAttachment(AIndex);
  // No attachment at AIndex gives an empty name.
  if (!attachment) return {};
  TvnPDFileSpec* fileRef = attachment->GetFileSpec();
  // Only a file specification stored as a dictionary is searched for /UF. Any other form falls
  // back to the description's name.
  if (auto* d = fileRef ? dynamic_cast<TvnPDDictionary*>(fileRef->BaseObject()) : nullptr) {
    const std::string unicode = PDFileSave::StringBytes(d->LookUp("UF"));
    // /UF holds PDF text bytes, so they are decoded to UTF-8 before being widened.
    if (!unicode.empty()) return vnMethods::Utf8ToWide(PDFileSave::TextToUtf8(unicode));
  }
  return TvnPDFFileAttachment(attachment).GetFileName();
}

}  // namespace

// Writes each embedded file, then each file-attachment annotation, into the directory APathName.
// Pages are visited 1 to the page count, and attachments within a page from index 0. The rename
// callback can supply a new name; an empty new name keeps the original.
void TvnExPDFDocument::SaveFileAttachmentTo(const std::filesystem::path& APathName) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return;
  // Every file is tried: one that cannot be written does not keep the
  // others from being written; the first error is raised at the end.
  std::exception_ptr first;
  // Only std::exception is caught and deferred. Any other exception leaves the method at once.
  auto attempt = [&first](const auto& ASave) {
    try {
      ASave();
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  };
  attempt([&] { doc->SaveEmbeddedFiles(APathName); });
  // One counter serves every clash in the call. If two files both clash, the first copy name gets
  // 1 and the second gets 2, even when their names differ.
  int32_t counter = 1;
  const int32_t pages = doc->GetPageCount();
  for (int32_t p = 1; p <= pages; ++p) {
    TvnPDPage* page = doc->GetPage(p);
    const int32_t count = page ? page->GetAttachmentCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
      const std::u16string fileName = AttachmentName(page, i);
      std::u16string newName;
      if (OnAttachmentNameChange) OnAttachmentNameChange(this, fileName, newName);
      // The name is cut to its last part after the callback runs, so a name returned with
      // directories still lands directly in APathName.
      const std::string name = AttachmentFileName(vnMethods::WideToUtf8(newName.empty() ? fileName : newName));
      attempt([&] {
        // The bytes first: a file that cannot be read leaves no empty file.
        RefPtr<TvnMemoryStream> data = TvnMemoryStream::Create();
        doc->SaveAttachments(data.get(), p, i);
        // A new file, never one that was there: on a clash the copy names
        // take the counter, stepped across the files of the call.
        bool given = false;
        // The writer hands over the whole buffer as a single block on the first call and returns
        // false on every later call to end the data.
        PDFileSave::SaveNewFile(
            APathName, name,
            [&](std::string_view& ABlock) {
              if (given) return false;
              given = true;
              ABlock = data->GetMemStore()->Data();
              return true;
            },
            [&counter](const std::string& AStem, int) { return PDFileSave::CopyName(AStem, counter++); });
      });
    }
  }
  // Raised only after every file has been tried.
  if (first) std::rethrow_exception(first);
}

// Unlike the path overload, errors are not collected: the first exception stops the remaining
// writes. Embedded files and attachments are appended to the one stream in the same order as the
// path overload. The callback is still notified, but any new name it gives is ignored.
void TvnExPDFDocument::SaveFileAttachmentTo(TvnStream* AStream) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !AStream) return;
  doc->SaveEmbeddedFiles(AStream);
  const int32_t pages = doc->GetPageCount();
  for (int32_t p = 1; p <= pages; ++p) {
    TvnPDPage* page = doc->GetPage(p);
    const int32_t count = page ? page->GetAttachmentCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
      if (OnAttachmentNameChange) {
        std::u16string unused;
        OnAttachmentNameChange(this, AttachmentName(page, i), unused);
      }
      doc->SaveAttachments(AStream, p, i);
    }
  }
}

std::vector<TvnPDEmbeddedFile> TvnExPDFDocument::GetEmbeddedFileNames() {
  TvnPDDocument* doc = PDDoc();
  // Gives an empty vector when there is no document.
  return doc ? doc->GetEmbeddedFileNames() : std::vector<TvnPDEmbeddedFile>();
}

// ---- Actions ----

namespace {

TvnDocActionTrigger DocTrigger(vnExPDFDoc::TvnDocActionTriggers ATrigger) {
  switch (ATrigger) {
    case vnExPDFDoc::aatBeforeDocClose: return TvnDocActionTrigger::atBeforeDocClose;
    case vnExPDFDoc::aatBeforeDocSave: return TvnDocActionTrigger::atBeforeDocSave;
    case vnExPDFDoc::aatAfterDocSave: return TvnDocActionTrigger::atAfterDocSave;
    case vnExPDFDoc::aatBeforeDocPrint: return TvnDocActionTrigger::atBeforeDocPrint;
    case vnExPDFDoc::aatAfterDocPrint: return TvnDocActionTrigger::atAfterDocPrint;
    // Any trigger not listed, including the before-open one, maps to atBeforeDocOpen.
    default: return TvnDocActionTrigger::atBeforeDocOpen;
  }
}

TvnPageActionTrigger PageTrigger(vnExPDFDoc::TvnPageActionTriggers ATrigger) {
  // Every value other than aatAfterPageClose maps to atBeforePageOpen.
  return ATrigger == vnExPDFDoc::aatAfterPageClose ? TvnPageActionTrigger::atAfterPageClose
                                                   : TvnPageActionTrigger::atBeforePageOpen;
}

}  // namespace

void TvnExPDFDocument::AddDocumentLevelAction(TvnPDFDocumentLevelAction* AAction) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !AAction) return;
  // The open action is always registered as a before-open action, whatever GetTriggerType says.
  // Each action's destination is resolved before it is added, and either action may be absent.
  if (TvnPDFAction* open = AAction->GetOpenAction(); open && open->ModelAction()) {
    ResolveActionDestination(open);
    doc->AddAction(open->ModelAction(), TvnDocActionTrigger::atBeforeDocOpen);
  }
  if (TvnPDFAction* extra = AAction->GetAdditionalAction(); extra && extra->ModelAction()) {
    ResolveActionDestination(extra);
    // Only the additional action follows the description's trigger type.
    doc->AddAction(extra->ModelAction(), DocTrigger(AAction->GetTriggerType()));
  }
}

void TvnExPDFDocument::AddPageLevelAction(TvnPDFPageLevelAction* AAction, int32_t APageNo) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !AAction) return;
  TvnPDFAction* action = AAction->GetAdditionalAction();
  // The page is checked only after a usable action is found, so a call with no action returns
  // without checking APageNo.
  if (!action || !action->ModelAction()) return;
  CheckPage(APageNo);
  if (TvnPDPage* page = doc->GetPage(APageNo))
    page->AddAction(action->ModelAction(), PageTrigger(AAction->GetTriggerType()));
}

void TvnExPDFDocument::RemoveExistingDocActions(vnExPDFDoc::TvnDocActionTriggers ATriggerType) {
  // Clears the document-level action registered under the mapped trigger.
  if (TvnPDDocument* doc = PDDoc()) doc->RemoveAction(DocTrigger(ATriggerType));
}

void TvnExPDFDocument::RemoveExistingPageActions(int32_t APageNo, vnExPDFDoc::TvnPageActionTriggers ATriggerType) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return;
  CheckPage(APageNo);
  // Clears the page-level action registered under the mapped trigger.
  if (TvnPDPage* page = doc->GetPage(APageNo)) page->RemoveAction(PageTrigger(ATriggerType));
}

// ---- Blank pages and stitching ----

void TvnExPDFDocument::InsertBlankPageAt(int32_t APageNumber, double PageWidth, double PageHeight) {
  // Without a loaded document, a blank one is created and its single page is deleted, so the
  // inserted page becomes the only page.
  if (!PDDoc() || !IsLoaded()) {
    LoadBlankDocument();
    PDDoc()->DeletePage(1);
  }
  // Stops here if the blank document could not be loaded.
  if (!IsLoaded()) return;
  // 0 places the page first, PageCount last.
  if (APageNumber < 0 || APageNumber > GetPageCount()) throw EInvalidPageError(APageNumber);
  // Width and height are converted from the current measurement unit to points, with the box's
  // origin at 0,0. For example, in a 3-page document, APageNumber 3 creates model page 4, the last
  // page, and APageNumber 0 creates page 1.
  const TvnPDRect box(0, 0, UnitToPoints(MeasurementUnit(), PageWidth), UnitToPoints(MeasurementUnit(), PageHeight));
  // The model's number is the one the new page takes.
  PDDoc()->CreatePage(APageNumber + 1, box);
}

// Both page numbers are checked before the model stitches the pages. A missing or unloaded
// document makes this a no-op.
void TvnExPDFDocument::Stitch(int32_t AStitchToPageNo, int32_t AStitchFromPageNo) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !IsLoaded()) return;
  CheckPage(AStitchToPageNo);
  CheckPage(AStitchFromPageNo);
  doc->Stitch(AStitchToPageNo, AStitchFromPageNo);
}

// Same checks as Stitch, but delegates to the model's side-by-side stitching instead.
void TvnExPDFDocument::StitchSideBySide(int32_t AStitchToPageNo, int32_t AStitchFromPageNo) {
  TvnPDDocument* doc = PDDoc();
  if (!doc || !IsLoaded()) return;
  CheckPage(AStitchToPageNo);
  CheckPage(AStitchFromPageNo);
  doc->StitchPagesSideBySide(AStitchToPageNo, AStitchFromPageNo);
}
