// The document's page operations, its save and the copy of its file.
#include <algorithm>

#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace {

// The size of the blocks CopyToFile reads and writes.
constexpr size_t kCopyBlockBytes = size_t(1) << 20;

// Answers the object as a dictionary only when it is one; a null or non-dictionary object gives
// null, so each lookup below that depends on it is skipped.
TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

}  // namespace

// Without a loaded catalog there is no page tree, so the answer is null; otherwise the page tree
// decides what an AfterPage out of range does.
TvnPDPage* TvnPDDocument::CreatePage(int32_t AfterPage, const TvnPDRect& MediaBox) {
  return FCatalog ? FCatalog->GetPageTree()->CreatePage(AfterPage, MediaBox) : nullptr;
}

void TvnPDDocument::DeletePage(int32_t PageNumber) {
  if (FCatalog) FCatalog->GetPageTree()->DeletePage(PageNumber);
}

void TvnPDDocument::DeletePages(int32_t FirstPage, int32_t LastPage) {
  if (FCatalog) FCatalog->GetPageTree()->DeletePages(FirstPage, LastPage);
}

void TvnPDDocument::MovePage(int32_t MoveToAfterPage, int32_t PageToMove) {
  if (FCatalog) FCatalog->GetPageTree()->MovePage(MoveToAfterPage, PageToMove);
}

void TvnPDDocument::InsertPages(int32_t AfterPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage,
                                int32_t NumOfPages, TvnPageInsertFlages InsertFlags) {
  // Nothing is copied unless both this document and the source have a catalog.
  if (!FCatalog || !SourceDoc || !SourceDoc->GetCatalog()) return;
  // One table is handed to the page tree's insert and later to DuplicateObject for the Resources,
  // so both copies go through the same table.
  TvnPDCopyTable table;
  FCatalog->GetPageTree()->InsertPages(AfterPage, SourceDoc, SourceStartPage, NumOfPages, InsertFlags, &table);

  // These checks come after the insertion: when a catalog's base object is not a dictionary, the
  // pages are still copied but no AcroForm or Resources follow.
  TvnPDDictionary* root = DictOf(FCatalog->BaseObject());
  TvnPDDictionary* sourceRoot = DictOf(SourceDoc->GetCatalog()->BaseObject());
  if (!root || !sourceRoot) return;
  // Form settings: the source's NeedAppearances when this document has no
  // AcroForm yet.
  TvnPDDictionary* sourceForm = DictOf(sourceRoot->LookUp("AcroForm"));
  TvnPDBaseObject* need = sourceForm ? sourceForm->LookUp("NeedAppearances") : nullptr;
  // An existing AcroForm here, even one without NeedAppearances, is left alone. The value is
  // cloned because the source keeps its own object.
  if (need && !root->LookupRefObj("AcroForm")) {
    auto form = std::make_unique<TvnPDDictionary>(FBaseDoc.get());
    form->Add("NeedAppearances", need->Clone());
    root->Add("AcroForm", std::move(form));
  }
  // Resources the source's root node hands down, for pages that still
  // look for them there.
  TvnPDDictionary* pages = DictOf(root->LookUp("Pages"));
  TvnPDDictionary* sourcePages = DictOf(sourceRoot->LookUp("Pages"));
  TvnPDDictionary* sourceRes = sourcePages ? DictOf(sourcePages->LookUp("Resources")) : nullptr;
  // The first page does the duplication through the table; with no pages, no Resources are added.
  TvnPDPage* first = GetPage(1);
  // An empty source Resources dictionary is skipped, and Resources already on this root node are
  // kept.
  if (pages && sourceRes && sourceRes->GetLength() > 0 && !pages->LookupRefObj("Resources") && first) {
    if (TvnPDObjectPtr dup = first->DuplicateObject(sourceRes, table)) pages->Add("Resources", std::move(dup));
  }
}

void TvnPDDocument::AppendPages(TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                                TvnPageInsertFlages InsertFlags) {
  // Inserting after the current count appends: with 5 pages, the copies go after page 5.
  InsertPages(GetPageCount(), SourceDoc, SourceStartPage, NumOfPages, InsertFlags);
}

void TvnPDDocument::MergeDocs(TvnPDDocument* SourceDoc, TvnPageInsertFlages InsertFlags) {
  // The whole source from its page 1; a null source does nothing.
  if (SourceDoc) InsertPages(GetPageCount(), SourceDoc, 1, SourceDoc->GetPageCount(), InsertFlags);
}

void TvnPDDocument::ReplacePages(int32_t StartPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage,
                                 int32_t NumOfPages, bool MergeTextAnnots) {
  if (FCatalog) FCatalog->GetPageTree()->ReplacePages(StartPage, SourceDoc, SourceStartPage, NumOfPages, MergeTextAnnots);
}

void TvnPDDocument::RequestPages(int32_t StartPage, int32_t NumOfPages) {
  if (FCatalog) FCatalog->GetPageTree()->RequestPages(StartPage, NumOfPages);
}

void TvnPDDocument::Stitch(int32_t AStitchToPage, int32_t AStitchFromPage) {
  if (FCatalog) FCatalog->GetPageTree()->StitchPages(AStitchToPage, AStitchFromPage);
}

void TvnPDDocument::StitchPagesSideBySide(int32_t AStitchToPage, int32_t AStitchFromPage) {
  if (FCatalog) FCatalog->GetPageTree()->StitchPagesSideBySide(AStitchToPage, AStitchFromPage);
}

void TvnPDDocument::PrepareSave(TvnPDSaveFlags SaveFlags) {
  if (FCatalog) FCatalog->RemovePerms();
  // The enum's position is the minor version: v17 is 7, giving "%PDF-1.7\r\n"; v10 gives
  // "%PDF-1.0\r\n".
  const std::string header = "%PDF-1." + std::to_string(static_cast<int>(FVersion)) + "\r\n";
  // Each flag bit becomes a bool; flags from sfCompressStructureOnly upward are not passed on.
  FBaseDoc->SetSaveOptions(header, SaveFlags & sfIncremental, SaveFlags & sfFull, SaveFlags & sfCopy,
                           SaveFlags & sfLinearize, SaveFlags & sfUniDirectional, SaveFlags & sfUnCompressed,
                           SaveFlags & sfCompressed, SaveFlags & sfKeepModDate);
  // The composite fonts write their widths before the catalog writes its changes back.
  if (FWriterFonts) FWriterFonts->Update();
  if (FCatalog) FCatalog->Update();
  // GetDocInfo makes the information on first request, so a save stamps the producer even when
  // none had been read.
  if (TvnPDDocInfo* info = GetDocInfo()) info->StampProducer();
  // The settings are moved out, so after this save GetUserEncryptionSettings answers none until
  // the next Authorize.
  if (FUserEncryptionSettings) FBaseDoc->SetUserEncryptionSettings(std::move(FUserEncryptionSettings));
}

// Made once and shared, so every page drawing text adds to the same font set.
const std::shared_ptr<TvnPDWriterFonts>& TvnPDDocument::GetWriterFonts() {
  if (!FWriterFonts) FWriterFonts = std::make_shared<TvnPDWriterFonts>();
  return FWriterFonts;
}

// Without a loaded document this returns without raising.
void TvnPDDocument::SaveDocument(RefPtr<TvnBaseStream> Stream, TvnPDSaveFlags SaveFlags) {
  if (!FBaseDoc) return;
  PrepareSave(SaveFlags);
  FBaseDoc->SaveDocument(std::move(Stream));
}

void TvnPDDocument::SaveDocument(const std::filesystem::path& FileName, TvnPDSaveFlags SaveFlags) {
  // The name is checked before the document, so an empty name raises even when nothing is loaded.
  if (FileName.empty()) throw PDBaseExceptions::ExInvalidFileName("Invalid file name");
  if (!FBaseDoc) return;
  PrepareSave(SaveFlags);
  WithModelCreateError([&] { FBaseDoc->SaveDocument(FileName); });
}

// Only EFileTargetError is converted; any other exception passes through unchanged.
void TvnPDDocument::WithModelCreateError(const std::function<void()>& AWrite) {
  try {
    AWrite();
  } catch (const EFileTargetError& e) {
    // The system's reason follows the fixed text after ": ".
    throw PDDocExceptions::ExFileCreateError("Error occured when creating the File: " + e.Reason());
  }
}

void TvnPDDocument::CopyToFile(const std::filesystem::path& FileName, bool SaveChanges,
                               const TvnPDCancelEvent& CancelEvent) {
  // A full save, so an empty name raises there and an unloaded document writes nothing.
  if (SaveChanges) {
    SaveDocument(FileName, sfFull);
    return;
  }
  if (FileName.empty()) throw PDBaseExceptions::ExInvalidFileName("Invalid file name");
  // FStream is kept only by a load by file name; a load from a store leaves it empty.
  if (!FStream) throw PDDocExceptions::ExNoSourceFile("The document was not loaded from a file");
  // The file as it was loaded, block by block from its first byte; a file
  // that ends early (changed on disk meanwhile) stops the copy with an error.
  std::string block(kCopyBlockBytes, '\0');
  int64_t pos = 0;
  // The size is read once: bytes the file gains after this point are not copied.
  const int64_t size = FStream->Size();
  // The block source for WriteFileReplacing: each call fills ABlock and answers true, then false
  // at the end. For a 2.5 MiB file it gives 1 MiB, 1 MiB, 0.5 MiB, then false.
  auto next = [&](std::string_view& ABlock) {
    if (pos >= size) return false;
    const size_t want = size_t(std::min<int64_t>(size - pos, int64_t(block.size())));
    // A short read advances pos by what was read, and the next call asks for the rest.
    const size_t got = FStream->ReadAt(pos, reinterpret_cast<uint8_t*>(block.data()), want);
    // A read of 0 bytes before size is reached raises, and WithModelCreateError turns this into
    // ExFileCreateError with this reason.
    if (got == 0) throw EFileTargetError("the loaded file could not be read");
    pos += int64_t(got);
    // The view points into the reused buffer, so it is valid only until the next call.
    ABlock = std::string_view(block.data(), got);
    return true;
  };
  WithModelCreateError([&] { WriteFileReplacing(FileName, next); });
}

