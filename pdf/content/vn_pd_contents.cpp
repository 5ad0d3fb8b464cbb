#include "pdf/content/vn_pd_contents.h"

#include <algorithm>
#include <exception>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"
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

void TvnPDContents::AddStream(std::unique_ptr<TvnPDContentStream> AStream, bool AtFirst, int32_t AtIndex) {
  TvnPDBaseObject* stream = AStream ? AStream->BaseObject() : nullptr;
  if (!stream || stream->IsDirect() || !FBaseObject) return;
  auto ref = [&] { return std::make_unique<TvnPDIndirectRef>(stream->GetObjNumber(), stream->GetGenNumber()); };
  if (FBaseObject->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(FBaseObject);
    const bool listed = GetStream(0) != nullptr;
    size_t at = a->GetLength();
    if (AtIndex != -1)
      at = static_cast<size_t>(std::clamp<int64_t>(AtIndex, 0, static_cast<int64_t>(a->GetLength())));
    else if (AtFirst)
      at = 0;
    if (at >= a->GetLength())
      a->Add(ref());
    else
      a->Insert(ref(), at);
    a->SetIsChanged(true);
    if (listed) {
      const size_t pos = std::min(at, FContentStrmList->size());
      FContentStrmList->insert(FContentStrmList->begin() + static_cast<std::ptrdiff_t>(pos), std::move(AStream));
    }
    return;
  }
  if (!FBaseObject->IsStream() || FBaseObject->IsDirect()) return;
  auto* page = dynamic_cast<TvnPDPage*>(FParentElement);
  TvnPDDictionary* pageDict = page ? page->GetDict() : nullptr;
  TvnPDObjectHolder* doc = pageDict ? pageDict->GetParentDoc() : nullptr;
  if (!doc) return;
  GetStream(0);
  const bool first = AtFirst || AtIndex != -1;
  const uint32_t number = doc->NewObjectNumber();
  auto array = std::make_unique<TvnPDArray>(doc, number, 0);
  array->SetIsChanged(true);
  auto existing = std::make_unique<TvnPDIndirectRef>(FBaseObject->GetObjNumber(), FBaseObject->GetGenNumber());
  if (first) {
    array->Add(ref());
    array->Add(std::move(existing));
    FContentStrmList->insert(FContentStrmList->begin(), std::move(AStream));
  } else {
    array->Add(std::move(existing));
    array->Add(ref());
    FContentStrmList->push_back(std::move(AStream));
  }
  FBaseObject = array.get();
  doc->AddToCollection(std::move(array));
  pageDict->SetKeyValue("Contents", std::make_unique<TvnPDIndirectRef>(number, 0));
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
      // Streams divide only between tokens: a line end keeps the last token
      // of one from running into the first of the next ("cm" + "BT" is no
      // "cmBT"), as every reader of such pages expects.
      if (!joined.empty()) joined += '\n';
      joined += static_cast<TvnPDStream*>(e)->ReadAllData();
    } catch (const std::exception& e) {
      // A stream that cannot be decoded is left out; the others still draw.
      if (FUnreadStreams++ == 0) FUnreadError = e.what();
    }
  }
  auto cs = std::make_unique<TvnPDContentStream>(FParentDoc, this, nullptr);
  cs->SetContentData(std::move(joined));
  return cs;
}

void TvnPDContents::Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum, int ARotate,
                            TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources, bool ARenderAnnots) {
  AExportDev->ClearDrawingErrors();
  // All JBIG2 images of the page share one work budget, however many
  // times they are drawn.
  jbig2::TvnWorkScope jbig2Work(jbig2::kMaxPageWork, "page");
  FUnreadStreams = 0;
  std::unique_ptr<TvnPDContentStream> content = GetJoinedStream();
  if (FUnreadStreams > 0) AExportDev->NoteDrawingError("Content stream cannot be decoded: " + FUnreadError);
  content->SetState(std::make_unique<TvnPDState>(AhDPI, AvDPI, ARotate, ACropBox));
  TvnPDState* state = content->State();
  AExportDev->StartPage(APageNum, state);
  // EndPage runs however the page ends; an error it meets is the page's,
  // never one that leaves a destructor.
  struct TEnd {
    TvnPDExportDevice* D;
    ~TEnd() {
      try {
        D->EndPage();
      } catch (const std::exception& e) {
        D->NoteDrawingError(e.what());
      } catch (...) {
        D->NoteDrawingError("Page could not be ended");
      }
    }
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
  try {
    AExportDev->RestoreState(state);
    // The page's annotations (or only its signature fields) are drawn over
    // the contents, inside the same page.
    if (auto* page = dynamic_cast<TvnPDPage*>(FParentElement)) {
      if (ARenderAnnots)
        page->RenderAnnots(AExportDev, AhDPI, AvDPI, ACropBox, AResources);
      else
        page->RenderSign(AExportDev, AhDPI, AvDPI, ACropBox, AResources);
    }
  } catch (const std::exception& e) {
    // The page keeps what was drawn; the device knows it was drawn with
    // an error.
    AExportDev->NoteDrawingError(e.what());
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
