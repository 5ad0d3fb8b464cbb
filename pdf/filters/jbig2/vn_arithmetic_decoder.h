// MQ arithmetic decoder (ITU-T T.88, Annex E), its context statistics and the
// integer decoding procedures of Annex A. Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/filters/jbig2/vn_io_stream.h"

namespace jbig2 {

// The JBIG2 out-of-band value.
constexpr int64_t kOOB = INT64_MAX;

// Adaptive context statistics: a state (0..46) and an MPS bit per context.
class TvnCX {
public:
  TvnCX(int ASize, int AIndex);
  int Getindex() const { return FInexRenamed; }
  void Setindex(int AIndex) { FInexRenamed = AIndex; }
  int Getcx() const { return Fcxrenamed[FInexRenamed]; }
  void Setcx(int AValue) { Fcxrenamed[FInexRenamed] = uint8_t(AValue & 0x7F); }
  int Mps() const { return FmpsRenamed[FInexRenamed]; }
  void Togglemps() { FmpsRenamed[FInexRenamed] ^= 1; }
  int Size() const { return int(Fcxrenamed.size()); }

  // Per context: the probability state (0..46) and the MPS bit.
  std::vector<uint8_t> Fcxrenamed;
  std::vector<uint8_t> FmpsRenamed;

private:
  int FInexRenamed = 0;
};

class TvnArithmeticDecoder {
public:
  // Starts decoding (INITDEC) at the reader's current byte position. The
  // decoder reads the reader's window directly; it never moves the reader.
  explicit TvnArithmeticDecoder(const TvnIOStream& Aiis);
  // Charges the decisions not yet charged to the work budget.
  ~TvnArithmeticDecoder();
  TvnArithmeticDecoder(const TvnArithmeticDecoder&) = delete;
  TvnArithmeticDecoder& operator=(const TvnArithmeticDecoder&) = delete;

  // One decision with the context at Acx's current index.
  int Decode(TvnCX& Acx) { return DecodeAt(Acx, Acx.Getindex()); }
  // One decision with context ACtx of Acx (the hot path of the region decoders).
  int DecodeAt(TvnCX& Acx, int ACtx) {
    // Every decision is work (vn_jbig2_work.h), charged in blocks.
    if (++FSteps >= FNextCharge) ChargeSteps();
    uint8_t& St = Acx.Fcxrenamed[ACtx];
    uint8_t& Mp = Acx.FmpsRenamed[ACtx];
    const uint32_t Qe = kQe[St];
    Fa -= Qe;
    if ((Fc >> 16) < Qe) return LpsExchange(St, Mp, Qe);
    Fc -= Qe << 16;
    if (Fa & 0x8000) return Mp;
    return MpsExchange(St, Mp, Qe);
  }
  // Bytes consumed so far, counted from the starting position.
  int64_t BytesConsumed() const { return FPos - FstreamPos0; }
  TvnJBIG2Data& Data() const { return *FData; }

private:
  static const uint16_t kQe[47];
  int LpsExchange(uint8_t& St, uint8_t& Mp, uint32_t Qe);
  int MpsExchange(uint8_t& St, uint8_t& Mp, uint32_t Qe);
  void Renormalize();
  void ChargeSteps();
  static constexpr uint64_t kStepBlock = 4096;
  uint64_t FSteps = 0;       // decisions so far
  uint64_t FCharged = 0;     // of which charged
  uint64_t FNextCharge = kStepBlock;
  void ByteIn();
  uint8_t ByteAt(int64_t APos) const { return APos < FEnd ? FBase[APos] : 0xFF; }

  uint32_t Fa = 0;  // interval register A
  uint32_t Fc = 0;  // code register C
  int Fct = 0;      // bits left before the next byte input
  int64_t FPos = 0;  // position of the byte last read (B) in the window
  int64_t FstreamPos0 = 0;
  const uint8_t* FBase = nullptr;
  int64_t FEnd = 0;
  uint32_t FFill = 0;  // byte inputs at or past the end of the data
  TvnJBIG2Data* FData = nullptr;
};

// IAx and IAID procedures (ITU-T T.88, A.2 and A.3) over a borrowed decoder.
class TvnArithmeticIntegerDecoder {
public:
  explicit TvnArithmeticIntegerDecoder(TvnArithmeticDecoder& Adecoder) : Fdecoder(&Adecoder) {}
  // One integer; kOOB for the out-of-band value. Acx must hold 512 contexts.
  int64_t Decode(TvnCX& AcxIAX);
  // A symbol ID of AsymCodeLen bits; AcxIAID must hold 2^AsymCodeLen contexts.
  int DecodeIAID(TvnCX& AcxIAID, int AsymCodeLen);
  TvnArithmeticDecoder& Decoder() { return *Fdecoder; }

private:
  TvnArithmeticDecoder* Fdecoder;  // borrowed: the segment that made it owns it
};

}  // namespace jbig2
