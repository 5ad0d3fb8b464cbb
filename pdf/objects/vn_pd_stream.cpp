/*
 * Stream objects: building, cloning and assigning them, reading their decoded data under a size
 * bound, and saving them. Saving is driven by SaveWithReferences in two steps: BeginSave numbers
 * an indirect stream and collects the references of its dictionary so that those objects go out
 * first, and FinishSave writes the header, the dictionary, the data and the closing keywords. An
 * unchanged stream that has a filter copies Length raw bytes from its base stream; a changed,
 * unfiltered or enciphered one writes prepared data together with a copy of its dictionary.
 * TvnEmbededStream reads another stream forward through a 1024-byte buffer.
 */
#include "pdf/objects/vn_pd_stream.h"

#include <algorithm>
#include <cstdint>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/stream_decoding.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_filter_stream.h"
#include "pdf/objects/vn_pd_xref.h"

TvnPDStream::TvnPDStream(TvnPDObjectHolder* AParentDoc) : FParentDoc(AParentDoc) {}

TvnPDStream::TvnPDStream(RefPtr<TvnStream> AStream, std::unique_ptr<TvnPDDictionary> ADict)
    : FStream(std::move(AStream)), FDict(std::move(ADict)) {}

TvnPDStream::TvnPDStream(RefPtr<TvnStream> AStream, std::unique_ptr<TvnPDDictionary> ADict, uint32_t AObjNumber,
                         uint32_t AGenNumber)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FStream(std::move(AStream)), FDict(std::move(ADict)) {}

TvnPDObjectPtr TvnPDStream::Clone() const {
  std::unique_ptr<TvnPDDictionary> d;
  if (FDict) d.reset(static_cast<TvnPDDictionary*>(FDict->Clone().release()));
  // The clone shares the data stream and owns a copy of the dictionary.
  auto c = std::make_unique<TvnPDStream>(FStream, std::move(d), FObjNumber, FGenNumber);
  c->FParentDoc = FParentDoc;
  return c;
}

void TvnPDStream::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (!ASourceObj.IsStream()) return;
  const auto& src = static_cast<const TvnPDStream&>(ASourceObj);
  // The raw data under the source's decoding chain.
  FStream = src.FStream ? RefPtr<TvnStream>(src.FStream->GetBaseStream()) : nullptr;
  // The dictionary is rebuilt under this stream's own document, and the source's entries are then
  // copied into it.
  FDict = std::make_unique<TvnPDDictionary>(FParentDoc);
  if (src.FDict) FDict->Assign(*src.FDict);
}

std::unique_ptr<TvnPDDictionary> TvnPDStream::SetDict(std::unique_ptr<TvnPDDictionary> Value) {
  // The swap leaves the old dictionary in Value, which goes back to the caller.
  std::swap(FDict, Value);
  return Value;
}

std::string TvnPDStream::ReadLine(int32_t Count) {
  // The answer always has Count bytes (none for a negative Count), whatever ReadLine fills.
  Bytes buf(static_cast<size_t>(std::max(Count, 0)));
  if (FStream) FStream->ReadLine(buf, Count);
  return std::string(buf.begin(), buf.end());
}

void TvnPDStream::Reset() {
  if (!FStream) return;
  try {
    // Any standard exception raised by the decoding chain is turned into ExInvalidStream.
    FStream->Reset();
  } catch (const std::exception&) {
    throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  }
}

namespace {

// The colour components of an image's colour space: known names and the
// array forms that tell their count; 4 for anything else.
uint64_t ImageComponents(const TvnPDBaseObject* ASpace) {
  if (ASpace && ASpace->IsName()) {
    // Indexed and Separation count as one component because only the index or the tint is stored.
    for (const char* one : {"DeviceGray", "CalGray", "G", "Indexed", "I", "Separation"})
      if (ASpace->IsName(one)) return 1;
    for (const char* three : {"DeviceRGB", "CalRGB", "RGB", "Lab"})
      if (ASpace->IsName(three)) return 3;
    return 4;
  }
  if (!ASpace || !ASpace->IsArray()) return 4;
  const auto* a = static_cast<const TvnPDArray*>(ASpace);
  const TvnPDBaseObject* family = a->Get(0);
  const TvnPDBaseObject* second = a->Get(1);
  if (family && family->IsName("ICCBased") && second && second->IsStream()) {
    const TvnPDDictionary* d = static_cast<const TvnPDStream*>(second)->GetDict();
    // An /N outside 1..32 (or a missing one) gives 4.
    const int64_t n = d ? d->LookUpInt("N", 4) : 4;
    return n >= 1 && n <= 32 ? static_cast<uint64_t>(n) : 4;
  }
  if (family && family->IsName("DeviceN") && second && second->IsArray()) {
    const size_t n = static_cast<const TvnPDArray*>(second)->GetLength();
    return n >= 1 && n <= 32 ? n : 4;
  }
  // Any other array is judged by its family name, so [/Indexed /DeviceRGB 255 ...] gives 1 and an
  // unknown family gives 4.
  return family ? ImageComponents(family) : 4;
}

}  // namespace

uint64_t TvnPDStream::DecodedSizeBound() const {
  // Only image XObjects get more than the fixed bound.
  if (!FDict || !FDict->LookUp("Subtype") || !FDict->LookUp("Subtype")->IsName("Image")) return kMaxDecodedStreamBytes;
  const int64_t width = FDict->LookUpInt("Width", 0), height = FDict->LookUpInt("Height", 0);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return kMaxDecodedStreamBytes;
  const TvnPDBaseObject* mask = FDict->LookUp("ImageMask");
  const bool stencil = mask && mask->IsBoolean() && static_cast<const TvnPDBoolean*>(mask)->GetValue();
  // BitsPerComponent defaults to 8 and is clamped to 1..16; a stencil mask takes 1 bit and 1
  // component.
  const int64_t bits = stencil ? 1 : std::clamp<int64_t>(FDict->LookUpInt("BitsPerComponent", 8), 1, 16);
  const uint64_t comps = stencil ? 1 : ImageComponents(FDict->LookUp("ColorSpace"));
  // At most 2^31 x 32 x 16 bits a row and 2^31 rows: the product is
  // checked before it is taken, and saturates at the largest size taken.
  const uint64_t row = (static_cast<uint64_t>(width) * comps * static_cast<uint64_t>(bits) + 7) / 8;
  const uint64_t rows = static_cast<uint64_t>(height);
  // Dividing instead of multiplying keeps row * rows from overflowing (rows is at least 1). For
  // example, a 1000 x 500 RGB image at 8 bits gives row = (1000 * 3 * 8 + 7) / 8 = 3000 and
  // 1,500,000 sample bytes on top of kMaxDecodedStreamBytes.
  if (row > (kMaxDecodedBytes - kMaxDecodedStreamBytes) / rows) return kMaxDecodedBytes;
  return kMaxDecodedStreamBytes + row * rows;
}

std::string TvnPDStream::ReadAllData(uint64_t ALimit) {
  std::string out;
  if (!FStream) return out;
  // Reset first, so the data comes from the start even after earlier reads.
  Reset();
  FStream->ReadAll(out, ALimit);
  return out;
}

int64_t TvnPDStream::GetStart() const {
  // Only a base stream has a start; a decoding chain answers 0 here, and MoveStart leaves it
  // alone.
  auto* b = dynamic_cast<TvnBaseStream*>(FStream.get());
  return b ? b->GetStart() : 0;
}

void TvnPDStream::MoveStart(int64_t Delta) {
  if (auto* b = dynamic_cast<TvnBaseStream*>(FStream.get())) b->MoveStart(Delta);
}

std::unique_ptr<TvnPDStream> TvnPDStream::MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited,
                                                        std::unique_ptr<TvnPDDictionary> ADict) {
  auto* b = dynamic_cast<TvnBaseStream*>(FStream.get());
  // The new stream has no object numbers and reads a window of the base stream, not decoded data.
  if (!b) return nullptr;
  return std::make_unique<TvnPDStream>(b->MakeSubStream(AStart, ALength, ALimited), std::move(ADict));
}

namespace {

// The crypt stream of a decoding chain (its bytes are deciphered but still
// encoded), or none.
TvnStream* CryptStreamOf(TvnStream* ATop) {
  // The walk goes down through filter streams by GetNextStream and stops at the first stream that
  // is not a filter.
  for (TvnStream* s = ATop; s;) {
    if (s->GetType() == stCrypt) return s;
    auto* f = dynamic_cast<TvnFilterStream*>(s);
    s = f ? f->GetNextStream() : nullptr;
  }
  return nullptr;
}

}  // namespace

uint32_t TvnPDStream::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  // Each call starts from a fresh write step.
  return SaveWithReferences(*this, TvnPDWriteStep{}, Stream, OnlyChanged, XRef);
}

bool TvnPDStream::BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  // The dictionary's document comes first, and this stream's own document is used only when there
  // is no dictionary.
  TvnPDObjectHolder* doc = FDict ? FDict->GetParentDoc() : FParentDoc;
  const bool indirect = !IsDirect();
  AStep.OldNumber = FObjNumber;
  // The old number is kept in the step so that FinishSave can give it back when nothing is
  // written.
  if (indirect && XRef) TakeNextNumber(*XRef);
  AStep.ValidNumber = indirect ? FObjNumber : FValidObjectNumber;
  AStep.SetValidNumbers = true;
  // The objects the dictionary refers to go out first.
  if (FDict && doc) {
    AStep.Doc = doc;
    if (AStep.CollectRefs) FDict->GetIndirectRefs(AStep.Refs);
  }
  return true;
}

uint32_t TvnPDStream::FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  TvnPDObjectHolder* doc = FDict ? FDict->GetParentDoc() : FParentDoc;
  const bool indirect = !IsDirect();
  const uint32_t validNumber = AStep.ValidNumber;
  // A missing or negative /Length counts as 0, and the unchanged path below then copies no data.
  int64_t length = FDict ? FDict->LookUpInt("Length", 0) : 0;
  if (length < 0) length = 0;
  // A changed referenced object marks the dictionary changed, which forces the stream to be
  // rewritten.
  if (AStep.RefChanged && FDict) FDict->SetIsChanged(true);
  FIsChanged = FDict && FDict->GetIsChanged();
  if (OnlyChanged && !FIsChanged) {
    // A skipped object returns its number, so no number is used up by objects that are not
    // written.
    if (indirect && XRef) GiveBackNumber(*XRef, AStep.OldNumber);
    return 0;
  }
  uint32_t total = 0;
  if (indirect) WriteIndirectHeader(Stream, XRef, total);

  // New data for a changed stream or one without a filter: the decoded data,
  // compressed with Flate unless the filter is one that must stay. The
  // entries that change with the data (Filter, DecodeParms, Length) are
  // written from a copy of the dictionary: the stream keeps its own, which
  // still describes the data it reads, and saves again the same way.
  std::string prepared;
  std::unique_ptr<TvnPDDictionary> written;
  const bool hasFilter = FDict && FDict->LookUp("Filter");
  const bool encrypted = doc && doc->GetEncryptOnSave();
  // There are three cases for new data: the stream changed, it has no filter, or the output is
  // enciphered.
  if (FIsChanged || !hasFilter || encrypted) {
    if (FDict) {
      written = std::make_unique<TvnPDDictionary>(FDict->GetParentDoc());
      for (size_t i = 0; i < FDict->GetLength(); ++i) {
        const TvnPDBaseObject* v = FDict->GetValueRefObj(i);
        // A missing value becomes an explicit null, so every key is kept.
        written->Add(FDict->GetKey(i), v ? v->Clone() : std::make_unique<TvnPDNull>());
      }
    }
    // With no positive Length, prepared stays empty and an empty body is written.
    if (length > 0 && FStream) {
      TvnPDBaseObject* f = FDict->LookUp("Filter");
      auto keepName = [](const TvnPDBaseObject* n) {
        return n && (n->IsName("JBIG2Decode") || n->IsName("JPXDecode") || n->IsName("JBIG2Globals"));
      };
      // passThrough is set by any JBIG2 or JPX name in a filter array, or by a single CCITT, JBIG2
      // or JPX filter; the data is then written as read, and Filter stays.
      bool passThrough = false;
      if (f && f->IsArray()) {
        auto* a = static_cast<TvnPDArray*>(f);
        for (size_t i = 0; i < a->GetLength(); ++i) passThrough |= keepName(a->Get(i));
      } else if (f) {
        passThrough = keepName(f) || f->IsName("CCITTFaxDecode");
      }
      // Only a single CCITT or Flate name or an image codec stream takes this path; a filter array
      // holding FlateDecode goes to ReadAllData.
      if (f && (f->IsName("CCITTFaxDecode") || f->IsName("FlateDecode") || IsImageCodecStream(FStream.get()))) {
        // Still encoded: copy the raw bytes, deciphered when the loaded
        // file is enciphered.
        if (TvnStream* crypt = CryptStreamOf(FStream.get())) {
          crypt->Reset();
          crypt->ReadAll(prepared, TvnStream::kNoReadLimit);  // raw file data
        } else {
          TvnStream* raw = FStream->GetUndecodedStream();
          raw->Reset();
          prepared.resize(static_cast<size_t>(length));
          // The read is capped at Length bytes, and the buffer is then shrunk to what was actually
          // read.
          prepared.resize(raw->Read(reinterpret_cast<uint8_t*>(prepared.data()), prepared.size()));
        }
      } else {
        prepared = ReadAllData();
        if (FDict->IsDict("Metadata")) {
          // Metadata goes out decoded, so its filters no longer apply.
          written->Remove("Filter");
          written->Remove("DecodeParms");
        } else if (!passThrough) {
          prepared = CompressFlate(prepared);
          written->Remove("Filter");
          written->Remove("DecodeParms");
          written->Add("Filter", std::make_unique<TvnPDName>("FlateDecode"));
        }
        // The new Length is the size of the prepared bytes, before any enciphering.
        written->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(prepared.size())));
      }
    }
    // The check runs on the copy, because that is the dictionary being written.
    if (encrypted && written && doc->EnciphersStreamOnSave(*written)) {
      // The stored length is that of the enciphered data (AES adds an
      // initialisation vector and padding).
      prepared = doc->EncryptForSave(prepared, FObjNumber, FGenNumber);
      written->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(prepared.size())));
    }
    // This forces prepared to be written below instead of the raw bytes.
    FIsChanged = true;
  }
  if (TvnPDDictionary* dict = written ? written.get() : FDict.get()) {
    // The nested save takes the stream's valid number.
    dict->SetValidObjNumber(validNumber);
    total += SaveNested(*dict, AStep, Stream, OnlyChanged, XRef);
  }
  total += Stream->Write(std::string_view("\r\nstream\r\n"));
  if (FIsChanged) {
    total += Stream->Write(prepared);
  } else if (FStream) {
    TvnStream* raw = FStream->GetBaseStream();
    raw->Reset();
    // Unchanged data is copied as Length raw bytes straight from the base stream to the output.
    total += raw->Read(*Stream, static_cast<uint32_t>(length));
  }
  // Only an indirect stream gets the closing keywords here.
  if (indirect) total += Stream->Write(std::string_view("\r\nendstream\r\nendobj\r\n"));
  return total;
}

TvnEmbededStream::TvnEmbededStream(TvnStream* AStream, int64_t ALength, bool ALimited)
    : FStream(AStream), FLength(ALength < 0 ? 0 : ALength), FLimited(ALimited) {}

bool TvnEmbededStream::FillBuffer() {
  size_t want = sizeof FBuffer;
  // A limited window caps each fill at the bytes left; an unlimited one always asks for a full
  // buffer and never counts down.
  if (FLimited) want = static_cast<size_t>(std::min<int64_t>(FLength, static_cast<int64_t>(want)));
  if (want == 0) return false;
  size_t n = FStream->Read(FBuffer, want);
  // A read of zero bytes ends the window, even when length is left.
  if (n == 0) return false;
  if (FLimited) FLength -= static_cast<int64_t>(n);
  FPos = FBuffer;
  FEnd = FBuffer + n;
  return true;
}
