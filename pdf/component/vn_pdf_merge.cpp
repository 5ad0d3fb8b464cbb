// Merging whole documents into the component: a list of files (appended in
// order) or a list of PDF byte strings and components (each put in front
// of page 1, the list walked from its end, so the pages end in list order).
#include <cstdio>
#include <memory>
#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_store.h"

namespace {

std::string MergingFile(const std::string& AName) { return "Merging File: " + AName; }

std::string Merged(size_t ACount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%zu documents merged successfully", ACount);
  return buf;
}

}  // namespace

void TvnCustomPDFDocument::AdoptModel(TvnCustomPDFDocument& AFrom) {
  // The model reads AFrom's bytes: both move together, and this component
  // owns them from now on.
  FPDDoc = std::move(AFrom.FPDDoc);
  FStream = AFrom.FStream;
  FIsEncrypted = AFrom.FIsEncrypted;
  FFileSize = AFrom.FFileSize;
  FIsLoaded = FPDDoc != nullptr;
  RenewModelAlive();
  AFrom.FStream = nullptr;
  AFrom.FIsLoaded = false;
  AFrom.RenewModelAlive();
}

// The bookmark step of one source: OnBookmarkMerge may name a group item
// and change its action and look; the source's outline is then copied
// with its pages APageOffset further on.
namespace {

void MergeBookmarks(TvnCustomPDFDocument* ADoc, TvnCustomPDFDocument* ASource, int32_t APageOffset,
                    std::string AFileName,
                    const std::function<void(TvnCustomPDFDocument*, std::string&, std::u16string&, TvnPDFAction*&,
                                             TvnBookmarkAttribute*&)>& AHandler,
                    const std::function<void(TvnCustomPDFDocument*, const std::u16string&, TvnPDFAction*,
                                             TvnBookmarkAttribute*)>& AMerge) {
  // Page 1 shown whole: a go-to without a view kind would name no page.
  auto action = std::make_unique<TvnPDFGoToAction>(1, dtFit);
  auto attribute = std::make_unique<TvnBookmarkAttribute>();
  TvnPDFAction* act = action.get();
  TvnBookmarkAttribute* attr = attribute.get();
  std::u16string title;
  if (AHandler) AHandler(ADoc, AFileName, title, act, attr);
  AMerge(ASource, title, act, attr);
}

}  // namespace

void TvnCustomPDFDocument::MergeDocs(const std::vector<std::filesystem::path>& ADocList) {
  if (ADocList.empty()) return;
  if (!FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
  size_t start = 0;
  if (!FIsLoaded) {
    LoadFromFile(ADocList[0], std::string());
    start = 1;
  }
  const int32_t total = static_cast<int32_t>(ADocList.size());
  Status(MergingFile(ADocList[0].filename().string()));
  Progress(TvnOperation::opMerge, 1, total);
  FMergeObjectList.clear();
  for (size_t i = start; i < ADocList.size(); ++i) {
    Status(MergingFile(ADocList[i].filename().string()));
    FMergeObjectList.push_back(std::make_unique<TvnCustomPDFDocument>());
    TvnCustomPDFDocument* source = FMergeObjectList.back().get();
    source->OnPassword = OnPassword;
    source->LoadFromFile(ADocList[i], std::string());
    const int32_t offset = GetPageCount();
    if (source->FPDDoc && source->FIsLoaded)
      FPDDoc->InsertPages(offset, source->FPDDoc.get(), 1, source->GetPageCount(), InsertAll);
    if (FMergeOptions & moIncludeOutlines) {
      MergeBookmarks(this, source, offset, source->FileName().string(), OnBookmarkMerge,
                     [&](TvnCustomPDFDocument* ASource, const std::u16string& ATitle, TvnPDFAction* AAction,
                         TvnBookmarkAttribute* AAttribute) {
                       MergeOutlines(ASource, offset, ATitle, AAction, AAttribute);
                     });
    }
    Progress(TvnOperation::opMerge, static_cast<int32_t>(i + 1), total);
  }
  Status(Merged(ADocList.size()));
}

void TvnCustomPDFDocument::MergeDocs(const std::vector<TvnMergeItem>& ADocList) {
  if (ADocList.empty()) return;
  if (!FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
  const int32_t total = static_cast<int32_t>(ADocList.size());
  FMergeObjectList.clear();
  size_t end = ADocList.size();  // items [0, end) are still to merge
  if (!FIsLoaded) {
    const TvnMergeItem& last = ADocList.back();
    if (const std::string* bytes = std::get_if<std::string>(&last)) {
      LoadFromStream(*bytes, std::string());
      --end;
    } else if (std::holds_alternative<TvnCustomPDFDocument*>(last) && std::get<TvnCustomPDFDocument*>(last)) {
      // Another component's model is not borrowed (it has its owner):
      // its pages are copied into an empty document of this one.
      LoadBlankDocument();
      TvnCustomPDFDocument* other = std::get<TvnCustomPDFDocument*>(last);
      if (other->FPDDoc && other->FIsLoaded)
        FPDDoc->InsertPages(0, other->FPDDoc.get(), 1, other->GetPageCount(), InsertAll);
      --end;
    }
  }
  Status(MergingFile(""));
  Progress(TvnOperation::opMerge, 1, total);
  for (size_t n = end; n-- > 0;) {
    const TvnMergeItem& item = ADocList[n];
    Status(MergingFile(""));
    FMergeObjectList.push_back(std::make_unique<TvnCustomPDFDocument>());
    TvnCustomPDFDocument* source = FMergeObjectList.back().get();
    source->OnPassword = OnPassword;
    TvnCustomPDFDocument* pagesFrom = nullptr;
    if (const std::string* bytes = std::get_if<std::string>(&item)) {
      source->LoadFromStream(*bytes, std::string());
      pagesFrom = source;
    } else if (std::holds_alternative<TvnCustomPDFDocument*>(item) && std::get<TvnCustomPDFDocument*>(item)) {
      pagesFrom = std::get<TvnCustomPDFDocument*>(item);
    } else {
      continue;
    }
    if (!FIsLoaded) {
      if (pagesFrom == source && source->FIsLoaded) {
        AdoptModel(*source);
      } else if (pagesFrom->FPDDoc && pagesFrom->FIsLoaded) {
        LoadBlankDocument();
        FPDDoc->InsertPages(0, pagesFrom->FPDDoc.get(), 1, pagesFrom->GetPageCount(), InsertAll);
      }
      continue;
    }
    if (pagesFrom->FPDDoc && pagesFrom->FIsLoaded) {
      FPDDoc->InsertPages(0, pagesFrom->FPDDoc.get(), 1, pagesFrom->GetPageCount(), InsertAll);
      // The source's pages are now pages 1.., ahead of what was merged
      // before: its bookmarks are bound to them at once.
      if (FMergeOptions & moIncludeOutlines) {
        MergeBookmarks(this, pagesFrom, 0, std::string(), OnBookmarkMerge,
                       [&](TvnCustomPDFDocument* ASource, const std::u16string& ATitle, TvnPDFAction* AAction,
                           TvnBookmarkAttribute* AAttribute) {
                         MergeOutlines(ASource, 0, ATitle, AAction, AAttribute);
                       });
      }
    }
    Progress(TvnOperation::opMerge, static_cast<int32_t>(n + 1), total);
  }
  Status(Merged(ADocList.size()));
}
