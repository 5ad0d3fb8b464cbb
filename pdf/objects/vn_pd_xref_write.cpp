// Writing the cross-reference section of a save (the table part of
// TvnPDXRef; reading lives in vn_pd_xref.cpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_stream.h"

namespace {

// One 20-byte row of a classic table.
std::string Row(const TvnPDXRefEntry& AEntry) {
  char row[24];
  std::snprintf(row, sizeof row, "%010u %05u %c\r\n", AEntry.GetOffset(), AEntry.GetGenNum(),
                AEntry.GetEntryType() == xeFree ? 'f' : 'n');
  return row;
}

// A copy of the trailer entry Key of the document, as a reference to the
// object it resolves to with that object's present numbers, or none.
TvnPDObjectPtr TrailerRef(TvnPDDictionary& ATrailer, std::string_view AKey) {
  TvnPDBaseObject* target = ATrailer.LookUp(AKey);
  if (!target || target->IsNull()) return nullptr;
  if (target->IsDirect()) return target->Clone();
  return std::make_unique<TvnPDIndirectRef>(target->GetObjNumber(), target->GetGenNumber());
}

// An object of the loaded file that an update rewrote under its own
// number. Pages that kept their number are entered as xeCompressed before
// it is known whether they change; only those written count.
bool WrittenBelowShift(const TvnPDXRefEntry& AEntry) {
  return !AEntry.IsUnset() && AEntry.GetEntryType() == xeUnCompressed;
}

}  // namespace

void TvnPDXRef::SaveToStream(TvnStream& Stream) {
  TvnPDObjectHolder* doc = FParentDoc;
  const TvnPDSaveOptions options = doc ? doc->GetSaveOptions() : TvnPDSaveOptions{};
  TvnPDXRef* loaded = doc && doc->GetReader() ? doc->GetReader()->GetXRef() : nullptr;
  if (loaded && loaded->GetWriteAsStream()) FWriteAsStream = true;
  FStartXref = static_cast<uint32_t>(Stream.GetPosition());
  const uint32_t shift = FStartObjectNumber;
  uint32_t last = std::max(FLastObjectNumber, shift == 0 ? 0 : shift - 1);
  if (shift > 0) {
    // An update ends at its last written object: numbers taken by objects
    // that turned out unchanged are not listed.
    while (last >= shift && GetEntry(last).IsUnset()) --last;
    FLastObjectNumber = last;
  }
  SetEntry(0, TvnPDXRefEntry(0, 65535, xeFree));

  if (FWriteAsStream && doc && doc->GetSignDoc() && options.Incremental) {
    // The stream takes the next number and lists itself.
    const uint32_t self = last + 1;
    FLastObjectNumber = self;
    SetEntry(self, TvnPDXRefEntry(FStartXref, 0, xeUnCompressed));
    std::vector<uint32_t> numbers;
    auto index = std::make_unique<TvnPDArray>(nullptr);
    for (size_t n = 1; NextEntry(n) && n < shift; ++n) {
      if (!WrittenBelowShift(GetEntry(n))) continue;
      numbers.push_back(static_cast<uint32_t>(n));
      index->Add(std::make_unique<TvnPDInteger>(static_cast<int32_t>(n)));
      index->Add(std::make_unique<TvnPDInteger>(1));
    }
    for (uint32_t n = shift; n <= self; ++n) numbers.push_back(n);
    index->Add(std::make_unique<TvnPDInteger>(static_cast<int32_t>(shift)));
    index->Add(std::make_unique<TvnPDInteger>(static_cast<int32_t>(self - shift + 1)));
    std::string data;
    data.reserve(numbers.size() * 6);
    for (uint32_t n : numbers) {
      const TvnPDXRefEntry e = GetEntry(n);
      const bool free = e.IsUnset() || e.GetEntryType() == xeFree;
      const uint32_t offset = free ? 0 : e.GetOffset();
      data.push_back(static_cast<char>(free ? 0 : 1));
      for (int shiftBits = 24; shiftBits >= 0; shiftBits -= 8) data.push_back(static_cast<char>(offset >> shiftBits));
      data.push_back(static_cast<char>(free ? 0xFF : e.GetGenNum() & 0xFF));
    }
    TvnPDDictionary dict(static_cast<TvnPDObjectHolder*>(nullptr));
    dict.Add("Type", std::make_unique<TvnPDName>("XRef"));
    TvnPDDictionary* trailer = doc->GetTrailer();
    for (const char* key : {"Root", "Info", "Encrypt", "ID"}) {
      if (!trailer) break;
      if (TvnPDObjectPtr v = TrailerRef(*trailer, key)) dict.Add(key, std::move(v));
    }
    if (loaded) dict.Add("Prev", std::make_unique<TvnPDInteger>(static_cast<int32_t>(loaded->GetStartXref())));
    dict.Add("Index", std::move(index));
    dict.Add("Size", std::make_unique<TvnPDInteger>(static_cast<int32_t>(self + 1)));
    auto w = std::make_unique<TvnPDArray>(nullptr);
    for (int v : {1, 4, 1}) w->Add(std::make_unique<TvnPDInteger>(v));
    dict.Add("W", std::move(w));
    dict.Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(data.size())));
    Stream.Write(vnMethods::IntToText(self) + " 0 obj\r\n");
    dict.SaveToStream(&Stream, false, nullptr);
    Stream.Write(std::string_view("\r\nstream\r\n"));
    Stream.Write(data);
    Stream.Write(std::string_view("\r\nendstream\r\nendobj\r\n"));
    return;
  }

  // Classic form. Objects below the first new number that an incremental
  // save rewrote under their own numbers (pages) get one-row subsections of
  // their own, so that the update replaces them.
  std::string text = "xref\r\n";
  if (shift > 0) {
    text += "0 1\r\n" + Row(GetEntry(0));
    for (size_t n = 1; NextEntry(n) && n < shift; ++n) {
      const TvnPDXRefEntry e = GetEntry(n);
      if (!WrittenBelowShift(e)) continue;
      text += vnMethods::IntToText(static_cast<int64_t>(n)) + " 1\r\n" + Row(e);
    }
  }
  if (shift == 0 || last >= shift) {
    text += vnMethods::IntToText(shift) + " " + vnMethods::IntToText(static_cast<int64_t>(last) - shift + 1) + "\r\n";
    for (uint32_t n = shift; n <= last; ++n) text += Row(GetEntry(n));
  }
  Stream.Write(text);
}
