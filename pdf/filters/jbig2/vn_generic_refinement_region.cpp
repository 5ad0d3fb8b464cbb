/*
 * Decodes generic refinement regions. DecodeRefinement builds a new bitmap from a reference bitmap
 * plus arithmetic decisions, using one of two context templates, and other decoders can call it
 * directly. TvnGenericRefinementRegion::Init parses the region header and records where the coded
 * data starts. GetRegionBitmap chooses the reference on its first call: either the first
 * referred-to intermediate region, or the page as composed so far at this region's location. It
 * then restarts the reader at the recorded offset and decodes with a new decoder and fresh
 * statistics. The result is cached for later calls.
 */
#include "pdf/filters/jbig2/vn_generic_refinement_region.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_document.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"

namespace jbig2 {

namespace {

// Context of typical prediction, T.88 6.3.5.6: only the centre reference pixel set.
constexpr int kSltp[2] = {0x100, 0x080};

// Builds a 13-bit context. Bits 0..3 come from output pixels already decoded (left and the three
// above), and bits 4..12 from the 3x3 reference neighbourhood around (fx, fy). When AOverride is
// set, bits 3 and 12 come from the two AT pixels instead. The largest value, 8191, fits
// kRefinementContexts.
inline uint32_t ContextT0(const TvnImageBitmap& R, const TvnImageBitmap& F, int x, int y, int fx,
                          int fy, const TvnRefinementParams& P, bool AOverride) {
  uint32_t C = R.GetPixelClipped(x - 1, y);
  C |= uint32_t(R.GetPixelClipped(x + 1, y - 1)) << 1;
  C |= uint32_t(R.GetPixelClipped(x, y - 1)) << 2;
  C |= uint32_t(AOverride ? R.GetPixelClipped(x + P.AtX[0], y + P.AtY[0])
                          : R.GetPixelClipped(x - 1, y - 1)) << 3;
  C |= uint32_t(F.GetPixelClipped(fx + 1, fy + 1)) << 4;
  C |= uint32_t(F.GetPixelClipped(fx, fy + 1)) << 5;
  C |= uint32_t(F.GetPixelClipped(fx - 1, fy + 1)) << 6;
  C |= uint32_t(F.GetPixelClipped(fx + 1, fy)) << 7;
  C |= uint32_t(F.GetPixelClipped(fx, fy)) << 8;
  C |= uint32_t(F.GetPixelClipped(fx - 1, fy)) << 9;
  C |= uint32_t(F.GetPixelClipped(fx + 1, fy - 1)) << 10;
  C |= uint32_t(F.GetPixelClipped(fx, fy - 1)) << 11;
  C |= uint32_t(AOverride ? F.GetPixelClipped(fx + P.AtX[1], fy + P.AtY[1])
                          : F.GetPixelClipped(fx - 1, fy - 1)) << 12;
  return C;
}

// Builds a 10-bit context from four output pixels and six reference pixels, so values stay below
// 1024.
inline uint32_t ContextT1(const TvnImageBitmap& R, const TvnImageBitmap& F, int x, int y, int fx,
                          int fy) {
  uint32_t C = R.GetPixelClipped(x - 1, y);
  C |= uint32_t(R.GetPixelClipped(x + 1, y - 1)) << 1;
  C |= uint32_t(R.GetPixelClipped(x, y - 1)) << 2;
  C |= uint32_t(R.GetPixelClipped(x - 1, y - 1)) << 3;
  C |= uint32_t(F.GetPixelClipped(fx + 1, fy + 1)) << 4;
  C |= uint32_t(F.GetPixelClipped(fx, fy + 1)) << 5;
  C |= uint32_t(F.GetPixelClipped(fx + 1, fy)) << 6;
  C |= uint32_t(F.GetPixelClipped(fx, fy)) << 7;
  C |= uint32_t(F.GetPixelClipped(fx - 1, fy)) << 8;
  C |= uint32_t(F.GetPixelClipped(fx, fy - 1)) << 9;
  return C;
}

}  // namespace

std::unique_ptr<TvnImageBitmap> DecodeRefinement(TvnArithmeticDecoder& D, TvnCX& CX,
                                                 const TvnRefinementParams& P) {
  if (!P.Reference) Fail("JBIG2: refinement without reference");
  if (P.Template < 0 || P.Template > 1) Fail("JBIG2: bad refinement template");
  // This size check keeps every template context and both kSltp entries in range for DecodeAt,
  // which itself does no bounds checks.
  if (CX.Size() < kRefinementContexts) Fail("JBIG2: refinement statistics too small");
  auto Out = std::make_unique<TvnImageBitmap>(P.Width, P.Height);
  // Charges the full pixel count before any decision is made.
  D.Data().ChargeDecoded(uint64_t(P.Width) * uint64_t(P.Height));
  const TvnImageBitmap& F = *P.Reference;
  TvnImageBitmap& R = *Out;
  // An AT pair at (-1, -1) is the nominal corner pixel, so the override is only needed when some
  // AT pixel differs from it.
  const bool Override = P.Template == 0 && (P.AtX[0] != -1 || P.AtY[0] != -1 ||
                                            P.AtX[1] != -1 || P.AtY[1] != -1);
  int Ltp = 0;
  for (int y = 0; y < P.Height; ++y) {
    // The decoded bit toggles LTP, so prediction stays on across rows until another 1 is decoded.
    if (P.TpgrOn) Ltp ^= D.DecodeAt(CX, kSltp[P.Template]);
    // Aligns reference rows with output rows. With DY 2, output row 5 reads reference row 3.
    const int fy = y - P.DY;
    for (int x = 0; x < P.Width; ++x) {
      const int fx = x - P.DX;
      if (Ltp) {
        // Typical prediction (T.88, 6.3.5.6): a uniform 3x3 reference
        // neighbourhood gives the pixel without a decision.
        const int V = F.GetPixelClipped(fx, fy);
        bool Uniform = true;
        for (int dy = -1; dy <= 1 && Uniform; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (F.GetPixelClipped(fx + dx, fy + dy) != V) {
              Uniform = false;
              break;
            }
        // A pixel that is not uniform falls through to normal decoding. A uniform white pixel gets
        // no write.
        if (Uniform) {
          if (V) R.SetPixel(x, y, 1);
          continue;
        }
      }
      const uint32_t Ctx = P.Template == 0 ? ContextT0(R, F, x, y, fx, fy, P, Override)
                                           : ContextT1(R, F, x, y, fx, fy);
      // Only 1 bits are written; a 0 leaves the pixel as the bitmap was created.
      if (D.DecodeAt(CX, int(Ctx))) R.SetPixel(x, y, 1);
    }
  }
  return Out;
}

void TvnGenericRefinementRegion::Init(TvnSegmentHeader& AHeader,
                                      std::unique_ptr<TvnIOStream> AReader) {
  // Refinement region segment data header (T.88, 7.4.7.2 and 7.4.7.3).
  FsegmentHeader = &AHeader;
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  FregionInfo = std::make_unique<TvnRegionSegmentInformation>(&R);
  FregionInfo->ParseHeader();
  const int Flags = R.ReadByte();
  if (Flags < 0) Fail("JBIG2: refinement region header cut short");
  // Bit 0 of the flags is GRTEMPLATE and bit 1 is TPGRON. Only template 0 carries AT bytes, four
  // of them.
  FParams.Template = Flags & 1;
  FParams.TpgrOn = (Flags >> 1) & 1;
  if (FParams.Template == 0) {
    if (R.Remaining() < 4) Fail("JBIG2: refinement region header cut short");
    FParams.AtX[0] = R.ReadSigned8();
    FParams.AtY[0] = R.ReadSigned8();
    FParams.AtX[1] = R.ReadSigned8();
    FParams.AtY[1] = R.ReadSigned8();
  }
  FParams.Width = FregionInfo->GetBitmapWidth();
  FParams.Height = FregionInfo->GetBitmapHeight();
  // The product is taken in 64 bits so it cannot wrap before the comparison.
  if (uint64_t(FParams.Width) * uint64_t(FParams.Height) > kMaxBitmapPixels)
    Fail("JBIG2: refinement region too large");
  // Recorded so decoding can restart here however far the reader has moved since.
  FdataOffset = R.GetStreamPos();
}

TvnImageBitmap* TvnGenericRefinementRegion::GetRegionBitmap() {
  if (FregionBitmap) return FregionBitmap.get();
  // The reference: the referred-to region (T.88, 7.4.7.5), or else the page
  // as composed so far, at this region's location.
  TvnRefinementParams P = FParams;
  // Only the first referred-to segment is used as the reference.
  const auto& Rt = FsegmentHeader->GetRTSegments();
  if (!Rt.empty()) {
    TvnSegmentHeader* H = Rt.front();
    const int Type = H ? H->GetSegmentType() : -1;
    if (Type != 4 && Type != 20 && Type != 36 && Type != 40)
      Fail("JBIG2: refinement refers to a segment that is no intermediate region");
    // A segment of an accepted type whose data is not a region gives a null reference, and the
    // check below rejects it.
    auto* Region = dynamic_cast<TvnIRegion*>(&H->GetSegmentData());
    P.Reference = Region ? Region->GetRegionBitmap() : nullptr;
  } else {
    TvnJBIG2Page* Page = FsegmentHeader->GetPage();
    P.Reference = Page ? Page->CurrentBitmap() : nullptr;
    // Negated location offsets let fx = x + XLocation. Example: a region at (100, 50) decodes its
    // pixel (0, 0) against page pixel (100, 50).
    P.DX = -FregionInfo->GetXLocation();
    P.DY = -FregionInfo->GetYLocation();
  }
  if (!P.Reference) Fail("JBIG2: refinement region without reference");
  TvnIOStream& R = *FsubInputStream;
  R.SetStreamPos(FdataOffset);
  TvnArithmeticDecoder D(R);
  TvnCX CX(kRefinementContexts, 0);
  FregionBitmap = DecodeRefinement(D, CX, P);
  return FregionBitmap.get();
}

}  // namespace jbig2
