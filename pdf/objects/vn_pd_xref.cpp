/*
 * Builds the table that maps each object number to a place in the file, and fetches objects
 * through it. GenerateTable finds the newest section through GetStartXref and follows the /Prev
 * chain. ReadSection parses whatever starts at each offset and passes it to ReadClassic or
 * ReadXRefStream, which fill entries through ReadSlot. While sections are read, an entry already
 * set is never overwritten, so the newest section wins. Damage clears FOk or calls Rebuild, which
 * lets the fault-tolerance scanner refill the table once. Fetch maps a number to an entry, parses
 * the object at its offset or inside an object stream, and falls back to Rebuild when that fails.
 */
#include "pdf/objects/vn_pd_xref.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_object_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pdf_fault_tolerance.h"

namespace {

// Marks an object as being fetched for the length of one fetch.
class TFetchGuard {
 public:
  // The number and depth are added on construction and removed on destruction, so FFetching and
  // FFetchDepth stay right however Fetch leaves, by any return or exception.
  TFetchGuard(std::unordered_set<uint32_t>& ASet, int& ADepth, uint32_t ANum) : FSet(ASet), FDepth(ADepth), FNum(ANum) {
    FSet.insert(ANum);
    ++FDepth;
  }
  ~TFetchGuard() {
    FSet.erase(FNum);
    --FDepth;
  }

 private:
  std::unordered_set<uint32_t>& FSet;
  int& FDepth;
  uint32_t FNum;
};

// True for class 0 of the lexer's table. GetStartXref uses it to reject a match that runs into a
// class-0 character on either side.
bool IsRegular(unsigned char c) { return TvnPDLexer::CharClass(c) == 0; }

// Callers check IsInteger first; the cast relies on it.
int64_t IntValue(const TvnPDBaseObject& o) { return static_cast<const TvnPDInteger&>(o).GetValue(); }

}  // namespace

TvnPDXRef::TvnPDXRef(TvnPDObjectHolder* AParentDoc, TvnBaseStream* AStream)
    : FPDFFixer(std::make_unique<TvnPDFFaultTolerance>()), FStream(AStream), FParentDoc(AParentDoc) {}

TvnPDXRef::~TvnPDXRef() = default;

size_t TvnPDXRef::MaxEntries() const {
  // A file cannot define more objects than it has bytes, but a compressed
  // cross-reference stream describes many (free) entries in few bytes: a
  // small file may still define kMinEntryAllowance of them (about 12 MB of
  // table at most). Object numbers above kMaxObjectNumber are damage.
  constexpr int64_t kMinEntryAllowance = int64_t(1) << 20;
  // Example: a 100 KB file gets the 2^20 allowance, and a 50 MB file about 52 million entries,
  // unless kMaxObjectNumber is smaller. With no stream the size counts as 0.
  int64_t size = FStream ? FStream->GetTStream()->Size() : 0;
  return static_cast<size_t>(std::min<int64_t>(kMaxObjectNumber, std::max<int64_t>(size, kMinEntryAllowance)));
}

TvnPDXRefEntry& TvnPDXRef::Slot(size_t AIndex) {
  // FListEnd grows to cover AIndex, whichever store ends up holding the entry.
  FListEnd = std::max(FListEnd, AIndex + 1);
  if (AIndex < FDense.size()) {
    if (FDense[AIndex].IsUnset()) ++FSetCount;
    return FDense[AIndex];
  }
  // The list grows (by doubling) only while it stays within a small multiple
  // of the entries present; a number far beyond goes into the map.
  const size_t limit = 1024 + 2 * (FSetCount + 1);
  if (AIndex < limit) {
    size_t grown = std::max(AIndex + 1, std::min(limit, std::max<size_t>(1024, FDense.size() * 2)));
    FDense.resize(grown);
    // Map entries that now fall under the list's size move into the list. This keeps the rule that
    // the map holds only indices at or above that size, which Find and NextEntry depend on. The
    // map is sorted, so the loop stops at the first key that stays.
    for (auto it = FSparse.begin(); it != FSparse.end() && it->first < grown;) {
      FDense[it->first] = it->second;
      it = FSparse.erase(it);
    }
    if (FDense[AIndex].IsUnset()) ++FSetCount;
    return FDense[AIndex];
  }
  // try_emplace leaves an existing map entry untouched, so only a new one is counted.
  auto [it, inserted] = FSparse.try_emplace(static_cast<uint32_t>(AIndex));
  if (inserted) ++FSetCount;
  return it->second;
}

const TvnPDXRefEntry* TvnPDXRef::Find(size_t AIndex) const {
  // Every index below the list's size has an entry, possibly unset. Above it only map keys do, and
  // map keys never exceed 32 bits.
  if (AIndex < FDense.size()) return &FDense[AIndex];
  if (AIndex > UINT32_MAX) return nullptr;
  auto it = FSparse.find(static_cast<uint32_t>(AIndex));
  return it == FSparse.end() ? nullptr : &it->second;
}

TvnPDXRefEntry* TvnPDXRef::ReadSlot(int64_t AIndex) {
  if (AIndex < 0 || AIndex > int64_t(kMaxObjectNumber) + 1) return nullptr;
  const TvnPDXRefEntry* present = Find(static_cast<size_t>(AIndex));
  // A new or unset entry is refused once FSetCount reaches MaxEntries, so a file cannot grow the
  // table beyond what its size allows. An entry already set is still handed out.
  if ((!present || present->IsUnset()) && FSetCount >= MaxEntries()) return nullptr;
  return &Slot(static_cast<size_t>(AIndex));
}

size_t TvnPDXRef::ListEnd() const { return FListEnd; }

void TvnPDXRef::ClearEntries() {
  FDense.clear();
  // clear alone keeps the capacity; shrink_to_fit gives the memory back.
  FDense.shrink_to_fit();
  FSparse.clear();
  FSetCount = 0;
  FListEnd = 0;
}

bool TvnPDXRef::NextEntry(size_t& AIndex) const {
  for (; AIndex < FDense.size(); ++AIndex)
    if (!FDense[AIndex].IsUnset()) return true;
  // Map keys are 32-bit, so no entry can lie beyond this point.
  if (AIndex > UINT32_MAX) return false;
  for (auto it = FSparse.lower_bound(static_cast<uint32_t>(AIndex)); it != FSparse.end(); ++it) {
    if (it->second.IsUnset()) continue;
    AIndex = it->first;
    return true;
  }
  return false;
}

TvnPDXRefEntry TvnPDXRef::GetEntry(size_t Index) const {
  const TvnPDXRefEntry* e = Find(Index);
  // An absent index reads as the default entry, which is unset and of type xeFree.
  return e ? *e : TvnPDXRefEntry();
}

void TvnPDXRef::SetEntry(size_t Index, const TvnPDXRefEntry& Value) {
  Slot(Index) = Value;
  FChanged = true;
}

// Only the reported end rises; no entries are created, so GetSize grows without using memory.
void TvnPDXRef::AddDefaultEntries(size_t TillCount) { FListEnd = std::max(FListEnd, TillCount); }

TvnPDXRefKind TvnPDXRef::GetKind() const {
  // A rebuild outranks everything read before it. When both kinds of section were seen, as in a
  // hybrid file, the stream kind is reported.
  if (IsRebuilt()) return xkRebuilt;
  if (FWriteAsStream) return xkStream;
  if (FSawClassic) return xkClassic;
  return xkNone;
}

bool TvnPDXRef::IsRebuilt() const { return FPDFFixer->GetIsXRefTableReConstructed(); }

void TvnPDXRef::TakeTrailer(const TvnPDDictionary& ADict) {
  // Sections are read newest first, so the first trailer is kept and older ones are ignored.
  if (FTrailerDict) return;
  FTrailerDict.reset(static_cast<TvnPDDictionary*>(ADict.Clone().release()));
}

uint32_t TvnPDXRef::GetStartXref() {
  TvnStore* store = FStream->GetTStream();
  const int64_t size = store->Size();
  // The empty-file check runs on every call, even when an offset is already cached.
  if (size == 0) throw PDBaseExceptions::ExInvalidPDFFile("Invalid PDF Document");
  if (FStartXref != 0) return FStartXref;

  // The newest "startxref" is the last one in the file's tail: an
  // incremental update appends its own after the older one.
  auto findLast = [&](int64_t tail) -> int64_t {
    // Reads the last tail bytes, or the whole file when it is shorter, and searches backwards
    // without regard to case, so the last occurrence is found first.
    int64_t from = size - std::min(size, tail);
    std::string buf(static_cast<size_t>(size - from), '\0');
    buf.resize(store->ReadAt(from, reinterpret_cast<uint8_t*>(buf.data()), buf.size()));
    for (size_t p = buf.size(); p >= 9; --p) {
      size_t at = p - 9;
      if (strncasecmp(buf.data() + at, "startxref", 9) != 0) continue;
      bool wordStart = at == 0 || !IsRegular(static_cast<unsigned char>(buf[at - 1]));
      bool wordEnd = at + 9 >= buf.size() || !IsRegular(static_cast<unsigned char>(buf[at + 9]));
      if (wordStart && wordEnd) return from + static_cast<int64_t>(at);
    }
    return -1;
  };
  int64_t hit = findLast(kStartXRefTail);
  // The wider tail is tried only when the first search found nothing and the file is longer than
  // the first tail.
  if (hit < 0 && size > kStartXRefTail) hit = findLast(kStartXRefWideTail);
  if (hit >= 0) {
    char text[64] = {};
    size_t n = store->ReadAt(hit + 9, reinterpret_cast<uint8_t*>(text), sizeof text - 1);
    std::string_view rest(text, n);
    // Skips NUL, tab, line feed, carriage return and space, takes everything up to the next NUL,
    // tab or line end, then trims trailing spaces. Example: "startxref\r\n 1234 \n" gives "1234".
    size_t i = 0;
    while (i < rest.size() && (rest[i] == 0 || rest[i] == 9 || rest[i] == 10 || rest[i] == 13 || rest[i] == 32)) ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != 0 && rest[j] != 9 && rest[j] != 10 && rest[j] != 13) ++j;
    std::string_view num = rest.substr(i, j - i);
    while (!num.empty() && num.back() == ' ') num.remove_suffix(1);
    // Digits only, and no more than an offset can hold; anything else
    // reads as 0 (the "xref" search below then decides).
    uint64_t v = 0;
    const bool digits = !num.empty() && std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; });
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    // from_chars must use every character and the value must fit 32 bits. "12a" or "99999999999"
    // leaves FStartXref at 0.
    if (digits && ec == std::errc() && end == num.data() + num.size() && v <= UINT32_MAX)
      FStartXref = static_cast<uint32_t>(v);
  }
  // A zero offset, whether read from the file or left by a failed parse, hands the search to the
  // scanner.
  if (FStartXref == 0) FStartXref = static_cast<uint32_t>(TvnPDFFaultTolerance::FindStartXRef(*FStream));
  return FStartXref;
}

bool TvnPDXRef::GenerateTable() {
  int64_t s = GetStartXref();
  // Example: in a 5000-byte file, a startxref of 5000 or more goes straight to the rebuild, since
  // no section can start there.
  if (s >= FStream->GetTStream()->Size()) {
    // "startxref" points past the end: nothing to read there.
    FOk = false;
    Rebuild();
    return FOk;
  }
  ReadSectionChain(s);
  return FOk;
}

bool TvnPDXRef::ReadSectionChain(int64_t AOffset) {
  int64_t s = AOffset;
  for (int count = 0; count < kMaxXRefSections; ++count) {
    // insert fails for an offset already read, here or as an /XRefStm. The count bounds even
    // chains without cycles.
    if (!FSectionsRead.insert(s).second) break;  // a /Prev cycle ends the chain
    int64_t next = -1;
    if (!ReadSection(s, next, false) || next < 0) break;
    s = next;
  }
  return FOk;
}

bool TvnPDXRef::ReadSection(int64_t AOffset, int64_t& ANext, bool AIgnorePrev) {
  bool result = false;
  {
    auto window = FStream->MakeSubStream(AOffset, 0, false);
    TvnPDParser parser(this, std::make_unique<TvnPDLexer>(window, true), true);
    TvnPDObjectPtr first = parser.GetObject();
    // A keyword first ("xref") means a classic table, and an integer means the "N G obj" header of
    // a cross-reference stream. Any other first object reads no entries; the trailer check below
    // then decides.
    if (first->IsCommand()) {
      result = ReadClassic(parser, ANext);
    } else if (first->IsInteger()) {
      TvnPDObjectPtr gen = parser.GetObject();
      TvnPDObjectPtr kw = parser.GetObject();
      TvnPDObjectPtr body = gen->IsInteger() && kw->IsCommand("obj") ? parser.GetObject() : nullptr;
      if (body && body->IsStream()) {
        result = ReadXRefStream(static_cast<TvnPDStream&>(*body), ANext);
      } else {
        // An object at the offset that is not a stream cannot be a section, so the scan takes over
        // at once.
        FOk = false;
        Rebuild();
        return false;
      }
    }
  }
  // Clearing ANext keeps a hybrid file's stream section from continuing the chain through its own
  // /Prev.
  if (AIgnorePrev) ANext = -1;
  // Once any section has given a trailer, a later failing section only clears FOk. Without a
  // trailer the scan takes over.
  if (FTrailerDict) FTrailerDict->SetParentDoc(FParentDoc);
  else Rebuild();
  return result;
}

bool TvnPDXRef::ReadClassic(TvnPDParser& AParser, int64_t& ANext) {
  FSawClassic = true;
  const int64_t fileSize = FStream->GetTStream()->Size();
  // A malformed token ends the section with FOk cleared, and entries read before it stay in the
  // table.
  auto fail = [&]() {
    FOk = false;
    return false;
  };
  for (;;) {
    TvnPDObjectPtr t = AParser.GetObject();
    if (t->IsCommand("trailer")) break;
    if (t->IsCommand("xref")) continue;
    if (!t->IsInteger()) return fail();
    TvnPDObjectPtr c = AParser.GetObject();
    if (!c->IsInteger()) return fail();
    const int64_t F = IntValue(*t), C = IntValue(*c);
    // F + C < 0 catches overflow of the sum. The row check that follows caps C by file size: a
    // 600-byte file allows at most 101 rows per subsection.
    if (F < 0 || C < 0 || F + C < 0) return fail();
    // Every row takes at least six bytes of the file ("0 0 n" and a line end).
    if (C > fileSize / 6 + 1 || (C > 0 && F + C - 1 > int64_t(kMaxObjectNumber) + 1)) return fail();
    // A first subsection starting at 1 sets the start number to 1. After that the start number
    // only falls; Fetch reads it back.
    if (F == 1 && FXRefEntriesCount == 0) FStartObjectNumber = 1;
    ++FXRefEntriesCount;
    if (F < FStartObjectNumber) FStartObjectNumber = static_cast<uint32_t>(F);
    if (C > 0 && FLastObjectNumber < F + C - 1) FLastObjectNumber = static_cast<uint32_t>(F + C - 1);
    for (int64_t i = 0; i < C; ++i) {
      TvnPDObjectPtr off = AParser.GetObject();
      TvnPDObjectPtr gen = AParser.GetObject();
      TvnPDObjectPtr kind = AParser.GetObject();
      if (!off->IsInteger() || !gen->IsInteger() || !(kind->IsCommand("n") || kind->IsCommand("f"))) return fail();
      TvnPDXRefEntry* e = ReadSlot(F + i);
      if (!e) return fail();
      // Only unset entries are filled, since a newer section read earlier has already set the
      // others.
      if (e->IsUnset())
        *e = TvnPDXRefEntry(static_cast<uint32_t>(IntValue(*off)), static_cast<uint32_t>(IntValue(*gen)),
                           kind->IsCommand("n") ? xeUnCompressed : xeFree);
    }
  }
  TvnPDObjectPtr trailer = AParser.GetObject();
  if (!trailer->IsDict()) return fail();
  auto& dict = static_cast<TvnPDDictionary&>(*trailer);
  int64_t size = dict.LookUpInt("Size", 0);
  // Each section's /Size raises FDeclaredSize, so GetSize covers the largest one declared. Sizes
  // 20 and 35 give 35.
  if (size > 0)
    FDeclaredSize = std::max(FDeclaredSize, static_cast<size_t>(std::min<int64_t>(size, int64_t(kMaxObjectNumber) + 1)));
  TakeTrailer(dict);
  bool result = false;
  // The result is true only when there is a /Prev offset to follow.
  if (TvnPDBaseObject* prev = dict.LookupRefObj("Prev"); prev && prev->IsInteger()) {
    ANext = IntValue(*prev);
    result = true;
  }
  if (TvnPDBaseObject* stm = dict.LookupRefObj("XRefStm"); stm && stm->IsInteger()) {
    // A hybrid file: the stream section is read at once (its /Prev ignored).
    int64_t at = IntValue(*stm);
    // The offset joins FSectionsRead, so a /Prev that reaches it later ends the chain instead of
    // reading it twice.
    if (FSectionsRead.insert(at).second) {
      int64_t ignored = -1;
      ReadSection(at, ignored, true);
    }
    // A failed stream section also ends the chain of the classic section that named it.
    if (!FOk) return false;
  }
  return result;
}

bool TvnPDXRef::ReadXRefStream(TvnPDStream& AStream, int64_t& ANext) {
  // Rows are read across the /Index subsections or, without /Index, as one run from 0 to /Size. W
  // gives each of the three fields' widths in bytes.
  FWriteAsStream = true;
  TvnPDDictionary* dict = AStream.GetDict();
  TvnPDBaseObject* size = dict ? dict->LookUp("Size") : nullptr;
  TvnPDBaseObject* w = dict ? dict->LookUp("W") : nullptr;
  if (!size || !size->IsInteger() || !w || !w->IsArray() || static_cast<TvnPDArray*>(w)->GetLength() < 3) {
    FOk = false;
    return false;
  }
  const int64_t sizeValue = IntValue(*size);
  if (sizeValue > 0)
    FDeclaredSize =
        std::max(FDeclaredSize, static_cast<size_t>(std::min<int64_t>(sizeValue, int64_t(kMaxObjectNumber) + 1)));
  int W[3];
  for (int i = 0; i < 3; ++i) {
    TvnPDBaseObject* wi = static_cast<TvnPDArray*>(w)->Get(static_cast<size_t>(i));
    int64_t v = wi && wi->IsInteger() ? IntValue(*wi) : -1;
    // Fields wider than 8 bytes cannot be held; they are damage.
    if (v < 0 || v > 8) {
      FOk = false;
      return false;
    }
    // Example: W of [1 2 1] makes each row 4 bytes: a 1-byte type, a 2-byte offset or stream
    // number, and a 1-byte generation or index.
    W[i] = static_cast<int>(v);
  }
  try {
    // Decoding faults show up as EQuillwork, either here or while rows are read below, and mark
    // the section unreadable.
    AStream.Reset();
  } catch (const EQuillwork&) {
    FOk = false;
    return false;
  }
  TvnPDBaseObject* index = dict->LookUp("Index");
  bool ok = true;
  try {
    if (index && index->IsArray()) {
      auto* a = static_cast<TvnPDArray*>(index);
      // Pairs are read two at a time, and an odd last element is ignored. A negative or
      // non-integer pair fails the whole section.
      for (size_t i = 0; ok && i + 1 < a->GetLength(); i += 2) {
        TvnPDBaseObject* f = a->Get(i);
        TvnPDBaseObject* c = a->Get(i + 1);
        if (!f || !c || !f->IsInteger() || !c->IsInteger() || IntValue(*f) < 0 || IntValue(*c) < 0) ok = false;
        else ok = ReadStreamSubsection(AStream, IntValue(*f), IntValue(*c), W);
      }
    } else {
      ok = ReadStreamSubsection(AStream, 0, sizeValue, W);
    }
  } catch (const EQuillwork&) {
    ok = false;  // undecodable data
  }
  if (!ok) {
    FOk = false;
    return false;
  }
  bool result = false;
  if (TvnPDBaseObject* prev = dict->LookupRefObj("Prev"); prev && prev->IsInteger()) {
    ANext = IntValue(*prev);
    result = true;
  }
  // The trailer is taken only after all rows were read successfully.
  TakeTrailer(*dict);
  return result;
}

bool TvnPDXRef::ReadStreamSubsection(TvnPDStream& AStream, int64_t F, int64_t C, const int (&W)[3]) {
  if (F < 0 || C < 0 || F + C < 0) return false;
  if (C == 0) return true;
  if (F + C - 1 > int64_t(kMaxObjectNumber) + 1) return false;
  if (FStartObjectNumber > F) FStartObjectNumber = static_cast<uint32_t>(F);
  if (FLastObjectNumber < F + C - 1) FLastObjectNumber = static_cast<uint32_t>(F + C - 1);
  // Each width is at most 8, so a row never exceeds the 24-byte buffer.
  const int width = W[0] + W[1] + W[2];
  uint8_t row[24];
  for (int64_t i = 0; i < C; ++i) {
    if (width > 0 && AStream.Read(row, static_cast<size_t>(width)) != static_cast<size_t>(width)) return false;
    uint64_t field[3] = {0, 0, 0};
    int at = 0;
    for (int k = 0; k < 3; ++k) {
      // Fields are big-endian. With W of [1 2 1], the row 01 00 1A 00 gives type 1, offset 26 and
      // generation 0.
      for (int b = 0; b < W[k]; ++b) field[k] = field[k] << 8 | row[at++];
    }
    // A zero-width type field counts as type 1, in use and uncompressed.
    if (W[0] == 0) field[0] = 1;
    // Entries grow with the data actually read, never ahead of it.
    TvnPDXRefEntry* slot = ReadSlot(F + i);
    if (!slot) return false;
    TvnPDXRefEntry& e = *slot;
    if (!e.IsUnset()) continue;  // a newer section set it
    // Values are capped at UINT32_MAX - 1, so an offset never equals kUnset and a set entry never
    // reads as unset.
    auto u32 = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX - 1)); };
    switch (field[0]) {
      case 0: e = TvnPDXRefEntry(u32(field[1]), u32(field[2]), xeFree); break;
      case 1: e = TvnPDXRefEntry(u32(field[1]), u32(field[2]), xeUnCompressed); break;
      case 2: e = TvnPDXRefEntry(u32(field[1]), u32(field[2]), xeCompressed); break;
      // Any other type fails the whole section.
      default: return false;
    }
  }
  return true;
}

void TvnPDXRef::Rebuild() {
  // Runs at most once; after a reconstruction every later call returns here.
  if (FPDFFixer->GetIsXRefTableReConstructed()) return;
  // The old trailer and cached object stream are dropped before the scan, so nothing taken from
  // the old table outlives it.
  FTrailerDict.reset();
  FObjectStream.reset();
  // The scan reads object streams through Fetch: it starts a chain of its
  // own, whatever fetch (and however deep) asked for the rebuild, so that
  // the table it makes does not depend on that.
  std::unordered_set<uint32_t> fetching;
  // The fetch state is set aside and restored afterwards, so the guard of the fetch that asked for
  // the rebuild still finds its own number when it ends.
  std::swap(fetching, FFetching);
  const int depth = std::exchange(FFetchDepth, 0);
  FPDFFixer->ReConstructXRefTable(*FStream, *this);
  FFetching = std::move(fetching);
  FFetchDepth = depth;
  FTrailerDict = FPDFFixer->TakeTrailer();
  if (FTrailerDict) FTrailerDict->SetParentDoc(FParentDoc);
}

int64_t TvnPDXRef::FindEndStream(int64_t AStart) {
  TvnStore* store = FStream->GetTStream();
  const int64_t size = store->Size();
  int64_t hit = -1;
  // A cached search covers this call when AStart lies at or after its start and its hit, if any,
  // is not before AStart. No "endstream" lay between the old start and that hit, so none lies
  // between AStart and it.
  if (FEndSearchFrom >= 0 && AStart >= FEndSearchFrom && (FEndSearchHit < 0 || FEndSearchHit >= AStart)) {
    hit = FEndSearchHit;  // the last search covered this range already
  } else {
    static constexpr std::string_view kKey = "endstream";
    // Reads 64 KiB at a time and keeps the last eight bytes of each read, so a keyword split
    // across two reads is still found.
    std::vector<uint8_t> buf(65536 + kKey.size());
    int64_t pos = AStart;
    size_t kept = 0;
    while (pos < size && hit < 0) {
      size_t got = store->ReadAt(pos, buf.data() + kept, 65536);
      if (got == 0) break;
      size_t have = kept + got;
      std::string_view hay(reinterpret_cast<const char*>(buf.data()), have);
      size_t p = hay.find(kKey);
      // The buffer begins kept bytes before pos, which turns the match index into an absolute file
      // position.
      if (p != std::string_view::npos) hit = pos - static_cast<int64_t>(kept) + static_cast<int64_t>(p);
      kept = std::min(have, kKey.size() - 1);
      std::memmove(buf.data(), buf.data() + have - kept, kept);
      pos += static_cast<int64_t>(got);
    }
    FEndSearchFrom = AStart;
    FEndSearchHit = hit;
  }
  if (hit < 0) return 0;
  // Example: a hit 100 bytes after AStart gives 101. "\r\n" just before the hit lowers this to 99,
  // and a lone "\n" to 100.
  int64_t result = hit - AStart + 1;
  if (hit > AStart) {
    uint8_t prev[2] = {0, 0};
    // Only bytes at or after AStart are looked at, so a hit one byte past AStart reads just one
    // byte.
    int64_t from = std::max<int64_t>(AStart, hit - 2);
    size_t n = store->ReadAt(from, prev, static_cast<size_t>(hit - from));
    if (n >= 1 && prev[n - 1] == '\n') {
      --result;
      if (n == 2 && prev[0] == '\r') --result;
    }
  }
  return result;
}

TvnPDObjectPtr TvnPDXRef::Fetch(uint32_t ANum) {
  if (!FStream) throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  // A /Length that names its own object, object streams inside each other,
  // long reference chains: each ends here with an error token.
  if (FFetching.count(ANum) || FFetchDepth >= kMaxFetchDepth) return std::make_unique<TvnPDError>();
  TFetchGuard guard(FFetching, FFetchDepth, ANum);

  for (;;) {
    // Once the table is rebuilt, every answer comes from the rebuilt table:
    // a rebuild started by this fetch, or by a fetch nested in it (a
    // /Length, an object stream), sends it round again.
    const bool wasRebuilt = IsRebuilt();
    // A retry is allowed only when the table was not rebuilt at the start of this pass. The cached
    // object stream is dropped because its number came from the old table.
    auto retry = [&]() {
      if (wasRebuilt) return false;
      Rebuild();
      FObjectStream.reset();
      return true;
    };
    // With exactly one classic subsection and a non-zero start, object N is looked up at index N +
    // 1. Otherwise it is looked up at N plus the start number.
    if (FXRefEntriesCount == 1 && FStartObjectNumber != 0) FStartObjectNumber = 1;
    const uint64_t index = static_cast<uint64_t>(ANum) + FStartObjectNumber;
    // An index at or past GetSize reads as the default entry, which is free.
    const TvnPDXRefEntry entry = index < GetSize() ? GetEntry(static_cast<size_t>(index)) : TvnPDXRefEntry();
    TvnPDObjectPtr result;
    if (entry.GetEntryType() == xeFree) {
      // An object the table does not have may still stand in a damaged
      // file: the scan decides (object 0 heads the free list, never more).
      if (ANum != 0 && retry()) continue;
      return std::make_unique<TvnPDError>();
    }
    if (entry.GetEntryType() == xeCompressed) {
      // The object stream is kept while consecutive fetches name the same stream number, so the
      // stream is not set up again for each member.
      if (!FObjectStream || FObjectStream->GetObjStrNum() != entry.GetOffset()) {
        auto os = std::make_unique<TvnObjectStream>(*this, entry.GetOffset());
        FObjectStream = std::move(os);
      }
      result = FObjectStream->GetObject(entry.GetGenNum(), ANum);
      // A rebuild started inside the object stream makes its answer stale, so the rebuilt table is
      // asked again.
      if (!wasRebuilt && IsRebuilt()) {
        FObjectStream.reset();
        continue;
      }
      if (result->IsError()) {
        if (retry()) continue;
        return result;
      }
    } else {
      bool headerOk = false;
      // An offset at or past the end of the file leaves headerOk false.
      if (entry.GetOffset() < FStream->GetTStream()->Size()) {
        auto window = FStream->MakeSubStream(entry.GetOffset(), 0, false);
        TvnPDParser parser(this, std::make_unique<TvnPDLexer>(window, true), true);
        TvnPDObjectPtr num = parser.GetObject();
        // One leading keyword is skipped before the object number.
        if (num->IsCommand()) num = parser.GetObject();
        TvnPDObjectPtr gen = parser.GetObject();
        TvnPDObjectPtr kw = parser.GetObject();
        // The number must be ANum and the generation must match the entry's; otherwise the entry's
        // offset is treated as wrong.
        headerOk = num->IsInteger() && IntValue(*num) == ANum && gen->IsInteger() &&
                   IntValue(*gen) == entry.GetGenNum() && kw->IsCommand("obj");
        if (headerOk) {
          // The document's encryption state is read afresh on every fetch.
          FEncrypted = FParentDoc && FParentDoc->GetIsEncrypted();
          result = parser.GetObject(FEncrypted ? "Crpt" : "", cryptRC4, 0, ANum, entry.GetGenNum());
        }
      }
      if (!headerOk) {
        if (retry()) continue;
        return nullptr;
      }
      // A rebuild started while the body was parsed, for example through a /Length fetch, sends
      // the fetch round again against the new table.
      if (!wasRebuilt && IsRebuilt()) continue;
    }
    // The object, and a stream's dictionary, come out numbered and marked unchanged and unwritten,
    // as read from the file.
    if (result && !result->IsError()) {
      result->SetObjNumber(ANum);
      result->SetGenNumber(entry.GetGenNum());
      result->SetIsChanged(false);
      result->SetIsWritten(false);
      if (result->IsStream()) {
        if (TvnPDDictionary* d = static_cast<TvnPDStream&>(*result).GetDict()) {
          d->SetIsChanged(false);
          d->SetIsWritten(false);
        }
      }
    }
    return result;
  }
}
