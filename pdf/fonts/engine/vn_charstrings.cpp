/*
 * Turns Type 1 and Type 2 charstrings into path commands and coordinates in font units, then
 * scales them into drawing data. GetTwoArrLists is the entry point: it sets the output list, skips
 * the LenIV prefix and calls InterpretCharString, which resets the per-glyph state and hands the
 * bytes to Run. Run decodes numbers onto FStack and dispatches operators to Type1Operator or
 * Type2Operator, depending on FContext.Type2. Subroutine calls and accented characters re-enter
 * Run or InterpretCharString, and the depth and byte limits stop runaway nesting by raising
 * EFontFormatError. GetGraphicsPath later converts the collected list to sized, y-negated drawing
 * commands.
 */
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/fonts/engine/vn_charstrings.h"

#include <cmath>

#include "pdf/fonts/limits.h"

namespace {

// Every structural problem in a charstring ends here, so callers see a single exception type
// carrying the "Charstring: " prefix.
[[noreturn]] void Damaged(const std::string& AWhat) { throw EFontFormatError("Charstring: " + AWhat); }

// The bias added to a Type 2 subroutine number depends on the size of the INDEX. With 100
// subroutines the bias is 107, so operand -107 selects subroutine 0; with 2000 subroutines the
// bias is 1131.
int32_t SubrBias(int32_t ACount) {
  if (ACount < 1240) return 107;
  if (ACount < 33900) return 1131;
  return 32768;
}

}  // namespace

// Each plain byte is the cipher byte XOR the high byte of the running key r. r then advances from
// the cipher byte, not the plain byte, so the data must be decoded in order from its first byte.
// The output has the same length as the input.
Bytes TvnType1Glyphs::Decrypt(const uint8_t* AData, size_t ALength, uint16_t AKey) {
  Bytes out(ALength);
  uint32_t r = AKey;
  for (size_t i = 0; i < ALength; ++i) {
    uint8_t c = AData[i];
    out[i] = static_cast<uint8_t>(c ^ (r >> 8));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return out;
}

// FOut is only valid for the duration of this call; it is cleared again before returning.
int32_t TvnType1Glyphs::GetTwoArrLists(TvnPathList& AOut, const Bytes& ACharString) {
  FOut = &AOut;
  // A Type 1 charstring starts with LenIV bytes that are skipped. Type 2 data and a negative LenIV
  // skip nothing, and a charstring no longer than the skip draws nothing.
  size_t skip = FContext.Type2 || FContext.LenIV < 0 ? 0 : static_cast<size_t>(FContext.LenIV);
  if (ACharString.size() > skip) InterpretCharString(ACharString.data() + skip, ACharString.size() - skip, 0);
  // hsbw and sbw always emit a MoveTo, so any Type 1 glyph that reached hsbw ends with a closing
  // command here.
  if (!AOut.Commands.empty()) AOut.Commands.push_back(pcClosePath);
  FOut = nullptr;
  return static_cast<int32_t>(AOut.Commands.size());
}

void TvnType1Glyphs::InterpretCharString(const uint8_t* AData, size_t ALength, int32_t ASeacDepth) {
  FStack.clear();
  FPSStack.clear();
  // Type 2 has no hsbw, so drawing is allowed from the start; Type 1 drawing waits until hsbw or
  // sbw has run.
  FHsbwSeen = FContext.Type2;
  FFirstOperator = true;
  FHintCount = 0;
  FFlex = false;
  FFlexPts.clear();
  FEnded = false;
  Run(AData, ALength, 0, ASeacDepth);
}

void TvnType1Glyphs::Push(double AValue) {
  // The cap depends on the charstring type. Reaching it raises an error instead of letting the
  // stack grow.
  int32_t cap = FContext.Type2 ? kMaxType2Stack : kMaxType1Stack;
  if (static_cast<int32_t>(FStack.size()) >= cap) Damaged("operand stack overflow");
  FStack.push_back(AValue);
}

void TvnType1Glyphs::Emit(TvnPathCommand ACommand, std::initializer_list<double> ACoords) {
  FOut->Commands.push_back(ACommand);
  FOut->Coords.insert(FOut->Coords.end(), ACoords);
}

void TvnType1Glyphs::MoveTo(double AX, double AY) {
  FX = AX;
  FY = AY;
  // While Type 1 flex is active, each point costs two entries, so the limit is counted in
  // coordinates.
  if (FFlex) {
    // Type 1 flex: the points are collected, not drawn.
    if (static_cast<int32_t>(FFlexPts.size()) >= 2 * kMaxFlexPoints) Damaged("too many flex points");
    FFlexPts.push_back(FX);
    FFlexPts.push_back(FY);
    return;
  }
  Emit(pcMoveTo, {FX, FY});
  // The figure's start is remembered so that Type 1 closepath can draw back to it.
  FStartX = FX;
  FStartY = FY;
  FOpenFigure = true;
}

void TvnType1Glyphs::LineTo(double AX, double AY) {
  FX = AX;
  FY = AY;
  Emit(pcLineTo, {FX, FY});
}

void TvnType1Glyphs::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  Emit(pcCurveTo, {AX1, AY1, AX2, AY2, AX3, AY3});
  FX = AX3;
  FY = AY3;
}

size_t TvnType1Glyphs::GetNumber(const uint8_t* AData, size_t ALength, size_t APos, double& AValue) const {
  auto need = [&](size_t n) {
    if (APos + n > ALength) Damaged("number runs past the end");
  };
  const int32_t b0 = AData[APos];
  // Byte 28 has to be tested before the single-byte range. Otherwise it would be read as 28 - 139
  // = -111 instead of as a signed 16-bit value from the next two bytes.
  if (b0 == 28) {
    need(3);
    AValue = static_cast<int16_t>((AData[APos + 1] << 8) | AData[APos + 2]);
    return APos + 3;
  }
  // For example, byte 139 gives 0 and byte 32 gives -107.
  if (b0 <= 246) {
    AValue = b0 - 139;
    return APos + 1;
  }
  // For example, bytes 247,0 give 108 and bytes 250,255 give 1131.
  if (b0 <= 250) {
    need(2);
    AValue = (b0 - 247) * 256 + AData[APos + 1] + 108;
    return APos + 2;
  }
  // This range mirrors the one above: bytes 251,0 give -108.
  if (b0 <= 254) {
    need(2);
    AValue = -(b0 - 251) * 256 - AData[APos + 1] - 108;
    return APos + 2;
  }
  need(5);
  const int32_t raw = static_cast<int32_t>((uint32_t(AData[APos + 1]) << 24) | (uint32_t(AData[APos + 2]) << 16) |
                                           (uint32_t(AData[APos + 3]) << 8) | uint32_t(AData[APos + 4]));
  // 32-bit integer in Type 1, 16.16 fixed point in Type 2.
  AValue = FContext.Type2 ? raw / 65536.0 : raw;
  return APos + 5;
}

void TvnType1Glyphs::Run(const uint8_t* AData, size_t ALength, int32_t ADepth, int32_t ASeacDepth) {
  size_t pos = 0;
  // FEnded is set by endchar or an accent, and it stops this level as well as every enclosing
  // subroutine level.
  while (pos < ALength && !FEnded) {
    int32_t b0 = AData[pos];
    // Bytes from 32 upward, and 28, start numbers; the remaining bytes below 32 are operators.
    if (b0 >= 32 || b0 == 28) {
      double v = 0;
      pos = GetNumber(AData, ALength, pos, v);
      Push(v);
      continue;
    }
    ++pos;
    int32_t op = b0;
    if (b0 == 12) {
      if (pos >= ALength) Damaged("escaped operator runs past the end");
      // Escaped operators are numbered 1200 plus their second byte, so 12 12 (div) becomes 1212.
      op = 1200 + AData[pos++];
    }
    // Subroutine return ends only this Run level, and the caller's loop continues after its call.
    if (op == 11) return;  // return from a subroutine
    if (FContext.Type2)
      Type2Operator(op, AData, ALength, pos, ADepth, ASeacDepth);
    else
      Type1Operator(op, AData, ALength, pos, ADepth, ASeacDepth);
  }
}

void TvnType1Glyphs::CallSubr(const TvnCFFIndex* AIndex, int32_t ADepth, int32_t ASeacDepth) {
  // The subroutine number is popped before the depth check, so the remaining operands stay on the
  // stack for the subroutine to use.
  if (FStack.empty()) Damaged("subroutine call without a number");
  double n = FStack.back();
  FStack.pop_back();
  if (ADepth + 1 > kMaxSubrDepth) Damaged("subroutines nested too deeply");
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (FContext.Type2) {
    if (!AIndex) return;
    double k = std::trunc(n) + SubrBias(AIndex->Count());
    // An index outside the INDEX is ignored rather than treated as damage, and the glyph keeps
    // drawing.
    if (k < 0 || k >= AIndex->Count()) return;
    data = AIndex->Data(static_cast<int32_t>(k), length);
  } else {
    if (!FContext.Subrs || !(n >= 0) || n >= static_cast<double>(FContext.Subrs->size())) return;
    const Bytes& s = (*FContext.Subrs)[static_cast<size_t>(n)];
    size_t skip = FContext.LenIV < 0 ? 0 : static_cast<size_t>(FContext.LenIV);
    if (s.size() <= skip) return;
    data = s.data() + skip;
    length = s.size() - skip;
  }
  if (!data) return;
  // The bytes of all subroutine runs are summed, which bounds the total work even when every call
  // stays shallow.
  FSplicedBytes += static_cast<int64_t>(length);
  if (FSplicedBytes > kMaxCharStringSpliceBytes) Damaged("subroutines run too long");
  Run(data, length, ADepth + 1, ASeacDepth);
}

void TvnType1Glyphs::Accent(double ABaseX, double ABaseY, double AAccentX, double AAccentY, int32_t ABase,
                            int32_t AAccent, int32_t ASeacDepth) {
  if (ASeacDepth + 1 > kMaxSeacDepth) Damaged("accented character inside an accented character");
  if (!FContext.FindStandardGlyph) Damaged("accented character without components");
  if (ABase < 0 || ABase > 255 || AAccent < 0 || AAccent > 255) Damaged("accent component code out of range");
  // Each component may bring its own local subroutines. The caller's are restored once both
  // components are drawn.
  const TvnCFFIndex* savedLocal = FContext.LocalSubrs;
  const TvnCFFIndex* baseLocal = nullptr;
  const TvnCFFIndex* accentLocal = nullptr;
  Bytes baseBytes, accentBytes;
  if (!FContext.FindStandardGlyph(ABase, baseBytes, &baseLocal) ||
      !FContext.FindStandardGlyph(AAccent, accentBytes, &accentLocal))
    Damaged("accent component not in the font");
  const Bytes* base = &baseBytes;
  const Bytes* accent = &accentBytes;
  size_t skip = FContext.Type2 || FContext.LenIV < 0 ? 0 : static_cast<size_t>(FContext.LenIV);
  auto component = [&](const Bytes* ABytes, const TvnCFFIndex* ALocal, double AX, double AY) {
    // Both components are drawn from their own origin, which hsbw and the moves add to, and FX and
    // FY start there too.
    FOriginX = FX = AX;
    FOriginY = FY = AY;
    if (FContext.Type2) FContext.LocalSubrs = ALocal;
    if (ABytes->size() > skip) InterpretCharString(ABytes->data() + skip, ABytes->size() - skip, ASeacDepth + 1);
  };
  component(base, baseLocal, ABaseX, ABaseY);
  component(accent, accentLocal, AAccentX, AAccentY);
  FContext.LocalSubrs = savedLocal;
  FOriginX = FOriginY = 0;
  // The composite replaces the rest of the outer charstring, so Run stops once the accent returns.
  FEnded = true;
}

bool TvnType1Glyphs::TakeWidth(size_t AEvenCount) {
  // Type 2: the first stack-clearing operator may carry the advance width
  // in front of its operands.
  bool had = false;
  // For example, rmoveto with 3 operands has AEvenCount 2, so the first value is the width and is
  // dropped. With 2 operands nothing is dropped.
  if (FFirstOperator && FStack.size() > AEvenCount) {
    FStack.erase(FStack.begin());
    had = true;
  }
  FFirstOperator = false;
  return had;
}

void TvnType1Glyphs::Type1Operator(int32_t AOp, const uint8_t*, size_t, size_t&, int32_t ADepth,
                                   int32_t ASeacDepth) {
  auto& s = FStack;
  // Missing operands read as 0 instead of failing.
  auto arg = [&](size_t i) { return i < s.size() ? s[i] : 0.0; };
  // Until hsbw or sbw has run, drawing is not honoured; subroutine calls
  // and arithmetic are (some fonts keep the whole glyph, hsbw included, in
  // a subroutine).
  if (!FHsbwSeen && AOp != 13 && AOp != 1207 && AOp != 10 && AOp != 1212 && AOp != 1216 && AOp != 1217) return;
  switch (AOp) {
    case 13:  // hsbw
      FSideBearingX = arg(0);
      FX = FOriginX + arg(0);
      FY = FOriginY;
      FHsbwSeen = true;
      Emit(pcMoveTo, {FX, FY});
      break;
    case 1207:  // sbw
      FSideBearingX = arg(0);
      FX = FOriginX + arg(0);
      FY = FOriginY + arg(1);
      FHsbwSeen = true;
      Emit(pcMoveTo, {FX, FY});
      break;
    case 21:  // rmoveto
      MoveTo(FX + arg(0), FY + arg(1));
      break;
    case 22:  // hmoveto
      MoveTo(FX + arg(0), FY);
      break;
    case 4:  // vmoveto
      MoveTo(FX, FY + arg(0));
      break;
    case 5:
      LineTo(FX + arg(0), FY + arg(1));
      break;
    case 6:
      LineTo(FX + arg(0), FY);
      break;
    case 7:
      LineTo(FX, FY + arg(0));
      break;
    case 8: {
      double x1 = FX + arg(0), y1 = FY + arg(1), x2 = x1 + arg(2), y2 = y1 + arg(3);
      CurveTo(x1, y1, x2, y2, x2 + arg(4), y2 + arg(5));
      break;
    }
    case 30: {  // vhcurveto
      double x1 = FX, y1 = FY + arg(0), x2 = x1 + arg(1), y2 = y1 + arg(2);
      CurveTo(x1, y1, x2, y2, x2 + arg(3), y2);
      break;
    }
    case 31: {  // hvcurveto
      double x1 = FX + arg(0), y1 = FY, x2 = x1 + arg(1), y2 = y1 + arg(2);
      CurveTo(x1, y1, x2, y2, x2, y2 + arg(3));
      break;
    }
    case 9:  // closepath: the current point stays where the figure ended
      if (FOpenFigure && (FX != FStartX || FY != FStartY)) Emit(pcLineTo, {FStartX, FStartY});
      FOpenFigure = false;
      break;
    case 10:  // callsubr
      CallSubr(nullptr, ADepth, ASeacDepth);
      return;  // the subroutine works on the stack as it stands
    case 14:  // endchar
      FEnded = true;
      break;
    case 1206: {  // seac: asb adx ady bchar achar
      if (s.size() < 5) Damaged("seac needs five operands");
      double asb = s[0], adx = s[1], ady = s[2];
      // Component codes are clamped and rounded; Accent then rejects anything outside 0..255.
      int32_t bchar = static_cast<int32_t>(std::lround(vnGraphicsMath::Clamp(s[3], -1, 65535)));
      int32_t achar = static_cast<int32_t>(std::lround(vnGraphicsMath::Clamp(s[4], -1, 65535)));
      s.clear();
      // The accent is placed relative to the base's side bearing. With sidebearing 20, adx 300 and
      // asb 50, its origin is 270 units right of the glyph origin.
      double accentX = FOriginX + FSideBearingX + adx - asb;
      Accent(FOriginX, FOriginY, accentX, FOriginY + ady, bchar, achar, ASeacDepth);
      break;
    }
    case 1212: {  // div
      if (s.size() >= 2) {
        double b = s.back();
        s.pop_back();
        s.back() = b == 0 ? 0 : s.back() / b;
      }
      return;
    }
    case 1216: {  // callothersubr: args... n othersubr#
      if (s.size() < 2) Damaged("callothersubr needs two operands");
      int32_t which = static_cast<int32_t>(vnGraphicsMath::Clamp(s.back(), -1, 65535));
      s.pop_back();
      double nd = s.back();
      s.pop_back();
      // The count must be a non-negative number no larger than the operands left below it.
      if (!(nd >= 0) || nd > static_cast<double>(s.size())) Damaged("callothersubr argument count");
      size_t n = static_cast<size_t>(nd);
      std::vector<double> args(s.end() - static_cast<std::ptrdiff_t>(n), s.end());
      s.resize(s.size() - n);
      FPSStack.clear();
      // Othersubr 1 starts collecting flex points. Othersubr 0 then turns the 14 collected
      // coordinates (7 points) into two curves, leaving out the first point.
      if (which == 1) {
        FFlex = true;
        FFlexPts.clear();
      } else if (which == 0 && FFlex) {
        if (FFlexPts.size() == 14) {
          FFlex = false;
          const auto& p = FFlexPts;
          CurveTo(p[2], p[3], p[4], p[5], p[6], p[7]);
          CurveTo(p[8], p[9], p[10], p[11], p[12], p[13]);
          FFlexPts.clear();
        }
        // pop takes from the back, so the first pop gives FX and the second gives FY. The
        // setcurrentpoint that follows then finds x in s[0] and y in s[1].
        FPSStack = {FY, FX};
      } else if (which != 2) {
        // Results come back in reverse order through pop.
        FPSStack = args;
      }
      return;
    }
    case 1217:  // pop
      if (!FPSStack.empty()) {
        Push(FPSStack.back());
        FPSStack.pop_back();
      }
      return;
    case 1233:  // setcurrentpoint
      if (s.size() >= 2) {
        // Only the current point moves; nothing is drawn.
        FX = s[0];
        FY = s[1];
      }
      break;
    default:  // stems, dotsection and what is not known: hints only
      break;
  }
  s.clear();
}

void TvnType1Glyphs::Type2Operator(int32_t AOp, const uint8_t* AData, size_t ALength, size_t& APos, int32_t ADepth,
                                   int32_t ASeacDepth) {
  auto& s = FStack;
  size_t n = s.size();
  switch (AOp) {
    case 1:
    case 3:
    case 18:
    case 23:  // stems
      // An odd count means the width comes first. With 5 operands, TakeWidth(4) drops one value,
      // leaving 2 stems.
      TakeWidth(n & ~size_t(1));
      FHintCount += static_cast<int32_t>(s.size() / 2);
      break;
    case 19:
    case 20: {  // hintmask, cntrmask: operands are an implied vstem
      if (!s.empty()) {
        TakeWidth(n & ~size_t(1));
        FHintCount += static_cast<int32_t>(s.size() / 2);
      }
      // A mask ends the chance of a width even when it had no operands.
      FFirstOperator = false;
      // The mask has one bit per hint, rounded up to whole bytes. For example, 10 hints skip 2
      // bytes of mask data that follows the operator.
      size_t bytes = (static_cast<size_t>(FHintCount) + 7) / 8;
      if (APos + bytes > ALength) Damaged("hint mask runs past the end");
      APos += bytes;
      break;
    }
    case 21:
      TakeWidth(2);
      if (s.size() < 2) Damaged("rmoveto needs two operands");
      MoveTo(FX + s[0], FY + s[1]);
      break;
    case 22:
      TakeWidth(1);
      if (s.empty()) Damaged("hmoveto needs an operand");
      MoveTo(FX + s[0], FY);
      break;
    case 4:
      TakeWidth(1);
      if (s.empty()) Damaged("vmoveto needs an operand");
      MoveTo(FX, FY + s[0]);
      break;
    case 5:
      // Pairs are taken while two values remain, and a trailing odd value is ignored.
      for (size_t i = 0; i + 1 < n; i += 2) LineTo(FX + s[i], FY + s[i + 1]);
      break;
    case 6:
    case 7: {
      bool horizontal = AOp == 6;
      // The direction alternates with each operand. For example, hlineto with 3 operands draws
      // horizontal, vertical, horizontal.
      for (size_t i = 0; i < n; ++i, horizontal = !horizontal)
        horizontal ? LineTo(FX + s[i], FY) : LineTo(FX, FY + s[i]);
      break;
    }
    case 8:
    case 24:
    case 25: {  // rrcurveto, rcurveline, rlinecurve
      size_t i = 0;
      auto curve = [&] {
        double x1 = FX + s[i], y1 = FY + s[i + 1], x2 = x1 + s[i + 2], y2 = y1 + s[i + 3];
        CurveTo(x1, y1, x2, y2, x2 + s[i + 4], y2 + s[i + 5]);
        i += 6;
      };
      if (AOp == 25) {
        // rlinecurve draws lines while at least 8 values remain, so the last 6 are left for the
        // closing curve.
        for (; i + 8 <= n; i += 2) LineTo(FX + s[i], FY + s[i + 1]);
        if (i + 6 <= n) curve();
      } else {
        size_t keep = AOp == 24 ? 2 : 0;
        while (i + 6 + keep <= n) curve();
        if (AOp == 24 && i + 2 <= n) LineTo(FX + s[i], FY + s[i + 1]);
      }
      break;
    }
    case 26:
    case 27: {  // vvcurveto, hhcurveto
      size_t i = 0;
      double extra = 0;
      // An odd count supplies one extra delta that applies only to the first curve and is cleared
      // after it.
      if (n % 2 == 1) extra = s[i++];
      for (; i + 4 <= n; i += 4) {
        double x1, y1;
        if (AOp == 26) {
          x1 = FX + extra;
          y1 = FY + s[i];
        } else {
          x1 = FX + s[i];
          y1 = FY + extra;
        }
        double x2 = x1 + s[i + 1], y2 = y1 + s[i + 2];
        if (AOp == 26)
          CurveTo(x1, y1, x2, y2, x2, y2 + s[i + 3]);
        else
          CurveTo(x1, y1, x2, y2, x2 + s[i + 3], y2);
        extra = 0;
      }
      break;
    }
    case 30:
    case 31: {  // vhcurveto, hvcurveto
      bool vertical = AOp == 30;
      for (size_t i = 0; i + 4 <= n; vertical = !vertical) {
        // When exactly 5 values remain, the fifth gives the last point's other coordinate;
        // otherwise that coordinate stays unchanged.
        bool last = n - i == 5;
        double x1, y1, x2, y2, x3, y3;
        if (vertical) {
          x1 = FX;
          y1 = FY + s[i];
          x2 = x1 + s[i + 1];
          y2 = y1 + s[i + 2];
          x3 = x2 + s[i + 3];
          y3 = y2 + (last ? s[i + 4] : 0);
        } else {
          x1 = FX + s[i];
          y1 = FY;
          x2 = x1 + s[i + 1];
          y2 = y1 + s[i + 2];
          y3 = y2 + s[i + 3];
          x3 = x2 + (last ? s[i + 4] : 0);
        }
        CurveTo(x1, y1, x2, y2, x3, y3);
        i += last ? 5 : 4;
      }
      break;
    }
    case 10:
      CallSubr(FContext.LocalSubrs, ADepth, ASeacDepth);
      return;
    case 29:
      CallSubr(FContext.GlobalSubrs, ADepth, ASeacDepth);
      return;
    case 14: {  // endchar, possibly with an accented character
      // A count of 1 or 5 at the first operator means a width is in front. For example, 5 values
      // are reduced to the 4 operands of an accented character.
      if (FFirstOperator && (n == 1 || n == 5)) s.erase(s.begin());
      FFirstOperator = false;
      if (s.size() >= 4) {
        double adx = s[0], ady = s[1];
        int32_t bchar = static_cast<int32_t>(std::lround(vnGraphicsMath::Clamp(s[2], -1, 65535)));
        int32_t achar = static_cast<int32_t>(std::lround(vnGraphicsMath::Clamp(s[3], -1, 65535)));
        s.clear();
        Accent(FOriginX, FOriginY, FOriginX + adx, FOriginY + ady, bchar, achar, ASeacDepth);
      }
      FEnded = true;
      break;
    }
    case 1235: {  // flex
      if (n < 12) Damaged("flex needs 12 operands");
      double x1 = FX + s[0], y1 = FY + s[1], x2 = x1 + s[2], y2 = y1 + s[3], x3 = x2 + s[4], y3 = y2 + s[5];
      CurveTo(x1, y1, x2, y2, x3, y3);
      double x4 = x3 + s[6], y4 = y3 + s[7], x5 = x4 + s[8], y5 = y4 + s[9];
      CurveTo(x4, y4, x5, y5, x5 + s[10], y5 + s[11]);
      break;
    }
    case 1234: {  // hflex
      if (n < 7) Damaged("hflex needs 7 operands");
      double y0 = FY;
      double x1 = FX + s[0], x2 = x1 + s[1], y2 = y0 + s[2], x3 = x2 + s[3];
      CurveTo(x1, y0, x2, y2, x3, y2);
      double x4 = x3 + s[4], x5 = x4 + s[5];
      CurveTo(x4, y2, x5, y0, x5 + s[6], y0);
      break;
    }
    case 1236: {  // hflex1
      if (n < 9) Damaged("hflex1 needs 9 operands");
      double y0 = FY;
      double x1 = FX + s[0], y1 = y0 + s[1], x2 = x1 + s[2], y2 = y1 + s[3], x3 = x2 + s[4];
      CurveTo(x1, y1, x2, y2, x3, y2);
      double x4 = x3 + s[5], x5 = x4 + s[6], y5 = y2 + s[7];
      CurveTo(x4, y2, x5, y5, x5 + s[8], y0);
      break;
    }
    case 1237: {  // flex1
      if (n < 11) Damaged("flex1 needs 11 operands");
      // dx and dy sum the first five deltas, which decides which coordinate of the last point
      // returns to its start. For example, dx 100 and dy 10 put the end at y0 and add s[10] to x.
      double x0 = FX, y0 = FY, dx = 0, dy = 0;
      for (int k = 0; k < 10; k += 2) {
        dx += s[k];
        dy += s[k + 1];
      }
      double x1 = x0 + s[0], y1 = y0 + s[1], x2 = x1 + s[2], y2 = y1 + s[3], x3 = x2 + s[4], y3 = y2 + s[5];
      CurveTo(x1, y1, x2, y2, x3, y3);
      double x4 = x3 + s[6], y4 = y3 + s[7], x5 = x4 + s[8], y5 = y4 + s[9];
      if (std::abs(dx) > std::abs(dy))
        CurveTo(x4, y4, x5, y5, x5 + s[10], y0);
      else
        CurveTo(x4, y4, x5, y5, x0, y5 + s[10]);
      break;
    }
    case 1212: {  // div
      if (n >= 2) {
        double b = s.back();
        s.pop_back();
        // Division by zero yields 0. The result stays on the stack for the next operator.
        s.back() = b == 0 ? 0 : s.back() / b;
      }
      return;
    }
    default:  // reserved and arithmetic/storage operators: stack cleared
      break;
  }
  s.clear();
}

std::unique_ptr<TvnGlyphDrawingData> TvnType1Glyphs::GetGraphicsPath(const TvnPathList& AList, float ASize,
                                                                     float AUnitsPerEm) {
  auto out = std::make_unique<TvnGlyphDrawingData>();
  // A units-per-em of zero or less is treated as 1 so that scaling never divides by zero.
  double size = ASize, upem = AUnitsPerEm > 0 ? AUnitsPerEm : 1;
  const auto& c = AList.Coords;
  size_t k = 0;
  double cx = 0, cy = 0, sx = 0, sy = 0;
  auto X = [&](size_t i) { return c[i] * size / upem; };
  // Y is negated, so upward font coordinates point downward. Coordinate 500 at size 12 and 1000
  // units per em gives 6 for X and -6 for Y.
  auto Y = [&](size_t i) { return -c[i] * size / upem; };
  for (TvnPathCommand cmd : AList.Commands) {
    switch (cmd) {
      case pcMoveTo:
        // If the coordinates run out, the commands converted so far are returned.
        if (k + 2 > c.size()) return out;
        cx = sx = X(k);
        cy = sy = Y(k + 1);
        out->Add(otMoveTo, {cx, cy});
        k += 2;
        break;
      case pcLineTo:
        if (k + 2 > c.size()) return out;
        // Each segment records its start point as well as its end, which is why cx and cy are
        // tracked.
        out->Add(otLineTo, {cx, cy, X(k), Y(k + 1)});
        cx = X(k);
        cy = Y(k + 1);
        k += 2;
        break;
      case pcCurveTo:
        if (k + 6 > c.size()) return out;
        out->Add(otCurveTo, {cx, cy, X(k), Y(k + 1), X(k + 2), Y(k + 3), X(k + 4), Y(k + 5)});
        cx = X(k + 4);
        cy = Y(k + 5);
        k += 6;
        break;
      case pcClosePath:
        // A close records both the current point and the figure's start, so the caller can draw
        // the closing line.
        out->Add(otClosePath, {cx, cy, sx, sy});
        break;
    }
  }
  return out;
}
