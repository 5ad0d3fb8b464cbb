/*
 * Decodes the MQ arithmetic code of T.88 Annex E from a byte window, and the integer and symbol ID
 * procedures of Annex A on top of it. The constructor runs INITDEC. Each DecodeAt subtracts the
 * context's Qe from A, then either returns the MPS at once or calls LpsExchange or MpsExchange.
 * Those pick the bit, move the context's state through kRows and call Renormalize, which pulls
 * bytes through ByteIn whenever CT reaches zero. Decisions are counted and charged to the work
 * budget in blocks of kStepBlock, and the destructor charges the remainder.
 */
#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"

namespace jbig2 {

namespace {

// ITU-T T.88, Table E.1: NMPS, NLPS and SWITCH per state (Qe is kQe).
struct TvnQeRow {
  uint8_t Nmps, Nlps, Switch;
};
// Indexed by the same state number (0..46) as kQe. Each row gives the next state after an MPS
// decision, the next state after an LPS decision, and whether an LPS flips the context's MPS bit.
constexpr TvnQeRow kRows[47] = {
    {1, 1, 1},   {2, 6, 0},   {3, 9, 0},   {4, 12, 0},  {5, 29, 0},  {38, 33, 0}, {7, 6, 1},
    {8, 14, 0},  {9, 14, 0},  {10, 14, 0}, {11, 17, 0}, {12, 18, 0}, {13, 20, 0}, {29, 21, 0},
    {15, 14, 1}, {16, 14, 0}, {17, 15, 0}, {18, 16, 0}, {19, 17, 0}, {20, 18, 0}, {21, 19, 0},
    {22, 19, 0}, {23, 20, 0}, {24, 21, 0}, {25, 22, 0}, {26, 23, 0}, {27, 24, 0}, {28, 25, 0},
    {29, 26, 0}, {30, 27, 0}, {31, 28, 0}, {32, 29, 0}, {33, 30, 0}, {34, 31, 0}, {35, 32, 0},
    {36, 33, 0}, {37, 34, 0}, {38, 35, 0}, {39, 36, 0}, {40, 37, 0}, {41, 38, 0}, {42, 39, 0},
    {43, 40, 0}, {44, 41, 0}, {45, 42, 0}, {45, 43, 0}, {46, 46, 0}};

}  // namespace

const uint16_t TvnArithmeticDecoder::kQe[47] = {
    0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801,
    0x3001, 0x2401, 0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401,
    0x3001, 0x2801, 0x2401, 0x2201, 0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101,
    0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1, 0x0221, 0x0141, 0x0111, 0x0085,
    0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};

TvnCX::TvnCX(int ASize, int AIndex) : Fcxrenamed(size_t(ASize), 0), FmpsRenamed(size_t(ASize), 0),
                                       FInexRenamed(AIndex) {}

TvnArithmeticDecoder::TvnArithmeticDecoder(const TvnIOStream& Aiis)
    : FBase(Aiis.WindowData()), FEnd(Aiis.GetLength()), FData(&Aiis.Data()) {
  // INITDEC (ITU-T T.88, E.3.5). Past the end of the data the decoder reads
  // 0xFF bytes, which act as the end marker.
  FPos = Aiis.GetStreamPos();
  // Kept as the base that BytesConsumed measures from.
  FstreamPos0 = FPos;
  Fc = uint32_t(ByteAt(FPos)) << 16;
  ByteIn();
  Fc <<= 7;
  // ByteIn leaves CT at 8 or 7, so CT is now 1 or 0. When it is 0, the first Renormalize reads the
  // next byte before shifting.
  Fct -= 7;
  Fa = 0x8000;
}

TvnArithmeticDecoder::~TvnArithmeticDecoder() { AddWork(FSteps - FCharged); }

void TvnArithmeticDecoder::ChargeSteps() {
  // With FCharged at 0, the 4096th decision charges 4096 and schedules the next charge at 8192.
  const uint64_t N = FSteps - FCharged;
  FCharged = FSteps;
  FNextCharge = FSteps + kStepBlock;
  ChargeWork(N);
}

void TvnArithmeticDecoder::ByteIn() {
  // BYTEIN (E.3.4): a 0xFF followed by a byte above 0x8F is a marker; the
  // decoder then feeds 1 bits without moving.
  if (FPos + 1 >= FEnd && ++FFill > kMaxArithmeticFill) Fail("JBIG2: arithmetic-coded data ends early");
  if (ByteAt(FPos) == 0xFF) {
    const uint8_t B1 = ByteAt(FPos + 1);
    // Past the end, ByteAt gives 0xFF for both bytes, so this branch is taken. FPos stays put, and
    // every later ByteIn feeds 0xFF00 again.
    if (B1 > 0x8F) {
      Fc += 0xFF00;
      Fct = 8;
    } else {
      ++FPos;
      // A byte after 0xFF carries only 7 data bits, hence the shift of 9 and CT of 7.
      Fc += uint32_t(B1) << 9;
      Fct = 7;
    }
  } else {
    ++FPos;
    Fc += uint32_t(ByteAt(FPos)) << 8;
    Fct = 8;
  }
}

void TvnArithmeticDecoder::Renormalize() {
  do {
    if (Fct == 0) ByteIn();
    Fa <<= 1;
    Fc <<= 1;
    --Fct;
  } while ((Fa & 0x8000) == 0);
}

// Called when C was at least Qe but A fell below 0x8000. If A is now smaller than Qe the roles
// swap and the LPS is returned. Example: A 0x9000 minus Qe 0x5601 leaves 0x39FF, which is below
// Qe, so the result is 1 - MPS and the state goes to NLPS.
int TvnArithmeticDecoder::MpsExchange(uint8_t& St, uint8_t& Mp, uint32_t Qe) {
  int D;
  const TvnQeRow& R = kRows[St];
  if (Fa < Qe) {
    D = 1 - Mp;
    if (R.Switch) Mp ^= 1;
    St = R.Nlps;
  } else {
    D = Mp;
    St = R.Nmps;
  }
  Renormalize();
  return D;
}

int TvnArithmeticDecoder::LpsExchange(uint8_t& St, uint8_t& Mp, uint32_t Qe) {
  int D;
  const TvnQeRow& R = kRows[St];
  // Called when C was below Qe. A becomes Qe either way, but if the reduced A was smaller than Qe
  // the MPS is returned instead.
  if (Fa < Qe) {
    D = Mp;
    St = R.Nmps;
  } else {
    D = 1 - Mp;
    if (R.Switch) Mp ^= 1;
    St = R.Nlps;
  }
  Fa = Qe;
  Renormalize();
  return D;
}

int64_t TvnArithmeticIntegerDecoder::Decode(TvnCX& Cx) {
  // PREV runs from 1 up to 511, so contexts 1..511 are used and 512 are needed.
  if (Cx.Size() < 512) Fail("JBIG2: integer context too small");
  TvnArithmeticDecoder& D = *Fdecoder;
  int Prev = 1;
  auto Bit = [&]() {
    const int B = D.DecodeAt(Cx, Prev);
    // PREV keeps its leading 1 until it passes 256; after that it keeps the low 8 bits with bit 8
    // set. Example: PREV 300 with bit 1 gives 601 & 511 = 89, then 89 | 256 = 345.
    Prev = Prev < 256 ? (Prev << 1) | B : (((Prev << 1) | B) & 511) | 256;
    return B;
  };
  const int S = Bit();
  int Bits, Offset;
  // A unary prefix picks the range. Bits 1,1,0 give 6 value bits with offset 20, covering 20..83.
  if (!Bit()) { Bits = 2; Offset = 0; }
  else if (!Bit()) { Bits = 4; Offset = 4; }
  else if (!Bit()) { Bits = 6; Offset = 20; }
  else if (!Bit()) { Bits = 8; Offset = 84; }
  else if (!Bit()) { Bits = 12; Offset = 340; }
  else { Bits = 32; Offset = 4436; }
  uint32_t V = 0;
  for (int i = 0; i < Bits; ++i) V = (V << 1) | uint32_t(Bit());
  V += uint32_t(Offset);  // 32-bit arithmetic as in A.2
  const int64_t Value = int64_t(int32_t(V));
  if (S == 0) return Value;
  // Sign 1 with magnitude 0 is the out-of-band value, not minus zero.
  if (Value == 0) return kOOB;
  return -Value;
}

int TvnArithmeticIntegerDecoder::DecodeIAID(TvnCX& Cx, int Len) {
  // The limit of 30 keeps 1 << Len within int. PREV stays below 2^Len, so that many contexts are
  // needed.
  if (Len < 0 || Len > 30 || Cx.Size() < (1 << Len)) Fail("JBIG2: symbol ID context too small");
  int Prev = 1;
  for (int i = 0; i < Len; ++i) Prev = (Prev << 1) | Fdecoder->DecodeAt(Cx, Prev);
  // Removes the leading 1. Example: Len 3 with bits 1,0,1 builds PREV 0b1101 = 13, which yields 13
  // - 8 = 5.
  return Prev - (1 << Len);
}

}  // namespace jbig2
