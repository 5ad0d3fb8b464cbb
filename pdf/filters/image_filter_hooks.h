#pragma once

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_stream.h"

// The filter streams of the image codecs (CCITT fax, DCT, JBIG2), made by
// the filter factory with the parameters it has read. Each function owns
// `ASource` through the stream it answers.

// Parameters of CCITTFaxDecode, with their defaults.
struct TvnCCITTParams {
  int K = 0;
  bool EndOfLine = false;
  bool EncodedByteAlign = false;
  int Columns = 1728;
  int Rows = 0;
  bool EndOfBlock = true;
  bool BlackIs1 = false;
};

RefPtr<TvnStream> MakeCCITTFilterStream(RefPtr<TvnStream> ASource, const TvnCCITTParams& AParams);
// AColorTransform is -1 when the parameter is not given.
RefPtr<TvnStream> MakeDCTFilterStream(RefPtr<TvnStream> ASource, int AColorTransform);
// AGlobals is the JBIG2Globals data stream, or null.
RefPtr<TvnStream> MakeJBIG2FilterStream(RefPtr<TvnStream> ASource, RefPtr<TvnStream> AGlobals, bool AIsWhiteHigh);
