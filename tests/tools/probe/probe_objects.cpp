// pdf_probe commands over the object layer:
//   info FILE            version=1.N objects=K xref=classic|stream|rebuilt
//   objects FILE         one line per in-use object: NUM GEN KIND
//   object FILE NUM      the object in PDF syntax (a stream: its dictionary)
//   stream FILE NUM [--raw]   the stream data, decoded as it is written (or raw)
//   fonts FILE           one line per font dictionary reachable from the
//                        pages: NUM GEN TYPE EMB BASEFONT (TYPE in the words
//                        of poppler's pdffonts without spaces, EMB yes|no,
//                        BASEFONT "[none]" when absent)
// Objects are read through a document, so that an encrypted file's password
// is checked and its strings and streams are deciphered.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_object_stream.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_store.h"
#include "tests/tools/pdf_kind_names.h"

#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

// Object numbers of the in-use entries, with their generations.
template <class F>
void ForEachInUse(TvnPDXRef& xref, F&& f) {
  const size_t shift = xref.GetStartObjectNumber();
  for (size_t i = shift; xref.NextEntry(i); ++i) {
    TvnPDXRefEntry e = xref.GetEntry(i);
    if (e.GetEntryType() == xeFree) continue;
    uint32_t num = static_cast<uint32_t>(i - shift);
    f(num, e.GetEntryType() == xeCompressed ? 0u : e.GetGenNum());
  }
}

// The object in PDF syntax, as a direct object.
// Detaches a copied object from its document, so that writing it puts down
// its references as they are instead of the objects they name ahead of it.
void Detach(TvnPDBaseObject& AObject, int ADepth = 0) {
  if (ADepth > 64) return;
  if (AObject.IsDict()) {
    auto& d = static_cast<TvnPDDictionary&>(AObject);
    d.SetParentDoc(nullptr);
    for (size_t i = 0; i < d.GetLength(); ++i)
      if (TvnPDBaseObject* v = d.GetValueRefObj(i)) Detach(*v, ADepth + 1);
  } else if (AObject.IsArray()) {
    auto& a = static_cast<TvnPDArray&>(AObject);
    a.SetParentDoc(nullptr);
    for (size_t i = 0; i < a.GetLength(); ++i)
      if (TvnPDBaseObject* v = a.GetRefObj(i)) Detach(*v, ADepth + 1);
  }
}

std::string Syntax(TvnPDBaseObject& o) {
  TvnPDObjectPtr c;
  TvnPDBaseObject* target = &o;
  if (o.IsStream()) target = static_cast<TvnPDStream&>(o).GetDict();
  if (!target) return "null";
  c = target->Clone();
  c->SetObjNumber(TvnPDBaseObject::kDirect);
  Detach(*c);
  auto out = TvnMemoryStream::Create();
  c->SaveToStream(out.get(), false, nullptr);
  return out->GetMemStore()->Data();
}

// The reference that object ANum holds as its value, in PDF syntax; empty
// when its value is no reference. A fetched object carries its own number,
// which for a reference hides the object it names: the value is read again
// here from where the table says it stands.
std::string ReferenceValue(TvnPDReader& AReader, uint32_t ANum) {
  TvnPDXRef& xref = *AReader.GetXRef();
  const TvnPDXRefEntry e = xref.GetEntry(ANum + xref.GetStartObjectNumber());
  TvnPDObjectPtr value;
  if (e.GetEntryType() == xeCompressed) {
    value = TvnObjectStream(xref, e.GetOffset()).GetObject(e.GetGenNum(), ANum);
  } else if (e.GetEntryType() == xeUnCompressed) {
    TvnPDParser parser(&xref, std::make_unique<TvnPDLexer>(AReader.GetStream()->MakeSubStream(e.GetOffset(), 0, false), true),
                       false);
    for (int i = 0; i < 3; ++i) parser.GetObject();  // "N G obj"
    value = parser.GetObject();
  }
  if (!value || !value->IsIndirectRef()) return {};
  return std::to_string(value->GetObjNumber()) + " " + std::to_string(value->GetGenNumber()) + " R";
}

// Finds the font dictionaries reachable from the pages: page resources
// (inherited), form XObjects and tiling patterns inside them, Type 3 font
// resources and the normal appearance of annotations; each dictionary
// once, in the order met.
class FontScanner {
 public:
  explicit FontScanner(TvnPDBaseDoc& ADoc) : FDoc(ADoc) {}

  void Run() {
    TvnPDDictionary* root = FDoc.GetDocRoot();
    if (root) Pages(root->LookUp("Pages"), nullptr, 0);
  }

 private:
  static TvnPDDictionary* Dict(TvnPDBaseObject* o) {
    if (!o) return nullptr;
    if (o->IsDict()) return static_cast<TvnPDDictionary*>(o);
    if (o->IsStream()) return static_cast<TvnPDStream*>(o)->GetDict();
    return nullptr;
  }
  bool Visit(TvnPDBaseObject* ARef) {
    if (!ARef || !ARef->IsIndirectRef()) return true;
    return FSeen.insert(ARef->GetObjNumber()).second;
  }

  void Pages(TvnPDBaseObject* ANode, TvnPDDictionary* AResources, int ADepth) {
    TvnPDDictionary* node = Dict(ANode);
    if (!node || ADepth > 64 || !FNodes.insert(node).second) return;
    TvnPDDictionary* res = Dict(node->LookUp("Resources"));
    if (!res) res = AResources;
    TvnPDBaseObject* kids = node->LookUp("Kids");
    if (kids && kids->IsArray()) {
      auto* arr = static_cast<TvnPDArray*>(kids);
      for (size_t i = 0; i < arr->GetLength(); ++i) Pages(arr->Get(i), res, ADepth + 1);
      return;
    }
    Resources(res, 0);
    TvnPDBaseObject* annots = node->LookUp("Annots");
    if (annots && annots->IsArray()) {
      auto* arr = static_cast<TvnPDArray*>(annots);
      for (size_t i = 0; i < arr->GetLength(); ++i) Annot(Dict(arr->Get(i)));
    }
  }

  void Annot(TvnPDDictionary* AAnnot) {
    TvnPDDictionary* ap = AAnnot ? Dict(AAnnot->LookUp("AP")) : nullptr;
    TvnPDBaseObject* n = ap ? ap->LookUp("N") : nullptr;
    if (!n) return;
    if (n->IsStream()) {
      Resources(Dict(static_cast<TvnPDStream*>(n)->GetDict()->LookUp("Resources")), 1);
      return;
    }
    TvnPDDictionary* states = Dict(n);
    if (!states) return;
    TvnPDBaseObject* as = AAnnot->LookUp("AS");
    for (size_t i = 0; i < states->GetLength(); ++i) {
      if (as && as->IsName() && states->GetKey(i) != static_cast<TvnPDName*>(as)->GetValue()) continue;
      TvnPDBaseObject* s = states->GetValue(i);
      if (s && s->IsStream()) Resources(Dict(static_cast<TvnPDStream*>(s)->GetDict()->LookUp("Resources")), 1);
    }
  }

  void Resources(TvnPDDictionary* ARes, int ADepth) {
    if (!ARes || ADepth > 32 || !FNodes.insert(ARes).second) return;
    if (TvnPDDictionary* fonts = Dict(ARes->LookUp("Font"))) {
      for (size_t i = 0; i < fonts->GetLength(); ++i) {
        TvnPDBaseObject* ref = fonts->GetValueRefObj(i);
        if (!Visit(ref)) continue;
        TvnPDDictionary* fd = Dict(fonts->GetValue(i));
        if (!fd) continue;
        Font(ref, fd, ADepth);
      }
    }
    for (const char* kind : {"XObject", "Pattern"}) {
      TvnPDDictionary* xo = Dict(ARes->LookUp(kind));
      if (!xo) continue;
      for (size_t i = 0; i < xo->GetLength(); ++i) {
        if (!Visit(xo->GetValueRefObj(i))) continue;
        TvnPDBaseObject* x = xo->GetValue(i);
        if (x && x->IsStream()) Resources(Dict(static_cast<TvnPDStream*>(x)->GetDict()->LookUp("Resources")), ADepth + 1);
      }
    }
  }

  void Font(TvnPDBaseObject* ARef, TvnPDDictionary* AFont, int ADepth) {
    uint32_t num = ARef && ARef->IsIndirectRef() ? ARef->GetObjNumber() : 0;
    uint32_t gen = ARef && ARef->IsIndirectRef() ? ARef->GetGenNumber() : 0;
    std::unique_ptr<TvnPDFont> font;
    try {
      font = TvnPDFont::MakeFont(&FDoc, nullptr, "", AFont);
    } catch (const EQuillwork&) {
    }
    if (!font) return;
    static const char* kTypes[] = {"unknown",   "Type1",         "Type1C",      "Type1C(OT)",
                                   "Type3",     "TrueType",      "TrueType(OT)", "CIDType0",
                                   "CIDType0C", "CIDType0C(OT)", "CIDTrueType", "CIDTrueType(OT)"};
    TvnPDBaseObject* bf = AFont->LookUp("BaseFont");
    std::string name = bf && bf->IsName() ? static_cast<TvnPDName*>(bf)->GetValue() : "[none]";
    // Type 3 glyphs are content streams inside the file: always embedded.
    bool emb = font->GetFontType() == Type3 || font->GetEmbeddingType() != TvnPDFFontEmbeddingType::etNone;
    std::printf("%u %u %s %s %s\n", num, gen, kTypes[font->GetFontType()], emb ? "yes" : "no", name.c_str());
    if (font->GetFontType() == Type3) Resources(font->GetResourcesDict(), ADepth + 1);
  }

  TvnPDBaseDoc& FDoc;
  std::set<uint32_t> FSeen;
  std::set<const void*> FNodes;
};

int Info(probe::TProbeArgs& AArgs) {
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDReader& reader = *doc.GetReader();
  TvnPDXRef& xref = *reader.GetXRef();
  size_t count = 0;
  ForEachInUse(xref, [&](uint32_t num, uint32_t) {
    TvnPDObjectPtr o = reader.Fetch(num);
    if (o && !o->IsNull()) ++count;
  });
  const char* kind = xref.GetKind() == xkRebuilt ? "rebuilt" : xref.GetKind() == xkStream ? "stream" : "classic";
  std::printf("version=%s objects=%zu xref=%s", probe::Version(*reader.GetFileStream()).c_str(), count, kind);
  if (doc.GetIsEncrypted()) {
    static const char* kLevels[] = {"rc4-40", "rc4-128", "aes-128", "aes-256"};
    std::printf(" encrypted=%s owner=%s", kLevels[doc.GetEncryptSettings()->Level()], doc.GetIsOwner() ? "yes" : "no");
  }
  std::printf("\n");
  return 0;
}

int Fonts(probe::TProbeArgs& AArgs) {
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  FontScanner(doc).Run();
  return 0;
}

int Objects(probe::TProbeArgs& AArgs) {
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDReader& reader = *doc.GetReader();
  ForEachInUse(*reader.GetXRef(), [&](uint32_t num, uint32_t gen) {
    TvnPDObjectPtr o = reader.Fetch(num);
    std::printf("%u %u %s\n", num, gen, KindOf(o.get()));
  });
  return 0;
}

// An object number: within 32 bits, not negative.
uint32_t ObjectNumberArg(const std::string& AText) {
  return static_cast<uint32_t>(probe::IntegerArg(AText, "object number", 0, UINT32_MAX));
}

// object FILE NUM and stream FILE NUM [--raw].
int ObjectOrStream(probe::TProbeArgs& AArgs, bool AStream) {
  const bool raw = AStream && AArgs.TakeFlag("raw");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDReader& reader = *doc.GetReader();
  const uint32_t num = ObjectNumberArg(AArgs[1]);
  TvnPDObjectPtr o = reader.Fetch(num);
  if (!o) {
    std::fprintf(stderr, "error: none: object %u not found\n", num);
    return 1;
  }
  if (!AStream) {
    const std::string text = o->IsIndirectRef() ? ReferenceValue(reader, num) : Syntax(*o);
    if (text.empty()) {
      std::fprintf(stderr, "error: none: object %u cannot be read again\n", num);
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  if (!o->IsStream()) {
    std::fprintf(stderr, "error: none: object %u is not a stream\n", num);
    return 1;
  }
  auto& s = static_cast<TvnPDStream&>(*o);
  if (raw) {
    std::string data;
    TvnStream* base = s.GetStream() ? s.GetStream()->GetBaseStream() : nullptr;
    if (base) {
      base->Reset();
      base->ReadAll(data, TvnStream::kNoReadLimit);  // raw file data
    }
    std::fwrite(data.data(), 1, data.size(), stdout);
    return 0;
  }
  // Written as it is decoded, so a large image never sits in memory whole;
  // decoding stops at the stream's bound (what is written stays written,
  // and the error follows).
  const uint64_t bound = s.DecodedSizeBound();
  if (!s.GetStream()) return 0;
  s.Reset();
  uint8_t chunk[1 << 16];
  uint64_t total = 0;
  for (;;) {
    const size_t n = s.Read(chunk, sizeof chunk);
    if (n > bound - total) StreamExceptions::RaiseStreamTooLarge(bound);
    if (std::fwrite(chunk, 1, n, stdout) != n) throw vnPDFUtils::EPDFException("standard output cannot be written");
    total += n;
    if (n < sizeof chunk) break;
  }
  return 0;
}

int Object(probe::TProbeArgs& AArgs) { return ObjectOrStream(AArgs, false); }
int Stream(probe::TProbeArgs& AArgs) { return ObjectOrStream(AArgs, true); }

const probe::TProbeRegistrar kInfo("info", "info FILE", Info);
const probe::TProbeRegistrar kObjects("objects", "objects FILE", Objects);
const probe::TProbeRegistrar kObject("object", "object FILE NUM", Object);
const probe::TProbeRegistrar kStream("stream", "stream FILE NUM [--raw]", Stream);
const probe::TProbeRegistrar kFonts("fonts", "fonts FILE", Fonts);

}  // namespace
