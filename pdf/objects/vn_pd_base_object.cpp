/*
 * Implements the behaviour shared by PDF values: type dispatch, renumbering and framing of
 * indirect objects during a write, the scalar kinds, name escaping, and the ordered writing of
 * containers with the objects they refer to. Scalars write themselves in one call between
 * BeginWrite and EndWrite. Containers split their write into BeginSave and FinishSave.
 * SaveWithReferences runs those halves from an explicit work list, so each referenced object not
 * yet written goes out, with its own references, before the object that names it. The document
 * passed along resolves references, tracks which objects are written and notes the objects being
 * saved.
 */
#include "pdf/objects/vn_pd_base_object.h"

#include "pdf/objects/vn_pd_object_holder.h"

#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_stream.h"

namespace {

// Indexed by TvnPDObjTypes, so the order here must follow the enum's order; otString maps to
// "AnsiString".
const char* const kTypeNames[] = {"boolean", "integer", "real",  "AnsiString",   "name",   "command", "null",
                                  "eof",     "error",   "array", "dict",         "indirect ref", "stream", "none"};

// Bytes a name writes as "#xx": every byte outside "!" .. "~" (the
// controls, space and bytes above 127, which a reader would otherwise take
// for white space or for another name), "#" and the delimiters
// % ( ) / < > [ ] { }.
bool IsNameEscaped(unsigned char c) {
  if (c < 0x21 || c > 0x7E) return true;
  switch (c) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// Answers the value of one hexadecimal digit of either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint32_t Put(TvnStream* s, std::string_view text) { return s->Write(text); }

}  // namespace

void TvnPDBaseObject::Assign(const TvnPDBaseObject& ASourceObj) {
  // Only the numbers are copied; each kind adds its value, and containers add their contents.
  FObjNumber = ASourceObj.FObjNumber;
  FGenNumber = ASourceObj.FGenNumber;
}

TvnPDObjTypes TvnPDBaseObject::GetType() const {
  // The first test that holds wins, so each kind must answer true to exactly one of these.
  if (IsBoolean()) return otBoolean;
  if (IsInteger()) return otInteger;
  if (IsReal()) return otReal;
  if (IsString()) return otString;
  if (IsName()) return otName;
  if (IsNull()) return otNull;
  if (IsArray()) return otArray;
  if (IsDict()) return otDict;
  if (IsStream()) return otStream;
  if (IsIndirectRef()) return otIndirectRef;
  if (IsCommand()) return otCommand;
  if (IsError()) return otError;
  if (IsEOF()) return otEOF;
  return otNone;
}

std::string TvnPDBaseObject::GetTypeName() const { return kTypeNames[GetType()]; }

void TvnPDBaseObject::WriteObjHeader(TvnStream* Stream, TvnPDXRef* XRef, uint32_t& ATotal) {
  if (XRef) {
    // With a table the object takes the next free number: a last number of 41 gives the header "42
    // 0 obj" and an entry for 42 at the current position.
    uint32_t n = XRef->GetLastObjectNumber() + 1;
    XRef->SetLastObjectNumber(n);
    FObjNumber = n;
    FGenNumber = 0;
    XRef->SetEntry(n, TvnPDXRefEntry(static_cast<uint32_t>(Stream->GetPosition()), 0, xeUnCompressed));
  } else {
    // Without a table the object keeps its number and only its generation becomes 0.
    FGenNumber = 0;
  }
  ATotal += Put(Stream, vnMethods::IntToText(FObjNumber) + " " + vnMethods::IntToText(FGenNumber) + " obj\r\n");
}

void TvnPDBaseObject::TakeNextNumber(TvnPDXRef& XRef) {
  // Unlike WriteObjHeader nothing is written: the number is taken early so that objects written
  // before this one can already refer to it.
  FObjNumber = XRef.GetLastObjectNumber() + 1;
  XRef.SetLastObjectNumber(FObjNumber);
  FGenNumber = 0;
  FIsWritten = true;
}

void TvnPDBaseObject::GiveBackNumber(TvnPDXRef& XRef, uint32_t AOldNumber) {
  FObjNumber = AOldNumber;
  // Only the last number taken can be given back: the decrement undoes TakeNextNumber's increment
  // when no other number was taken since.
  XRef.SetLastObjectNumber(XRef.GetLastObjectNumber() - 1);
}

void TvnPDBaseObject::WriteIndirectHeader(TvnStream* Stream, TvnPDXRef* XRef, uint32_t& ATotal) {
  // Unlike WriteObjHeader this keeps the current numbers, generation included.
  if (XRef)
    XRef->SetEntry(FObjNumber, TvnPDXRefEntry(static_cast<uint32_t>(Stream->GetPosition()), FGenNumber, xeUnCompressed));
  ATotal += Stream->Write(std::to_string(FObjNumber) + " " + std::to_string(FGenNumber) + " obj\r\n");
}

bool TvnPDBaseObject::BeginWrite(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef, uint32_t& ATotal) {
  // Nothing is written for an unchanged object in an incremental save, and the caller then answers
  // 0 bytes.
  if (OnlyChanged && !FIsChanged) return false;
  if (!IsDirect()) WriteObjHeader(Stream, XRef, ATotal);
  FIsWritten = true;
  return true;
}

void TvnPDBaseObject::EndWrite(TvnStream* Stream, uint32_t& ATotal) {
  // A direct object ends with its value and gets no framing.
  if (!IsDirect()) ATotal += Put(Stream, "\r\nendobj\r\n");
}

uint32_t TvnPDNull::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  uint32_t total = 0;
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Put(Stream, "null");
  EndWrite(Stream, total);
  return total;
}

TvnPDObjectPtr TvnPDBoolean::Clone() const { return std::make_unique<TvnPDBoolean>(FValue, FObjNumber, FGenNumber); }

void TvnPDBoolean::Assign(const TvnPDBaseObject& ASourceObj) {
  // A boolean copies only the value; its numbers stay.
  if (ASourceObj.IsBoolean()) FValue = static_cast<const TvnPDBoolean&>(ASourceObj).FValue;
}

uint32_t TvnPDBoolean::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  // The stream is checked before BeginWrite, which would otherwise write the header to it.
  if (!Stream) throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  uint32_t total = 0;
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Put(Stream, FValue ? "true" : "false");
  EndWrite(Stream, total);
  return total;
}

TvnPDObjectPtr TvnPDInteger::Clone() const {
  // The constructor takes a 32-bit value, so the 64-bit value is copied afterwards to keep numbers
  // beyond that range.
  auto c = std::make_unique<TvnPDInteger>(0, FObjNumber, FGenNumber);
  c->FValue = FValue;
  return c;
}

void TvnPDInteger::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (ASourceObj.IsInteger()) FValue = static_cast<const TvnPDInteger&>(ASourceObj).FValue;
}

uint32_t TvnPDInteger::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  uint32_t total = 0;
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Put(Stream, vnMethods::IntToText(FValue));
  EndWrite(Stream, total);
  return total;
}

TvnPDObjectPtr TvnPDReal::Clone() const { return std::make_unique<TvnPDReal>(FValue, FObjNumber, FGenNumber); }

void TvnPDReal::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (ASourceObj.IsReal()) FValue = static_cast<const TvnPDReal&>(ASourceObj).FValue;
}

uint32_t TvnPDReal::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  uint32_t total = 0;
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Put(Stream, vnMethods::FormatNumber(FValue));
  EndWrite(Stream, total);
  return total;
}

TvnPDName::TvnPDName(std::string_view AValue) : FValue(Decode(AValue)) {}

TvnPDName::TvnPDName(std::string_view AValue, uint32_t AObjNumber, uint32_t AGenNumber)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FValue(Decode(AValue)) {}

std::string TvnPDName::Decode(std::string_view AText) {
  // ISO 32000-1, 7.3.5: "#" and two hexadecimal digits stand for the byte
  // of that value. A "#" with fewer than two characters after it is
  // dropped; "#" with non-hexadecimal characters (or "#00", which no name
  // may hold) is dropped with them.
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '#') {
      out.push_back(AText[i]);
      continue;
    }
    // Fewer than two characters follow the "#": "AB#4" gives "AB4".
    if (AText.size() - i < 3) {
      out.append(AText.substr(i + 1));
      break;
    }
    int hi = HexDigit(AText[i + 1]), lo = HexDigit(AText[i + 2]);
    // "A#20B" decodes to "A B"; "#zz" or "#00" is dropped with its two characters, since i also
    // steps over them.
    if (hi >= 0 && lo >= 0 && (hi | lo) != 0) out.push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
  }
  return out;
}

std::string TvnPDName::Escape(std::string_view AName) {
  // A name of spaces only is written as it stands: the signature
  // placeholder is such a name, and the signature is written over it.
  if (AName.find_first_not_of(' ') == std::string_view::npos) return std::string(AName);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(AName.size() + 8);
  for (char ch : AName) {
    unsigned char c = static_cast<unsigned char>(ch);
    // No name may hold a NUL byte, not even as "#00" (readers refuse it):
    // it is left out, as reading drops it.
    if (c == 0) continue;
    // Each escaped byte becomes "#" and two upper-case hexadecimal digits: "A B" writes as "A#20B"
    // and "a/b" as "a#2Fb".
    if (IsNameEscaped(c)) {
      out.push_back('#');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// AName is decoded first, so "A#20B" matches a name holding "A B".
bool TvnPDName::IsName(std::string_view AName) const { return Decode(AName) == FValue; }

TvnPDObjectPtr TvnPDName::Clone() const {
  // FValue holds decoded text; passing it to the constructor would decode it again, turning a
  // stored "#41" into "A", so it is copied afterwards.
  auto c = std::make_unique<TvnPDName>("", FObjNumber, FGenNumber);
  c->FValue = FValue;
  c->FIsChanged = FIsChanged;
  return c;
}

void TvnPDName::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (ASourceObj.IsName()) FValue = static_cast<const TvnPDName&>(ASourceObj).FValue;
}

uint32_t TvnPDName::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  uint32_t total = 0;
  if (!BeginWrite(Stream, OnlyChanged, XRef, total)) return 0;
  total += Put(Stream, "/" + Escape(FValue));
  EndWrite(Stream, total);
  return total;
}

uint32_t TvnPDIndirectRef::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  if (OnlyChanged && !FIsChanged) return 0;
  // The reference is written with generation 0 and its own number as it stands; it is not
  // renumbered.
  FGenNumber = 0;
  return Put(Stream, vnMethods::IntToText(FObjNumber) + " 0 R");
}

uint32_t TvnPDBaseObject::WriteReference(TvnStream* Stream, const TvnPDBaseObject& ARef, TvnPDObjectHolder* Doc) {
  uint32_t number = ARef.GetObjNumber(), generation = ARef.GetGenNumber();
  // The target's numbers differ from the reference's own only once the document has written it: a
  // reference 7 0 R whose target was renumbered to 12 writes "12 0 R".
  if (Doc && Doc->IsObjectWritten(number)) {
    if (const TvnPDBaseObject* target = Doc->GetObject(number)) {
      number = target->GetObjNumber();
      generation = target->GetGenNumber();
    }
  }
  return Put(Stream, vnMethods::IntToText(number) + " " + vnMethods::IntToText(generation) + " R");
}

uint32_t TvnPDBaseObject::SaveWithReferences(TvnPDBaseObject& AObject, TvnPDWriteStep AStep, TvnStream* Stream,
                                             bool OnlyChanged, TvnPDXRef* XRef) {
  // An object that is no container is written whole, with nothing written ahead.
  if (!AObject.BeginSave(AStep, Stream, OnlyChanged, XRef)) return AObject.SaveToStream(Stream, OnlyChanged, XRef);
  // The objects being written, each waiting for the objects it refers to:
  // the last one is the one whose references are taken next. A chain of
  // references (bookmarks linked by /Next, actions, annotations) makes this
  // list as long as the chain, and costs no stack.
  struct TPending {
    TvnPDBaseObject* Object;
    TvnPDWriteStep Step;
  };
  std::vector<TPending> work;
  work.push_back({&AObject, std::move(AStep)});
  for (;;) {
    TvnPDWriteStep& step = work.back().Step;
    // Without a document the references cannot be resolved, so the object goes straight to
    // FinishSave.
    if (step.Doc && step.Next < step.Refs.size()) {
      TvnPDObjectHolder& doc = *step.Doc;
      // Next advances before the checks, so a skipped reference is never taken again.
      const uint32_t number = step.Refs[step.Next++]->GetObjNumber();
      // An object written already, or being written (a cycle), is referred
      // to as it stands.
      if (doc.IsObjectWritten(number)) continue;
      TvnPDBaseObject* o = doc.GetObject(number);
      if (!o || (step.SkipNull && o->IsNull())) continue;
      // The save gives the object a number of the new file; the document
      // gives it back its own when the save ends.
      doc.NoteSaving(o);
      if (step.SetValidNumbers) o->SetValidObjNumber(step.ValidNumber);
      // A string is written at once with its own numbers; it refers to nothing, so it needs no
      // place on the work list.
      if (o->IsString() && doc.GetEncryptOnSave()) {
        if (!OnlyChanged || o->GetIsChanged())
          static_cast<TvnPDString*>(o)->SaveEncrypted(Stream, XRef, doc, o->GetObjNumber(), o->GetGenNumber());
        step.RefChanged |= o->GetIsChanged();
        continue;
      }
      TvnPDWriteStep next;
      // push_back may move the list's storage and leave the reference step dangling, so nothing
      // touches it after this call.
      if (o->BeginSave(next, Stream, OnlyChanged, XRef)) {
        work.push_back({o, std::move(next)});  // `step` is not used past here
        continue;
      }
      o->SaveToStream(Stream, OnlyChanged, XRef);
      step.RefChanged |= o->GetIsChanged();
      continue;
    }
    // With its references done, the object leaves the list and writes itself: when A refers to B
    // and B to C, the list grows to A, B, C and the writes run C, B, A.
    TPending done = std::move(work.back());
    work.pop_back();
    const uint32_t total = done.Object->FinishSave(done.Step, Stream, OnlyChanged, XRef);
    // Only the first object's bytes are answered; those of the objects written ahead are not
    // added.
    if (work.empty()) return total;
    // A changed object marks its referrer's step, and the referrer's FinishSave then marks the
    // referrer changed.
    work.back().Step.RefChanged |= done.Object->GetIsChanged();
  }
}

uint32_t TvnPDBaseObject::SaveNested(TvnPDBaseObject& AValue, const TvnPDWriteStep& AOwner, TvnStream* Stream,
                                     bool OnlyChanged, TvnPDXRef* XRef, bool ASetValidNumbers) {
  TvnPDWriteStep step;
  // The owner listed the references of its whole body, so nested values collect none.
  step.CollectRefs = false;
  step.SetValidNumbers = ASetValidNumbers;
  step.Nesting = AOwner.Nesting + 1;
  const bool container = AValue.IsArray() || AValue.IsDict() || AValue.IsStream();
  // An owner at Nesting 0 gives its first nested container 1; scalars pass at any depth, since
  // only containers nest further.
  if (container && step.Nesting > kMaxWriteNesting)
    throw PDBaseExceptions::ExInvalidObject("Invalid Object: values nested too deep to write");
  if (!AValue.BeginSave(step, Stream, OnlyChanged, XRef)) return AValue.SaveToStream(Stream, OnlyChanged, XRef);
  return AValue.FinishSave(step, Stream, OnlyChanged, XRef);
}
