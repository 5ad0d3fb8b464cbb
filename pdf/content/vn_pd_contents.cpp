#include "pdf/content/vn_pd_contents.h"

#include <exception>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

TvnPDContents::TvnPDContents(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDContents::~TvnPDContents() = default;

int32_t TvnPDContents::GetStreamCount() const {
  if (FBaseObject && FBaseObject->IsArray())
    return static_cast<int32_t>(static_cast<TvnPDArray*>(FBaseObject)->GetLength());
  return 1;
}

TvnPDContentStream* TvnPDContents::GetStream(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= GetStreamCount()) return nullptr;
  if (!FContentStrmList) {
    FContentStrmList = std::make_unique<std::vector<std::unique_ptr<TvnPDContentStream>>>();
    if (FBaseObject && FBaseObject->IsArray()) {
      auto* a = static_cast<TvnPDArray*>(FBaseObject);
      for (size_t i = 0; i < a->GetLength(); ++i)
        if (TvnPDBaseObject* e = a->Get(i); e && e->IsStream())
          FContentStrmList->push_back(std::make_unique<TvnPDContentStream>(FParentDoc, this, e));
    } else {
      FContentStrmList->push_back(std::make_unique<TvnPDContentStream>(FParentDoc, this, FBaseObject));
    }
  }
  return static_cast<size_t>(AIndex) < FContentStrmList->size() ? (*FContentStrmList)[AIndex].get() : nullptr;
}

std::unique_ptr<TvnPDContentStream> TvnPDContents::GetJoinedStream() {
  if (!FBaseObject || !FBaseObject->IsArray())
    return std::make_unique<TvnPDContentStream>(FParentDoc, this, FBaseObject);
  auto* a = static_cast<TvnPDArray*>(FBaseObject);
  std::string joined;
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnPDBaseObject* e = a->Get(i);
    if (!e || !e->IsStream()) continue;
    try {
      joined += static_cast<TvnPDStream*>(e)->ReadAllData();
    } catch (const std::exception&) {
      // A stream that cannot be decoded is left out; the others still draw.
    }
  }
  auto cs = std::make_unique<TvnPDContentStream>(FParentDoc, this, nullptr);
  cs->SetContentData(std::move(joined));
  return cs;
}

void TvnPDContents::Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum, int ARotate,
                            TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources, bool ARenderAnnots) {
  std::unique_ptr<TvnPDContentStream> content = GetJoinedStream();
  content->SetState(std::make_unique<TvnPDState>(AhDPI, AvDPI, ARotate, ACropBox));
  TvnPDState* state = content->State();
  AExportDev->StartPage(APageNum, state);
  struct TEnd {
    TvnPDExportDevice* D;
    ~TEnd() { D->EndPage(); }
  } end{AExportDev};
  if (ACropBox && ACropBox->IsValid()) {
    state->MoveTo(ACropBox->Left(), ACropBox->Top());
    state->LineTo(ACropBox->Right(), ACropBox->Top());
    state->LineTo(ACropBox->Right(), ACropBox->Bottom());
    state->LineTo(ACropBox->Left(), ACropBox->Bottom());
    state->ClosePath();
    AExportDev->Clip(state);
    state->ClearPath();
  }
  AExportDev->SaveState(state);
  content->Display(AExportDev, AhDPI, AvDPI, APageNum, ARotate, ABox, ACropBox, AResources);
  AExportDev->RestoreState(state);
  // The page's annotations (or only its signature fields) are drawn over
  // the contents, inside the same page.
  if (auto* page = dynamic_cast<TvnPDPage*>(FParentElement)) {
    if (ARenderAnnots)
      page->RenderAnnots(AExportDev, AhDPI, AvDPI, ACropBox, AResources);
    else
      page->RenderSign(AExportDev, AhDPI, AvDPI, ACropBox, AResources);
  }
}

void RunPageContents(TvnPDPage& APage, TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation,
                     TvnPDRect& ABox, bool ARenderAnnots) {
  if (!AExportDev) return;
  TvnPDDictionary* dict = APage.GetDict();
  TvnPDBaseObject* contentsObj = dict ? dict->LookUp("Contents") : nullptr;
  // A page without contents whose annotations carry everything it shows
  // (forms filled in, stamped pages) still draws them on a blank page.
  if (!contentsObj && (ARenderAnnots ? APage.GetAnnotsToRender() : APage.GetSignaturesToRender()).empty()) return;
  // The crop clip of the run: the CropBox clipped to the MediaBox (a page
  // without a usable MediaBox is a US-letter sheet, as its page size says).
  auto clipRect = std::make_unique<TvnPDRect>();
  APage.GetVisibleBox(false, *clipRect);
  TvnPDResource resources(APage.ParentDoc(), &APage, APage.GetResourceDict());
  TvnPDContents contents(APage.ParentDoc(), &APage, contentsObj);
  contents.Display(AExportDev, AhDPI, AvDPI, APage.GetPageNum(), ARotation, &ABox, clipRect.get(), &resources,
                   ARenderAnnots);
}
