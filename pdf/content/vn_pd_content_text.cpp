// Operator handlers: text, Type 3 glyphs, XObjects, inline images,
// marked content, shadings.

#include <algorithm>
#include <cmath>

#include "pdf/content/limits.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_inline_image.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_run_guard.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_shading_paint.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// The code of AProcessed bytes (as the font's code spaces cut them, at
// most 4) at APos, the first byte highest.
int32_t RawCode(const std::string& ABytes, size_t APos, int AProcessed) {
  uint32_t code = 0;
  for (size_t i = APos; i < ABytes.size() && i < APos + size_t(std::min(AProcessed, 4)); ++i)
    code = code << 8 | static_cast<uint8_t>(ABytes[i]);
  return static_cast<int32_t>(code);
}

}  // namespace

void TvnPDContentStream::OpBeginText(int) {
  FState->SetTextMatrix(TvnPDMatrix());
  FState->TextMoveTo(0, 0);
  if (FExportDev) {
    FExportDev->UpdateTextMatrix(FState);
    FExportDev->UpdateTextPos(FState);
  }
  FFontChanged = true;
}

void TvnPDContentStream::OpEndText(int) {
  if (FExportDev) FExportDev->EndTextObject(FState);
}

void TvnPDContentStream::OpCharSpace(int) {
  FState->SetCharSpace(Num(0));
  if (FExportDev) FExportDev->UpdateCharSpace(FState);
}

void TvnPDContentStream::OpWordSpace(int) {
  FState->SetWordSpace(Num(0));
  if (FExportDev) FExportDev->UpdateWordSpace(FState);
}

void TvnPDContentStream::OpHorizScale(int) {
  FState->SetHorizScaling(Num(0) / 100);
  if (FExportDev) FExportDev->UpdateHorizScaling(FState);
  FFontChanged = true;
}

void TvnPDContentStream::OpLeading(int) { FState->SetLeading(Num(0)); }

void TvnPDContentStream::OpFont(int) {
  if (!FPageResource) return;
  TvnPDFont* font = FPageResource->LookUpFont(FArgs[0].Text);
  if (!font) return;
  FState->SetFont(font);
  FState->SetFontSize(Num(1));
  FFontChanged = true;
}

void TvnPDContentStream::OpRender(int) {
  FState->SetRender(static_cast<double>(FArgs[0].Int));
  if (FExportDev) FExportDev->UpdateRender(FState);
}

void TvnPDContentStream::OpRise(int) {
  FState->SetRise(Num(0));
  if (FExportDev) FExportDev->UpdateRise(FState);
}

void TvnPDContentStream::OpTextMove(int) {
  // The same move in both writing modes: ty goes up the page.
  FState->TextMoveTo(FState->LineX() + Num(0), FState->LineY() + Num(1));
  if (FExportDev) FExportDev->UpdateTextPos(FState);
}

void TvnPDContentStream::OpTextMoveSet(int) {
  FState->SetLeading(-Num(1));
  FState->TextMoveTo(FState->LineX() + Num(0), FState->LineY() + Num(1));
  if (FExportDev) FExportDev->UpdateTextPos(FState);
}

void TvnPDContentStream::OpTextMatrix(int) {
  FState->SetTextMatrix(TvnPDMatrix(Num(0), Num(1), Num(2), Num(3), Num(4), Num(5)));
  FState->TextMoveTo(0, 0);
  if (FExportDev) {
    FExportDev->UpdateTextMatrix(FState);
    FExportDev->UpdateTextPos(FState);
  }
  FFontChanged = true;
}

void TvnPDContentStream::OpNextLine(int) {
  FState->TextMoveTo(FState->LineX(), FState->LineY() - FState->Leading());
  if (FExportDev) FExportDev->UpdateTextPos(FState);
}

bool TvnPDContentStream::BeginTextOp() {
  if (!FState->Font()) return false;
  if (FFontChanged) {
    if (FExportDev) FExportDev->UpdateFont(FState);
    FFontChanged = false;
  }
  // Filled glyphs show a tiling pattern's cells; stroked glyphs show a
  // shading pattern, as stroked paths do.
  const int mode = int(FState->Render());
  const bool type3 = FState->Font()->GetFontType() == Type3;
  if (!type3 && (mode == 0 || mode == 2 || mode == 4 || mode == 6)) PrepareFillPaint();
  if (!type3 && (mode == 1 || mode == 2 || mode == 5 || mode == 6)) PrepareStrokePaint();
  return true;
}

void TvnPDContentStream::OpShow(int) {
  if (!BeginTextOp()) return;
  if (FExportDev) FExportDev->BeginStringOp(FState);
  ShowString(FArgs[0].Text);
  if (FExportDev) FExportDev->EndStringOp(FState);
}

void TvnPDContentStream::OpNextLineShow(int) {
  if (!BeginTextOp()) return;
  OpNextLine(0);
  if (FExportDev) FExportDev->BeginStringOp(FState);
  ShowString(FArgs[0].Text);
  if (FExportDev) FExportDev->EndStringOp(FState);
}

void TvnPDContentStream::OpNextLineSpaceShow(int) {
  if (!BeginTextOp()) return;
  FState->SetWordSpace(Num(0));
  FState->SetCharSpace(Num(1));
  FState->TextMoveTo(FState->LineX(), FState->LineY() - FState->Leading());
  if (FExportDev) {
    FExportDev->UpdateWordSpace(FState);
    FExportDev->UpdateCharSpace(FState);
    FExportDev->UpdateTextPos(FState);
    FExportDev->BeginStringOp(FState);
  }
  ShowString(FArgs[2].Text);
  if (FExportDev) FExportDev->EndStringOp(FState);
}

void TvnPDContentStream::OpShowArray(int) {
  if (!BeginTextOp()) return;
  TvnPDFont* font = FState->Font();
  const bool vertical = font->WritingMode() == wmVertical;
  if (FExportDev) FExportDev->BeginStringOp(FState);
  const TvnContentToken& a = FArgs[0];
  for (size_t i = 0; i < a.ItemCount; ++i) {
    const TvnContentToken& e = a.Items[i];
    if (e.IsNumber()) {
      // In text space by the font size with its sign, as the advances are:
      // a positive number moves back along the line whichever way the
      // glyphs advance (left for a negative size).
      const double v = e.Num * -0.001 * FState->FontSize();
      if (vertical)
        FState->TextShift(0, v);
      else
        FState->TextShift(v * FState->HorizScaling(), 0);
      if (FExportDev) FExportDev->UpdateTextShift(FState, e.Num);
    } else if (e.Kind == TvnContentToken::tkString) {
      FIsCapitalTJ = true;
      ShowString(e.Text);
    }
  }
  FIsCapitalTJ = false;
  if (FExportDev) FExportDev->EndStringOp(FState);
}

void TvnPDContentStream::ShowString(const std::string& ABytes) {
  TvnPDFont* font = FState->Font();
  if (!font || !FExportDev) {
    FIsCapitalTJ = false;
    return;
  }
  const bool drawChar = FExportDev->UseDrawChar();
  if (drawChar) FExportDev->BeginString(FState, ABytes);
  if (font->GetFontType() == Type3 && FExportDev->InterpretType3Chars()) {
    ShowType3String(ABytes);
  } else if (drawChar) {
    const bool vertical = font->WritingMode() == wmVertical;
    const bool rawCodes = font->IsCIDFont() && !FExportDev->CIDToGIDNeeded();
    const bool simple = !font->IsCIDFont();
    std::string& name = FGlyphName;
    size_t p = 0;
    while (p < ABytes.size()) {
      int processed = 1;
      int32_t code = 0;
      double w0 = 0, w1 = 0, ox = 0, oy = 0;
      const std::string* glyphName = &name;
      if (simple) {
        const TGlyphInfo& g = SimpleGlyph(font, ABytes, p);
        code = g.Code;
        w0 = g.W0;
        w1 = g.W1;
        glyphName = &g.Name;
      } else {
        font->GetNextChar(ABytes, p, processed, code, name, w0, w1, ox, oy);
        if (processed < 1) processed = 1;
      }
      const auto b0 = static_cast<uint8_t>(ABytes[p]);
      if (rawCodes) code = RawCode(ABytes, p, processed);
      // A simple font's code without a Unicode value is drawn by its byte,
      // unless a Type 1 glyph name stands for it (a name the program lacks
      // draws nothing).
      if (simple && code == 0 && (glyphName->empty() || font->GetFontType() == TrueType)) code = b0;
      // The single-byte code 32 takes the word spacing, whatever the font.
      const bool space = processed == 1 && b0 == 32;
      p += static_cast<size_t>(processed);
      // The font answers advances per unit of font size. Every code
      // advances, also one that maps to .notdef (CID 0) or draws nothing.
      const double size = FState->FontSize();
      const double extra = FState->CharSpace() + (space ? FState->WordSpace() : 0);
      double dx = 0, dy = 0;
      if (!vertical) {
        FState->SetCurCharW(w0 * size);
        dx = (w0 * size + extra) * FState->HorizScaling();
      } else {
        // Vertical writing: the advance (negative, down the page) plus the
        // spacing; the glyph hangs from its position vector.
        FState->SetCurCharW(w1 * size);
        dy = w1 * size + extra;
      }
      FExportDev->DrawChar(FState, FState->CurX() + ox * size * FState->HorizScaling(), FState->CurY() + oy * size,
                           dx, dy, code, *glyphName);
      FState->Shift(dx, dy);
    }
  } else {
    FExportDev->RawTextOut(FState, FState->CurX(), FState->CurY(), ABytes);
  }
  if (drawChar) FExportDev->EndString(FState);
  FIsCapitalTJ = false;
}

const TvnPDContentStream::TGlyphInfo& TvnPDContentStream::SimpleGlyph(TvnPDFont* AFont, const std::string& ABytes,
                                                                      size_t APos) {
  if (!FGlyphCache) FGlyphCache = std::make_unique<TGlyphCache>();
  TGlyphCache& cache = *FGlyphCache;
  if (cache.Font != AFont) {
    cache.Font = AFont;
    cache.Filled.fill(false);
  }
  const auto b = static_cast<uint8_t>(ABytes[APos]);
  TGlyphInfo& g = cache.Glyphs[b];
  if (!cache.Filled[b]) {
    int processed = 1;
    double ox = 0, oy = 0;
    AFont->GetNextChar(ABytes, APos, processed, g.Code, g.Name, g.W0, g.W1, ox, oy);
    if (AFont->GetFontType() == Type3) {
      // Type 3 widths are in glyph space.
      const TvnPDMatrix* fm = AFont->GetFontMatrix();
      g.W0 *= fm ? fm->M11() : 0.001;
      g.W1 *= fm ? fm->M22() : 0.001;
    }
    cache.Filled[b] = true;
  }
  return g;
}

void TvnPDContentStream::SetupGlyphSpace(TvnPDFont* AFont) {
  // Glyph space to user space: font matrix, size and scaling, glyph
  // origin (with the rise), text matrix, then the CTM.
  ApplyCTM(FState->TextMatrix());
  ApplyCTM(TvnPDMatrix(1, 0, 0, 1, FState->CurX(), FState->CurY() + FState->Rise()));
  ApplyCTM(TvnPDMatrix(FState->FontSize() * FState->HorizScaling(), 0, 0, FState->FontSize(), 0, 0));
  const TvnPDMatrix* fm = AFont->GetFontMatrix();
  ApplyCTM(fm ? *fm : TvnPDMatrix(0.001, 0, 0, 0.001, 0, 0));
}

void TvnPDContentStream::ShowType3String(const std::string& ABytes) {
  TvnPDFont* font = FState->Font();
  const TvnPDMatrix* fm = font->GetFontMatrix();
  const double toText = fm ? fm->M11() : 0.001;
  std::string name;
  // Invisible text (render mode 3, or 7 with nothing to clip to) runs no
  // glyph procedures; the glyphs still advance.
  const int mode = int(FState->Render());
  const bool invisible = mode == 3 || mode == 7;
  for (size_t p = 0; p < ABytes.size(); ++p) {
    const int code = static_cast<uint8_t>(ABytes[p]);
    // A code without a glyph procedure (often the space) draws nothing
    // but still advances by its width.
    if (TvnPDContentStream* glyph = invisible ? nullptr : FindType3Glyph(font, code)) {
      SaveState();
      SetupGlyphSpace(font);
      std::unique_ptr<TvnPDState> copy = FState->Copy();
      // The glyph's state goes however the glyph ends; a device error met
      // while restoring is the page's, never one that leaves a destructor.
      struct TRestore {
        TvnPDContentStream* S;
        ~TRestore() {
          try {
            S->RestoreState();
          } catch (const std::exception& e) {
            if (S->FExportDev) S->FExportDev->NoteDrawingError(e.what());
          }
        }
      } restore{this};
      glyph->SetIsNestedCall(true);
      glyph->DispalyObject(FExportDev, copy.get(), Type3Resources(font));
    }
    int processed = 1;
    int32_t c = 0;
    double w0 = 0, w1 = 0, ox = 0, oy = 0;
    font->GetNextChar(ABytes, p, processed, c, name, w0, w1, ox, oy);
    // Type 3 widths are in glyph space: the font matrix takes them to
    // text space.
    const double w = w0 * toText * FState->FontSize();
    FState->SetCurCharW(w);
    const double dx = (w + FState->CharSpace() + (code == 32 ? FState->WordSpace() : 0)) * FState->HorizScaling();
    FState->Shift(dx, 0);
  }
}

TvnPDResource* TvnPDContentStream::Type3Resources(TvnPDFont* AFont) {
  auto it = FType3Resources.find(AFont);
  if (it != FType3Resources.end()) return it->second.get();
  TvnPDResource* result = nullptr;
  if (TvnPDDictionary* d = AFont->GetResourcesDict()) {
    auto r = std::make_unique<TvnPDResource>(FParentDoc, AFont, d);
    result = r.get();
    FType3Resources.emplace(AFont, std::move(r));
  } else {
    // A Type 3 font without resources uses those of the content it is
    // shown in.
    result = FPageResource;
  }
  return result;
}

TvnPDContentStream* TvnPDContentStream::FindType3Glyph(TvnPDFont* AFont, int ACode) {
  const TvnPDBaseObject* base = AFont->BaseObject();
  if (!base || !base->IsDict()) return nullptr;
  const auto* fontDict = static_cast<const TvnPDDictionary*>(base);
  // The glyph name of the code: the Differences of the font's encoding.
  const TvnPDBaseObject* enc = fontDict->LookUp("Encoding");
  const TvnPDBaseObject* diffs = enc && enc->IsDict() ? static_cast<const TvnPDDictionary*>(enc)->LookUp("Differences") : nullptr;
  if (!diffs || !diffs->IsArray()) return nullptr;
  const auto* array = static_cast<const TvnPDArray*>(diffs);
  const std::string* glyphName = nullptr;
  int64_t next = -1;
  for (size_t i = 0; i < array->GetLength(); ++i) {
    const TvnPDBaseObject* e = array->Get(i);
    if (!e) continue;
    if (e->IsInteger()) {
      next = static_cast<const TvnPDInteger*>(e)->GetValue();
    } else if (e->IsName() && next >= 0) {
      if (next == ACode) glyphName = &static_cast<const TvnPDName*>(e)->GetValue();
      ++next;
    }
  }
  if (!glyphName) return nullptr;
  const TvnPDBaseObject* procs = fontDict->LookUp("CharProcs");
  if (!procs || !procs->IsDict()) return nullptr;
  TvnPDBaseObject* proc = static_cast<const TvnPDDictionary*>(procs)->LookUp(*glyphName);
  if (!proc || !proc->IsStream()) return nullptr;
  auto it = FType3Glyphs.find(proc);
  if (it != FType3Glyphs.end()) return it->second.get();
  auto glyph = std::make_unique<TvnPDContentStream>(FParentDoc, FParentElement, proc);
  TvnPDContentStream* result = glyph.get();
  FType3Glyphs.emplace(proc, std::move(glyph));
  return result;
}

void TvnPDContentStream::OpXObject(int) {
  if (!FPageResource || !FExportDev) return;
  TvnPDXObject* x = FPageResource->LookUpXObject(FArgs[0].Text);
  if (!x) return;
  if (x->IsImage()) {
    // A stencil mask shows the fill, which may be a tiling pattern.
    if (static_cast<TvnPDImage*>(x)->GetImageMask()) PrepareFillPaint();
    FExportDev->DrawImage(FState, static_cast<TvnPDImage*>(x));
  } else if (x->IsForm()) {
    // A form already running further up would paint itself forever.
    if (vnContentRun::InProgress(*FRun, x->BaseObject())) return;
    PaintForm(FExportDev, FState, static_cast<TvnPDForm*>(x));
  }
}

void TvnPDContentStream::OpShading(int) {
  if (!FPageResource) return;
  TvnPDShadingPattern* shading = FPageResource->LookUpShading(FArgs[0].Text);
  if (FExportDev && FExportDev->UseGroupPrimitives()) {
    FState->SetFillPattern(shading);
    if (shading) FExportDev->PaintShading(FState, DescribeShading(shading));
    return;
  }
  if (FExportDev) FExportDev->ProcessShadingPattern(FState, shading, &FState->CTM(), false);
  FState->SetFillPattern(shading);
  if (FExportDev) FExportDev->DoPathShade(FState);
}

void TvnPDContentStream::OpBeginCompat(int) { ++FIgnoreUndef; }

void TvnPDContentStream::OpEndCompat(int) {
  if (FIgnoreUndef > 0) --FIgnoreUndef;
}

void TvnPDContentStream::OpInlineImage(int) {
  std::unique_ptr<TvnPDImage> image = vnInlineImage::Read(*FLexer, FParentDoc, FPageResource);
  if (!image || !FExportDev) return;
  if (image->GetImageMask()) PrepareFillPaint();
  FExportDev->DrawImage(FState, image.get());
}
