#pragma once

#include <cstdint>
#include <string>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_writing_mode.h"

// Settings and formats of the content writer (the writing half of
// TvnPDContentStream).

enum TvnPenJoinStyle { pjsNone, pjsBevel, pjsMiter, pjsRound };
enum TvnPenCapStyle { pcsNone, pcsRound, pcsSquare, pcsFlat };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// What InsertImage reads (always a BMP file) and how it codes the samples.
enum TvnOutFormat { ofBMP, ofPPM, ofPBM, ofJPEG };
enum TvnImageOutFormat { iofBMP, iofCCITT3, iofCCITT4 };

namespace vnContentWriter {

// A fixed-point operand with ADigits decimals and "." as the decimal
// point; anything but a finite number is written as 0 (an operand such
// as "1e+10", "NAN" or "INF" would break the content stream), and a
// negative zero as 0.
std::string Fixed(double AValue, int ADigits);

}  // namespace vnContentWriter
