#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/limits.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

class TvnPDObjectHolder;

// A stream object: a dictionary and a data stream. For a stream read from
// a file the data stream is the top of its decoding chain (decryption under
// the filters), so reading yields the decoded data. Owns its dictionary and
// one reference of the data stream; clones share the data stream.
class TvnPDStream : public TvnPDBaseObject {
 public:
  explicit TvnPDStream(TvnPDObjectHolder* AParentDoc);
  TvnPDStream(RefPtr<TvnStream> AStream, std::unique_ptr<TvnPDDictionary> ADict);
  TvnPDStream(RefPtr<TvnStream> AStream, std::unique_ptr<TvnPDDictionary> ADict, uint32_t AObjNumber,
              uint32_t AGenNumber);

  bool IsStream() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;

  TvnPDDictionary* GetDict() const { return FDict.get(); }
  // Replaces the dictionary; answers the old one to the caller.
  std::unique_ptr<TvnPDDictionary> SetDict(std::unique_ptr<TvnPDDictionary> Value);
  TvnStream* GetStream() const { return FStream.get(); }

  int GetChar() { return FStream ? FStream->GetChar() : -1; }
  int LookChar() { return FStream ? FStream->LookChar() : -1; }
  int64_t GetPosition() { return FStream ? FStream->GetPosition() : 0; }
  void SetPosition(int64_t Offset, TvnSeekOrigin Origin) {
    if (FStream) FStream->SetPosition(Offset, Origin);
  }
  size_t Read(uint8_t* Buffer, size_t Count) { return FStream ? FStream->Read(Buffer, Count) : 0; }
  uint32_t Write(std::string_view Buffer) { return FStream ? FStream->Write(Buffer) : 0; }
  void Close() {
    if (FStream) FStream->Close();
  }
  std::string ReadLine(int32_t Count);
  // Restarts decoding; a failure raises PDBaseExceptions::ExInvalidStream.
  void Reset();
  // Reset, then the whole decoded data (decoder errors pass through). Data
  // longer than ALimit bytes (by default DecodedSizeBound) raises
  // StreamExceptions::ExStreamTooLarge.
  std::string ReadAllData() { return ReadAllData(DecodedSizeBound()); }
  std::string ReadAllData(uint64_t ALimit);
  // The decoded bytes the stream may hold when read whole:
  // kMaxDecodedStreamBytes, and for an image XObject the bytes its samples
  // take (width, height, components, bits per component) beyond that, at
  // most kMaxDecodedBytes.
  uint64_t DecodedSizeBound() const;
  int64_t GetStart() const;
  void MoveStart(int64_t Delta);
  std::unique_ptr<TvnPDStream> MakeSubStream(int64_t AStart, int64_t ALength, bool ALimited,
                                             std::unique_ptr<TvnPDDictionary> ADict);
  bool Isof(std::string_view ADictType) const { return FDict && FDict->IsDict(ADictType); }

 protected:
  bool BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  uint32_t FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;

 private:
  RefPtr<TvnStream> FStream;
  std::unique_ptr<TvnPDDictionary> FDict;
  TvnPDObjectHolder* FParentDoc = nullptr;  // not owned
};

// A forward-only window of a given length on another stream (the members
// of an object stream). Starts where the stream stands and reads it on.
class TvnEmbededStream : public TvnStream {
 public:
  // AStream is borrowed and must outlive the window.
  TvnEmbededStream(TvnStream* AStream, int64_t ALength, bool ALimited);
  using TvnStream::Write;
  uint32_t Write(const uint8_t* Buffer, uint32_t Count) override { return 0; }
  int64_t GetPosition() override { return FStream->GetPosition(); }
  TvnStream* GetBaseStream() override { return FStream->GetBaseStream(); }
  TvnStream* GetUndecodedStream() override { return FStream->GetUndecodedStream(); }
  // The bytes left in the window.
  uint64_t GetSize() override { return static_cast<uint64_t>(FLength + (FEnd - FPos)); }
  void Reset() override {}
  void SetPosition(int64_t APosition, TvnSeekOrigin ADirection) override {}
  TvnStreamType GetType() override { return stWeird; }
  int64_t GetStart() const { return 0; }

 protected:
  bool FillBuffer() override;

 private:
  TvnStream* FStream;
  int64_t FLength;  // bytes left beyond the buffer
  bool FLimited;
  uint8_t FBuffer[1024];
};
