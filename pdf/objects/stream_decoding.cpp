/*
 * Builds the decoded stream object for a PDF stream dictionary. MakeDecodedStream reads its Filter
 * and DecodeParms entries and wraps the raw byte stream in one filter stream per named filter,
 * each one reading from the one before. Flate is decoded with zlib in TFlateDecode, which refills
 * the TvnDecode buffer through FillBuffer and undoes PNG or TIFF predictors on the way. Any other
 * filter turns the chain into an empty stream that still holds its input. The file also compresses
 * data with Flate and tells image-codec streams apart.
 */
#include "pdf/objects/stream_decoding.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_filter_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// FIXME: a stand-in Flate decoder (zlib, with the PNG and TIFF predictors
// of ISO 32000-1, 7.4.4.4) until the filter factory takes over decoding.
class TFlateDecode : public TvnDecode {
 public:
  // Out-of-range parameters fall back to defaults. FBpp is whole bytes per pixel, at least 1, and
  // FRowLen is bytes per row, rounded up: 5 columns of 3 colours at 8 bits give 15 and 3, and 10
  // columns of 1 colour at 1 bit give (10+7)/8 = 2 and 1.
  TFlateDecode(TvnStream* AIn, int APredictor, int AColumns, int AColors, int ABits)
      : FIn(AIn), FPredictor(APredictor) {
    if (AColumns < 1 || AColumns > (1 << 20)) AColumns = 1;
    if (AColors < 1 || AColors > 32) AColors = 1;
    if (ABits != 1 && ABits != 2 && ABits != 4 && ABits != 8 && ABits != 16) ABits = 8;
    FBpp = std::max(1, AColors * ABits / 8);
    FRowLen = (static_cast<size_t>(AColumns) * AColors * ABits + 7) / 8;
    Init();
  }
  ~TFlateDecode() override { inflateEnd(&FZ); }
  // Rewinds the input and restarts zlib from scratch; Init also zeroes the PNG previous row, so
  // the first row again predicts from zeros.
  void Reset() override {
    TvnDecode::Reset();
    FIn->Reset();
    inflateEnd(&FZ);
    Init();
  }

 protected:
  // A predictor of 10 or more means PNG, and each fill yields one decoded row. Otherwise a fill
  // yields up to 16384 inflated bytes, with predictor 2 undone in place. Predictor 1 or any other
  // value passes the bytes through as inflated.
  bool FillBuffer() override {
    for (;;) {
      if (FPredictor >= 10) {
        if (FillPngRow()) return true;
        return false;
      }
      size_t n = Inflate(FOut, sizeof FOut);
      if (n == 0) return false;
      if (FPredictor == 2) TiffUnpredict(n);
      FPos = FOut;
      FEnd = FOut + n;
      return true;
    }
  }

 private:
  void Init() {
    std::memset(&FZ, 0, sizeof FZ);
    inflateInit(&FZ);
    FDone = false;
    FPrev.assign(FRowLen, 0);
    FRow.assign(FRowLen + 1, 0);
  }
  // Refills zlib's input whenever it is used up. It stops at the end of the input, at the end of
  // the zlib stream or on an error, and FDone then stays set until Init. A return of 0 means no
  // more data.
  size_t Inflate(uint8_t* out, size_t cap) {
    size_t produced = 0;
    while (produced < cap && !FDone) {
      if (FZ.avail_in == 0) {
        size_t n = FIn->Read(FInBuf, sizeof FInBuf);
        if (n == 0) {
          FDone = true;
          break;
        }
        FZ.next_in = FInBuf;
        FZ.avail_in = static_cast<uInt>(n);
      }
      FZ.next_out = out + produced;
      FZ.avail_out = static_cast<uInt>(cap - produced);
      int rc = inflate(&FZ, Z_NO_FLUSH);
      produced = cap - FZ.avail_out;
      if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) FDone = true;  // damaged data: keep what came
    }
    return produced;
  }
  // Reads a filter-type byte plus FRowLen data bytes; a short last row is padded with zeros, and
  // fewer than 2 bytes means no row. Types 1 to 4 add left, up, their average or the Paeth choice;
  // left and upper-left count as 0 within the first pixel. For Paeth with left 10, up 20 and
  // upper-left 15: p = 15, pa = 5, pb = 5, pc = 0, so upper-left wins.
  bool FillPngRow() {
    size_t want = FRowLen + 1, got = 0;
    while (got < want) {
      size_t n = Inflate(FRow.data() + got, want - got);
      if (n == 0) break;
      got += n;
    }
    if (got < 2) return false;
    std::fill(FRow.begin() + static_cast<std::ptrdiff_t>(got), FRow.end(), 0);
    uint8_t type = FRow[0];
    uint8_t* cur = FRow.data() + 1;
    for (size_t i = 0; i < FRowLen; ++i) {
      int left = i >= static_cast<size_t>(FBpp) ? cur[i - FBpp] : 0;
      int up = FPrev[i];
      int ul = i >= static_cast<size_t>(FBpp) ? FPrev[i - FBpp] : 0;
      int v = cur[i];
      switch (type) {
        case 1: v += left; break;
        case 2: v += up; break;
        case 3: v += (left + up) / 2; break;
        case 4: {
          int p = left + up - ul, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - ul);
          v += (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : ul);
          break;
        }
        default: break;
      }
      cur[i] = static_cast<uint8_t>(v);
    }
    // The decoded row becomes the "up" row for the next one.
    std::memcpy(FPrev.data(), cur, FRowLen);
    FPos = cur;
    // Only the bytes actually received are exposed: got - 1 data bytes for a short row.
    FEnd = cur + std::min(FRowLen, got - 1);
    return true;
  }
  // FCol carries the column across calls, because inflate blocks do not line up with rows. Each
  // byte past the first pixel adds the decoded byte FBpp columns back: with FBpp 3, column 3 adds
  // column 0.
  void TiffUnpredict(size_t n) {
    // 8-bit samples only; other depths pass unchanged.
    for (size_t i = 0; i < n; ++i) {
      if (FCol >= static_cast<size_t>(FBpp)) FOut[i] = static_cast<uint8_t>(FOut[i] + FTiffRow[FCol - FBpp]);
      if (FTiffRow.size() < FRowLen) FTiffRow.resize(FRowLen);
      if (FCol < FRowLen) FTiffRow[FCol] = FOut[i];
      if (++FCol >= FRowLen) FCol = 0;
    }
  }

  TvnStream* FIn;
  int FPredictor;
  int FBpp = 1;
  size_t FRowLen = 1;
  z_stream FZ;
  bool FDone = false;
  uint8_t FInBuf[16384];
  uint8_t FOut[16384];
  std::vector<uint8_t> FPrev, FRow, FTiffRow;
  size_t FCol = 0;
};

// The decoded size is unknown ahead of decoding, so GetSize answers 0.
class TFlateStream : public TvnFilterStream {
 public:
  TFlateStream(RefPtr<TvnStream> AStream, int APredictor, int AColumns, int AColors, int ABits)
      : TvnFilterStream(std::move(AStream), true) {
    FDecoder = std::make_unique<TFlateDecode>(FStream, APredictor, AColumns, AColors, ABits);
  }
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stFlate; }
};

// The default also stands for a missing or non-dictionary parameter object and for values outside
// the int range.
int ParmInt(TvnPDBaseObject* AParms, const char* AKey, int ADefault) {
  if (!AParms || !AParms->IsDict()) return ADefault;
  int64_t v = static_cast<TvnPDDictionary*>(AParms)->LookUpInt(AKey, ADefault);
  return v < INT32_MIN || v > INT32_MAX ? ADefault : static_cast<int>(v);
}

RefPtr<TvnStream> OneFilter(const TvnPDBaseObject* AName, TvnPDBaseObject* AParms, RefPtr<TvnStream> AIn) {
  if (AName && (AName->IsName("FlateDecode") || AName->IsName("Fl"))) {
    return MakeRef<TFlateStream>(std::move(AIn), ParmInt(AParms, "Predictor", 1), ParmInt(AParms, "Columns", 1),
                                 ParmInt(AParms, "Colors", 1), ParmInt(AParms, "BitsPerComponent", 8));
  }
  // Unknown (or not yet available) filters give the empty stream, which
  // keeps a reference on its input through the chain's holder below.
  return MakeRef<TvnEOFStream>(AIn.get());
}

// Keeps the input alive under an empty stream (which does not own it).
class THeldEOFStream : public TvnEOFStream {
 public:
  // FHold keeps a reference on the input for as long as this empty stream lives.
  explicit THeldEOFStream(RefPtr<TvnStream> AIn) : TvnEOFStream(AIn.get()), FHold(std::move(AIn)) {}

 private:
  RefPtr<TvnStream> FHold;
};

}  // namespace

// Filter falls back to F and DecodeParms to DP. With no filter the raw stream is used, unless
// parameters are present, which yields none. A single filter name takes the parameters, or their
// first element if they form an array. In a filter array, name i takes parameter element i, and a
// non-array parameter object goes only to the first name. Any other type of Filter yields none.
std::unique_ptr<TvnPDStream> MakeDecodedStream(std::unique_ptr<TvnPDDictionary> ADict, RefPtr<TvnStream> AStream) {
  if (!ADict) throw PDBaseExceptions::ExInvalidObject("Invalid Object");
  if (!AStream) throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  TvnPDBaseObject* filter = ADict->LookUp("Filter");
  if (!filter || filter->IsNull()) filter = ADict->LookUp("F");
  TvnPDBaseObject* parms = ADict->LookUp("DecodeParms");
  if (!parms || parms->IsNull()) parms = ADict->LookUp("DP");
  if (!filter || filter->IsNull()) {
    if (parms && !parms->IsNull()) return nullptr;
    return std::make_unique<TvnPDStream>(std::move(AStream), std::move(ADict));
  }
  // Each apply wraps the chain built so far, so the first filter listed decodes first. Once a
  // filter that is not Flate turns the chain empty, every later filter reads nothing.
  RefPtr<TvnStream> chain = std::move(AStream);
  auto apply = [&](const TvnPDBaseObject* name, TvnPDBaseObject* p) {
    if (!name || !name->IsName() ||
        !(name->IsName("FlateDecode") || name->IsName("Fl"))) {
      chain = MakeRef<THeldEOFStream>(chain);
      return;
    }
    chain = OneFilter(name, p, chain);
  };
  if (filter->IsName()) {
    apply(filter, parms && parms->IsArray() ? static_cast<TvnPDArray*>(parms)->Get(0) : parms);
  } else if (filter->IsArray()) {
    auto* names = static_cast<TvnPDArray*>(filter);
    for (size_t i = 0; i < names->GetLength(); ++i) {
      TvnPDBaseObject* p = parms && parms->IsArray() ? static_cast<TvnPDArray*>(parms)->Get(i) : (i == 0 ? parms : nullptr);
      apply(names->Get(i), p);
    }
  } else {
    return nullptr;
  }
  return std::make_unique<TvnPDStream>(std::move(chain), std::move(ADict));
}

// compressBound gives the worst-case output size; the string is then cut to the size compress2
// reports.
std::string CompressFlate(const std::string& AData) {
  uLongf cap = compressBound(static_cast<uLong>(AData.size()));
  std::string out(cap, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &cap, reinterpret_cast<const Bytef*>(AData.data()),
                static_cast<uLong>(AData.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw StreamExceptions::ExCompressionError("Compression error ");
  out.resize(cap);
  return out;
}

// A null stream answers false.
bool IsImageCodecStream(TvnStream* AStream) {
  return AStream && (AStream->GetType() == stDCT || AStream->GetType() == stJBIG2);
}
