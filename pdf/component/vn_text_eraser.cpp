// Glyph removal for the component's search and replace. The page runs
// once through a recording device that notes, for every string the
// page's own text operators show, the bytes of each glyph, its middle on
// the page and its advance; the page's content streams are then read
// token by token, each text operator paired with what was recorded for it
// (by its strings), and the operators with glyphs to erase written anew.
#include "pdf/component/vn_text_eraser.h"

#include <cmath>
#include <string>
#include <utility>

#include "pdf/content/vn_pd_content_lexer.h"
#include "pdf/content/vn_pd_content_writer.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_inline_image.h"
#include "pdf/content/vn_pd_run_guard.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_search_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace vnTextEraser {
namespace {

struct TGlyph {
  size_t Pos = 0, Len = 0;  // its bytes in the string
  double X = 0, Y = 0;      // its middle on the page
  double Units = 0;         // its advance as a TJ number (thousandths of an em, negated)
  bool Erase = false;
};

struct TShown {
  std::string Bytes;
  std::vector<TGlyph> Glyphs;
  bool Usable = true;  // horizontal, every byte in one glyph
};

// One text operator of the page's own content: the strings it showed.
using TOperator = std::vector<TShown>;

// Notes what the page's own text operators show. It goes through the page
// as the search device does (whose settings it takes), so that both meet
// the same glyphs; forms, patterns and the other nested content run
// deeper and are left out.
class TRecorder : public TvnSearchDevice {
 public:
  TRecorder() : TvnSearchDevice(nullptr) {}

  std::vector<TOperator> Operators;

  void StartPage(int AnPage, TvnPDState* AState) override {
    TvnSearchDevice::StartPage(AnPage, AState);
    FPageHeight = std::fabs(AState->PageHeight());
  }
  void BeginStringOp(TvnPDState* AState) override {
    FTop = AState->RunContext() && AState->RunContext()->Depth == 1;
    if (FTop) Operators.emplace_back();
  }
  void EndStringOp(TvnPDState*) override { FTop = false; }
  void BeginString(TvnPDState* AState, std::string AStr) override {
    if (!FTop || Operators.empty()) return;
    TShown s;
    s.Bytes = std::move(AStr);
    TvnPDFont* font = AState->Font();
    s.Usable = font && font->WritingMode() != wmVertical;
    Operators.back().push_back(std::move(s));
    FPos = 0;
  }
  void EndString(TvnPDState*) override {
    if (!FTop || Operators.empty() || Operators.back().empty()) return;
    TShown& s = Operators.back().back();
    if (FPos != s.Bytes.size()) s.Usable = false;
  }
  void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double, int, const std::string&) override {
    if (!FTop || Operators.empty() || Operators.back().empty()) return;
    TShown& s = Operators.back().back();
    TvnPDFont* font = AState->Font();
    if (!font || FPos >= s.Bytes.size()) {
      s.Usable = false;
      return;
    }
    // The bytes of this glyph, as the interpreter took them.
    int processed = 1;
    if (font->IsCIDFont()) {
      int32_t code = 0;
      std::string name;
      double w0 = 0, w1 = 0, ox = 0, oy = 0;
      font->GetNextChar(s.Bytes, FPos, processed, code, name, w0, w1, ox, oy);
      if (processed < 1) processed = 1;
    }
    TGlyph g;
    g.Pos = FPos;
    g.Len = std::min(size_t(processed), s.Bytes.size() - FPos);
    FPos += g.Len;
    // The middle of its advance, a third of the font size above the base
    // line, through the text and current matrices onto the page.
    const double size = AState->FontSize();
    const double tx = AX + ADx / 2, ty = AY + AState->Rise() + size / 3;
    const TvnPDMatrix& tm = AState->TextMatrix();
    const TvnPDMatrix& ctm = AState->CTM();
    const double ux = tm.M11() * tx + tm.M21() * ty + tm.Dx(), uy = tm.M12() * tx + tm.M22() * ty + tm.Dy();
    g.X = ctm.M11() * ux + ctm.M21() * uy + ctm.Dx();
    g.Y = FPageHeight - (ctm.M12() * ux + ctm.M22() * uy + ctm.Dy());
    const double scale = size * AState->HorizScaling();
    if (scale == 0 || !std::isfinite(scale) || !std::isfinite(ADx)) s.Usable = false;
    else g.Units = -ADx / scale * 1000;
    s.Glyphs.push_back(g);
  }

 private:
  double FPageHeight = 0;
  bool FTop = false;
  size_t FPos = 0;
};

// An operand as the lexer read it, and where its text begins.
struct TOperand {
  TvnContentToken Token;
  size_t Start = 0;
};

// The strings a text operator shows, in order; false when its operands do
// not make it one the interpreter runs.
bool ShownStrings(const std::string& AOp, const std::vector<TOperand>& AArgs, std::vector<std::string>& AOut) {
  auto str = [&](size_t i) { return AArgs.size() > i && AArgs[i].Token.Kind == TvnContentToken::tkString; };
  auto num = [&](size_t i) { return AArgs.size() > i && AArgs[i].Token.IsNumber(); };
  if (AOp == "Tj" || AOp == "'") {
    if (!str(0)) return false;
    AOut = {AArgs[0].Token.Text};
  } else if (AOp == "\"") {
    if (!num(0) || !num(1) || !str(2)) return false;
    AOut = {AArgs[2].Token.Text};
  } else if (AOp == "TJ") {
    if (AArgs.empty() || AArgs[0].Token.Kind != TvnContentToken::tkArray) return false;
    const TvnContentToken& a = AArgs[0].Token;
    for (size_t i = 0; i < a.ItemCount; ++i)
      if (a.Items[i].Kind == TvnContentToken::tkString) AOut.push_back(a.Items[i].Text);
  } else {
    return false;
  }
  return true;
}

std::string Hex(std::string_view ABytes) { return "<" + vnMethods::TextToHex(ABytes) + ">"; }

// The TJ array items of one shown string with its erased glyphs replaced
// by their advances.
std::string Items(const TShown& AShown) {
  std::string out, run;
  double gap = 0;
  bool inGap = false;
  auto flushGap = [&] {
    if (inGap) out += " " + vnContentWriter::Fixed(gap, 3);
    gap = 0;
    inGap = false;
  };
  for (const TGlyph& g : AShown.Glyphs) {
    if (g.Erase) {
      if (!run.empty()) out += " " + Hex(run);
      run.clear();
      gap += g.Units;
      inGap = true;
    } else {
      flushGap();
      run += AShown.Bytes.substr(g.Pos, g.Len);
    }
  }
  flushGap();
  if (!run.empty()) out += " " + Hex(run);
  return out;
}

// The operator written anew: a TJ of its strings (and numbers) with the
// erased glyphs left out; ' and " keep their line move and spacing.
std::string Rewritten(const std::string& AOp, const std::vector<TOperand>& AArgs, const TOperator& AShown) {
  std::string array;
  if (AOp == "TJ") {
    const TvnContentToken& a = AArgs[0].Token;
    size_t s = 0;
    for (size_t i = 0; i < a.ItemCount; ++i) {
      if (a.Items[i].IsNumber()) array += " " + vnContentWriter::Fixed(a.Items[i].Num, 3);
      else if (a.Items[i].Kind == TvnContentToken::tkString) array += Items(AShown[s++]);
    }
  } else {
    array = Items(AShown[0]);
  }
  std::string head;
  if (AOp == "'") head = " T*";
  if (AOp == "\"")
    head = " " + vnContentWriter::Fixed(AArgs[0].Token.Num, 6) + " Tw " + vnContentWriter::Fixed(AArgs[1].Token.Num, 6) +
           " Tc T*";
  return head + " [" + array + " ] TJ";
}

// Rewrites the text operators of AData that have glyphs to erase; ANext is
// the first recorded operator not yet paired. Answers the new data, or
// the old when nothing changed.
std::string RewriteStream(const std::string& AData, std::vector<TOperator>& AOps, size_t& ANext, int32_t& AErased) {
  TvnContentLexer lexer(AData);
  std::vector<TOperand> args;
  std::string out;
  size_t copied = 0;
  TvnContentToken token;
  for (;;) {
    const size_t start = lexer.Position();
    lexer.Next(token);
    if (token.Kind == TvnContentToken::tkEnd) break;
    if (token.Kind != TvnContentToken::tkOperator) {
      // The interpreter counts the first operands only.
      if (args.size() < size_t(32)) args.push_back({token, start});
      continue;
    }
    const std::string op = token.Text;
    if (op == "BI") {
      // The image data is no content: read past it as the interpreter does.
      vnInlineImage::Read(lexer, nullptr, nullptr);
      args.clear();
      continue;
    }
    std::vector<std::string> strings;
    const bool shows = ShownStrings(op, args, strings);
    // An operator the interpreter ran without a font showed no string:
    // its record pairs with nothing.
    while (shows && ANext < AOps.size() && AOps[ANext].empty() && !strings.empty()) ++ANext;
    if (shows && ANext < AOps.size()) {
      const TOperator& shown = AOps[ANext];
      bool same = shown.size() == strings.size();
      for (size_t i = 0; same && i < strings.size(); ++i) same = shown[i].Bytes == strings[i];
      if (same) {
        ++ANext;
        int32_t erased = 0;
        bool usable = true;
        for (const TShown& s : shown) {
          usable = usable && s.Usable;
          for (const TGlyph& g : s.Glyphs) erased += g.Erase;
        }
        if (erased > 0 && usable) {
          out.append(AData, copied, args.front().Start - copied);
          out += Rewritten(op, args, shown);
          copied = lexer.Position();
          AErased += erased;
        }
      }
    }
    args.clear();
  }
  if (copied == 0) return AData;
  out.append(AData, copied, std::string::npos);
  return out;
}

}  // namespace

int32_t ErasePageText(TvnPDDocument& ADoc, int32_t APage, const std::vector<TBox>& ABoxes) {
  TvnPDPage* page = ADoc.GetPage(APage);
  TvnPDDictionary* dict = page ? page->GetDict() : nullptr;
  TvnPDObjectHolder* base = ADoc.GetBaseDoc();
  if (!dict || !base || ABoxes.empty()) return 0;
  TRecorder recorder;
  ADoc.DisplayPage(&recorder, APage, 72.0, 72.0, 0, true, false, false, false);
  bool any = false;
  for (TOperator& o : recorder.Operators)
    for (TShown& s : o)
      for (TGlyph& g : s.Glyphs)
        for (const TBox& b : ABoxes)
          if (g.X >= b.Left && g.X <= b.Right && g.Y >= b.Top && g.Y <= b.Bottom) g.Erase = any = true;
  if (!any) return 0;

  // The page's streams in order, as the interpreter joined them.
  TvnPDBaseObject* contents = dict->LookUp("Contents");
  std::vector<TvnPDBaseObject*> entries;
  if (contents && contents->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(contents);
    for (size_t i = 0; i < a->GetLength(); ++i) entries.push_back(a->GetRefObj(i));
  } else if (contents) {
    entries.push_back(dict->LookupRefObj("Contents"));
  }
  size_t next = 0;
  int32_t erased = 0;
  bool changed = false;
  auto array = std::make_unique<TvnPDArray>(base);
  for (TvnPDBaseObject* entry : entries) {
    TvnPDBaseObject* value = entry && entry->IsIndirectRef() ? base->GetObject(entry->GetObjNumber()) : entry;
    TvnPDObjectPtr kept = entry ? entry->Clone() : nullptr;
    if (value && value->IsStream()) {
      std::string data;
      try {
        data = static_cast<TvnPDStream*>(value)->ReadAllData();
      } catch (const std::exception&) {
        // A stream the interpreter could not read showed nothing.
      }
      const int32_t before = erased;
      std::string rewritten = RewriteStream(data, recorder.Operators, next, erased);
      TvnPDStream* stream = erased > before ? TvnPDPage::NewStream(*base, std::move(rewritten)) : nullptr;
      if (stream) {
        kept = std::make_unique<TvnPDIndirectRef>(stream->GetObjNumber(), 0);
        changed = true;
      } else {
        erased = before;
      }
    }
    if (kept) array->Add(std::move(kept));
  }
  if (!changed) return 0;
  // A new array of the page's own: one shared with other pages stays.
  dict->SetKeyValue("Contents", std::move(array));
  dict->SetIsChanged(true);
  page->FreeResources();
  return erased;
}

}  // namespace vnTextEraser
