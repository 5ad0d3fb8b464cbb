/*
 * Builds PDF font objects from font dictionaries and holds what simple and composite fonts share.
 * MakeFont picks the subclass from /Subtype. Subclass constructors, such as TvnPD8bitFont's, then
 * call ReadFontDescriptor and ReadToUnicode. ReadFontDescriptor records the descriptor's flags,
 * metrics and the object number of the font program, but not the program itself.
 * GetEmbeddedFontStream decodes that program on first request into a cached memory stream, and
 * CreateFontHandler rewinds the stream and hands it to the font engine. Errors from a ToUnicode
 * map or a program are stored in FLastError instead of stopping the page.
 */
#include "pdf/fonts/vn_pd_font.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/fonts/fonts_internal.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnFontsInternal;

namespace {

// Null for a missing object or one that is not a name, so callers can test for a name and read it
// in one step.
const std::string* AsName(TvnPDBaseObject* AObj) {
  return AObj && AObj->IsName() ? &static_cast<TvnPDName*>(AObj)->GetValue() : nullptr;
}

}  // namespace

TvnPDFont::TvnPDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                     std::string_view ATag, std::string_view AName)
    : TvnPDElement(dynamic_cast<TvnObject*>(AParentDoc), AParentElement, ABaseObject),
      FDoc(AParentDoc),
      FTag(ATag),
      FFontBox(std::make_unique<TvnPDRect>(0, 0, 0, 0)),
      FOrginalName(AName),
      FName(AName) {}

TvnPDFont::~TvnPDFont() = default;

std::unique_ptr<TvnPDFont> TvnPDFont::MakeFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement,
                                               std::string_view ATag, TvnPDBaseObject* ABaseObject) {
  TvnPDDictionary* dict = AsDict(ABaseObject);
  if (!dict) return nullptr;
  std::string name;
  // A dictionary without /BaseFont still yields a font, with an empty name.
  if (const std::string* n = AsName(dict->LookUp("BaseFont"))) name = *n;
  TvnPDBaseObject* subtype = dict->LookUp("Subtype");
  // Only a missing /Subtype refuses the font; an unlisted subtype, or one that is not a name,
  // gives an 8-bit font of UnknowType.
  if (!subtype) return nullptr;
  const std::string* st = AsName(subtype);
  TvnPDFontType type = UnknowType;
  if (st) {
    if (*st == "Type1" || *st == "MMType1")
      type = Type1;
    else if (*st == "Type1C")
      type = Type1C;
    else if (*st == "Type3")
      type = Type3;
    else if (*st == "TrueType")
      type = TrueType;
    else if (*st == "Type0")
      return std::make_unique<TvnPDCIDFont>(AParentDoc, AParentElement, ABaseObject, ATag, name);
  }
  return std::make_unique<TvnPD8bitFont>(AParentDoc, AParentElement, ABaseObject, ATag, name, type);
}

void TvnPDFont::ReadFontDescriptor(TvnPDDictionary* AFontDict) {
  // The defaults are set before any early return, so a font without a dictionary or descriptor
  // ends with flags 2 (the bit IsSerif tests) and a missing width of 0.
  FFlags = 2;
  FMissingWidth = 0;
  if (!AFontDict) return;
  bool subset = false;
  // A subset's BaseFont starts with a six-letter tag and a plus, as in ABCDEF+Arial; this only
  // matters if a program reference is found below.
  if (const std::string* bf = AsName(AFontDict->LookUp("BaseFont"))) subset = bf->size() > 6 && (*bf)[6] == '+';
  TvnPDDictionary* desc = AsDict(AFontDict->LookUp("FontDescriptor"));
  if (!desc) return;
  if (TvnPDBaseObject* f = desc->LookUp("Flags"); f && f->IsInteger())
    FFlags = static_cast<int32_t>(static_cast<TvnPDInteger*>(f)->GetValue());
  if (const std::string* fn = AsName(desc->LookUp("FontName"))) FEmbeddedFontName = *fn;

  // The program: each key must hold an indirect reference. A direct value
  // (which cannot be a stream) is damage and counts as no program.
  bool embeds = false;
  // Any indirect reference counts as embedding, even a FontFile3 whose subtype is not recognised
  // below and so sets no object number.
  auto refOf = [&](const char* key) -> uint32_t {
    TvnPDBaseObject* o = desc->LookupRefObj(key);
    if (!o || !o->IsIndirectRef()) return 0;
    embeds = true;
    return o->GetObjNumber();
  };
  // FontFile wins and forces Type1. refOf still runs for the later keys, so they can set embeds,
  // but they are taken only while no program is held.
  if (uint32_t r = refOf("FontFile")) {
    FEmbededFontObjNum = r;
    FFontType = Type1;
  }
  if (uint32_t r = refOf("FontFile2"); r && FEmbededFontObjNum == 0) {
    FEmbededFontObjNum = r;
    // A CIDType0 font with a FontFile2 program becomes CIDType2; every other type except TrueType
    // and CIDType2 becomes TrueType.
    if (FFontType == CIDType0)
      FFontType = CIDType2;
    else if (FFontType != TrueType && FFontType != CIDType2)
      FFontType = TrueType;
  }
  if (uint32_t r = refOf("FontFile3"); r && FEmbededFontObjNum == 0) {
    // The stream's own /Subtype decides the kind. A FontFile3 that is not a stream, has no subtype
    // or has an unlisted one sets no program.
    TvnPDBaseObject* prog = FDoc ? FDoc->GetObject(r) : nullptr;
    if (prog && prog->IsStream()) {
      TvnPDDictionary* sd = static_cast<TvnPDStream*>(prog)->GetDict();
      const std::string* sub = sd ? AsName(sd->LookUp("Subtype")) : nullptr;
      if (sub) {
        if (*sub == "Type1") {
          FEmbededFontObjNum = r;
          FFontType = Type1;
        } else if (*sub == "Type1C") {
          FEmbededFontObjNum = r;
          FFontType = Type1C;
        } else if (*sub == "TrueType") {
          FEmbededFontObjNum = r;
          FFontType = TrueType;
        } else if (*sub == "CIDFontType0C") {
          FEmbededFontObjNum = r;
          FFontType = CIDType0C;
        } else if (*sub == "OpenType") {
          FEmbededFontObjNum = r;
          // OpenType marks the outline kind already known as wrapped, e.g. TrueType becomes
          // TrueTypeOT; any other type is left unchanged, though the program is still taken.
          switch (FFontType) {
            case TrueType: FFontType = TrueTypeOT; break;
            case Type1: FFontType = Type1COT; break;
            case CIDType0: FFontType = CIDType0COT; break;
            case CIDType2: FFontType = CIDType2OT; break;
            default: break;
          }
        }
      }
    }
  }
  FEmbeddingType = embeds ? (subset ? TvnPDFFontEmbeddingType::etSubset : TvnPDFFontEmbeddingType::etFull)
                          : TvnPDFFontEmbeddingType::etNone;
  double v;
  if (AsNumber(desc->LookUp("MissingWidth"), v) && std::fabs(v) < 1e9)
    FMissingWidth = static_cast<int32_t>(std::nearbyint(v));
  // Values are thousandths: an Ascent of 718 gives 0.718. A zero keeps what the caller had set
  // before, such as built-in metrics.
  if (AsNumber(desc->LookUp("Ascent"), v) && v * 0.001 != 0) FAscent = v * 0.001;
  if (AsNumber(desc->LookUp("Descent"), v) && v * 0.001 != 0) FDescent = v * 0.001;
  // Descent is kept negative whatever sign the file used: 250 becomes -0.25.
  if (FDescent > 0) FDescent = -FDescent;
  if (TvnPDBaseObject* bb = desc->LookUp("FontBBox"); bb && bb->IsArray()) {
    TvnPDRect bound(static_cast<TvnPDArray*>(bb));
    // Unlike ascent and descent, the box keeps the array's own units, without the 0.001 scale.
    FFontBox = std::make_unique<TvnPDRect>(bound.Left(), bound.Top(), bound.Right(), bound.Bottom());
  }
}

std::string TvnPDFont::ReadStreamData(TvnPDStream* AStream) {
  std::string out;
  // An empty result can mean no stream, no data or an over-size program; callers cannot tell these
  // apart.
  if (!AStream || !AStream->GetStream()) return out;
  AStream->Reset();
  uint8_t buf[65536];
  for (;;) {
    size_t n = AStream->Read(buf, sizeof(buf));
    if (n == 0) break;
    // Past the bound of a stream read whole: a bomb, not a font (a program
    // cut short would not be one either).
    if (static_cast<int64_t>(out.size() + n) > kMaxFontProgramSize) return {};
    out.append(reinterpret_cast<const char*>(buf), n);
  }
  return out;
}

void TvnPDFont::ReadToUnicode(TvnPDDictionary* AFontDict) {
  TvnPDBaseObject* tu = AFontDict ? AFontDict->LookUp("ToUnicode") : nullptr;
  if (!tu || !tu->IsStream()) return;
  try {
    // Only EQuillwork errors are caught; other exception types reach the caller.
    std::string data = ReadStreamData(static_cast<TvnPDStream*>(tu));
    if (data.empty()) return;
    RefPtr<TvnMemoryStream> mem = TvnMemoryStream::Create(std::move(data));
    FToUnicode = std::make_unique<TvnPDCMapParser>(mem.get());
  } catch (const EQuillwork& e) {
    // A damaged map costs the text its Unicode values, not the font.
    FToUnicode.reset();
    FLastError = e.what();
  }
}

TvnStream* TvnPDFont::GetEmbeddedFontStream() {
  // Only a successful read fills the cache; a missing or non-stream object is looked up again on
  // every call.
  if (FEmbeddedFontStream) return FEmbeddedFontStream.get();
  if (FEmbededFontObjNum == 0 || !FDoc) return nullptr;
  TvnPDBaseObject* prog = FDoc->GetObject(FEmbededFontObjNum);
  if (!prog || !prog->IsStream()) return nullptr;
  auto* ps = static_cast<TvnPDStream*>(prog);
  std::string data = ReadStreamData(ps);
  ps->Close();
  // An empty or over-size program still caches an empty memory stream, so the object is not read
  // again.
  FEmbeddedFontStream = TvnMemoryStream::Create(std::move(data));
  FEmbeddedFontStream->SetPosition(0, soBeginning);
  return FEmbeddedFontStream.get();
}

void TvnPDFont::SetEmbeddedFontStream(TvnStream* AStream) {
  std::string data;
  if (AStream) {
    // The source is rewound first, so its whole content is copied; a null source leaves an empty
    // program.
    AStream->SetPosition(0, soBeginning);
    AStream->ReadAll(data);
  }
  FEmbeddedFontStream = TvnMemoryStream::Create(std::move(data));
}

TvnStream* TvnPDFont::GetExtFontStream() {
  if (FExtFontStream) return FExtFontStream.get();
  std::error_code ec;
  // The error_code overload keeps a bad path from throwing; the file is then read whole, without a
  // size cap.
  if (FExtFontName.empty() || !std::filesystem::is_regular_file(FExtFontName, ec)) return nullptr;
  std::ifstream in(FExtFontName, std::ios::binary);
  if (!in) return nullptr;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FExtFontStream = TvnMemoryStream::Create(std::move(data));
  return FExtFontStream.get();
}

TvnBaseFontHandler* TvnPDFont::CreateFontHandler(TvnFontEngine& AEngine) {
  try {
    TvnStream* program = GetEmbeddedFontStream();
    if (!program) return nullptr;
    // Rewound on every call, since an earlier reader may have left the cached stream at its end.
    program->SetPosition(0, soBeginning);
    TvnBaseFontHandler* h = AEngine.CreateFontFromStream(program);
    // The engine's null answer is recorded as an error with the font's name, though nothing is
    // thrown.
    if (!h) FLastError = "No font handler accepts the program of " + FName;
    return h;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return nullptr;
  }
}

TvnPDDictionary* TvnPDFont::GetResourcesDict() const {
  TvnPDDictionary* d = AsDict(FBaseObject);
  return d ? AsDict(d->LookUp("Resources")) : nullptr;
}
