/*
 * Turns a stream dictionary's filter entry and its parameters into a chain of filter streams over
 * the raw data. GetFilter reads Filter or F and DecodeParms or DP, and drops empty parameter
 * arrays. For an array of names it calls MakeFilterStream once per name, and each new filter wraps
 * the previous one, so the first name sits nearest the raw data. MakeFilterStream picks the filter
 * by its full or short name and reads parameters through ParamInt and ParamBool, which fall back
 * to defaults. Nothing is decoded here; data moves only when the outermost stream is read.
 */
#include "pdf/filters/vn_pd_filter_manager.h"

#include <cstdint>

#include "pdf/filters/held_eof_stream.h"
#include "pdf/filters/image_filter_hooks.h"
#include "pdf/filters/vn_ascii85_stream.h"
#include "pdf/filters/vn_ascii_hex_stream.h"
#include "pdf/filters/vn_flate_stream.h"
#include "pdf/filters/vn_jpx_stream.h"
#include "pdf/filters/vn_lzw_stream.h"
#include "pdf/filters/vn_run_length_stream.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

const TvnPDDictionary* AsDict(const TvnPDBaseObject* AObj) {
  return AObj && AObj->IsDict() ? static_cast<const TvnPDDictionary*>(AObj) : nullptr;
}

bool IsNullOrMissing(const TvnPDBaseObject* AObj) { return !AObj || AObj->IsNull(); }

// An integer parameter; a missing key or a value of another kind (a real,
// say) keeps the default. Values are taken as 32-bit integers.
int ParamInt(const TvnPDDictionary* AParams, std::string_view AKey, int ADefault) {
  if (!AParams) return ADefault;
  const TvnPDBaseObject* v = AParams->LookUp(AKey);
  if (!v || !v->IsInteger()) return ADefault;
  // Converting through uint32_t keeps only the low 32 bits of a wider value, so 4294967301 (2^32 +
  // 5) gives 5.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<const TvnPDInteger*>(v)->GetValue()));
}

bool ParamBool(const TvnPDDictionary* AParams, std::string_view AKey, bool ADefault) {
  if (!AParams) return ADefault;
  const TvnPDBaseObject* v = AParams->LookUp(AKey);
  if (!v || !v->IsBoolean()) return ADefault;
  return static_cast<const TvnPDBoolean*>(v)->GetValue();
}

// "JBIG2Globals" from the stream dictionary's own "DecodeParms" (the
// dictionary, or the first element of an array): its decoded data stream.
RefPtr<TvnStream> JBIG2Globals(const TvnPDDictionary* ADict) {
  // Only the full key DecodeParms is read here; the short key DP is not consulted.
  const TvnPDBaseObject* parms = ADict->LookUp("DecodeParms");
  // With an array, only element 0 is looked at; a non-dictionary there gives no globals.
  if (parms && parms->IsArray()) parms = static_cast<const TvnPDArray*>(parms)->Get(0);
  const TvnPDDictionary* d = AsDict(parms);
  if (!d) return nullptr;
  const TvnPDBaseObject* g = d->LookUp("JBIG2Globals");
  if (!g || !g->IsStream()) return nullptr;
  return RefPtr<TvnStream>(static_cast<const TvnPDStream*>(g)->GetStream());
}

}  // namespace

RefPtr<TvnStream> TvnPDFilterManager::MakeFilterStream(std::string_view Name, const TvnPDBaseObject* Params,
                                                       const TvnPDDictionary* Dict, RefPtr<TvnStream> Source) {
  // Params of any kind other than a dictionary (null, array, number) leave p null, so every
  // parameter below takes its default.
  const TvnPDDictionary* p = AsDict(Params);
  if (Name == "FlateDecode" || Name == "Fl") {
    return MakeRef<TvnFlateStream>(std::move(Source), ParamInt(p, "Predictor", 1), ParamInt(p, "Columns", 1),
                                   ParamInt(p, "Colors", 1), ParamInt(p, "BitsPerComponent", 8), true);
  }
  if (Name == "ASCIIHexDecode" || Name == "AHx") return MakeRef<TvnASCIIHexStream>(std::move(Source));
  if (Name == "ASCII85Decode" || Name == "A85") return MakeRef<TvnASCII85Stream>(std::move(Source), true);
  if (Name == "LZWDecode" || Name == "LZW") {
    // The true is AStreamOwned. EarlyChange defaults to 1 and Predictor to 1, the latter meaning
    // no prediction.
    return MakeRef<TvnLZWStream>(std::move(Source), true, ParamInt(p, "Predictor", 1), ParamInt(p, "Columns", 1),
                                 ParamInt(p, "Colors", 1), ParamInt(p, "BitsPerComponent", 8),
                                 ParamInt(p, "EarlyChange", 1));
  }
  if (Name == "RunLengthDecode" || Name == "RL") return MakeRef<TvnRunLengthStream>(std::move(Source), true);
  if (Name == "CCITTFaxDecode" || Name == "CCF") {
    // Each field starts from TvnCCITTParams' own default and is replaced only by a key of the
    // right kind.
    TvnCCITTParams c;
    c.K = ParamInt(p, "K", c.K);
    c.EndOfLine = ParamBool(p, "EndOfLine", c.EndOfLine);
    c.EncodedByteAlign = ParamBool(p, "EncodedByteAlign", c.EncodedByteAlign);
    c.Columns = ParamInt(p, "Columns", c.Columns);
    c.Rows = ParamInt(p, "Rows", c.Rows);
    c.EndOfBlock = ParamBool(p, "EndOfBlock", c.EndOfBlock);
    c.BlackIs1 = ParamBool(p, "BlackIs1", c.BlackIs1);
    return MakeCCITTFilterStream(std::move(Source), c);
  }
  if (Name == "DCTDecode" || Name == "DCT") {
    // The value -1 is passed when ColorTransform is absent or is not an integer.
    return MakeDCTFilterStream(std::move(Source), ParamInt(p, "ColorTransform", -1));
  }
  // A stream's own crypt filter is applied under the filters, when the
  // stream is read from the file (the document deciphers it or, for
  // /Identity, leaves it as it is): here it passes the data on.
  if (Name == "Crypt") return Source;
  // JPXDecode takes no parameters; Params is not read.
  if (Name == "JPXDecode") return MakeRef<TvnJPXStream>(std::move(Source), true);
  if (Name == "JBIG2Decode") {
    // GetFilter always passes its dictionary, so only a direct caller can reach this null answer.
    if (!Dict) return nullptr;
    return MakeJBIG2FilterStream(std::move(Source), JBIG2Globals(Dict), true);
  }
  // Any other name, including one that differs only in letter case, ends up here. The
  // HeldEOFStream still takes ownership of Source.
  return MakeRef<pdf_filters::HeldEOFStream>(std::move(Source));
}

std::unique_ptr<TvnPDStream> TvnPDFilterManager::GetFilter(std::unique_ptr<TvnPDDictionary> ADict,
                                                          RefPtr<TvnStream> AStream) {
  // Both arguments are required; neither missing case returns null.
  if (!ADict) throw PDBaseExceptions::ExInvalidObject("Invalid Object");
  if (!AStream) throw PDBaseExceptions::ExInvalidStream("Invalid Stream");
  const TvnPDBaseObject* filter = ADict->LookUp("Filter");
  // F is tried only when Filter is absent or null; a Filter of any other kind is kept and decides
  // the result below.
  if (IsNullOrMissing(filter)) filter = ADict->LookUp("F");  // the inline-image short keys
  const TvnPDBaseObject* parms = ADict->LookUp("DecodeParms");
  if (IsNullOrMissing(parms)) parms = ADict->LookUp("DP");
  // An empty array, or one whose first element is an empty dictionary, counts as no parameters.
  // For example, [<<>> <</Predictor 12>>] is dropped whole, so the second filter also loses its
  // Predictor. [null] is kept.
  if (parms && parms->IsArray()) {
    const auto* a = static_cast<const TvnPDArray*>(parms);
    const TvnPDDictionary* first = AsDict(a->GetLength() ? a->Get(0) : nullptr);
    if (a->GetLength() == 0 || (first && first->GetLength() == 0)) parms = nullptr;
  }
  // With no filter, real parameters are taken as inconsistent and no stream object is made;
  // otherwise the raw stream is used unchanged.
  if (IsNullOrMissing(filter)) {
    if (!IsNullOrMissing(parms)) return nullptr;
    return std::make_unique<TvnPDStream>(std::move(AStream), std::move(ADict));
  }
  RefPtr<TvnStream> chain;
  if (filter->IsName()) {
    // A single name takes the parameters as they are: a one-element array
    // of parameters is not looked into.
    chain = MakeFilterStream(static_cast<const TvnPDName*>(filter)->GetValue(), parms, ADict.get(),
                             std::move(AStream));
  } else if (filter->IsArray()) {
    const auto* names = static_cast<const TvnPDArray*>(filter);
    // A single parameter dictionary beside an array of names is ignored: parmArray stays null and
    // every filter gets defaults.
    const auto* parmArray = parms && parms->IsArray() ? static_cast<const TvnPDArray*>(parms) : nullptr;
    chain = std::move(AStream);
    for (size_t i = 0; i < names->GetLength() && chain; ++i) {
      const TvnPDBaseObject* name = names->Get(i);
      if (!name || !name->IsName()) {
        // The chain ends at an element that is not a name.
        chain = MakeRef<pdf_filters::HeldEOFStream>(std::move(chain));
        break;
      }
      const TvnPDBaseObject* p = parmArray ? parmArray->Get(i) : nullptr;
      // Parameters pair with names by position. With [/ASCII85Decode /FlateDecode], Flate wraps
      // ASCII85, which wraps the raw data, so reading pulls through ASCII85 first.
      chain = MakeFilterStream(static_cast<const TvnPDName*>(name)->GetValue(), p, ADict.get(), std::move(chain));
    }
  } else {
    // A filter entry of any other kind (a number, a dictionary) gives no stream; ADict and AStream
    // are released when the call returns.
    return nullptr;
  }
  if (!chain) return nullptr;
  return std::make_unique<TvnPDStream>(std::move(chain), std::move(ADict));
}
