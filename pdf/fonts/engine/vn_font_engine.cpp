/*
 * Maps encoding values to names, owns and copies outline instructions, and flattens shape
 * transforms into plain figures. It also keeps the process-wide list of handler classes and an
 * engine that tries each class on a stream, keeping the first handler that accepts it.
 * CreateFontFromFile reads the whole file into a memory stream before that detection. Byte-swap
 * helpers close the file.
 */
#include "pdf/fonts/engine/vn_font_engine.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "pdf/fonts/limits.h"
#include "pdf/fonts/engine/vn_font_handlers.h"
#include "pdf/objects/vn_base_stream.h"

namespace {
// Indexed by the TvnFontEncoding value, so the order must match the enum entry for entry, with
// kFontEncodingCount names.
const char* const kEncodingNames[kFontEncodingCount] = {
    "Unicode_1_0", "Unicode_1_1", "Unicode_ISO_10646_1993", "Unicode_2_0_BMPonly", "Unicode_2_0_Full",
    "Macintosh_Roman", "Macintosh_Japanese", "Macintosh_Chinese_Traditional", "Macintosh_Korean",
    "Macintosh_Arabic", "Macintosh_Hebrew", "Macintosh_Greek", "Macintosh_Russian", "Macintosh_RSymbol",
    "Macintosh_Devanagari", "Macintosh_Gurmukhi", "Macintosh_Gujarati", "Macintosh_Oriya", "Macintosh_Bengali",
    "Macintosh_Tamil", "Macintosh_Telugu", "Macintosh_Kannada", "Macintosh_Malayalam", "Macintosh_Sinhalese",
    "Macintosh_Burmese", "Macintosh_Khmer", "Macintosh_Thai", "Macintosh_Laotian", "Macintosh_Georgian",
    "Macintosh_Armenian", "Macintosh_Chinese_Simplified", "Macintosh_Tibetan", "Macintosh_Mongolian",
    "Macintosh_Geez", "Macintosh_Slavic", "Macintosh_Vietnamese", "Macintosh_Sindhi", "Microsoft_Symbol",
    "Microsoft_Unicode_BMPonly", "Microsoft_ShiftJIS", "Microsoft_PRC", "Microsoft_Big5", "Microsoft_Wansung",
    "Microsoft_Johab", "Microsoft_Unicode_Full", "Standard", "Expert", "None"};
}  // namespace

const char* FontEncodingName(TvnFontEncoding AEncoding) {
  int i = static_cast<int>(AEncoding);
  // Values outside the table, such as a cast from -1 or 48, give the empty string instead of
  // reading past the array.
  return i >= 0 && i < kFontEncodingCount ? kEncodingNames[i] : "";
}

// Instructions of the current shape are gathered. A later otTransform replaces the matrix rather
// than composing with it. At each otAddShape and at the end, flush maps every point through m.
// Example: with m = {2,0,0,2,10,0}, a lineto (1,1,3,1) becomes (12,2,16,2).
std::unique_ptr<TvnGlyphDrawingData> FlattenGlyphTransforms(const TvnGlyphDrawingData& AIn) {
  auto out = std::make_unique<TvnGlyphDrawingData>();
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::vector<TvnGlyphDrawingInstruction> shape;
  auto flush = [&] {
    for (auto ins : shape) {
      // A segment carries its start point, so lineto has 2 points and curveto 4; closepath has
      // none.
      int pts = ins.Command == otMoveTo ? 1 : ins.Command == otLineTo ? 2 : ins.Command == otCurveTo ? 4 : 0;
      for (int i = 0; i < pts; ++i) {
        double x = ins.Arguments[2 * i], y = ins.Arguments[2 * i + 1];
        ins.Arguments[2 * i] = m[0] * x + m[2] * y + m[4];
        ins.Arguments[2 * i + 1] = m[1] * x + m[3] * y + m[5];
      }
      out->Add(std::make_unique<TvnGlyphDrawingInstruction>(ins));
    }
    // Resetting m to identity keeps one shape's transform from leaking into the next.
    shape.clear();
    double id[6] = {1, 0, 0, 1, 0, 0};
    std::copy(id, id + 6, m);
  };
  for (size_t i = 0; i < AIn.Count(); ++i) {
    const auto& ins = AIn.Get(i);
    if (ins.Command == otTransform)
      std::copy(ins.Arguments, ins.Arguments + 6, m);
    else if (ins.Command == otAddShape)
      flush();
    else
      shape.push_back(ins);
  }
  // Covers an outline with no trailing otAddShape, or the records after the last one.
  flush();
  return out;
}

void TvnGlyphDrawingData::Add(std::unique_ptr<TvnGlyphDrawingInstruction> AInstruction) {
  if (AInstruction) FItems.push_back(std::move(AInstruction));
}

void TvnGlyphDrawingData::Add(const TvnGlyphDrawingData& AOther) {
  // The count is taken first because push_back grows FItems; only the n original records are
  // duplicated, and each is copied by index.
  if (&AOther == this) {
    size_t n = FItems.size();
    for (size_t i = 0; i < n; ++i) FItems.push_back(std::make_unique<TvnGlyphDrawingInstruction>(*FItems[i]));
    return;
  }
  FItems.reserve(FItems.size() + AOther.FItems.size());
  for (const auto& it : AOther.FItems) FItems.push_back(std::make_unique<TvnGlyphDrawingInstruction>(*it));
}

void TvnGlyphDrawingData::Add(TvnGlyphDrawingCommand ACommand, std::initializer_list<double> AArgs) {
  auto ins = std::make_unique<TvnGlyphDrawingInstruction>();
  ins->Command = ACommand;
  size_t i = 0;
  for (double a : AArgs) {
    // Arguments past the eighth are dropped.
    if (i >= 8) break;
    ins->Arguments[i++] = a;
  }
  FItems.push_back(std::move(ins));
}

void TvnFontClassRegistry::RegisterFontHandler(TvnBaseFontClass AClass) {
  // Null classes are ignored, but duplicates are not checked, so a class registered twice is tried
  // twice.
  if (AClass) FFontClassList.push_back(AClass);
}

void TvnFontClassRegistry::UnRegisterFontHandler(TvnBaseFontClass AClass) {
  auto it = std::find(FFontClassList.begin(), FFontClassList.end(), AClass);
  // Removes only the first occurrence.
  if (it != FFontClassList.end()) FFontClassList.erase(it);
}

TvnFontClassRegistry& FontClassRegistry() {
  // Made once, under the runtime's static-initialisation guard, so engines
  // of several documents may be created on several threads.
  static TvnFontClassRegistry* registry = [] {
    // Made with new and never deleted, so the returned reference stays valid for the rest of the
    // process.
    auto* r = new TvnFontClassRegistry;
    RegisterBuiltInFontHandlers(*r);
    return r;
  }();
  return *registry;
}

// Building the registry here means it exists before any stream is offered.
TvnFontEngine::TvnFontEngine() { FontClassRegistry(); }

TvnFontEngine::~TvnFontEngine() = default;

TvnBaseFontHandler* TvnFontEngine::CreateFontFromStream(TvnStream* AStream) {
  if (!AStream) return nullptr;
  for (TvnBaseFontClass cls : FontClassRegistry().GetClasses()) {
    // Each class makes a fresh handler; a rejecting one is destroyed at the end of its iteration.
    // The accepted one is owned by FFontHandlers, and its pointer lasts until FreeFontHandlers or
    // the engine's destruction.
    std::unique_ptr<TvnBaseFontHandler> handler = cls();
    if (!handler) continue;
    if (handler->Check(AStream)) {
      FFontHandlers.push_back(std::move(handler));
      return FFontHandlers.back().get();
    }
  }
  return nullptr;
}

TvnBaseFontHandler* TvnFontEngine::CreateFontFromFile(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) throw EStreamError("Cannot open font file " + AFileName);
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which is rejected here along with sizes over the limit before the
  // buffer is allocated.
  if (size < 0 || size > kMaxFontProgramSize) throw EStreamError("Font file too large: " + AFileName);
  in.seekg(0, std::ios::beg);
  std::string data(static_cast<size_t>(size), '\0');
  // An empty file skips the read and is still offered to the handlers as a zero-length stream.
  if (size > 0 && !in.read(data.data(), size)) throw EStreamError("Cannot read font file " + AFileName);
  RefPtr<TvnMemoryStream> stream = TvnMemoryStream::Create(std::move(data));
  TvnBaseFontHandler* handler = CreateFontFromStream(stream.get());
  // The local reference ends on return, so the stream lives on only through the reference the
  // handler holds.
  if (handler) handler->SetFreeStream(true);
  return handler;
}

void TvnFontEngine::FreeFontHandlers() { FFontHandlers.clear(); }

namespace vnFontEngine {
int32_t SwapInt32(int32_t AValue) { return static_cast<int32_t>(SwapUInt32(static_cast<uint32_t>(AValue))); }
// Reverses the byte order: 0x11223344 becomes 0x44332211.
uint32_t SwapUInt32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// The swapped bits are reinterpreted as signed: 0x00FF becomes 0xFF00, that is -256.
int16_t SwapInt16(uint16_t AValue) { return static_cast<int16_t>(SwapUInt16(AValue)); }
uint16_t SwapUInt16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
std::string BytesToString(const Bytes& ABytes) { return std::string(ABytes.begin(), ABytes.end()); }
}  // namespace vnFontEngine
