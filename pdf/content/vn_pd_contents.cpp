/*
 * Stands for a page's Contents value, either one stream or an array of streams. GetStream builds
 * the list of content-stream objects on its first call, from the stream elements only, and
 * AddStream keeps that list in step when it already exists. AddStream either adds a reference to
 * the array or replaces a single stream with a new numbered array and points the page's Contents
 * at it. GetJoinedStream decodes and joins all streams into one new object and records how many
 * failed.
 */
#include "pdf/content/vn_pd_contents.h"

#include <algorithm>
#include <exception>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

TvnPDContents::TvnPDContents(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDContents::~TvnPDContents() = default;

int32_t TvnPDContents::GetStreamCount() const {
  // The count includes elements that are not streams while the list leaves them out, so GetStream
  // can return none below this count.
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
    // Calling GetStream(0) also builds the list; with an empty array, or no stream in it, it
    // returns none, and AStream is then not kept and is destroyed on return.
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
      // The list position is capped at the list's size, since elements that are not streams take
      // places only in the array.
      const size_t pos = std::min(at, FContentStrmList->size());
      FContentStrmList->insert(FContentStrmList->begin() + static_cast<std::ptrdiff_t>(pos), std::move(AStream));
    }
    return;
  }
  if (!FBaseObject->IsStream() || FBaseObject->IsDirect()) return;
  // The parent element is the page; its object is the page dictionary.
  TvnPDBaseObject* pageObj = FParentElement ? FParentElement->BaseObject() : nullptr;
  auto* pageDict = pageObj && pageObj->IsDict() ? static_cast<TvnPDDictionary*>(pageObj) : nullptr;
  TvnPDObjectHolder* doc = pageDict ? pageDict->GetParentDoc() : nullptr;
  if (!doc) return;
  // The list is built from the existing stream before the new one goes into it.
  GetStream(0);
  // Any AtIndex other than -1 puts the new stream first, as AtFirst does.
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
  // From here on this object stands for the new array, which the document holds and the page's
  // Contents names by reference.
  FBaseObject = array.get();
  doc->AddToCollection(std::move(array));
  pageDict->SetKeyValue("Contents", std::make_unique<TvnPDIndirectRef>(number, 0));
}

std::unique_ptr<TvnPDContentStream> TvnPDContents::GetJoinedStream() {
  // The counts describe only the latest call.
  FUnreadStreams = 0;
  FUnreadError.clear();
  // A single stream, or none, is handed over as it is, without decoding it here.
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
      // The parts share the bound of one stream read whole.
      joined += static_cast<TvnPDStream*>(e)->ReadAllData(kMaxDecodedStreamBytes - std::min<uint64_t>(
                                                               joined.size(), kMaxDecodedStreamBytes));
    } catch (const std::exception& e) {
      // A stream that cannot be decoded is left out; the others still draw.
      if (FUnreadStreams++ == 0) FUnreadError = e.what();
    }
  }
  // The joined object has no PDF object of its own; its data were set directly.
  auto cs = std::make_unique<TvnPDContentStream>(FParentDoc, this, nullptr);
  cs->SetContentData(std::move(joined));
  return cs;
}
