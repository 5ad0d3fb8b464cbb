#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/objects/vn_pd_base_object.h"

class TvnBaseStream;
class TvnPDObjectHolder;
class TvnPDDictionary;
class TvnPDParser;
class TvnPDStream;
class TvnObjectStream;
class TvnPDFFaultTolerance;

enum TvnPDXRefEntrytype { xeFree, xeUnCompressed, xeCompressed };

// One cross-reference entry. xeUnCompressed: offset and generation;
// xeCompressed: object-stream number and index; xeFree: next free object and
// generation. The default entry (offset all bits set) has not been set by
// any section yet.
class TvnPDXRefEntry {
 public:
  static constexpr uint32_t kUnset = 0xFFFFFFFFu;
  TvnPDXRefEntry() = default;
  TvnPDXRefEntry(uint32_t AOffset, uint32_t AGenNum, TvnPDXRefEntrytype AEntryType)
      : FOffset(AOffset), FGenNum(AGenNum > 65535 ? 65535 : AGenNum), FEntryType(AEntryType) {}
  uint32_t GetOffset() const { return FOffset; }
  uint32_t GetGenNum() const { return FGenNum; }
  TvnPDXRefEntrytype GetEntryType() const { return FEntryType; }
  void SetOffset(uint32_t V) { FOffset = V; }
  void SetGenNum(uint32_t V) { FGenNum = V > 65535 ? 65535 : V; }
  void SetEntryType(TvnPDXRefEntrytype V) { FEntryType = V; }
  bool IsUnset() const { return FOffset == kUnset; }

 private:
  uint32_t FOffset = kUnset;
  uint32_t FGenNum = 65535;
  TvnPDXRefEntrytype FEntryType = xeFree;
};

// How the table came to be (for diagnostics).
enum TvnPDXRefKind { xkNone, xkClassic, xkStream, xkRebuilt };

// The cross-reference table of one document: entries by object number,
// read from "startxref" along the /Prev chain (classic tables, cross-reference
// streams, hybrid /XRefStm), and the service that turns an object number
// into an object (Fetch). Rebuilt once by a scan of the file when its data
// cannot be trusted, or when an object the table cannot give is asked for;
// the rebuilt table keeps what the scan cannot see (members of object
// streams), so a fetch answers the same before and after the rebuild.
// Memory follows the entries actually present, never the object numbers:
// a dense run lives in a list, numbers far beyond it in a map. Cycles in
// /Prev and /XRefStm end the chain; fetches are guarded against re-entry on
// an object in progress and against deep reference chains. Not thread-safe.
class TvnPDXRef : public TvnObject {
 public:
  // AStream is the file window, owned by the reader; it must outlive the table.
  TvnPDXRef(TvnPDObjectHolder* AParentDoc, TvnBaseStream* AStream);
  ~TvnPDXRef() override;
  TvnPDXRef(const TvnPDXRef&) = delete;
  TvnPDXRef& operator=(const TvnPDXRef&) = delete;

  bool GenerateTable();
  // Offset of the newest section; raises ExInvalidPDFFile for an empty file.
  uint32_t GetStartXref();
  // The object ANum (caller owns it): an error token when it cannot be
  // found, none when its header does not match after the rebuild. Raises
  // PDBaseExceptions::ExInvalidStream without a file stream.
  TvnPDObjectPtr Fetch(uint32_t ANum);

  TvnPDXRefEntry GetEntry(size_t Index) const;
  void SetEntry(size_t Index, const TvnPDXRefEntry& Value);
  void AddEntry(const TvnPDXRefEntry& AEntry) { Slot(ListEnd()) = AEntry; }
  void AddDefaultEntries(size_t TillCount);
  size_t GetSize() const { return std::max(ListEnd(), FDeclaredSize); }
  // The first index at or after AIndex whose entry some section (or the
  // rebuild, or SetEntry) has set; false when there is none. Walks the
  // present entries only, so sparse numbering costs nothing.
  bool NextEntry(size_t& AIndex) const;
  bool IsEntryFree(size_t Index) const { return GetEntry(Index).GetEntryType() == xeFree; }
  uint32_t GetLastObjectNumber() const { return FLastObjectNumber; }
  void SetLastObjectNumber(uint32_t V) { FLastObjectNumber = V; }
  uint32_t GetStartObjectNumber() const { return FStartObjectNumber; }
  void SetStartObjectNumber(uint32_t V) { FStartObjectNumber = V; }
  TvnPDObjectHolder* GetParentDoc() const { return FParentDoc; }
  TvnPDDictionary* GetTrailorDict() const { return FTrailerDict.get(); }
  bool GetWriteAsStream() const { return FWriteAsStream; }
  bool GetOk() const { return FOk; }
  TvnBaseStream* GetStream() const { return FStream; }
  TvnPDXRefKind GetKind() const;
  bool IsRebuilt() const;

  // Writing (vn_pd_xref_write.cpp). Writes the cross-reference section of
  // a save at the stream's position: a classic table, or a
  // cross-reference stream for an incremental save of a document to be
  // signed whose loaded file used one. Records that position as the
  // section's start (GetWrittenStartXref).
  void SaveToStream(TvnStream& Stream);
  uint32_t GetWrittenStartXref() const { return FStartXref; }

  // Absolute-free search used by stream bodies: the 1-based position of
  // "endstream" counted from AStart, less the line end before it (see
  // vnMethods::FindTextInStream); 0 when absent. Results are remembered so
  // that the file after AStart is searched once, not once per stream.
  int64_t FindEndStream(int64_t AStart);

 private:
  friend class TvnPDFFaultTolerance;

  bool ReadSection(int64_t AOffset, int64_t& ANext, bool AIgnorePrev);
  bool ReadClassic(TvnPDParser& AParser, int64_t& ANext);
  bool ReadXRefStream(TvnPDStream& AStream, int64_t& ANext);
  bool ReadStreamSubsection(TvnPDStream& AStream, int64_t F, int64_t C, const int (&W)[3]);
  bool ReadSectionChain(int64_t AOffset);
  void Rebuild();
  // Largest number of entries the file can plausibly define.
  size_t MaxEntries() const;
  // The entry at AIndex for a section being read: false when the index is
  // out of range or the file has defined more entries than it can hold.
  TvnPDXRefEntry* ReadSlot(int64_t AIndex);
  // The entry at AIndex, created (unset) when absent.
  TvnPDXRefEntry& Slot(size_t AIndex);
  const TvnPDXRefEntry* Find(size_t AIndex) const;
  size_t ListEnd() const;
  void ClearEntries();
  void TakeTrailer(const TvnPDDictionary& ADict);

  std::unique_ptr<TvnPDFFaultTolerance> FPDFFixer;
  bool FWriteAsStream = false;
  std::vector<TvnPDXRefEntry> FDense;               // indices below its size
  std::map<uint32_t, TvnPDXRefEntry> FSparse;      // indices at or above it
  size_t FSetCount = 0;                            // entries created by Slot
  size_t FListEnd = 0;                             // AddDefaultEntries' size
  size_t FDeclaredSize = 0;  // /Size of the sections, capped by kMaxObjectNumber
  uint32_t FStartXref = 0;
  TvnBaseStream* FStream;  // not owned
  std::unique_ptr<TvnPDDictionary> FTrailerDict;
  bool FOk = true;
  int32_t FXRefEntriesCount = 0;
  std::unique_ptr<TvnObjectStream> FObjectStream;
  bool FChanged = false;
  TvnPDObjectHolder* FParentDoc;  // not owned
  bool FEncrypted = false;
  uint32_t FStartObjectNumber = 0;
  uint32_t FLastObjectNumber = 0;
  bool FSawClassic = false;

  std::unordered_set<uint32_t> FFetching;     // objects being fetched now
  int FFetchDepth = 0;
  std::unordered_set<int64_t> FSectionsRead;  // offsets, against /Prev cycles
  int64_t FEndSearchFrom = -1;                // last "endstream" search start
  int64_t FEndSearchHit = -1;                 // its hit (absolute), -1 none
};
