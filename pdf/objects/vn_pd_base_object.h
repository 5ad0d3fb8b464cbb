#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/vn_object.h"

class TvnPDObjectHolder;
class TvnPDIndirectRef;
class TvnStream;
class TvnPDXRef;
class TvnPDBaseObject;

using TvnPDObjectPtr = std::unique_ptr<TvnPDBaseObject>;

enum TvnPDObjTypes {
  otBoolean,
  otInteger,
  otReal,
  otString,
  otName,
  otCommand,
  otNull,
  otEOF,
  otError,
  otArray,
  otDict,
  otIndirectRef,
  otStream,
  otNone
};

// One container's write while the objects it refers to go out ahead of it
// (TvnPDBaseObject::SaveWithReferences).
struct TvnPDWriteStep {
  TvnPDObjectHolder* Doc = nullptr;     // resolves Refs; none: nothing is written ahead
  std::vector<TvnPDIndirectRef*> Refs;  // lent by the object being written
  size_t Next = 0;                      // Refs before it are done; always <= Refs.size()
  uint32_t OldNumber = 0;               // the object's number before the save renumbered it
  uint32_t ValidNumber = 0;             // handed down to the objects written ahead
  int Nesting = 0;                      // containers around this one inside one object's body
  bool CollectRefs = true;              // false inside a body: the owner has listed them
  bool SetValidNumbers = true;
  bool SkipNull = false;                // objects that fetch as null are not written ahead
  bool Renumbered = false;
  bool RefChanged = false;              // an object written ahead had changed
};

// Base of every PDF value (and of the lexer's tokens). Objects form trees of
// std::unique_ptr: a container owns its values, look-ups lend raw pointers,
// Clone hands a new object to the caller. Object number kDirect (all bits
// set) marks a direct object. Not thread-safe: one document per thread.
class TvnPDBaseObject : public TvnObject {
 public:
  static constexpr uint32_t kDirect = 0xFFFFFFFFu;

  TvnPDBaseObject() = default;
  TvnPDBaseObject(uint32_t AObjNumber, uint32_t AGenNumber) : FObjNumber(AObjNumber), FGenNumber(AGenNumber) {}

  uint32_t GetValidObjNumber() const { return FValidObjectNumber; }
  void SetValidObjNumber(uint32_t V) { FValidObjectNumber = V; }
  uint32_t GetObjNumber() const { return FObjNumber; }
  void SetObjNumber(uint32_t V) { FObjNumber = V; }
  uint32_t GetGenNumber() const { return FGenNumber; }
  void SetGenNumber(uint32_t V) { FGenNumber = V; }
  bool GetIsWritten() const { return FIsWritten; }
  void SetIsWritten(bool V) { FIsWritten = V; }
  bool GetIsChanged() const { return FIsChanged; }
  bool IsDirect() const { return FObjNumber == kDirect; }

  virtual void SetIsChanged(bool V) { FIsChanged = V; }
  virtual bool IsBoolean() const { return false; }
  virtual bool IsInteger() const { return false; }
  virtual bool IsReal() const { return false; }
  virtual bool IsString() const { return false; }
  virtual bool IsName() const { return false; }
  virtual bool IsNull() const { return false; }
  virtual bool IsArray() const { return false; }
  virtual bool IsDict() const { return false; }
  virtual bool IsStream() const { return false; }
  virtual bool IsIndirectRef() const { return false; }
  virtual bool IsCommand() const { return false; }
  virtual bool IsError() const { return false; }
  virtual bool IsEOF() const { return false; }
  virtual bool IsName(std::string_view AName) const { return false; }
  virtual bool IsCommand(std::string_view ACommand) const { return false; }
  virtual bool IsDict(std::string_view ADictType) const { return false; }
  // A new object the caller owns.
  virtual TvnPDObjectPtr Clone() const = 0;
  // Copies the numbers of the source (kinds add their value).
  virtual void Assign(const TvnPDBaseObject& ASourceObj);
  // Writes the object (with "n 0 obj" framing when indirect, renumbering it
  // through XRef); answers the bytes written.
  virtual uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) { return 0; }

  bool IsNumber() const { return IsInteger() || IsReal(); }
  TvnPDObjTypes GetType() const;
  std::string GetTypeName() const;

 protected:
  // The write contract shared by the kinds: answers false when nothing is
  // to be written (OnlyChanged and unchanged); otherwise renumbers an
  // indirect object, records its cross-reference entry and writes its
  // header, adding the bytes written to ATotal.
  bool BeginWrite(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef, uint32_t& ATotal);
  // Writes "\r\nendobj\r\n" for an indirect object.
  void EndWrite(TvnStream* Stream, uint32_t& ATotal);
  // Renumbers for the file being written and records the entry at the
  // stream's position; writes the "n 0 obj" header.
  void WriteObjHeader(TvnStream* Stream, TvnPDXRef* XRef, uint32_t& ATotal);
  // The steps of the container kinds' own writers (array, dictionary,
  // stream). TakeNextNumber: the next number of the file being written,
  // generation 0, marked written. GiveBackNumber: an unchanged object in an
  // incremental save keeps AOldNumber and the number taken is returned.
  // WriteIndirectHeader: the cross-reference entry at the stream's position
  // (when XRef) and the "n g obj" header.
  void TakeNextNumber(TvnPDXRef& XRef);
  void GiveBackNumber(TvnPDXRef& XRef, uint32_t AOldNumber);
  void WriteIndirectHeader(TvnStream* Stream, TvnPDXRef* XRef, uint32_t& ATotal);
  // Writes the reference ARef as "n g R": with the numbers its target has in
  // the file being written once the document has written it, else with its
  // own. The reference itself is left as it is, so that it still finds its
  // target in the document after the save.
  static uint32_t WriteReference(TvnStream* Stream, const TvnPDBaseObject& ARef, TvnPDObjectHolder* Doc);

  // The two halves of a container's write (array, dictionary, stream), so
  // that the objects it refers to can go out between them. BeginSave
  // renumbers the object for the file being written and, when
  // AStep.CollectRefs, lists in AStep the references of the object and of
  // the values nested in it; it answers false for an object that is no
  // container (SaveToStream writes it whole). FinishSave writes the object
  // itself once the objects of AStep.Refs have gone out.
  virtual bool BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
    return false;
  }
  virtual uint32_t FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
    return 0;
  }
  // Writes AObject, a container, with the indirect objects it reaches that
  // the document has not written yet ahead of it, each of them with the
  // objects it reaches ahead of itself in turn (so that every object can
  // point back to what it refers to). The objects are taken from a work
  // list, not by recursion: a chain of references of any length is
  // written. Objects written ahead get the number that AStep's object
  // hands down when its SetValidNumbers is set; a container is marked
  // changed when one of the objects written ahead of it had changed.
  // Answers the bytes AObject itself took.
  static uint32_t SaveWithReferences(TvnPDBaseObject& AObject, TvnPDWriteStep AStep, TvnStream* Stream,
                                     bool OnlyChanged, TvnPDXRef* XRef);
  // Writes AValue, a value inside the body of the container that AOwner
  // writes: the owner has written the objects it refers to already. Values
  // nested deeper than kMaxWriteNesting raise ExInvalidObject.
  static uint32_t SaveNested(TvnPDBaseObject& AValue, const TvnPDWriteStep& AOwner, TvnStream* Stream,
                             bool OnlyChanged, TvnPDXRef* XRef, bool ASetValidNumbers = true);

  uint32_t FValidObjectNumber = 0;
  uint32_t FObjNumber = kDirect;
  uint32_t FGenNumber = kDirect;
  bool FIsWritten = false;
  bool FIsChanged = false;
};

class TvnPDNull : public TvnPDBaseObject {
 public:
  TvnPDNull() = default;
  TvnPDNull(uint32_t AObjNumber, uint32_t AGenNumber) : TvnPDBaseObject(AObjNumber, AGenNumber) {}
  bool IsNull() const override { return true; }
  TvnPDObjectPtr Clone() const override { return std::make_unique<TvnPDNull>(); }
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
};

class TvnPDBoolean : public TvnPDBaseObject {
 public:
  explicit TvnPDBoolean(bool AValue) : FValue(AValue) {}
  TvnPDBoolean(bool AValue, uint32_t AObjNumber, uint32_t AGenNumber)
      : TvnPDBaseObject(AObjNumber, AGenNumber), FValue(AValue) {}
  bool IsBoolean() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  // Raises PDBaseExceptions::ExInvalidStream without a stream.
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  bool GetValue() const { return FValue; }
  void SetBool(bool AValue) { FValue = AValue; }

 private:
  bool FValue;
};

class TvnPDInteger : public TvnPDBaseObject {
 public:
  explicit TvnPDInteger(int32_t AValue) : FValue(AValue) {}
  TvnPDInteger(int32_t AValue, uint32_t AObjNumber, uint32_t AGenNumber)
      : TvnPDBaseObject(AObjNumber, AGenNumber), FValue(AValue) {}
  bool IsInteger() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  int64_t GetValue() const { return FValue; }
  void SetValue(int64_t Value) { FValue = Value; }

 private:
  int64_t FValue;
};

class TvnPDReal : public TvnPDBaseObject {
 public:
  explicit TvnPDReal(double AValue) : FValue(AValue) {}
  TvnPDReal(double AValue, uint32_t AObjNumber, uint32_t AGenNumber)
      : TvnPDBaseObject(AObjNumber, AGenNumber), FValue(AValue) {}
  bool IsReal() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  double GetValue() const { return FValue; }
  void SetValue(double Value) { FValue = Value; }

 private:
  double FValue;
};

// A name; the constructors decode "#xx" escapes (ISO 32000-1, 7.3.5).
class TvnPDName : public TvnPDBaseObject {
 public:
  explicit TvnPDName(std::string_view AValue);
  TvnPDName(std::string_view AValue, uint32_t AObjNumber, uint32_t AGenNumber);
  bool IsName() const override { return true; }
  bool IsName(std::string_view AName) const override;
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  const std::string& GetValue() const { return FValue; }
  // Stores AName as it stands, without decoding.
  void SetName(std::string_view AName) { FValue = AName; }

  static std::string Decode(std::string_view AText);
  // "/" is not included.
  static std::string Escape(std::string_view AName);

 private:
  std::string FValue;
};

class TvnPDIndirectRef : public TvnPDBaseObject {
 public:
  TvnPDIndirectRef(uint32_t AObjNumber, uint32_t AGenNumber) : TvnPDBaseObject(AObjNumber, AGenNumber) {}
  bool IsIndirectRef() const override { return true; }
  TvnPDObjectPtr Clone() const override { return std::make_unique<TvnPDIndirectRef>(FObjNumber, FGenNumber); }
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
};
