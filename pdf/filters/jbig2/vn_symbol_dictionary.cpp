/*
 * Decodes symbol dictionary segments: Init reads the flags, adaptive pixels and symbol counts,
 * gathers the exported symbols of referred dictionaries as imports, optionally copies their
 * retained coding contexts and picks Huffman tables. GetDictionary runs Decode once, which reads
 * height classes of new symbols by generic, refinement/aggregate or collective-bitmap coding, then
 * the export flags. FsbSymbols is the growing list of imports plus new symbols that refinement
 * references by index, while FNewSymbols owns the new bitmaps and FExportSymbols lends the
 * exported ones.
 */
#include "pdf/filters/jbig2/vn_symbol_dictionary.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_generic_refinement_region.h"
#include "pdf/filters/jbig2/vn_generic_region.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_mmr_decompressor.h"
#include "pdf/filters/jbig2/vn_text_region.h"

namespace jbig2 {

// Holds the text-region contexts for arithmetic-coded refinement/aggregate symbols; it lives
// across symbols so their statistics carry over.
struct TvnSymbolDictionary::TvnTextState {
  explicit TvnTextState(int ACodeLen) : Contexts(ACodeLen) {}
  TvnTextContexts Contexts;
};

TvnSymbolDictionary::TvnSymbolDictionary() = default;
TvnSymbolDictionary::~TvnSymbolDictionary() = default;

void TvnSymbolDictionary::Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) {
  // Symbol dictionary segment data header (T.88, 7.4.2.1).
  FSegmentHdr = &AHeader;
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  if (R.Remaining() < 2) Fail("JBIG2: symbol dictionary header cut short");
  const int Flags = int(R.ReadInt16());
  FIsHuffmanEncoded = Flags & 1;
  FuserefinementAggregation = (Flags >> 1) & 1;
  FsdHuffDecodeHieghtSelection = (Flags >> 2) & 3;
  FsdHuffDecodeWidthSelection = (Flags >> 4) & 3;
  FsdHuffBMSizeSelection = (Flags >> 6) & 1;
  FsdHuffAggInstanceSelection = (Flags >> 7) & 1;
  FIsCodingContextUsed = (Flags >> 8) & 1;
  FIsCodingContextretained = (Flags >> 9) & 1;
  FsdTemplate = (Flags >> 10) & 3;
  Fsdrtemplate = (Flags >> 12) & 1;
  // Template 0 has four adaptive pixels, the others one; Huffman coding has none.
  if (!FIsHuffmanEncoded) {
    const int N = FsdTemplate == 0 ? 4 : 1;
    if (R.Remaining() < 2 * N) Fail("JBIG2: symbol dictionary header cut short");
    for (int i = 0; i < N; ++i) {
      FsdATX[i] = R.ReadSigned8();
      FsdATY[i] = R.ReadSigned8();
    }
  }
  // Refinement adaptive pixels are present only for refinement template 0.
  if (FuserefinementAggregation && Fsdrtemplate == 0) {
    if (R.Remaining() < 4) Fail("JBIG2: symbol dictionary header cut short");
    for (int i = 0; i < 2; ++i) {
      FsdrATX[i] = R.ReadSigned8();
      FsdrATY[i] = R.ReadSigned8();
    }
  }
  if (R.Remaining() < 8) Fail("JBIG2: symbol dictionary header cut short");
  const int64_t NumEx = R.ReadInt32(), NumNew = R.ReadInt32();
  // Getting a referred dictionary's list decodes it now if needed; only its exported symbols are
  // imported, in referred order.
  for (TvnSegmentHeader* H : AHeader.GetRTSegments()) {
    if (!H || H->GetSegmentType() != 0) continue;
    auto& Other = static_cast<TvnSymbolDictionary&>(H->GetSegmentData());
    const TvnSymbolList& L = Other.GetDictionary();
    if (FImportSymbols.size() + L.size() > kMaxSymbols) Fail("JBIG2: too many symbols");
    FImportSymbols.insert(FImportSymbols.end(), L.begin(), L.end());
  }
  const uint64_t Total = FImportSymbols.size() + uint64_t(NumNew);
  if (NumNew > kMaxSymbols || Total > kMaxSymbols) Fail("JBIG2: too many new symbols");
  // Exports are chosen from imports plus new symbols, so their count cannot exceed that total.
  if (uint64_t(NumEx) > Total) Fail("JBIG2: more exported symbols than symbols");
  FAmountOfNewSymbolss = uint32_t(NumNew);
  FAmountOfExportSymbolss = uint32_t(NumEx);
  if (FIsCodingContextUsed) {
    // Reuse of the bitmap coding statistics of the last referred-to
    // dictionary (T.88, 7.4.2.2 step 3): a copy of them in their final state.
    const auto& Rt = AHeader.GetRTSegments();
    // Only the last referred symbol dictionary is considered: the loop stops at the first one
    // found from the end, copying its contexts only if it retained them.
    for (auto It = Rt.rbegin(); It != Rt.rend(); ++It) {
      if (!*It || (*It)->GetSegmentType() != 0) continue;
      auto& Other = static_cast<TvnSymbolDictionary&>((*It)->GetSegmentData());
      if (Other.FIsCodingContextretained) {
        if (Other.FCX) FCX = std::make_unique<TvnCX>(*Other.FCX);
        if (Other.FGRCX) FGRCX = std::make_unique<TvnCX>(*Other.FGRCX);
      }
      break;
    }
  }
  if (FIsHuffmanEncoded) {
    FUserTables = ReferredTables(AHeader);
    // Selection 3 takes the next referred table, 2 is refused, and 0 or 1 pick the standard table
    // given as A0 or A1.
    auto Pick = [&](int ASel, int A0, int A1) -> const TvnHuffmanTable* {
      if (ASel == 3) return UserTable();
      if (ASel == 2) Fail("JBIG2: bad symbol dictionary table selection");
      return &TvnStandardTables::GetTable(ASel == 0 ? A0 : A1);
    };
    // The order of these four picks fixes which user table each field gets, since UserTable hands
    // them out in sequence.
    FdhTable = Pick(FsdHuffDecodeHieghtSelection, 4, 5);
    FdwTable = Pick(FsdHuffDecodeWidthSelection, 2, 3);
    FbmSizeTable = FsdHuffBMSizeSelection ? UserTable() : &TvnStandardTables::GetTable(1);
    FaggInstTable = FsdHuffAggInstanceSelection ? UserTable() : &TvnStandardTables::GetTable(1);
  }
}

const TvnHuffmanTable* TvnSymbolDictionary::UserTable() {
  // Each call consumes the next referred table and builds a decoded table from it, owned by the
  // dictionary.
  if (FNextUserTable >= FUserTables.size()) Fail("JBIG2: symbol dictionary user table missing");
  FOwnedTables.push_back(std::make_unique<TvnEncodedTable>(*FUserTables[FNextUserTable++]));
  return FOwnedTables.back().get();
}

const TvnSymbolList& TvnSymbolDictionary::GetDictionary() {
  if (!FDecoded) {
    FDecoded = true;  // a failure is not retried: the exception reaches the caller
    Decode();
  }
  return FExportSymbols;
}

// Keeps the new symbol addressable by index for later refinement while the dictionary owns it.
void TvnSymbolDictionary::AddSymbol(std::unique_ptr<TvnImageBitmap> ASymbol) {
  FsbSymbols.push_back(ASymbol.get());
  FNewSymbols.push_back(std::move(ASymbol));
}

void TvnSymbolDictionary::Decode() {
  // Symbol dictionary decoding procedure, T.88 6.5.5.
  TvnIOStream& R = *FsubInputStream;
  const uint32_t NumIn = uint32_t(FImportSymbols.size());
  const uint32_t NumNew = FAmountOfNewSymbolss;
  if (FuserefinementAggregation) {
    // Symbol IDs need ceil(log2(imports + new)) bits, e.g. 5 symbols need 3; Huffman coding reads
    // at least 1 bit even for a single symbol.
    FsbSymCodeLen = CeilLog2(uint64_t(NumIn) + NumNew);
    if (FIsHuffmanEncoded && FsbSymCodeLen == 0) FsbSymCodeLen = 1;
  }
  if (!FIsHuffmanEncoded) {
    FArithmeticDecoder = std::make_unique<TvnArithmeticDecoder>(R);
    FiDecoder = std::make_unique<TvnArithmeticIntegerDecoder>(*FArithmeticDecoder);
    // The integer decoders for height delta, width delta, aggregate count and export runs each get
    // their own 512-entry context set.
    FcxIADH = std::make_unique<TvnCX>(512, 1);
    FcxIADW = std::make_unique<TvnCX>(512, 1);
    FcxIAAI = std::make_unique<TvnCX>(512, 1);
    FcxIAEX = std::make_unique<TvnCX>(512, 1);
    // Generic contexts start fresh unless Init copied them from a referred dictionary.
    if (!FuserefinementAggregation && !FCX) FCX = std::make_unique<TvnCX>(65536, 0);
  }
  if (FuserefinementAggregation) {
    if (!FGRCX) FGRCX = std::make_unique<TvnCX>(kRefinementContexts, 0);
    if (!FIsHuffmanEncoded) FText = std::make_unique<TvnTextState>(FsbSymCodeLen);
  }
  auto Value = [&](const TvnHuffmanTable* T, TvnCX* Cx) -> int64_t {
    return FIsHuffmanEncoded ? T->Decode(R) : FiDecoder->Decode(*Cx);
  };
  FsbSymbols = FImportSymbols;
  FNewSymbols.reserve(NumNew);
  int64_t HcHeight = 0;
  uint32_t Decoded = 0;
  // Each pass is one height class: a height delta, then width deltas until out of band.
  while (Decoded < NumNew) {
    const int64_t Dh = Value(FdhTable, FcxIADH.get());
    if (Dh == kOOB) Fail("JBIG2: out-of-band height class delta");
    HcHeight += Dh;
    if (HcHeight < 0 || HcHeight > int64_t(kMaxBitmapPixels)) Fail("JBIG2: bad height class height");
    int64_t SymWidth = 0, TotWidth = 0;
    const uint32_t HcFirst = Decoded;
    std::vector<int> Widths;
    for (;;) {
      const int64_t Dw = Value(FdwTable, FcxIADW.get());
      if (Dw == kOOB) break;
      // Reached only when another symbol is announced, so a class may end exactly at NumNew.
      if (Decoded >= NumNew) Fail("JBIG2: more symbols than the dictionary declares");
      SymWidth += Dw;
      // TotWidth sums the widths for the collective bitmap; e.g. widths 3 and 5 give 8.
      TotWidth += SymWidth;
      if (SymWidth < 0 || uint64_t(SymWidth) * uint64_t(HcHeight) > kMaxBitmapPixels ||
          TotWidth > int64_t(kMaxBitmapPixels))
        Fail("JBIG2: bad symbol width");
      // Huffman without refinement only records widths here; the bitmaps come from the collective
      // bitmap after the class ends.
      if (FIsHuffmanEncoded && !FuserefinementAggregation) {
        Widths.push_back(int(SymWidth));
      } else if (!FuserefinementAggregation) {
        TvnGenericParams P;
        P.Template = FsdTemplate;
        P.Width = int(SymWidth);
        P.Height = int(HcHeight);
        for (int i = 0; i < 4; ++i) P.AtX[i] = FsdATX[i], P.AtY[i] = FsdATY[i];
        AddSymbol(DecodeGenericArith(*FArithmeticDecoder, *FCX, P));
      } else {
        AddSymbol(DecodeRefAgg(int(SymWidth), int(HcHeight)));
      }
      ++Decoded;
    }
    if (FIsHuffmanEncoded && !FuserefinementAggregation) {
      const int64_t BmSize = FbmSizeTable->Decode(R);
      if (BmSize == kOOB || BmSize < 0) Fail("JBIG2: bad collective bitmap size");
      // The collective bitmap starts on a byte boundary.
      R.SkipBits();
      ReadCollectiveBitmap(int(HcFirst), int(TotWidth), int(HcHeight), BmSize);
      size_t k = 0;
      int X = 0;
      // ReadCollectiveBitmap appended the collective as the last new symbol; it is taken back out
      // of both lists so it is not counted as a symbol, and its slices take its place.
      TvnImageBitmap* Collective = FNewSymbols.back().get();
      std::unique_ptr<TvnImageBitmap> Owned = std::move(FNewSymbols.back());
      FNewSymbols.pop_back();
      FsbSymbols.pop_back();
      // Slice k starts at the sum of earlier widths; widths 3 and 5 give columns 0 to 3 and 3 to
      // 8.
      for (; k < Widths.size(); ++k) {
        AddSymbol(std::make_unique<TvnImageBitmap>(
            Collective->GetRegionOfInterest(TvnRect{X, 0, X + Widths[k], int(HcHeight)})));
        X += Widths[k];
      }
    }
  }
  // Exported symbols (T.88, 6.5.10): alternating runs of not exported and
  // exported symbols over the imported, then the new symbols.
  const uint64_t Total = uint64_t(NumIn) + NumNew;
  uint64_t Index = 0;
  int CurFlag = 0;
  std::vector<uint8_t> Flags(size_t(Total), 0);
  // Runs alternate starting with not exported; e.g. with 5 symbols, runs 2 and 3 export symbols 2
  // to 4. A run may be zero, and the runs must end exactly at Total.
  while (Index < Total) {
    const int64_t Run = FIsHuffmanEncoded ? TvnStandardTables::GetTable(1).Decode(R)
                                          : FiDecoder->Decode(*FcxIAEX);
    if (Run == kOOB || Run < 0 || uint64_t(Run) > Total - Index)
      Fail("JBIG2: export run past the symbol count");
    for (int64_t i = 0; i < Run; ++i) Flags[size_t(Index + uint64_t(i))] = uint8_t(CurFlag);
    Index += uint64_t(Run);
    CurFlag ^= 1;
  }
  // Index i below NumIn is an import, otherwise new symbol i - NumIn; exports keep this order.
  for (uint64_t i = 0; i < Total; ++i) {
    if (!Flags[size_t(i)]) continue;
    FExportSymbols.push_back(i < NumIn ? FImportSymbols[size_t(i)]
                                       : FNewSymbols[size_t(i - NumIn)].get());
  }
  // Fewer exports than declared are accepted; only more are refused.
  if (FExportSymbols.size() > FAmountOfExportSymbolss)
    Fail("JBIG2: more symbols exported than the dictionary declares");
}

void TvnSymbolDictionary::ReadCollectiveBitmap(int, int ATotWidth, int AHeight, int64_t ABmSize) {
  // Collective bitmap of a height class (T.88, 6.5.9); kept as the last new
  // symbol until the caller cuts it.
  TvnIOStream& R = *FsubInputStream;
  std::unique_ptr<TvnImageBitmap> B;
  // BMSIZE 0 means uncompressed rows of GetRowStride bytes each, copied byte by byte before
  // ClearPadding runs.
  if (ABmSize == 0) {
    B = std::make_unique<TvnImageBitmap>(ATotWidth, AHeight);
    const int64_t Bytes = int64_t(B->GetRowStride()) * AHeight;
    if (Bytes > R.Remaining()) Fail("JBIG2: collective bitmap cut short");
    for (int64_t i = 0; i < Bytes; ++i) B->SetByte(size_t(i), uint8_t(R.ReadByte()));
    B->ClearPadding();
  } else {
    if (ABmSize > R.Remaining()) Fail("JBIG2: collective bitmap cut short");
    const int64_t Start = R.GetStreamPos();
    // MMR sees exactly BmSize bytes, and the reader then jumps past them whatever the decoder
    // consumed.
    TvnMMRDecompressor Mmr(ATotWidth, AHeight, R.WindowData() + Start, ABmSize);
    B = Mmr.Uncompress();
    R.SetStreamPos(Start + ABmSize);
  }
  // Appended to both lists so the caller finds it as the last new symbol.
  FsbSymbols.push_back(B.get());
  FNewSymbols.push_back(std::move(B));
}

std::unique_ptr<TvnImageBitmap> TvnSymbolDictionary::DecodeRefAgg(int ASymWidth, int AHeight) {
  // Refinement/aggregate coded symbol (T.88, 6.5.8.2).
  TvnIOStream& R = *FsubInputStream;
  const int64_t NInst = FIsHuffmanEncoded ? FaggInstTable->Decode(R) : FiDecoder->Decode(*FcxIAAI);
  if (NInst == kOOB || NInst < 1 || NInst > int64_t(kMaxInstances))
    Fail("JBIG2: bad aggregate instance count");
  // More than one instance makes the symbol a small text region of earlier symbols, decoded with
  // the fixed parameters set below.
  if (NInst > 1) {
    TvnTextParams P;
    P.Huff = FIsHuffmanEncoded;
    P.Refine = true;
    P.Width = ASymWidth;
    P.Height = AHeight;
    P.NumInstances = uint32_t(NInst);
    P.RefCorner = 1;
    P.Op = FCombinationOPerator::OROP;
    P.FS = &TvnStandardTables::GetTable(6);
    P.DS = &TvnStandardTables::GetTable(8);
    P.DT = &TvnStandardTables::GetTable(11);
    P.RDW = P.RDH = P.RDX = P.RDY = &TvnStandardTables::GetTable(15);
    P.RSIZE = &TvnStandardTables::GetTable(1);
    P.RTemplate = Fsdrtemplate;
    for (int i = 0; i < 2; ++i) P.RAtX[i] = FsdrATX[i], P.RAtY[i] = FsdrATY[i];
    P.Symbols = &FsbSymbols;
    P.SymCodeLen = FsbSymCodeLen;
    // In Huffman mode no arithmetic text contexts exist, so nullptr is passed.
    return DecodeTextRegion(R, FArithmeticDecoder.get(), FText ? &FText->Contexts : nullptr,
                            *FGRCX, P);
  }
  TvnRefinementParams P;
  P.Template = Fsdrtemplate;
  P.Width = ASymWidth;
  P.Height = AHeight;
  for (int i = 0; i < 2; ++i) P.AtX[i] = FsdrATX[i], P.AtY[i] = FsdrATY[i];
  int64_t Id, Rdx, Rdy;
  // Huffman case: the ID is a plain SymCodeLen-bit value, offsets and BMSIZE come from standard
  // tables, and the refinement is arithmetic coded in its own byte-aligned block.
  if (FIsHuffmanEncoded) {
    Id = R.ReadBits(FsbSymCodeLen);
    Rdx = TvnStandardTables::GetTable(15).Decode(R);
    Rdy = TvnStandardTables::GetTable(15).Decode(R);
    const int64_t BmSize = TvnStandardTables::GetTable(1).Decode(R);
    if (Id < 0 || Rdx == kOOB || Rdy == kOOB || BmSize == kOOB || BmSize < 0)
      Fail("JBIG2: bad refined symbol");
    R.SkipBits();
    if (Id >= int64_t(FsbSymbols.size())) Fail("JBIG2: refined symbol ID past the symbol count");
    P.Reference = FsbSymbols[size_t(Id)];
    P.DX = int(Rdx);
    P.DY = int(Rdy);
    const int64_t Start = R.GetStreamPos();
    TvnArithmeticDecoder D(R);
    auto Out = DecodeRefinement(D, *FGRCX, P);
    // The reader continues after BMSIZE bytes regardless of what the arithmetic decoder read.
    R.SetStreamPos(Start + BmSize);
    return Out;
  }
  // Arithmetic case: ID and offsets use the shared text contexts, and the refinement continues on
  // the dictionary's own arithmetic decoder.
  TvnTextContexts& C = FText->Contexts;
  Id = FiDecoder->DecodeIAID(C.IAID, FsbSymCodeLen);
  Rdx = FiDecoder->Decode(C.IARDX);
  Rdy = FiDecoder->Decode(C.IARDY);
  if (Rdx == kOOB || Rdy == kOOB) Fail("JBIG2: bad refined symbol");
  if (Id >= int64_t(FsbSymbols.size())) Fail("JBIG2: refined symbol ID past the symbol count");
  P.Reference = FsbSymbols[size_t(Id)];
  P.DX = int(Rdx);
  P.DY = int(Rdy);
  return DecodeRefinement(*FArithmeticDecoder, *FGRCX, P);
}

}  // namespace jbig2
