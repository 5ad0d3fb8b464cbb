/*
 * Decodes JBIG2 text regions: symbol bitmaps are placed one by one along strips of the region,
 * each optionally refined against its symbol first. Init parses the segment's data header into
 * FParams. It collects the symbols exported by the referred-to symbol dictionaries into one list,
 * in reference order. In Huffman mode it also picks the standard or user tables and reads the
 * symbol ID code table; arithmetic mode only derives the ID code length. GetRegionBitmap must come
 * after Init: it runs DecodeTextRegion once over the rest of the stream with fresh statistics and
 * caches the bitmap. DecodeTextRegion takes its decoder, contexts and refinement statistics from
 * the caller.
 */
#include "pdf/filters/jbig2/vn_text_region.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_generic_refinement_region.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"

namespace jbig2 {

// Smallest N with 2^N >= ACount: 5 gives 3, 4 gives 2, and 0 or 1 give 0.
int CeilLog2(uint64_t ACount) {
  int N = 0;
  while ((uint64_t{1} << N) < ACount) ++N;
  return N;
}

// IAID gets 2^ASymCodeLen contexts because IAID decoding reads ASymCodeLen bits; the other integer
// decoders use 512 contexts each.
TvnTextContexts::TvnTextContexts(int ASymCodeLen)
    : IADT(512, 1), IAFS(512, 1), IADS(512, 1), IAIT(512, 1), IARI(512, 1), IARDW(512, 1),
      IARDH(512, 1), IARDX(512, 1), IARDY(512, 1), IAID(1 << ASymCodeLen, 1) {}

std::unique_ptr<TvnImageBitmap> DecodeTextRegion(TvnIOStream& R, TvnArithmeticDecoder* D,
                                                 TvnTextContexts* C, TvnCX& GR,
                                                 const TvnTextParams& P) {
  // Text region decoding procedure, T.88 6.4.5.
  if (!P.Huff && (!D || !C)) Fail("JBIG2: text region without decoder");
  // Checked again here because callers other than Init can build the parameters.
  if (P.NumInstances > kMaxInstances) Fail("JBIG2: too many symbol instances");
  const TvnSymbolList& Syms = *P.Symbols;
  std::unique_ptr<TvnArithmeticIntegerDecoder> IntDec;
  // The integer decoder reads through the caller's arithmetic decoder, so both advance the same
  // position.
  if (!P.Huff) IntDec = std::make_unique<TvnArithmeticIntegerDecoder>(*D);
  // Chooses per value between the Huffman table and the arithmetic context; C is null in Huffman
  // mode, so the context pointer is only formed when C exists.
  auto HuffOrArith = [&](const TvnHuffmanTable* T, TvnCX* Cx) -> int64_t {
    if (P.Huff) {
      if (!T) Fail("JBIG2: text region Huffman table missing");
      return T->Decode(R);
    }
    return IntDec->Decode(*Cx);
  };
  // Only the DS value may be out-of-band (it ends a strip); every other value is required.
  auto NotOob = [](int64_t V) {
    if (V == kOOB) Fail("JBIG2: unexpected out-of-band value in text region");
    return V;
  };
  auto Region = std::make_unique<TvnImageBitmap>(P.Width, P.Height);
  // A default pixel of 1 fills every bit; ClearPadding then clears the bits past the width in each
  // row.
  if (P.DefPixel) Region->SetByteArray(0xFF), Region->ClearPadding();
  TvnJBIG2Data& Data = R.Data();
  // Strip height 2^LogStrips: LogStrips 2 gives strips 4 rows high.
  const int64_t Strips = int64_t{1} << P.LogStrips;
  // STRIPT starts at minus the first DT times the strip height; each strip then adds another DT
  // times it.
  int64_t StripT = -NotOob(HuffOrArith(P.DT, C ? &C->IADT : nullptr)) * Strips;
  // FirstS carries over from strip to strip: each strip's first S is the previous strip's first S
  // plus the decoded FS delta.
  int64_t FirstS = 0;
  uint32_t NInstances = 0;
  while (NInstances < P.NumInstances) {
    StripT += NotOob(HuffOrArith(P.DT, C ? &C->IADT : nullptr)) * Strips;
    bool First = true;
    int64_t CurS = 0;
    for (;;) {
      if (First) {
        FirstS += NotOob(HuffOrArith(P.FS, C ? &C->IAFS : nullptr));
        CurS = FirstS;
        First = false;
      } else {
        const int64_t IDS = HuffOrArith(P.DS, C ? &C->IADS : nullptr);
        // An out-of-band DS ends the current strip and moves on to the next DT.
        if (IDS == kOOB) break;
        // The signed DsOffset is added to each gap: IDS 3 with DsOffset -2 moves CurS by 1.
        CurS += IDS + P.DsOffset;
      }
      // No instance is placed beyond the declared count, even if the strip has not ended.
      if (NInstances >= P.NumInstances) break;
      int64_t CurT = 0;
      // With one-row strips CURT is always 0 and is not coded; Huffman mode reads it as LogStrips
      // raw bits.
      if (Strips != 1) {
        if (P.Huff) {
          CurT = R.ReadBits(P.LogStrips);
          if (CurT < 0) Fail("JBIG2: text region data ends early");
        } else {
          CurT = NotOob(IntDec->Decode(C->IAIT));
        }
      }
      const int64_t T = StripT + CurT;
      int64_t Id;
      if (P.Huff) {
        if (P.SymbolCodes) Id = P.SymbolCodes->Decode(R);
        else Id = R.ReadBits(P.SymCodeLen);
      } else {
        Id = IntDec->DecodeIAID(C->IAID, P.SymCodeLen);
      }
      // IDs index the combined list that Init built from all referred dictionaries.
      if (Id < 0 || Id >= int64_t(Syms.size()))
        Fail("JBIG2: symbol ID " + std::to_string(Id) + " past the symbol count");
      int Ri = 0;
      if (P.Refine) {
        if (P.Huff) Ri = int(R.ReadBits(1));
        else Ri = int(NotOob(IntDec->Decode(C->IARI)));
      }
      const TvnImageBitmap* Sym = Syms[size_t(Id)];
      std::unique_ptr<TvnImageBitmap> Refined;
      if (Ri == 1) {
        // Refined instance (T.88, 6.4.11).
        const int64_t Rdw = NotOob(HuffOrArith(P.RDW, C ? &C->IARDW : nullptr));
        const int64_t Rdh = NotOob(HuffOrArith(P.RDH, C ? &C->IARDH : nullptr));
        const int64_t Rdx = NotOob(HuffOrArith(P.RDX, C ? &C->IARDX : nullptr));
        const int64_t Rdy = NotOob(HuffOrArith(P.RDY, C ? &C->IARDY : nullptr));
        TvnRefinementParams RP;
        RP.Template = P.RTemplate;
        // Refined size is the symbol size plus the deltas: a 10x12 symbol with Rdw -2 and Rdh 1
        // becomes 8x13.
        const int64_t W = Sym->GetWidth() + Rdw, H = Sym->GetHeight() + Rdh;
        if (W < 0 || H < 0 || uint64_t(W) * uint64_t(H) > kMaxBitmapPixels)
          Fail("JBIG2: refined symbol of bad size");
        RP.Width = int(W);
        RP.Height = int(H);
        RP.Reference = Sym;
        RP.DX = int((Rdw >> 1) + Rdx);  // floor(RDW / 2) + RDX
        RP.DY = int((Rdh >> 1) + Rdy);
        RP.AtX[0] = P.RAtX[0]; RP.AtX[1] = P.RAtX[1];
        RP.AtY[0] = P.RAtY[0]; RP.AtY[1] = P.RAtY[1];
        // Huffman mode codes the refinement bitmap as an arithmetic-coded block of RSIZE bytes.
        // Decoding starts at a byte boundary, and the stream position is then set to the end of
        // that block, whatever the decoder consumed.
        if (P.Huff) {
          const int64_t RSize = NotOob(P.RSIZE ? P.RSIZE->Decode(R) : -1);
          if (RSize < 0 || RSize > R.Remaining() + 1) Fail("JBIG2: bad refinement size");
          R.SkipBits();
          const int64_t Start = R.GetStreamPos();
          TvnArithmeticDecoder RD(R);
          Refined = DecodeRefinement(RD, GR, RP);
          R.SetStreamPos(Start + RSize);
        } else {
          // Arithmetic mode refines through the shared decoder, so the refinement data is
          // interleaved with the integer data.
          Refined = DecodeRefinement(*D, GR, RP);
        }
        // Refined owns the bitmap, and it lives until the end of this iteration, past the blit
        // below.
        Sym = Refined.get();
      }
      const int W = Sym->GetWidth(), H = Sym->GetHeight();
      // Placement by REFCORNER and TRANSPOSED (T.88, 6.4.5, steps 3 c) x to xi).
      if (!P.Transposed && (P.RefCorner == 2 || P.RefCorner == 3)) CurS += W - 1;
      else if (P.Transposed && (P.RefCorner == 0 || P.RefCorner == 2)) CurS += H - 1;
      int64_t X = P.Transposed ? T : CurS;
      int64_t Y = P.Transposed ? CurS : T;
      // Y and X are moved from the reference corner to the top-left corner that Blit expects.
      if (P.RefCorner == 0 || P.RefCorner == 2) Y -= H - 1;
      if (P.RefCorner == 2 || P.RefCorner == 3) X -= W - 1;
      if (X > INT32_MAX || X < INT32_MIN || Y > INT32_MAX || Y < INT32_MIN)
        Fail("JBIG2: symbol instance far outside the region");
      // Each placement is charged to the stream's data at one more than Blit's result.
      Data.ChargeBlit(Region->Blit(*Sym, int(X), int(Y), P.Op) + 1);
      // Left or top corners advance CurS to the symbol's far edge after placement, so the next DS
      // gap counts from there.
      if (!P.Transposed && (P.RefCorner == 0 || P.RefCorner == 1)) CurS += W - 1;
      else if (P.Transposed && (P.RefCorner == 1 || P.RefCorner == 3)) CurS += H - 1;
      ++NInstances;
      // Keeps CurS within int so that placements further along the strip stay convertible.
      if (CurS > INT32_MAX || CurS < INT32_MIN) Fail("JBIG2: symbol instance far outside the region");
    }
  }
  return Region;
}

TvnTextRegion::TvnTextRegion() = default;
TvnTextRegion::~TvnTextRegion() = default;

// Init must see the whole header before GetRegionBitmap: it leaves the stream at the start of the
// coded instance data.
void TvnTextRegion::Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) {
  // Text region segment data header (T.88, 7.4.3.1).
  FSegmentHdr = &AHeader;
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  FregionInfo = std::make_unique<TvnRegionSegmentInformation>(&R);
  FregionInfo->ParseHeader();
  if (R.Remaining() < 2) Fail("JBIG2: text region header cut short");
  const int Flags = int(R.ReadInt16());
  TvnTextParams& P = FParams;
  P.Huff = Flags & 1;
  P.Refine = (Flags >> 1) & 1;
  // LogStrips is two bits, so strips are 1, 2, 4 or 8 rows high.
  P.LogStrips = (Flags >> 2) & 3;
  P.RefCorner = (Flags >> 4) & 3;
  P.Transposed = (Flags >> 6) & 1;
  P.Op = OperatorFromCode((Flags >> 7) & 3);
  P.DefPixel = (Flags >> 9) & 1;
  P.DsOffset = (Flags >> 10) & 0x1F;
  // A 5-bit two's complement field: 31 becomes -1 and 16 becomes -16.
  if (P.DsOffset > 15) P.DsOffset -= 32;
  P.RTemplate = (Flags >> 15) & 1;
  int HuffFlags = 0;
  if (P.Huff) {
    if (R.Remaining() < 2) Fail("JBIG2: text region header cut short");
    HuffFlags = int(R.ReadInt16());
  }
  // The two refinement AT pixels are coded only for refinement template 0; otherwise the defaults
  // stay.
  if (P.Refine && P.RTemplate == 0) {
    if (R.Remaining() < 4) Fail("JBIG2: text region header cut short");
    P.RAtX[0] = R.ReadSigned8();
    P.RAtY[0] = R.ReadSigned8();
    P.RAtX[1] = R.ReadSigned8();
    P.RAtY[1] = R.ReadSigned8();
  }
  const int64_t NumInstances = R.ReadInt32();
  if (NumInstances < 0) Fail("JBIG2: text region header cut short");
  if (NumInstances > kMaxInstances) Fail("JBIG2: too many symbol instances");
  P.NumInstances = uint32_t(NumInstances);
  P.Width = FregionInfo->GetBitmapWidth();
  P.Height = FregionInfo->GetBitmapHeight();
  if (uint64_t(P.Width) * uint64_t(P.Height) > kMaxBitmapPixels) Fail("JBIG2: text region too large");
  // Symbols are concatenated in referred-segment order, so a symbol's ID is its index across all
  // dictionaries. Null references and segments other than type 0 are skipped.
  for (TvnSegmentHeader* H : AHeader.GetRTSegments()) {
    if (!H || H->GetSegmentType() != 0) continue;
    auto* Dict = dynamic_cast<TvnIDictionary*>(&H->GetSegmentData());
    const TvnSymbolList& L = Dict->GetDictionary();
    if (FSymbols.size() + L.size() > kMaxSymbols) Fail("JBIG2: too many symbols");
    FSymbols.insert(FSymbols.end(), L.begin(), L.end());
  }
  P.Symbols = &FSymbols;
  // Selection 3 takes the next table from the referred table segments, in the fixed order FS, DS,
  // DT, RDW, RDH, RDX, RDY, RSIZE. Other selections index the list of standard table numbers,
  // where a 0 marks a selection that is not allowed. For example, DS selection 1 gives standard
  // table 9.
  if (P.Huff) {
    // Table selections (T.88, 7.4.3.1.2); user tables in the order they are taken.
    std::vector<TvnTable*> Tables = ReferredTables(AHeader);
    size_t NextUser = 0;
    auto User = [&]() -> const TvnHuffmanTable* {
      if (NextUser >= Tables.size()) Fail("JBIG2: text region user table missing");
      FUserTables.push_back(std::make_unique<TvnEncodedTable>(*Tables[NextUser++]));
      return FUserTables.back().get();
    };
    auto Pick = [&](int ASel, std::initializer_list<int> AStd) -> const TvnHuffmanTable* {
      if (ASel == 3) return User();
      if (ASel >= int(AStd.size()) || AStd.begin()[ASel] == 0) Fail("JBIG2: bad text region table selection");
      return &TvnStandardTables::GetTable(AStd.begin()[ASel]);
    };
    P.FS = Pick(HuffFlags & 3, {6, 7, 0});
    P.DS = Pick((HuffFlags >> 2) & 3, {8, 9, 10});
    P.DT = Pick((HuffFlags >> 4) & 3, {11, 12, 13});
    if (P.Refine) {
      P.RDW = Pick((HuffFlags >> 6) & 3, {14, 15, 0});
      P.RDH = Pick((HuffFlags >> 8) & 3, {14, 15, 0});
      P.RDX = Pick((HuffFlags >> 10) & 3, {14, 15, 0});
      P.RDY = Pick((HuffFlags >> 12) & 3, {14, 15, 0});
      // RSIZE has a one-bit flag: a user table or standard table 1.
      P.RSIZE = ((HuffFlags >> 14) & 1) ? User() : &TvnStandardTables::GetTable(1);
    }
    ReadSymbolCodeTable();
    P.SymbolCodes = FsymbolCodeTable.get();
  } else {
    // Arithmetic IDs are fixed-width: 300 symbols give 9 bits.
    P.SymCodeLen = CeilLog2(FSymbols.size());
  }
}

// 35 four-bit run code lengths build a table for the values 0 to 34. These values then give each
// symbol's code length: 0 to 31 are literal lengths, 32 repeats the last literal length 3 to 6
// times, 33 gives 3 to 10 zeros, and 34 gives 11 to 138 zeros. Prev changes only on a literal
// length.
void TvnTextRegion::ReadSymbolCodeTable() {
  // Symbol ID Huffman table (T.88, 7.4.3.1.7): run code lengths, then the
  // code lengths of the symbols coded with them.
  TvnIOStream& R = *FsubInputStream;
  std::vector<TvnCode> RunLines;
  for (int i = 0; i < 35; ++i) {
    const int64_t Len = R.ReadBits(4);
    if (Len < 0) Fail("JBIG2: symbol ID table cut short");
    RunLines.emplace_back(int(Len), 0, i);
  }
  TvnHuffmanTable RunCodes(std::move(RunLines));
  const size_t N = FSymbols.size();
  std::vector<TvnCode> Lines;
  Lines.reserve(N);
  int Prev = 0;
  while (Lines.size() < N) {
    const int64_t Code = RunCodes.Decode(R);
    int64_t Repeat = 1;
    int Len = 0;
    if (Code < 32) {
      Len = int(Code);
      Prev = Len;
    } else if (Code == 32) {
      Repeat = 3 + R.ReadBits(2);
      Len = Prev;
    } else if (Code == 33) {
      // Len stays 0 for runs of zero lengths.
      Repeat = 3 + R.ReadBits(3);
    } else if (Code == 34) {
      // 7 extra bits: a value of 5 gives 16 zero lengths.
      Repeat = 11 + R.ReadBits(7);
    } else {
      Fail("JBIG2: bad symbol ID run code");
    }
    // A run may not carry the lengths past the symbol count.
    if (Repeat < 1 || Lines.size() + size_t(Repeat) > N) Fail("JBIG2: symbol ID run past the symbol count");
    // Each line's value is its index, so decoding a code yields the symbol ID directly.
    for (int64_t k = 0; k < Repeat; ++k) Lines.emplace_back(Len, 0, int(Lines.size()));
  }
  // The instance data that follows starts on a byte boundary.
  R.SkipBits();
  FsymbolCodeTable = std::make_unique<TvnHuffmanTable>(std::move(Lines));
}

// Decodes at most once; later calls return the cached bitmap.
TvnImageBitmap* TvnTextRegion::GetRegionBitmap() {
  if (FregionBitmap) return FregionBitmap.get();
  TvnIOStream& R = *FsubInputStream;
  // Refinement statistics start at zero for each region, with kRefinementContexts entries.
  TvnCX GR(kRefinementContexts, 0);
  if (FParams.Huff) {
    FregionBitmap = DecodeTextRegion(R, nullptr, nullptr, GR, FParams);
  } else {
    TvnArithmeticDecoder D(R);
    // The IAID context count depends on the SymCodeLen computed by Init.
    TvnTextContexts C(FParams.SymCodeLen);
    FregionBitmap = DecodeTextRegion(R, &D, &C, GR, FParams);
  }
  return FregionBitmap.get();
}

}  // namespace jbig2
